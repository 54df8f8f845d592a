// The AI chat screen against the fake back-end: streamed answers growing the
// bubble, stop, refusals, the stored history, the access strip, the locked
// card and the membership purchase (also from the profile screen).
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/tr.h"
#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/routes.h"
#include "frame/screens_registry.h"
#include "pages/account/profile_page.h"
#include "pages/ai/ai_membership.h"
#include "pages/ai/home_ai_page.h"
#include "screen_host.h"
#include "services/ai/ai_api.h"
#include "testing/home_ai_page_testing.h"
#include "ui/login_gate.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// Builds one event line the way the chat stream sends it: line("part") gives data:
// {"delta":"part"} and one newline. Compact JSON matters, because an indented object would spread
// over several lines and break the one-event-per-line form.
QByteArray line(const QString& delta) {
  return "data: " + QJsonDocument(QJsonObject{{"delta", delta}}).toJson(QJsonDocument::Compact) + "\n";
}

// The number in each pair is the pause in milliseconds before that piece goes out, so a test sets
// up its own time windows, such as a long pause before the end mark that keeps the page busy while
// it is checked.
Answer stream(const QList<QPair<int, QByteArray>>& pieces) {
  Answer a;
  a.chunks = pieces;
  a.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream"));
  return a;
}

// A whole answer in one piece without a pause, the delta and the end mark together. quick("")
// still sends a well-formed delta with empty text, which is how failures() gets an answer that
// ends without content.
Answer quick(const QString& text) { return stream({{0, line(text) + "data: [DONE]\n"}}); }

// used_today is worked out from remaining so that the two add up to the limit of 5: trial(3) has 2
// used, trial(0) has 5. With active false the record stands for a locked user, whatever remains.
QJsonObject trial(int remaining, bool active = true) {
  return QJsonObject{{"enabled", true}, {"active", active},     {"source", "trial"},
                     {"daily_limit", 5}, {"used_today", 5 - remaining}, {"remaining", remaining},
                     {"member_price", "19"}, {"member_days", 30}};
}

QString stored(const QString& key) { return Prefs::getString(key); }

// A missing key or text that is not a JSON array comes back as an empty array, so a size check on
// the result also covers the case that nothing was saved.
QJsonArray storedList(const QString& key) {
  return QJsonDocument::fromJson(stored(key).toUtf8()).array();
}

AiAccess rec(const QJsonObject& o) { return AiAccess::fromJson(o); }

// Runs the purchase flow; its result lands in *out.
QCoro::Task<void> purchaseInto(QWidget* context, std::optional<AiAccess> access,
                               std::optional<PurchaseResult>* out) {
  *out = co_await showMemberPurchase(context, access);
}

}  // namespace

