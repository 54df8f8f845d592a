// Group creation and group information against the fake messenger: the
// creation's checks and member order, the rights of owner, admin and plain
// member, the member menu's mute, role and removal, adding a friend,
// renaming, the settings dialog, join requests, the invite link, the
// transfer of ownership and the dissolution.
#include "core/l10n.h"
#include "core/tr.h"
#include "fake_messenger.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/chat/chat_conversation_page.h"
#include "pages/chat/group_create_page.h"
#include "pages/chat/group_info_page.h"
#include "screen_host.h"
#include "testing/group_create_page_testing.h"
#include "testing/group_info_page_testing.h"
#include "tool_tips.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_ws.h"
#include "ui/bottom_sheet.h"
#include "ui/navigator.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The same id and token go to logIn() and to FakeMessenger::addUser() in seed(); they have to
// match for the logged-in user to be the one who sits in the group.
constexpr qint64 kMe = 7;
const QString kToken = QStringLiteral("tok-groups-me");
// Members of the desk besides the user: 20 owns it (unless the user does),
// 21 is an admin, 22 and 23 are plain members.
constexpr qint64 kOwner = 20, kAdmin = 21, kPlain = 22;

// Collects the texts of the matching labels in child order and skips hidden ones.
// isVisibleTo(root) asks only about the parents up to the root, so it works even when the root
// itself is not on screen.
QStringList visibleTexts(QWidget* root, const QString& name) {
  QCoreApplication::processEvents();  // widgets added to shown layouts show on the next turn
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

// Finds the member's cell by its memberId property. Gives nullptr when the member has no cell or
// the cell is hidden, which tests use to check that somebody has left or not joined.
QWidget* cellOf(QWidget* page, qint64 id) {
  QCoreApplication::processEvents();
  for (QWidget* c : page->findChildren<QWidget*>("memberCell"))
    if (c->property("memberId").toLongLong() == id && c->isVisibleTo(page)) return c;
  return nullptr;
}

// Waits for a sheet that is open and stays open. The last sheet counts, and one already closing is
// passed over, so a sheet from an earlier step is not taken for the new one. Gives nullptr if none
// appears in time.
BottomSheet* waitSheet(QWidget* page) {
  BottomSheet* sheet = nullptr;
  waitUntil([&] {
    const auto shown = BottomSheet::shownIn(page);
    sheet = shown.isEmpty() || shown.last()->closing() ? nullptr : shown.last();
    return sheet != nullptr;
  });
  return sheet;
}

// Pushes a screen and keeps what it closed with.
QCoro::Task<void> pushFor(QWidget* screen, QVariant* result, bool* closed) {
  // Resumes when the screen closes. The answer is stored before the flag, so a test that waits for
  // the flag can read the answer at once. Both pointers must stay valid until then.
  const QVariant answer = co_await Navigator::instance()->push(screen);
  *result = answer;
  *closed = true;
}

// Lists the sheet's entries in the order they were created, without the six characters of
// "entry_": entry_mute_10 becomes mute_10. Buttons with other names are left out.
QStringList sheetEntries(BottomSheet* sheet) {
  QStringList out;
  for (QPushButton* b : sheet->findChildren<QPushButton*>())
    if (b->objectName().startsWith("entry_")) out << b->objectName().mid(6);
  return out;
}

}  // namespace

