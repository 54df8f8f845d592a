// What a screen reader user meets in the messenger, read through the
// accessibility interfaces: the chat home's header buttons (named with their
// badge), filter chips (radio buttons whose accessible toggle filters like a
// click), request buttons naming whose request, and the conversation list
// driven by the keyboard; in a conversation the header and composer buttons
// named by what they do and pressed through their actions, the messages
// reached with the arrows and read as they are shown, and the spoken notes
// for a message that arrives and one that was sent.
#include "core/l10n.h"
#include "core/tr.h"
#include "accessible_events.h"
#include "fake_messenger.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/chat_home_ui.h"
#include "pages/chat/chat_page.h"
#include "pages/chat/chat_search_page.h"
#include "pages/chat/friends_page.h"
#include "pages/chat/group_create_page.h"
#include "pages/chat/group_info_page.h"
#include "pages/chat/message_list.h"
#include "screen_host.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_text.h"
#include "services/chat/chat_ws.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace zr;
using namespace zr::test;

namespace {

constexpr qint64 kMe = 7;
constexpr qint64 kAnn = 8;
const QString kToken = QStringLiteral("tok-a11y-me");

// Counts the times a widget is shown (each one is an "object shown" event
// for assistive technology).
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
  int shows = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

using Press = std::function<void(QAbstractButton*)>;

}  // namespace

Q_DECLARE_METATYPE(Press)

