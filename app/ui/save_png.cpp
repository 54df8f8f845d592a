#include "ui/save_png.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace zr {

std::function<QString(QStandardPaths::StandardLocation)> SavePng::folderOf =
    [](QStandardPaths::StandardLocation location) { return QStandardPaths::writableLocation(location); };

QString safeFileName(const QString& fileName) {
  QString name = fileName;
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) name = name.mid(cut + 1);
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) continue;  // control characters
    if (QStringView(u"<>:\"|?*").contains(c)) {
      out += QLatin1Char('_');
      continue;
    }
    out += c;
  }
  while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front() == QLatin1Char(' ')))
    out.remove(0, 1);
  while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back() == QLatin1Char(' ')))
    out.chop(1);
  return out;
}

QCoro::Task<std::optional<QString>> savePngBytes(QByteArray bytes, QString fileName) {
  const QString name = safeFileName(fileName);
  if (name.isEmpty()) co_return std::nullopt;
  QString folder = SavePng::folderOf ? SavePng::folderOf(QStandardPaths::DownloadLocation) : QString();
  if (folder.isEmpty())
    folder = SavePng::folderOf ? SavePng::folderOf(QStandardPaths::DocumentsLocation) : QString();
  if (folder.isEmpty()) co_return std::nullopt;
  if (!QDir().mkpath(folder)) co_return std::nullopt;

  const QString path = QDir(folder).filePath(name);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) co_return std::nullopt;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    co_return std::nullopt;
  }
  if (!file.commit()) co_return std::nullopt;
  co_return path;
}

}  // namespace zr
