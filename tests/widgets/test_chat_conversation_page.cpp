// A conversation against the fake messenger: the cache-then-network union,
// the read mark, paging near the top while the view holds still, the cache
// without a network, a logout during a load, and live messages, recalls,
// reactions and read marks from the event socket.
#include "fake_messenger.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/message_list.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_text.h"
#include "services/chat/chat_ws.h"
#include "testing/chat_conversation_page_testing.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTcpServer>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
constexpr qint64 kPeer = 8;
const QString kToken = QStringLiteral("tok-conv-me");

QString refusingBaseUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QList<qint64> ids(const QList<ChatMessage>& list) {
  QList<qint64> out;
  for (const ChatMessage& m : list) out << m.id;
  return out;
}

}  // namespace

class TestChatConversationPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  qint64 conv = 0;
  QList<qint64> messageIds;  // oldest first

  // A direct conversation with `count` messages, alternating senders.
  void seed(int count) {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kPeer, "ann", "Ann");
    conv = messenger->createDirect(kMe, kPeer);
    messageIds.clear();
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < count; ++i) {
      const QJsonObject m = messenger->seedMessage(conv, i % 3 == 0 ? kMe : kPeer,
                                                   QStringLiteral("message %1").arg(i + 1), t0.addSecs(i * 30));
      messageIds << m.value("id").toInteger();
    }
    messenger->attach(server);
  }
  void cacheOldest(int count) {
    const QList<QJsonObject> newestFirst = messenger->messages(conv);
    QList<QJsonObject> oldest;
    for (int i = 0; i < count; ++i) oldest << newestFirst[newestFirst.size() - 1 - i];
    ChatDb::saveMessages(conv, oldest, ChatDb::epoch());
  }
  Conversation conversation() const {
    Conversation c;
    c.id = conv;
    c.otherUser = ChatUser{kPeer, "ann", QString("Ann"), std::nullopt, "friend"};
    return c;
  }
  QList<qint64> newestFirst(int count) const {
    QList<qint64> out;
    for (int i = 0; i < count; ++i) out << messageIds[messageIds.size() - 1 - i];
    return out;
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
  }
  void init() {
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    if (!AuthStore::instance().isLoggedIn()) QVERIFY(logIn(server, kToken, kMe, "me"));
    server.reset();
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
  }
  void cleanup() {
    ChatWs::instance().disconnect();
    await(ChatDb::clearAll());
    messenger.reset();
  }

  // 70 cached, the server's newest 50 overlapping 20 of them: 100 once,
  // newest first, and the newest is marked read.
  void cacheThenNetworkUnion() {
    seed(100);
    cacheOldest(70);
    messenger->answerDelayMs = 100;
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    // The cache is shown before the network answers.
    QCOMPARE(page->messages().size(), 70);
    QVERIFY(!page->loading());
    QVERIFY(waitUntil([&] { return page->messages().size() == 100; }));
    QCOMPARE(ids(page->messages()), newestFirst(100));
    QVERIFY(page->hasMore());  // a full page of 50
    const QString readPath = QStringLiteral("/api/chat/conversations/%1/read").arg(conv);
    QVERIFY(waitUntil([&] { return !server.requests("POST", readPath).isEmpty(); }));
    QCOMPARE(server.requests("POST", readPath).first().json().toObject().value("message_id").toInteger(),
             messageIds.last());
    QCOMPARE(ChatDb::messagesFor(conv).size(), 100);
    QVERIFY(waitUntil([&] { return page->peerReadId() > 0; }));
    host.screenshot("chat_conversation");
  }

  // The painted message list reads row by row: each row is an item named by
  // its sender, its text and its time.
  void accessibleRows() {
    seed(3);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 3 && !page->loading(); }));
    MessageListView* view = page->listView();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list);
    QCOMPARE(list->childCount(), view->rowCount());
    for (const ChatMessage& m : page->messages()) {
      QAccessibleInterface* row = list->child(view->rowOfMessage(m.id));
      QVERIFY(row);
      QVERIFY(m.createdAt);
      const QString sender = m.senderId == kMe ? QString("Me") : QString("Ann");
      QCOMPARE(row->text(QAccessible::Name),
               sender + ", " + m.content + ", " + chatBubbleTime(*m.createdAt));
    }
  }

  // Within 80 px of the top one page is asked, before the oldest shown, once
  // at a time; the message in view stays where it was.
  void pagingHoldsTheView() {
    seed(130);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 50; }));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    QVERIFY(waitUntil([&] { return bar->maximum() > 400 && bar->value() == bar->maximum(); }));
    server.clearRequests();
    messenger->answerDelayMs = 150;
    bar->setValue(81);
    QTest::qWait(30);
    QVERIFY(server.requests("GET", QStringLiteral("/api/chat/conversations/%1/messages").arg(conv)).isEmpty());
    const qint64 oldestShown = page->messages().last().id;
    bar->setValue(80);
    const QRect inView = page->bubbleRect(oldestShown);
    QVERIFY(!inView.isEmpty());
    const int yBefore = inView.y();
    QVERIFY(page->loadingMore());
    bar->setValue(79);  // still near the top while the page loads: no second request
    bar->setValue(80);
    QSignalSpy settled(page, &ChatConversationPage::scrollSettled);
    QVERIFY(waitUntil([&] { return !page->loadingMore(); }));
    QVERIFY(settled.wait(2000) || settled.size() > 0);
    const auto asked = server.requests("GET", QStringLiteral("/api/chat/conversations/%1/messages").arg(conv));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].path, QStringLiteral("/api/chat/conversations/%1/messages?limit=50&before_id=%2")
                                .arg(conv)
                                .arg(oldestShown)
                                .toUtf8());
    QCOMPARE(page->messages().size(), 100);
    QCOMPARE(ids(page->messages()), newestFirst(100));
    // The scroll moved by exactly the height added above it.
    const int yAfter = page->bubbleRect(oldestShown).y();
    QCOMPARE(yAfter, yBefore);
    // The last page (30 left) turns paging off.
    messenger->answerDelayMs = 0;
    bar->setValue(0);
    QVERIFY(waitUntil([&] { return page->messages().size() == 130 && !page->loadingMore(); }));
    QVERIFY(!page->hasMore());
  }

  void withoutNetwork_data() {
    QTest::addColumn<int>("cached");
    QTest::addColumn<bool>("failed");
    QTest::newRow("cached history, no error") << 12 << false;
    QTest::newRow("nothing cached, error") << 0 << true;
  }
  void withoutNetwork() {
    QFETCH(int, cached);
    QFETCH(bool, failed);
    seed(20);
    if (cached) cacheOldest(cached);
    qputenv("ZR_BACKEND_URL", refusingBaseUrl().toUtf8());  // connections refused
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QTest::qWait(100);
    QCOMPARE(page->loadFailed(), failed);
    QCOMPARE(int(page->messages().size()), cached);
    QCOMPARE(page->findChild<QWidget*>("failure")->isVisible(), failed);
    if (failed) host.screenshot("chat_conversation_failed");
  }

  // A load that outlives a logout never writes to the cache.
  void logoutDuringLoad() {
    seed(10);
    messenger->answerDelayMs = 300;
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QTest::qWait(50);
    await(AuthStore::instance().logout());
    QVERIFY(waitUntil([&] { return !page->loading(); }, 3000));
    QTest::qWait(50);
    QVERIFY(ChatDb::messagesFor(conv).isEmpty());
  }

  void liveEvents() {
    seed(5);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 5; }));
    QVERIFY(waitUntil([&] { return messenger->openSockets(kMe) > 0; }));
    // A new message shows once, even when delivered twice, and goes to the cache.
    const QJsonObject m = messenger->postMessage(conv, kPeer, "live");
    const qint64 id = m.value("id").toInteger();
    QVERIFY(waitUntil([&] { return page->messages().first().id == id; }));
    messenger->pushTo(kMe, QJsonObject{{"type", "message"}, {"conversation_id", conv}, {"message", m}});
    QTest::qWait(80);
    QCOMPARE(page->messages().size(), 6);
    QVERIFY(waitUntil([&] { return ChatDb::messagesFor(conv).size() == 6; }));
    QVERIFY(waitUntil([&] { return messenger->readMark(conv, kMe) == id; }));
    // Reactions replace the list of the message.
    messenger->pushTo(kMe, QJsonObject{{"type", "reaction"}, {"conversation_id", conv}, {"message_id", id},
                                        {"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 2}}}}});
    QVERIFY(waitUntil([&] { return !page->messages().first().reactions.isEmpty(); }));
    QCOMPARE(page->messages().first().reactions[0].count, 2);
    // A recall for another conversation changes nothing; this one removes it.
    messenger->pushTo(kMe, QJsonObject{{"type", "message_recalled"}, {"conversation_id", conv + 1},
                                        {"message_id", id}});
    messenger->pushTo(kMe, QJsonObject{{"type", "message_recalled"}, {"conversation_id", conv},
                                        {"message_id", QString::number(id)}});
    QTest::qWait(80);
    QCOMPARE(page->messages().first().id, id);
    messenger->pushTo(kMe, QJsonObject{{"type", "message_recalled"}, {"conversation_id", conv}, {"message_id", id}});
    QVERIFY(waitUntil([&] { return page->messages().first().id != id; }));
    QCOMPARE(ChatDb::messagesFor(conv).size(), 5);
    // The peer's read mark only moves forward.
    messenger->pushTo(kMe, QJsonObject{{"type", "read"}, {"conversation_id", conv}, {"message_id", 500}});
    QVERIFY(waitUntil([&] { return page->peerReadId() == 500; }));
    messenger->pushTo(kMe, QJsonObject{{"type", "read"}, {"conversation_id", conv}, {"message_id", 3}});
    messenger->pushTo(kMe, QJsonObject{{"type", "message"}, {"conversation_id", conv},
                                        {"message", QJsonObject{{"content", "no id"}}}});
    QTest::qWait(80);
    QCOMPARE(page->peerReadId(), 500);
    QCOMPARE(page->messages().size(), 5);
  }

  // Messages recalled while the conversation was closed: at the next
  // opening the cache shows them first; within the ids the server's newest
  // page covers (a full page: its lowest id up; a shorter one: all), those
  // it leaves out go from the view and the cache. Older ones stay.
  void recalledWhileClosed_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("recalled");  // indexes, oldest first
    QTest::addColumn<QList<int>>("kept");      // of those, the ones out of the page's range
    QTest::newRow("short page: one recalled") << 10 << QList<int>{4} << QList<int>{};
    QTest::newRow("short page: the newest and the oldest") << 10 << QList<int>{0, 9} << QList<int>{};
    QTest::newRow("full page: inside and below its range") << 60 << QList<int>{3, 30, 59} << QList<int>{3};
    QTest::newRow("full page: its lowest id") << 60 << QList<int>{10} << QList<int>{};
    QTest::newRow("nothing recalled") << 10 << QList<int>{} << QList<int>{};
  }
  void recalledWhileClosed() {
    QFETCH(int, count);
    QFETCH(QList<int>, recalled);
    QFETCH(QList<int>, kept);
    seed(count);
    cacheOldest(count);  // every message seen before
    const QString listPath = QStringLiteral("/api/chat/conversations/%1/messages").arg(conv);
    {
      ScreenHost host;
      auto* page = host.push(new ChatConversationPage(conversation()));
      QVERIFY(waitUntil([&] { return !server.requests("GET", listPath).isEmpty() && !page->loading(); }));
      QTest::qWait(50);
      QCOMPARE(page->messages().size(), count);
    }
    ChatWs::instance().disconnect();
    QList<qint64> expected = newestFirst(count);
    for (int i : recalled) {
      messenger->recallMessage(conv, messageIds[i]);
      if (!kept.contains(i)) expected.removeAll(messageIds[i]);
    }
    server.clearRequests();
    messenger->answerDelayMs = 200;

    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QCOMPARE(page->messages().size(), count);  // from the cache, before the answer
    QVERIFY(waitUntil([&] { return server.requests("GET", listPath).size() == 1; }));
    QVERIFY(waitUntil([&] { return ids(page->messages()) == expected; }));
    QList<qint64> cached;
    for (const QJsonObject& m : ChatDb::messagesFor(conv)) cached.prepend(ChatDb::msgId(m));
    QCOMPARE(cached, expected);
    QTest::qWait(50);
    QCOMPARE(server.requests("GET", listPath).size(), 1);
    QCOMPARE(ids(page->messages()), expected);
  }

  // With the view scrolled into the history and a draft being typed, a
  // change or a reload keeps the scroll value, the field's focus and text,
  // and makes or deletes no widget: the list repaints its rows.
  void keepsItsPlace_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a new message") << "message";
    QTest::newRow("a reaction") << "reaction";
    QTest::newRow("the peer's read mark") << "read";
    QTest::newRow("the newest recalled") << "recall";
    QTest::newRow("a pulled reload") << "reload";
    QTest::newRow("a pulled reload with a new message") << "reload new";
  }
  void keepsItsPlace() {
    QFETCH(QString, change);
    seed(60);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 50; }));
    QVERIFY(waitUntil([&] { return messenger->openSockets(kMe) > 0; }));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    QVERIFY(waitUntil([&] { return bar->maximum() > 1200 && bar->value() == bar->maximum(); }));
    QTest::qWait(50);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    QVERIFY(!ChatConversationPage::Testing::nearBottom(*page));
    page->input()->setFocus();
    QTest::keyClicks(page->input(), "half a thought");
    QVERIFY(waitUntil([&] { return page->input()->hasFocus(); }));
    const qint64 newest = page->messages().first().id;
    const int rows = page->listView()->rowCount();
    server.clearRequests();
    TreeWatch tree(page);
    QSignalSpy rebuilt(page, &ChatConversationPage::rebuilt);
    if (change == "message") {
      messenger->postMessage(conv, kPeer, "live, below the view");
      QVERIFY(waitUntil([&] { return page->messages().size() == 51; }));
    } else if (change == "reaction") {
      messenger->pushTo(kMe, QJsonObject{{"type", "reaction"}, {"conversation_id", conv}, {"message_id", newest},
                                          {"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 1}}}}});
      QVERIFY(waitUntil([&] { return !page->messages().first().reactions.isEmpty(); }));
    } else if (change == "read") {
      const qint64 mark = newest + 1000;  // above whatever the peer had read
      messenger->pushTo(kMe, QJsonObject{{"type", "read"}, {"conversation_id", conv}, {"message_id", mark}});
      QVERIFY(waitUntil([&] { return page->peerReadId() == mark; }));
    } else if (change == "recall") {
      messenger->pushTo(kMe,
                        QJsonObject{{"type", "message_recalled"}, {"conversation_id", conv}, {"message_id", newest}});
      QVERIFY(waitUntil([&] { return page->messages().size() == 49; }));
    } else {
      if (change == "reload new") messenger->seedMessage(conv, kPeer, "came meanwhile", QDateTime::currentDateTimeUtc());
      QSignalSpy finished(page->listView(), &MessageListView::refreshFinished);
      auto pulled = page->listView()->pullRefresh();
      QVERIFY(finished.wait(30000));
      QCOMPARE(server.requests("GET", QStringLiteral("/api/chat/conversations/%1/messages").arg(conv)).size(), 1);
      QCOMPARE(page->messages().size(), change == "reload new" ? 51 : 50);
    }
    QVERIFY(rebuilt.size() > 0);
    QTest::qWait(100);  // a scroll correction would come after the next frame
    QCOMPARE(bar->value(), position);
    QVERIFY(page->input()->hasFocus());
    QCOMPARE(page->input()->toPlainText(), QString("half a thought"));
    QCOMPARE(tree.deleted(), 0);
    QCOMPARE(tree.made(), 0);
    const int grown = change == "message" || change == "reload new" ? 1 : change == "recall" ? -1 : 0;
    QCOMPARE(page->listView()->rowCount(), rows + grown);
  }

  // A live message scrolls to the end only when the view was near it.
  void nearBottom() {
    seed(60);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(conversation()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 50; }));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    QVERIFY(waitUntil([&] { return bar->maximum() > 600 && bar->value() == bar->maximum(); }));
    bar->setValue(bar->maximum() - 239);
    QVERIFY(ChatConversationPage::Testing::nearBottom(*page));
    bar->setValue(bar->maximum() - 240);
    QVERIFY(!ChatConversationPage::Testing::nearBottom(*page));
    const int held = bar->value();
    ChatConversationPage::Testing::onWsEvent(*page, QJsonObject{{"type", "message"}, {"conversation_id", conv},
                                 {"message", QJsonObject{{"id", 99001}, {"content", "far"}}}});
    QTest::qWait(50);
    QCOMPARE(bar->value(), held);
    bar->setValue(bar->maximum() - 100);
    ChatConversationPage::Testing::onWsEvent(*page, QJsonObject{{"type", "message"}, {"conversation_id", conv},
                                 {"message", QJsonObject{{"id", 99002}, {"content", "near"}}}});
    QVERIFY(waitUntil([&] { return bar->value() == bar->maximum(); }));
  }
};

QTEST_MAIN(TestChatConversationPage)
#include "test_chat_conversation_page.moc"
