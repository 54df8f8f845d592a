// What a screen reader user meets on the market screens, read through the
// accessibility interfaces, with the demo data: the market list's rows as
// one list of items named by their figures, moved through with the arrows
// and opened with Return, a click or an assistive press; the category chips
// and sorts as radio buttons; on the instrument detail the chart / order
// book / trades tabs and the chart ranges as radio buttons whose assistive
// toggle acts like a click, the pair picker as a named button, Escape going
// back; the order book's levels, the trades and the imbalance card read
// with their figures.
#include "accessible_events.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_quote_feed.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/market/home_market_page.h"
#include "pages/market/market_detail_page.h"
#include "pages/market/market_detail_views.h"
#include "pages/market/market_row_list.h"
#include "pages/market/market_widgets.h"
#include "pages/market/symbol_switcher_sheet.h"
#include "screen_host.h"
#include "ui/bottom_sheet.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

namespace {

using Press = std::function<void(QWidget*)>;

const Press kClick = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); };
const Press kPress = [](QWidget* w) { act(face(w), QAccessibleActionInterface::pressAction()); };
const Press kToggle = [](QWidget* w) { act(face(w), QAccessibleActionInterface::toggleAction()); };
const Press kSpace = [](QWidget* w) {
  w->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w, Qt::Key_Space);
};

}  // namespace

Q_DECLARE_METATYPE(Press)

