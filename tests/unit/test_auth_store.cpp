// The session store against the fake back-end, with the secure store faked on
// its channel: request bodies, what is kept where, the logout sequence, the
// session-expired hook and the avatar upload.
#include "core/prefs.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "services/account/push_service.h"
#include "session_fixture.h"
#include "test_util.h"
#include "testing/chat_db_testing.h"
#include "ws_log.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <stdexcept>

using namespace zr;
using namespace zr::test;

namespace {

// The preferences a session writes. The token is not among them, as it belongs in the secure
// store. init() removes these keys before each test, and the logout tests check that they are
// gone.
const QStringList kStoredKeys = {"zr_uid", "zr_username", "zr_email", "zr_nickname", "zr_avatar"};

// A user with each optional field filled in, so that a field lost or wrongly kept by a later step
// shows up.
QJsonObject fullUser() {
  return QJsonObject{{"id", 7},
                     {"username", "alice"},
                     {"email", "a@x.io"},
                     {"nickname", "Ally"},
                     {"avatar_url", "/static/a.png"},
                     {"has_fund_password", true},
                     {"has_2fa", true},
                     {"anti_phishing_code", "FISH"}};
}

// Wraps a user and a token in the shape of a login answer. The token is a QJsonValue so that a
// test can also pass one of the wrong type.
QJsonObject answerWith(const QJsonObject& user, const QJsonValue& token = QStringLiteral("tok-1")) {
  return QJsonObject{{"token", token}, {"user", user}};
}

// Names the calls that the table of accountRequests() runs; the table carries the value as an int.
enum class Op {
  ChangePassword,
  ResetPassword,
  RemoveDevice,
  TotpSetup,
  TotpEnable,
  TotpDisable,
  SetAntiPhishing,
  Devices,
  UpdateNickname
};

// Makes one account call with fixed arguments. They differ from each other, so a request body
// shows which argument went into which field. What totpSetup() and devices() return is dropped,
// because the test looks at the request.
QCoro::Task<void> run(Op op) {
  // Arguments as named locals: g++ 12 mishandles temporaries inside co_await.
  AuthStore& s = AuthStore::instance();
  const QString a1 = "old pw", a2 = "new pw", email = "a@x.io", code = "654321", pw = "n3w";
  const QString on = "111222", off = "333444", phishing = "Blue-7", nick = "Zed";
  switch (op) {
    case Op::ChangePassword: co_await s.changePassword(a1, a2); break;
    case Op::ResetPassword: co_await s.resetPassword(email, code, pw); break;
    case Op::RemoveDevice: co_await s.removeDevice(42); break;
    case Op::TotpSetup: (void)co_await s.totpSetup(); break;
    case Op::TotpEnable: co_await s.totpEnable(on); break;
    case Op::TotpDisable: co_await s.totpDisable(off); break;
    case Op::SetAntiPhishing: co_await s.setAntiPhishing(phishing); break;
    case Op::Devices: (void)co_await s.devices(); break;
    case Op::UpdateNickname: co_await s.updateNickname(nick); break;
  }
}

}  // namespace

