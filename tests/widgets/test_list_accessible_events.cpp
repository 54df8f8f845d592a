// The accessibility events a screen reader receives from the market list,
// the chat home and a conversation, recorded by an update handler while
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

struct Heard {
  QAccessible::Event type;
  QAccessible::Role role;
  QString name;
  QObject* object;
  int child;
  bool checked;
};

QList<Heard>& heard() {
  static QList<Heard> list;
  return list;
}

void record(QAccessibleEvent* event) {
  const QAccessible::Event t = event->type();
  if (t != QAccessible::Focus && t != QAccessible::ObjectShow && t != QAccessible::StateChanged &&
      t != QAccessible::NameChanged)
    return;
  QAccessibleInterface* a = event->accessibleInterface();
  if (!a) return;
  heard().append({t, a->role(), a->text(QAccessible::Name), event->object(), event->child(), bool(a->state().checked)});
}

QList<Heard> heardOf(QAccessible::Event type) {
  QList<Heard> out;
  for (const Heard& h : heard())
    if (h.type == type) out << h;
  return out;
}

// What was heard, for a failure's message.
QString describe() {
  QStringList out;
  for (const Heard& h : heard())
    out << QStringLiteral("%1/%2/%3/%4").arg(int(h.type)).arg(int(h.role)).arg(h.name).arg(h.child);
  return out.join(QStringLiteral(" | "));
}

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

  void focusWindow(ScreenHost& host) {
    host.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.app.get(), 10000));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(feed.start());
    qputenv("ZR_QUOTE_FEED_URL", feed.url().toUtf8());
    secure.install();
    registerScreens();
    L10n::instance().setCode("en");
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    QAccessible::installUpdateHandler(record);
    // The bridge comes up once the accessibility bus answers.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
  }
  void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
  void init() { heard().clear(); }
  void cleanup() {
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
    heard().clear();
    page->rows()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!heardOf(QAccessible::Focus).isEmpty() && heardOf(QAccessible::Focus).last().role == QAccessible::ListItem);
    QCOMPARE(heardOf(QAccessible::Focus).last().child, 0);
    QTest::keyClick(page->rows(), Qt::Key_Down);
    QCOMPARE(heardOf(QAccessible::Focus).last().child, 1);
    QVERIFY(heardOf(QAccessible::Focus).last().name.startsWith(page->rows()->shown()[1].displayName()));

    heard().clear();
    auto* groups = page->findChild<QPushButton*>("filterChip2");
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(groups);
    chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(page->filter(), 2);
    bool groupsOn = false, allOff = false;
    for (const Heard& h : heardOf(QAccessible::StateChanged)) {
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
    heard().clear();
    page->listView()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!heardOf(QAccessible::Focus).isEmpty() && heardOf(QAccessible::Focus).last().role == QAccessible::ListItem);
    QVERIFY2(heardOf(QAccessible::Focus).last().name.startsWith("Ann, hi"), qPrintable(heardOf(QAccessible::Focus).last().name));

    heard().clear();
    messenger->postMessage(withAnn, kAnn, "gm $eth");
    QVERIFY(waitUntil([&] { return page->messages().size() == 2; }));
    QTest::qWait(100);
    const QList<Heard> shown = heardOf(QAccessible::ObjectShow);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].role, QAccessible::Notification);
    QCOMPARE(shown[0].name, QString("New message from Ann: gm $ETH"));
    QCOMPARE(heardOf(QAccessible::Focus).size(), 0);
    QVERIFY(page->listView()->hasFocus());

    heard().clear();
    page->input()->setFocus();
    page->input()->setPlainText("thanks");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->pending().isEmpty() && page->messages().size() == 3; }));
    QTest::qWait(150);
    QList<Heard> notes;
    for (const Heard& h : heardOf(QAccessible::ObjectShow))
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
    heard().clear();
    rows->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2(!heardOf(QAccessible::Focus).isEmpty() && heardOf(QAccessible::Focus).last().role == QAccessible::ListItem,
                 qPrintable(describe()));
    const Heard first = heardOf(QAccessible::Focus).last();
    QCOMPARE(first.object, rows);
    QCOMPARE(first.child, 0);
    QCOMPARE(first.name, MarketRowList::rowName(page->shownRows()[0]));
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(heardOf(QAccessible::Focus).last().child, 1);
    QCOMPARE(heardOf(QAccessible::Focus).last().name, MarketRowList::rowName(page->shownRows()[1]));

    // A push to the focused row's instrument.
    const board::RowData row = page->shownRows()[1];
    heard().clear();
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
    for (const Heard& h : heard())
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