// The server and the login are shared by all tests, while the messenger with its users and group
// is made anew by seed(). A test that changes the shared login has to restore it, as noUserId()
// does.
class TestGroupPages : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // The data directory is made in initTestCase() and kept for the whole run, because the chat
  // database is opened only once.
  std::unique_ptr<TempDataDir> data;
  // Null between tests: seed() makes it and cleanup() destroys it, so a test has to seed before it
  // uses the messenger.
  std::unique_ptr<FakeMessenger> messenger;
  // The id of the group made by the last seed(); the expected request paths are built from it.
  qint64 desk = 0;

  // The desk with the user in `role` ("owner", "admin" or "member").
  void seed(const QString& role) {
    // The group has five members whatever the role, the creator and four others. The friends of
    // the user are 30, 31 and 22, of whom only 22 is in the group. Users 21, 23 and 31 have no
    // nickname, so that the screens must fall back on their user names.
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Me", kToken);
    messenger->addUser(kOwner, "olga", "Olga");
    messenger->addUser(kAdmin, "adam", "");
    messenger->addUser(kPlain, "pete", "Pete");
    messenger->addUser(23, "quinn", "");
    messenger->addUser(30, "fay", "Fay");
    messenger->addUser(31, "gus", "");
    messenger->addUser(40, "jo", "Jo");
    messenger->makeFriends(kMe, 30);
    messenger->makeFriends(kMe, 31);
    messenger->makeFriends(kMe, kPlain);
    // A group's creator is its owner, so the owner case needs its own creation. Olga then becomes
    // a second admin, which keeps somebody with rights besides the user and adam.
    if (role == QLatin1String("owner")) {
      desk = messenger->createGroup("BTC Desk", kMe, {kOwner, kAdmin, kPlain, 23});
      messenger->setRole(desk, kOwner, "admin");
    } else {
      desk = messenger->createGroup("BTC Desk", kOwner, {kMe, kAdmin, kPlain, 23});
      messenger->setRole(desk, kMe, role);
    }
    messenger->setRole(desk, kAdmin, "admin");
    messenger->setGroupSettings(desk, "No signals after 22:00.", "approval", true);
    // The request is there for every role; whether the screen shows it depends on the user's
    // rights alone.
    messenger->addJoinRequest(desk, 40);
    // The messenger takes over the server's answers only now, when the group is complete.
    messenger->attach(server);
  }

  // Reads the group through the chat API, so that a screen starts with the same data as one opened
  // from the list. A group that is not listed gives a default Conversation with no name.
  Conversation deskConversation() {
    const QList<Conversation> list = await(ChatApi::conversations());
    for (const Conversation& c : list)
      if (c.id == desk) return c;
    return {};
  }

  // Seeds by itself, so a test that needs more users or members before the screen opens has to do
  // these steps on its own, as memberNameToolTipIsPlain() does.
  GroupInfoPage* openInfo(ScreenHost& host, const QString& role) {
    seed(role);
    auto* page = host.push(new GroupInfoPage(deskConversation()));
    waitUntil([&] { return !page->loading(); });
    // The requests may arrive after loading() has ended. A plain member is never shown them, so
    // waiting in that case would only run into the time limit.
    if (role != QLatin1String("member")) waitUntil([&] { return !page->joinRequests().isEmpty(); });
    return page;
  }

 private slots:
  // The order matters. The temporary directory and the secure store come before the login and
  // ChatDb::init(), which may write to them, and the server's address is set before the first
  // request. The screens are registered so that failureAndRoute() can build one by name.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    registerScreens();
  }
  // Drops the answers a test set with server.on(), and goes back to English because screenshots()
  // changes the language.
  void init() {
    server.reset();
    L10n::instance().setCode("en");
  }
  void cleanup() {
    // The socket is closed while the messenger still exists.
    ChatWs::instance().disconnect();
    messenger.reset();
  }

  // Creation: a blank name, then no member, each stop with their notice; the
  // ids go in selection order; a failure keeps everything for another try.
  void groupCreation() {
    seed("owner");
    ScreenHost host;
    auto* page = host.push(new GroupCreatePage);
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    // All friends are offered, 30, 31 and 22. That 22 already shares a group with the user plays
    // no part for a new one.
    QCOMPARE(page->friends().size(), 3);
    host.screenshot("group_create_en");
    // A member is chosen here, so the blank name alone can stop the creation.
    page->nameField()->setText("   ");
    page->toggle(30);
    await(GroupCreatePage::Testing::create(*page));
    QCOMPARE(host.notice(), zr::tr("grp_enter_name"));
    page->nameField()->setText(" Night shift ");
    // The second toggle takes 30 off again: now the name is good and the empty selection is what
    // stops it.
    page->toggle(30);
    await(GroupCreatePage::Testing::create(*page));
    QCOMPARE(host.notice(), zr::tr("grp_select_member"));
    QVERIFY(server.requests("POST", "/api/chat/conversations/group").isEmpty());
    // A then B, A off, A again: B then A.
    page->toggle(30);
    // Turning a friend on puts the id at the end and turning it off takes it out, so 30 does not
    // get its old place back: [30, 31], then [31], then [31, 30].
    page->toggle(31);
    page->toggle(30);
    page->toggle(30);
    QCOMPARE(page->selected(), (QList<qint64>{31, 30}));
    QCOMPARE(visibleTexts(page, "selectedCount"), QStringList{zr::tr("grp_selected").replace("{n}", "2")});
    host.screenshot("group_create_selected_en");

    // This answer replaces the messenger's own for the path and stays until the next reset().
    server.on("POST", "/api/chat/conversations/group", Answer::json(QJsonObject{{"detail", "Too many groups"}}, 400));
    // The task is kept and not awaited, so that the screen can be looked at while the request is
    // under way. The coroutine runs up to its first wait at once, which is why creating() is
    // already true on the next line.
    auto failing = GroupCreatePage::Testing::create(*page);
    QVERIFY(page->creating());
    QVERIFY(!page->createButton()->isVisible());
    QVERIFY(waitUntil([&] { return !page->creating(); }));
    // The notice is the screen's own text; the detail sent by the server is not shown.
    QCOMPARE(host.notice(), zr::tr("grp_create_failed"));
    QVERIFY(page->createButton()->isVisible());
    QCOMPARE(page->selected(), (QList<qint64>{31, 30}));
    QCOMPARE(page->nameField()->text(), QString(" Night shift "));

    // The reset removes the refusing answer, but the messenger's answers with it, so the messenger
    // is attached again.
    server.reset();
    messenger->attach(server);
    QVariant result;
    bool closed = false;
    // The second page goes through the navigator by way of pushFor(), because this part checks
    // what the page closes with.
    auto* again = new GroupCreatePage;
    auto pushed = pushFor(again, &result, &closed);
    QVERIFY(waitUntil([&] { return !again->loading(); }));
    again->nameField()->setText(" Night shift ");
    again->toggle(31);
    again->toggle(30);
    await(GroupCreatePage::Testing::create(*again));
    QVERIFY(waitUntil([&] { return closed; }));
    // The name is sent without its outer blanks, and the ids in the order they were chosen.
    QCOMPARE(server.requests("POST", "/api/chat/conversations/group").first().body,
             QByteArray(R"({"name":"Night shift","member_ids":[31,30]})"));
    QVERIFY(result.canConvert<Conversation>());
    QCOMPARE(result.value<Conversation>().name, QString("Night shift"));
    // The two chosen friends and the user who created the group.
    QCOMPARE(result.value<Conversation>().memberCount, 3);
  }

  // The rights table: the user as owner, admin or plain member, acting on
  // the owner, an admin and a plain member.
  void rights_data() {
    // The badge and the menu are separate rights. An admin sees the badge on another admin but
    // gets no menu for them, and can mute a plain member but finds removal only on the badge. Role
    // changes appear for the owner alone, as demote or promote by the target's present role.
    QTest::addColumn<QString>("role");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<QStringList>("menu");
    const QStringList none;
    const QStringList mutes{"mute_10", "mute_60"};
    QTest::newRow("owner on admin") << "owner" << kAdmin << true << (mutes + QStringList{"demote", "remove"});
    QTest::newRow("owner on member") << "owner" << kPlain << true << (mutes + QStringList{"promote", "remove"});
    QTest::newRow("owner on self") << "owner" << kMe << false << none;
    QTest::newRow("admin on owner") << "admin" << kOwner << false << none;
    QTest::newRow("admin on admin") << "admin" << kAdmin << true << none;
    QTest::newRow("admin on member") << "admin" << kPlain << true << mutes;
    QTest::newRow("admin on self") << "admin" << kMe << false << none;
    QTest::newRow("member on owner") << "member" << kOwner << false << none;
    QTest::newRow("member on admin") << "member" << kAdmin << false << none;
    QTest::newRow("member on member") << "member" << kPlain << false << none;
  }
  // Checks each right twice, in what the page reports and in what a user can reach: menuEntries()
  // against the table, then the sheet that a real long press opens.
  void rights() {
    QFETCH(QString, role);
    QFETCH(qint64, target);
    QFETCH(bool, badge);
    QFETCH(QStringList, menu);
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, role);
    QWidget* cell = cellOf(page, target);
    QVERIFY(cell);
    QCOMPARE(bool(cell->findChild<QWidget*>("removeBadge")), badge);
    const GroupMember* member = nullptr;
    for (const GroupMember& m : page->members())
      if (m.id == target) member = &m;
    QCOMPARE(page->menuEntries(*member), menu);
    // The long press opens the sheet with exactly those entries, or nothing.
    QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(20, 20));
    // The button is held for 650 ms, long enough to count as a long press, before it is released.
    QTest::qWait(650);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(20, 20));
    if (menu.isEmpty()) {
      // Gives a sheet that should not open the time to do so before the check.
      QTest::qWait(50);
      QVERIFY(BottomSheet::shownIn(page).isEmpty());
    } else {
      BottomSheet* sheet = waitSheet(page);
      QVERIFY(sheet);
      QCOMPARE(sheetEntries(sheet), menu);
      sheet->finish();
    }
    // The controls around the grid.
    const bool admin = role != QLatin1String("member");
    const bool owner = role == QLatin1String("owner");
    QCOMPARE(bool(page->findChild<QWidget*>("settingsButton")), admin);
    QCOMPARE(bool(page->findChild<QWidget*>("menuButton")), admin);
    QCOMPARE(bool(page->findChild<QWidget*>("editButton")), owner);
    // The card depends on the rights only because seed() always leaves one request waiting;
    // without any request it is not shown to an admin either.
    QCOMPARE(bool(page->findChild<QWidget*>("joinRequestCard")), admin);
    // Adding a friend is open to every role, plain members included.
    QVERIFY(page->findChild<QWidget*>("addCell"));
    const QStringList barMenu = owner   ? QStringList{"invite_link", "transfer", "dissolve"}
                                : admin ? QStringList{"invite_link"}
                                        : QStringList();
    QCOMPARE(page->barMenuEntries(), barMenu);
  }

  // Without a user id nobody has rights, whatever the members say.
  void noUserId() {
    // The page is loaded as owner and stays open through the logout. This shows that the rights
    // are worked out from the present user id and are not kept from the load.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    await(AuthStore::instance().logout());
    QVERIFY(!GroupInfoPage::Testing::isAdmin(*page));
    QVERIFY(!GroupInfoPage::Testing::isOwner(*page));
    for (const GroupMember& m : page->members()) QVERIFY(page->menuEntries(m).isEmpty());
    // The login is shared by the whole class, so it is restored for the tests that follow.
    QVERIFY(logIn(server, kToken, kMe, "me"));
  }

  // Mute sends its minutes and tells so, without a reload; a role change
  // reloads the members; a refused one says "Update failed".
  void memberActions() {
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    // A copy, so that it stays valid when a reload replaces the page's list of members.
    GroupMember pete;
    for (const GroupMember& m : page->members())
      if (m.id == kPlain) pete = m;
    const QString base = QStringLiteral("/api/chat/conversations/%1/members").arg(desk);
    // The number of loads so far; the checks below compare with it and so do not depend on how
    // often opening the page reads the members.
    const int loads = int(server.requests("GET", base).size());
    await(GroupInfoPage::Testing::memberAction(*page, pete, "mute_60"));
    QCOMPARE(server.requests("POST", base + "/22/mute").first().body, QByteArray(R"({"minutes":60})"));
    QCOMPARE(host.notice(), zr::tr("grp_muted"));
    QCOMPARE(messenger->mutedMinutes(desk, kPlain), 60);
    // The action was awaited to its end, so a reload belonging to it would show in the count by
    // now.
    QCOMPARE(int(server.requests("GET", base).size()), loads);

    // Through the sheet: promote, then the members are fetched again.
    auto menu = GroupInfoPage::Testing::memberMenu(*page, pete);
    BottomSheet* sheet = waitSheet(page);
    sheet->findChild<QPushButton*>("entry_promote")->click();
    QVERIFY(waitUntil([&] { return int(server.requests("GET", base).size()) == loads + 1; }));
    QCOMPARE(server.requests("POST", base + "/22/role").first().body, QByteArray(R"({"role":"admin"})"));
    // The request is counted when it reaches the server, which is before the page has the answer.
    // The new role therefore needs a wait of its own.
    QVERIFY(waitUntil([&] {
      for (const GroupMember& m : page->members())
        if (m.id == kPlain) return m.role == QLatin1String("admin");
      return false;
    }));
    QCOMPARE(messenger->roleOf(desk, kPlain), QString("admin"));

    // Replaces the answer for muting with a refusal. The notice is again the general one and not
    // the server's "Muted already".
    server.on("POST", base + "/22/mute", Answer::json(QJsonObject{{"detail", "Muted already"}}, 409));
    await(GroupInfoPage::Testing::memberAction(*page, pete, "mute_10"));
    QCOMPARE(host.notice(), zr::tr("grp_update_failed"));
  }

  // Removal asks first, then drops the member locally and tells so.
  void removal() {
    // An admin removes a plain member by the badge, as the menu has no such entry for that role.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "admin");
    cellOf(page, kPlain)->findChild<QAbstractButton*>("removeBadge")->click();
    ZrDialog* dialog = waitDialog(page, "confirmRemove");
    QVERIFY(dialog);
    dialog->findChild<QAbstractButton*>("confirmButton")->click();
    // The cell disappears after the confirmed request; the list, the heading and the messenger
    // must then agree on four members, five less the removed one.
    QVERIFY(waitUntil([&] { return !cellOf(page, kPlain); }));
    QCOMPARE(host.notice(), zr::tr("grp_removed"));
    QCOMPARE(page->members().size(), 4);
    QVERIFY(!messenger->membersOf(desk).contains(kPlain));
    QCOMPARE(visibleTexts(page, "membersHeading"), QStringList{zr::tr("grp_members").replace("{n}", "4")});
  }

  // Adding offers the friends not in the group; the chosen one is added and
  // the members reload; with none left, a notice and no dialog.
  void addingMembers() {
    // A plain member is enough here, since adding needs no rights.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "member");
    auto adding = GroupInfoPage::Testing::addMember(*page);
    ZrDialog* dialog = waitDialog(page, "pickFriend");
    QVERIFY(dialog);
    QStringList offered;
    for (QPushButton* b : dialog->findChildren<QPushButton*>("option")) offered << b->accessibleName();
    // Pete is a friend too but already in the group, so he is not offered. The user without a
    // nickname appears under the user name, gus.
    QCOMPARE(offered, (QStringList{"Fay", "gus"}));
    dialog->findChildren<QPushButton*>("option").last()->click();
    QVERIFY(waitUntil([&] { return cellOf(page, 31) != nullptr; }));
    QCOMPARE(host.notice(), zr::tr("grp_added").replace("{name}", "gus"));
    // The last friend is put into the group behind the page's back. The page learns of it only
    // through load(), and after that no friend is left to offer.
    messenger->addMember(desk, 30);
    await(GroupInfoPage::Testing::load(*page));
    await(GroupInfoPage::Testing::addMember(*page));
    QCOMPARE(host.notice(), zr::tr("grp_no_addable_friends"));
    // addMember() has run to its end here without anyone answering a dialog, and none may have
    // been left behind.
    QVERIFY(!page->findChild<ZrDialog*>("pickFriend"));
  }

  // A member's name shown in a tool-tip keeps its characters, markup or not.
  void memberNameToolTipIsPlain() {
    // openInfo() would seed and open in one go, but the extra user has to be in the group before
    // the page loads.
    seed("member");
    messenger->addUser(50, "mark", "<h1>x</h1>");
    messenger->addMember(desk, 50);
    ScreenHost host;
    auto* page = host.push(new GroupInfoPage(deskConversation()));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    QLabel* name = nullptr;
    QVERIFY(waitUntil([&] {
      // The start of the text is enough to find the label, as an elided text still begins with the
      // same character.
      for (QLabel* l : page->findChildren<QLabel*>("memberName"))
        if (l->text().startsWith("<")) name = l;  // the shown text may be elided
      return name != nullptr;
    }));
    // Compared with the full name: the tags must appear as typed instead of being rendered as a
    // heading, which Qt does with a tool-tip text that looks like rich text.
    QCOMPARE(toolTipShown(name), QString("<h1>x</h1>"));
  }

  // Renaming: the field starts with the shown name, holds 30 characters and
  // counts them; unchanged or blank sends nothing.
  void renaming() {
    // Both dialogs are driven through their widgets. The coroutine of each is kept in a variable
    // while the test types and clicks.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    auto editing = GroupInfoPage::Testing::editName(*page);
    ZrDialog* dialog = waitDialog(page, "editName");
    auto* field = dialog->findChild<QLineEdit*>("nameField");
    QCOMPARE(field->text(), QString("BTC Desk"));
    // Counted in user-perceived characters: an emoji is one, never split.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 29 letters and two emojis are 31 characters, so the second emoji is dropped. The kept text
    // has 31 UTF-16 units for 30 characters; a limit on units would have cut the first emoji in
    // half.
    field->setText(QString(29, 'x') + smile + smile);
    QCOMPARE(field->text(), QString(29, 'x') + smile);
    QCOMPARE(dialog->findChild<QLabel*>("nameCounter")->text(), QString("30/30"));
    field->setText(QString(40, 'x'));
    QCOMPARE(field->text().size(), 30);
    QCOMPARE(dialog->findChild<QLabel*>("nameCounter")->text(), QString("30/30"));
    // Without its outer blanks this is the name the group already has, so saving closes the dialog
    // and sends nothing.
    field->setText("  BTC Desk ");
    dialog->findChild<QAbstractButton*>("saveButton")->click();
    // Leaves time for a request that must not come.
    QTest::qWait(50);
    QVERIFY(server.requests("PUT", QStringLiteral("/api/chat/conversations/%1").arg(desk)).isEmpty());

    auto second = GroupInfoPage::Testing::editName(*page);
    dialog = waitDialog(page, "editName");
    dialog->findChild<QLineEdit*>("nameField")->setText(" Night Desk ");
    host.screenshot("group_rename_en", dialog);
    dialog->findChild<QAbstractButton*>("saveButton")->click();
    // The outer blanks are gone from the name the page holds, the one the messenger stored and the
    // one shown.
    QVERIFY(waitUntil([&] { return page->name() == QLatin1String("Night Desk"); }));
    QCOMPARE(host.notice(), zr::tr("grp_name_updated"));
    QCOMPARE(messenger->groupName(desk), QString("Night Desk"));
    QCOMPARE(visibleTexts(page, "groupName"), QStringList{"Night Desk"});
  }

  // The settings dialog starts from the conversation, sends all three fields
  // (an emptied announcement too) and does not reload; the screen then holds
  // the saved values.
  void settings() {
    // An admin has the settings although the editing of the name is left to the owner.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "admin");
    QVERIFY(page->findChild<QWidget*>("announcementCard"));
    auto editing = GroupInfoPage::Testing::groupSettings(*page);
    ZrDialog* dialog = waitDialog(page, "groupSettings");
    auto* text = dialog->findChild<QPlainTextEdit*>("announcementField");
    auto* mode = dialog->findChild<QComboBox*>("joinMode");
    auto* mute = dialog->findChild<QCheckBox*>("muteAll");
    QCOMPARE(text->toPlainText(), QString("No signals after 22:00."));
    QCOMPARE(mode->currentData().toString(), QString("approval"));
    QVERIFY(mute->isChecked());
    // 600 characters are cut to the 500 an announcement may have.
    text->setPlainText(QString(600, 'a'));
    QCOMPARE(text->toPlainText().size(), 500);
    host.screenshot("group_settings_en", dialog);
    // A letter with its combining accent is one character and stays whole.
    const QString accented = QString::fromUtf8("e\xCC\x81");
    // The accented letter is two UTF-16 units but one character. 499 letters and one of them make
    // 500, which fits; the second would be the 501st and is dropped whole.
    text->setPlainText(QString(499, 'a') + accented + accented);
    QCOMPARE(text->toPlainText(), QString(499, 'a') + accented);
    // An announcement of blanks only is sent as empty text, which clears the old one.
    text->setPlainText("   ");
    mode->setCurrentIndex(mode->findData("invite"));
    mute->setChecked(false);
    // Counted just before saving, so that equality afterwards proves there was no reload.
    const int loads = int(server.requests("GET", QStringLiteral("/api/chat/conversations/%1/members").arg(desk)).size());
    dialog->findChild<QAbstractButton*>("saveButton")->click();
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("grp_updated"); }));
    QCOMPARE(server.requests("PUT", QStringLiteral("/api/chat/conversations/%1/group").arg(desk)).first().body,
             QByteArray(R"({"announcement":"","join_mode":"invite","mute_all":false})"));
    QCOMPARE(messenger->announcement(desk), QString());
    QCOMPARE(int(server.requests("GET", QStringLiteral("/api/chat/conversations/%1/members").arg(desk)).size()), loads);
    // Not reloaded, but the saved values held: no card for the emptied
    // announcement, and a new dialog starts from what was saved.
    QVERIFY(waitUntil([&] { return visibleTexts(page, "announcementCard").isEmpty() &&
                                   !page->findChild<QWidget*>("announcementCard"); }));
    auto again = GroupInfoPage::Testing::groupSettings(*page);
    dialog = waitDialog(page, "groupSettings");
    QCOMPARE(dialog->findChild<QPlainTextEdit*>("announcementField")->toPlainText(), QString());
    QCOMPARE(dialog->findChild<QComboBox*>("joinMode")->currentData().toString(), QString("invite"));
    QVERIFY(!dialog->findChild<QCheckBox*>("muteAll")->isChecked());
    // Closes the dialog without a change, so that its coroutine can end before the test does.
    dialog->findChild<QAbstractButton*>("cancelButton")->click();
  }

  // Saves in one visit, a later visit from the same open conversation, and
  // a second tap while a save is under way: each save sends what its dialog
  // showed, each dialog starts from the last save, one request per save.
  void settingsSaves_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("two saves in one visit") << "one visit";
    QTest::newRow("second visit from the open conversation") << "second visit";
    QTest::newRow("second tap during the save") << "tap during the save";
  }
  // Three ways to come to a second save, with the same two saves in each. The first changes all
  // three fields and the second only the muting, so a dialog that started from old values would
  // send an old announcement or join mode along.
  void settingsSaves() {
    QFETCH(QString, how);
    seed("admin");
    ScreenHost host;
    const QString putPath = QStringLiteral("/api/chat/conversations/%1/group").arg(desk);
    QWidget* chat = nullptr;
    GroupInfoPage* page = nullptr;
    // The group screen, opened from the conversation where the visit needs it.
    auto openInfo = [&]() -> GroupInfoPage* {
      // Without an open conversation the page gets a freshly read one. Otherwise it is opened by
      // the button in the chat, and so receives whatever the chat holds at that moment.
      if (!chat) return host.push(new GroupInfoPage(deskConversation()));
      QWidget* before = host.app->topScreen();
      tap(chat->findChild<QWidget*>("groupInfoButton"));
      // Opening takes a while, so the new screen is known by the top screen being another than
      // before the tap.
      waitUntil([&] { return host.app->topScreen() != before; });
      return qobject_cast<GroupInfoPage*>(host.app->topScreen());
    };
    // Only this case needs the conversation underneath, which stays open between the two visits.
    if (how == "second visit") {
      chat = host.push(new ChatConversationPage(deskConversation()));
      QVERIFY(waitUntil([&] { return !static_cast<ChatConversationPage*>(chat)->loading(); }));
    }
    page = openInfo();
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return !page->loading() && page->findChild<QWidget*>("settingsButton"); }));
    // From here on the PUT requests counted are those of the saves.
    server.clearRequests();

    // One save through the dialog: checks where it starts, then sets values.
    auto save = [&](const QString& startText, const QString& startMode, bool startMute, const QString& text,
                    const QString& mode, bool mute) {
      // The dialog is opened by the button as a user would, and its three start values are
      // compared before any of them is changed.
      page->findChild<QAbstractButton*>("settingsButton")->click();
      ZrDialog* dialog = waitDialog(page, "groupSettings");
      QVERIFY(dialog);
      auto* field = dialog->findChild<QPlainTextEdit*>("announcementField");
      auto* modes = dialog->findChild<QComboBox*>("joinMode");
      auto* muteAll = dialog->findChild<QCheckBox*>("muteAll");
      QCOMPARE(field->toPlainText(), startText);
      QCOMPARE(modes->currentData().toString(), startMode);
      QCOMPARE(muteAll->isChecked(), startMute);
      field->setPlainText(text);
      modes->setCurrentIndex(modes->findData(mode));
      muteAll->setChecked(mute);
      dialog->findChild<QAbstractButton*>("saveButton")->click();
    };
    // The answer to the first save is held back until release(), which keeps the save under way
    // for as long as the checks need.
    if (how == "tap during the save") server.delay("PUT", putPath, -1);
    save("No signals after 22:00.", "approval", true, "Desk closes at 23:00.", "invite", false);
    if (how == "tap during the save") {
      // Once the server holds the request, the save has surely been sent and cannot have ended.
      QVERIFY(waitUntil([&] { return server.heldCount("PUT", putPath) == 1; }));
      QVERIFY(page->savingSettings());
      page->findChild<QAbstractButton*>("settingsButton")->click();
      // A dialog opened by the tap would be there after this wait. It may exist from the first
      // save, but must not be visible.
      QTest::qWait(100);
      QVERIFY(!page->findChild<ZrDialog*>("groupSettings") ||
              !page->findChild<ZrDialog*>("groupSettings")->isVisible());
      server.release("PUT", putPath);
    }
    // One request and no save under way: this also shows that the tap in between did not send a
    // second one.
    QVERIFY(waitUntil([&] { return server.requests("PUT", putPath).size() == 1 && !page->savingSettings(); }));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("grp_updated"); }));
    // The card shows what was saved.
    QVERIFY(waitUntil([&] {
      return visibleTexts(page, "").contains(zr::tr("grp_announcement") + ": Desk closes at 23:00.");
    }));
    // The page is closed and opened again from the same chat. Nothing is read anew for it by the
    // test, so the first save must have found its way back into the open conversation.
    if (how == "second visit") {
      QWidget* info = page;
      host.app->pop(info);
      QVERIFY(waitUntil([&] { return host.app->topScreen() == chat; }));
      page = openInfo();
      QVERIFY(page && page != info);
      QVERIFY(waitUntil([&] { return !page->loading() && page->findChild<QWidget*>("settingsButton"); }));
    }
    // The start values are those of the first save; only muting is switched on again.
    save("Desk closes at 23:00.", "invite", false, "Desk closes at 23:00.", "invite", true);
    QVERIFY(waitUntil([&] { return server.requests("PUT", putPath).size() == 2; }));
    // Waits for a surplus request, so that the size check below means exactly two and not two so
    // far.
    QTest::qWait(100);
    const auto puts = server.requests("PUT", putPath);
    QCOMPARE(puts.size(), 2);
    QCOMPARE(puts[0].body, QByteArray(R"({"announcement":"Desk closes at 23:00.","join_mode":"invite","mute_all":false})"));
    // All three fields are sent though one changed, so the untouched ones must carry the values of
    // the first save.
    QCOMPARE(puts[1].body, QByteArray(R"({"announcement":"Desk closes at 23:00.","join_mode":"invite","mute_all":true})"));
    QCOMPARE(messenger->announcement(desk), QString("Desk closes at 23:00."));
    QVERIFY(messenger->muteAll(desk));
  }

  // Approve reloads the requests and then the members; reject only the
  // requests; a refused decision is silent.
  void joinRequests_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("approve") << "approve";
    QTest::newRow("reject") << "reject";
  }
  void joinRequests() {
    QFETCH(QString, action);
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    QCOMPARE(visibleTexts(page, "joinRequestName"), QStringList{"Jo"});
    QCOMPARE(visibleTexts(page, "joinRequestsTitle"), QStringList{zr::tr("grp_join_requests") + " (1)"});
    host.screenshot("group_info_owner_" + action);
    // Cleared after the page has loaded, so the recorded order holds only what the decision sets
    // off.
    server.clearRequests();
    QWidget* row = page->findChild<QWidget*>("joinRequestRow");
    // Read before the click, since the row goes away once the request is decided.
    const QString requestId = row->property("requestId").toString();
    row->findChild<QPushButton*>(action == "approve" ? "approveJoin" : "rejectJoin")->click();
    QVERIFY(waitUntil([&] { return page->joinRequests().isEmpty(); }));
    // The list is empty after the first reload already; this wait lets the requests that follow an
    // approval arrive too.
    QTest::qWait(100);
    QStringList order;
    for (const RecordedRequest& r : server.requests()) order << QString::fromUtf8(r.method + " " + r.pathOnly());
    const QString c = QStringLiteral("/api/chat/conversations/%1").arg(desk);
    // Deciding sends the answer and reads the requests again. An approval then loads the members,
    // and that load reads the requests once more, so the approve row has five requests in place of
    // two... counting the answer itself.
    QStringList expected{"POST " + c + "/join-requests/" + requestId,
                         "GET " + c + "/join-requests"};
    if (action == "approve") expected << "GET " + c + "/members" << "GET " + c + "/join-requests";
    QCOMPARE(order, expected);
    QCOMPARE(server.requests().first().body, ("{\"action\":\"" + action + "\"}").toUtf8());
    // User 40 gets a cell only if approved. The card goes in both cases, since no request is left.
    QCOMPARE(bool(cellOf(page, 40)), action == "approve");
    QVERIFY(!page->findChild<QWidget*>("joinRequestCard"));
  }

  void joinRequestNames_data() {
    // The user name stands in only for a nickname that is null. An empty nickname is used as it is
    // and gives an empty name, and without a usable user object the fixed word is shown.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("nickname") << R"({"id":1,"user":{"username":"jo","nickname":"Jo"}})" << "Jo";
    QTest::newRow("no nickname value") << R"({"id":1,"user":{"username":"jo","nickname":null}})" << "jo";
    QTest::newRow("empty nickname is a value") << R"({"id":1,"user":{"username":"jo","nickname":""}})" << "";
    QTest::newRow("no user") << R"({"id":1})" << QString::fromUtf8("用户");
    QTest::newRow("user not a map") << R"({"id":1,"user":"jo"})" << QString::fromUtf8("用户");
  }
  void joinRequestNames() {
    QFETCH(QString, json);
    QFETCH(QString, name);
    // joinRequestName() needs no page, so the answers are passed in straight from their JSON.
    QCOMPARE(GroupInfoPage::joinRequestName(QJsonDocument::fromJson(json.toUtf8()).object()), name);
  }

  // A new link each time, shown and copied without a notice; an answer
  // without "url" copies an empty text.
  void inviteLink() {
    // An admin may make links too, not only the owner.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "admin");
    auto showing = GroupInfoPage::Testing::showInviteLink(*page);
    ZrDialog* dialog = waitDialog(page, "inviteLink");
    const QString link = dialog->findChild<QLabel*>("linkText")->text();
    QVERIFY(link.startsWith("https://"));
    host.screenshot("group_invite_link_en", dialog);
    dialog->findChild<QAbstractButton*>("copyButton")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
    // Time for a notice that must not appear; the empty text shows that the test has had none so
    // far.
    QTest::qWait(50);
    QCOMPARE(host.notice(), QString());
    // An answer without the address still opens the dialog, with an empty text in it.
    server.on("POST", QStringLiteral("/api/chat/conversations/%1/invite-link").arg(desk), Answer::json(QJsonObject{}));
    auto again = GroupInfoPage::Testing::showInviteLink(*page);
    dialog = waitDialog(page, "inviteLink");
    QCOMPARE(dialog->findChild<QLabel*>("linkText")->text(), QString());
    dialog->findChild<QAbstractButton*>("copyButton")->click();
    // The clipboard held the first link until now, so an empty text proves that the second copy
    // did replace it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    server.on("POST", QStringLiteral("/api/chat/conversations/%1/invite-link").arg(desk),
              Answer::json(QJsonObject{{"detail", "no"}}, 500));
    // Here the call can be awaited: a refusal opens no dialog, so nothing has to be answered
    // before it ends.
    await(GroupInfoPage::Testing::showInviteLink(*page));
    QCOMPARE(host.notice(), zr::tr("grp_update_failed"));
  }

  // Transfer: candidates are the members but the owner and the user; the
  // choice goes through, the members reload and the rights follow.
  void transfer() {
    // Starts from the bar's menu and goes through the sheet and the dialog, so the whole way to
    // the transfer is covered.
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    auto menu = GroupInfoPage::Testing::barMenu(*page);
    BottomSheet* sheet = waitSheet(page);
    QCOMPARE(sheetEntries(sheet), (QStringList{"invite_link", "transfer", "dissolve"}));
    sheet->findChild<QPushButton*>("entry_transfer")->click();
    ZrDialog* dialog = waitDialog(page, "pickOwner");
    QVERIFY(dialog);
    QStringList offered;
    for (QPushButton* b : dialog->findChildren<QPushButton*>("option")) offered << b->accessibleName();
    // The four others in the group's order, with user names where there is no nickname. The user
    // is the owner here and so is left out.
    QCOMPARE(offered, (QStringList{"Olga", "adam", "Pete", "quinn"}));
    // The second option is adam, whose id 21 is the one the request must carry.
    dialog->findChildren<QPushButton*>("option")[1]->click();
    // The page reads its rights from the reloaded members: the former owner stays in the group as
    // an admin.
    QVERIFY(waitUntil([&] { return !GroupInfoPage::Testing::isOwner(*page) && GroupInfoPage::Testing::isAdmin(*page); }));
    QCOMPARE(host.notice(), zr::tr("grp_updated"));
    QCOMPARE(server.requests("POST", QStringLiteral("/api/chat/conversations/%1/transfer").arg(desk)).first().body,
             QByteArray(R"({"user_id":21})"));
    QVERIFY(!page->findChild<QWidget*>("editButton"));
  }

  // Only the owner in the group: no transfer dialog.
  void transferAlone() {
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    // Removed in the messenger only, so the page has to load again before it knows that the user
    // is alone.
    for (qint64 id : {kOwner, kAdmin, kPlain, qint64(23)}) messenger->removeMember(desk, id);
    await(GroupInfoPage::Testing::load(*page));
    // Ends by itself; had a dialog opened, this call would be waiting for an answer that nobody
    // gives.
    await(GroupInfoPage::Testing::transferOwner(*page));
    QVERIFY(!page->findChild<ZrDialog*>("pickOwner"));
  }

  // Dissolving asks first, then closes the screen without a notice.
  void dissolve() {
    ScreenHost host;
    seed("owner");
    const Conversation c = deskConversation();
    // Closing may delete the page, so it is held by a QPointer, which turns null in that case.
    QPointer<GroupInfoPage> page = host.push(new GroupInfoPage(c));
    QVERIFY(waitUntil([&] { return !page->loading(); }));
    auto dissolving = GroupInfoPage::Testing::dissolve(*page);
    ZrDialog* dialog = waitDialog(page, "confirmDissolve");
    // Cancelling must leave both the group and the page as they are; the second attempt below uses
    // the same page.
    dialog->findChild<QAbstractButton*>("cancelButton")->click();
    QTest::qWait(50);
    QVERIFY(messenger->hasConversation(desk));
    auto again = GroupInfoPage::Testing::dissolve(*page);
    dialog = waitDialog(page, "confirmDissolve");
    dialog->findChild<QAbstractButton*>("confirmButton")->click();
    // The null test comes first, so a deleted page is not asked for its visibility.
    QVERIFY(waitUntil([&] { return page.isNull() || !page->isVisible(); }));
    QVERIFY(!messenger->hasConversation(desk));
    QCOMPARE(host.notice(), QString());
  }

  // The failed state and its reload; the registered route builds the screen.
  void failureAndRoute() {
    seed("member");
    // Set after seed() has attached the messenger, so that it replaces the messenger's answer for
    // the members.
    server.on("GET", QStringLiteral("/api/chat/conversations/%1/members").arg(desk), Answer::empty(500));
    ScreenHost host;
    // Only the id and the type are filled in. The missing name shows the fallback title, and the
    // missing announcement means that no card appears even after a good load.
    Conversation c;
    c.id = desk;
    c.type = "group";
    QWidget* built = Routes::build("GroupInfoPage", QVariant::fromValue(c));
    auto* page = qobject_cast<GroupInfoPage*>(built);
    QVERIFY(page);
    host.push(page);
    QVERIFY(waitUntil([&] { return page->error(); }));
    QCOMPARE(page->name(), QString::fromUtf8("群聊"));
    QVERIFY(page->findChild<QWidget*>("failState"));
    // Takes the failing answer away and gives the server back to the messenger, so the same page
    // can now load.
    server.reset();
    messenger->attach(server);
    page->findChild<QPushButton*>("reloadButton")->click();
    // The click starts the load directly, so the page is loading before any answer can arrive.
    QVERIFY(page->loading());
    QVERIFY(waitUntil([&] { return !page->loading() && !page->error(); }));
    QCOMPARE(page->members().size(), 5);
    QVERIFY(!page->findChild<QWidget*>("announcementCard"));  // the given conversation has none
  }

  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void screenshots() {
    QFETCH(QString, lang);
    // Set before the page is made, so that its texts are built in this language.
    L10n::instance().setCode(lang);
    ScreenHost host;
    GroupInfoPage* page = openInfo(host, "owner");
    QTest::qWait(100);
    host.screenshot("group_info_owner_" + lang);
    auto menu = GroupInfoPage::Testing::memberMenu(*page, page->members()[2]);
    waitSheet(page);
    // The sheet slides in, so the picture waits until the animation is over.
    QTest::qWait(BottomSheet::kAnimationMs + 50);
    host.screenshot("group_member_menu_" + lang);
    BottomSheet::shownIn(page).last()->finish();
    // The sheet has to be gone before the next screen is pushed, or it could still be in the next
    // picture.
    QTest::qWait(BottomSheet::kAnimationMs + 100);
    auto* create = host.push(new GroupCreatePage);
    QVERIFY(waitUntil([&] { return !create->loading(); }));
    create->nameField()->setText(lang == "en" ? "Night shift" : QString::fromUtf8("夜班"));
    // One chosen friend, so that the picture shows the selection as well as the name.
    create->toggle(31);
    QTest::qWait(50);
    host.screenshot("group_create_" + lang);
  }
};

QTEST_MAIN(TestGroupPages)
#include "test_group_pages.moc"