class TestMarketAccessibility : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  TempDataDir data;

  HomeMarketPage* openList(ScreenHost& host) {
    auto* page = host.push(new HomeMarketPage);
    waitUntil([&] { return page->shownRows().size() >= 5; });
    QTest::qWait(50);  // a frame's redraw
    return page;
  }
  MarketDetailPage* openDetail(ScreenHost& host) {
    auto* page = host.push(new MarketDetailPage("BTC-USDT-SWAP", "BTC"));
    waitUntil([&] { return page->lastPrice() > 0; });
    return page;
  }

 private slots:
  void initTestCase() {
    QVERIFY(startFakeEndpoints(server, feed));
    installDemoData(server);
    secure.install();
    registerScreens();
    L10n::instance().setCode("en");
  }

  // The rows are one list of items, each read as its pair, price, 24H
  // change, turnover and high as shown; nothing Tab reaches is unnamed.
  void listRowsNamed() {
    ScreenHost host;
    HomeMarketPage* page = openList(host);
    auto* rows = page->findChild<MarketRowList*>();
    QVERIFY(rows);
    QAccessibleInterface* list = face(rows);
    QCOMPARE(list->role(), QAccessible::List);
    // For a moment the list may hold fewer rows than the page shows: wait until it holds them all.
    QVERIFY(waitUntil([&] { return list->childCount() == page->shownRows().size(); }));
    const QList<board::RowData> shown = page->shownRows();
    QCOMPARE(list->childCount(), shown.size());
    const board::RowData& first = shown[0];
    const QString name = list->child(0)->text(QAccessible::Name);
    QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
    QVERIFY2(name.startsWith(first.symbol + "/USDT, Price " + first.price + ", 24H Trend " + first.delta +
                             ", 24H Turnover $"),
             qPrintable(name));
    QVERIFY2(name.endsWith(first.note), qPrintable(name));
    // The row's rectangle is where its widget is drawn.
    QWidget* view = page->findChild<QWidget*>("row_" + first.instId);
    QCOMPARE(list->child(0)->rect(), QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
    QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
  }

  // The keyboard: Tab reaches the list on its first row, the arrows move the
  // row read as focused, and Return opens it, as a click or an assistive
  // press on that row does.
  void listOpens_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("return") << "return";
    QTest::newRow("accessible press") << "press";
    QTest::newRow("click") << "click";
  }
  void listOpens() {
    QFETCH(QString, how);
    ScreenHost host;
    HomeMarketPage* page = openList(host);
    auto* rows = page->findChild<MarketRowList*>();
    QAccessibleInterface* list = face(rows);
    tabIntoRows(rows);
    if (QTest::currentTestFailed()) return;
    const board::RowData target = page->shownRows()[1];
    if (how == "return") QTest::keyClick(rows, Qt::Key_Return);
    else if (how == "press") act(list->child(1), QAccessibleActionInterface::pressAction());
    else QTest::mouseClick(page->findChild<QWidget*>("row_" + target.instId), Qt::LeftButton);
    MarketDetailPage* detail = nullptr;
    QVERIFY(waitUntil([&] { return (detail = host.app->findChild<MarketDetailPage*>()) != nullptr; }));
    QCOMPARE(detail->instId(), target.instId);
  }

  // Category chips and sorts are radio buttons: a click, Space and an
  // assistive press choose alike, and the chosen one reads checked.
  void listChoices_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<Press>("press");
    for (const auto& [how, press] : {std::pair{"click", kClick}, {"space", kSpace}, {"accessible press", kPress}}) {
      QTest::newRow(qPrintable(QString("chip, %1").arg(how))) << "chip_Layer 1" << press;
      QTest::newRow(qPrintable(QString("sort, %1").arg(how))) << "sort_1" << press;
    }
  }
  void listChoices() {
    QFETCH(QString, choice);
    QFETCH(Press, press);
    ScreenHost host;
    HomeMarketPage* page = openList(host);
    auto* target = page->findChild<ChoiceLabel*>(choice);
    QVERIFY(target);
    QCOMPARE(face(target)->role(), QAccessible::RadioButton);
    QVERIFY(!face(target)->state().checked);
    press(target);
    if (choice.startsWith("chip")) QCOMPARE(page->category(), QString("Layer 1"));
    else QCOMPARE(page->sortMode(), 1);
    QVERIFY(face(target)->state().checked);
    auto* before = page->findChild<ChoiceLabel*>(choice.startsWith("chip") ? "chip_全部" : "sort_0");
    QVERIFY(!face(before)->state().checked);
  }

  // The tabs and the chart ranges are radio buttons: an assistive toggle, a
  // click and the arrow keys select alike, with one selected at a time.
  void detailTabs_data() {
    QTest::addColumn<bool>("range");
    QTest::addColumn<int>("index");
    QTest::addColumn<Press>("press");
    for (const auto& [how, press] : {std::pair{"click", kClick}, {"accessible toggle", kToggle}}) {
      QTest::newRow(qPrintable(QString("order book tab, %1").arg(how))) << false << 1 << press;
      QTest::newRow(qPrintable(QString("trades tab, %1").arg(how))) << false << 2 << press;
      QTest::newRow(qPrintable(QString("4H range, %1").arg(how))) << true << -1 << press;
    }
  }
  void detailTabs() {
    QFETCH(bool, range);
    QFETCH(int, index);
    QFETCH(Press, press);
    ScreenHost host;
    MarketDetailPage* page = openDetail(host);
    const QList<QAbstractButton*> buttons = range ? page->barChips() : page->tabButtons();
    QAbstractButton* target = nullptr;
    if (range) {
      for (QAbstractButton* b : buttons)
        if (b->text() == "4H") target = b;
    } else {
      target = buttons[index];
    }
    QVERIFY(target);
    for (QAbstractButton* b : buttons) QCOMPARE(face(b)->role(), QAccessible::RadioButton);
    QVERIFY(!face(target)->state().checked);
    server.clearRequests();
    press(target);
    if (range) {
      QCOMPARE(page->bar(), QString("4H"));
      QVERIFY(waitUntil([&] {
        for (const RecordedRequest& r : server.requests())
          if (r.path.contains("bar=4H")) return true;
        return false;
      }));
    } else {
      QCOMPARE(page->tabs()->currentIndex(), index);
    }
    int checked = 0;
    for (QAbstractButton* b : buttons) checked += face(b)->state().checked ? 1 : 0;
    QCOMPARE(checked, 1);
    QVERIFY(face(target)->state().checked);
  }

  // The pair picker is a button that reads the pair and what it does, and
  // its assistive press opens the switcher as a click does; nothing Tab
  // reaches on the screen is unnamed.
  void detailPairPicker_data() {
    QTest::addColumn<Press>("press");
    QTest::newRow("click") << kClick;
    QTest::newRow("accessible press") << kPress;
  }
  void detailPairPicker() {
    QFETCH(Press, press);
    ScreenHost host;
    MarketDetailPage* page = openDetail(host);
    QWidget* trigger = page->switcherTrigger();
    QCOMPARE(face(trigger)->role(), QAccessible::Button);
    QVERIFY2(face(trigger)->text(QAccessible::Name).startsWith("BTC, /USDT"), qPrintable(face(trigger)->text(QAccessible::Name)));
    QCOMPARE(face(trigger)->text(QAccessible::Description), QString("Switch pair"));
    for (int tab = 0; tab < 3; ++tab) {
      page->selectTab(tab);
      QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
    }
    press(trigger);
    QVERIFY(waitUntil([&] { return host.app->findChild<BottomSheet*>() != nullptr; }));
    // The switcher's rows read as they show, not as their ids.
    SymbolSwitcherSheet* sheet = nullptr;
    QVERIFY(waitUntil([&] { return (sheet = host.app->findChild<SymbolSwitcherSheet*>()) && !sheet->shownIds().isEmpty(); }));
    for (const QString& id : sheet->shownIds()) {
      const QString name = face(sheet->rowOf(id))->text(QAccessible::Name);
      QVERIFY2(name.startsWith(id.section('-', 0, 0) + "/USDT"), qPrintable(name));
      QVERIFY2(!name.contains(id), qPrintable(name));
      QCOMPARE(name.endsWith("Perp") || name.contains("Perp, "), id.endsWith("-SWAP"));
    }
  }

  // Escape on the instrument detail goes back, as the back arrow does.
  void detailEscapeGoesBack() {
    ScreenHost host;
    QPointer<MarketDetailPage> page = openDetail(host);
    page->tabButtons()[1]->setFocus();
    QTest::keyClick(page->tabButtons()[1], Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !page || !page->isVisible(); }));
  }

  // The book's levels read their side, price and amount, asks above the
  // middle row and bids below, and the arrows move through them; trades
  // read time, side, price and amount; the imbalance card its figures.
  void bookTradesAndImbalanceRead() {
    QWidget holder;
    holder.resize(400, 600);
    auto* book = new OrderBookView(&holder);
    book->resize(400, 300);
    const QColor up(Qt::green), down(Qt::red);
    book->setBook({{99.5, 3}, {99, 1.25}}, {{100.5, 2}, {101, 0.5}}, 100, up, up, down);
    holder.show();
    QAccessibleInterface* list = face(book);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 5);
    const auto level = [](const QString& side, double price, double amount) {
      return side + ", price " + MarketDetailPage::formatNum(price) + ", amount " + MarketDetailPage::formatSize(amount);
    };
    QCOMPARE(list->child(0)->text(QAccessible::Name), level("Ask", 101, 0.5));
    QCOMPARE(list->child(1)->text(QAccessible::Name), level("Ask", 100.5, 2));
    QVERIFY(list->child(2)->text(QAccessible::Name).startsWith(MarketDetailPage::formatNum(100) + ", "));
    QCOMPARE(list->child(3)->text(QAccessible::Name), level("Bid", 99.5, 3));
    QCOMPARE(list->child(4)->text(QAccessible::Name), level("Bid", 99, 1.25));
    QCOMPARE(list->child(3)->rect().top() - list->child(2)->rect().top(), OrderBookView::kRowHeight + 4);
    book->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return book->hasFocus(); }));
    QVERIFY(list->child(0)->state().focused);
    QTest::keyClick(book, Qt::Key_End);
    QVERIFY(list->child(4)->state().focused);
    // A thinner book keeps the keyboard's row within it.
    book->setBook({{99.5, 3}}, {{100.5, 2}}, 100, up, up, down);
    QCOMPARE(book->currentRow(), 2);

    auto* trades = new TradesView(&holder);
    const qint64 at = QDateTime(QDate(2024, 6, 10), QTime(9, 30, 5)).toMSecsSinceEpoch();
    TradePush buy, sell;
    buy.instId = sell.instId = "BTC-USDT-SWAP";
    buy.ts = at;
    buy.price = 100.25;
    buy.size = 0.4;
    buy.side = "buy";
    sell = buy;
    sell.side = "sell";
    sell.price = 100;
    trades->setTrades({buy, sell}, up, down);
    const QString size = MarketDetailPage::formatSize(0.4);
    QCOMPARE(face(trades)->child(0)->text(QAccessible::Name),
             "09:30:05, buy, price " + MarketDetailPage::formatNum(100.25) + ", amount " + size);
    QCOMPARE(face(trades)->child(1)->text(QAccessible::Name),
             "09:30:05, sell, price " + MarketDetailPage::formatNum(100) + ", amount " + size);

    auto* card = new ImbalanceCard(&holder);
    card->setValues(0.648, 2.5e6, 1.36e6);
    QCOMPARE(face(card)->text(QAccessible::Name),
             zr::tr("mktd_imbalance") + " 64.8%, " + card->bidsText() + ", " + card->asksText());
    QVERIFY(card->bidsText().contains(MarketDetailPage::formatZh(2.5e6)));
  }
};

QTEST_MAIN(TestMarketAccessibility)
#include "test_market_accessibility.moc"
