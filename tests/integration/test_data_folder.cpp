// The data folder is its user's alone: after the app has started (its real
// entry, run by the engine in a process of its own with the plug-ins on
// their channels recorded) and written its preferences and chat cache, the
// folder is 0700 and every file in it 0600, whether the folder was new or
// left open to every account (0755 with 0644 files) by an earlier version.
#include "core/prefs.h"
#include "fake_backend.h"
#include "fake_plugins.h"
#include "frame/zerano_app.h"
#include "services/chat/chat_db.h"
#include "test_engine.h"
#include "test_util.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace zr;
using namespace zr::test;

namespace {

const char* kChildFlag = "ZR_DATA_FOLDER_CHILD";

bool isChild() { return qEnvironmentVariableIsSet(kChildFlag); }

// The mode bits of a path (no link followed).
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

}  // namespace

class TestDataFolder : public QObject {
  Q_OBJECT

 private slots:
  void privateAfterStart_data() {
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("new folder") << false;
    QTest::newRow("folder left open") << true;
  }
  void privateAfterStart() {
    if (isChild()) QSKIP("the started app's half");
    QFETCH(bool, leftOpen);
    // Files would come out 0644 and folders 0755 if the app left modes to
    // the process.
    ::umask(022);
    QTemporaryDir home;
    const QString folder = home.filePath("share/Tidewell");
    if (leftOpen) {
      QVERIFY(QDir().mkpath(folder + "/old"));
      QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
      QVERIFY(::chmod(QFile::encodeName(folder + "/old").constData(), 0755) == 0);
      writeFile(folder + "/prefs.ini", "[General]\nzr_uid=7\n", 0644);
      writeFile(folder + "/wallet_client.json", "{}", 0644);
      writeFile(folder + "/old/notes.txt", "x", 0644);
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFlag, "1");
    env.insert("ZR_DATA_DIR", folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"startedApp"});
    QVERIFY(child.waitForStarted());
    const bool finished = waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
    const QByteArray output = child.readAll();
    QVERIFY2(finished, output.constData());
    QVERIFY2(output.contains("PASS   : TestDataFolder::startedApp()"), output.constData());

    QCOMPARE(modeOf(folder), mode_t(0700));
    QStringList seen;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo entry(it.next());
      seen << QDir(folder).relativeFilePath(entry.filePath());
      const mode_t want = entry.isDir() ? 0700 : 0600;
      QVERIFY2(modeOf(entry.filePath()) == want,
               qPrintable(QStringLiteral("%1: %2").arg(entry.filePath()).arg(modeOf(entry.filePath()), 0, 8)));
    }
    QVERIFY2(seen.contains("prefs.ini") && seen.contains("chat_cache.db"), qPrintable(seen.join(", ")));
    if (leftOpen) QVERIFY(seen.contains("old/notes.txt"));
  }

  // The app started as the host starts it; once its root view is in, it
  // writes a preference and a cached message (the way a session would).
  void startedApp() {
    if (!isChild()) QSKIP("runs in the started app's process");
    FakeBackend server;
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    FakePlugins plugins;
    plugins.install({"zr/window_manager", "zr/tray", "zr/launch_at_login", "zr/deep_links",
                     "zr/secure_storage", "zr/webrtc"});
    TestEngine engine;
    QVERIFY(engine.start(QStringLiteral(ZR_APP_LIBRARY)));
    QVERIFY(waitUntil([&] { return engine.view() && engine.view()->findChild<ZeranoApp*>(); }, 30000));
    Prefs::setString("zr_probe", "x");
    ChatDb::saveMessage(3, QJsonObject{{"id", 1}, {"content", "hello"}}, ChatDb::epoch());
    QCOMPARE(ChatDb::messagesFor(3).size(), 1);
  }
};

QTEST_MAIN(TestDataFolder)
#include "test_data_folder.moc"
