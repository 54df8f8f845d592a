// The login devices screen against the fake back-end, in English and
// simplified Chinese: the cards (icon, name, chip, IP, last seen, sign-out
// action), the empty and failed loads, and signing a device out.
#include "core/l10n.h"
#include "core/tr.h"
#include "ui/zr_text_box.h"
#include "pages/account/devices_page.h"
#include "testing/devices_page_testing.h"
#include "screen_host.h"

#include <QJsonArray>
#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Each case drives a real DevicesPage inside a ScreenHost: it sets the language, registers the
// answers it needs on the shared fake server, pushes the page and waits for loading() to turn
// false. It then reads child widgets by object name and checks them against the requests the
// server recorded. The login is made once, before the first case, and all of them reuse it.
// Recorded requests are cleared before each row, but registered answers stay until a case
// registers its own. The metatype declared here lets the icon enum travel through a test data
// column.
Q_DECLARE_METATYPE(zr::DevicesPage::Icon)

class TestDevicesPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // Created when initTestCase runs, not together with the test object, so the directory is in
  // place before the server starts and the login is made.
  std::unique_ptr<TempDataDir> data;

  // Only cards not hidden relative to the page count, whether or not the window itself is on
  // screen. They come in child order, which signOut relies on when it takes the second card for
  // the second device.
  static QList<QWidget*> cards(DevicesPage* page) {
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("deviceCard")))
      if (w->isVisibleTo(page)) out << w;
    return out;
  }
  // The child of that name that is shown, if any.
  static QWidget* shown(QWidget* page, const char* name) {
    // Hidden widgets are skipped, so a negated check passes both when the widget was never built
    // and when it exists but is hidden.
    for (QWidget* w : page->findChildren<QWidget*>(QLatin1String(name)))
      if (w->isVisibleTo(page)) return w;
    return nullptr;
  }
  // The fallback text keeps a missing label apart from an empty one: a device without an IP must
  // still have its label, with empty text.
  static QString labelText(QWidget* card, const char* name) {
    auto* l = card->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    // The address is read after start() and exported before the login below, whose session the
    // later cases depend on.
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    // Registered ahead of the login, so a POST under this prefix already has an answer if logging
    // in triggers one.
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
  }

  // Runs before every data row, so the exact request counts below cover that row alone.
  void init() { server.clearRequests(); }

  void card_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("device");
    QTest::addColumn<QString>("name");
    QTest::addColumn<zr::DevicesPage::Icon>("icon");
    QTest::addColumn<QString>("lastSeen");
    QTest::addColumn<bool>("current");
    // The platform is matched without regard to case: "IOS" gives the iPhone icon. The 20
    // characters of the time are cut to 16, which drops ":07Z" and keeps the "T".
    QTest::newRow("iOS, current, en")
        << "en"
        << QJsonObject{{"id", 1}, {"platform", "IOS"}, {"device_name", "Alice's iPhone"},
                       {"ip", "10.0.0.1"}, {"last_seen_at", "2025-03-04T05:06:07Z"}, {"current", true}}
        << "Alice's iPhone" << DevicesPage::Icon::iPhone << "2025-03-04T05:06" << true;
    // With no device name the platform text is shown as sent. "current" is the string "true" here,
    // not a boolean, so the device does not count as the current one.
    QTest::newRow("android, name missing, zh")
        << "zh-CN"
        << QJsonObject{{"id", 2}, {"platform", "Android"}, {"ip", "10.0.0.2"},
                       {"last_seen_at", "2025-03-04 05:06"}, {"current", "true"}}
        << "Android" << DevicesPage::Icon::android << "2025-03-04 05:06" << false;
    QTest::newRow("windows, 17 characters cut to 16")
        << "en"
        << QJsonObject{{"id", 3}, {"platform", "windows"}, {"device_name", "Windows PC"},
                       {"last_seen_at", "2025-03-04 05:06x"}}
        << "Windows PC" << DevicesPage::Icon::computer << "2025-03-04 05:06" << false;
    // A missing platform falls back to the computer icon, and a missing time leaves only the
    // caption and its space. The markup in the name must appear literally, which the plain text
    // format check in card() backs up.
    QTest::newRow("no platform, no last seen")
        << "zh-CN" << QJsonObject{{"id", 4}, {"device_name", "<b>box</b>"}}
        << "<b>box</b>" << DevicesPage::Icon::computer << "" << false;
  }
  void card() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, device);
    QFETCH(QString, name);
    QFETCH(zr::DevicesPage::Icon, icon);
    QFETCH(QString, lastSeen);
    QFETCH(bool, current);
    L10n::instance().setCode(lang);
    server.on("GET", "/api/auth/devices", Answer::json(QJsonArray{device}));
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    const auto shown = cards(page);
    QCOMPARE(shown.size(), 1);
    QWidget* c = shown.first();
    QCOMPARE(labelText(c, "deviceName"), name);
    QCOMPARE(c->findChild<QLabel*>("deviceName")->textFormat(), Qt::PlainText);
    // A row without "ip" yields an empty string here, so the label has to exist and be empty.
    QCOMPARE(labelText(c, "deviceIp"), device.value("ip").toString());
    QCOMPARE(labelText(c, "deviceLastSeen"), zr::tr("dev_last") + " " + lastSeen);
    QCOMPARE(c->findChild<QWidget*>("platformIcon")->property("icon").toInt(), int(icon));
    auto* chip = c->findChild<ZrTextBox*>("currentChip");
    QCOMPARE(chip != nullptr, current);
    if (chip) QCOMPARE(chip->text(), zr::tr("dev_current"));
    auto* off = c->findChild<QPushButton*>("offlineButton");
    // Chip and button exclude each other: the current device has the chip and no sign-out button,
    // every other device the reverse.
    QCOMPARE(off == nullptr, current);
    // Literal texts instead of a lookup by key, so a wrong translation fails here too.
    if (off) QCOMPARE(off->text(), lang == "en" ? QString("Sign Out") : QString("下线"));
    const auto gets = server.requests("GET", "/api/auth/devices");
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().header("Authorization"), QByteArray("Bearer tok-1"));
  }

  void emptyOrFailedLoad_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");  // key or literal message
    QTest::newRow("empty list, zh") << "zh-CN" << 200 << QByteArray("[]") << "";
    // The server's own message is shown as it came, even though the page is in English.
    QTest::newRow("refused, en") << "en" << 400 << QByteArray(R"({"detail":"设备服务不可用"})")
                                 << "设备服务不可用";
    // A 200 status is not enough: a body that is not JSON counts as a failed load and gives the
    // general message.
    QTest::newRow("undecodable, en") << "en" << 200 << QByteArray("<html>") << "@update_failed";
  }
  void emptyOrFailedLoad() {
    QFETCH(QString, lang);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    L10n::instance().setCode(lang);
    server.on("GET", "/api/auth/devices", Answer::raw(status, body, "application/json"));
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    // A leading "@" marks a translation key: "@update_failed" becomes the text of update_failed.
    // Anything else is compared as it stands, and an empty value means no notice is expected.
    const QString expected = notice.startsWith('@') ? zr::tr(notice.mid(1)) : notice;
    QCOMPARE(host.notice(), expected);
    if (expected.isEmpty()) {
      auto* empty = page->findChild<QLabel*>("emptyText");
      QVERIFY(empty);
      QCOMPARE(empty->text(), zr::tr("dev_empty"));
      return;
    }
    QCOMPARE(host.noticeColor(), withOpacity(ZrColors::down, 0.9));
    // A failed read is not an empty list: the error stays on the screen with
    // a retry, and the retry reads again.
    QVERIFY(!shown(page, "emptyText"));
    QVERIFY(waitUntil([&] { return shown(page, "loadError") != nullptr; }));
    QCOMPARE(static_cast<QLabel*>(shown(page, "loadErrorText"))->text(), expected);
    QWidget* retry = shown(page, "retryButton");
    QVERIFY(retry);
    QCOMPARE(retry->accessibleName(), zr::tr("common_retry"));
    host.screenshot("devices_failed_" + lang);
    // The good answer replaces the failing one before the retry is pressed, and the log is cleared
    // so that the single GET counted below is the retry's.
    server.on("GET", "/api/auth/devices", Answer::json(QJsonArray{QJsonObject{{"id", 1}, {"platform", "ios"}}}));
    server.clearRequests();
    tap(retry);
    // Waiting for loading() alone could end at once, before the retry has begun; the card proves
    // the new answer was taken in.
    QVERIFY(waitUntil([&] { return !page->loading() && cards(page).size() == 1; }));
    QCOMPARE(server.requests("GET", "/api/auth/devices").size(), 1);
    QVERIFY(!shown(page, "loadError"));
  }

  void signOut_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("deleteStatus");
    QTest::newRow("confirmed and removed") << true << 200;
    // The status plays no part in this row, because no DELETE may be sent.
    QTest::newRow("cancelled") << false << 200;
    QTest::newRow("refused") << true << 403;
  }
  void signOut() {
    QFETCH(bool, confirm);
    QFETCH(int, deleteStatus);
    L10n::instance().setCode("zh-CN");
    const QJsonObject mine{{"id", 1}, {"platform", "windows"}, {"current", true}};
    const QJsonObject other{{"id", 42}, {"platform", "ios"}, {"device_name", "Phone"}};
    // Shared by both handlers: the list holds two devices until a successful DELETE sets this, and
    // one from then on.
    bool removed = false;
    server.on("GET", "/api/auth/devices", [&](const RecordedRequest&) {
      return Answer::json(removed ? QJsonArray{mine} : QJsonArray{mine, other});
    });
    server.on("DELETE", "/api/auth/devices/42", [&](const RecordedRequest&) {
      if (deleteStatus != 200) return Answer::raw(deleteStatus, R"({"detail":"不能下线"})", "application/json");
      removed = true;
      return Answer::json(QJsonObject{{"ok", true}});
    });
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QCOMPARE(cards(page).size(), 2);
    // The second card is the other device; the first is the current one and has no such button.
    auto* off = cards(page).at(1)->findChild<QPushButton*>("offlineButton");
    QVERIFY(off);
    off->click();
    ZrDialog* dialog = waitDialog(page, "offlineDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QLabel*>() != nullptr);
    buttonWithText(dialog, confirm ? zr::tr("dev_offline") : zr::tr("cancel"))->click();
    if (!confirm) {
      // Leaves time for a wrongly sent DELETE to arrive before its absence is checked.
      QTest::qWait(50);
      QVERIFY(server.requests("DELETE", "/api/auth/devices/42").isEmpty());
      QCOMPARE(server.requests("GET", "/api/auth/devices").size(), 1);
      return;
    }
    QVERIFY(waitUntil([&] { return server.requests("DELETE", "/api/auth/devices/42").size() == 1; }));
    if (deleteStatus == 200) {
      // The first GET is the initial load, the second the reload after the removal. The request is
      // recorded before its answer is shown, hence the added check of loading().
      QVERIFY(waitUntil([&] { return server.requests("GET", "/api/auth/devices").size() == 2 && !page->loading(); }));
      QCOMPARE(cards(page).size(), 1);
      QCOMPARE(host.notice(), QString());
    } else {
      // After a refusal the server's message is shown, the list is not read again and both cards
      // stay.
      QVERIFY(waitUntil([&] { return !host.notice().isEmpty(); }));
      QCOMPARE(host.notice(), QString("不能下线"));
      QCOMPARE(server.requests("GET", "/api/auth/devices").size(), 1);
      QCOMPARE(cards(page).size(), 2);
    }
  }

  // "Sign Out" again while the first sign-out's answer is slow: the row is
  // busy from the confirmation to the answer (its action inert, a spinner
  // beside it), no second confirmation opens and one DELETE is sent; while
  // the confirmation waits for the user the row is not busy.
  void signOutPressedTwiceWhileAnswerIsSlow_data() {
    QTest::addColumn<int>("deleteStatus");
    QTest::newRow("removed") << 200;
    QTest::newRow("refused") << 403;
  }
  void signOutPressedTwiceWhileAnswerIsSlow() {
    QFETCH(int, deleteStatus);
    L10n::instance().setCode("en");
    const QJsonObject other{{"id", 42}, {"platform", "ios"}, {"device_name", "Phone"}};
    server.on("GET", "/api/auth/devices", Answer::json(QJsonArray{other}));
    server.on("DELETE", "/api/auth/devices/42",
              deleteStatus == 200 ? Answer::json(QJsonObject{{"ok", true}})
                                  : Answer::raw(deleteStatus, R"({"detail":"no"})", "application/json"));
    // A delay of -1 holds the answer back until release() is called, so the busy state can be
    // examined for as long as needed.
    server.delay("DELETE", "/api/auth/devices/42", -1);
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    // A guarded pointer, because the reload after a removal may destroy the button; it then reads
    // as null instead of dangling.
    QPointer<QPushButton> off = cards(page).first()->findChild<QPushButton*>("offlineButton");
    off->click();
    ZrDialog* dialog = waitDialog(page, "offlineDialog");
    QVERIFY(dialog);
    QVERIFY(off->isEnabled());
    QVERIFY(!shown(page, "offlineSpinner"));
    // A second press while the first confirmation is open asks nothing more.
    auto again = DevicesPage::Testing::confirmRemove(page, other);
    QTest::qWait(50);
    QCOMPARE(page->findChildren<ZrDialog*>("offlineDialog").size(), 1);
    buttonWithText(dialog, zr::tr("dev_offline"))->click();
    QVERIFY(waitUntil([&] { return server.heldCount("DELETE", "/api/auth/devices/42") == 1; }));
    QVERIFY(waitUntil([&] { return off && !off->isEnabled() && shown(page, "offlineSpinner"); }));

    // Pressed again (mouse, keyboard or a screen reader's action) while the
    // answer is on its way: nothing opens, nothing is sent.
    off->click();
    auto third = DevicesPage::Testing::confirmRemove(page, other);
    QTest::qWait(100);
    // Visibility is checked rather than the count, since the dialog already answered may still be
    // a child of the page.
    for (ZrDialog* d : page->findChildren<ZrDialog*>("offlineDialog")) QVERIFY(!d->isVisible());
    QCOMPARE(server.requests("DELETE", "/api/auth/devices/42").size(), 1);

    server.release("DELETE", "/api/auth/devices/42");
    if (deleteStatus == 200) {
      QVERIFY(waitUntil([&] { return server.requests("GET", "/api/auth/devices").size() == 2 && !page->loading(); }));
    } else {
      QVERIFY(waitUntil([&] { return host.notice() == QString("no"); }));
      // A refusal ends the busy state: the same button works again and the spinner is gone.
      QVERIFY(off->isEnabled());
      QVERIFY(!shown(page, "offlineSpinner"));
    }
    QCOMPARE(server.requests("DELETE", "/api/auth/devices/42").size(), 1);
  }

  void signOutWithoutIntegerId_data() {
    QTest::addColumn<QJsonValue>("id");
    // Digits in a string are not accepted as an id, and neither is a fraction.
    QTest::newRow("text") << QJsonValue("42");
    QTest::newRow("fraction") << QJsonValue(4.5);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
  }
  void signOutWithoutIntegerId() {
    QFETCH(QJsonValue, id);
    L10n::instance().setCode("en");
    QJsonObject other{{"platform", "ios"}, {"device_name", "Phone"}};
    // An undefined value stands for no id at all, so the key is left out of the device.
    if (!id.isUndefined()) other["id"] = id;
    server.on("GET", "/api/auth/devices", Answer::json(QJsonArray{other}));
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    cards(page).first()->findChild<QPushButton*>("offlineButton")->click();
    ZrDialog* dialog = waitDialog(page, "offlineDialog");
    QVERIFY(dialog);
    buttonWithText(dialog, zr::tr("dev_offline"))->click();
    // The confirmation still opens for such a device; the failure shows only after it is accepted.
    QVERIFY(waitUntil([&] { return !host.notice().isEmpty(); }));
    QCOMPARE(host.notice(), zr::tr("update_failed"));
    // Looks at every recorded request instead of one path, as there is no valid id to build the
    // path from.
    for (const RecordedRequest& r : server.requests()) QVERIFY(r.method != "DELETE");
    QCOMPARE(server.requests("GET", "/api/auth/devices").size(), 1);
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("zh-CN") << "zh-CN";
    QTest::newRow("en") << "en";
  }
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    server.on("GET", "/api/auth/devices",
              Answer::json(QJsonArray{
                  QJsonObject{{"id", 1}, {"platform", "windows"}, {"device_name", "Windows PC"},
                              {"ip", "203.0.113.7"}, {"last_seen_at", "2025-03-04T05:06:07Z"}, {"current", true}},
                  QJsonObject{{"id", 2}, {"platform", "ios"}, {"device_name", "iPhone 15"},
                              {"ip", "198.51.100.23"}, {"last_seen_at", "2025-03-02T21:40:00Z"}},
                  QJsonObject{{"id", 3}, {"platform", "android"}, {"device_name", "Pixel 8"},
                              {"ip", "192.0.2.44"}, {"last_seen_at", "2025-02-27T09:12:30Z"}}}));
    ScreenHost host;
    auto* page = host.push(new DevicesPage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    // Makes sure all three devices are in before the picture is taken.
    QCOMPARE(cards(page).size(), 3);
    host.screenshot("devices_" + lang);
  }
};

// The include after this line brings in the meta-object code, needed because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestDevicesPage)
#include "test_devices_page.moc"
