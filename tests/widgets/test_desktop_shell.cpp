// The desktop shell inside the real root view: sidebar entries and labels,
// gates, the page area's life cycle, shell replacement on a language change,
// the adaptive choice, and the shell wiring driven by frames from a real
// local web socket.
#include "core/color_pref.h"
#include "core/l10n.h"
#include "ui/login_gate.h"
#include "services/account/notify_pref.h"
#include "core/refresh_signals.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/gated_view.h"
#include "frame/shell_wiring.h"
#include "services/call/call_bridge.h"
#include "ui/zr_icon.h"
#include "fake_backend.h"
#include "fake_plugins.h"
#include "platform/local_notifications.h"
#include "fake_secure_store.h"
#include "frame/mobile_shell.h"
#include "frame/routes.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_ws.h"
#include "services/account/invite_link_store.h"
#include "services/account/push_service.h"
#include "session_fixture.h"
#include "test_util.h"
#include "ws_log.h"
#include "frame/zerano_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// A call engine stand-in: one current call whose id and phase a test sets.
class FakeCalls : public CallBridge {
 public:
  std::optional<QString> id;
  Phase ph = Phase::idle;
  QString pending;
  QStringList rings;
  int ringtoneStarts = 0;
  int pagesMade = 0;

  void ringIncoming(QString callId, qint64 callerId, QString callerName) override {
    rings << QStringLiteral("%1/%2/%3").arg(callId).arg(callerId).arg(callerName);
    if (id) return;  // busy: declined by the engine
    id = callId;
    ph = Phase::incoming;
  }
  std::optional<QString> currentCallId() const override { return id; }
  Phase phase() const override { return ph; }
  QString notice() const override { return pending; }
  void clearNotice() override { pending.clear(); }
  void startRingtones() override { ++ringtoneStarts; }
  QWidget* createCallPage() override {
    ++pagesMade;
    auto* w = new QWidget;
    w->setObjectName("CallPage");
    return w;
  }
  QWidget* createMiniCallBar(std::function<void()> onOpen) override {
    miniBarTap = std::move(onOpen);
    return nullptr;
  }
  void set(std::optional<QString> callId, Phase phase) {
    id = std::move(callId);
    ph = phase;
    emit stateChanged();
  }
  std::function<void()> miniBarTap;
};

QString frame(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QList<ZrToast*> notices(QWidget* w) { return ZrToast::shownIn(w->window()); }

}  // namespace

