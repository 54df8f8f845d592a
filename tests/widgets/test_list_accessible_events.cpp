// The accessibility events a screen reader receives from the market list,
// the chat home and a conversation, recorded as the bridge gets them (after the app's filter) while
// Qt's accessibility bridge is on (the program runs itself again in such
// a session): the focus lands on a list's row, after the
// list's own focus, and follows the arrows; a choice made through its
// accessible toggle reports its new state; a price push sends nothing; a
// message that arrives is shown once as a notification without moving the
// focus, and a sent message is confirmed once.
#include "accessible_events.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "demo/demo_data.h"
#include "fake_messenger.h"
#include "fake_quote_feed.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_page.h"
#include "pages/chat/conversation_rows.h"
#include "pages/chat/message_list.h"
#include "pages/market/home_market_page.h"
#include "pages/market/market_row_list.h"
#include "screen_host.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
constexpr qint64 kAnn = 8;
const QString kToken = QStringLiteral("tok-events-me");

}  // namespace

class TestListAccessibleEvents : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeQuoteFeed feed;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  qint64 withAnn = 0;
  std::unique_ptr<AccessibleEventLog> log;  // what the bridge is told, during each test

  void focusWindow(ScreenHost& host) {
    host.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.app.get(), 10000));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(startFakeEndpoints(server, feed));
    secure.install();
    registerScreens();
    L10n::instance().setCode("en");
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    // The bridge comes up once the accessibility bus answers.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
  }
  void init() { log = std::make_unique<AccessibleEventLog>(); }
  void cleanup() {
    log.reset();
    ChatWs::instance().disconnect();
    await(ChatDb::clearAll());
    messenger.reset();
  }

  // The chat home: the rows take the focus after the list; the filter's
  // accessible toggle reports the new state of both chips.
  void chatHomeFocusAndFilter() {
    server.reset();
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kAnn, "ann", "Ann");
    messenger->makeFriends(kMe, kAnn);
    withAnn = messenger->createDirect(kMe, kAnn);
    const qint64 desk = messenger->createGroup("Desk", kAnn, {kMe});
    messenger->seedMessage(withAnn, kAnn, "hi", QDateTime::currentDateTimeUtc().addSecs(-60));
    messenger->seedMessage(desk, kAnn, "gm", QDateTime::currentDateTimeUtc().addSecs(-120));
    messenger->attach(server);
    ScreenHost host;
    focusWindow(host);
    auto* page = host.push(new ChatPage);
    QVERIFY(waitUntil([&] { return !page->loading() && page->rows()->shown().size() == 2; }));
    log->clear();
    page->rows()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!log->eventsOf(QAccessible::Focus).isEmpty() && log->eventsOf(QAccessible::Focus).last().role == QAccessible::ListItem);
    QCOMPARE(log->eventsOf(QAccessible::Focus).last().child, 0);
    QTest::keyClick(page->rows(), Qt::Key_Down);
    QCOMPARE(log->eventsOf(QAccessible::Focus).last().child, 1);
    QVERIFY(log->eventsOf(QAccessible::Focus).last().name.startsWith(page->rows()->shown()[1].displayName()));

    log->clear();
    auto* groups = page->findChild<QPushButton*>("filterChip2");
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(groups);
    chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(page->filter(), 2);
    bool groupsOn = false, allOff = false;
    for (const AccessibleEventRecord& h : log->eventsOf(QAccessible::StateChanged)) {
      if (h.object == groups && h.checked) groupsOn = true;
      if (h.object == page->findChild<QPushButton*>("filterChip0") && !h.checked) allOff = true;
    }
    QVERIFY(groupsOn);
    QVERIFY(allOff);
  }

  // In a conversation: Tab into the messages lands on the newest; a message
  // from the other side is heard once as a notification and the focus stays;
  // a sent message is confirmed once.
  void conversationNotes() {
    server.reset();
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kAnn, "ann", "Ann");
    messenger->makeFriends(kMe, kAnn);
    withAnn = messenger->createDirect(kMe, kAnn);
    messenger->seedMessage(withAnn, kAnn, "hi", QDateTime::currentDateTimeUtc().addSecs(-60));
    messenger->attach(server);
    ScreenHost host;
    focusWindow(host);
    Conversation c;
    c.id = withAnn;
    c.otherUser = ChatUser{kAnn, "ann", QString("Ann"), std::nullopt, "friend"};
    auto* page = host.push(new ChatConversationPage(c));
    QVERIFY(waitUntil([&] { return page->messages().size() == 1; }));
    QVERIFY(waitUntil([&] { return messenger->openSockets(kMe) > 0; }));
    log->clear();
    page->listView()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!log->eventsOf(QAccessible::Focus).isEmpty() && log->eventsOf(QAccessible::Focus).last().role == QAccessible::ListItem);
    QVERIFY2(log->eventsOf(QAccessible::Focus).last().name.startsWith("Ann, hi"), qPrintable(log->eventsOf(QAccessible::Focus).last().name));

    log->clear();
    messenger->postMessage(withAnn, kAnn, "gm $eth");
    QVERIFY(waitUntil([&] { return page->messages().size() == 2; }));
    QTest::qWait(100);
    const QList<AccessibleEventRecord> shown = log->eventsOf(QAccessible::ObjectShow);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].role, QAccessible::Notification);
    QCOMPARE(shown[0].name, QString("New message from Ann: gm $ETH"));
    QCOMPARE(log->eventsOf(QAccessible::Focus).size(), 0);
    QVERIFY(page->listView()->hasFocus());

    log->clear();
    page->input()->setFocus();
    page->input()->setPlainText("thanks");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->pending().isEmpty() && page->messages().size() == 3; }));
    QTest::qWait(150);
    QList<AccessibleEventRecord> notes;
    for (const AccessibleEventRecord& h : log->eventsOf(QAccessible::ObjectShow))
      if (h.role == QAccessible::Notification) notes << h;
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].name, QString("Message sent"));
  }

  // Tab into the market list: the last focus heard is its first row (after
  // the list's own), then the arrows move it. A price push changes no name
  // and sends no event; the row's name read afterwards has the new price.
  void marketListFocus() {
    server.reset();
    installDemoData(server);
    ScreenHost host;
    focusWindow(host);
    auto* page = host.push(new HomeMarketPage);
    QVERIFY(waitUntil([&] { return page->shownRows().size() >= 5; }));
    auto* rows = page->findChild<MarketRowList*>();
    log->clear();
    rows->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2(!log->eventsOf(QAccessible::Focus).isEmpty() && log->eventsOf(QAccessible::Focus).last().role == QAccessible::ListItem,
                 qPrintable(log->describe()));
    const AccessibleEventRecord first = log->eventsOf(QAccessible::Focus).last();
    QCOMPARE(first.object.data(), rows);
    QCOMPARE(first.child, 0);
    QCOMPARE(first.name, MarketRowList::rowName(page->shownRows()[0]));
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(log->eventsOf(QAccessible::Focus).last().child, 1);
    QCOMPARE(log->eventsOf(QAccessible::Focus).last().name, MarketRowList::rowName(page->shownRows()[1]));

    // A push to the focused row's instrument.
    const board::RowData row = page->shownRows()[1];
    log->clear();
    feed.pushFrame("tickers", row.instId,
                   QJsonArray{QJsonObject{{"instId", row.instId}, {"last", "12345.5"}, {"open24h", "12000"},
                                          {"high24h", "12400"}, {"low24h", "11000"}, {"volCcy24h", "1000"}}});
    QVERIFY(waitUntil([&] {
      for (const board::RowData& r : page->shownRows())
        if (r.instId == row.instId) return r.price != row.price;
      return false;
    }));
    QTest::qWait(100);
    // Nothing about the list or its rows is heard (the figure card and row
    // widgets laid out again are not read).
    QStringList aboutRows;
    for (const AccessibleEventRecord& h : log->events())
      if (h.object == rows || h.role == QAccessible::ListItem || h.role == QAccessible::Notification)
        aboutRows << QStringLiteral("%1 %2").arg(int(h.type)).arg(h.name);
    QVERIFY2(aboutRows.isEmpty(), qPrintable(aboutRows.join("; ")));
    QCOMPARE(rows->currentRow() >= 0 ? page->shownRows()[rows->currentRow()].instId : QString(), row.instId);
    int at = -1;
    for (int i = 0; i < page->shownRows().size(); ++i)
      if (page->shownRows()[i].instId == row.instId) at = i;
    QVERIFY(QAccessible::queryAccessibleInterface(rows)->child(at)->text(QAccessible::Name).contains("12,345.5"));
  }
};

int main(int argc, char** argv) {
  if (const int relaunched = runInAccessibilitySession(argc, argv); relaunched >= 0) return relaunched;
  QApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  TestListAccessibleEvents test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_list_accessible_events.moc"