// Runs the AuthStore singleton against a fake server, a fake secure store, real preferences and a
// real chat database in a temporary folder. The store outlives each test, so init() logs out and
// wipes what is left. Tests that need a session call loggedIn(), which also clears the counters
// and records, so later checks see just the test's own effects.
class TestAuthStore : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<WsLog> ws;
  // Counts AuthStore::changed. Tests compare exact counts, so a doubled signal fails as surely as
  // a missing one.
  int notifications = 0;

  AuthStore& store() { return AuthStore::instance(); }

  // Sets what the next login is answered. Tests call it again after loggedIn() to give a second
  // login another answer.
  void scriptLogin(const QJsonObject& answer) {
    server.on("POST", "/api/auth/login", Answer::json(answer));
  }

  // Logs in as alice with every field set; forgets what that sent.
  void loggedIn() {
    scriptLogin(answerWith(fullUser()));
    await(store().login("alice", "pw", ""));
    // The event socket opens on its own after login() has returned. Without this wait it could
    // connect in the middle of a test and upset the socket counts.
    QVERIFY(waitUntil([this] { return ws->openCount() == 1; }));
    server.clearRequests();
    secure.clear();
    // The token is put back because clear() above empties the fake. The store then looks as after
    // a login but has no calls on record, which malformedAnswerChangesNothing() relies on.
    secure.set("zr_token", "tok-1");
    notifications = 0;
  }

 private slots:
  void initTestCase() {
    // Has to come before ChatDb::init(), so that the database is created in the temporary folder,
    // which logoutLeavesNoMessageInAnyFile() searches.
    data = std::make_unique<TempDataDir>();
    await(ChatDb::init());
    QVERIFY(ChatDb::Testing::ready());
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    ws = std::make_unique<WsLog>(server);
    // Connected once for the whole run, because the store is the same object in each test.
    connect(&store(), &AuthStore::changed, this, [this] { ++notifications; });
  }

  // Brings the shared state back to logged out. The order counts: the secure store must be in
  // place before the logout that deletes from it, and the server, the socket log and the counter
  // are reset after the logout, since it sends a request, closes a socket and notifies.
  void init() {
    secure.install();
    if (store().token()) await(store().logout());
    PushService::instance().setPushToken(std::nullopt);
    // Done by hand as well, because tests write some of these keys directly, without a session.
    for (const QString& k : kStoredKeys) Prefs::remove(k);
    server.reset();
    // Logging in and out calls these routes whenever a push token is set, so they have a harmless
    // answer by default.
    server.on("POST", "/api/push/token", Answer::json(QJsonObject{}));
    server.onPrefix("DELETE", "/api/push/token", [](const RecordedRequest&) {
      return Answer::json(QJsonObject{});
    });
    ws->clear();
    notifications = 0;
  }

  void login_data() {
    QTest::addColumn<QString>("totp");
    QTest::addColumn<QByteArray>("body");
    // Without a second factor the totp_code field is left out, not sent as an empty text.
    QTest::newRow("no second factor")
        << "" << QByteArray(R"({"username":"alice","password":"p@ss w","device_name":"Windows PC","platform":"windows"})");
    QTest::newRow("with code")
        << "123456"
        << QByteArray(R"({"username":"alice","password":"p@ss w","totp_code":"123456","device_name":"Windows PC","platform":"windows"})");
  }
  void login() {
    QFETCH(QString, totp);
    QFETCH(QByteArray, body);
    // Holds a slash and a plus sign to show that the token travels unchanged in the JSON body; in
    // the query of the logout request such characters are encoded.
    PushService::instance().setPushToken(QStringLiteral("push/+1"));
    scriptLogin(answerWith(fullUser()));

    await(store().login("alice", "p@ss w", totp));

    const auto sent = server.requests("POST", "/api/auth/login");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    // The login itself carries no Authorization header, as there is no session yet.
    QVERIFY(!sent[0].hasHeader("Authorization"));
    QVERIFY(sent[0].header("Content-Type").startsWith("application/json"));

    QCOMPARE(store().token(), std::optional<QString>("tok-1"));
    QCOMPARE(store().id(), std::optional<qint64>(7));
    QCOMPARE(store().username(), std::optional<QString>("alice"));
    QCOMPARE(store().email(), std::optional<QString>("a@x.io"));
    QCOMPARE(store().displayName(), QString("Ally"));
    QCOMPARE(store().avatarUrl(), std::optional<QString>("/static/a.png"));
    QVERIFY(store().hasFundPassword());
    QVERIFY(store().has2fa());
    QCOMPARE(store().antiPhishingCode(), std::optional<QString>("FISH"));
    // One notification for the whole login, not one for each field that changes.
    QCOMPARE(notifications, 1);

    // The token only in the secure store, the rest in the preferences.
    QCOMPARE(secure.value("zr_token"), std::optional<QString>("tok-1"));
    QVERIFY(!Prefs::contains("zr_token"));
    QCOMPARE(Prefs::getInt("zr_uid"), 7);
    QCOMPARE(Prefs::getString("zr_username"), QString("alice"));
    QCOMPARE(Prefs::getString("zr_email"), QString("a@x.io"));
    QCOMPARE(Prefs::getString("zr_nickname"), QString("Ally"));
    QCOMPARE(Prefs::getString("zr_avatar"), QString("/static/a.png"));

    // The event socket opens with the new token, and the push token is
    // registered with it.
    QVERIFY(waitUntil([this] { return ws->count() == 1; }));
    QCOMPARE(ws->last().path, QByteArray("/api/chat/ws?token=tok-1"));
    QVERIFY(waitUntil([this] { return server.requests("POST", "/api/push/token").size() == 1; }));
    const auto push = server.requests("POST", "/api/push/token")[0];
    QCOMPARE(push.body, QByteArray(R"({"token":"push/+1","platform":"android"})"));
    QCOMPARE(push.header("Authorization"), QByteArray("Bearer tok-1"));
  }

  void registration_data() {
    QTest::addColumn<QString>("invite");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no invite code")
        << "" << QByteArray(R"({"username":"bob","password":"pw","email":"b@x.io","code":"9876"})");
    QTest::newRow("invite code")
        << "INV9"
        << QByteArray(R"({"username":"bob","password":"pw","email":"b@x.io","code":"9876","invite_code":"INV9"})");
  }
  // Registering logs the user in straight away: the token is held and stored as after a login. An
  // empty invite code is left out of the body.
  void registration() {
    QFETCH(QString, invite);
    QFETCH(QByteArray, body);
    server.on("POST", "/api/auth/register",
              Answer::json(answerWith(QJsonObject{{"id", 8}, {"username", "bob"}}, "tok-b")));

    await(store().register_("bob", "pw", "b@x.io", "9876", invite));

    const auto sent = server.requests("POST", "/api/auth/register");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    QVERIFY(!sent[0].hasHeader("Authorization"));
    QCOMPARE(store().token(), std::optional<QString>("tok-b"));
    // The answer has no nickname, so the user name is shown.
    QCOMPARE(store().displayName(), QString("bob"));
    QCOMPARE(secure.value("zr_token"), std::optional<QString>("tok-b"));
    QCOMPARE(notifications, 1);
  }

  // Empty nickname and avatar: absent, their keys removed, and the display
  // name falls back to the user name.
  void emptyNicknameIsAbsent() {
    // Left over from another user. Skipping the write for an empty field would not be enough:
    // load() would later give carol this nickname and picture.
    Prefs::setString("zr_nickname", "stale");
    Prefs::setString("zr_avatar", "/stale.png");
    QJsonObject user{{"id", 3}, {"username", "carol"}, {"nickname", ""}, {"avatar_url", ""}};
    scriptLogin(answerWith(user));

    await(store().login("carol", "pw", ""));

    QVERIFY(!store().nickname().has_value());
    QVERIFY(!store().avatarUrl().has_value());
    QVERIFY(!store().email().has_value());
    QCOMPARE(store().displayName(), QString("carol"));
    QVERIFY(!Prefs::contains("zr_nickname"));
    QVERIFY(!Prefs::contains("zr_avatar"));
    QVERIFY(!Prefs::contains("zr_email"));
  }

  // An answer that lacks a required field, or has one of the wrong type,
  // fails with a decoding failure and leaves the session as it was.
  void malformedAnswerChangesNothing_data() {
    QTest::addColumn<QJsonObject>("answer");
    // A valid user that each row spoils in one place, so a row fails for just the reason it names.
    const QJsonObject ok{{"id", 9}, {"username", "mallory"}};
    auto with = [&ok](const char* key, const QJsonValue& v) {
      QJsonObject u = ok;
      u.insert(key, v);
      return answerWith(u, "tok-m");
    };
    QTest::newRow("id as text") << with("id", "9");
    // A fractional id is refused, not rounded down to 9.
    QTest::newRow("id fractional") << with("id", 9.5);
    QTest::newRow("username missing") << answerWith(QJsonObject{{"id", 9}}, "tok-m");
    QTest::newRow("username a number") << with("username", 5);
    QTest::newRow("email a number") << with("email", 5);
    QTest::newRow("token missing") << QJsonObject{{"user", ok}};
    QTest::newRow("token a number") << answerWith(ok, 12345);
    QTest::newRow("user a list") << QJsonObject{{"token", "tok-m"}, {"user", QJsonArray{1}}};
  }
  void malformedAnswerChangesNothing() {
    QFETCH(QJsonObject, answer);
    loggedIn();
    // With a push token set, a login that went too far would register it, and the check at the end
    // would see that.
    PushService::instance().setPushToken(QStringLiteral("p1"));
    scriptLogin(answer);

    auto failure = awaitFailure<DecodeException>(store().login("mallory", "pw", ""));
    QVERIFY(failure.has_value());

    QCOMPARE(store().token(), std::optional<QString>("tok-1"));
    QCOMPARE(store().id(), std::optional<qint64>(7));
    QCOMPARE(store().username(), std::optional<QString>("alice"));
    QCOMPARE(store().nickname(), std::optional<QString>("Ally"));
    QVERIFY(store().has2fa());
    QCOMPARE(store().antiPhishingCode(), std::optional<QString>("FISH"));
    QCOMPARE(notifications, 0);
    QCOMPARE(secure.value("zr_token"), std::optional<QString>("tok-1"));
    // Not even a call to the secure store: the answer has to be decoded completely before anything
    // is written.
    QVERIFY(secure.calls().isEmpty());
    QCOMPARE(Prefs::getInt("zr_uid"), 7);
    QCOMPARE(Prefs::getString("zr_username"), QString("alice"));
    // Registering the push token and opening the socket happen in the background, so give a wrong
    // one time to arrive.
    QTest::qWait(50);
    QCOMPARE(server.requests("POST", "/api/push/token").size(), 0);
    // The one socket is alice's own from loggedIn().
    QCOMPARE(ws->count(), 1);
  }

  // The back-end accepts the login but the keyring refuses the token: the
  // session before it comes back whole, in memory and in both stores, and
  // nothing announces, connects or uploads the refused one.
  void refusedSecureStoreLeavesNoHalfSession_data() {
    QTest::addColumn<bool>("before");  // logged in as alice before
    QTest::newRow("logged out before") << false;
    QTest::newRow("logged in before") << true;
  }
  void refusedSecureStoreLeavesNoHalfSession() {
    QFETCH(bool, before);
    if (before) loggedIn();
    // Read instead of assumed: the security fields survive a logout, so in the logged-out row they
    // hold whatever an earlier test left.
    const bool has2fa = store().has2fa();
    const auto phishing = store().antiPhishingCode();
    const int socketsBefore = ws->count();
    PushService::instance().setPushToken(QStringLiteral("p1"));
    // The flag is the opposite of the current one, so if bob's value leaked into the session it
    // would show whatever the start was.
    QJsonObject bob{{"id", 8}, {"username", "bob"}, {"nickname", "Bobby"},
                    {"has_2fa", !has2fa}, {"anti_phishing_code", "NEW"}};
    scriptLogin(answerWith(bob, "tok-bob"));
    // Set after loggedIn(), whose own login needs a working store.
    secure.failWith = QStringLiteral("keyring_locked");

    auto failure = awaitFailure<SessionStoreException>(store().login("bob", "pw", ""));
    // Cleared before the checks, because a failed check leaves the test at once and the store
    // would go on refusing.
    secure.failWith.reset();
    QVERIFY(failure.has_value());

    QCOMPARE(store().isLoggedIn(), before);
    QCOMPARE(store().token(), before ? std::optional<QString>("tok-1") : std::nullopt);
    QCOMPARE(store().username(), before ? std::optional<QString>("alice") : std::nullopt);
    QCOMPARE(store().nickname(), before ? std::optional<QString>("Ally") : std::nullopt);
    QCOMPARE(store().has2fa(), has2fa);
    QCOMPARE(store().antiPhishingCode(), phishing);
    QCOMPARE(notifications, 0);
    QCOMPARE(secure.value("zr_token"), before ? std::optional<QString>("tok-1") : std::nullopt);
    // getString() gives an empty text for a missing key, which is why the nickname is also checked
    // with contains().
    QCOMPARE(Prefs::getString("zr_username"), before ? QString("alice") : QString());
    QCOMPARE(Prefs::contains("zr_nickname"), before);
    if (!before)
      for (const QString& k : kStoredKeys) QVERIFY2(!Prefs::contains(k), qPrintable(k));
    QTest::qWait(50);
    QCOMPARE(server.requests("POST", "/api/push/token").size(), 0);
    // One socket if alice was logged in, otherwise none.
    QCOMPARE(ws->count(), socketsBefore);
  }

  // A nickname or avatar answer that arrives after the session that asked
  // for it has ended is dropped: it must not come back into memory, nor be
  // saved for the next user.
  void profileChangeAfterSessionEndIsDropped_data() {
    QTest::addColumn<bool>("avatar");    // the avatar upload, else the nickname
    QTest::addColumn<bool>("nextLogin");  // bob logs in before the answer lands
    QTest::newRow("nickname, logout") << false << false;
    QTest::newRow("nickname, next login") << false << true;
    QTest::newRow("avatar, logout") << true << false;
    QTest::newRow("avatar, next login") << true << true;
  }
  void profileChangeAfterSessionEndIsDropped() {
    QFETCH(bool, avatar);
    QFETCH(bool, nextLogin);
    loggedIn();
    // Both kinds of answer would give the ghost something to leave behind: an address for the
    // upload, a name for the profile change.
    Answer late = avatar ? Answer::json(QJsonObject{{"avatar_url", "/u/ghost.png"}})
                         : Answer::json(QJsonObject{{"nickname", "Ghost"}});
    // Leaves time for the logout, and in half of the rows for bob's login, before the answer
    // lands.
    late.delayMs = 300;
    const char* method = avatar ? "POST" : "PUT";
    const char* path = avatar ? "/api/auth/avatar" : "/api/auth/profile";
    server.on(method, path, late);
    const QByteArray bytes("img");
    // Locals that live until change is awaited at the end: a coroutine that takes its arguments by
    // reference would outlive temporaries.
    const QString nick = "Ghost", file = "g.png";
    auto change = avatar ? store().uploadAvatar(bytes, file) : store().updateNickname(nick);
    // The request must have reached the server while alice was still logged in; otherwise there
    // would be no late answer to drop.
    QVERIFY(waitUntil([&] { return server.requests(method, path).size() == 1; }));

    await(store().logout());
    if (nextLogin) {
      scriptLogin(answerWith(QJsonObject{{"id", 8}, {"username", "bob"}}, "tok-bob"));
      await(store().login("bob", "pw", ""));
    }
    // Taken after the logout and the login, which notify too, so that just the effect of the late
    // answer is measured.
    const int before = notifications;
    // The dropped answer is no error: the call ends without throwing.
    await(std::move(change));

    QCOMPARE(notifications, before);
    QVERIFY(!store().nickname().has_value());
    QVERIFY(!store().avatarUrl().has_value());
    QVERIFY(!Prefs::contains("zr_nickname"));
    QVERIFY(!Prefs::contains("zr_avatar"));
    // Bob has no nickname, so his user name shows, and "Ghost" would be noticed here. With nobody
    // logged in the name is empty.
    QCOMPARE(store().displayName(), nextLogin ? QString("bob") : QString());
  }

  // The stored session comes back without its security fields.
  void loadRestoresStoredFields() {
    // Stands in for what an earlier run has saved: the token in the secure store and the rest in
    // the preferences, with no email.
    secure.set("zr_token", "tok-s");
    Prefs::setInt("zr_uid", 11);
    Prefs::setString("zr_username", "dave");
    Prefs::setString("zr_nickname", "D");
    Prefs::setString("zr_avatar", "https://cdn/x.png");

    await(store().load());

    QCOMPARE(store().token(), std::optional<QString>("tok-s"));
    QCOMPARE(store().id(), std::optional<qint64>(11));
    QCOMPARE(store().username(), std::optional<QString>("dave"));
    // A key that was not stored comes back as absent, not as an empty text.
    QVERIFY(!store().email().has_value());
    QCOMPARE(store().displayName(), QString("D"));
    QCOMPARE(store().avatarUrl(), std::optional<QString>("https://cdn/x.png"));
    QCOMPARE(notifications, 1);
    // load() neither opens the socket nor registers the push token.
    QTest::qWait(30);
    QCOMPARE(ws->count(), 0);
  }

  void refreshProfile_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("nickname");  // "" = absent
    QTest::addColumn<bool>("has2fa");
    QTest::addColumn<QString>("phishing");  // "" = absent
    QTest::addColumn<int>("notified");
    // The id 99 and the name "eve" are there to be ignored: the checks below expect 7 and "alice"
    // still. A missing email keeps the old one.
    QTest::newRow("no email keeps it")
        << Answer::json(QJsonObject{{"id", 99}, {"username", "eve"}, {"nickname", "N2"},
                                    {"has_2fa", true}, {"anti_phishing_code", "AP"}})
        << "a@x.io" << "N2" << true << "AP" << 1;
    // Here the nickname and the phishing code are missing and become absent, unlike a missing
    // email. The text "true" does not switch the second factor on.
    QTest::newRow("new email, flags not exactly true")
        << Answer::json(QJsonObject{{"email", "new@x.io"}, {"has_2fa", "true"},
                                    {"has_fund_password", 1}})
        << "new@x.io" << "" << false << "" << 1;
    // A failed refresh is swallowed: no exception, no notification, and the old values stay.
    QTest::newRow("server error changes nothing")
        << Answer::json(QJsonObject{{"detail", "boom"}}, 500) << "a@x.io" << "Ally" << true
        << "FISH" << 0;
  }
  void refreshProfile() {
    QFETCH(Answer, answer);
    QFETCH(QString, email);
    QFETCH(QString, nickname);
    QFETCH(bool, has2fa);
    QFETCH(QString, phishing);
    QFETCH(int, notified);
    loggedIn();
    server.on("GET", "/api/auth/me", answer);

    await(store().refreshProfile());

    const auto sent = server.requests("GET", "/api/auth/me");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(store().email(), std::optional<QString>(email));
    QCOMPARE(store().nickname().value_or(""), nickname);
    QCOMPARE(store().has2fa(), has2fa);
    QCOMPARE(store().antiPhishingCode().value_or(""), phishing);
    QCOMPARE(store().id(), std::optional<qint64>(7));
    QCOMPARE(store().username(), std::optional<QString>("alice"));
    QCOMPARE(notifications, notified);
    // The preferences must follow memory, or the next load() would bring the old values back.
    QCOMPARE(Prefs::getString("zr_email"), email);
    QCOMPARE(Prefs::getString("zr_nickname"), nickname);
  }

  // A profile answer that arrives after a logout belongs to the old session:
  // it must not bring the last user's nickname back.
  void profileAnswerAfterLogoutIsDropped() {
    loggedIn();
    Answer late = Answer::json(QJsonObject{{"nickname", "Ghost"}, {"email", "g@x.io"}});
    // Long enough for the logout to finish first.
    late.delayMs = 150;
    server.on("GET", "/api/auth/me", late);
    auto refresh = store().refreshProfile();
    // Makes sure the request went out with the old session before that session ends.
    QVERIFY(waitUntil([this] { return server.requests("GET", "/api/auth/me").size() == 1; }));
    await(store().logout());

    await(std::move(refresh));

    QVERIFY(!store().nickname().has_value());
    QVERIFY(!store().email().has_value());
    QCOMPARE(store().displayName(), QString());
    QVERIFY(!Prefs::contains("zr_nickname"));
    QVERIFY(!Prefs::contains("zr_email"));
    QCOMPARE(notifications, 1);  // the logout's
  }

  // Without a token the call returns at once: no request, and no notification, since nothing
  // changed.
  void refreshProfileWhileLoggedOutSendsNothing() {
    await(store().refreshProfile());
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(notifications, 0);
  }

  // Logout, in order: push token deleted while the session is still stored,
  // stored keys gone, socket closed, counters reset (missed calls kept),
  // cache emptied, and one notification at the very end.
  void logoutSequence() {
    // Without a push token there would be no DELETE request, and its place in the order could not
    // be checked.
    PushService::instance().setPushToken(QStringLiteral("dev tok/1"));
    loggedIn();
    bool storedWhenPushDeleted = false;
    // The handler runs while logout() is waiting for this answer, so it sees what is still stored
    // at that moment. It takes the place of the default answer from init().
    server.onPrefix("DELETE", "/api/push/token", [this, &storedWhenPushDeleted](const RecordedRequest&) {
      storedWhenPushDeleted = secure.value("zr_token").has_value() && Prefs::contains("zr_uid");
      return Answer::json(QJsonObject{});
    });
    // Start values other than zero, so that a reset can be told from a counter nobody touched.
    ChatApi::unreadCount().setValue(4);
    ChatApi::friendRequestCount().setValue(2);
    ChatApi::missedCalls().setValue(3);
    ChatDb::saveMessage(5, QJsonObject{{"id", 1}, {"content", "hi"}}, ChatDb::epoch());
    QCOMPARE(ChatDb::messagesFor(5).size(), 1);

    // What was already done when the signal came. Looking after logout() has returned could not
    // tell whether a step ran before or after the notification.
    struct Seen {
      bool keysGone, socketClosed, countersReset, cacheEmpty;
    };
    std::optional<Seen> atNotification;
    auto conn = connect(&store(), &AuthStore::changed, this, [&] {
      bool keys = !secure.value("zr_token").has_value();
      for (const QString& k : kStoredKeys) keys = keys && !Prefs::contains(k);
      atNotification = Seen{keys, !ChatWs::instance().connected(),
                            ChatApi::unreadCount().value() == 0 &&
                                ChatApi::friendRequestCount().value() == 0,
                            ChatDb::messagesFor(5).isEmpty()};
    });

    await(store().logout());
    // The handler refers to locals of this test, so it has to be gone before they are.
    disconnect(conn);

    const auto deleted = server.requests("DELETE", "/api/push/token");
    QCOMPARE(deleted.size(), 1);
    // The push token "dev tok/1" goes into the query, so its blank and slash arrive as %20 and
    // %2F.
    QCOMPARE(deleted[0].path, QByteArray("/api/push/token?token=dev%20tok%2F1"));
    QCOMPARE(deleted[0].header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(storedWhenPushDeleted);
    // The push service must drop the session's token as well, or it could go on using it for the
    // next user.
    QVERIFY(!PushService::instance().authToken().has_value());

    QCOMPARE(notifications, 1);
    QVERIFY(atNotification.has_value());
    QVERIFY(atNotification->keysGone);
    QVERIFY(atNotification->socketClosed);
    QVERIFY(atNotification->countersReset);
    QVERIFY(atNotification->cacheEmpty);
    QCOMPARE(ChatApi::missedCalls().value(), 3);

    QVERIFY(!store().token().has_value());
    QVERIFY(!store().id().has_value());
    QCOMPARE(store().displayName(), QString());
    // The security fields of the last user stay until the app ends.
    QVERIFY(store().has2fa());
    QVERIFY(store().hasFundPassword());
    QCOMPARE(store().antiPhishingCode(), std::optional<QString>("FISH"));

    // The server sees the socket go, and nothing reconnects.
    QVERIFY(waitUntil([this] { return ws->openCount() == 0; }));
    // A generous wait in which a reconnect would show up; the count of 1 is the socket from the
    // login.
    QTest::qWait(1300);
    QCOMPARE(ws->count(), 1);
  }

  // After a logout no cached message can be read back from any file of the
  // data folder: not from the database's free pages, not from the
  // write-ahead log or its index. Some messages reach the database file (a
  // restart folds the log in), some stay in the log, one is replaced by a
  // later copy; before the logout every text is found in the files.
  void logoutLeavesNoMessageInAnyFile() {
    loggedIn();
    // Unusual texts, so that a hit in a file can hardly come from anything else.
    const QStringList texts = {"quartz-harbor-0001", "quartz-harbor-0002", "quartz-harbor-0003",
                               "quartz-harbor-0004"};
    // Taken once and used for all four messages, also after the restart. The save after the logout
    // asks for the epoch again.
    const quint64 epoch = ChatDb::epoch();
    ChatDb::saveMessage(11, QJsonObject{{"id", 1}, {"content", texts[0]}}, epoch);
    ChatDb::saveMessage(12, QJsonObject{{"id", 2}, {"content", texts[1]}}, epoch);
    // Puts the first two texts into the database file; the two saved after reopening go to the
    // write-ahead log.
    ChatDb::Testing::closeForRestart();
    await(ChatDb::init());
    QVERIFY(ChatDb::Testing::ready());
    ChatDb::saveMessage(11, QJsonObject{{"id", 3}, {"content", texts[2]}}, epoch);
    // The same id 2 as before, so this replaces the second text. The conversation then holds one
    // message, but the old text can linger in the files, which is the case a plain delete would
    // miss.
    ChatDb::saveMessage(12, QJsonObject{{"id", 2}, {"content", texts[3]}}, epoch);
    QCOMPARE(ChatDb::messagesFor(12).size(), 1);

    // Searches the raw bytes of each file in the folder, hidden ones and subfolders included, and
    // returns the names of those that hold the text. It bypasses the database, which would no
    // longer show deleted rows.
    const auto filesHolding = [this](const QString& text) {
      QStringList found;
      QDirIterator it(data->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
          found << f.fileName();
      }
      return found;
    };
    // Without this the later check would prove nothing: the texts must be findable by this search
    // before the logout.
    for (const QString& text : texts) QVERIFY2(!filesHolding(text).isEmpty(), qPrintable(text));
    // Confirms that a log file exists, so that the search really covers one.
    QVERIFY(QFile::exists(ChatDb::filePath() + "-wal"));

    await(store().logout());

    for (const QString& text : texts)
      QVERIFY2(filesHolding(text).isEmpty(), qPrintable(text + ": " + filesHolding(text).join(", ")));
    // The cache goes on working for the next user.
    ChatDb::saveMessage(11, QJsonObject{{"id", 9}, {"content", "next"}}, ChatDb::epoch());
    QCOMPARE(ChatDb::messagesFor(11).size(), 1);
  }

  // Starts a second logout while the first is still under way and awaits them in reverse order.
  // Both have to finish, with one DELETE request and one notification between them.
  void overlappingLogoutsEndOnce() {
    PushService::instance().setPushToken(QStringLiteral("p"));
    loggedIn();
    auto first = store().logout();
    auto second = store().logout();
    await(std::move(second));
    await(std::move(first));
    QCOMPARE(server.requests("DELETE", "/api/push/token").size(), 1);
    QCOMPARE(notifications, 1);
    QVERIFY(!store().token().has_value());
    QVERIFY(!secure.value("zr_token").has_value());
  }

  // Two requests with the token answered 401 at about the same time: each
  // fails with its ApiException, and the user is logged out once.
  void unauthorizedLogsOutOnce() {
    PushService::instance().setPushToken(QStringLiteral("p"));
    loggedIn();
    server.on("GET", "/api/chat/conversations",
              Answer::json(QJsonObject{{"detail", "expired"}}, 401));

    // Both requests are started before either is awaited, so the second 401 arrives while the
    // logout caused by the first may still be running.
    auto a = ZrApi::get("/api/chat/conversations", "tok-1");
    auto b = ZrApi::get("/api/chat/conversations", "tok-1");
    auto failA = awaitFailure<ApiException>(std::move(a));
    auto failB = awaitFailure<ApiException>(std::move(b));
    QVERIFY(failA && failB);
    QCOMPARE(failA->statusCode, 401);
    QCOMPARE(failA->message, QString("expired"));

    // The logout is started by the hook and goes on in the background, so the failures can reach
    // the caller before it is done.
    QVERIFY(waitUntil([this] { return notifications == 1; }));
    // Time for a second logout to show itself, if there were one.
    QTest::qWait(50);
    QCOMPARE(notifications, 1);
    QVERIFY(!store().token().has_value());
    QCOMPARE(server.requests("DELETE", "/api/push/token").size(), 1);

    // Once logged out, a late 401 does nothing.
    auto late = awaitFailure<ApiException>(ZrApi::get("/api/chat/conversations", "tok-1"));
    QVERIFY(late.has_value());
    QTest::qWait(30);
    QCOMPARE(notifications, 1);
  }

  // A request of the session before a forced logout answers 401 after the
  // user logged in again: the new session stays. A 401 to a request that
  // carried the current token still ends it.
  void staleUnauthorizedKeepsNewSession() {
    PushService::instance().setPushToken(QStringLiteral("p"));
    loggedIn();  // tok-1
    server.on("GET", "/api/chat/conversations",
              Answer::json(QJsonObject{{"detail", "expired"}}, 401));
    // A delay of -1 holds the answer back until release(), so the test and not a timer decides
    // when the old 401 arrives.
    server.delay("GET", "/api/chat/conversations", -1);
    const QString oldToken = "tok-1";
    auto stale = ZrApi::get("/api/chat/conversations", oldToken);
    // The old request has to be waiting at the server before the session changes.
    QVERIFY(waitUntil([this] { return server.heldCount("GET", "/api/chat/conversations") == 1; }));

    await(store().logout());  // the forced logout
    scriptLogin(answerWith(fullUser(), QStringLiteral("tok-2")));
    await(store().login("alice", "pw", ""));
    QCOMPARE(store().token(), std::optional<QString>("tok-2"));
    notifications = 0;

    // The 401 now answers a request that carried tok-1, while the session holds tok-2. The hook
    // has to compare the two and leave the session alone.
    server.release("GET", "/api/chat/conversations");
    auto failure = awaitFailure<ApiException>(std::move(stale));
    QVERIFY(failure.has_value());
    QCOMPARE(failure->statusCode, 401);
    // A wrong logout would run in the background, so give it time before checking that the session
    // is untouched.
    QTest::qWait(50);
    QCOMPARE(store().token(), std::optional<QString>("tok-2"));
    QCOMPARE(secure.value("zr_token"), std::optional<QString>("tok-2"));
    QCOMPARE(store().id(), std::optional<qint64>(7));
    QCOMPARE(notifications, 0);

    const QString current = "tok-2";
    auto own = awaitFailure<ApiException>(ZrApi::get("/api/chat/conversations", current));
    QVERIFY(own.has_value());
    // Same answer, but this request carried the current token, so now the logout has to follow.
    // Ignoring each 401 after a new login would fail here.
    QVERIFY(waitUntil([this] { return !store().token().has_value(); }));
  }

  // The secure store refuses to delete the token at logout: the user is
  // logged out in this run and stays so at the next start, which never
  // restores a token without the user it belongs to (and deletes it then).
  void refusedTokenDeleteLeavesNoHalfSession() {
    loggedIn();
    QVERIFY(Prefs::contains("zr_uid"));
    // From here on the secure store refuses; the login in loggedIn() still needed it to work.
    secure.failWith = QStringLiteral("keyring_locked");
    await(store().logout());
    QVERIFY(!store().token().has_value());
    QCOMPARE(notifications, 1);
    QVERIFY(!secure.calls().isEmpty());
    QCOMPARE(secure.calls().first().method, QString("delete"));  // the token went first
    // The deletion failed, so the token is still there, and the next start will find it.
    QCOMPARE(secure.value("zr_token"), std::optional<QString>("tok-1"));
    // The preferences are cleared in spite of the failure. That leaves the token without a user,
    // which is what load() has to recognise.
    for (const QString& k : kStoredKeys) QVERIFY2(!Prefs::contains(k), qPrintable(k));

    // The next start: the store answers again.
    secure.failWith.reset();
    notifications = 0;
    await(store().load());
    QVERIFY(!store().token().has_value());
    QVERIFY(!store().id().has_value());
    QVERIFY(!secure.value("zr_token").has_value());
    // load() notifies once even though it ends without a session.
    QCOMPARE(notifications, 1);
  }

  void avatarUpload_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("failure");  // "" = success
    QTest::addColumn<QString>("avatar");   // stored address after the call, "" = removed
    QTest::newRow("413") << Answer::raw(413, "too big", "text/plain")
                         << "avatar upload failed: 413" << "/static/a.png";
    // The upload reports a 401 as its own failure and does not run the session-expired hook, so
    // the user stays logged in.
    QTest::newRow("401 is no logout") << Answer::json(QJsonObject{{"detail", "x"}}, 401)
                                      << "avatar upload failed: 401" << "/static/a.png";
    QTest::newRow("new address") << Answer::json(QJsonObject{{"avatar_url", "/u/9.png"}}) << ""
                                 << "/u/9.png";
    // A success without avatar_url is taken as having no picture; the old address is not kept.
    QTest::newRow("no address clears it") << Answer::json(QJsonObject{{"ok", true}}) << "" << "";
  }
  void avatarUpload() {
    QFETCH(Answer, answer);
    QFETCH(QString, failure);
    QFETCH(QString, avatar);
    loggedIn();
    server.on("POST", "/api/auth/avatar", answer);
    const QByteArray bytes("\x89PNG\r\n\x1a\nbytes", 15);

    std::exception_ptr error;
    // Caught by hand, as the same code serves the rows that succeed and those that fail; which one
    // is right is decided below.
    try {
      await(store().uploadAvatar(bytes, "me.png"));
    } catch (...) {
      error = std::current_exception();
    }

    // Checked for each row before the outcome: the request is the same whether or not the server
    // accepts it.
    const auto sent = server.requests("POST", "/api/auth/avatar");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(sent[0].header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(sent[0].body.contains(
        "Content-Disposition: form-data; name=\"file\"; filename=\"me.png\""));
    // The empty line ends the headers of the part, and the picture's bytes must follow directly
    // and unchanged.
    QVERIFY(sent[0].body.contains("Content-Type: application/octet-stream\r\n\r\n" + bytes));

    if (failure.isEmpty()) {
      QVERIFY(!error);
      // The "-" would show an absent address. In the row without an address memory therefore holds
      // an empty text, whereas the preference is removed altogether.
      QCOMPARE(store().avatarUrl().value_or("-"), avatar);
      QCOMPARE(notifications, 1);
    } else {
      QVERIFY(error);
      try {
        // Thrown again to look at its type: the failure must be a std::runtime_error with exactly
        // this text, and anything else ends in the second handler.
        std::rethrow_exception(error);
      } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), failure);
      } catch (...) {
        QFAIL("not the upload failure");
      }
      QCOMPARE(store().avatarUrl(), std::optional<QString>(avatar));
      QCOMPARE(notifications, 0);
      QCOMPARE(store().token(), std::optional<QString>("tok-1"));
    }
    // Memory and the preferences have to agree after a failure too, where the old address stays.
    QCOMPARE(Prefs::getString("zr_avatar"), avatar);
    QCOMPARE(Prefs::contains("zr_avatar"), !avatar.isEmpty());
  }

  void accountRequests_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withToken");
    QTest::newRow("change password") << int(Op::ChangePassword) << QByteArray("POST")
                                     << "/api/auth/change-password"
                                     << QByteArray(R"({"old_password":"old pw","new_password":"new pw"})")
                                     << true;
    // The one call here that works without a session: it identifies the user by email and code,
    // and must not send a token even though alice is logged in.
    QTest::newRow("reset password") << int(Op::ResetPassword) << QByteArray("POST")
                                    << "/api/auth/reset-password"
                                    << QByteArray(R"({"email":"a@x.io","code":"654321","new_password":"n3w"})")
                                    << false;
    QTest::newRow("remove device") << int(Op::RemoveDevice) << QByteArray("DELETE")
                                   << "/api/auth/devices/42" << QByteArray() << true;
    // A POST without arguments sends an empty JSON object, while the DELETE above and the GET
    // below send no body at all.
    QTest::newRow("2fa setup") << int(Op::TotpSetup) << QByteArray("POST") << "/api/auth/2fa/setup"
                               << QByteArray("{}") << true;
    QTest::newRow("2fa enable") << int(Op::TotpEnable) << QByteArray("POST")
                                << "/api/auth/2fa/enable" << QByteArray(R"({"code":"111222"})")
                                << true;
    QTest::newRow("2fa disable") << int(Op::TotpDisable) << QByteArray("POST")
                                 << "/api/auth/2fa/disable" << QByteArray(R"({"code":"333444"})")
                                 << true;
    QTest::newRow("anti-phishing") << int(Op::SetAntiPhishing) << QByteArray("POST")
                                   << "/api/auth/anti-phishing" << QByteArray(R"({"code":"Blue-7"})")
                                   << true;
    QTest::newRow("devices") << int(Op::Devices) << QByteArray("GET") << "/api/auth/devices"
                             << QByteArray() << true;
    QTest::newRow("nickname") << int(Op::UpdateNickname) << QByteArray("PUT") << "/api/auth/profile"
                              << QByteArray(R"({"nickname":"Zed"})") << true;
  }
  void accountRequests() {
    QFETCH(int, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, withToken);
    loggedIn();
    // One answer serves nearly all the calls; the nickname in it is there for updateNickname().
    server.on(method, path, Answer::json(QJsonObject{{"nickname", "Zed"}}));
    // The device list is a JSON array, so this call gets an answer of its own in place of the
    // object.
    if (Op(op) == Op::Devices) server.on(method, path, Answer::json(QJsonArray{}));

    await(run(Op(op)));

    const auto sent = server.requests(method, path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    // Checked in both directions: a token sent where none belongs fails the row just as a missing
    // one does.
    QCOMPARE(sent[0].hasHeader("Authorization"), withToken);
    if (withToken) QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
  }

  void updateNicknameStoresAnswer_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("nickname");  // "" = absent
    // The test sends "Zed" in each row. What counts is the name in the answer, so an empty or
    // missing one clears the nickname even though the request asked for "Zed".
    QTest::newRow("taken") << QJsonObject{{"nickname", "Zed"}} << "Zed";
    QTest::newRow("empty is absent") << QJsonObject{{"nickname", ""}} << "";
    QTest::newRow("missing is absent") << QJsonObject{} << "";
  }
  void updateNicknameStoresAnswer() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, nickname);
    loggedIn();
    server.on("PUT", "/api/auth/profile", Answer::json(answer));
    await(store().updateNickname("Zed"));
    QCOMPARE(store().nickname().value_or(""), nickname);
    QCOMPARE(Prefs::getString("zr_nickname"), nickname);
    // With the nickname gone, the display name falls back to "alice".
    QCOMPARE(store().displayName(), nickname.isEmpty() ? QString("alice") : nickname);
    QCOMPARE(notifications, 1);
  }

  void sendEmailCode_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<QString>("code");
    // The code is text and has to stay so: read as a number it would lose its leading zero.
    QTest::newRow("registration, debug code")
        << QJsonObject{{"debug_code", "024680"}} << "register"
        << QByteArray(R"({"email":"a@x.io","purpose":"register"})") << true << "024680";
    // A code sent as a number is accepted as well and turned into text.
    QTest::newRow("reset, numeric code") << QJsonObject{{"debug_code", 135790}} << "reset"
                                         << QByteArray(R"({"email":"a@x.io","purpose":"reset"})")
                                         << true << "135790";
    // Without a debug code the result is empty, which is no failure: the call has still succeeded.
    QTest::newRow("no debug code") << QJsonObject{{"ok", true}} << "register"
                                   << QByteArray(R"({"email":"a@x.io","purpose":"register"})")
                                   << false << "";
  }
  void sendEmailCode() {
    QFETCH(QJsonObject, answer);
    QFETCH(QString, purpose);
    QFETCH(QByteArray, body);
    QFETCH(bool, hasCode);
    QFETCH(QString, code);
    server.on("POST", "/api/auth/send-email-code", Answer::json(answer));
    const auto result = await(store().sendEmailCode("a@x.io", purpose));
    const auto sent = server.requests("POST", "/api/auth/send-email-code");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, body);
    // Used before there is an account or a session, hence no token.
    QVERIFY(!sent[0].hasHeader("Authorization"));
    QCOMPARE(result.has_value(), hasCode);
    if (hasCode) QCOMPARE(*result, code);
  }

  // An accepted deletion ends in the same state as a logout: the token is gone from memory and
  // from the secure store, with one notification.
  void deleteAccountLogsOut() {
    loggedIn();
    server.on("POST", "/api/auth/delete-account", Answer::json(QJsonObject{}));
    await(store().deleteAccount("pw!"));
    const auto sent = server.requests("POST", "/api/auth/delete-account");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].body, QByteArray(R"({"password":"pw!"})"));
    QVERIFY(!store().token().has_value());
    QVERIFY(!secure.value("zr_token").has_value());
    QCOMPARE(notifications, 1);
  }

  // The server accepted the deletion (any 2xx) with a body that is no JSON
  // object: the account is gone, so the user is logged out.
  void deletionAcceptedWithAnyBodyLogsOut_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("200 text") << Answer::raw(200, "deleted", "text/plain");
    QTest::newRow("202 html") << Answer::raw(202, "<html>ok</html>", "text/html");
    // Valid JSON, but not an object, so a client that insists on an object would trip over it.
    QTest::newRow("200 JSON list") << Answer::raw(200, "[1]", "application/json");
  }
  void deletionAcceptedWithAnyBodyLogsOut() {
    QFETCH(Answer, answer);
    loggedIn();
    server.on("POST", "/api/auth/delete-account", answer);
    // Nothing is caught here, so a decoding failure would fail the test. Reporting one would leave
    // the user logged in to an account that no longer exists.
    await(store().deleteAccount("pw!"));
    QVERIFY(!store().token().has_value());
    QVERIFY(!secure.value("zr_token").has_value());
    QCOMPARE(notifications, 1);
  }

  // The counterpart: on a refusal the account still exists, so the call throws with the back-end's
  // text and the session stays untouched.
  void refusedDeletionKeepsSession() {
    loggedIn();
    server.on("POST", "/api/auth/delete-account",
              Answer::json(QJsonObject{{"detail", "wrong password"}}, 400));
    auto failure = awaitFailure<ApiException>(store().deleteAccount("bad"));
    QVERIFY(failure.has_value());
    QCOMPARE(failure->message, QString("wrong password"));
    QCOMPARE(store().token(), std::optional<QString>("tok-1"));
    QCOMPARE(notifications, 0);
  }
};

QTEST_MAIN(TestAuthStore)
#include "test_auth_store.moc"
