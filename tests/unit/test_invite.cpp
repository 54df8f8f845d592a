// Invite links from deep links, and the invite client: the referral record,
// the binding request of its own and its errors.
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "services/account/invite_api.h"
#include "services/account/invite_link_store.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Runs deep links through the invite-link store, and runs the invite client against a local fake
// back-end. The _data slots supply rows to the slot of the same name. The back-end, the secure
// store and the data folder are set up once, before the first log-in. init() then resets the
// server for each row and logs in again only if the token is gone. AuthStore and InviteLinkStore
// are process-wide, so state in them passes from one row to the next.
class TestInvite : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // Held by pointer so that the folder is created in initTestCase() and not with the test object;
  // it then lives as long as that object.
  std::unique_ptr<TempDataDir> data;
  int logouts = 0;

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // The address can be asked for once the server runs, so this follows start(), and it comes
    // before the first request is sent.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }

  void init() {
    server.reset();
    // The token is reused while it lasts, and the request checks below expect it as "Bearer
    // tok-i". The log-in stands between reset() and clearRequests(), so requests it makes don't
    // count in checks such as sent.size() == 1.
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, "tok-i", 12));
    server.clearRequests();
  }

  // One store for the process: the cases run in order, each from what the
  // previous one left.
  void deepLinks_data() {
    QTest::addColumn<QString>("link");  // "<none>" = no link
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("pending");  // what consume() gives afterwards, "" = nothing
    QTest::newRow("no link") << "<none>" << false << "";
    // "%20ab12cd%20" decodes to " ab12cd ", is trimmed to "ab12cd" and upper-cased to "AB12CD".
    QTest::newRow("app link, blanks and lower case") << "zerano://invite?invite=%20ab12cd%20"
                                                     << true << "AB12CD";
    // Refused although the code was already consumed by the row before. The next row brings the
    // same code in another link and is taken, so the repeat check goes by the link and not by the
    // code. Moving these rows apart changes what they prove.
    QTest::newRow("the same link again") << "zerano://invite?invite=%20ab12cd%20" << false << "";
    QTest::newRow("same code, web link") << "https://tidewell.app/?invite=ab12cd" << true
                                         << "AB12CD";
    QTest::newRow("empty code") << "https://tidewell.app/?invite=" << false << "";
    QTest::newRow("only blanks") << "https://tidewell.app/?invite=%20%20" << false << "";
    QTest::newRow("no invite parameter") << "https://tidewell.app/?ref=XY" << false << "";
    // The invite parameter alone decides, wherever it stands in the query: "Zz9" after "x=1" still
    // gives "ZZ9".
    QTest::newRow("any scheme, host and path") << "foo://bar/baz/qux?x=1&invite=Zz9" << true
                                               << "ZZ9";
  }
  void deepLinks() {
    QFETCH(QString, link);
    QFETCH(bool, taken);
    QFETCH(QString, pending);
    InviteLinkStore& store = InviteLinkStore::instance();
    QSignalSpy codes(&store, &InviteLinkStore::onCode);
    // An empty optional stands for a start without a link, which differs from a link that is an
    // empty string.
    std::optional<QString> arg;
    if (link != "<none>") arg = link;

    QCOMPARE(store.handleUri(arg), taken);

    // The spy is read straight after handleUri() with no event loop in between, so the signal has
    // to be emitted during the call: once for a taken link, not at all for a refused one.
    QCOMPARE(codes.size(), taken ? 1 : 0);
    if (taken) QCOMPARE(codes[0][0].toString(), pending);
    // Taking the code also empties the store for the next row. If a code stayed pending, a later
    // refused link would seem to have delivered it.
    QCOMPARE(store.consume().value_or(""), pending);
    QVERIFY(!store.consume().has_value());  // consumed once
  }

  void inviteInfoReading_data() {
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("inviterId");  // -1 = absent
    QTest::addColumn<QString>("inviter");   // "" = absent
    QTest::addColumn<bool>("canBind");
    QTest::addColumn<QString>("reason");  // "" = absent
    QTest::newRow("full") << QJsonObject{{"invite_code", "ME42"}, {"inviter_id", 5},
                                         {"inviter_username", "bob"}, {"can_bind", false},
                                         {"bind_block_reason", "already bound"}}
                          << false << "ME42" << qint64(5) << "bob" << false << "already bound";
    // invite_code is the one member a record can't do without; the others fall back to absent or
    // false.
    QTest::newRow("minimal: can_bind false") << QJsonObject{{"invite_code", "ME42"}} << false
                                             << "ME42" << qint64(-1) << "" << false << "";
    // An explicit null reads like a missing key, so a null can_bind gives false and does not fail.
    QTest::newRow("nulls are absent") << QJsonObject{{"invite_code", "C"}, {"inviter_id", QJsonValue()},
                                                     {"can_bind", QJsonValue()}, {"inviter_username", QJsonValue()}}
                                      << false << "C" << qint64(-1) << "" << false << "";
    QTest::newRow("can bind") << QJsonObject{{"invite_code", "C"}, {"can_bind", true}} << false
                              << "C" << qint64(-1) << "" << true << "";
    QTest::newRow("no code") << QJsonObject{{"can_bind", true}} << true << "" << qint64(-1) << ""
                             << false << "";
    // Types are strict: the text "5" is not converted to 5 but fails the whole record, and the
    // next two rows show the same for a flag sent as text and a code sent as a number.
    QTest::newRow("inviter id as text") << QJsonObject{{"invite_code", "C"}, {"inviter_id", "5"}}
                                        << true << "" << qint64(-1) << "" << false << "";
    QTest::newRow("can_bind as text") << QJsonObject{{"invite_code", "C"}, {"can_bind", "true"}}
                                      << true << "" << qint64(-1) << "" << false << "";
    QTest::newRow("code a number") << QJsonObject{{"invite_code", 42}} << true << "" << qint64(-1)
                                   << "" << false << "";
  }
  void inviteInfoReading() {
    QFETCH(QJsonObject, json);
    QFETCH(bool, fails);
    QFETCH(QString, code);
    QFETCH(qint64, inviterId);
    QFETCH(QString, inviter);
    QFETCH(bool, canBind);
    QFETCH(QString, reason);
    // In failing rows the remaining columns are fillers and are never compared.
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(DecodeException, InviteInfo::fromJson(json));
      return;
    }
    const InviteInfo info = InviteInfo::fromJson(json);
    QCOMPARE(info.inviteCode, code);
    // Absent becomes -1 here, as the rows write it, so a record that really held -1 would look the
    // same as one without an inviter.
    QCOMPARE(info.inviterId.value_or(-1), inviterId);
    QCOMPARE(info.inviterUsername.value_or(""), inviter);
    QCOMPARE(info.canBind, canBind);
    QCOMPARE(info.bindBlockReason.value_or(""), reason);
  }

  void meReadsTheRecord() {
    server.on("GET", "/api/invite/me", Answer::json(QJsonObject{{"invite_code", "ME42"}}));
    const InviteInfo info = await(InviteApi::me());
    QCOMPARE(info.inviteCode, QString("ME42"));
    QVERIFY(!info.canBind);
    // Recorded requests are looked up by method and path; one entry shows that the record was read
    // without a retry.
    const auto sent = server.requests("GET", "/api/invite/me");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-i"));
  }

  // The binding's own request: the code trimmed (case kept), fixed headers,
  // and its own error texts; a 401 leaves the session alone.
  void bind_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("failure");  // "" = success; "decode" = decoding failure
    QTest::addColumn<int>("status");
    QTest::newRow("bound") << Answer::json(QJsonObject{{"invite_code", "ME42"}, {"inviter_id", 5},
                                                       {"can_bind", false}})
                           << "" << 200;
    // A detail that is plain text becomes the error message as it stands.
    QTest::newRow("detail text") << Answer::json(QJsonObject{{"detail", "邀请码不存在"}}, 400)
                                 << "邀请码不存在" << 400;
    // A detail of another shape is not searched for text, even when it holds a "message"; the
    // message is then the fixed text with the status, here 400.
    QTest::newRow("detail object") << Answer::json(QJsonObject{{"detail", QJsonObject{{"message", "m"}}}}, 400)
                                    << "绑定失败 (400)" << 400;
    QTest::newRow("detail list") << Answer::json(QJsonObject{{"detail", QJsonArray{QJsonObject{{"msg", "x"}}}}}, 422)
                                 << "绑定失败 (422)" << 422;
    QTest::newRow("401 keeps the session") << Answer::json(QJsonObject{{"detail", "expired"}}, 401)
                                           << "expired" << 401;
    // A body that can't be decoded counts as a decoding failure whatever the status, so an empty
    // 500 and an HTML 502 don't become an ApiException.
    QTest::newRow("empty error body") << Answer::empty(500) << "decode" << 500;
    QTest::newRow("empty success body") << Answer::empty(200) << "decode" << 200;
    QTest::newRow("not JSON") << Answer::raw(502, "<html>", "text/html") << "decode" << 502;
    // This is valid JSON with a good status, but without invite_code it is no invite record, as in
    // the "no code" row above.
    QTest::newRow("success without code") << Answer::json(QJsonObject{{"ok", true}}) << "decode"
                                          << 200;
  }
  void bind() {
    QFETCH(Answer, answer);
    QFETCH(QString, failure);
    QFETCH(int, status);
    server.on("POST", "/api/invite/bind", answer);
    int unauthorized = 0;
    // The handler is shared by the process. It is swapped for a counter and put back before the
    // first check, because a failed QCOMPARE returns at once and would leave a handler that refers
    // to a dead local variable.
    auto previous = ZrApi::onUnauthorized;
    ZrApi::onUnauthorized = [&unauthorized](const QString&) { ++unauthorized; };

    std::exception_ptr error;
    std::optional<InviteInfo> info;
    // The exception is stored, not checked here, so that the request checks below run for
    // successes and failures alike.
    try {
      info = await(InviteApi::bind("  ab12Cd \t"));
    } catch (...) {
      error = std::current_exception();
    }
    ZrApi::onUnauthorized = previous;

    const auto sent = server.requests("POST", "/api/invite/bind");
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte: the blanks and the tab are gone but the capital C stays, unlike
    // codes from deep links, which are upper-cased.
    QCOMPARE(sent[0].body, QByteArray(R"({"invite_code":"ab12Cd"})"));
    QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-i"));
    QCOMPARE(unauthorized, 0);
    // Holds for the 401 row too: the token survives and the handler was not called.
    QCOMPARE(AuthStore::instance().token(), std::optional<QString>("tok-i"));

    if (failure.isEmpty()) {
      QVERIFY(!error);
      QCOMPARE(info->inviteCode, QString("ME42"));
      QCOMPARE(info->inviterId, std::optional<qint64>(5));
    } else if (failure == "decode") {
      QVERIFY(error);
      QVERIFY_THROWS_EXCEPTION(DecodeException, std::rethrow_exception(error));
    } else {
      QVERIFY(error);
      // Rethrown by hand because the fields of the exception are needed, not just its type.
      try {
        std::rethrow_exception(error);
      } catch (const ApiException& e) {
        QCOMPARE(e.statusCode, status);
        QCOMPARE(e.message, failure);
        // The detail field stays unset even when the body had a detail; its text is found in the
        // message alone.
        QVERIFY(!e.detail.has_value());
      } catch (...) {
        QFAIL("not an ApiException");
      }
    }
  }
};

QTEST_MAIN(TestInvite)
#include "test_invite.moc"
