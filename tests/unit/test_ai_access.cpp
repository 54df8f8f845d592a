// The AI access record and its loader.
#include "core/tr.h"
#include "fake_backend.h"
#include "fake_secure_store.h"
#include "services/ai/ai_access.h"
#include "services/account/auth_store.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

// Feeds hand-built objects to AiAccess::fromJson() and runs fetchAiAccess() against the fake
// back-end. The session lives in the AuthStore singleton and so carries over from one test to the
// next, which is why the fetching tests first log out or in as they need.
class TestAiAccess : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // Set after start() has succeeded, so the address handed over is that of a running server.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }

  void reading_data() {
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qint64>("dailyLimit");
    QTest::addColumn<QString>("price");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("source");  // "" = none
    QTest::newRow("literal flags, numbers") << QJsonObject{{"enabled", true}, {"active", true},
                                                           {"daily_limit", 20}, {"member_price", "29"},
                                                           {"member_days", 30}, {"source", "trial"}}
                                            << true << true << qint64(20) << "29" << qint64(30)
                                            << "trial";
    // Only a JSON true switches a flag on: the text "true" and the number 1 both read as false.
    // The fields left out fall back to price "19" and to 0 for the limit and the days.
    QTest::newRow("text true is not true") << QJsonObject{{"enabled", "true"}, {"active", 1}}
                                           << false << false << qint64(0) << "19" << qint64(0) << "";
    QTest::newRow("limit as text 7") << QJsonObject{{"daily_limit", "7"}} << false << false
                                     << qint64(7) << "19" << qint64(0) << "";
    QTest::newRow("limit 7.9 truncated") << QJsonObject{{"daily_limit", 7.9}} << false << false
                                         << qint64(7) << "19" << qint64(0) << "";
    // Text has to be a whole number: "7" gives 7 but "7.0" gives 0, although the number 7.9 in the
    // row above is cut to 7.
    QTest::newRow("limit text 7.0 is 0") << QJsonObject{{"daily_limit", "7.0"}} << false << false
                                         << qint64(0) << "19" << qint64(0) << "";
    QTest::newRow("price 19.9") << QJsonObject{{"member_price", 19.9}} << false << false
                                << qint64(0) << "19.9" << qint64(0) << "";
    // An explicit null counts as a missing field, so the price is "19" again and there is no
    // source.
    QTest::newRow("price null") << QJsonObject{{"member_price", QJsonValue()}, {"source", QJsonValue()}}
                                << false << false << qint64(0) << "19" << qint64(0) << "";
  }
  void reading() {
    QFETCH(QJsonObject, json);
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(qint64, dailyLimit);
    QFETCH(QString, price);
    QFETCH(qint64, days);
    QFETCH(QString, source);
    const AiAccess a = AiAccess::fromJson(json);
    QCOMPARE(a.enabled, enabled);
    QCOMPARE(a.active, active);
    QCOMPARE(a.dailyLimit, dailyLimit);
    QCOMPARE(a.memberPrice, price);
    QCOMPARE(a.memberDays, days);
    // An absent source is folded into "", the table's mark for none; this check does not tell
    // absent from empty.
    QCOMPARE(a.source.value_or(""), source);
  }

  void sources_data() {
    QTest::addColumn<QJsonValue>("source");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("labelKey");
    QTest::newRow("trial") << QJsonValue("trial") << true << false << "ai_src_trial";
    QTest::newRow("member") << QJsonValue("member") << false << true << "ai_src_member";
    // A manual grant counts as membership and shares its label, whereas an order or an invite is
    // neither trial nor member and has its own.
    QTest::newRow("manual") << QJsonValue("manual") << false << true << "ai_src_member";
    QTest::newRow("order") << QJsonValue("order") << false << false << "ai_src_order";
    QTest::newRow("invite") << QJsonValue("invite") << false << false << "ai_src_invite";
    // Without a source the record is no trial, yet it shows the trial label.
    QTest::newRow("none") << QJsonValue() << false << false << "ai_src_trial";
  }
  void sources() {
    QFETCH(QJsonValue, source);
    QFETCH(bool, trial);
    QFETCH(bool, member);
    QFETCH(QString, labelKey);
    const AiAccess a = AiAccess::fromJson(QJsonObject{{"source", source}});
    QCOMPARE(a.isTrial(), trial);
    QCOMPARE(a.isMember(), member);
    // Compared through tr(), so the check holds whatever text the key stands for at the moment.
    QCOMPARE(a.sourceLabel(), zr::tr(labelKey));
  }

  void fetchWithoutSessionSendsNothing() {
    // An earlier test may have left a session. The requests are cleared after the logout, because
    // the logout can send some of its own.
    if (AuthStore::instance().token()) await(AuthStore::instance().logout());
    server.clearRequests();
    QVERIFY(!await(fetchAiAccess()).has_value());
    QCOMPARE(server.requests().size(), 0);
  }

  void fetch_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("hasRecord");
    QTest::newRow("record") << Answer::json(QJsonObject{{"enabled", true}, {"active", true},
                                                        {"source", "member"},
                                                        {"member_expires_at", "2026-01-05T09:07:00Z"}})
                            << true;
    // Both failing answers must come back as an empty optional: fetch() catches nothing, so an
    // exception would fail the row.
    QTest::newRow("server error") << Answer::json(QJsonObject{{"detail", "x"}}, 500) << false;
    QTest::newRow("not JSON") << Answer::raw(200, "<html>", "text/html") << false;
  }
  void fetch() {
    QFETCH(Answer, answer);
    QFETCH(bool, hasRecord);
    // The rows share one session, so the login is skipped while a token is still held. Clearing
    // the requests afterwards drops what the login sent.
    if (!AuthStore::instance().token()) QVERIFY(logIn(server, "tok-ai", 2));
    server.on("GET", "/api/ai/access", answer);
    server.clearRequests();

    const auto access = await(fetchAiAccess());

    QCOMPARE(access.has_value(), hasRecord);
    if (hasRecord) {
      QVERIFY(access->isMember());
      QCOMPARE(access->memberExpiresAt.value_or(""), QString("2026-01-05T09:07:00Z"));
    }
    const auto sent = server.requests("GET", "/api/ai/access");
    // One request also for the failing rows: a failed fetch is not repeated.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-ai"));
  }
};

QTEST_MAIN(TestAiAccess)
#include "test_ai_access.moc"
