// Launch at log-in: the facade against a recording stand-in, and the real
// plug-in writing its XDG autostart entry under a temporary config folder.
#include "engine/plugin_registrar.h"
#include "fake_plugins.h"
#include "platform/launch_at_login.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Sets up and enables launch at log-in, either through a fake that records the calls or through
// the real plug-in, whose desktop entry is then read back from disk. HOME and XDG_CONFIG_HOME
// point into a temporary folder before the plug-in is first registered, so the user's own
// autostart folder stays untouched. Reading back undoes two layers in turn: readDesktopEntry()
// removes the string escapes and execArguments() the quoting of the command. The plug-in is
// registered again before each case.
extern "C" void ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

const QString channel = LaunchAtLogin::channelName;

// The keys of a desktop entry's [Desktop Entry] group, values unescaped as
// strings (\\ \s \n \t \r).
QHash<QString, QString> readDesktopEntry(const QString& path) {
  QHash<QString, QString> keys;
  QFile file(path);
  // A file that can't be opened gives an empty map, so a missing entry shows up as an empty "Type"
  // in the caller's checks.
  if (!file.open(QIODevice::ReadOnly)) return keys;
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  bool inGroup = false;
  for (const QString& line : lines) {
    if (line.startsWith('[')) {
      // Each header line switches the state, so keys of other groups are left out.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const int eq = line.indexOf('=');
    if (!inGroup || eq < 0) continue;
    const QString raw = line.mid(eq + 1);
    QString value;
    for (int i = 0; i < raw.size(); ++i) {
      // An escape outside the four letters gives the escaped character itself, which covers the
      // doubled backslash. A lone backslash at the end of the value is kept.
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const QChar n = raw[++i];
        value += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t')
                 : n == 'r' ? QChar('\r') : n;
      } else {
        value += raw[i];
      }
    }
    keys.insert(line.left(eq), value);
  }
  return keys;
}

// The arguments of an Exec value (already unescaped as a string), by the
// quoting rules of the desktop entry format; "%%" is a literal "%".
QStringList execArguments(const QString& exec) {
  QStringList args;
  QString current;
  // "any" records that an argument has begun, even an empty one: "" in quotes yields an empty
  // argument, while extra blanks yield none.
  bool quoted = false, any = false;
  for (int i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        // The closing quote does not end the argument; a blank or the end of the text does, so
        // "a"b is the one argument ab.
        quoted = false;
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        // A pair becomes one percent sign and a single one is kept, so "100%%/%%f" gives
        // "100%/%f".
        current += '%';
        ++i;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      if (any) args << current;
      current.clear();
      any = false;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += '%';
      any = true;
      ++i;
    } else {
      current += c;
      any = true;
    }
  }
  // The last argument has no blank after it to close it.
  if (any) args << current;
  return args;
}

// The strings are taken by value so that the coroutine owns them while it is suspended. If setup
// fails, its exception leaves from here and enable is not called.
QCoro::Task<bool> setUpAndEnable(QString name, QString path) {
  co_await LaunchAtLogin::setup(name, path);
  const bool enabled = co_await LaunchAtLogin::enable();
  co_return enabled;
}

}  // namespace

