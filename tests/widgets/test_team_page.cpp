// The team screen against the fake back-end: the level rules read without a
// token and parsed all or nothing into the table (or the built-in eleven
// rows), the level card from the team answer, the highlighted row, "--"
// before any team answer, the app bar as a pushed page, as the shell's page
// and as a tab, and the tab's login gate; screenshots in English and
// simplified Chinese.
#include "account_harness.h"
#include "core/tr.h"
#include "fake_finance.h"
#include "fake_referral.h"
#include "frame/routes.h"
#include "pages/finance/finance_tabs_page.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/team_page.h"
#include "screen_host.h"
#include "ui/login_gate.h"
#include "ui/pull_refresh_list.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Expected texts come from the translation table, so the same checks hold in both languages. Each
// key is replaced in its braces: {"n", "24"} turns "{n}" into "24".
QString fill(const char* key, const QList<QPair<QString, QString>>& values) {
  QString s = t(key);
  for (const auto& [k, v] : values) s.replace("{" + k + "}", v);
  return s;
}

QString text(QWidget* root, const char* name) {
  auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<none>");
}

// The table as shown: "Lv<n>|<requirement>|<rates>" per row.
QStringList table(QWidget* page) {
  QStringList out;
  // The pattern takes both the plain rows and the highlighted one, which has its own object name.
  // Searching for "teamRow" alone would lose the user's current level from the table.
  for (QWidget* row : page->findChildren<QWidget*>(QRegularExpression("^teamRow(Current)?$")))
    out << text(row, "rowLevel") + "|" + text(row, "rowRequirement") + "|" + text(row, "rowRates");
  return out;
}

// Must join its parts exactly as table() does, since the two results are compared as strings.
QString row(int level, int members, qint64 holding, const QString& rates) {
  return fill("team_level_num", {{"n", QString::number(level)}}) + "|" +
         fill("team_row_req", {{"members", QString::number(members)}, {"holding", QString::number(holding)}}) + "|" +
         rates;
}

// Built from the page's own rows, so a comparison with it proves which table is shown, not that
// its numbers are right.
QStringList builtIn() {
  QStringList out;
  for (const TeamLevelRow& r : TeamPage::builtInRows())
    out << row(r.level, int(r.members), r.holding,
               TeamPage::rateText(r.g1) + " / " + TeamPage::rateText(r.g2) + " / " + TeamPage::rateText(r.g3));
  return out;
}

}  // namespace

// The harness serves the whole run, while the two fakes are made anew for each test and data row.
// Tests change the fakes' answers before the request that should see them.
class TestTeamPage : public QObject {
  Q_OBJECT

  AccountHarness h;
  std::unique_ptr<FakeFinanceAccount> fin;
  std::unique_ptr<FakeReferral> ref;

  // Returns null if no team page came up. With `wait` it also lets the team load end and the rules
  // settle, but a timeout there still returns the page; pass false to see the loading state or to
  // check the wait itself.
  TeamPage* openPage(bool wait = true) {
    (void)h.open(QStringLiteral("/team"));
    TeamPage* page = nullptr;
    waitUntil([&] { return (page = h.top<TeamPage>()) != nullptr; });
    if (page && wait) waitUntil([&] { return !page->loading() && page->rulesSettledOnce(); });
    return page;
  }

 private slots:
  // Global data: Qt Test runs each test function, with each of its own rows, once per language.
  void initTestCase_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void initTestCase() {
    QVERIFY(h.start());
    Routes::setLoggedInCheck([] { return AuthStore::instance().isLoggedIn(); });
  }
  void init() {
    QFETCH_GLOBAL(QString, lang);
    h.reset(lang);
    QVERIFY(logIn(h.server, "tok-t", 31));
    fin = std::make_unique<FakeFinanceAccount>(h.server, "tok-t");
    ref = std::make_unique<FakeReferral>(h.server, "tok-t");
    // Comes last, so the request counts in the tests start with what the page itself sends.
    h.server.clearRequests();
  }
  void cleanup() {
    h.finish();
    // Requests still on their way must not reach the fakes' routes once the
    // fakes are gone.
    h.server.reset();
    fin.reset();
    ref.reset();
  }

