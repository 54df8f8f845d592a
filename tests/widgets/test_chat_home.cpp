// The chat home's view against the fake messenger: both top tabs built at
// once, the header badges, the filter chips and the search box, the message
// requests card, the tiles (names, pills, previews, receipts, unread badges,
// times on the UTC+8 clock), the navigation to the friends, search and group
// screens, and the message search screen with its newest-reply rule.
#include "core/chat_time.h"
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_messenger.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_home_ui.h"
#include "pages/chat/chat_page.h"
#include "pages/chat/chat_search_page.h"
#include "pages/chat/friends_page.h"
#include "pages/chat/group_create_page.h"
#include "screen_host.h"
#include "testing/chat_page_testing.h"
#include "testing/chat_search_page_testing.h"
#include "testing/group_create_page_testing.h"
#include "tool_tips.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QAccessible>
#include <QtTest>

#include <algorithm>

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
const QString kToken = QStringLiteral("tok-home-me");
// The list's clock: 2024-06-10 09:00 on the UTC+8 clock.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2024-06-10T01:00:00Z"), Qt::ISODate);

QStringList labels(QWidget* root, const QString& name) {
  QCoreApplication::processEvents();  // widgets added to shown layouts show on the next turn
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

}  // namespace

class TestChatHome : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  qint64 withAnn = 0, withBo = 0, nameless = 0, desk = 0;

  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(8, "ann", "Ann");
    messenger->addUser(9, "bo", "");
    messenger->addUser(10, "cy", "Cy");
    for (qint64 id = 100; id < 107; ++id) messenger->addUser(id, QStringLiteral("stranger%1").arg(id));
    messenger->makeFriends(kMe, 8);
    messenger->makeFriends(kMe, 9);
    messenger->setOnline(8, true);
    messenger->setOnline(9, true);
    desk = messenger->createGroup("BTC Desk", 8, {kMe, 9, 10});
    nameless = messenger->createGroup("", kMe, {8, 9});
    withBo = messenger->createDirect(kMe, 9);
    withAnn = messenger->createDirect(kMe, 8);
    const QDateTime t = kNow.addSecs(-3600);  // 08:00 on the UTC+8 clock
    messenger->seedMessage(desk, 10, "chart", t.addDays(-40), "image", "/files/c.png");
    messenger->seedMessage(nameless, 8, "yo", t.addDays(-1));
    messenger->seedMessage(withBo, 9, "one", t.addSecs(60));
    messenger->seedMessage(withAnn, kMe, "hi ann", t.addSecs(120));
    messenger->setReadMark(withAnn, 8, messenger->messages(withAnn).first().value("id").toInteger());
    // Seven strangers ask to talk.
    for (qint64 id = 100; id < 107; ++id) {
      const qint64 c = messenger->createDirect(id, kMe);
      messenger->seedMessage(c, id, QStringLiteral("hello from %1").arg(id), t);
      messenger->addMessageRequest(kMe, c);
    }
    messenger->attach(server);
  }

  // Opens the screen and waits for its loads and both counter reads.
  ChatPage* open(ScreenHost& host) {
    auto* page = new ChatPage;
    page->rows()->setClock(Clock::of([] { return kNow; }));
    host.push(page);
    waitUntil([&] {
      return !page->loading() && page->messageRequests().size() == 7 && !page->onlineFriends().isEmpty() &&
             !server.requests("GET", "/api/chat/calls/unread").isEmpty() &&
             !server.requests("GET", "/api/chat/friends/requests").isEmpty();
    });
    QTest::qWait(60);
    return page;
  }

  int rowOf(ChatPage* page, qint64 id) {
    const QList<Conversation>& shown = page->rows()->shown();
    for (int i = 0; i < shown.size(); ++i)
      if (shown[i].id == id) return i;
    return -1;
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    registerScreens();
  }
  void init() {
    server.reset();
    seed();
    ChatApi::unreadCount().setValue(0);
    ChatApi::friendRequestCount().setValue(0);
    ChatApi::missedCalls().setValue(0);
    L10n::instance().setCode("en");
  }
  void cleanup() {
    ChatWs::instance().disconnect();
    messenger.reset();
  }

  // Both tabs exist from the start; switching keeps the search text and the
  // AI page (the same widget).
  void topTabs() {
    ScreenHost host;
    ChatPage* page = open(host);
    QWidget* ai = page->aiPage();
    QVERIFY(ai);
    QVERIFY(ai->parentWidget()->parentWidget() == page);  // inside the screen's pages
    page->searchField()->setText("ann");
    page->findChild<QPushButton*>("topTab1")->click();
    QCOMPARE(page->topTab(), 1);
    QCOMPARE(page->findChild<QStackedWidget*>()->currentWidget(), ai);
    page->findChild<QPushButton*>("topTab0")->click();
    QCOMPARE(page->topTab(), 0);
    QCOMPARE(page->aiPage(), ai);
    QCOMPARE(page->searchField()->text(), QString("ann"));
  }

  // The header badges follow their counters; only above 0; "99+" from 100.
  void headerBadges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
  }
  void headerBadges() {
    QFETCH(int, count);
    QFETCH(QString, text);
    ScreenHost host;
    ChatPage* page = open(host);
    ChatApi::friendRequestCount().setValue(count);
    ChatApi::missedCalls().setValue(count);
    QCOMPARE(page->findChild<HeaderAction*>("friendsButton")->badgeText(), text);
    QCOMPARE(page->findChild<HeaderAction*>("callsButton")->badgeText(), text);
  }

  // Names, pills, previews, receipts, unread badges and times.
  void tiles() {
    ScreenHost host;
    ChatPage* page = open(host);
    ConversationRows* rows = page->rows();
    QCOMPARE(rows->shown().size(), 4);
    const auto ann = rows->tileText(rowOf(page, withAnn));
    QCOMPARE(ann.name, QString("Ann"));
    QCOMPARE(ann.prefix, zr::tr("chat_prefix_me"));
    QCOMPARE(ann.receipt, QString("read"));  // mine and read: the cyan double tick
    QCOMPARE(ann.unread, QString());
    QCOMPARE(ann.time, QString("08:02"));
    QVERIFY(ann.online);
    const auto bo = rows->tileText(rowOf(page, withBo));
    QCOMPARE(bo.name, QString("bo"));
    QCOMPARE(bo.unread, QString("1"));
    QCOMPARE(bo.receipt, QString());
    const auto group = rows->tileText(rowOf(page, nameless));
    QCOMPARE(group.name, QString::fromUtf8("群聊"));
    QCOMPARE(group.prefix, QString("Ann: "));
    QCOMPARE(group.time, QString::fromUtf8("昨天"));
    QCOMPARE(group.groupPill, zr::tr("chat_group_pill").replace("{n}", "3"));
    QVERIFY(!group.online);
    const auto d = rows->tileText(rowOf(page, desk));
    QCOMPARE(d.prefix, QString("Cy: "));
    QCOMPARE(d.preview, QString::fromUtf8("[图片]"));
    QCOMPARE(d.time, QString("05-01"));
    // A big group's count is grouped by commas.
    ChatPage::Testing::onWsEvent(*page, QJsonObject{{"type", "member_added"}, {"conversation_id", desk}, {"member_count", 12345}});
    QCOMPARE(rows->tileText(rowOf(page, desk)).groupPill, zr::tr("chat_group_pill").replace("{n}", "12,345"));
    // 100 unread messages read "99+".
    QList<Conversation> list = rows->shown();
    list[rowOf(page, withBo)].unreadCount = 100;
    rows->setConversations(list, page->onlineFriends());
    QCOMPARE(rows->tileText(rowOf(page, withBo)).unread, QString("99+"));
    // The section header counts every friend online.
    QCOMPARE(labels(page, "onlineCount"), QStringList{zr::tr("chat_friends_online").replace("{n}", "2")});
  }

  // A screen reader reads every painted tile: one list item per row, named
  // by the tile's texts in reading order; its press opens the conversation.
  void accessibleRows() {
    ScreenHost host;
    ChatPage* page = open(host);
    ConversationRows* rows = page->rows();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 4);
    QAccessibleInterface* ann = list->child(rowOf(page, withAnn));
    QVERIFY(ann);
    QCOMPARE(ann->role(), QAccessible::ListItem);
    QCOMPARE(ann->text(QAccessible::Name), "Ann, " + zr::tr("chat_prefix_me") + "hi ann, 08:02");
    QCOMPARE(list->child(rowOf(page, withBo))->text(QAccessible::Name), QString("bo, one, 08:01, 1 unread"));
    QCOMPARE(list->child(rowOf(page, nameless))->text(QAccessible::Name),
             QString::fromUtf8("群聊, ") + zr::tr("chat_group_pill").replace("{n}", "3") +
                 QString::fromUtf8(", Ann: yo, 昨天, 1 unread"));
    QCOMPARE(list->indexOfChild(ann), rowOf(page, withAnn));
    QVERIFY(list->child(4) == nullptr);
  }

  // Chips and search text filter without a request and keep the order.
  void filtering_data() {
    QTest::addColumn<int>("chip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("empty");
    QTest::newRow("all") << 0 << "" << 4 << "";
    QTest::newRow("direct") << 1 << "" << 2 << "";
    QTest::newRow("groups") << 2 << "" << 2 << "";
    QTest::newRow("groups, any case") << 2 << "  desK " << 1 << "";
    QTest::newRow("nameless group by its shown name") << 2 << QString::fromUtf8("群聊") << 1 << "";
    QTest::newRow("direct, no match") << 1 << "desk" << 0 << "chat_no_match";
    QTest::newRow("blanks only in groups: no match") << 2 << "   " << 2 << "";
  }
  void filtering() {
    QFETCH(int, chip);
    QFETCH(QString, text);
    QFETCH(int, shown);
    QFETCH(QString, empty);
    ScreenHost host;
    ChatPage* page = open(host);
    server.clearRequests();
    page->findChild<QPushButton*>(QStringLiteral("filterChip%1").arg(chip))->click();
    page->searchField()->setText(text);
    QCOMPARE(page->filter(), chip);
    QCOMPARE(int(page->rows()->shown().size()), shown);
    QCOMPARE(int(ChatPage::Testing::filtered(*page).size()), shown);
    QCOMPARE(labels(page, "emptyText"), empty.isEmpty() ? QStringList() : QStringList{zr::tr(empty)});
    QTest::qWait(20);
    QVERIFY(server.requests("GET", "/api/chat/conversations").isEmpty());
  }

  // Blanks in the box with nothing to show read "no match", not "no chats".
  void blanksWithoutGroups() {
    ScreenHost host;
    ChatPage* page = open(host);
    messenger->removeMember(desk, kMe);
    messenger->removeMember(nameless, kMe);
    await(ChatPage::Testing::load(*page));
    page->selectFilter(2);
    QCOMPARE(labels(page, "emptyText"), QStringList{zr::tr("chat_empty")});
    page->searchField()->setText(" ");
    QCOMPARE(labels(page, "emptyText"), QStringList{zr::tr("chat_no_match")});
  }

  // Tool-tips of outside text show it as it is: a request's line and a
  // search hit holding markup keep their characters.
  void toolTipsShowOutsideTextAsItIs() {
    const QString markup = QStringLiteral("<h1>x</h1>");
    const qint64 fromStranger100 = withAnn + 1;  // the first request, made right after
    messenger->seedMessage(fromStranger100, 100, markup, kNow.addSecs(-60));
    messenger->seedMessage(desk, 10, markup + QStringLiteral(" btc"), kNow.addSecs(-50));
    ScreenHost host;
    ChatPage* page = open(host);
    QLabel* line = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>("requestText"))
      if (l->text().endsWith(markup)) line = l;
    QVERIFY(line);
    QCOMPARE(toolTipShown(line), line->text());

    auto* search = host.push(new ChatSearchPage);
    search->field()->setText("btc");
    QTest::keyClick(search->field(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return search->searched() && !search->loading(); }));
    QWidget* hit = nullptr;
    for (QWidget* w : search->findChildren<QWidget*>("hitContent"))
      if (w->accessibleName().contains(markup) || w->toolTip().contains("h1")) hit = w;
    QVERIFY(hit);
    QCOMPARE(toolTipShown(hit), markup + QStringLiteral(" btc"));
  }

  // Seven requests: the count 7, three rows with the raw content; accept
  // reloads the requests and then the list; reject drops the row.
  void messageRequests() {
    ScreenHost host;
    ChatPage* page = open(host);
    QCOMPARE(labels(page, "requestCount"), QStringList{"7"});
    const auto rows = page->findChildren<QWidget*>("requestRow");
    QCOMPARE(rows.size(), 3);
    QVERIFY(labels(rows[0], "requestText").first().endsWith(QStringLiteral(" · hello from 100")));
    host.screenshot("chat_home_requests");

    const qint64 first = page->messageRequests().first().id;
    server.clearRequests();
    rows[0]->findChild<QPushButton*>("acceptRequest")->click();
    QVERIFY(waitUntil([&] { return page->messageRequests().size() == 6; }));
    QVERIFY(waitUntil([&] { return rowOf(page, first) >= 0; }));
    QStringList order;
    for (const RecordedRequest& r : server.requests()) order << QString::fromUtf8(r.method + " " + r.pathOnly());
    order.removeAll("GET /api/chat/friends/online");
    QCOMPARE(order, (QStringList{QStringLiteral("POST /api/chat/conversations/%1/request/accept").arg(first),
                                 "GET /api/chat/conversations/requests", "GET /api/chat/conversations"}));

    const qint64 second = page->messageRequests().first().id;
    const int loads = page->loadCount();
    page->findChildren<QWidget*>("requestRow").first()->findChild<QPushButton*>("rejectRequest")->click();
    QVERIFY(waitUntil([&] { return page->messageRequests().size() == 5; }));
    QVERIFY(std::none_of(page->messageRequests().begin(), page->messageRequests().end(),
                         [&](const Conversation& c) { return c.id == second; }));
    QCOMPARE(page->loadCount(), loads);
    QCOMPARE(labels(page, "requestCount"), QStringList{"5"});
    // A refused accept leaves the card as it was.
    server.on("POST", QStringLiteral("/api/chat/conversations/%1/request/accept").arg(page->messageRequests().first().id),
              Answer::json(QJsonObject{{"detail", "nope"}}, 500));
    page->findChildren<QWidget*>("requestRow").first()->findChild<QPushButton*>("acceptRequest")->click();
    QTest::qWait(150);
    QCOMPARE(page->messageRequests().size(), 5);
    QCOMPARE(host.notice(), QString());
  }

  // The friends action zeroes the request count before the screen opens and
  // reloads the list when it closes; search and group creation open theirs.
  void navigation() {
    ScreenHost host;
    ChatPage* page = open(host);
    ChatApi::friendRequestCount().setValue(4);
    const int loads = page->loadCount();
    page->findChild<HeaderAction*>("friendsButton")->click();
    QCOMPARE(ChatApi::friendRequestCount().value(), 0);
    FriendsPage* friends = nullptr;
    QVERIFY(waitUntil([&] { return (friends = host.app->findChild<FriendsPage*>()) != nullptr; }));
    Navigator::instance()->pop(friends);
    QVERIFY(waitUntil([&] { return page->loadCount() == loads + 1; }));

    page->findChild<HeaderAction*>("searchButton")->click();
    ChatSearchPage* search = nullptr;
    QVERIFY(waitUntil([&] { return (search = host.app->findChild<ChatSearchPage*>()) != nullptr; }));
    Navigator::instance()->pop(search);
    QTest::qWait(50);
    QCOMPARE(page->loadCount(), loads + 1);  // nothing runs when it closes

    // A new group: the list reloads and the group opens.
    page->findChild<HeaderAction*>("groupButton")->click();
    GroupCreatePage* create = nullptr;
    QVERIFY(waitUntil([&] { return (create = host.app->findChild<GroupCreatePage*>()) != nullptr && !create->loading(); }));
    create->nameField()->setText("Night shift");
    create->toggle(9);
    await(GroupCreatePage::Testing::create(*create));
    ChatConversationPage* conv = nullptr;
    QVERIFY(waitUntil([&] { return (conv = host.app->findChild<ChatConversationPage*>()) != nullptr; }));
    QCOMPARE(conv->conversation().name, QString("Night shift"));
    QVERIFY(waitUntil([&] { return page->loadCount() >= loads + 2; }));
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void screenshots() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    ScreenHost host;
    ChatPage* page = open(host);
    ChatApi::friendRequestCount().setValue(3);
    ChatApi::missedCalls().setValue(120);
    QTest::qWait(100);
    host.screenshot("chat_home_list_" + lang);
    page->findChild<QPushButton*>("topTab1")->click();
    QTest::qWait(300);
    host.screenshot("chat_home_ai_tab_" + lang);
  }

  // Search: blank does nothing; hits in order; a failure reads as none; an
  // older reply that arrives last changes nothing.
  void messageSearch() {
    messenger->seedMessage(withAnn, 8, "BTC breakout soon", kNow.addSecs(-100));
    messenger->seedMessage(desk, 9, "btc funding flips", kNow.addSecs(-50));
    ScreenHost host;
    auto* page = host.push(new ChatSearchPage);
    QVERIFY(waitUntil([&] { return page->field()->hasFocus(); }));
    page->field()->setText("   ");
    await(ChatSearchPage::Testing::search(*page));
    QVERIFY(!page->searched());
    QVERIFY(server.requests("GET", "/api/chat/messages/search").isEmpty());

    page->field()->setText(" btc ");
    QTest::keyClick(page->field(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->searched() && !page->loading(); }));
    QCOMPARE(server.requests("GET", "/api/chat/messages/search").last().path,
             QByteArray("/api/chat/messages/search?q=btc"));
    QCOMPARE(labels(page, "hitName"), (QStringList{"BTC Desk", "Ann"}));
    QCOMPARE(labels(page, "hitContent"), (QStringList{"btc funding flips", "BTC breakout soon"}));
    host.screenshot("chat_search_hits");

    // A slow search overtaken by a quick one: the quick one's hits stay.
    Answer slow = Answer::json(QJsonArray{QJsonObject{{"content", "old"}}});
    slow.delayMs = 400;
    server.on("GET", "/api/chat/messages/search?q=slow+one", slow);
    page->field()->setText("slow one");
    auto first = ChatSearchPage::Testing::search(*page);
    page->field()->setText("funding");
    await(ChatSearchPage::Testing::search(*page));
    QCOMPARE(labels(page, "hitContent"), QStringList{"btc funding flips"});
    QTest::qWait(550);
    QCOMPARE(labels(page, "hitContent"), QStringList{"btc funding flips"});
    QVERIFY(!page->loading());

    // A failure after a success: no hits, no error text.
    server.on("GET", "/api/chat/messages/search", Answer::json(QJsonObject{{"detail", "down"}}, 500));
    await(ChatSearchPage::Testing::search(*page));
    QCOMPARE(labels(page, "noResult"), QStringList{zr::tr("chat_search_no_result")});
    QCOMPARE(host.notice(), QString());
    // A hit without a conversation name shows an empty first line.
    server.on("GET", "/api/chat/messages/search", Answer::json(QJsonArray{QJsonObject{{"content", 5}}}));
    await(ChatSearchPage::Testing::search(*page));
    QCOMPARE(labels(page, "hitName"), QStringList{""});
    QCOMPARE(labels(page, "hitContent"), QStringList{"5"});
  }
};

QTEST_MAIN(TestChatHome)
#include "test_chat_home.moc"
