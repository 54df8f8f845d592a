// The price alerts screen against the fake back-end, in English and
// simplified Chinese: the bodies sent for new alerts, the checks made before
// any request, deletion with its confirmation and the reload after it, the
// back-end's messages, the alert id in the delete path, the lenient reading
// of listed alerts, and a screenshot with a triggered alert.
#include "account_harness.h"
#include "screen_host.h"
#include "demo/demo_data.h"

#include "core/tr.h"
#include "ui/zr_dialog.h"
#include "frame/routes.h"
#include "pages/market/price_alerts_page.h"
#include "testing/price_alerts_page_testing.h"
#include "ui/pull_refresh_list.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Works the price alerts page through its own fields, chips, buttons and dialog, and checks what
// reached the fake server. open() serves a list, waits for the first load and empties the request
// log, so each later count starts from zero. Answers are set before the action that needs them,
// because the page sends its request as soon as it is tapped. A successful add or delete is
// followed by one reload of the list; a refused one shows the server's message and reloads
// nothing.
class TestPriceAlertsPage : public QObject {
  Q_OBJECT

  AccountHarness h;

  // Opens a page on the given alerts and returns it with its first load finished. The pointer is
  // null if the top screen is not a price alerts page.
  PriceAlertsPage* open(const QString& symbol, const QJsonArray& alerts = {}) {
    // Set before the page is opened, since the page loads its list without being asked.
    h.server.on("GET", "/api/price-alerts", Answer::json(alerts));
    (void)h.open(new PriceAlertsPage(symbol));
    PriceAlertsPage* p = h.top<PriceAlertsPage>();
    if (p) (void)waitUntil([&] { return !p->loading(); });
    // Drops the first list request, so a test that expects one GET is really counting a reload.
    h.server.clearRequests();
    return p;
  }

  static QString labelText(QWidget* card, const char* name) {
    auto* l = card->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
  }

