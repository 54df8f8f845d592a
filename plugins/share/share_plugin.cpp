// Channel "zr/share": sharing as a desktop user expects it.
//
// "shareFile" {"path", "name"}: a save dialog (the platform's native one where
// there is one: the portal or GTK dialog on Linux, the common item dialog on
// Windows) opens in the Downloads folder with the suggested name, made safe,
// filled in. The dialog asks before it replaces an existing file. The chosen
// file is written whole or not at all. Answers "shared" or "dismissed"; an
// unreadable source or a failed write is the error "read_failed" or
// "write_failed" with the reason.
//
// The environment setting ZR_SHARE_SAVE_DIR replaces the dialog (tests,
// unattended runs): the file is saved in that folder under the safe name, and
// an existing file there is kept (the answer is then "dismissed", as when a
// user declines to replace it).
//
// "shareText" {"text"}: the text goes to the clipboard; answers "copied".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

// A file name that names one file in the chosen folder and nothing else: no
// folder parts, no characters Windows or Linux refuse, no leading dots (which
// would hide it or name a folder), at most 200 characters with the suffix kept.
// The app sends names already made safe by this same rule (its file-name rule
// for shared files); a plug-in cannot use the app's code, so it checks again.
QString safeFileName(const QString& suggested, const QString& fallback) {
  QString name = suggested;
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')),
                                 name.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) name = name.mid(cut + 1);
  QString out;
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
        c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph ||
        QStringLiteral("<>:\"|?*").contains(c))
      out.append(QLatin1Char('_'));
    else
      out.append(c);
  }
  while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' '))) out.remove(0, 1);
  while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))) out.chop(1);
  if (out.isEmpty()) return fallback.isEmpty() ? QStringLiteral("shared_file") : safeFileName(fallback, {});
  if (out.size() > 200) {
    const QString suffix = QFileInfo(out).suffix().left(16);
    out = out.left(200 - suffix.size() - 1) + QLatin1Char('.') + suffix;
  }
  return out;
}

struct Outcome {
  QString answer;  // "shared" or "dismissed" when no error
  QString error;   // code
  QString reason;
};

Outcome writeCopy(const QByteArray& bytes, const QString& target) {
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    return {{}, QStringLiteral("write_failed"), out.errorString()};
  if (out.write(bytes) != bytes.size())
    return {{}, QStringLiteral("write_failed"), out.errorString()};
  if (!out.commit()) return {{}, QStringLiteral("write_failed"), out.errorString()};
  return {QStringLiteral("shared"), {}, {}};
}

Outcome shareFile(QWidget* parent, const QString& path, const QString& suggested) {
  QFile source(path);
  if (path.isEmpty() || !source.open(QIODevice::ReadOnly))
    return {{}, QStringLiteral("read_failed"),
            path.isEmpty() ? QStringLiteral("no file given") : source.errorString()};
  const QByteArray bytes = source.readAll();
  source.close();
  const QString name = safeFileName(suggested, QFileInfo(path).fileName());

  const QString folder = qEnvironmentVariable("ZR_SHARE_SAVE_DIR");
  if (!folder.isEmpty()) {
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo::exists(target)) return {QStringLiteral("dismissed"), {}, {}};
    return writeCopy(bytes, target);
  }

  QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (downloads.isEmpty()) downloads = QDir::homePath();
  QDir().mkpath(downloads);
  // The dialog itself asks before replacing an existing file.
  const QString target =
      QFileDialog::getSaveFileName(parent, QString(), QDir(downloads).filePath(name));
  if (target.isEmpty()) return {QStringLiteral("dismissed"), {}, {}};
  return writeCopy(bytes, target);
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrSharePluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/share"))
      .setMethodCallHandler([registrar](const zr::MethodCall& call, zr::MethodResult result) {
        const QVariantMap args = call.arguments.toMap();
        if (call.method == QLatin1String("shareText")) {
          QGuiApplication::clipboard()->setText(args.value(QStringLiteral("text")).toString());
          result.success(QStringLiteral("copied"));
        } else if (call.method == QLatin1String("shareFile")) {
          const Outcome o = shareFile(registrar->view(), args.value(QStringLiteral("path")).toString(),
                                      args.value(QStringLiteral("name")).toString());
          if (o.error.isEmpty())
            result.success(o.answer);
          else
            result.error(o.error, o.reason);
        } else {
          result.notImplemented();
        }
      });
}
