// Preferences and native bridges: the colour convention, the notification
// switches with the push registration they drive, the push service and its
// channel, the live-activity channel and the feature switches.
#include "core/color_pref.h"
#include "core/feature_flag.h"
#include "services/account/notify_pref.h"
#include "core/prefs.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "fake_plugins.h"
#include "platform/local_notifications.h"
#include "fake_secure_store.h"
#include "services/account/auth_store.h"
#include "platform/live_activity_service.h"
#include "services/account/push_service.h"
#include "session_fixture.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Exercises the process-wide preference, push, live-activity and feature singletons against a fake
// HTTP server, a fake secure store and a temporary data directory. Changes go in through setters
// or native method channels, and the tests check the signals sent, the stored text and the
// requests the server recorded. Because the singletons keep their state between tests, init() puts
// preferences, tokens and server routes back to a known start before each row. initTestCase() must
// run first, since it sets the backend address.
class TestPrefs : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  PushService& push = PushService::instance();

  // Counts the uploads recorded since the server was last reset or cleared, so a test that logs in
  // first has to clear before counting.
  int uploads() const { return int(server.requests("POST", "/api/push/token").size()); }
  // The token travels in the query string, yet the bare path still finds these requests.
  int removals() const { return int(server.requests("DELETE", "/api/push/token").size()); }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    // Set after the server has started, so that baseUrl() describes a running server, and before
    // push.init() and the first request.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    await(push.init());
  }

  void init() {
    // The logout is awaited before server.reset() below, so the requests it may cause are not
    // counted in the next test.
    if (AuthStore::instance().token()) await(AuthStore::instance().logout());
    push.setPushToken(std::nullopt);
    push.setAuthToken(std::nullopt);
    // The keys go before the two load() calls, which then find nothing stored and return the
    // singletons to their defaults.
    for (const char* k : {"zr_price_color", "zr_notify_market", "zr_notify_notice"}) Prefs::remove(k);
    await(NotifyPref::instance().load());
    await(ColorPref::instance().load());
    server.reset();
    server.on("POST", "/api/push/token", Answer::json(QJsonObject{}));
    // A prefix route is used because the path ends in ?token=..., which differs from test to test.
    server.onPrefix("DELETE", "/api/push/token",
                    [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
  }

  void colourConventionLoads_data() {
    QTest::addColumn<QString>("stored");  // "" = absent
    QTest::addColumn<bool>("redUp");
    QTest::newRow("absent") << "" << false;
    QTest::newRow("red up") << "true" << true;
    QTest::newRow("green up") << "false" << false;
  }
  void colourConventionLoads() {
    QFETCH(QString, stored);
    QFETCH(bool, redUp);
    // For the "absent" row nothing is written, so load() has to supply the default, which is green
    // for up.
    if (!stored.isEmpty()) Prefs::setBool("zr_price_color", stored == "true");
    QSignalSpy changed(&ColorPref::instance(), &ColorPref::changed);
    await(ColorPref::instance().load());
    // load() announces once even when the value stays the same, as in the "absent" row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(ColorPref::instance().redUp(), redUp);
    const QColor green = QColor::fromRgba(0xFF00E388), red = QColor::fromRgba(0xFFFF6363);
    QCOMPARE(ColorPref::instance().upColor(), redUp ? red : green);
    QCOMPARE(ColorPref::instance().downColor(), redUp ? green : red);
  }

  void settingTheColourConvention() {
    ColorPref& pref = ColorPref::instance();
    QSignalSpy changed(&pref, &ColorPref::changed);
    // Starts as true so that the check below also fails if the signal never arrives.
    bool storedWhenNotified = true;
    connect(&pref, &ColorPref::changed, this,
            [&] { storedWhenNotified = Prefs::contains("zr_price_color"); });

    await(pref.setRedUp(true));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!storedWhenNotified);  // announced before it is written
    QCOMPARE(pref.upColor(), QColor::fromRgba(0xFFFF6363));
    QCOMPARE(pref.downColor(), QColor::fromRgba(0xFF00E388));
    QCOMPARE(Prefs::getString("zr_price_color"), QString("true"));

    // The same value again: no notification, no write.
    Prefs::remove("zr_price_color");
    await(pref.setRedUp(true));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!Prefs::contains("zr_price_color"));

    await(pref.setRedUp(false));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(Prefs::getString("zr_price_color"), QString("false"));
    // The connection is tied to the test object, which outlives this function, and its lambda
    // refers to a local; left connected, a later change would write to a dead variable.
    disconnect(&pref, nullptr, this, nullptr);
  }

  void notificationSwitchesLoad_data() {
    QTest::addColumn<QString>("market");  // "" = absent
    QTest::addColumn<QString>("notice");
    QTest::newRow("both absent: on") << "" << "";
    QTest::newRow("market off") << "false" << "";
    QTest::newRow("both stored") << "true" << "false";
  }
  void notificationSwitchesLoad() {
    QFETCH(QString, market);
    QFETCH(QString, notice);
    if (!market.isEmpty()) Prefs::setBool("zr_notify_market", market == "true");
    if (!notice.isEmpty()) Prefs::setBool("zr_notify_notice", notice == "true");
    QSignalSpy changed(&NotifyPref::instance(), &NotifyPref::changed);
    await(NotifyPref::instance().load());
    QCOMPARE(changed.size(), 1);
    // An absent key is "" here, which differs from "false", so the switch is expected to be on.
    QCOMPARE(NotifyPref::instance().market(), market != "false");
    QCOMPARE(NotifyPref::instance().notice(), notice != "false");
  }

  // The push registration stays while either switch is on and is removed
  // when both are off.
  void switchesDriveThePushRegistration() {
    QVERIFY(logIn(server, "tok-n", 4));
    push.setPushToken(QStringLiteral("dev-1"));
    // Drops whatever the login and the new push token have sent, so the counts below start from
    // zero.
    server.clearRequests();
    NotifyPref& pref = NotifyPref::instance();
    QSignalSpy changed(&pref, &NotifyPref::changed);

    // Notices are still on, so switching market off sends the registration again instead of
    // removing it.
    await(pref.setMarket(false));
    QCOMPARE(uploads(), 1);
    QCOMPARE(removals(), 0);
    QCOMPARE(Prefs::getString("zr_notify_market"), QString("false"));

    // Now both switches are off, which is the one case that deletes the registration.
    await(pref.setNotice(false));
    QCOMPARE(removals(), 1);
    QCOMPARE(server.requests("DELETE", "/api/push/token")[0].path,
             QByteArray("/api/push/token?token=dev-1"));
    QCOMPARE(Prefs::getString("zr_notify_notice"), QString("false"));

    await(pref.setNotice(false));  // unchanged: nothing
    await(pref.setMarket(true));
    QCOMPARE(uploads(), 2);
    QCOMPARE(removals(), 1);
    // Three calls changed a value: market off, notice off, market on. The repeated
    // setNotice(false) adds no signal.
    QCOMPARE(changed.size(), 3);
    QVERIFY(pref.market());
    QVERIFY(!pref.notice());
  }

  void uploadNeedsBothTokens_data() {
    QTest::addColumn<QString>("pushToken");  // "" = none
    QTest::addColumn<QString>("authToken");
    QTest::addColumn<bool>("sent");
    QTest::newRow("both") << "dev-2" << "tok-u" << true;
    QTest::newRow("no login") << "dev-2" << "" << false;
    QTest::newRow("no push token") << "" << "tok-u" << false;
  }
  void uploadNeedsBothTokens() {
    QFETCH(QString, pushToken);
    QFETCH(QString, authToken);
    QFETCH(bool, sent);
    if (!pushToken.isEmpty()) push.setPushToken(pushToken);
    if (!authToken.isEmpty()) push.setAuthToken(authToken);

    await(push.upload());
    await(push.unregister());

    // Without either token both calls finish quietly and send nothing. With both, the count of
    // exactly one also shows that setting the tokens has not added an upload of its own.
    QCOMPARE(uploads(), sent ? 1 : 0);
    QCOMPARE(removals(), sent ? 1 : 0);
    if (sent) {
      const auto up = server.requests("POST", "/api/push/token")[0];
      // The bodies are compared byte for byte, so the key order and the compact form without
      // blanks matter too.
      QCOMPARE(up.body, QByteArray(R"({"token":"dev-2","platform":"android"})"));
      QCOMPARE(up.header("Authorization"), QByteArray("Bearer tok-u"));
      QCOMPARE(server.requests("DELETE", "/api/push/token")[0].header("Authorization"),
               QByteArray("Bearer tok-u"));
    }
  }

  // Push failures are swallowed; the token in the query is percent-encoded.
  void pushFailuresAreSilent() {
    // Both routes answer 500; an error that escaped upload() or unregister() would surface from
    // await and fail the test.
    server.on("POST", "/api/push/token", Answer::json(QJsonObject{{"detail", "no"}}, 500));
    server.onPrefix("DELETE", "/api/push/token", [](const RecordedRequest&) {
      return Answer::json(QJsonObject{{"detail", "no"}}, 500);
    });
    push.setPushToken(QStringLiteral("a b&c/d+é"));
    push.setAuthToken(QStringLiteral("tok-f"));
    await(push.upload());
    await(push.unregister());
    QCOMPARE(uploads(), 1);
    // Left unencoded, & would end the token parameter and + could be read as a blank. The é
    // becomes its two UTF-8 bytes, %C3%A9.
    QCOMPARE(server.requests("DELETE", "/api/push/token")[0].path,
             QByteArray("/api/push/token?token=a%20b%26c%2Fd%2B%C3%A9"));
  }

  // Native code delivers the push token on "zr.push"; a text token is taken
  // and uploaded, anything else is ignored.
  void pushChannel_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("taken");
    QTest::newRow("token") << "onPushToken" << QVariant("fcm:xyz") << true;
    QTest::newRow("not text") << "onPushToken" << QVariant(42) << false;
    QTest::newRow("no argument") << "onPushToken" << QVariant() << false;
    QTest::newRow("other method") << "onSomething" << QVariant("fcm:xyz") << false;
  }
  void pushChannel() {
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    QFETCH(bool, taken);
    push.setAuthToken(QStringLiteral("tok-c"));
    await(push.init());  // a second init changes nothing
    QVERIFY(push.initialized());

    const QVariant answer = await(MethodChannel("zr.push").invokeMethod(method, argument));
    // Ignored calls also get an empty success: an unknown method must not come back as a missing
    // handler, nor a bad argument as an error.
    QVERIFY(!answer.isValid());
    QCOMPARE(push.pushToken().has_value(), taken);
    if (taken) {
      QCOMPARE(*push.pushToken(), argument.toString());
      // The channel answer does not wait for the upload, so the request may reach the server a
      // little later.
      QVERIFY(waitUntil([this] { return uploads() == 1; }));
      QCOMPARE(server.requests("POST", "/api/push/token")[0].body,
               QByteArray(R"({"token":"fcm:xyz","platform":"android"})"));
    } else {
      // The absence of a request cannot be waited for, so a stray upload gets 30 ms to show up.
      QTest::qWait(30);
      QCOMPARE(uploads(), 0);
    }
  }

  void liveChannel_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("fails");
    QTest::newRow("text") << "onActivityToken" << QVariant("act-1") << false;
    QTest::newRow("absent") << "onActivityToken" << QVariant() << false;
    // An argument that is present but not text is an error on this channel, unlike on "zr.push".
    // The next row passes the same 5 under another method name and succeeds, because the argument
    // is not checked there.
    QTest::newRow("not text") << "onActivityToken" << QVariant(5) << true;
    QTest::newRow("other method") << "whatever" << QVariant(5) << false;
  }
  void liveChannel() {
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    QFETCH(bool, fails);
    LiveActivityService& live = LiveActivityService::instance();
    QSignalSpy changes(&live.changes(), &IntNotifier::changed);
    // awaitFailure gives an empty optional when the call succeeds, so one line serves both kinds
    // of row.
    auto failure = awaitFailure<PlatformException>(MethodChannel("zr.live").invokeMethod(method, argument));
    QCOMPARE(failure.has_value(), fails);
    // Receiving a token is not a change in this sense: the counter stays at 0 and nothing is
    // signalled.
    QCOMPARE(live.changes().value(), 0);
    QCOMPARE(changes.size(), 0);
  }

  // Local notifications reach the platform's channel with title and body,
  // and a platform without the facility fails nothing.
  void localNotificationsReachTheChannel() {
    {
      // Lives in its own block so that the fake handler is gone before the last call, which needs
      // a channel nobody handles.
      test::FakePlugins plugins;
      plugins.install({LocalNotifications::channelName});
      await(push.showLocal("title", "body"));
      await(push.showLocal("t2", "b2"));
      // The log writes the arguments with sorted keys, so "body" stands before "title" whatever
      // order the service used.
      QCOMPARE(plugins.log(),
               QStringList({R"(zr/local_notifications show {"body":"body","title":"title"})",
                            R"(zr/local_notifications show {"body":"b2","title":"t2"})"}));
    }
    await(push.showLocal("nobody", "listens"));  // no handler: no failure
  }

  void featureSwitchesAreOn() {
    QSignalSpy changed(&FeatureFlag::instance(), &FeatureFlag::changed);
    await(FeatureFlag::instance().refresh());
    QCOMPARE(changed.size(), 1);
    // refresh() signals once but asks the server nothing; both switches below are on without any
    // stored or fetched setting.
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(FeatureFlag::instance().isOn("community"));
    QVERIFY(FeatureFlag::instance().isOn("finance"));
  }
};

QTEST_MAIN(TestPrefs)
#include "test_prefs.moc"