class TestLaunchAtLogin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("LaunchAtLoginPlugin")};
  QTemporaryDir home;
  QString config;

  void registerPlugin() { ZrLaunchAtLoginPluginRegisterWithRegistrar(registrar.ref()); }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    config = home.filePath("config");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
  }
  // facadeCalls puts a fake on the same channel, so the real plug-in has to take its place again
  // before the next case.
  void init() { registerPlugin(); }

  // Before setup the plug-in has nothing to enable.
  void enableBeforeSetup() {
    auto error = awaitFailure<PlatformException>(LaunchAtLogin::enable());
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("not_set_up"));
    // The refused call must not leave even an empty folder behind. This case stands first, before
    // another one has called setup.
    QVERIFY(!QDir(config + "/autostart").exists());
  }

  void facadeCalls_data() {
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    // No answer from the plug-in counts as not enabled, not as a failure.
    QTest::newRow("no answer") << QVariant() << false;
  }
  void facadeCalls() {
    QFETCH(QVariant, answer);
    QFETCH(bool, enabled);
    FakePlugins plugin;
    plugin.install({channel});
    plugin.answer(channel, "enable", answer);
    QCOMPARE(await(setUpAndEnable("Tidewell", "/opt/tidewell/zerano")), enabled);
    QVariantMap args;
    args["appName"] = "Tidewell";
    args["appPath"] = "/opt/tidewell/zerano";
    // The whole log is compared, which fixes the order of the two calls, the names of the
    // arguments and that nothing else was sent.
    QCOMPARE(plugin.log(), QStringList({FakePlugins::line(channel, "setup", args),
                                        FakePlugins::line(channel, "enable")}));
  }

  // The entry starts exactly the program, whatever characters its path holds.
  void writesTheEntry_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("rawExec");  // the line as stored, where it is worth pinning down
    QTest::newRow("plain") << "/opt/tidewell/zerano" << R"(Exec="/opt/tidewell/zerano")";
    QTest::newRow("blank") << "/home/u/My Apps/zerano" << QString();
    // The command's quoting turns $ into \$, then string escaping doubles the backslash, so the
    // file holds \\$.
    QTest::newRow("dollar") << "/opt/a$HOME/zerano" << R"(Exec="/opt/a\\$HOME/zerano")";
    // The path holds one backslash, since the C++ literal doubles it. Quoting makes two of it and
    // string escaping four.
    QTest::newRow("backslash") << "/opt/a\\b/zerano" << R"(Exec="/opt/a\\\\b/zerano")";
    QTest::newRow("quote and backtick") << "/opt/\"q\"/`x`/zerano" << QString();
    // Each percent sign is doubled; a single %f would be taken for a field code and replaced at
    // start.
    QTest::newRow("percent") << "/opt/100%/%f/zerano" << R"(Exec="/opt/100%%/%%f/zerano")";
    QTest::newRow("non-ASCII") << "/opt/潮汐/zerano" << QString();
  }
  void writesTheEntry() {
    QFETCH(QString, program);
    QFETCH(QString, rawExec);
    QVERIFY(await(setUpAndEnable("Tidewell", program)));
    const QString path = config + "/autostart/Tidewell.desktop";
    const auto entry = readDesktopEntry(path);
    QCOMPARE(entry.value("Type"), QString("Application"));
    QCOMPARE(entry.value("Name"), QString("Tidewell"));
    QCOMPARE(entry.value("X-GNOME-Autostart-enabled"), QString("true"));
    // Exactly one argument equal to the path shows that blanks don't split it and that no other
    // arguments are added.
    QCOMPARE(execArguments(entry.value("Exec")), QStringList{program});
    // Checks the stored spelling as well, because the two readers above accept more than one
    // spelling of the same path.
    if (!rawExec.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY2(QString::fromUtf8(file.readAll()).split('\n').contains(rawExec),
               qPrintable(rawExec));
    }
  }

  // Every start writes the same entry again, replacing the earlier one.
  void rewritesTheSameEntry() {
    QVERIFY(await(setUpAndEnable("Tidewell", "/old/zerano")));
    QVERIFY(await(setUpAndEnable("Tidewell", "/new/zerano")));
    // Writing again must leave one file, with no second entry or leftover beside it.
    QCOMPARE(QDir(config + "/autostart").entryList(QDir::Files), QStringList{"Tidewell.desktop"});
    const auto entry = readDesktopEntry(config + "/autostart/Tidewell.desktop");
    QCOMPARE(execArguments(entry.value("Exec")), QStringList{"/new/zerano"});
  }

  // Without a usable XDG_CONFIG_HOME the entry goes under ~/.config.
  void configFolder_data() {
    QTest::addColumn<QByteArray>("xdg");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("relative") << QByteArray("relative/config");
  }
  void configFolder() {
    QFETCH(QByteArray, xdg);
    // An empty column value means that the variable is removed, not that it is set to an empty
    // text.
    if (xdg.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", xdg);
    // An entry left by the row before would satisfy the check for existence below.
    QDir(home.filePath(".config")).removeRecursively();
    const bool ok = await(setUpAndEnable("Tidewell", "/opt/zerano"));
    // Restored ahead of the checks, since a failed one returns at once and later cases would then
    // write to the wrong folder.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QVERIFY(ok);
    QVERIFY(QFile::exists(home.filePath(".config/autostart/Tidewell.desktop")));
    // A relative value must be ignored, not resolved against the working directory.
    if (!xdg.isEmpty()) QVERIFY(!QFileInfo::exists(QString::fromUtf8(xdg)));
  }

  void refusesUnusableSetup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");
    QTest::newRow("empty name") << "" << "/opt/zerano";
    // The name becomes the file name, so a slash in it would lead out of the autostart folder.
    QTest::newRow("name with a slash") << "../evil" << "/opt/zerano";
    QTest::newRow("name with a line break") << "Tide\nwell" << "/opt/zerano";
    QTest::newRow("relative program") << "Tidewell" << "zerano";
    // Written as it stands, the line break would add a second Exec line to the entry.
    QTest::newRow("program with a line break") << "Tidewell" << "/opt/zerano\nExec=/bin/sh";
  }
  void refusesUnusableSetup() {
    QFETCH(QString, name);
    QFETCH(QString, program);
    // The folder is removed first, so that its absence afterwards proves that a refused setup
    // writes nothing.
    QDir(config).removeRecursively();
    auto error = awaitFailure<PlatformException>(LaunchAtLogin::setup(name, program));
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("bad_args"));
    QVERIFY(!QDir(config).exists());
  }

  // A config folder that can't hold the entry: the failure says where.
  void writeFailure() {
    QDir(config).removeRecursively();
    // An ordinary file where the folder should be makes creating anything below it fail, whatever
    // rights the user running it has.
    QFile blocker(config);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto error = awaitFailure<PlatformException>(setUpAndEnable("Tidewell", "/opt/zerano"));
    // Removed before the checks, which may return early and leave the blocking file in place.
    QFile::remove(config);
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), QString("write_failed"));
    QVERIFY2(error->message().contains(config), qPrintable(error->message()));
  }
};

QTEST_MAIN(TestLaunchAtLogin)
#include "test_launch_at_login.moc"