class TestChatAccessibility : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<FakeMessenger> messenger;
  qint64 withAnn = 0, desk = 0, request = 0;

  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kAnn, "ann", "Ann");
    messenger->addUser(9, "bo", "Bo");
    messenger->addUser(20, "zed", "Zed");
    messenger->makeFriends(kMe, kAnn);
    messenger->makeFriends(kMe, 9);
    desk = messenger->createGroup("BTC Desk", kAnn, {kMe, 9});
    const qint64 withBo = messenger->createDirect(kMe, 9);
    withAnn = messenger->createDirect(kMe, kAnn);
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-7200);
    messenger->seedMessage(desk, 9, "morning", t);
    messenger->seedMessage(withBo, 9, "one", t.addSecs(60));
    messenger->seedMessage(withAnn, kAnn, "watch $btc now", t.addSecs(120));
    request = messenger->createDirect(20, kMe);
    messenger->seedMessage(request, 20, "hello there", t);
    messenger->addMessageRequest(kMe, request);
    messenger->attach(server);
  }

  ChatPage* openHome(ScreenHost& host) {
    auto* page = host.push(new ChatPage);
    waitUntil([&] { return !page->loading() && page->messageRequests().size() == 1 && page->rows()->shown().size() == 3; });
    return page;
  }

  Conversation directConv() const {
    Conversation c;
    c.id = withAnn;
    c.otherUser = ChatUser{kAnn, "ann", QString("Ann"), std::nullopt, "friend"};
    return c;
  }
  Conversation groupConv() const {
    Conversation c;
    c.id = desk;
    c.type = QStringLiteral("group");
    c.name = QStringLiteral("BTC Desk");
    c.memberCount = 3;
    return c;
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
    L10n::instance().setCode("en");
  }
  void init() {
    server.reset();
    seed();
    ChatApi::friendRequestCount().setValue(0);
    ChatApi::missedCalls().setValue(0);
  }
  void cleanup() {
    ChatWs::instance().disconnect();
    await(ChatDb::clearAll());
    messenger.reset();
  }

  // The header buttons carry their badge in their name; the request buttons
  // say whose request they answer; nothing Tab reaches is unnamed or a
  // plain container.
  void homeNames() {
    ScreenHost host;
    ChatPage* page = openHome(host);
    auto* friends = page->findChild<HeaderAction*>("friendsButton");
    QCOMPARE(face(friends)->role(), QAccessible::Button);
    QCOMPARE(face(friends)->text(QAccessible::Name), zr::tr("frd_title"));
    ChatApi::friendRequestCount().setValue(2);
    QCOMPARE(face(friends)->text(QAccessible::Name), zr::tr("frd_title") + ", 2");
    ChatApi::missedCalls().setValue(120);
    QCOMPARE(face(page->findChild<HeaderAction*>("callsButton"))->text(QAccessible::Name),
             zr::tr("call_history") + ", 99+");
    ChatApi::friendRequestCount().setValue(0);
    QCOMPARE(face(friends)->text(QAccessible::Name), zr::tr("frd_title"));

    auto* accept = page->findChild<QPushButton*>("acceptRequest");
    auto* reject = page->findChild<QPushButton*>("rejectRequest");
    QVERIFY(accept && reject);
    QCOMPARE(face(accept)->text(QAccessible::Name), zr::tr("chat_accept") + ", Zed");
    QCOMPARE(face(reject)->text(QAccessible::Name), zr::tr("chat_reject") + ", Zed");
    QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
  }

  // The filter chips are radio buttons: "Groups" turned on through its
  // accessible toggle filters the list exactly as a click does, and "All"
  // reads unchecked after it. The chip keeps the keyboard's focus.
  void filterChips_data() {
    QTest::addColumn<Press>("press");
    QTest::addColumn<int>("chip");
    QTest::addColumn<int>("shown");
    const Press click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    const Press toggle = [](QAbstractButton* b) { act(face(b), QAccessibleActionInterface::toggleAction()); };
    const Press space = [](QAbstractButton* b) {
      b->setFocus();
      QTest::keyClick(b, Qt::Key_Space);
    };
    QTest::newRow("groups, click") << click << 2 << 1;
    QTest::newRow("groups, accessible toggle") << toggle << 2 << 1;
    QTest::newRow("groups, space") << space << 2 << 1;
    QTest::newRow("direct, click") << click << 1 << 2;
    QTest::newRow("direct, accessible toggle") << toggle << 1 << 2;
  }
  void filterChips() {
    QFETCH(Press, press);
    QFETCH(int, chip);
    QFETCH(int, shown);
    ScreenHost host;
    ChatPage* page = openHome(host);
    auto* target = page->findChild<QPushButton*>(QStringLiteral("filterChip%1").arg(chip));
    auto* all = page->findChild<QPushButton*>("filterChip0");
    QCOMPARE(face(target)->role(), QAccessible::RadioButton);
    QVERIFY(face(all)->state().checked);
    QVERIFY(!face(target)->state().checked);
    press(target);
    QVERIFY(waitUntil([&] { return page->filter() == chip; }));
    QCOMPARE(page->rows()->shown().size(), shown);
    for (const Conversation& c : page->rows()->shown()) QCOMPARE(c.isGroup(), chip == 2);
    // The same chip widgets, one of them checked.
    QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("filterChip%1").arg(chip)), target);
    QVERIFY(face(target)->state().checked);
    QVERIFY(!face(all)->state().checked);
  }

  // The header buttons' accessible press opens what their click opens.
  void headerButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accessible");
    for (const char* b : {"friendsButton", "searchButton", "groupButton"}) {
      QTest::newRow(qPrintable(QString("%1, click").arg(b))) << QString(b) << false;
      QTest::newRow(qPrintable(QString("%1, accessible press").arg(b))) << QString(b) << true;
    }
  }
  void headerButtons() {
    QFETCH(QString, button);
    QFETCH(bool, accessible);
    ScreenHost host;
    ChatPage* page = openHome(host);
    auto* b = page->findChild<HeaderAction*>(button);
    QVERIFY(b);
    if (accessible) act(face(b), QAccessibleActionInterface::pressAction());
    else QTest::mouseClick(b, Qt::LeftButton);
    QWidget* opened = nullptr;
    QVERIFY(waitUntil([&] {
      if (button == "friendsButton") opened = host.app->findChild<FriendsPage*>();
      else if (button == "searchButton") opened = host.app->findChild<ChatSearchPage*>();
      else opened = host.app->findChild<GroupCreatePage*>();
      return opened != nullptr;
    }));
  }

  // Tab reaches the conversation list; the arrows move the row the screen
  // reader is on (its item reads focused), End goes to the last and Return
  // opens it. The row stays on its conversation when the filter changes.
  void listByKeyboard() {
    ScreenHost host;
    ChatPage* page = openHome(host);
    ConversationRows* rows = page->rows();
    QVERIFY(rows->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* list = face(rows);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 3);
    tabIntoRows(rows);
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(rows, Qt::Key_End);
    QCOMPARE(rows->currentRow(), 2);
    QVERIFY(list->child(2)->state().focused);
    // Filtered to direct conversations: the row follows its conversation.
    int ann = -1;
    for (int i = 0; i < rows->shown().size(); ++i)
      if (rows->shown()[i].id == withAnn) ann = i;
    rows->setCurrentRow(ann);
    page->selectFilter(1);
    QCOMPARE(rows->shown()[rows->currentRow()].id, withAnn);
    QVERIFY(list->child(rows->currentRow())->text(QAccessible::Name).startsWith("Ann, "));
    QTest::keyClick(rows, Qt::Key_Return);
    ChatConversationPage* opened = nullptr;
    QVERIFY(waitUntil([&] { return (opened = host.app->findChild<ChatConversationPage*>()) != nullptr; }));
    QCOMPARE(opened->conversation().id, withAnn);
  }

  // The friends screen's tabs are radio buttons: an assistive toggle selects
  // like a click; the requests tab carries its count in its name, and the
  // request buttons say whose request they answer.
  void friendsTabs_data() {
    QTest::addColumn<Press>("press");
    QTest::newRow("click") << Press([](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); });
    QTest::newRow("accessible toggle")
        << Press([](QAbstractButton* b) { act(face(b), QAccessibleActionInterface::toggleAction()); });
  }
  void friendsTabs() {
    QFETCH(Press, press);
    messenger->addFriendRequest(20, kMe);
    ScreenHost host;
    auto* page = host.push(new FriendsPage);
    QVERIFY(waitUntil([&] { return page->requests().incoming.size() == 1; }));
    auto* requests = page->findChild<QPushButton*>("friendTab1");
    auto* friends = page->findChild<QPushButton*>("friendTab0");
    QCOMPARE(face(requests)->role(), QAccessible::RadioButton);
    QCOMPARE(face(requests)->text(QAccessible::Name), zr::tr("frd_tab_requests") + ", 1");
    QVERIFY(face(friends)->state().checked);
    press(requests);
    QVERIFY(waitUntil([&] { return page->tab() == 1; }));
    QCOMPARE(page->findChild<QPushButton*>("friendTab1"), requests);  // the same chip, kept
    QVERIFY(face(requests)->state().checked);
    QVERIFY(!face(friends)->state().checked);
    auto* accept = page->findChild<QPushButton*>("acceptFriend");
    auto* reject = page->findChild<QPushButton*>("rejectFriend");
    QVERIFY(accept && reject);
    // The name as the row shows it.
    const QString shown = page->findChild<QWidget*>("incomingRow")->findChild<QLabel*>("userName")->text();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(face(accept)->text(QAccessible::Name), zr::tr("frd_accept") + ", " + shown);
    QCOMPARE(face(reject)->text(QAccessible::Name), zr::tr("frd_reject") + ", " + shown);
    QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
  }

  // The header and composer buttons are buttons named by what they do, and
  // nothing Tab reaches in the conversation is unnamed.
  void conversationNames_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("direct") << false << QStringList{"callButton", "menuButton", "voiceToggle", "attachToggle"}
                            << QStringList{"Voice call", "More", "Voice message", "Attach"};
    QTest::newRow("group") << true << QStringList{"groupInfoButton", "voiceToggle", "attachToggle"}
                           << QStringList{"Group Info", "Voice message", "Attach"};
  }
  void conversationNames() {
    QFETCH(bool, group);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, names);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(group ? groupConv() : directConv()));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    for (int i = 0; i < buttons.size(); ++i) {
      auto* b = page->findChild<QAbstractButton*>(buttons[i]);
      QVERIFY2(b, qPrintable(buttons[i]));
      QVERIFY(b->focusPolicy() & Qt::TabFocus);
      QCOMPARE(face(b)->role(), QAccessible::Button);
      QCOMPARE(face(b)->text(QAccessible::Name), names[i]);
    }
    QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
    host.screenshot(group ? "chat_conversation_header_group" : "chat_conversation_header_direct");
    // The bar shows the name once: the frame's plain title is not painted
    // again at the bar's corner, over the back arrow.
    QWidget* bar = page->findChild<QWidget*>("appBar");
    QStringList shownTitles;
    for (QLabel* l : bar->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == page->conversation().displayName()) shownTitles << l->objectName();
    QCOMPARE(shownTitles, QStringList{"conversationName"});
    // Voice mode: the hold bar is a button named by what it does.
    page->findChild<QAbstractButton*>("voiceToggle")->click();
    auto* hold = page->findChild<QAbstractButton*>("holdToTalk");
    QVERIFY(hold && hold->isVisible());
    QCOMPARE(face(hold)->text(QAccessible::Name), QString("Hold to record"));
    QVERIFY2(focusStopFaults(page).isEmpty(), qPrintable(focusStopFaults(page).join("; ")));
  }

  // Click and accessible action alike: the header's call starts a call, the
  // group info opens, the composer's toggles switch and read checked from
  // the page's state.
  void conversationActions_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accessible");
    for (bool accessible : {false, true}) {
      const char* how = accessible ? "accessible" : "click";
      QTest::newRow(qPrintable(QString("voice, %1").arg(how))) << false << "voiceToggle" << accessible;
      QTest::newRow(qPrintable(QString("attach, %1").arg(how))) << false << "attachToggle" << accessible;
      QTest::newRow(qPrintable(QString("menu, %1").arg(how))) << false << "menuButton" << accessible;
      QTest::newRow(qPrintable(QString("group info, %1").arg(how))) << true << "groupInfoButton" << accessible;
    }
  }
  void conversationActions() {
    QFETCH(bool, group);
    QFETCH(QString, button);
    QFETCH(bool, accessible);
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(group ? groupConv() : directConv()));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    auto* b = page->findChild<QAbstractButton*>(button);
    QVERIFY(b);
    const bool toggle = button == "voiceToggle" || button == "attachToggle";
    if (toggle) QVERIFY(!face(b)->state().checked);
    if (accessible) {
      const QStringList names = face(b)->actionInterface()->actionNames();
      act(face(b), names.contains(QAccessibleActionInterface::toggleAction()) ? QAccessibleActionInterface::toggleAction()
                                                                              : QAccessibleActionInterface::pressAction());
    } else {
      QTest::mouseClick(b, Qt::LeftButton);
    }
    if (button == "voiceToggle") {
      QVERIFY(waitUntil([&] { return page->voiceMode(); }));
      QVERIFY(face(b)->state().checked);
    } else if (button == "attachToggle") {
      QVERIFY(waitUntil([&] { return page->attachOpen(); }));
      QVERIFY(face(b)->state().checked);
      QVERIFY(page->findChild<QWidget*>("attachAlbum")->isVisible());
    } else if (button == "menuButton") {
      BottomSheet* sheet = nullptr;
      QVERIFY(waitUntil([&] { return (sheet = host.app->findChild<BottomSheet*>()) != nullptr; }));
      // Its choices are keyboard stops with names.
      QTest::qWait(50);
      QVERIFY2(focusStopFaults(sheet).isEmpty(), qPrintable(focusStopFaults(sheet).join("; ")));
      int choices = 0;
      for (QWidget* w : sheet->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && face(w)->role() == QAccessible::Button) ++choices;
      QVERIFY(choices >= 2);  // report, block
    } else {
      QVERIFY(waitUntil([&] { return host.app->findChild<GroupInfoPage*>() != nullptr; }));
    }
  }

  // Messages are reached with the arrows, oldest first, and read as shown:
  // a coin tag as its chip, a voice message's seconds.
  void messagesReadAsShown() {
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(directConv()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 1; }));
    QVERIFY(waitUntil([&] { return messenger->openSockets(kMe) > 0; }));
    // A voice message of 90 seconds shows "60″" (the bubble's cap).
    const QJsonObject voice{{"id", 99001}, {"conversation_id", withAnn}, {"sender_id", kAnn}, {"sender_name", "Ann"},
                            {"msg_type", "audio"}, {"content", "/files/v.m4a"}, {"file_url", "/files/v.m4a"},
                            {"duration", 90}, {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    messenger->pushTo(kMe, QJsonObject{{"type", "message"}, {"conversation_id", withAnn}, {"message", voice}});
    QVERIFY(waitUntil([&] { return page->messages().size() == 2 && page->messages().first().duration == 90; }));
    MessageListView* view = page->listView();
    QAccessibleInterface* list = face(view);
    const ChatMessage text = page->messages().last();
    const QString first = list->child(view->rowOfMessage(text.id))->text(QAccessible::Name);
    QVERIFY2(first.contains("watch $BTC now"), qPrintable(first));
    QVERIFY2(!first.contains("$btc"), qPrintable(first));
    QCOMPARE(first, "Ann, watch $BTC now, " + chatBubbleTime(*text.createdAt));
    const QString second = list->child(view->rowOfMessage(page->messages().first().id))->text(QAccessible::Name);
    QVERIFY2(second.contains(zr::tr("msg_audio") + QString(" 60″")), qPrintable(second));
    QVERIFY2(!second.contains("01:30"), qPrintable(second));
    // The keyboard: Tab reaches the list at the newest message; Up goes to the older one.
    QVERIFY(view->focusPolicy() & Qt::TabFocus);
    view->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return view->hasFocus(); }));
    QCOMPARE(view->currentIndex().row(), view->rowOfMessage(page->messages().first().id));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentIndex().row(), view->rowOfMessage(text.id));
    // A new message keeps the keyboard on its message.
    messenger->postMessage(withAnn, kAnn, "later");
    QVERIFY(waitUntil([&] { return page->messages().size() == 3; }));
    QCOMPARE(view->currentIndex().row(), view->rowOfMessage(text.id));
    // The menu key offers that message's actions, each a named keyboard stop.
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &menu);
    QWidget* actions = nullptr;
    QVERIFY(waitUntil([&] { return (actions = host.app->findChild<QWidget*>("messageActions")) != nullptr; }));
    QTest::qWait(50);
    QVERIFY2(focusStopFaults(actions).isEmpty(), qPrintable(focusStopFaults(actions).join("; ")));
    // Focused as it opens, the sheet reads as a dialog named as the message reads in the list.
    auto* sheet = host.app->findChild<BottomSheet*>();
    QVERIFY(sheet && sheet->isAncestorOf(actions));
    QCOMPARE(face(sheet)->role(), QAccessible::Dialog);
    QCOMPARE(face(sheet)->text(QAccessible::Name), first);
    for (const char* name : {"react_0", "action_reply", "action_copy", "action_report"}) {
      auto* b = actions->findChild<QAbstractButton*>(name);
      QVERIFY2(b && (b->focusPolicy() & Qt::TabFocus), name);
      QCOMPARE(face(b)->role(), QAccessible::Button);
    }
    // Reply through its assistive press: the composer quotes the message.
    act(face(actions->findChild<QAbstractButton*>("action_reply")), QAccessibleActionInterface::pressAction());
    QVERIFY(waitUntil([&] { return page->replyTo() && page->replyTo()->id == text.id; }));
  }

  // A message from the other side is read out once (a notification, not a
  // focus change); one's own echo is not; a sent message is confirmed once.
  void spokenNotes() {
    ScreenHost host;
    auto* page = host.push(new ChatConversationPage(directConv()));
    QVERIFY(waitUntil([&] { return page->messages().size() == 1; }));
    QVERIFY(waitUntil([&] { return messenger->openSockets(kMe) > 0; }));
    auto* note = page->findChild<QWidget*>("liveNote");
    QVERIFY(note);
    QCOMPARE(face(note)->role(), QAccessible::Notification);
    ShowCounter counter(note);
    QWidget* focused = QApplication::focusWidget();

    const QJsonObject m = messenger->postMessage(withAnn, kAnn, "gm $eth");
    QVERIFY(waitUntil([&] { return page->messages().size() == 2; }));
    QCOMPARE(counter.shows, 1);
    QCOMPARE(face(note)->text(QAccessible::Name), QString("New message from Ann: gm $ETH"));
    QCOMPARE(QApplication::focusWidget(), focused);
    // Delivered again: not read again.
    messenger->pushTo(kMe, QJsonObject{{"type", "message"}, {"conversation_id", withAnn}, {"message", m}});
    QTest::qWait(100);
    QCOMPARE(counter.shows, 1);

    page->input()->setPlainText("thanks");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return page->pending().isEmpty() && page->messages().size() == 3; }));
    QVERIFY(waitUntil([&] { return counter.shows == 2; }));
    QCOMPARE(face(note)->text(QAccessible::Name), QString("Message sent"));
    QTest::qWait(150);  // the socket's echo of our own message
    QCOMPARE(counter.shows, 2);
  }
};

QTEST_MAIN(TestChatAccessibility)
#include "test_chat_accessibility.moc"