class TestDesktopShell : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  std::unique_ptr<WsLog> ws;
  std::unique_ptr<ZeranoApp> app;

  DesktopShell* desktop() const {
    auto* adaptive = qobject_cast<AdaptiveShell*>(app->shell());
    return adaptive ? qobject_cast<DesktopShell*>(adaptive->current()) : nullptr;
  }

  void makeApp() {
    app.reset(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
  }

  void logInAndConnect() {
    QVERIFY(logIn(server, "tok-1", 7, "alice"));
    ChatWs::instance().connect();
    QVERIFY(waitUntil([&] { return ws->openCount() == 1; }));
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    ws = std::make_unique<WsLog>(server);
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
  }

  void init() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    server.on("GET", "/api/auth/me", Answer::json(QJsonObject{{"id", 7}, {"username", "alice"}}));
    server.on("GET", "/api/chat/friends/requests",
              Answer::json(QJsonObject{{"incoming", QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}}},
                                       {"outgoing", QJsonArray{}}}));
    L10n::instance().setCode("zh-CN");
    await(ColorPref::instance().setRedUp(false));
  }

  void cleanup() {
    app.reset();
    ChatWs::instance().disconnect();
    logOut(server);
    ws->clear();
    CallBridge::install(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      for (ZrToast* t : ZrToast::shownIn(w)) t->dismiss();
    data.reset();
  }

  // The sixteen entries in their groups, looked up in each language.
  void sidebar_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("zh-CN") << "zh-CN" << QStringList{"市场", "内容", "账户"}
                           << QStringList{"总览", "行情", "多维", "爆仓", "巨鲸", "费率", "资讯", "星球",
                                          "AI", "聊天", "理财", "充值", "提现", "团队", "资产", "我的"};
    QTest::newRow("en") << "en" << QStringList{"Market", "Content", "Account"}
                        << QStringList{"Overview", "Market", "Matrix", "Liquidations", "Whales",
                                       "Funding", "News", "Planet", "AI", "Chat", "Finance",
                                       "Deposit", "Withdraw", "Team", "Assets", "Me"};
  }
  void sidebar() {
    QFETCH(QString, lang);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, labels);
    L10n::instance().setCode(lang);
    makeApp();
    DesktopShell* shell = desktop();
    QVERIFY(shell);
    QCOMPARE(shell->entryIds(),
             QStringList({"overview", "market", "terminal", "liquidation", "whale", "funding", "news",
                          "community", "ai", "chat", "products", "deposit", "withdraw", "team",
                          "assets", "profile"}));
    QStringList shownLabels, shownGroups;
    for (const QString& id : shell->entryIds()) shownLabels << shell->entryButton(id)->accessibleName();
    for (const _NavGroup& g : desktopNavGroups()) shownGroups << g.title;
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownGroups, groups);
    QCOMPARE(shell->findChild<QWidget*>("Sidebar")->width(), 220);
    QCOMPARE(shell->selectedId(), QString("overview"));
    QCOMPARE(shell->headerTitle(), labels.first());
  }

  // Logged out, the nine gated entries show a LoginGate with their name;
  // logged in, the entry's screen (built by name).
  void gates_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("gate");  // empty: not gated
    QTest::addColumn<QString>("screen");
    QTest::newRow("overview") << "overview" << "" << "HomeOverviewPage";
    QTest::newRow("funding") << "funding" << "" << "HomeFundingPage";
    QTest::newRow("news") << "news" << "" << "NewsPage";
    QTest::newRow("community") << "community" << "星球" << "CommunityHomePage";
    QTest::newRow("ai") << "ai" << "AI" << "HomeAiPage";
    QTest::newRow("chat") << "chat" << "聊天" << "ChatPage";
    QTest::newRow("products") << "products" << "理财" << "ProductsPage";
    QTest::newRow("deposit") << "deposit" << "充值" << "DepositPage";
    QTest::newRow("withdraw") << "withdraw" << "提现" << "WithdrawPage";
    QTest::newRow("team") << "team" << "团队" << "TeamPage";
    QTest::newRow("assets") << "assets" << "资产" << "AssetsPage";
    QTest::newRow("profile") << "profile" << "我的" << "ProfilePage";
  }
  void gates() {
    QFETCH(QString, id);
    QFETCH(QString, gate);
    QFETCH(QString, screen);
    makeApp();
    DesktopShell* shell = desktop();
    QTest::mouseClick(shell->entryButton(id), Qt::LeftButton);
    QCOMPARE(shell->selectedId(), id);
    auto* loginGate = shell->page()->findChild<LoginGate*>();
    if (gate.isEmpty()) {
      QVERIFY(!loginGate);
      QCOMPARE(shell->page()->objectName(), screen);
      return;
    }
    QVERIFY(loginGate);
    QCOMPARE(loginGate->featureName(), gate);
    // A login swaps in the screen at once; a logout brings the gate back.
    QVERIFY(logIn(server, "tok-1", 7));
    QVERIFY(!shell->page()->findChild<LoginGate*>());
    QVERIFY(shell->page()->findChild<QWidget*>(screen));
    await(AuthStore::instance().logout());
    QVERIFY(waitUntil([&] { return shell->page()->findChild<LoginGate*>() != nullptr; }));
  }

  // Only the selected entry's screen exists: leaving an entry ends its
  // screen, coming back builds a new one; re-selecting keeps it.
  void onlySelectedPageAlive() {
    makeApp();
    DesktopShell* shell = desktop();
    shell->select("market");
    QPointer<QWidget> market = shell->page();
    shell->select("market");
    QCOMPARE(shell->page(), market.data());
    shell->select("overview");
    QVERIFY(market.isNull());
    shell->select("market");
    QVERIFY(shell->page() && shell->page()->objectName() == "HomeMarketPage");
    QCOMPARE(shell->findChildren<QWidget*>("HomeMarketPage").size(), 1);
    QVERIFY(shell->findChildren<QWidget*>("HomeOverviewPage").isEmpty());
    shell->select("nowhere");
    QCOMPARE(shell->selectedId(), QString("overview"));
  }

  // A language change replaces the shell (back to overview) while a pushed
  // screen stays; a notification that changes nothing keeps the shell.
  void shellKey() {
    makeApp();
    desktop()->select("news");
    QPointer<QWidget> first = app->shell();
    ColorPref::instance().load();  // notifies, same convention
    L10n::instance().load();       // notifies, same language
    QCOMPARE(app->shell(), first.data());
    QCOMPARE(desktop()->selectedId(), QString("news"));

    auto pending = app->pushNamed("/forgot-password");
    L10n::instance().setCode("en");
    QVERIFY(app->shell() != first.data());
    QCOMPARE(app->shellKey(), QString("en|false"));
    QCOMPARE(desktop()->selectedId(), QString("overview"));
    QCOMPARE(desktop()->headerTitle(), QString("Overview"));
    QCOMPARE(app->topScreen()->objectName(), QString("ForgotPasswordPage"));
    QVERIFY(waitUntil([&] { return first.isNull(); }));

    await(ColorPref::instance().setRedUp(true));
    QCOMPARE(app->shellKey(), QString("en|true"));
    QCOMPARE(app->screens().size(), 1);
  }

  void adaptive_data() {
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    QTest::newRow("forced narrow") << true << 800 << "DesktopShell";
    QTest::newRow("narrow") << false << 999 << "ZrShell";
    QTest::newRow("threshold") << false << 1000 << "DesktopShell";
  }
  void adaptive() {
    QFETCH(bool, force);
    QFETCH(int, width);
    QFETCH(QString, shown);
    AdaptiveShell shell(force, [] { return new ZrShell("zh-CN|false"); }, "zh-CN|false");
    shell.resize(width, 700);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    QCOMPARE(shell.current()->objectName(), shown);
    // Crossing the threshold replaces one shell by the other.
    if (!force) {
      shell.resize(width < 1000 ? 1200 : 900, 700);
      QVERIFY(shell.current()->objectName() != shown);
    }
  }

  // Start: badge seed and profile refresh while logged in; none logged out.
  void startSequence_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("logged out") << false;
    QTest::newRow("logged in") << true;
  }
  void startSequence() {
    QFETCH(bool, loggedIn);
    auto calls = std::make_unique<FakeCalls>();
    CallBridge::install(calls.get());
    ChatApi::friendRequestCount().setValue(0);
    if (loggedIn) QVERIFY(logIn(server, "tok-1", 7));
    server.clearRequests();
    makeApp();
    QCOMPARE(calls->ringtoneStarts, 1);
    if (loggedIn) {
      QVERIFY(waitUntil([&] { return ChatApi::friendRequestCount().value() == 2; }));
      QVERIFY(waitUntil([&] { return !server.requests("GET", "/api/auth/me").isEmpty(); }));
    } else {
      QTest::qWait(100);
      QCOMPARE(ChatApi::friendRequestCount().value(), 0);
      QVERIFY(server.requests("GET", "/api/chat/friends/requests").isEmpty());
    }
  }

  // Socket events and what the shell shows for them.
  void events_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<QString>("notice");  // expected notice text; empty: none
    QTest::addColumn<int>("localShown");  // PushService.showLocal calls
    QTest::addColumn<int>("walletRefresh");
    QTest::addColumn<int>("friendDelta");
    QTest::addColumn<bool>("switchesOff");
    QTest::newRow("deposit en")
        << "en" << QJsonObject{{"type", "deposit_credited"}, {"amount", "100.5"}, {"network", "trc20"}}
        << "100.5 USDT (TRC20) credited to principal account" << 1 << 1 << 0 << false;
    QTest::newRow("deposit numeric amount")
        << "en" << QJsonObject{{"type", "deposit_credited"}, {"amount", 25}, {"network", "bep20"}}
        << "25 USDT (BEP20) credited to principal account" << 1 << 1 << 0 << false;
    QTest::newRow("local notify")
        << "zh-CN" << QJsonObject{{"type", "local_notify"}, {"title", "T"}, {"body", "B"}} << ""
        << 1 << 0 << 0 << false;
    QTest::newRow("local notify without title")
        << "zh-CN" << QJsonObject{{"type", "local_notify"}, {"body", "B"}} << "" << 0 << 0 << 0
        << false;
    QTest::newRow("message")
        << "zh-CN"
        << QJsonObject{{"type", "message"},
                       {"message", QJsonObject{{"msg_type", "image"}, {"sender", QJsonObject{{"username", "bo"}}}}}}
        << "" << 1 << 0 << 0 << false;
    QTest::newRow("message, switches off")
        << "zh-CN" << QJsonObject{{"type", "message"}, {"message", QJsonObject{{"content", "hi"}}}}
        << "" << 0 << 0 << 0 << true;
    QTest::newRow("friend request")
        << "en" << QJsonObject{{"type", "friend_request"}, {"from_user", QJsonObject{{"username", "bob"}}}}
        << "bob sent you a friend request" << 1 << 0 << 1 << false;
    QTest::newRow("friend request without user")
        << "zh-CN" << QJsonObject{{"type", "friend_request"}, {"from_user", "x"}}
        << zr::tr("friend_request_body").replace("{name}", "对方") << 1 << 0 << 1 << false;
    QTest::newRow("unknown") << "zh-CN" << QJsonObject{{"type", "whatever"}} << "" << 0 << 0 << 0
                             << false;
  }
  void events() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, event);
    QFETCH(QString, notice);
    QFETCH(int, localShown);
    QFETCH(int, walletRefresh);
    QFETCH(int, friendDelta);
    QFETCH(bool, switchesOff);
    L10n::instance().setCode(lang);
    if (switchesOff) {
      await(NotifyPref::instance().setMarket(false));
      await(NotifyPref::instance().setNotice(false));
    }
    makeApp();
    logInAndConnect();
    test::FakePlugins notifications;
    notifications.install({LocalNotifications::channelName});
    const int friendsBefore = ChatApi::friendRequestCount().value();
    QSignalSpy wallet(&WalletRefresh::instance(), &WalletRefresh::changed);
    QSignalSpy received(&ChatWs::instance(), &ChatWs::events);
    ws->sendToLast(frame(event));
    QVERIFY(waitUntil([&] { return received.count() == 1; }));
    QTest::qWait(20);
    QCOMPARE(int(notifications.calls.size()), localShown);
    QCOMPARE(wallet.count(), walletRefresh);
    QCOMPARE(ChatApi::friendRequestCount().value() - friendsBefore, friendDelta);
    const auto shown = notices(app.get());
    if (notice.isEmpty()) {
      QVERIFY(shown.isEmpty());
    } else {
      QCOMPARE(shown.size(), 1);
      QCOMPARE(shown.first()->text(), notice);
      const bool sticky = event["type"] == "friend_request";
      QCOMPARE(shown.first()->durationMs(), sticky ? 0 : 4000);
      QCOMPARE(shown.first()->actionButton() != nullptr, sticky);
    }
    await(NotifyPref::instance().setMarket(true));
    await(NotifyPref::instance().setNotice(true));
  }

  // The texts of the local notifications the shell raises: what the
  // notifications channel receives ("title|body"), one line per call.
  void notificationTexts_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<bool>("market");  // NotifyPref switches
    QTest::addColumn<bool>("notice");
    QTest::addColumn<QStringList>("shown");
    auto message = [](const QJsonObject& m) { return QJsonObject{{"type", "message"}, {"message", m}}; };
    const QJsonObject nick{{"nickname", "Nico"}, {"username", "nico9"}};
    const QJsonObject user{{"username", "nico9"}};
    QTest::newRow("text, nickname") << "zh-CN" << message({{"content", "hi"}, {"sender", nick}})
                                    << true << true << QStringList{"Nico|hi"};
    QTest::newRow("text, user name only")
        << "zh-CN" << message({{"msg_type", "text"}, {"content", "hi"}, {"sender", user}}) << true
        << true << QStringList{"nico9|hi"};
    QTest::newRow("empty nickname falls to user name")
        << "zh-CN"
        << message({{"content", "hi"}, {"sender", QJsonObject{{"nickname", ""}, {"username", "u2"}}}})
        << true << true << QStringList{"u2|hi"};
    QTest::newRow("no sender object: the message's own names")
        << "zh-CN" << message({{"content", "yo"}, {"username", "self"}}) << true << true
        << QStringList{"self|yo"};
    QTest::newRow("no sender name") << "zh-CN" << message({{"content", "hi"}, {"sender", QJsonObject{}}})
                                    << true << true << QStringList{"对方|hi"};
    QTest::newRow("no sender name, en")
        << "en" << message({{"content", "hi"}, {"sender", "x"}}) << true << true
        << QStringList{"Peer|hi"};
    QTest::newRow("image") << "zh-CN" << message({{"msg_type", "image"}, {"content", "/u/1.png"}, {"sender", nick}})
                           << true << true << QStringList{"Nico|[图片]"};
    QTest::newRow("audio") << "zh-CN" << message({{"msg_type", "audio"}, {"sender", nick}}) << true
                           << true << QStringList{"Nico|[语音]"};
    QTest::newRow("video, en") << "en" << message({{"msg_type", "video"}, {"sender", nick}}) << true
                               << true << QStringList{"Nico|[Video]"};
    QTest::newRow("other kind") << "zh-CN" << message({{"msg_type", "file"}, {"sender", nick}})
                                << true << true << QStringList{"Nico|[file]"};
    QTest::newRow("market switch alone") << "zh-CN" << message({{"content", "hi"}, {"sender", nick}})
                                         << true << false << QStringList{"Nico|hi"};
    QTest::newRow("notice switch alone") << "zh-CN" << message({{"content", "hi"}, {"sender", nick}})
                                         << false << true << QStringList{"Nico|hi"};
    QTest::newRow("both switches off") << "zh-CN" << message({{"content", "hi"}, {"sender", nick}})
                                       << false << false << QStringList{};
    QTest::newRow("local notify") << "zh-CN"
                                  << QJsonObject{{"type", "local_notify"}, {"title", "T"}, {"body", "B"}}
                                  << false << false << QStringList{"T|B"};
    QTest::newRow("local notify, numbers, no body")
        << "zh-CN" << QJsonObject{{"type", "local_notify"}, {"title", 12}} << true << true
        << QStringList{"12|"};
    QTest::newRow("local notify without title")
        << "zh-CN" << QJsonObject{{"type", "local_notify"}, {"body", "B"}} << true << true
        << QStringList{};
    QTest::newRow("deposit") << "zh-CN"
                             << QJsonObject{{"type", "deposit_credited"}, {"amount", "5"}, {"network", "erc20"}}
                             << true << true << QStringList{"充值到账|5 USDT (ERC20) 已入账本金账户"};
    QTest::newRow("friend request, en")
        << "en" << QJsonObject{{"type", "friend_request"}, {"from_user", QJsonObject{{"username", "bob"}}}}
        << true << true << QStringList{"New Friends|bob sent you a friend request"};
    QTest::newRow("friend request without name")
        << "zh-CN" << QJsonObject{{"type", "friend_request"}} << true << true
        << QStringList{"新的朋友|对方 请求添加你为好友"};
  }
  void notificationTexts() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, event);
    QFETCH(bool, market);
    QFETCH(bool, notice);
    QFETCH(QStringList, shown);
    L10n::instance().setCode(lang);
    await(NotifyPref::instance().setMarket(market));
    await(NotifyPref::instance().setNotice(notice));
    makeApp();
    logInAndConnect();
    test::FakePlugins notifications;
    notifications.install({LocalNotifications::channelName});
    QSignalSpy received(&ChatWs::instance(), &ChatWs::events);
    ws->sendToLast(frame(event));
    QVERIFY(waitUntil([&] { return received.count() == 1; }));
    QTest::qWait(20);
    QStringList texts;
    for (const auto& call : notifications.calls) {
      QCOMPARE(call.method, QString("show"));
      const QVariantMap args = call.arguments.toMap();
      texts << args.value("title").toString() + "|" + args.value("body").toString();
    }
    QCOMPARE(texts, shown);
    await(NotifyPref::instance().setMarket(true));
    await(NotifyPref::instance().setNotice(true));
  }

  // The caller's id of an invitation: a whole number, or a numeric text;
  // anything else, a number outside the 64-bit range included, reads as 0.
  void callerIds_data() {
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QString>("ring");
    QTest::newRow("number") << QJsonValue(42) << "c9/42/eve";
    QTest::newRow("text") << QJsonValue(" 43 ") << "c9/43/eve";
    QTest::newRow("fraction") << QJsonValue(7.5) << "c9/0/eve";
    QTest::newRow("above 2^63") << QJsonValue(1e30) << "c9/0/eve";
    QTest::newRow("below -2^63") << QJsonValue(-1e19) << "c9/0/eve";
    QTest::newRow("2^63 exactly") << QJsonValue(9223372036854775808.0) << "c9/0/eve";
    QTest::newRow("missing") << QJsonValue() << "c9/0/eve";
  }
  void callerIds() {
    QFETCH(QJsonValue, id);
    QFETCH(QString, ring);
    FakeCalls calls;
    calls.id = QString("busy");  // under way: the engine declines, no screen opens
    calls.ph = CallBridge::Phase::connected;
    CallBridge::install(&calls);
    makeApp();
    logInAndConnect();
    QJsonObject from{{"username", "eve"}};
    if (!id.isUndefined()) from["id"] = id;
    ws->sendToLast(frame({{"type", "call_invite"}, {"call_id", "c9"}, {"from_user", from}}));
    QVERIFY(waitUntil([&] { return calls.rings.size() == 1; }));
    QCOMPARE(calls.rings.first(), ring);
  }

  // The friend-request notice's action opens the chat entry.
  void friendNoticeOpensChat() {
    L10n::instance().setCode("en");
    makeApp();
    logInAndConnect();
    ws->sendToLast(frame({{"type", "friend_request"}, {"from_user", QJsonObject{{"username", "bob"}}}}));
    QVERIFY(waitUntil([&] { return notices(app.get()).size() == 1; }));
    auto* action = qobject_cast<QPushButton*>(notices(app.get()).first()->actionButton());
    QCOMPARE(action->text(), QString("View"));
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(desktop()->selectedId(), QString("chat"));
    QCOMPARE(desktop()->headerTitle(), QString("Chat"));
    QVERIFY(waitUntil([&] { return notices(app.get()).isEmpty(); }));
  }

  // A forced logout: socket closed, logged out, screens above the shell
  // removed, the login screen opened above it, the reason shown for 4 s.
  void forcedLogout_data() {
    QTest::addColumn<QJsonValue>("reason");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with reason") << QJsonValue("kicked by admin") << "kicked by admin";
    QTest::newRow("without reason") << QJsonValue() << "账号已在其它设备登录";
  }
  void forcedLogout() {
    QFETCH(QJsonValue, reason);
    QFETCH(QString, shown);
    makeApp();
    logInAndConnect();
    QPointer<QWidget> shell = app->shell();
    auto a = app->pushNamed("/forgot-password");
    QCOMPARE(app->screens().size(), 1);
    showToast(app.get(), "an earlier notice");
    QJsonObject event{{"type", "force_logout"}};
    if (!reason.isUndefined()) event["reason"] = reason;
    ws->sendToLast(frame(event));
    QVERIFY(waitUntil([&] { return app->screens().size() == 1 &&
                                   app->topScreen()->objectName() == "LoginPage"; }));
    QVERIFY(!ChatWs::instance().connected());
    QVERIFY(waitUntil([&] { return !AuthStore::instance().token(); }));
    QCOMPARE(app->shell(), shell.data());
    const auto n = notices(app.get());
    QCOMPARE(n.size(), 1);
    QCOMPARE(n.first()->text(), shown);
    QCOMPARE(n.first()->durationMs(), 4000);
    QVERIFY(waitUntil([&] { return ws->openCount() == 0; }));
  }

  // Incoming calls through the call engine seam.
  void incomingCall() {
    FakeCalls calls;
    CallBridge::install(&calls);
    makeApp();
    logInAndConnect();
    ShellWiring* wiring = desktop()->wiring();
    const QJsonObject invite{{"type", "call_invite"}, {"call_id", "c1"},
                             {"from_user", QJsonObject{{"id", "42"}, {"username", "eve"}}}};
    ws->sendToLast(frame(invite));
    QVERIFY(waitUntil([&] { return app->topScreen() && app->topScreen()->objectName() == "CallPage"; }));
    QCOMPARE(calls.rings, QStringList{"c1/42/eve"});
    ws->sendToLast(frame(invite));  // again for the same call: no second screen
    QVERIFY(waitUntil([&] { return calls.rings.size() == 2; }));
    QCOMPARE(app->screens().size(), 1);
    QCOMPARE(calls.pagesMade, 1);

    // The user closes the screen of the connected call: not reopened.
    calls.set(QString("c1"), CallBridge::Phase::connected);
    app->pop(app->topScreen());
    QVERIFY(waitUntil([&] { return !wiring->callScreenOpen(); }));
    QCOMPARE(wiring->closedCallId(), std::optional<QString>("c1"));
    calls.set(QString("c1"), CallBridge::Phase::connected);
    QVERIFY(app->screens().isEmpty());
    // The mini bar opens it again; the call's end closes it.
    calls.miniBarTap();
    QCOMPARE(app->topScreen()->objectName(), QString("CallPage"));
    calls.set(std::nullopt, CallBridge::Phase::idle);
    QVERIFY(waitUntil([&] { return app->screens().isEmpty(); }));
    QVERIFY(!wiring->callScreenOpen());

    // An invitation without a call id or caller object is ignored.
    ws->sendToLast(frame({{"type", "call_invite"}, {"from_user", QJsonObject{{"id", 1}}}}));
    ws->sendToLast(frame({{"type", "call_invite"}, {"call_id", "c2"}, {"from_user", "x"}}));
    QTest::qWait(100);
    QCOMPARE(calls.rings.size(), 2);

    // Call notices: 3 seconds, then cleared.
    calls.pending = "Call ended";
    emit calls.noticeChanged();
    QCOMPARE(notices(app.get()).first()->text(), QString("Call ended"));
    QCOMPARE(notices(app.get()).first()->durationMs(), 3000);
    QVERIFY(calls.pending.isEmpty());
  }

  // An invite link recognised while the shell is shown: a 4-second notice;
  // a replaced shell no longer reacts.
  void inviteCode() {
    L10n::instance().setCode("en");
    makeApp();
    QVERIFY(InviteLinkStore::instance().handleUri(QString("zerano://invite?invite=ab12")));
    QCOMPARE(notices(app.get()).size(), 1);
    QCOMPARE(notices(app.get()).first()->text(), zr::tr("invite_recognized"));
    QCOMPARE(notices(app.get()).first()->durationMs(), 4000);
    QCOMPARE(InviteLinkStore::instance().consume(), std::optional<QString>("AB12"));
  }
};

QTEST_MAIN(TestDesktopShell)
#include "test_desktop_shell.moc"
