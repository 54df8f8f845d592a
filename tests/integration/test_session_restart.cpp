// A login survives a restart of the app: the token comes back from the real
// credential store (through the secure-storage plug-in, registered here as
// the host would) and the identity from the preferences file, in a second
// process. The security fields stay off until the profile is refreshed.
#include "core/prefs.h"
#include "engine/plugin_registrar.h"
#include "fake_backend.h"
#include "services/account/auth_store.h"
#include "platform/secure_storage.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

// Runs the same program as two processes, with an environment variable deciding which half each
// one executes. The parent logs in against a fake server, starts the child with the same data
// folder and server address, and waits for it. The child loads the session, checks it and
// refreshes the profile. The parent then inspects the child's output and the request the server
// received, and finally logs out.
extern "C" void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

// Does two jobs: its presence marks the child process, and its value is the token the child
// expects to find in the store.
const char* kChildToken = "ZR_RESTART_TOKEN";

bool isChild() { return qEnvironmentVariableIsSet(kChildToken); }

}  // namespace

class TestSessionRestart : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("SecureStoragePlugin")};

 private slots:
  // Runs in both processes, and the process id in the probe key keeps their entries apart. A skip
  // in the child is not overlooked, because the parent looks for the PASS line of the restored
  // test.
  void initTestCase() {
    ZrSecureStoragePluginRegisterWithRegistrar(registrar.ref());
    const QString probe = QStringLiteral("zr_probe_%1").arg(QCoreApplication::applicationPid());
    try {
      await(SecureStorage::write(probe, "x"));
      await(SecureStorage::remove(probe));
    } catch (const std::exception& e) {
      QSKIP(qPrintable(QStringLiteral("no usable credential store on this machine (run under "
                                      "scripts/test, which starts a session bus with an "
                                      "unlocked keyring): %1")
                           .arg(QString::fromUtf8(e.what()))));
    }
  }

  // Logging out has to stay last: it deletes the token that the child needs to read.
  void sessionComesBackAfterRestart() {
    if (isChild()) QSKIP("the first run's half");
    TempDataDir data;
    FakeBackend server;
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    // The store's key for the token is fixed, so the process id goes into the value; a token left
    // by an earlier run would then not match.
    const QString token = QStringLiteral("tok-restart-%1").arg(QCoreApplication::applicationPid());

    QJsonObject user{{"id", 7},          {"username", "alice"},          {"email", "a@x.io"},
                     {"nickname", "Ally"}, {"avatar_url", "/static/a.png"}, {"has_2fa", true},
                     {"anti_phishing_code", "FISH"}};
    server.on("POST", "/api/auth/login",
              Answer::json(QJsonObject{{"token", token}, {"user", user}}));
    // "FISH2" differs from the "FISH" of the login answer, so the child can tell a refreshed code
    // from a remembered one.
    server.on("GET", "/api/auth/me",
              Answer::json(QJsonObject{{"has_2fa", true}, {"anti_phishing_code", "FISH2"}}));
    await(AuthStore::instance().login("alice", "pw", ""));
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>(token));
    // The token must not also end up in the preferences file.
    QVERIFY(!Prefs::contains("zr_token"));

    // The restarted app: this program again, running only the second half.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildToken, token);
    env.insert("ZR_DATA_DIR", data.path());
    env.insert("ZR_BACKEND_URL", server.baseUrl());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"restoredInTheNextRun"});
    QVERIFY(child.waitForStarted());
    // The server lives in this process and has to answer the child during this wait.
    // QProcess::waitForFinished() would block without running this thread's event loop.
    const bool finished = waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
    const QByteArray output = child.readAll();
    QVERIFY2(finished, output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // Exit code 0 is not enough, since a run whose tests were skipped ends with it too.
    QVERIFY2(output.contains("PASS   : TestSessionRestart::restoredInTheNextRun()"), output.constData());

    // The second run asked for the profile with the restored token.
    const auto me = server.requests("GET", "/api/auth/me");
    // Exactly one request, from refreshProfile() in the child; neither the login here nor load()
    // there may fetch the profile.
    QCOMPARE(me.size(), 1);
    QCOMPARE(me[0].header("Authorization"), "Bearer " + token.toUtf8());

    // Logging out removes the token from the credential store.
    await(AuthStore::instance().logout());
    QVERIFY(!await(SecureStorage::read(AuthStore::kTokenKey)).has_value());
    QVERIFY(!Prefs::contains("zr_uid"));
  }

  // The order matters: the stored state is checked between load() and refreshProfile(), before the
  // server's answer can fill anything in.
  void restoredInTheNextRun() {
    if (!isChild()) QSKIP("runs in the restarted process");
    AuthStore& store = AuthStore::instance();
    await(store.load());
    QCOMPARE(store.token(), std::optional<QString>(qEnvironmentVariable(kChildToken)));
    QCOMPARE(store.id(), std::optional<qint64>(7));
    QCOMPARE(store.username(), std::optional<QString>("alice"));
    QCOMPARE(store.email(), std::optional<QString>("a@x.io"));
    QCOMPARE(store.displayName(), QString("Ally"));
    QCOMPARE(store.avatarUrl(), std::optional<QString>("/static/a.png"));
    // The login answer had has_2fa true and a code, yet a restart must not bring them back from
    // disk.
    QVERIFY(!store.has2fa());
    QVERIFY(!store.hasFundPassword());
    QVERIFY(!store.antiPhishingCode().has_value());

    await(store.refreshProfile());
    // Both values now come from the server's profile answer.
    QVERIFY(store.has2fa());
    QCOMPARE(store.antiPhishingCode(), std::optional<QString>("FISH2"));
  }
};

QTEST_MAIN(TestSessionRestart)
#include "test_session_restart.moc"
