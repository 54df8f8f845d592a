// Channel "zr/launch_at_login": starts a program when the user logs in.
//
// Methods (arguments -> answer):
//   setup ({"appName", "appPath"}) -> null; fails "bad_args" for an empty or
//       unusable name or a path that is not absolute
//   enable ()                      -> true once the entry is written; fails
//       "not_set_up" before setup, "write_failed" when it can't be stored
//
// Linux: an XDG autostart entry "<appName>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset), replaced
// whole on every enable. Windows: the value <appName> under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, the quoted path.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariantMap>

#include <optional>

#if defined(_WIN32)
#  include <QSettings>
#endif

namespace {

const QString kChannel = QStringLiteral("zr/launch_at_login");

struct Entry {
  QString name;
  QString path;
};
std::optional<Entry> entry;

bool hasControlCharacters(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// A name that is fit to be a file name and a registry value name.
bool usableName(const QString& name) {
  return !name.trimmed().isEmpty() && name != QLatin1String(".") &&
         name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
         !name.contains(QLatin1Char('\\')) && !hasControlCharacters(name);
}

struct Failure {
  QString code;
  QString message;
};

#if !defined(_WIN32)

// A value of the desktop entry format's string type.
QString escapeString(QString s) { return s.replace(QLatin1Char('\\'), QLatin1String("\\\\")); }

// The program as the one quoted argument of an Exec key: the characters
// that are special inside quotes get a backslash, "%" is doubled (it starts
// field codes), and then the whole value is escaped as a string.
QString execValue(const QString& program) {
  QString quoted;
  for (QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  return escapeString(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

QString autostartFolder() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG base-directory rules ignore relative paths.
  if (config.isEmpty() || QDir::isRelativePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/autostart");
}

std::optional<Failure> write(const Entry& e) {
  const QString folder = autostartFolder();
  if (!QDir().mkpath(folder))
    return Failure{QStringLiteral("write_failed"),
                   QStringLiteral("cannot create the folder %1").arg(folder)};
  QSaveFile file(folder + QLatin1Char('/') + e.name + QStringLiteral(".desktop"));
  if (!file.open(QIODevice::WriteOnly))
    return Failure{QStringLiteral("write_failed"),
                   QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())};
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Version=1.0\n"
                           "Name=%1\n"
                           "Exec=%2\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(escapeString(e.name), execValue(e.path));
  file.write(text.toUtf8());
  if (!file.commit())
    return Failure{QStringLiteral("write_failed"),
                   QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())};
  return std::nullopt;
}

#else  // _WIN32

std::optional<Failure> write(const Entry& e) {
  QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                QSettings::NativeFormat);
  run.setValue(e.name, QLatin1Char('"') + QDir::toNativeSeparators(e.path) + QLatin1Char('"'));
  run.sync();
  if (run.status() != QSettings::NoError)
    return Failure{QStringLiteral("write_failed"),
                   QStringLiteral("cannot write the Run value %1").arg(e.name)};
  return std::nullopt;
}

#endif

}  // namespace

ZR_PLUGIN_EXPORT void ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        if (call.method == QLatin1String("setup")) {
          const QVariantMap args = call.arguments.toMap();
          const QString name = args.value(QStringLiteral("appName")).toString();
          const QString path = args.value(QStringLiteral("appPath")).toString();
          if (!usableName(name) || path.isEmpty() || !QFileInfo(path).isAbsolute() ||
              hasControlCharacters(path)) {
            result.error(QStringLiteral("bad_args"),
                         QStringLiteral("unusable name %1 or program path %2").arg(name, path));
            return;
          }
          entry = Entry{name, path};
          result.success();
        } else if (call.method == QLatin1String("enable")) {
          if (!entry) {
            result.error(QStringLiteral("not_set_up"), QStringLiteral("setup was not called"));
            return;
          }
          if (auto failure = write(*entry)) {
            result.error(failure->code, failure->message);
            return;
          }
          result.success(true);
        } else {
          result.notImplemented();
        }
      });
}