  // rateText() takes percent, not a fraction: 10.6 gives "10.6%". Zero and negative rates both
  // give a dash.
  void builtInTableReadsAsGiven() {
    QCOMPARE(TeamPage::builtInRows().size(), 11);
    QCOMPARE(TeamPage::rateText(5.0) + " / " + TeamPage::rateText(3.0) + " / " + TeamPage::rateText(0.0),
             QString("5.0% / 3.0% / —"));
    QCOMPARE(TeamPage::rateText(10.6), QString("10.6%"));
    QCOMPARE(TeamPage::rateText(-1), QString("—"));
  }

  // An expected row is level|members|holding|rates in plain numbers; rulesAnswers() turns it into
  // the text of the current language.
  void rulesAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("rows");  // empty: the built-in table
    // The holding 6000.5 rounds to 6001. Rates arrive as fractions, as text or number alike:
    // "0.05" shows as 5.0%, and null as a dash.
    QTest::newRow("one usable row replaces all")
        << QByteArray(R"({"rows":[{"level":1,"members":5,"holding":"6000.5","g1":"0.05","g2":0.03,"g3":null}]})")
        << QStringList{"1|5|6001|" "5.0% / 3.0% / —"};
    // Level 2.9 and members 7.8 are cut to 2 and 7, while the holding is rounded: -2.5 to -3 and
    // 12000.49 to 12000. Members left out count as 0, and rates left out show a dash.
    QTest::newRow("halves away from zero, cut toward zero")
        << QByteArray(R"({"rows":[{"level":2.9,"members":7.8,"holding":-2.5,"g1":0.1},{"level":3,"holding":"12000.49"}]})")
        << QStringList{"2|7|-3|" "10.0% / — / —", "3|0|12000|" "— / — / —"};
    // Items that are not objects are passed over without spoiling the table, and an unreadable
    // rate costs only its own cell.
    QTest::newRow("non-object item skipped")
        << QByteArray(R"({"rows":[7,"x",null,{"level":4,"members":40,"holding":48000,"g1":0.056,"g2":"0.033","g3":"bad"}]})")
        << QStringList{"4|40|48000|" "5.6% / 3.3% / —"};
    // One object without a level discards the whole answer, the good first item included.
    QTest::newRow("item without level") << QByteArray(R"({"rows":[{"level":1,"members":5},{"members":9}]})")
                                        << QStringList{};
    QTest::newRow("level as text") << QByteArray(R"({"rows":[{"level":"1","members":5}]})") << QStringList{};
    // Members may be left out but not sent as text; holding and rates accept both forms.
    QTest::newRow("members not a number")
        << QByteArray(R"({"rows":[{"level":1,"members":"5"}]})") << QStringList{};
    QTest::newRow("holding infinite") << QByteArray(R"({"rows":[{"level":1,"holding":"inf"}]})") << QStringList{};
    QTest::newRow("holding undefined") << QByteArray(R"({"rows":[{"level":1,"holding":"nan"}]})") << QStringList{};
    QTest::newRow("holding Infinity") << QByteArray(R"({"rows":[{"level":1,"holding":"-Infinity"}]})") << QStringList{};
    // Overflows a double, whose largest value is about 1.8e308, and so ends like the infinities
    // above.
    QTest::newRow("holding beyond a double") << QByteArray(R"({"rows":[{"level":1,"holding":"1e999"}]})")
                                             << QStringList{};
    // Unreadable text counts as 0 and keeps the row, unlike a holding that is infinite or
    // undefined.
    QTest::newRow("holding unparsable gives 0")
        << QByteArray(R"({"rows":[{"level":1,"members":5,"holding":"lots","g1":0.05}]})")
        << QStringList{"1|5|0|" "5.0% / — / —"};
    QTest::newRow("empty rows") << QByteArray(R"({"rows":[]})") << QStringList{};
    QTest::newRow("no rows") << QByteArray(R"({})") << QStringList{};
    QTest::newRow("rows not a list") << QByteArray(R"({"rows":{"level":1}})") << QStringList{};
    QTest::newRow("not an object") << QByteArray(R"([{"level":1}])") << QStringList{};
    // The empty body is a marker: rulesAnswers() answers it with a 503.
    QTest::newRow("refused") << QByteArray() << QStringList{};
  }
  void rulesAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rows);
    // Has to be set before the page opens, because the rules are read only once.
    h.server.on("GET", "/api/team/rules",
                body.isEmpty() ? Answer::json(QJsonObject{{"detail", "down"}}, 503) : Answer::raw(200, body, "application/json"));
    TeamPage* page = openPage(false);
    QVERIFY(page);
    // Waited for here and not in openPage(), which would let a timeout pass unnoticed.
    QVERIFY(waitUntil([&] { return page->rulesSettledOnce() && !page->loading(); }));
    QStringList expected;
    for (const QString& r : rows) {
      // The rates hold slashes but no "|", so they stay whole in the fourth field.
      const QStringList f = r.split('|');
      expected << row(f[0].toInt(), f[1].toInt(), f[2].toLongLong(), f[3]);
    }
    QCOMPARE(table(page), rows.isEmpty() ? builtIn() : expected);
    // Read once, without a token although a user is logged in.
    const auto sent = h.server.requests("GET", "/api/team/rules");
    QCOMPARE(sent.size(), 1);
    QVERIFY(!sent[0].hasHeader("Authorization"));
  }

  void pullRepeatsOnlyTheTeam() {
    TeamPage* page = openPage();
    QVERIFY(page && page->team());
    // Changed after the first load, so 15 can only appear if the pull read the team again. The
    // counts below then show two team reads but still one of the rules.
    fin->team.insert("member_count", 15);
    await(page->list()->refresh());
    QCOMPARE(text(page, "teamMembers"), fill("team_members_num", {{"n", "15"}}));
    QCOMPARE(h.server.requests("GET", "/api/team/me").size(), 2);
    QCOMPARE(h.server.requests("GET", "/api/team/rules").size(), 1);
  }

  void levelCardAndHighlight() {
    // Mixes numbers, numeric text and null on purpose. The holding keeps two decimals (30500.456
    // gives 30500.46), while the gap is rounded to a whole number (17499.5 gives 17500).
    fin->team = QJsonObject{{"team_level", 3}, {"member_count", 24}, {"total_holding", "30500.456"},
                            {"gen1_rate", 0.052}, {"gen2_rate", "0.031"}, {"gen3_rate", QJsonValue::Null},
                            {"next_level", 4}, {"next_member_gap", 16}, {"next_holding_gap", 17499.5}};
    TeamPage* page = openPage();
    QVERIFY(page && page->team());
    QCOMPARE(text(page, "teamLevelNum"), QString("Lv3"));
    QCOMPARE(text(page, "teamMembers"), fill("team_members_num", {{"n", "24"}}));
    QCOMPARE(text(page, "teamHolding"), QString("30500.46"));
    QCOMPARE(text(page, "teamRate1"), QString("5.2%"));
    QCOMPARE(text(page, "teamRate2"), QString("3.1%"));
    QCOMPARE(text(page, "teamRate3"), QString("—"));
    QCOMPARE(text(page, "teamGap"),
             fill("team_to_next", {{"member_gap", "16"}, {"holding_gap", "17500"}, {"next", "4"}}));
    const auto current = page->findChildren<QWidget*>("teamRowCurrent");
    QCOMPARE(current.size(), 1);
    QCOMPARE(current[0]->property("level").toInt(), 3);
    QVERIFY(h.screenshot("team_page"));
  }

  void maxLevelAndBeforeAnyAnswer() {
    // Sent without any next-level fields; the card then shows the top-level text where the gap
    // would be.
    fin->team = QJsonObject{{"team_level", 10}, {"member_count", 1000}};
    TeamPage* page = openPage();
    QCOMPARE(text(page, "teamGap"), t("team_max_level"));
    // A failed first load: level 0, dashes, and "--" for the unknown gap.
    fin->failing.insert("/api/team/me");
    TeamPage* second = nullptr;
    (void)h.open(Routes::build("TeamPage", QVariantMap{{"embedded", false}}));
    // The first page is a TeamPage too and may still be on top, so the wait must rule it out.
    QVERIFY(waitUntil([&] { return (second = h.top<TeamPage>()) && second != page && !second->loading(); }));
    QVERIFY(second->findChild<FinanceErrorBox*>());
    QCOMPARE(second->findChild<FinanceErrorBox*>()->message(), QString("Service busy: /api/team/me"));
    QCOMPARE(text(second, "teamLevelNum"), QString("Lv0"));
    QCOMPARE(text(second, "teamHolding"), QString("0.00"));
    QCOMPARE(text(second, "teamRate1"), QString("—"));
    QCOMPARE(text(second, "teamGap"), QString("--"));
    QCOMPARE(second->findChildren<QWidget*>("teamRowCurrent").at(0)->property("level").toInt(), 0);
  }

  void firstLoadSpinner() {
    // Set before opening, so the page is still loading when openPage(false) hands it over.
    fin->delayMs.insert("/api/team/me", 300);
    TeamPage* page = openPage(false);
    QVERIFY(page->loading());
    QVERIFY(page->findChild<QWidget*>("teamSpinner")->isVisible());
    QVERIFY(!page->list()->isVisible());
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QVERIFY(!page->findChild<QWidget*>("teamSpinner")->isVisible());
  }

  void appBarWhereShown() {
    // Pushed through the route: title and a back arrow.
    TeamPage* pushed = openPage();
    QVERIFY(pushed->findChild<QWidget*>("appBar"));
    QCOMPARE(text(pushed, "appBarTitle"), t("team_title"));
    QVERIFY(pushed->findChild<QWidget*>("backButton")->isVisible());
    // As a tab: no app bar.
    auto* tab = qobject_cast<TeamPage*>(Routes::build("TeamPage", QVariantMap{{"embedded", true}}));
    QVERIFY(tab && tab->embedded());
    QVERIFY(!tab->findChild<QWidget*>("appBar"));
    // Never given a parent, so the test has to delete it.
    delete tab;
    // As the shell's page, with nothing to go back to: no back arrow.
    auto* shellPage = qobject_cast<TeamPage*>(Routes::build("TeamPage", QVariantMap{{"embedded", false}}));
    QWidget* shell = h.app->findChild<QWidget*>("shell");
    QVERIFY(shell);
    shellPage->setParent(shell);
    shellPage->setGeometry(shell->rect());
    // setParent() hides a widget, so it must be shown again; otherwise the back arrow would count
    // as invisible whatever the page decided.
    shellPage->show();
    QVERIFY(shellPage->findChild<QWidget*>("appBar"));
    QVERIFY(!shellPage->findChild<QWidget*>("backButton")->isVisible());
    delete shellPage;
  }

  void financeTab() {
    // A bare widget takes this route, so the test does not depend on the real products screen.
    Routes::registerScreen("ProductsPage", [](const QVariant&) {
      auto* w = new QWidget;
      w->setObjectName("ProductsPage");
      return w;
    });
    (void)h.open(Routes::build("FinanceTabsPage"));
    FinanceTabsPage* tabs = nullptr;
    QVERIFY(waitUntil([&] { return (tabs = h.top<FinanceTabsPage>()) != nullptr; }));
    tabs->select(1);
    auto* team = qobject_cast<TeamPage*>(tabs->page(1));
    QVERIFY(team && team->embedded());
    QVERIFY(waitUntil([&] { return !team->loading() && team->team(); }));
    QTest::qWait(50);
    QVERIFY(h.screenshot("team_tab"));
    // Logged out, the gate stands in and leads to the login screen.
    logOut(h.server);
    // Asks for the page again: after the logout the same index holds the gate, and the earlier
    // `team` pointer is no longer the tab's page.
    auto* gate = qobject_cast<LoginGate*>(tabs->page(1));
    QVERIFY(gate);
    QCOMPARE(gate->titleLabel()->text(), fill("login_gate_title", {{"name", t("nav_team")}}));
    // The check above takes both sides from the translations; this literal pins the actual English
    // wording.
    if (L10n::instance().current() == "en") QCOMPARE(gate->titleLabel()->text(), QString("Log in to use Team"));
    QCOMPARE(gate->subtitleLabel()->text(), t("login_gate_sub"));
    QVERIFY(waitUntil([&] { return gate->isVisible(); }));
    QVERIFY(h.screenshot("team_gate"));
    tap(gate->loginButton());
    QVERIFY(waitUntil([&] { return h.app->topScreen() && h.app->topScreen()->objectName() == "LoginPage"; }));
  }
};

QTEST_MAIN(TestTeamPage)
#include "test_team_page.moc"