 private slots:
  // Global rows: every test function runs once per language, and init() passes the language to the
  // harness.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() { QVERIFY(h.start()); }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
  }
  void cleanup() { h.finish(); }

  void startSymbol() {
    // The symbol is put into capitals as the page opens. A new form starts with a price alert in
    // the up direction.
    PriceAlertsPage* p = open("btc");
    QCOMPARE(p->symbolField()->text(), "BTC");
    QVERIFY(p->directionUp());
    QVERIFY(!p->percentMode());
    QCOMPARE(p->targetField()->placeholderText(), t("pa_target"));
    // Opened by name from the profile: no symbol.
    h.server.on("GET", "/api/price-alerts", Answer::json(QJsonArray()));
    pushScreenNamed("PriceAlertsPage");
    PriceAlertsPage* fromProfile = nullptr;
    // The first page has the same type and stays on top until the push is done, so the wait asks
    // for a different object.
    QVERIFY(waitUntil([&] {
      fromProfile = h.top<PriceAlertsPage>();
      return fromProfile && fromProfile != p;
    }));
    QCOMPARE(fromProfile->symbolField()->text(), "");
  }

  // Valid input goes out with the keys in order and the value as a number;
  // both fields empty afterwards, direction and mode kept, list reloaded.
  void add_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("body");
    // The symbol is trimmed and put into capitals. A price alert carries target_price and a
    // percent alert carries percent, never both. The bodies are compared byte for byte, so key
    // order and number format count.
    QTest::newRow("price up") << " eth " << false << true << "3500.5"
                              << QByteArray(R"({"symbol":"ETH","alert_type":"price","direction":"up","target_price":3500.5})");
    // 100 is the highest percentage accepted, and validation_data() has 100.5 refused. It goes out
    // as 100, without decimals.
    QTest::newRow("percent down, 100 accepted") << "sol" << true << false << " 100 "
                              << QByteArray(R"({"symbol":"SOL","alert_type":"percent","direction":"down","percent":100})");
    QTest::newRow("small percent") << "BTC" << true << true << "0.5"
                              << QByteArray(R"({"symbol":"BTC","alert_type":"percent","direction":"up","percent":0.5})");
  }
  void add() {
    QFETCH(QString, symbol);
    QFETCH(bool, percent);
    QFETCH(bool, up);
    QFETCH(QString, value);
    QFETCH(QByteArray, body);
    PriceAlertsPage* p = open(QString());
    h.server.on("POST", "/api/price-alerts", Answer::json(QJsonObject{{"ok", true}}));
    // The chips are tapped before the fields are filled, because switching the mode empties the
    // value.
    if (percent) tap(p->percentChip());
    if (!up) tap(p->downChip());
    p->symbolField()->setText(symbol);
    p->targetField()->setText(value);
    tap(p->addButton());
    QVERIFY(waitUntil([&] { return !h.server.requests("POST", "/api/price-alerts").isEmpty(); }));
    QCOMPARE(h.server.requests("POST", "/api/price-alerts").first().body, body);
    // The request reaches the server before the page has dealt with its answer, so the checks
    // below wait for submitting() to end.
    QVERIFY(waitUntil([&] { return !p->submitting(); }));
    // Exactly one GET since open() cleared the log: the reload after the add.
    QCOMPARE(h.server.requests("GET", "/api/price-alerts").size(), 1);
    QCOMPARE(h.notice(), t("pa_added"));
    QCOMPARE(p->symbolField()->text(), "");
    QCOMPARE(p->targetField()->text(), "");
    QCOMPARE(p->percentMode(), percent);
    QCOMPARE(p->directionUp(), up);
  }

  void validation_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    // The value 5 is valid, so only the blank symbol can cause the refusal.
    QTest::newRow("no symbol") << "   " << false << "5" << "pa_err_symbol";
    // 0 is refused and so is 100.5: a percentage has to be above 0 and at most 100.
    QTest::newRow("percent 0") << "BTC" << true << "0" << "pa_err_percent";
    QTest::newRow("percent 100.5") << "BTC" << true << "100.5" << "pa_err_percent";
    QTest::newRow("percent no number") << "BTC" << true << "abc" << "pa_err_percent";
    QTest::newRow("percent nan") << "BTC" << true << "nan" << "pa_err_percent";
    QTest::newRow("price 0") << "BTC" << false << "0" << "pa_err_price";
    QTest::newRow("price negative") << "BTC" << false << "-3" << "pa_err_price";
    QTest::newRow("price inf") << "BTC" << false << "inf" << "pa_err_price";
    QTest::newRow("price empty") << "BTC" << false << "" << "pa_err_price";
  }
  void validation() {
    QFETCH(QString, symbol);
    QFETCH(bool, percent);
    QFETCH(QString, value);
    QFETCH(QString, key);
    PriceAlertsPage* p = open(QString());
    // Set before the value, which a change of mode would empty.
    p->setPercentMode(percent);
    p->symbolField()->setText(symbol);
    p->targetField()->setText(value);
    // Calls the add step directly and waits for it to finish, so the notice is already there on
    // the next line.
    await(PriceAlertsPage::Testing::add(*p));
    // Written as zr::tr because plain tr inside a QObject class means QObject::tr, which does not
    // look up these keys.
    QCOMPARE(h.notice(), zr::tr(key));
    // Gives a request sent by mistake time to arrive before the log is checked for being empty.
    QTest::qWait(50);
    QVERIFY(h.server.requests().isEmpty());
    // The input stays exactly as typed, spaces included, so the user can correct it.
    QCOMPARE(p->symbolField()->text(), symbol);
    QCOMPARE(p->targetField()->text(), value);
  }

  // Switching the mode empties the value; switching the direction does not.
  void modeClearsValue() {
    PriceAlertsPage* p = open("BTC");
    p->targetField()->setText("5");
    tap(p->downChip());
    // The value survives the change of direction, so the empty field below is due to the mode
    // alone.
    QCOMPARE(p->targetField()->text(), "5");
    tap(p->percentChip());
    QCOMPARE(p->targetField()->text(), "");
    QCOMPARE(p->targetField()->placeholderText(), t("pa_percent_hint"));
    // The direction chosen earlier also survives the change of mode.
    QVERIFY(!p->directionUp());
  }

  void addRefused() {
    PriceAlertsPage* p = open("BTC");
    // The message holds a tag on purpose: the notice has to show the characters as sent.
    h.server.on("POST", "/api/price-alerts",
                Answer::json(QJsonObject{{"detail", "最多 20 个预警 <b>"}}, 400));
    p->targetField()->setText("70000");
    await(PriceAlertsPage::Testing::add(*p));
    QCOMPARE(h.notice(), QStringLiteral("最多 20 个预警 <b>"));
    // After a refusal the value is kept for another try and the list is not read again, since
    // nothing was added.
    QCOMPARE(p->targetField()->text(), "70000");
    QVERIFY(!p->submitting());
    QVERIFY(h.server.requests("GET", "/api/price-alerts").isEmpty());
  }

  void listReading() {
    // The alerts leave fields out or give them the wrong type. Each one still gets a card; what
    // cannot be read falls back to a default or stays blank.
    const QJsonArray alerts{
        QJsonObject{{"id", 1}, {"symbol", "BTC"}, {"target_price", 70000}, {"triggered", true}},
        QJsonObject{{"id", 2}, {"symbol", "ETH"}, {"alert_type", "percent"}, {"direction", "down"},
                    {"percent", 5}, {"baseline_price", 3450.5}},
        QJsonObject{{"id", 3}, {"symbol", "SOL"}, {"alert_type", "percent"}, {"direction", "sideways"},
                    {"percent", "5"}, {"baseline_price", "150"}},
        QJsonObject{{"id", 4}, {"symbol", "<i>DOGE</i>"}, {"target_price", "0.25"}, {"triggered", "true"}},
    };
    PriceAlertsPage* p = open(QString(), alerts);
    const QList<QWidget*> cards = p->alertCards();
    QCOMPARE(cards.size(), 4);
    // Neither a type nor a direction was sent: this reads as a price alert going up.
    QCOMPARE(labelText(cards[0], "alertDirection"), t("pa_up"));
    QCOMPARE(labelText(cards[0], "alertDetail"), t("pa_target") + " 70000");
    QCOMPARE(labelText(cards[0], "alertTriggered"), t("pa_triggered"));
    QCOMPARE(labelText(cards[1], "alertDirection"), t("pa_down"));
    // The sign comes from the direction, so a percent of 5 going down is shown as -5%.
    QCOMPARE(labelText(cards[1], "alertDetail"), "-5% · " + t("pa_baseline") + " 3450.5");
    // A percent and a baseline sent as text are not taken as numbers and stay blank, leaving "-%"
    // and a space at the end. The unknown direction gives the minus sign.
    QCOMPARE(labelText(cards[2], "alertDetail"), "-% · " + t("pa_baseline") + " ");
    // Unlike the percent, a target sent as text is shown.
    QCOMPARE(labelText(cards[3], "alertDetail"), t("pa_target") + " 0.25");
    // Only a JSON true marks an alert as triggered; the text "true" does not.
    QCOMPARE(labelText(cards[3], "alertTriggered"), "<none>");
    auto* name = cards[3]->findChild<QLabel*>("alertSymbol");
    // The symbol comes from the server, so it must be shown as plain text, tags included, and not
    // be rendered as markup.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), "<i>DOGE</i>");
  }

  // Targets of low-priced coins in plain decimals, never an exponent; a null
  // direction is up and a null target shows nothing. The rows hold the text
  // key, not its text: the data function runs once, before the language of
  // each row is set.
  void lowPricedTargets_data() {
    QTest::addColumn<QByteArray>("alert");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("up");
    QTest::newRow("0.00001") << QByteArray(R"({"id":1,"symbol":"PEPE","target_price":0.00001,"direction":"up"})")
                             << "" << "pa_target" << "0.00001" << true;
    // 1.23e-05 is written out as 0.0000123, with no digits lost or added.
    QTest::newRow("1.23e-05") << QByteArray(R"({"id":2,"symbol":"SHIB","target_price":1.23e-05,"direction":"down"})")
                              << "" << "pa_target" << "0.0000123" << false;
    // A target that arrives as text is not parsed, so its exponent stays.
    QTest::newRow("text 1.23e-05 kept as sent")
        << QByteArray(R"({"id":3,"symbol":"SHIB","target_price":"1.23e-05"})") << "" << "pa_target" << "1.23e-05"
        << true;
    // Nothing follows the label but the separating space, which the comparison in
    // lowPricedTargets() expects as well.
    QTest::newRow("null target, null direction")
        << QByteArray(R"({"id":4,"symbol":"PEPE","target_price":null,"direction":null})") << "" << "pa_target" << ""
        << true;
    // The baseline follows the same rule as a target: 1.234e-7 becomes 0.0000001234. With no
    // direction sent the sign is plus.
    QTest::newRow("percent alert, tiny baseline")
        << QByteArray(R"({"id":5,"symbol":"PEPE","alert_type":"percent","percent":2.5,"baseline_price":1.234e-7})")
        << "+2.5% · " << "pa_baseline" << "0.0000001234" << true;
  }
  void lowPricedTargets() {
    QFETCH(QByteArray, alert);
    QFETCH(QString, prefix);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, up);
    PriceAlertsPage* p = open(QString(), QJsonArray{QJsonDocument::fromJson(alert).object()});
    const QList<QWidget*> cards = p->alertCards();
    QCOMPARE(cards.size(), 1);
    // The key becomes a text here, while the language of the running row is set.
    QCOMPARE(labelText(cards[0], "alertDetail"), prefix + zr::tr(key) + " " + value);
    QCOMPARE(labelText(cards[0], "alertDirection"), t(up ? "pa_up" : "pa_down"));
  }

  void lowPricedScreenshot() {
    PriceAlertsPage* p = open("pepe", QJsonArray{
        QJsonObject{{"id", 1}, {"symbol", "PEPE"}, {"target_price", 0.00001}, {"direction", "up"}},
        QJsonObject{{"id", 2}, {"symbol", "SHIB"}, {"target_price", 1.23e-05}, {"direction", "down"}},
        QJsonObject{{"id", 3}, {"symbol", "BONK"}, {"target_price", QJsonValue()}, {"direction", QJsonValue()}}});
    // Checks that all three alerts, the one with null values included, have cards before the
    // picture is taken.
    QCOMPARE(p->alertCards().size(), 3);
    QVERIFY(h.screenshot("price_alerts_low_priced"));
  }

  void emptyAndFailedLoad() {
    // open() is not used because it would register a successful list answer in place of this 401.
    h.server.on("GET", "/api/price-alerts",
                Answer::json(QJsonObject{{"detail", "请先登录"}}, 401));
    (void)h.open(new PriceAlertsPage);
    PriceAlertsPage* p = h.top<PriceAlertsPage>();
    QVERIFY(waitUntil([&] { return !p->loading(); }));
    QCOMPARE(h.notice(), QStringLiteral("请先登录"));
    // After a failed first load the page shows the empty text, with the reason given in the
    // notice.
    QVERIFY(p->findChild<QLabel*>("alertsEmpty"));
    // A pull reloads.
    h.server.on("GET", "/api/price-alerts", Answer::json(QJsonArray{QJsonObject{{"id", 9}, {"symbol", "BTC"}}}));
    // Waits for the whole refresh. An alert with only an id and a symbol is enough for a card.
    await(p->list()->refresh());
    QCOMPARE(p->alertCards().size(), 1);
  }

  // The form scrolls with the alerts but is kept: a long list scrolled to its
  // end and back finds the same fields with what was typed, and builds only
  // the cards in view.
  void formKeptWhileScrolled() {
    QJsonArray alerts;
    // Symbols count from C0 to C59 and ids from 1 to 60, so the first and last cards can be told
    // apart by name.
    for (int n = 0; n < 60; ++n) alerts.append(QJsonObject{{"id", n + 1}, {"symbol", QStringLiteral("C%1").arg(n)}, {"target_price", n + 1}});
    PriceAlertsPage* p = open("eth", alerts);
    // A QPointer turns null when its widget is deleted, which shows whether scrolling destroyed
    // the field.
    QPointer<QLineEdit> target = p->targetField();
    target->setText("1234.5");
    QScrollBar* bar = p->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // At the end of the list far fewer than the 60 cards exist, and the last of them has to be the
    // last alert.
    QVERIFY(p->alertCards().size() < 20);
    QCOMPARE(labelText(p->alertCards().last(), "alertSymbol"), "C59");
    QVERIFY(target->mapTo(p->list()->viewport(), QPoint()).y() < 0);  // the form is above the view
    bar->setValue(0);
    QVERIFY(target);
    // It must be the same widget, not a new one filled with the old text.
    QCOMPARE(p->targetField(), target.data());
    QCOMPARE(target->text(), "1234.5");
    QCOMPARE(p->symbolField()->text(), "ETH");
    QVERIFY(target->isVisible());
    QCOMPARE(labelText(p->alertCards().first(), "alertSymbol"), "C0");
  }

  // Deletion asks first; yes deletes and reloads, dismissing deletes nothing.
  // The id goes into the path percent-encoded; a plain id stays as it is.
  void remove_data() {
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("number") << QJsonValue(42) << true << QByteArray("/api/price-alerts/42");
    // A raw slash would split the id into two path segments, so it is sent as %2F and the space as
    // %20.
    QTest::newRow("slash encoded") << QJsonValue("a/b c") << true << QByteArray("/api/price-alerts/a%2Fb%20c");
    QTest::newRow("plain text id") << QJsonValue("pa_7-x") << true << QByteArray("/api/price-alerts/pa_7-x");
    // The path is empty because this case must send no request.
    QTest::newRow("dismissed") << QJsonValue(42) << false << QByteArray();
  }
  void remove() {
    QFETCH(QJsonValue, id);
    QFETCH(bool, confirm);
    QFETCH(QByteArray, path);
    PriceAlertsPage* p = open("", QJsonArray{QJsonObject{{"id", id}, {"symbol", "BTC"}, {"target_price", 1}}});
    h.server.onPrefix("DELETE", "/api/price-alerts/", [](const RecordedRequest&) { return Answer::json(QJsonObject{{"ok", true}}); });
    // Replaces the list served by open(), so the card disappears only if the page really reloads
    // after the delete.
    h.server.on("GET", "/api/price-alerts", Answer::json(QJsonArray()));
    auto* del = p->alertCards().first()->findChild<QToolButton*>("alertDelete");
    QVERIFY(del);
    tap(del);
    ZrDialog* dialog = waitDialog(p, "deleteAlertDialog");
    QVERIFY(dialog);
    if (confirm) {
      QAbstractButton* yes = buttonWithText(dialog, t("pa_del_ok"));
      QVERIFY(yes);
      tap(yes);
      // Waits for both: the cards are gone and the reload has ended, so its request is in the log.
      QVERIFY(waitUntil([&] { return p->alertCards().isEmpty() && !p->loading(); }));
      QCOMPARE(h.server.requests("DELETE", QString::fromUtf8(path)).size(), 1);
      // The first entry in the log is the DELETE, so it went out before the reload, with the id
      // still encoded.
      QCOMPARE(h.server.requests().first().path, path);
      QCOMPARE(h.server.requests("GET", "/api/price-alerts").size(), 1);
    } else {
      dialog->reject();
      // Leaves time for a request that should not come, then checks that the log is empty and the
      // card still there.
      QTest::qWait(100);
      QVERIFY(h.server.requests().isEmpty());
      QCOMPARE(p->alertCards().size(), 1);
    }
  }

  void removeRefused() {
    PriceAlertsPage* p = open("", QJsonArray{QJsonObject{{"id", 5}, {"symbol", "BTC"}}});
    // Here the detail is an object with a message inside, where addRefused() sends plain text; the
    // page has to read both forms.
    h.server.on("DELETE", "/api/price-alerts/5",
                Answer::json(QJsonObject{{"detail", QJsonObject{{"message", "预警不存在"}}}}, 404));
    tap(p->alertCards().first()->findChild<QToolButton*>("alertDelete"));
    ZrDialog* dialog = waitDialog(p, "deleteAlertDialog");
    QVERIFY(dialog);
    tap(buttonWithText(dialog, t("pa_del_ok")));
    // A refusal starts no reload to wait for, so the notice itself marks the end of the attempt.
    QVERIFY(waitUntil([&] { return h.notice() == QStringLiteral("预警不存在"); }));
    QVERIFY(h.server.requests("GET", "/api/price-alerts").isEmpty());
  }

  // The demo back-end keeps alerts for its session.
  void demoScreenshot() {
    // Puts the demo answers in place first. They keep state, so an alert posted later appears in
    // the next list.
    installDemoAlerts(h.server);
    h.server.on("POST", "/api/auth/login", Answer::json(loginAnswer("tok-1", 7, "alice")));
    await(AuthStore::instance().login("alice", "pw", ""));
    (void)h.open(new PriceAlertsPage("sol"));
    PriceAlertsPage* p = h.top<PriceAlertsPage>();
    QVERIFY(waitUntil([&] { return !p->loading(); }));
    // The demo session starts with two alerts.
    QCOMPARE(p->alertCards().size(), 2);
    p->targetField()->setText("180");
    // The symbol was filled in when the page opened, so a target alone makes the form valid.
    await(PriceAlertsPage::Testing::add(*p));
    // The third card comes from the reload after the add, so the wait covers both the count and
    // the loading state.
    QVERIFY(waitUntil([&] { return !p->loading() && p->alertCards().size() == 3; }));
    // Removes the notice about the added alert, which would otherwise be in the picture.
    for (ZrToast* toast : ZrToast::shownIn(h.app.get())) toast->dismiss();
    QVERIFY(h.screenshot("price_alerts"));
  }
};

QTEST_MAIN(TestPriceAlertsPage)
#include "test_price_alerts_page.moc"