// One fake server, one store and one data folder serve all the cases, and init() brings language,
// access record, stored chats, login and request log back to a known state before each row. A test
// then registers its own answer for the chat or purchase route, opens a screen in a ScreenHost and
// waits for state with waitUntil instead of assuming timing. Tests that log out rely on init() to
// log the next one in.
class TestHomeAiPage : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  // Held by pointer so that the folder is made as the first step of initTestCase() and not while
  // the test object is constructed; it then stays until the object is destroyed.
  std::unique_ptr<TempDataDir> data;
  // The access handler reads this field at each request. Assigning it therefore changes what the
  // next load returns, without registering the route again; refusals() uses this to switch the
  // state between opening the page and the reload.
  QJsonObject access = trial(3);

  // Clears the request log before the page exists, so later counts start with this page's own
  // first load. It then waits in two steps, for the request to reach the server and for the page
  // to have taken in the record, because tests read the access state straight away.
  HomeAiPage* open(ScreenHost& host) {
    server.clearRequests();
    auto* page = host.push(new HomeAiPage);
    waitUntil([&] { return !server.requests("GET", "/api/ai/access").isEmpty(); });
    waitUntil([&] { return page->access().has_value(); }, 1000);
    return page;
  }
  // Counts since the last clearRequests(), which both init() and open() call. Tests compare it
  // with a number taken earlier instead of a fixed one, since opening a screen already loads the
  // access.
  int accessLoads() const { return int(server.requests("GET", "/api/ai/access").size()); }

 private slots:
  // The order counts: the server must be started before its base URL can go into the environment,
  // and the URL must be there before a screen or the login sends its first request.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.onPrefix("DELETE", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    // Registered with a function and not a fixed answer, so the reply is built from the current
    // access field on each call.
    server.on("GET", "/api/ai/access", [this](const RecordedRequest&) { return Answer::json(access); });
    Routes::setLoggedInCheck([] { return AuthStore::instance().token().has_value(); });
    registerScreens();
  }
  void init() {
    L10n::instance().setCode("en");
    access = trial(3);
    // User 7 is the one logged in below, so this is the chat the tests read. The key ending in 0
    // is cleared as well because the logout tests check that nothing was saved under it.
    Prefs::remove("ai_chat_7");
    Prefs::remove("ai_chat_0");
    // Runs after a test that ended logged out, and does nothing otherwise. The log is cleared
    // after it so that the login's own requests are not counted.
    if (!AuthStore::instance().isLoggedIn()) QVERIFY(logIn(server, "tok-1", 7));
    server.clearRequests();
  }

  // The answer grows piece by piece, "**" pieces bold; mid-stream shots.
  void streamGrowsBubble_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  // Follows one answer through its stages: the waiting text, the first piece, both pieces while
  // still busy, and the finished and stored state. The pauses of 100, 300 and 3000 ms give each
  // stage time to be seen.
  void streamGrowsBubble() {
    QFETCH(QString, lang);
    // Must come before the quick questions and the expected texts are fetched, since both are
    // looked up in the current language.
    L10n::instance().setCode(lang);
    const bool zh = lang == "zh-CN";
    const QString p1 = zh ? QStringLiteral("**BTC** 在 64,000 美元上方整理，") : "**BTC** holds above $64,000, ";
    const QString p2 = zh ? QStringLiteral("资金费率小幅为正。**关键支撑** 62,800。")
                          : "funding is mildly positive. **Key support** sits at 62,800.";
    // The second line is cut after 15 bytes, which is exactly data: {"delta": with the value still
    // to come. Neither half can be parsed alone, so the text appears only if the reader keeps the
    // first half until the line is complete.
    const QByteArray l2 = line(p2);
    server.on("POST", "/api/ai/market-chat",
              stream({{100, line(p1)}, {300, l2.left(15)}, {0, l2.mid(15)}, {3000, "data: [DONE]\n"}}));
    ScreenHost host;
    auto* page = open(host);
    const QString q = HomeAiPage::Testing::quicks()[1];
    auto sending = HomeAiPage::Testing::send(*page, q);
    // Checked with no wait in between: sending has to mark the page busy and add both messages
    // before it first gives up control, or a second tap could start another question.
    QVERIFY(page->busy());
    // The question and an empty assistant message that the pieces will be added to. While that
    // message has no content its bubble shows the thinking text, although the content itself stays
    // empty.
    QCOMPARE(page->messages().size(), 2);
    QCOMPARE(page->bubbleText(1), zr::tr("ai_thinking"));
    QCOMPARE(page->sendButton()->text(), zr::tr("ai_stop"));
    // Asks for exactly the first piece, so the state has to be caught in the 300 ms before the
    // second one starts to arrive.
    QVERIFY(waitUntil([&] { return page->messages().last().content == p1; }));
    // The message keeps the raw text with its "**" marks, while the bubble shows it without them.
    QCOMPARE(page->bubbleText(1), QString(p1).remove("**"));
    QVERIFY(waitUntil([&] { return page->messages().last().content == p1 + p2; }));
    QVERIFY(page->busy());
    QTest::qWait(30);
    host.screenshot(QStringLiteral("ai_chat_streaming_%1").arg(lang));
    // The limit has to be longer than the 3000 ms pause before the end mark, otherwise a correct
    // run would time out.
    QVERIFY(waitUntil([&] { return !page->busy(); }, 6000));
    QCOMPARE(page->sendButton()->text(), zr::tr("ai_send"));
    QCOMPARE(storedList("ai_chat_7").size(), 2);
    // The stored answer still has its "**" marks, so a restored chat can be formatted again in the
    // same way as the live one.
    QCOMPARE(storedList("ai_chat_7")[1].toObject().value("content").toString(), p1 + p2);
  }

  // Inside the desktop shell, mid-stream.
  void inDesktopShell_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  // Runs the whole application instead of a single screen host, to see the chat laid out next to
  // the desktop navigation while an answer is still coming in.
  void inDesktopShell() {
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    const bool zh = lang == "zh-CN";
    const QString first = zh ? QStringLiteral("市场速览：**BTC** 站稳 **64,000 美元** 上方。")
                             : QStringLiteral("Market snapshot: **BTC** is holding above **$64,000**. ");
    const QString second = zh ? QStringLiteral("资金费率小幅为正。") : QStringLiteral("Funding is mildly positive.");
    server.on("POST", "/api/ai/market-chat",
              stream({{50, line(first)}, {100, line(second)}, {4000, "data: [DONE]\n"}}));
    std::unique_ptr<ZeranoApp> app(createZeranoApp());
    app->resize(1280, 800);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    // The window is 1280 wide, where the adaptive shell is expected to show its desktop form.
    // Another shell makes the cast give null, and the check below ends the test before the pointer
    // is used.
    auto* shell = qobject_cast<DesktopShell*>(qobject_cast<AdaptiveShell*>(app->shell())->current());
    QVERIFY(shell);
    shell->select("ai");
    HomeAiPage* page = nullptr;
    // The page is looked up again until it exists, because selecting the tab need not create it at
    // once. The assignment inside the condition leaves the pointer ready for the steps below.
    QVERIFY(waitUntil([&] { return (page = app->findChild<HomeAiPage*>()) != nullptr; }));
    QVERIFY(waitUntil([&] { return page->access().has_value(); }));
    const QString question = HomeAiPage::Testing::quicks()[0];
    auto sending = HomeAiPage::Testing::send(*page, question);
    // Ending with the second text means both pieces have arrived. The 4000 ms before the end mark
    // then leave room for the picture to be taken mid-stream.
    QVERIFY(waitUntil([&] { return page->messages().last().content.endsWith(second); }));
    QTest::qWait(50);
    QDir().mkpath(QStringLiteral(ZR_SCREENSHOT_DIR));
    QVERIFY(app->grab().save(QStringLiteral(ZR_SCREENSHOT_DIR "/ai_chat_desktop_%1.png").arg(lang)));
    // Ends the answer without sitting out the long pause, and waits until the page is idle before
    // the application is destroyed.
    page->stop();
    QVERIFY(waitUntil([&] { return !page->busy(); }));
  }

  void stop_data() {
    QTest::addColumn<bool>("afterFirst");
    QTest::newRow("before the first piece") << false;
    QTest::newRow("after the first piece") << true;
  }
  void stop() {
    QFETCH(bool, afterFirst);
    // The first pause decides the case: 0 lets "part" through at once, while 3000 keeps the answer
    // empty until the stop. The second piece is 3000 ms later in both, so "rest" must not show up.
    server.on("POST", "/api/ai/market-chat",
              stream({{afterFirst ? 0 : 3000, line("part")}, {3000, line("rest")}, {0, "data: [DONE]\n"}}));
    ScreenHost host;
    auto* page = open(host);
    // The blanks around the question test the trimming: the field is emptied, and the message
    // holds "why?" without them.
    page->input()->setPlainText("  why?  ");
    tap(page->sendButton());
    QCOMPARE(page->input()->toPlainText(), QString());
    QCOMPARE(page->messages()[0].content, QString("why?"));
    // The other branch waits until the server has the request, so the stop hits a call that is
    // under way and not one still waiting to be sent.
    if (afterFirst) QVERIFY(waitUntil([&] { return page->messages().last().content == "part"; }));
    else QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/ai/market-chat").isEmpty(); }));
    tap(page->sendButton());  // the stop button
    // The limit of 1000 ms is shorter than the 3000 ms pause in the stream, so the page can only
    // become idle in time through the stop, not because the answer ran out.
    QVERIFY(waitUntil([&] { return !page->busy(); }, 1000));
    // A stop keeps what has arrived and adds nothing. Before the first piece the content stays
    // empty, with neither the thinking text nor the empty-answer text of failures() in its place.
    QCOMPARE(page->messages().last().content, afterFirst ? QString("part") : QString());
    QCOMPARE(page->bubbleText(1), afterFirst ? QString("part") : QString());
    QCOMPARE(storedList("ai_chat_7")[1].toObject().value("content").toString(),
             afterFirst ? QString("part") : QString());
  }

  void failures_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("shown");
    // An expected text starting with "@" names a translation key and is looked up inside the test.
    // Qt Test runs the data function before init(), so a translation made here would use the
    // language the previous test left behind.
    QTest::newRow("empty answer") << quick("") << "@ai_empty_reply";
    QTest::newRow("500 detail") << Answer::json(QJsonObject{{"detail", "model down"}}, 500)
                                << "(Connection failed: model down)";
    // Without a detail in the body the text falls back to a general one with the status code. It
    // is written out here because it stays the same when the screen is in English.
    QTest::newRow("500 empty body") << Answer::empty(500)
                                    << QStringLiteral("(Connection failed: 请求失败 (500))");
    Answer dropped;
    // The connection breaks with no status and no body, so there is nothing from the server to
    // quote and the text says "network".
    dropped.drop = true;
    QTest::newRow("connection dropped") << dropped << "(Connection failed: network)";
  }
  void failures() {
    QFETCH(Answer, answer);
    QFETCH(QString, shown);
    if (shown.startsWith('@')) shown = zr::tr(shown.mid(1));
    server.on("POST", "/api/ai/market-chat", answer);
    ScreenHost host;
    auto* page = open(host);
    auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("q"));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // The failure text fills the waiting assistant message instead of adding a third one, so the
    // question and its outcome stay a pair.
    QCOMPARE(page->messages().size(), 2);
    QCOMPARE(page->messages().last().content, shown);
    QCOMPARE(page->bubbleText(1), shown);
  }

  // 402 and 429 take the question back, reload the access and say why.
  void refusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("locked");
    QTest::newRow("402 locked") << 402 << "ai_locked_title" << true;
    QTest::newRow("429 quota") << 429 << "ai_quota_exceeded" << false;
  }
  void refusals() {
    QFETCH(int, status);
    QFETCH(QString, notice);
    QFETCH(bool, locked);
    // One earlier exchange is stored so that taking the question back can be told apart from
    // clearing the chat: after the refusal "a" and "b" must still be there.
    Prefs::setString("ai_chat_7", R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"}])");
    server.on("POST", "/api/ai/market-chat", Answer::json(QJsonObject{{"detail", "no"}}, status));
    ScreenHost host;
    auto* page = open(host);
    const int loads = accessLoads();
    // Changed after the page has opened with trial(3). Had it been set before, the 402 row would
    // start out locked, and the test could not show that the reload brings up the card.
    access = locked ? trial(0, false) : trial(0);
    auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("q"));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // Back to the two stored messages: both the new question and its waiting assistant message are
    // gone.
    QCOMPARE(page->messages().size(), 2);
    QCOMPARE(page->messages().last().content, QString("b"));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr(notice); }));
    QCOMPARE(host.noticeColor(), QColor::fromRgba(0xFF32353C));
    QVERIFY(accessLoads() > loads);
    // Comparing with locked covers both rows in one line: the card has to appear after a 402 and
    // must not be there after a 429, where the input stays in place.
    QVERIFY(waitUntil([&] { return (page->findChild<AiLockedCard*>() != nullptr) == locked; }));
    QCOMPARE(page->input()->isVisibleTo(page), !locked);
    if (locked) {
      QTest::qWait(50);
      host.screenshot("ai_locked_card_en");
      // Quick questions still go out while locked (the back-end refuses).
    }
  }

  void lockedCardZh() {
    L10n::instance().setCode("zh-CN");
    // Set before open(), so the page is locked from its first load, unlike in refusals() where the
    // lock arrives with the reload.
    access = trial(0, false);
    ScreenHost host;
    auto* page = open(host);
    QVERIFY(waitUntil([&] { return page->findChild<AiLockedCard*>() != nullptr; }));
    QTest::qWait(50);
    host.screenshot("ai_locked_card_zh-CN");
    // A quick chip sends even while locked.
    server.on("POST", "/api/ai/market-chat", Answer::json(QJsonObject{{"detail", "locked"}}, 402));
    QPushButton* chip = page->findChild<QPushButton*>("aiQuick");
    QVERIFY(chip);
    tap(chip);
    // Waiting for the request first matters, because the page is also idle before the tap has had
    // an effect, and the next check alone could pass too early.
    QVERIFY(waitUntil([&] { return server.requests("POST", "/api/ai/market-chat").size() == 1; }));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("ai_locked_title"); }));
  }

  // "&" in a chip's text is a character, not a shortcut mark: the chip shows
  // "Fear & Greed" and sends the question as written.
  void ampersandChip() {
    L10n::instance().setCode("en");
    ScreenHost host;
    auto* page = open(host);
    QPushButton* fearGreed = nullptr;
    // The chips share one object name, so the right one is found by its accessible name, which
    // holds the plain question. The visible text has its "&" doubled and would not match.
    for (QPushButton* chip : page->findChildren<QPushButton*>("aiQuick"))
      if (chip->accessibleName() == zr::tr("ai_q4")) fearGreed = chip;
    QVERIFY(fearGreed);
    // Guards the test itself: if the translation lost its "&", the checks below would pass without
    // testing anything.
    QVERIFY(zr::tr("ai_q4").contains(" & "));
    // A single "&" in a button text makes Qt underline the next character and bind it to Alt.
    // Doubled, it is drawn as one "&" and gives no shortcut, so the sequence is empty.
    QVERIFY(QKeySequence::mnemonic(fearGreed->text()).isEmpty());
    QCOMPARE(QString(fearGreed->text()).replace("&&", "&"), zr::tr("ai_q4"));
    host.screenshot("ai_chips_ampersand_en");
    server.on("POST", "/api/ai/market-chat", quick("ok"));
    tap(fearGreed);
    // The second half is needed because a page that has not started sending is idle too.
    QVERIFY(waitUntil([&] { return !page->busy() && !page->messages().isEmpty(); }));
    QCOMPARE(page->messages().first().content, zr::tr("ai_q4"));
  }

  // Stored history: 50 kept, 10 sent, bad elements skipped, restored first.
  void history() {
    // The contents are the numbers 0 to 49, so each message tells its own position and the checks
    // below can name the exact place where the list was cut.
    QJsonArray fifty;
    for (int i = 0; i < 50; ++i)
      fifty.append(QJsonObject{{"role", i % 2 ? "assistant" : "user"}, {"content", QString::number(i)}});
    Prefs::setString("ai_chat_7", QJsonDocument(fifty).toJson(QJsonDocument::Compact));
    server.on("POST", "/api/ai/market-chat", quick("ok"));
    ScreenHost host;
    auto* page = open(host);
    QCOMPARE(page->messages().size(), 50);
    for (int n = 0; n < 5; ++n) {
      auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("q%1").arg(n));
      // Each answer has to finish before the next question is sent, so that the history of a
      // request includes the complete exchange before it.
      QVERIFY(waitUntil([&] { return !page->busy(); }));
    }
    // Five questions with five answers join the 50 restored ones. The page keeps all 60, while the
    // store keeps the last 50, so 0 to 9 drop out and "10" comes first.
    QCOMPARE(page->messages().size(), 60);
    const QJsonArray kept = storedList("ai_chat_7");
    QCOMPARE(kept.size(), 50);
    QCOMPARE(kept.first().toObject().value("content").toString(), QString("10"));
    QCOMPARE(kept.last().toObject().value("content").toString(), QString("ok"));
    const auto sent = server.requests("POST", "/api/ai/market-chat");
    QCOMPARE(sent.size(), 5);
    // Before the last question the page held 58 messages. The last ten of them are "48", "49" and
    // the four exchanges q0 to q3 with their answers, which is why the list runs from "48" to
    // "ok".
    const QJsonArray hist = sent.last().json().toObject().value("history").toArray();
    QCOMPARE(hist.size(), 10);
    QCOMPARE(hist.first().toObject().value("content").toString(), QString("48"));
    QCOMPARE(hist.last().toObject().value("content").toString(), QString("ok"));
    // The question being asked travels in its own field. If it were in the history as well, the
    // model would be given it twice.
    QVERIFY(!hist.contains(QJsonObject{{"role", "user"}, {"content", "q4"}}));
    QCOMPARE(sent.last().json().toObject().value("message").toString(), QString("q4"));
  }

  void restoreSkipsBadItemsAndComesFirst() {
    // Four of the six elements are unusable: an unknown role, a content that is a number, an
    // element that is no object, and one without content. Each is skipped by itself, so "b" after
    // them still comes back.
    Prefs::setString("ai_chat_7",
                     R"([{"role":"user","content":"a"},{"role":"system","content":"x"},)"
                     R"({"role":"assistant","content":5},3,{"role":"assistant"},)"
                     R"({"role":"assistant","content":"b"}])");
    server.on("POST", "/api/ai/market-chat", quick("c"));
    ScreenHost host;
    // Uses push() and not open(), because open() waits for the access load and would hide the race
    // tested here, a question sent before the history has been restored.
    auto* page = host.push(new HomeAiPage);
    auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("q"));  // at once, before anything loaded
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    QStringList contents;
    for (const _Msg& m : page->messages()) contents << m.content;
    QCOMPARE(contents, (QStringList{"a", "b", "q", "c"}));
    const QJsonArray hist =
        server.requests("POST", "/api/ai/market-chat")[0].json().toObject().value("history").toArray();
    // "a" and "b" are in the request, so the restore was complete before the request was built and
    // not merely before the answer was shown.
    QCOMPARE(hist.size(), 2);
  }

  void blankQuestionSendsNothing() {
    ScreenHost host;
    auto* page = open(host);
    page->input()->setPlainText("   \n ");
    tap(page->sendButton());
    // Gives a request that should not exist time to reach the server; an immediate check of the
    // empty log would prove nothing.
    QTest::qWait(50);
    QCOMPARE(page->messages().size(), 0);
    // The blanks stay in the field, because a question that is not sent does not clear it.
    QCOMPARE(page->input()->toPlainText(), QString("   \n "));
    QVERIFY(server.requests("POST", "/api/ai/market-chat").isEmpty());
  }

  // A 401 during the answer logs out; the history stays with its user.
  void logoutDuringAnswerKeepsTheKey() {
    // After "half" the connection stays open for another 400 ms and then ends without the end
    // mark. The logout falls into that gap, while the answer is still running.
    server.on("POST", "/api/ai/market-chat", stream({{0, line("half")}, {400, QByteArray()}}));
    ScreenHost host;
    auto* page = open(host);
    QCOMPARE(page->historyKey(), QString("ai_chat_7"));
    auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("mine"));
    QVERIFY(waitUntil([&] { return page->messages().last().content == "half"; }));
    await(AuthStore::instance().logout());
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // By now nobody is logged in, so a key looked up at the time of saving would no longer be that
    // of user 7. The exchange has to be saved under the key that was valid when the question was
    // asked.
    QCOMPARE(storedList("ai_chat_7").size(), 2);
    QCOMPARE(storedList("ai_chat_7")[0].toObject().value("content").toString(), QString("mine"));
    QVERIFY(!Prefs::contains("ai_chat_0"));
  }
  void unauthorizedLogsOut() {
    server.on("POST", "/api/ai/market-chat", Answer::json(QJsonObject{{"detail", "expired"}}, 401));
    ScreenHost host;
    auto* page = open(host);
    auto sending = HomeAiPage::Testing::send(*page, QStringLiteral("mine"));
    QVERIFY(waitUntil([&] { return !page->busy(); }));
    // Has its own wait, since the page may become idle before the logout that the 401 sets off has
    // finished.
    QVERIFY(waitUntil([&] { return !AuthStore::instance().isLoggedIn(); }));
    QCOMPARE(page->messages().last().content, QString("(Connection failed: expired)"));
    QCOMPARE(storedList("ai_chat_7").size(), 2);
    QVERIFY(!Prefs::contains("ai_chat_0"));
  }

  void loggedOutShowsTheGate() {
    // Comes before the page is created, so that the page is built in its logged-out form with the
    // gate.
    logOut(server);
    ScreenHost host;
    auto* page = host.push(new HomeAiPage);
    QVERIFY(page->findChild<LoginGate*>());
    QCOMPARE(page->findChild<LoginGate*>()->featureName(), zr::tr("ai_title"));
    // Leaves time for an access request to show up, so that the empty log below means the
    // logged-out page really asked for nothing.
    QTest::qWait(50);
    QVERIFY(server.requests("GET", "/api/ai/access").isEmpty());
  }

  // An answer grown piece by piece (marks cut between pieces) looks exactly
  // like the same answer shown whole; so does a long one-paragraph answer,
  // also after the window changed width.
  void growingBubbleMatchesWhole_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");  // the window's width after the answer, 0: unchanged
    // The cuts fall in awkward places: inside a bold word, inside an amount, and between the two
    // stars of one mark ("*" and "*CPI**"). The last mark is never closed, so "more" is bold to
    // the end, and the typed <b> tags have to stay visible as text.
    const QStringList marks{"Market **B", "TC** holds", " above **$6", "4,000**. Watch *",
                            "*CPI** <b>today</b>.", " Then **more"};
    QTest::newRow("marks cut between pieces")
        << marks << QString("Market BTC holds above $64,000. Watch CPI <b>today</b>. Then more") << 0;
    QStringList longPieces;
    QString longText;
    // 160 rounds of two pieces make 320 updates of a single paragraph that wraps over many lines,
    // so small layout differences between growing and whole text can add up and show.
    for (int i = 0; i < 160; ++i) {
      longPieces << QStringLiteral("Funding stays **flat** at %1, ").arg(i) << QStringLiteral("depth holds. ");
      longText += QStringLiteral("Funding stays flat at %1, depth holds. ").arg(i);
    }
    QTest::newRow("long paragraph") << longPieces << longText << 0;
    QTest::newRow("long paragraph, then narrower") << longPieces << longText << 900;
  }

  void growingBubbleMatchesWhole() {
    QFETCH(QStringList, pieces);
    QFETCH(QString, text);
    QFETCH(int, width);
    // The stored assistant message is empty, which gives receive() a bubble to fill without a
    // request to the server.
    Prefs::setString("ai_chat_7", R"([{"role":"user","content":"q"},{"role":"assistant","content":""}])");
    ScreenHost host;
    auto* page = open(host);
    for (const QString& p : pieces) {
      HomeAiPage::Testing::receive(*page, p);
      // Lets the bubble update after each piece. Without it the pieces could be handled in one go,
      // and the growing itself would not be tested.
      QCoreApplication::processEvents();
    }
    if (width) {
      // Resized after the text has grown, so the grown bubble has to wrap its text again, while
      // the second page is given this width before it opens.
      host.app->resize(width, 800);
      QCoreApplication::processEvents();
    }
    QCOMPARE(page->bubbleText(1), text);
    QTest::qWait(30);
    const QImage grown = page->findChildren<QWidget*>("assistantBubble").last()->grab().toImage();

    QJsonArray whole{QJsonObject{{"role", "user"}, {"content", "q"}},
                     QJsonObject{{"role", "assistant"}, {"content", pieces.join("")}}};
    // Written once the first page has finished with its history, so that the second page restores
    // the joined pieces as one message.
    Prefs::setString("ai_chat_7", QJsonDocument(whole).toJson(QJsonDocument::Compact));
    ScreenHost host2;
    if (width) host2.app->resize(width, 800);
    auto* page2 = open(host2);
    QTest::qWait(30);
    const QImage shown = page2->findChildren<QWidget*>("assistantBubble").last()->grab().toImage();
    // The size is compared first because QCOMPARE prints both values on failure, whereas the pixel
    // check below can only say that the pictures differ.
    QCOMPARE(grown.size(), shown.size());
    QVERIFY(grown == shown);
  }

  void mdLite_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");  // bold ones in [brackets]
    QTest::newRow("two bold words") << "a **b** c **d**" << QStringList{"a ", "[b]", " c ", "[d]"};
    // Counting the pieces between the marks from 0, the odd ones are bold: "x " is 0, "a" is 1, "
    // y " is 2 and "z w" is 3. The last has no closing mark and is bold up to the end.
    QTest::newRow("odd marks: rest bold") << "x **a** y **z w" << QStringList{"x ", "[a]", " y ", "[z w]"};
    // The two marks leave empty pieces 0 and 1, and "a" is piece 2. Empty pieces are left out of
    // the result but still count, so "a" is plain and not bold.
    QTest::newRow("empty pieces dropped") << "****a" << QStringList{"a"};
    QTest::newRow("no marks") << "plain" << QStringList{"plain"};
  }
  void mdLite() {
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QStringList got;
    for (const auto& [piece, bold] : HomeAiPage::Testing::mdLiteParts(text))
      got << (bold ? "[" + piece + "]" : piece);
    QCOMPARE(got, pieces);
  }
  // The text of an answer must not act as markup, so its "<", ">" and "&" are escaped before the
  // bold marks become tags. In the other order the added tags would be escaped too and shown as
  // text.
  void mdLiteEscapesFirst() {
    const QString html = HomeAiPage::mdLite("<img src=x> **<b>x</b>** & \"q\"");
    QVERIFY(!html.contains("<img"));
    QVERIFY(html.contains("&lt;img src=x&gt;"));
    // The added tag carries attributes, which the pattern requires, so it cannot be confused with
    // the <b> typed in the text, which must appear escaped inside it.
    QVERIFY(html.contains(QRegularExpression("<b [^>]*>&lt;b&gt;x&lt;/b&gt;</b>")));
  }

  // ---- access strip, locked card, purchase ----

  void statusBar_data() {
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("upgrade");
    const QJsonObject order{{"enabled", true}, {"active", true}, {"source", "order"}, {"remaining", 9}};
    QJsonObject orderExp = order;
    orderExp.insert("expires_at", "2026-03-04T05:06:00");
    // Has both dates, and the one for the membership must be shown. The source is "manual" here
    // and is still labelled as a member.
    QJsonObject member{{"enabled", true}, {"active", true}, {"source", "manual"}, {"remaining", 0},
                       {"expires_at", "2026-03-04T05:06:00"}, {"member_expires_at", "2026-05-06T07:08:00"}};
    // With an empty text the bar is hidden and the test skips colour, icon and upgrade, so the
    // values after it are mere fillers.
    QTest::newRow("not enabled") << QJsonObject{{"enabled", false}} << "" << QRgb(0) << "" << false;
    QTest::newRow("trial, 3 left") << trial(3) << "Trial · 2/5 today · 3 left" << QRgb(0xFF82A4FF)
                                   << "sparkle" << true;
    // Amber starts at one question left and also holds at 0; with 3 left the strip is blue. The
    // upgrade offer is on in all three trial rows.
    QTest::newRow("trial, 1 left amber") << trial(1) << "Trial · 4/5 today · 1 left" << QRgb(0xFFF2CA50)
                                         << "sparkle" << true;
    QTest::newRow("trial, 0 left amber") << trial(0) << "Trial · 5/5 today · 0 left" << QRgb(0xFFF2CA50)
                                         << "sparkle" << true;
    // Being inactive outweighs the remaining count: 4 questions are left, yet the strip is red
    // with the lock and shows no numbers.
    QTest::newRow("inactive red") << trial(4, false) << "@ai_status_expired" << QRgb(0xFFFF6363) << "lock"
                                  << false;
    QTest::newRow("order, free while holding") << order << "Product holder · free while holding"
                                               << QRgb(0xFF82A4FF) << "sparkle" << false;
    QTest::newRow("order with end") << orderExp << "Product holder · valid until 2026-03-04 05:06"
                                    << QRgb(0xFF82A4FF) << "sparkle" << false;
    QTest::newRow("member end wins, amber at 0") << member << "Member · valid until 2026-05-06 07:08"
                                                 << QRgb(0xFFF2CA50) << "sparkle" << false;
  }
  void statusBar() {
    QFETCH(QJsonObject, json);
    QFETCH(QString, text);
    QFETCH(QRgb, color);
    QFETCH(QString, icon);
    QFETCH(bool, upgrade);
    if (text.startsWith('@')) text = zr::tr(text.mid(1));
    AiStatusBar bar(rec(json), {});
    QCOMPARE(bar.text(), text);
    // Uses isHidden(), since the bar is never put on screen here and isVisible() would be false in
    // all rows.
    QCOMPARE(bar.isHidden(), text.isEmpty());
    if (!text.isEmpty()) {
      QCOMPARE(bar.color().rgba(), color);
      QCOMPARE(bar.iconName(), icon);
      QCOMPARE(bar.showsUpgrade(), upgrade);
    }
    AiStatusBar none(std::nullopt, {});
    QVERIFY(none.isHidden());
  }

  void dateTimes_data() {
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("shown");
    // The expected texts are in Tokyo time, so the tests count on the process running in that
    // zone: 00:07 UTC plus 9 hours is 09:07. A time without an offset is taken as local already
    // and keeps its hour.
    QTest::newRow("UTC to Tokyo") << "2026-01-05T00:07:00Z" << "2026-01-05 09:07";
    QTest::newRow("offset") << "2026-01-05T09:07:00+09:00" << "2026-01-05 09:07";
    QTest::newRow("bare is local") << "2026-01-05T09:07:30.123456" << "2026-01-05 09:07";
    QTest::newRow("blank separator") << "2026-01-05 09:07:00" << "2026-01-05 09:07";
    // Text that is no date gives an empty string and not the raw text; the purchase dialog relies
    // on the same result for a membership end it cannot read.
    QTest::newRow("unparsable") << "soon" << "";
    QTest::newRow("empty") << "" << "";
  }
  void dateTimes() {
    QFETCH(QString, iso);
    QFETCH(QString, shown);
    QCOMPARE(_fmtDateTime(iso), shown);
    QCOMPARE(_fmtDateTime(std::nullopt), QString());
  }

  void lockedCardLabels_data() {
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("member");
    // The two rows differ in where the numbers come from. A record that leaves out the days counts
    // as 0 days, whereas without a record the card falls back to 19 and 30. The price is given as
    // a number here and as text in trial(); both are accepted.
    QTest::newRow("record, days omitted") << true << "Get membership 29U / 0d";
    QTest::newRow("no record") << false << "Get membership 19U / 30d";
  }
  void lockedCardLabels() {
    QFETCH(bool, hasRecord);
    QFETCH(QString, member);
    int buy = 0, product = 0, invite = 0;
    std::optional<AiAccess> a;
    if (hasRecord) a = rec(QJsonObject{{"enabled", true}, {"member_price", 29}});
    AiLockedCard card(a, [&] { ++buy; }, [&] { ++product; }, [&] { ++invite; });
    card.show();
    QCOMPARE(card.memberButton()->text(), member);
    QCOMPARE(card.productButton()->text(), zr::tr("ai_buy_product_hint"));
    QCOMPARE(card.inviteButton()->text(), zr::tr("ai_invite_hint"));
    tap(card.memberButton());
    tap(card.productButton());
    tap(card.inviteButton());
    QCOMPARE(buy + product + invite, 3);
    QCOMPARE(buy, 1);
  }

  // Confirmed purchases: body by renew flag, a fresh v4 key each time.
  void purchase_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("renew");
    QTest::addColumn<QString>("text");
    QJsonObject member{{"enabled", true}, {"active", true}, {"source", "member"},
                       {"member_expires_at", "2026-01-05T00:07:00Z"}, {"member_price", "19"}, {"member_days", 30}};
    QJsonObject badEnd = member;
    badEnd.insert("member_expires_at", "later");
    QTest::newRow("buy, en") << "en" << trial(0, false) << false << "Pay 19 USDT for 30 days of AI access.";
    // The new end is the current end plus 30 days: 5 January has 26 days left to the 31st, and the
    // other 4 lead to 4 February at the same local time, 09:07.
    QTest::newRow("renew, en") << "en" << member << true
                               << "Current membership is valid until 2026-01-05 09:07. Renewing adds 30 days "
                                  "— new expiry 2026-02-04 09:07.";
    // An end date that cannot be read leaves both places in the sentence empty, but the purchase
    // still goes through and still counts as a renewal.
    QTest::newRow("renew, unparsable end") << "en" << badEnd << true
                                           << "Current membership is valid until . Renewing adds 30 days "
                                              "— new expiry .";
    QTest::newRow("buy, zh-CN") << "zh-CN" << trial(0, false) << false << "";
  }
  void purchase() {
    QFETCH(QString, lang);
    QFETCH(QJsonObject, record);
    QFETCH(bool, renew);
    QFETCH(QString, text);
    L10n::instance().setCode(lang);
    server.on("POST", "/api/ai/membership/purchase",
              Answer::json(QJsonObject{{"access", QJsonObject{{"expires_at", "2026-02-04T00:07:00Z"}}}}));
    ScreenHost host;
    QStringList keys;
    // Two rounds with the same record, because a single purchase could not show whether the key is
    // made anew for each one.
    for (int round = 0; round < 2; ++round) {
      // Declared inside the loop so that each round waits for its own outcome; a value left from
      // the first round would end the second wait at once.
      std::optional<PurchaseResult> result;
      auto flow = purchaseInto(host.app.get(), rec(record), &result);
      ZrDialog* dialog = waitDialog(host.app.get(), "memberPurchaseDialog");
      QVERIFY(dialog);
      if (!text.isEmpty()) QCOMPARE(dialog->findChild<QLabel*>("purchaseText")->text(), text);
      QCOMPARE(dialog->findChild<QLabel*>("payAmount")->text(), QString("19 USDT"));
      if (round == 0) {
        QTest::qWait(30);
        // This row has the same language and renew flag as "renew, en", so its picture would get
        // the same file name and replace the proper one.
        if (QByteArray(QTest::currentDataTag()) != "renew, unparsable end")
          host.screenshot(QStringLiteral("ai_purchase_%1%2").arg(renew ? "renew_" : "", lang), dialog);
      }
      tap(dialog->findChild<QAbstractButton*>("purchaseConfirm"));
      QVERIFY(waitUntil([&] { return result.has_value(); }));
      QCOMPARE(*result, PurchaseResult::bought);
      QCOMPARE(host.notice(), zr::tr("ai_buy_success_until").replace("{date}", "2026-02-04 09:07"));
      const auto sent = server.requests("POST", "/api/ai/membership/purchase");
      QCOMPARE(sent.size(), round + 1);
      const QJsonObject body = sent.last().json().toObject();
      // A first purchase leaves the flag out altogether and does not send it as false. The size
      // check below makes sure that nothing else is in the body either.
      QCOMPARE(body.contains("confirm_renew"), renew);
      if (renew) QCOMPARE(body.value("confirm_renew"), QJsonValue(true));
      QCOMPARE(body.size(), renew ? 2 : 1);
      const QString key = body.value("idempotency_key").toString();
      // The form of a random UUID: the third group starts with 4 for the version, and the fourth
      // with 8, 9, a or b for the variant.
      QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(key).hasMatch());
      keys << key;
    }
    QVERIFY(keys[0] != keys[1]);
  }

  void purchaseOutcomes_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("notice");
    QTest::newRow("cancelled") << Answer::json(QJsonObject{}) << false << int(PurchaseResult::notBought) << "";
    // A refusal is a clear no, so the result is notBought and the server's own reason is shown
    // unchanged.
    QTest::newRow("refused") << Answer::json(QJsonObject{{"detail", QStringLiteral("余额不足")}}, 400) << true
                             << int(PurchaseResult::notBought) << QStringLiteral("余额不足");
    // The purchase succeeded, but the reply has no end date to show, so the notice is the general
    // success text and not the one with a date.
    QTest::newRow("no access in reply") << Answer::json(QJsonObject{{"ok", true}}) << true
                                        << int(PurchaseResult::bought) << "@ai_pay_success";
    Answer dropped;
    dropped.drop = true;
    // After a lost connection nobody can tell whether the server carried out the purchase. Calling
    // it notBought could lead the user to pay twice, so it has an outcome of its own.
    QTest::newRow("transport error: unknown") << dropped << true << int(PurchaseResult::unknown)
                                              << "@ai_pay_unknown";
  }
  void purchaseOutcomes() {
    QFETCH(Answer, answer);
    QFETCH(bool, confirm);
    QFETCH(int, result);
    QFETCH(QString, notice);
    if (notice.startsWith('@')) notice = zr::tr(notice.mid(1));
    server.on("POST", "/api/ai/membership/purchase", answer);
    ScreenHost host;
    std::optional<PurchaseResult> got;
    // Started without an access record, which shows that the dialog also opens when the access has
    // not been loaded.
    auto flow = purchaseInto(host.app.get(), std::nullopt, &got);
    ZrDialog* dialog = waitDialog(host.app.get(), "memberPurchaseDialog");
    QVERIFY(dialog);
    if (confirm) tap(dialog->findChild<QAbstractButton*>("purchaseConfirm"));
    else tap(buttonWithText(dialog, zr::tr("cancel")));
    QVERIFY(waitUntil([&] { return got.has_value(); }));
    QCOMPARE(int(*got), result);
    QCOMPARE(host.notice(), notice);
    if (!notice.isEmpty()) QCOMPARE(host.noticeColor(), QColor::fromRgba(0xFF32353C));
    // A dropped connection may be retried by the network layer with the same
    // body: the idempotency key keeps it one purchase.
    const auto sent = server.requests("POST", "/api/ai/membership/purchase");
    // A cancelled dialog must not have sent anything, while a confirmed one must have sent at
    // least one request.
    QCOMPARE(!sent.isEmpty(), confirm);
    for (const auto& r : sent) QCOMPARE(r.body, sent.first().body);
  }

  // Both callers reload the access when the outcome is unknown.
  void unknownOutcomeReloads_data() {
    QTest::addColumn<bool>("profile");
    QTest::newRow("chat screen") << false;
    QTest::newRow("profile screen") << true;
  }
  // An unknown outcome can only be settled by asking the server again, so after the notice the
  // access count has to go up by exactly one on either screen.
  void unknownOutcomeReloads() {
    QFETCH(bool, profile);
    Answer dropped;
    dropped.drop = true;
    server.on("POST", "/api/ai/membership/purchase", dropped);
    ScreenHost host;
    QWidget* screen = nullptr;
    if (profile) {
      screen = host.push(new ProfilePage);
      QVERIFY(waitUntil([&] { return accessLoads() > 0; }));
    } else {
      screen = open(host);
    }
    // Lets loads from opening the screen settle before the count is taken; a late one would
    // otherwise be mistaken for the reload after the purchase.
    QTest::qWait(30);
    const int loads = accessLoads();
    if (profile) {
      auto* card = screen->findChild<QWidget*>("aiMemberCard");
      QVERIFY(card);
      tap(card);
    } else {
      tap(static_cast<HomeAiPage*>(screen)->statusBar());
    }
    ZrDialog* dialog = waitDialog(host.app.get(), "memberPurchaseDialog");
    QVERIFY(dialog);
    tap(dialog->findChild<QAbstractButton*>("purchaseConfirm"));
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("ai_pay_unknown"); }));
    QVERIFY(waitUntil([&] { return accessLoads() == loads + 1; }));
  }

  // One purchase from the first entry point until it has answered and the
  // access has been read back: the other entry points (and the same one
  // again) open nothing meanwhile. An outcome that is unknown says the
  // membership is being checked, and nothing is offered until the access
  // is back.
  void purchaseOnce_data() {
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("second");  // the entry point tapped while the purchase runs
    QTest::addColumn<bool>("unknown");    // the purchase's connection dropped
    QTest::addColumn<QString>("lang");
    QTest::newRow("chat, locked card during the purchase") << false << "card" << false << "en";
    QTest::newRow("chat, status strip during the purchase") << false << "strip" << false << "en";
    QTest::newRow("chat, unknown outcome, en") << false << "card" << true << "en";
    QTest::newRow("chat, unknown outcome, zh-CN") << false << "strip" << true << "zh-CN";
    QTest::newRow("profile, card during the purchase") << true << "profile" << false << "en";
    QTest::newRow("profile, unknown outcome") << true << "profile" << true << "en";
  }
  // Holds the purchase and the following access load on the server and lets them go one after the
  // other. That gives two steady moments, while paying and while reading back, in which the second
  // entry point is tapped and must open nothing.
  void purchaseOnce() {
    QFETCH(bool, profile);
    QFETCH(QString, second);
    QFETCH(bool, unknown);
    QFETCH(QString, lang);
    L10n::instance().setCode(lang);
    access = trial(0, false);  // locked: the card offers the purchase
    Answer answer = Answer::json(QJsonObject{{"access", QJsonObject{{"expires_at", "2026-02-04T00:07:00Z"}}}});
    // One answer serves both outcomes: with drop set the connection breaks and the prepared body
    // plays no part.
    answer.drop = unknown;
    server.on("POST", "/api/ai/membership/purchase", answer);
    ScreenHost host;
    QWidget* screen = nullptr;
    HomeAiPage* chat = nullptr;
    if (profile) {
      screen = host.push(new ProfilePage);
      QVERIFY(waitUntil([&] { return accessLoads() > 0; }));
      QVERIFY(waitUntil([&] {
        for (QWidget* card : screen->findChildren<QWidget*>("aiMemberCard"))
          if (card->isVisibleTo(screen)) return true;
        return false;
      }));
    } else {
      screen = chat = open(host);
      QVERIFY(waitUntil([&] { return chat->lockedPurchaseButton() != nullptr; }));
    }
    QTest::qWait(30);
    const int loads = accessLoads();
    // Looks the widget up at each call instead of keeping a pointer, because a reload may rebuild
    // the card and leave an earlier pointer to one that is about to be deleted.
    auto entry = [&](const QString& which) -> QWidget* {
      if (which == "profile") {
        // The card of the tab shown (a rebuilt tab's old card waits for deletion).
        for (QWidget* card : screen->findChildren<QWidget*>("aiMemberCard"))
          if (card->isVisibleTo(screen)) return card;
        return nullptr;
      }
      if (which == "strip") return chat->statusBar();
      return chat->lockedPurchaseButton();
    };
    auto openDialogs = [&] {
      int n = 0;
      // Counts the visible dialogs, since a closed one can still be among the children until it is
      // deleted.
      for (ZrDialog* d : host.app->findChildren<ZrDialog*>("memberPurchaseDialog")) n += d->isVisible();
      return n;
    };
    auto purchasing = [&] {
      return profile ? static_cast<ProfilePage*>(screen)->purchasing() : chat->purchasing();
    };
    // A delay of -1 holds the answers until release() is called. It is set after the screen has
    // loaded its access, otherwise that first load would be held as well.
    server.delay("POST", "/api/ai/membership/purchase", -1);
    server.delay("GET", "/api/ai/access", -1);

    // In the chat the first tap is on the strip, so the rows with "card" try the other entry point
    // and those with "strip" try the same one again.
    tap(entry(profile ? "profile" : "strip"));
    ZrDialog* dialog = waitDialog(host.app.get(), "memberPurchaseDialog");
    QVERIFY(dialog);
    tap(dialog->findChild<QAbstractButton*>("purchaseConfirm"));
    QVERIFY(waitUntil([&] { return server.heldCount("POST", "/api/ai/membership/purchase") == 1; }));
    QVERIFY(purchasing());
    QVERIFY(!entry(second)->isEnabled());
    // Tapped although it is disabled, with a pause after it, to show that no dialog opens even a
    // little later. The first dialog has closed by then, so the expected count is 0.
    tap(entry(second));
    QTest::qWait(100);
    QCOMPARE(openDialogs(), 0);

    // The answer: the access is read back, and still nothing is offered.
    server.release("POST", "/api/ai/membership/purchase");
    // The purchase has been answered, but the access is still held, which is the second moment in
    // which nothing may be offered.
    QVERIFY(waitUntil([&] { return server.heldCount("GET", "/api/ai/access") == 1; }));
    const QString said = zr::tr(unknown ? "ai_pay_unknown" : "ai_buy_success_until");
    // The success text holds a placeholder for the date, so the comparison uses the part before
    // the "{". Without a "{" indexOf() gives -1, and left(-1) returns the whole string.
    QVERIFY(waitUntil([&] { return host.notice().startsWith(said.left(said.indexOf('{'))); }));
    QVERIFY(purchasing());
    QVERIFY(!entry(second)->isEnabled());
    tap(entry(second));
    QTest::qWait(50);
    QCOMPARE(openDialogs(), 0);
    if (unknown && !profile) host.screenshot(QStringLiteral("ai_purchase_unknown_%1").arg(lang));

    server.release("GET", "/api/ai/access");
    QVERIFY(waitUntil([&] { return !purchasing(); }));
    // One reload for the whole purchase; the taps on the disabled entry points must not have set
    // off further ones.
    QCOMPARE(accessLoads(), loads + 1);
    // One purchase: a dropped connection may be sent again by the network
    // layer, with the same body.
    const auto sent = server.requests("POST", "/api/ai/membership/purchase");
    // The exact count is checked when the connection held. In the dropped case the set of bodies
    // below has to do, as one body means one key, however often it was sent.
    if (!unknown) QCOMPARE(sent.size(), 1);
    QSet<QByteArray> bodies;
    for (const auto& r : sent) bodies << r.body;
    QCOMPARE(bodies.size(), 1);
    // A locked trial has no membership to renew, so the body carries the key and no renew flag.
    QCOMPARE(sent[0].json().toObject().keys(), QStringList{"idempotency_key"});
    const qsizetype purchases = sent.size();
    // Offered again once the access is back (still locked here).
    QVERIFY(waitUntil([&] { return entry(second) && entry(second)->isEnabled(); }));
    // The same entry point must open the dialog again now, which shows that the block was lifted
    // and not left on. It is cancelled, and the request count must stay as it was.
    tap(entry(second));
    QVERIFY(waitDialog(host.app.get(), "memberPurchaseDialog"));
    tap(buttonWithText(waitDialog(host.app.get(), "memberPurchaseDialog"), zr::tr("cancel")));
    QTest::qWait(50);
    QCOMPARE(server.requests("POST", "/api/ai/membership/purchase").size(), purchases);
  }
};

// Supplies main() with an application object, which the widgets need. The include after it belongs
// to the Q_OBJECT class being defined in this source file; without it the meta-object code would
// be missing when linking.
QTEST_MAIN(TestHomeAiPage)
#include "test_home_ai_page.moc"
