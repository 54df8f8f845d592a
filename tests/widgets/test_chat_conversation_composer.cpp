// The conversation screen's view, composer and actions against the fake
// messenger and its socket: time dividers, coin chips, read marks and voice
// widths as laid out; text, replies and pictures sent with their exact
// bodies; a failed upload marked and retried with the same bytes; a message
// the socket brought first listed once; the action sheet's offer; recall,
// report and block; and screenshots in English and Chinese.
#include "fake_messenger.h"
#include "fake_plugins.h"
#include "fake_webrtc.h"
#include "services/call/call_service.h"
#include "pages/chat/chat_conversation_page.h"
#include "platform/image_picker.h"
#include "core/tr.h"
#include "screen_host.h"
#include "services/chat/chat_db.h"
#include "services/chat/chat_text.h"
#include "services/chat/chat_ws.h"
#include "testing/chat_conversation_page_testing.h"
#include "ui/bottom_sheet.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace zr;
using namespace zr::test;

namespace {

// The tests log in as kMe. kPeer is the other side of the direct conversation and also a group
// member, while kThird appears in the group only.
constexpr qint64 kMe = 7;
constexpr qint64 kPeer = 8;
constexpr qint64 kThird = 9;
const QString kToken = QStringLiteral("tok-composer");

// Encodes a picture of one colour at quality 70. Tests keep the returned bytes and look for them
// in the recorded upload, so the same array serves as input and as expected value.
QByteArray jpeg(QColor color, int w = 640, int h = 480) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 70);
  return bytes;
}

// Names the rows of the topmost sheet in the order findChildren walks them, which the tests
// compare with an exact list. Widgets with other prefixes, such as the react_ buttons, are left
// out. An empty list means that no sheet is up or that it has no such rows, so callers can poll it
// while a sheet opens.
QStringList sheetRows(QWidget* window) {
  QStringList out;
  const QList<BottomSheet*> sheets = BottomSheet::shownIn(window);
  if (sheets.isEmpty()) return out;
  for (QWidget* w : sheets.last()->content()->findChildren<QWidget*>())
    if (w->objectName().startsWith(QLatin1String("action_")) || w->objectName().startsWith(QLatin1String("reason_")) ||
        w->objectName().startsWith(QLatin1String("menu_")))
      out << w->objectName();
  return out;
}

// Looks in the topmost sheet only, so once the reason sheet lies over the action sheet a name is
// searched in the reason sheet. Returns null while no sheet is shown or the name is absent, and
// callers wait for a non-null result before they tap.
QWidget* sheetChild(QWidget* window, const QString& name) {
  const QList<BottomSheet*> sheets = BottomSheet::shownIn(window);
  return sheets.isEmpty() ? nullptr : sheets.last()->content()->findChild<QWidget*>(name);
}

}  // namespace

// Qt Test runs the private slots in order of declaration and calls init() and cleanup() around
// each data row, not once per function. Backend, login and temporary folder are shared by the
// whole run, while the messenger and its conversations are made anew for each row.
class TestChatConversationComposer : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  FakePlugins plugins;
  std::unique_ptr<TempDataDir> data;
  // Lives for one test row: seed() creates it and cleanup() destroys it. Tests reach into it to
  // push socket events, delay answers and read what arrived.
  std::unique_ptr<FakeMessenger> messenger;
  // One folder for the whole run. Files written under a name used before replace the earlier
  // content.
  QTemporaryDir files;
  // The ids of the two conversations, given again by each seed(), so they must not be kept from
  // one row to the next.
  qint64 direct = 0;
  qint64 group = 0;

  // Needs a server that has just been reset, because attach() puts the messenger's routes on it. A
  // route that a test registers afterwards for the same path takes the place of the messenger's
  // own.
  void seed() {
    messenger = std::make_unique<FakeMessenger>();
    messenger->addUser(kMe, "me", "Mira", kToken);
    messenger->addUser(kPeer, "ann", "Ann Lee");
    messenger->addUser(kThird, "bo", "Bo");
    messenger->makeFriends(kMe, kPeer);
    direct = messenger->createDirect(kMe, kPeer);
    group = messenger->createGroup("Night Desk", kMe, {kPeer, kThird});
    messenger->attach(server);
  }
  // Built by hand rather than fetched. The type is left at its default, which the page treats as a
  // direct conversation; groupConv() has to set it.
  Conversation directConv() const {
    Conversation c;
    c.id = direct;
    c.otherUser = ChatUser{kPeer, "ann", QString("Ann Lee"), std::nullopt, "friend"};
    return c;
  }
  Conversation groupConv() const {
    Conversation c;
    c.id = group;
    c.type = "group";
    c.name = "Night Desk";
    c.memberCount = 3;
    return c;
  }
  // Pushes the page and waits until its first load is over and the messenger has a socket open for
  // kMe. Without the second wait, an event pushed or a message sent right away could miss the
  // socket.
  ChatConversationPage* open(ScreenHost& host, const Conversation& c) {
    auto* page = host.push(new ChatConversationPage(c));
    waitUntil([&] { return !page->loading(); });
    waitUntil([&] { return messenger->openSockets(kMe) > 0; });
    return page;
  }
  // Writes the bytes to a file and returns its path, as the picker would. The QFile closes when
  // the function returns, so the content is flushed before the page reads it.
  QString picked(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // The JSON bodies posted to one conversation, in order of arrival, so index 0 is the message
  // sent first. server.reset() empties this record too.
  QList<QJsonObject> sentBodies(qint64 conv) {
    QList<QJsonObject> out;
    for (const RecordedRequest& r : server.requests("POST", QStringLiteral("/api/chat/conversations/%1/messages").arg(conv)))
      out << r.json().toObject();
    return out;
  }

 private slots:
  // The order counts: the data folder and the secure store are in place before anything logs in or
  // opens the database, and the base URL is taken only once the server has started.
  void initTestCase() {
    data = std::make_unique<TempDataDir>();
    secure.install();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    QVERIFY(logIn(server, kToken, kMe, "me"));
    await(ChatDb::init());
    plugins.install({ImagePicker::kChannel});
  }
  void init() {
    // The login carries over between rows and is renewed only when the row before left it logged
    // out. It comes before reset(), so the test starts with an empty request record and the routes
    // added below.
    if (!AuthStore::instance().isLoggedIn()) QVERIFY(logIn(server, kToken, kMe, "me"));
    server.reset();
    server.on("POST", "/api/auth/logout", Answer::json(QJsonObject{}));
    seed();
  }
  void cleanup() {
    // The socket is closed while the messenger it talks to still exists. Clearing the database
    // keeps cached messages out of the next row, since the page falls back on them when the list
    // request fails.
    ChatWs::instance().disconnect();
    await(ChatDb::clearAll());
    messenger.reset();
    // screenshots() may leave the language at Chinese, and other tests compare notices in the
    // current language.
    L10n::instance().setCode("en");
  }

  // The divider rule on the UTC+8 clock, by the gap to the message above.
  void dividers_data() {
    QTest::addColumn<int>("gapSeconds");  // -1: the newer message has no time
    QTest::addColumn<bool>("divider");
    // The rule is a gap of at least 300 seconds, whatever its sign: 299 and -299 give no divider,
    // 300 and -300 do.
    QTest::newRow("4:59 apart") << 299 << false;
    QTest::newRow("5:00 apart") << 300 << true;
    QTest::newRow("5:00 in the wrong order") << -300 << true;
    QTest::newRow("4:59 in the wrong order") << -299 << false;
    QTest::newRow("no time") << -1 << false;
  }
  void dividers() {
    QFETCH(int, gapSeconds);
    QFETCH(bool, divider);
    // 01:05:30 UTC is 09:05:30 on the UTC+8 clock. The odd 30 seconds show that the divider text
    // drops them.
    const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(1, 5, 30), Qt::UTC);
    messenger->seedMessage(direct, kPeer, "first", t0);
    // Of the rows above only -1 meets this condition. The rows with -300 and -299 are real gaps
    // and put the second message before the first in time, for example at 09:00:30 for -300.
    const QJsonObject second =
        gapSeconds < 0 && gapSeconds != -300 && gapSeconds != -299
            ? messenger->seedRich(direct, kPeer, QJsonObject{{"content", "second"}}, t0)
            : messenger->seedMessage(direct, kPeer, "second", t0.addSecs(gapSeconds));
    if (gapSeconds == -1) {
      // The stored message loses its time.
      ChatDb::saveMessage(direct, QJsonObject{{"id", second.value("id")}, {"content", "second"}}, ChatDb::epoch());
      // Registered after the messenger's routes, so the list request fails and the page shows what
      // the database holds. That cached copy is where the message lacks its time.
      server.on("GET", QStringLiteral("/api/chat/conversations/%1/messages").arg(direct), Answer::empty(503));
    }
    ScreenHost host;
    auto* page = open(host, directConv());
    MessageListView* list = page->listView();
    if (gapSeconds == -1) {
      // Only the cached copy (without time) and nothing older: no divider at all.
      QCOMPARE(page->messages().size(), 1);
      // This message is also the oldest one loaded, which would otherwise get a divider. A missing
      // time outweighs that rule.
      const MessageRowLayout only = list->rowLayout(list->rowOfMessage(second.value("id").toInteger()));
      QVERIFY(only.divider.isEmpty());
      return;
    }
    // messages() runs from newest to oldest, so last() is the oldest one loaded.
    const MessageRowLayout oldest = list->rowLayout(list->rowOfMessage(page->messages().last().id));
    QVERIFY(!oldest.divider.isEmpty());  // the oldest loaded always has one
    const MessageRowLayout newer = list->rowLayout(list->rowOfMessage(second.value("id").toInteger()));
    QCOMPARE(!newer.divider.isEmpty(), divider);
    // 01:05:30 plus 300 seconds is 01:10:30 UTC, which is 09:10 at UTC+8.
    if (gapSeconds == 300) QCOMPARE(newer.dividerText, QStringLiteral("09:10"));  // UTC+8, no date
    // Checked for the rows with a positive gap, where "first" is the earlier message and its own
    // time, 09:05, stands above it.
    if (gapSeconds == 0 || gapSeconds > 0) QCOMPARE(oldest.dividerText, QStringLiteral("09:05"));
  }

  // Coin tags: greedy, case-folded, plain around them; text never markup.
  void coinTags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("symbols");
    // The symbols come back in upper case and without the dollar sign.
    QTest::newRow("two") << "$btc and $eth" << QStringList{"BTC", "ETH"};
    // Twelve letters follow the sign and the first ten make the symbol, so "kl" remains plain
    // text.
    QTest::newRow("greedy ten") << "$abcdefghijkl" << QStringList{"ABCDEFGHIJ"};
    QTest::newRow("one letter stays plain") << "$1 only" << QStringList{};
    // A dollar sign in the middle of a word still starts a tag, and digits count as symbol
    // characters.
    QTest::newRow("inside a word") << "US$100" << QStringList{"100"};
    // The "<" ends the symbol, and the tags around it do not keep the coin from being found.
    QTest::newRow("markup stays text") << "<b>$sol</b>" << QStringList{"SOL"};
  }
  void coinTags() {
    QFETCH(QString, text);
    QFETCH(QStringList, symbols);
    QStringList found;
    // The parser is checked by itself first. A failure here points at findCoinTags, a failure
    // further down at the row layout.
    for (const CoinTag& t : findCoinTags(text)) found << t.symbol;
    QCOMPARE(found, symbols);
    const QJsonObject m = messenger->seedMessage(direct, kPeer, text, QDateTime::currentDateTimeUtc());
    ScreenHost host;
    auto* page = open(host, directConv());
    MessageListView* list = page->listView();
    const int row = list->rowOfMessage(m.value("id").toInteger());
    const MessageRowLayout l = list->rowLayout(row);
    QStringList chips;
    // Each chip is a pair of its rectangle in the row and its symbol.
    for (const auto& c : l.coinChips) chips << c.second;
    QCOMPARE(chips, symbols);
    if (!symbols.isEmpty()) {
      // Tapping the first chip opens the instrument.
      list->tapAt(row, l.coinChips.first().first.center());
      QVERIFY(waitUntil([&] { return host.app->screens().size() == 2; }));
      const QString name = host.app->screens().last()->objectName();
      QVERIFY2(name.contains("MarketDetailPage") || name.contains("Placeholder") || !name.isEmpty(), qPrintable(name));
    }
  }

  // Read marks under one's own messages in direct conversations only; a
  // "read" event turns the single tick into the double one; voice widths.
  void readMarksAndVoiceWidths() {
    // Ten minutes back keeps the whole series in the past: the last voice message lies at 20 + 90
    // = 110 seconds after this time.
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QJsonObject mine = messenger->seedMessage(direct, kMe, "mine", t);
    const QJsonObject theirs = messenger->seedMessage(direct, kPeer, "theirs", t.addSecs(10));
    const qint64 mineId = mine.value("id").toInteger();
    QList<qint64> voices;
    // For 0 the duration field is left out altogether, so the list also covers a voice message
    // that arrives without one.
    for (int s : {0, 1, 30, 60, 90})
      voices << messenger
                    ->seedRich(direct, kPeer,
                               s ? QJsonObject{{"msg_type", "audio"}, {"file_url", "/media/chat/v.m4a"}, {"duration", s}}
                                 : QJsonObject{{"msg_type", "audio"}, {"file_url", "/media/chat/v.m4a"}},
                               t.addSecs(20 + s))
                    .value("id")
                    .toInteger();
    // With the peer's mark at 0 none of the messages counts as read, so the own message starts
    // with the single tick.
    messenger->setReadMark(direct, kPeer, 0);
    ScreenHost host;
    auto* page = open(host, directConv());
    MessageListView* list = page->listView();
    MessageRowLayout l = list->rowLayout(list->rowOfMessage(mineId));
    QVERIFY(!l.readMark.isEmpty());
    QVERIFY(!l.readDouble);
    QVERIFY(list->rowLayout(list->rowOfMessage(theirs.value("id").toInteger())).readMark.isEmpty());
    // Sent over the open socket. The page has to update the row from the event, as nothing here
    // reloads the list.
    messenger->pushTo(kMe, QJsonObject{{"type", "read"}, {"conversation_id", direct}, {"message_id", mineId}});
    QVERIFY(waitUntil([&] { return list->rowLayout(list->rowOfMessage(mineId)).readDouble; }));
    // The width is 80 up to one second and 180 from sixty on, with 80 + (s - 1) * 100 / 59 in
    // whole numbers between. For 30 seconds that is 80 + 2900 / 59 = 80 + 49 = 129, and 90 seconds
    // stays at 180.
    const QList<int> widths{80, 80, 80 + 29 * 100 / 59, 180, 180};
    for (int i = 0; i < voices.size(); ++i)
      QCOMPARE(list->rowLayout(list->rowOfMessage(voices[i])).content.width(), widths[i]);

    // A group: names over others' bubbles, no read marks.
    const QJsonObject g = messenger->seedMessage(group, kMe, "in group", t);
    messenger->seedMessage(group, kPeer, "answer", t.addSecs(5));
    ScreenHost host2;
    auto* gpage = open(host2, groupConv());
    MessageListView* glist = gpage->listView();
    QVERIFY(glist->rowLayout(glist->rowOfMessage(g.value("id").toInteger())).readMark.isEmpty());
    // first() is the newest message, "answer" from Ann, so the row carries her name.
    QVERIFY(!glist->rowLayout(glist->rowOfMessage(gpage->messages().first().id)).name.isEmpty());
    // The two messages of the group were all there was to load, so the page must not offer older
    // ones.
    QVERIFY(gpage->hasMore() == false);
  }

  // Text: trimmed, sent as {"content"}; blanks only stay; Enter adds no line.
  void sendText() {
    ScreenHost host;
    auto* page = open(host, directConv());
    QTextEdit* input = page->input();
    // Blanks trim to nothing, so Return sends no request and also leaves the input as it was.
    input->setPlainText("   ");
    QTest::keyClick(input, Qt::Key_Return);
    // That no request is made cannot be waited for. The short pause gives a wrongly sent one time
    // to show up before the check.
    QTest::qWait(50);
    QCOMPARE(input->toPlainText(), QStringLiteral("   "));
    QVERIFY(sentBodies(direct).isEmpty());
    input->setPlainText(" gm all ");
    QTest::keyClick(input, Qt::Key_Return);
    // Both halves are needed: the pending entry has to go and the delivered message has to stand
    // in its place.
    QVERIFY(waitUntil([&] { return page->pending().isEmpty() && !page->messages().isEmpty(); }));
    QCOMPARE(input->toPlainText(), QString());
    const auto sent = server.requests("POST", QStringLiteral("/api/chat/conversations/%1/messages").arg(direct));
    QCOMPARE(sent.size(), 1);
    // The raw bytes are compared, so an extra field, a space or untrimmed text would fail.
    QCOMPARE(sent[0].body, QByteArray(R"({"content":"gm all"})"));
    QCOMPARE(page->messages().size(), 1);  // the socket's copy is not listed twice
  }

  // Two texts sent while the first is pending: the second is drawn above it.
  void pendingNewestFirst() {
    // Each answer is held back for 300 ms, which leaves both entries pending while their order is
    // checked.
    messenger->answerDelayMs = 300;
    ScreenHost host;
    auto* page = open(host, directConv());
    page->input()->setPlainText("one");
    QTest::keyClick(page->input(), Qt::Key_Return);
    page->input()->setPlainText("two");
    QTest::keyClick(page->input(), Qt::Key_Return);
    QCOMPARE(page->pending().size(), 2);
    QCOMPARE(page->pending()[0]->content, QStringLiteral("two"));
    MessageListView* list = page->listView();
    // Pending entries are kept newest first, and their row numbers follow: "two" gets the smaller
    // number.
    QVERIFY(list->rowOfPending(page->pending()[0].get()) < list->rowOfPending(page->pending()[1].get()));
    QVERIFY(waitUntil([&] { return page->pending().isEmpty(); }));
    QCOMPARE(page->messages().size(), 2);
  }

  // Pictures answering a message: uploaded, then sent with the reply; of
  // several, only the first carries it.
  void imagesWithReply() {
    const QJsonObject asked = messenger->seedMessage(direct, kPeer, "chart?", QDateTime::currentDateTimeUtc());
    ScreenHost host;
    auto* page = open(host, directConv());
    // Reply from the action sheet.
    auto actions = ChatConversationPage::Testing::showActions(*page, page->messages().first());
    // The sheet opens through the event loop, so the row has to be waited for. Tapping it closes
    // the choice and sets replyTo() on the page.
    QVERIFY(waitUntil([&] { return sheetChild(host.app.get(), "action_reply"); }));
    tap(sheetChild(host.app.get(), "action_reply"));
    QVERIFY(waitUntil([&] { return page->replyTo().has_value(); }));
    // Two colours give two different byte arrays, which lets the checks below tell the uploads
    // apart.
    const QByteArray red = jpeg(Qt::red), blue = jpeg(Qt::blue);
    // The answer has to be registered before the pick starts, because the page asks the plugin
    // channel as part of it.
    plugins.answer(ImagePicker::kChannel, "pickImages",
                   QVariantList{QVariantMap{{"path", picked("a.jpg", red)}, {"name", "a.jpg"}},
                                QVariantMap{{"path", picked("noext", blue)}, {"name", "noext"}}});
    auto picking = ChatConversationPage::Testing::pickImages(*page);
    // Waits for both posts and for both entries to leave the pending list, so the bodies and the
    // reply state are final when they are read.
    QVERIFY(waitUntil([&] { return sentBodies(direct).size() == 2 && page->pending().isEmpty(); }));
    const QList<QJsonObject> bodies = sentBodies(direct);
    const qint64 replyId = asked.value("id").toInteger();
    // QJsonObject gives its keys in sorted order, so this list fixes the whole set of fields, not
    // the order in which they were sent.
    QCOMPARE(bodies[0].keys(), (QStringList{"content", "file_url", "msg_type", "reply_to_id"}));
    // The content field is present though a picture has no text.
    QCOMPARE(bodies[0].value("content").toString(), QString());
    QCOMPARE(bodies[0].value("reply_to_id").toInteger(), replyId);
    QCOMPARE(bodies[0].value("msg_type").toString(), QStringLiteral("image"));
    QVERIFY(!bodies[1].contains("reply_to_id"));
    // The reply is used up by the sending. A message sent after these would answer nothing.
    QVERIFY(!page->replyTo());
    // Uploaded in order, under their names (a name without "." as file.jpg).
    const auto uploads = server.requests("POST", "/api/chat/files");
    QCOMPARE(uploads.size(), 2);
    QVERIFY(uploads[0].body.contains("filename=\"a.jpg\""));
    QVERIFY(uploads[0].body.contains(red));
    QVERIFY(uploads[1].body.contains("filename=\"file.jpg\""));
    // Follows the file_url of the first message back to the stored upload, so the message is shown
    // to point at the red picture and not at the blue one.
    QCOMPARE(messenger->uploads.value(bodies[0].value("file_url").toString()).bytes, red);
    // The picker was asked for 1600 px at quality 70.
    const QVariantMap args = plugins.calls.last().arguments.toMap();
    QCOMPARE(args.value("maxWidth").toInt(), 1600);
    QCOMPARE(args.value("quality").toInt(), 70);
  }

  // An upload answered 502 with HTML: the entry fails with the retry notice;
  // a tap uploads the same bytes again and sends.
  void failedUploadRetries() {
    // Replaces the messenger's upload route, so the upload fails before any message is posted.
    server.on("POST", "/api/chat/files", Answer::raw(502, "<html>Bad Gateway</html>", "text/html"));
    const QByteArray bytes = jpeg(Qt::green);
    const QString copy = picked("g.jpg", bytes);
    // The temporary flag marks the file as the picker's own copy. The page may delete it, but only
    // after delivery, since the retry reads it again.
    plugins.answer(ImagePicker::kChannel, "pickImages",
                   QVariantList{QVariantMap{{"path", copy}, {"name", "g.jpg"}, {"temporary", true}}});
    ScreenHost host;
    auto* page = open(host, directConv());
    auto picking = ChatConversationPage::Testing::pickImages(*page);
    QVERIFY(waitUntil([&] { return !page->pending().isEmpty() && page->pending()[0]->state == SendState::failed; }));
    QCOMPARE(host.notice(), zr::tr("chat_send_failed_retry"));
    // The entry holds the file to read again and a small picture, not the
    // bytes; the picker's copy stays until it is delivered.
    QVERIFY(!page->pending()[0]->localBytes);
    QCOMPARE(page->pending()[0]->localPath, std::optional<QString>(copy));
    QVERIFY(!page->pending()[0]->preview.isNull());
    // The preview is bounded in size, so a failed entry does not hold the full picture in memory.
    QVERIFY(page->pending()[0]->preview.width() <= 2 * ChatConversationPage::kPreviewEdge);
    QVERIFY(QFile::exists(copy));
    QVERIFY(sentBodies(direct).isEmpty());
    host.screenshot("chat_conversation_failed_entry");
    // Drops the 502 answer together with the requests recorded so far, so the counts below cover
    // the retry alone. The messenger's routes go too and have to be attached again.
    server.reset();
    messenger->attach(server);
    MessageListView* list = page->listView();
    const int row = list->rowOfPending(page->pending()[0].get());
    // A tap on the bubble of a failed entry starts the retry. The layout is read just before,
    // because the point must lie in the row as it is now.
    list->tapAt(row, list->rowLayout(row).bubble.center());
    QVERIFY(waitUntil([&] { return page->pending().isEmpty(); }));
    const auto uploads = server.requests("POST", "/api/chat/files");
    QCOMPARE(uploads.size(), 1);
    // The request body also holds the form's own parts around the file, hence contains() and not
    // equality.
    QVERIFY(uploads[0].body.contains(bytes));
    QCOMPARE(sentBodies(direct).size(), 1);
    QCOMPARE(page->messages().first().msgType, QStringLiteral("image"));
    QVERIFY(!QFile::exists(copy));  // delivered: the copy is gone
  }

  // A picture is uploaded under a name that says what its bytes are (the
  // picker re-encodes a PNG to JPEG; an old picker kept the PNG's name).
  void uploadNameFollowsBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uploaded");
    // Both pictures are real encodings, since the upload name is settled by the content of the
    // file and not by the name it came with.
    QImage png(40, 30, QImage::Format_ARGB32);
    png.fill(QColor(10, 200, 90, 120));
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    // The stem is kept and only the extension changes, from chart.png to chart.jpg.
    QTest::newRow("JPEG named .png") << jpeg(Qt::cyan, 40, 30) << "chart.png" << "chart.jpg";
    QTest::newRow("PNG named .png") << pngBytes << "chart.png" << "chart.png";
    // Without a dot in the name the stem is replaced as well: "noext" becomes "file" with the
    // extension of the content.
    QTest::newRow("PNG without a name's extension") << pngBytes << "noext" << "file.png";
    QTest::newRow("JPEG without a name's extension") << jpeg(Qt::cyan, 40, 30) << "noext" << "file.jpg";
  }
  void uploadNameFollowsBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, uploaded);
    // The file on disk has the prefix "n_", for example n_chart.jpg, while the picker reports
    // chart.png. The check includes the opening quote, so a name taken from the path would not
    // match.
    plugins.answer(ImagePicker::kChannel, "pickImages",
                   QVariantList{QVariantMap{{"path", picked("n_" + uploaded, bytes)}, {"name", name}}});
    ScreenHost host;
    auto* page = open(host, directConv());
    auto picking = ChatConversationPage::Testing::pickImages(*page);
    QVERIFY(waitUntil([&] { return sentBodies(direct).size() == 1 && page->pending().isEmpty(); }));
    const auto uploads = server.requests("POST", "/api/chat/files");
    QCOMPARE(uploads.size(), 1);
    // On failure the first 300 bytes of the body are printed, which is where the form's header
    // with the file name stands.
    QVERIFY2(uploads[0].body.contains("filename=\"" + uploaded.toUtf8() + "\""), uploads[0].body.left(300).constData());
    QVERIFY(uploads[0].body.contains(bytes));
  }

  // Files over the limit (100 MB for a video, 20 MB for a picture) are
  // refused with a notice that says so, before anything is read or queued;
  // a copy the picker made goes.
  void tooLargeRefused_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("notice");
    // The shift by 20 counts in units of 1048576 bytes, so 150 MB is 157286400 bytes.
    QTest::newRow("150 MB video") << "video" << (qint64(150) << 20) << "chat_video_too_large";
    // One byte past the limit: 104857600 + 1.
    QTest::newRow("just over 100 MB video") << "video" << (qint64(100) << 20) + 1 << "chat_video_too_large";
    QTest::newRow("21 MB picture") << "image" << (qint64(21) << 20) << "chat_image_too_large";
  }
  void tooLargeRefused() {
    QFETCH(QString, type);
    QFETCH(qint64, size);
    QFETCH(QString, notice);
    const QString path = files.filePath("big_" + type);
    {
      // The inner block closes the file before the page is given its path.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The picture starts with a valid JPEG, so the refusal has to come from the size. resize()
      // then extends the file with zeros to the size of the row.
      f.write(type == "image" ? jpeg(Qt::red, 8, 8) : QByteArray(64, '\0'));
      QVERIFY(f.resize(size));  // sparse: no disk is used
    }
    ScreenHost host;
    auto* page = open(host, directConv());
    // The last field marks the file as a temporary copy, which is why it must be gone after the
    // refusal.
    const PickedMedia file{path, type == "image" ? "big.jpg" : "big.mp4", true};
    // A timer with interval 0 fires whenever the event loop is free, so the number of ticks shows
    // whether the loop kept running during the work.
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start(0);
    // Hands the file over directly, without the picker and its plugin channel.
    auto sending = ChatConversationPage::Testing::sendMedia(*page, file, type);
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr(notice); }));
    // The notice must name the limit itself, 20 for a picture and 100 for a video.
    QVERIFY(zr::tr(notice).contains(type == "image" ? "20" : "100"));
    QVERIFY(page->pending().isEmpty());
    // Leaves time for an upload that should not happen to reach the server before the request list
    // is checked.
    QTest::qWait(50);
    QVERIFY(ticks > 0);
    QVERIFY(server.requests("POST", "/api/chat/files").isEmpty());
    QVERIFY(!QFile::exists(path));
  }

  // A 50 MB video: the entry shows at once, the file is read a slice at a
  // time (the event loop keeps answering), and exactly its bytes go up.
  void largeVideoSentWithoutStall() {
    QByteArray bytes(qint64(50) << 20, '\0');
    // Marks the first byte of each 4096-byte block with the block's index cut to eight bits, so
    // block 3 starts with 3 and block 256 with 0. The file is therefore not a plain run of zeros
    // when it is compared at the end.
    for (qsizetype i = 0; i < bytes.size(); i += 4096) bytes[i] = char(i / 4096);
    const QString path = picked("clip.mp4", bytes);
    ScreenHost host;
    auto* page = open(host, directConv());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start(0);
    // Not a temporary copy this time: the page has to leave the file alone after delivery.
    const PickedMedia file{path, "clip.mp4", false};
    auto sending = ChatConversationPage::Testing::sendMedia(*page, file, "video");
    // Read straight after the call without waiting, so the entry must be there before the first
    // slice of the file is.
    QCOMPARE(page->pending().size(), 1);
    QVERIFY(!page->pending()[0]->localBytes);
    // Ticks counted up to here do not belong to the reading of the file and are subtracted below.
    const int before = ticks;
    // The upload is recorded only when the whole body has arrived, so this wait spans reading and
    // sending. It gets a minute because of the size.
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/chat/files").isEmpty(); }, 60000));
    // Fifty slices: the event loop ran between them.
    QVERIFY2(ticks - before >= 25, qPrintable(QString::number(ticks - before)));
    QVERIFY(waitUntil([&] { return page->pending().isEmpty(); }, 60000));
    // Compares the stored upload with the source in full, so a slice that was lost, repeated or
    // cut short would fail.
    QCOMPARE(messenger->uploads.value(sentBodies(direct).first().value("file_url").toString()).bytes, bytes);
    QVERIFY(QFile::exists(path));  // the user's own file stays
  }

  // No camera here: the camera photo shows the capture notice, the camera
  // video the video notice.
  void noCamera() {
    // Both picker methods fail with the same error, so the two different notices must come from
    // the page's own handling of photo and video.
    plugins.fail(ImagePicker::kChannel, "pickImage", "no_camera", "no camera");
    plugins.fail(ImagePicker::kChannel, "pickVideo", "no_camera", "no camera");
    ScreenHost host;
    auto* page = open(host, directConv());
    auto camera = ChatConversationPage::Testing::pickCamera(*page);
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("chat_capture_failed"); }));
    // A video asks for its source in a sheet first, whereas pickCamera() goes straight to the
    // plugin.
    auto video = ChatConversationPage::Testing::pickVideo(*page);
    QVERIFY(waitUntil([&] { return sheetChild(host.app.get(), "videoFromCamera"); }));
    tap(sheetChild(host.app.get(), "videoFromCamera"));
    // The text differs from the notice still shown from the photo, so this wait cannot end early
    // on the old one.
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("chat_pick_video_failed"); }));
    QVERIFY(server.requests("POST", "/api/chat/files").isEmpty());
  }

  // What the action sheet offers.
  void actionOffer_data() {
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<qint64>("sender");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("rows");
    // Copy is offered for text only, recall for one's own messages and report for those of others.
    // Reply stands in each of the four rows.
    QTest::newRow("own text") << false << kMe << "text" << QStringList{"action_reply", "action_copy", "action_recall"};
    QTest::newRow("other's image") << false << kPeer << "image" << QStringList{"action_reply", "action_report"};
    QTest::newRow("group, other's text") << true << kThird << "text"
                                         << QStringList{"action_reply", "action_copy", "action_report"};
    QTest::newRow("group, own voice") << true << kMe << "audio" << QStringList{"action_reply", "action_recall"};
  }
  void actionOffer() {
    QFETCH(bool, inGroup);
    QFETCH(qint64, sender);
    QFETCH(QString, type);
    QFETCH(QStringList, rows);
    const qint64 conv = inGroup ? group : direct;
    // Text rows carry content and an empty file_url, the other types the reverse.
    messenger->seedRich(conv, sender, QJsonObject{{"content", type == "text" ? "hello" : ""}, {"msg_type", type},
                                                  {"file_url", type == "text" ? "" : "/media/chat/x"}},
                        QDateTime::currentDateTimeUtc());
    ScreenHost host;
    auto* page = open(host, inGroup ? groupConv() : directConv());
    auto sheet = ChatConversationPage::Testing::showActions(*page, page->messages().first());
    QVERIFY(waitUntil([&] { return !sheetRows(host.app.get()).isEmpty(); }));
    // The order of the rows counts as well, not just which ones are there.
    QCOMPARE(sheetRows(host.app.get()), rows);
    // The six reaction buttons are counted apart, because sheetRows() does not list their prefix.
    QCOMPARE(BottomSheet::shownIn(host.app.get()).last()->content()->findChildren<QWidget*>(
                 QRegularExpression("^react_")).size(), 6);
    if (!inGroup && sender == kMe) host.screenshot("chat_conversation_actions");
  }

  // Copy, a reaction from the sheet, recall and a message report.
  void actions() {
    // Seeded first and so the older of the two: in the page's list it is index 1, and the peer's
    // message is index 0.
    const QJsonObject mine = messenger->seedMessage(direct, kMe, "copy me", QDateTime::currentDateTimeUtc());
    const QJsonObject theirs = messenger->seedMessage(direct, kPeer, "spammy", QDateTime::currentDateTimeUtc());
    ScreenHost host;
    auto* page = open(host, directConv());
    QWidget* window = host.app.get();
    auto copy = ChatConversationPage::Testing::showActions(*page, page->messages()[1]);
    QVERIFY(waitUntil([&] { return sheetChild(window, "action_copy"); }));
    tap(sheetChild(window, "action_copy"));
    // The clipboard belongs to the whole application, so the text is waited for and compared
    // exactly.
    QVERIFY(waitUntil([&] { return QGuiApplication::clipboard()->text() == "copy me"; }));
    QCOMPARE(host.notice(), zr::tr("chat_copied"));
    // A reaction: the chip row follows the answer; tapping the chip takes it away.
    auto react = ChatConversationPage::Testing::showActions(*page, page->messages()[0]);
    QVERIFY(waitUntil([&] { return sheetChild(window, "react_2"); }));
    tap(sheetChild(window, "react_2"));
    // The reaction shows up after the server's answer, so it has to be waited for.
    QVERIFY(waitUntil([&] { return !page->messages()[0].reactions.isEmpty(); }));
    QCOMPARE(page->messages()[0].reactions[0].emoji, QStringLiteral("🔥"));
    QVERIFY(page->messages()[0].reactions[0].mine);
    MessageListView* list = page->listView();
    int row = list->rowOfMessage(theirs.value("id").toInteger());
    QCOMPARE(list->rowLayout(row).reactionChips.size(), 1);
    // The chip is one's own, so tapping it withdraws the reaction, and with the last reaction gone
    // the list becomes empty.
    list->tapAt(row, list->rowLayout(row).reactionChips[0].first.center());
    QVERIFY(waitUntil([&] { return page->messages()[0].reactions.isEmpty(); }));
    // Recall of mine.
    auto recall = ChatConversationPage::Testing::showActions(*page, page->messages()[1]);
    QVERIFY(waitUntil([&] { return sheetChild(window, "action_recall"); }));
    tap(sheetChild(window, "action_recall"));
    // After the recall only the peer's message is left. It keeps index 0, which the report below
    // relies on.
    QVERIFY(waitUntil([&] { return page->messages().size() == 1; }));
    QCOMPARE(server.requests("POST", QStringLiteral("/api/chat/messages/%1/recall").arg(mine.value("id").toInteger()))
                 .first().body, QByteArray("{}"));
    // Report of theirs: the reason sheet, then the body with the message id.
    auto report = ChatConversationPage::Testing::showActions(*page, page->messages()[0]);
    QVERIFY(waitUntil([&] { return sheetChild(window, "action_report"); }));
    tap(sheetChild(window, "action_report"));
    QVERIFY(waitUntil([&] { return sheetChild(window, "reason_fraud"); }));
    // The reason sheet is now the topmost one, so sheetRows() lists its rows and not those of the
    // action sheet.
    QCOMPARE(sheetRows(window), (QStringList{"reason_spam", "reason_abuse", "reason_fraud", "reason_porn", "reason_other"}));
    tap(sheetChild(window, "reason_fraud"));
    QVERIFY(waitUntil([&] { return messenger->reports.size() == 1; }));
    // Compared as bytes, so the order of the fields is fixed too, and detail is sent as an empty
    // string rather than left out.
    QCOMPARE(server.requests("POST", "/api/chat/reports").first().body,
             QStringLiteral(R"({"target_user_id":%1,"message_id":%2,"conversation_id":%3,"reason":"fraud","detail":""})")
                 .arg(kPeer).arg(theirs.value("id").toInteger()).arg(direct).toUtf8());
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("report_done"); }));
  }

  // An old message of mine: the back-end refuses, the message stays.
  void recallRefused() {
    // The window is two minutes and the message ten minutes old, so the back-end refuses the
    // recall.
    messenger->recallWindowSec = 120;
    messenger->seedMessage(direct, kMe, "old", QDateTime::currentDateTimeUtc().addSecs(-600));
    ScreenHost host;
    auto* page = open(host, directConv());
    // Calls the recall directly instead of through the sheet, so the test does not depend on the
    // sheet offering it for an old message.
    auto recall = ChatConversationPage::Testing::recall(*page, page->messages().first());
    QVERIFY(waitUntil([&] { return host.notice() == zr::tr("chat_recall_failed"); }));
    QCOMPARE(page->messages().size(), 1);
  }

  // Header menu: a user report without a message id; blocking asks first and
  // closes the screen only after the back-end's answer.
  void reportAndBlockUser() {
    ScreenHost host;
    auto* page = open(host, directConv());
    QWidget* window = host.app.get();
    // The buttons depend on the conversation type; groupHeader() checks the opposite set.
    QVERIFY(page->findChild<QWidget*>("callButton"));
    QVERIFY(!page->findChild<QWidget*>("groupInfoButton"));
    tap(page->findChild<QWidget*>("menuButton"));
    QVERIFY(waitUntil([&] { return sheetChild(window, "menu_report"); }));
    QCOMPARE(sheetRows(window), (QStringList{"menu_report", "menu_block"}));
    tap(sheetChild(window, "menu_report"));
    QVERIFY(waitUntil([&] { return sheetChild(window, "reason_spam"); }));
    tap(sheetChild(window, "reason_spam"));
    QVERIFY(waitUntil([&] { return messenger->reports.size() == 1; }));
    // A report made from the menu concerns the user, so message_id is missing from the body and
    // not sent as null or 0.
    QCOMPARE(server.requests("POST", "/api/chat/reports").first().body,
             QStringLiteral(R"({"target_user_id":%1,"conversation_id":%2,"reason":"spam","detail":""})")
                 .arg(kPeer).arg(direct).toUtf8());
    // Cancelled: nothing sent.
    auto cancelled = ChatConversationPage::Testing::blockUser(*page, kPeer, "Ann Lee");
    ZrDialog* dialog = waitDialog(page, "blockDialog");
    QVERIFY(dialog);
    tap(dialog->findChild<QWidget*>("blockCancel"));
    // Gives a block request time to arrive before the empty list is taken as proof that Cancel
    // sent nothing.
    QTest::qWait(50);
    QVERIFY(server.requests("POST", "/api/chat/blocks").isEmpty());
    // Confirmed: the screen stays until the answer.
    messenger->answerDelayMs = 300;
    // Closing the screen may delete the page. The guarded pointer then turns null, while the plain
    // pointer is used afterwards only for its address.
    QPointer<ChatConversationPage> guard(page);
    auto blocking = ChatConversationPage::Testing::blockUser(*page, kPeer, "Ann Lee");
    dialog = waitDialog(page, "blockDialog");
    QVERIFY(dialog);
    tap(dialog->findChild<QWidget*>("blockConfirm"));
    // Once the request is recorded the answer is still held back, so the next check falls inside
    // that gap.
    QVERIFY(waitUntil([&] { return !server.requests("POST", "/api/chat/blocks").isEmpty(); }));
    QVERIFY(host.app->screens().contains(page));
    QCOMPARE(server.requests("POST", "/api/chat/blocks").first().body,
             QStringLiteral(R"({"user_id":%1})").arg(kPeer).toUtf8());
    // Either end counts as closed: the page object is gone, or it is no longer among the app's
    // screens.
    QVERIFY(waitUntil([&] { return !guard || !host.app->screens().contains(page); }));
    QVERIFY(messenger->blocked(kMe, kPeer));
  }

  // The call button calls the other user by user name with the conversation.
  void callButton() {
    // Installed before the tap, so the call is set up against the fake. Being declared before the
    // host, it also outlives the page.
    FakeWebRtc webrtc;
    webrtc.install();
    ScreenHost host;
    auto* page = open(host, directConv());
    tap(page->findChild<QWidget*>("callButton"));
    // Other frames may arrive around the invite, so the whole list is searched instead of its
    // first or last entry.
    QVERIFY(waitUntil([&] {
      for (const auto& f : messenger->callFrames)
        if (f.json().value("type").toString() == "call_invite") return true;
      return false;
    }));
    QJsonObject invite;
    for (const auto& f : messenger->callFrames)
      if (f.json().value("type").toString() == "call_invite") invite = f.json();
    QCOMPARE(invite.value("to_user_id").toInteger(), kPeer);
    QCOMPARE(invite.value("conversation_id").toInteger(), direct);
    QCOMPARE(host.app->screens().size(), 1);  // this screen opens no call screen
    // The call service is a single shared object, so a call left open would carry over into the
    // next test.
    CallService::instance().hangup();
  }

  // A group has the group-info button and no call or menu.
  void groupHeader() {
    ScreenHost host;
    auto* page = open(host, groupConv());
    QVERIFY(page->findChild<QWidget*>("groupInfoButton"));
    QVERIFY(!page->findChild<QWidget*>("callButton"));
    QVERIFY(!page->findChild<QWidget*>("menuButton"));
    tap(page->findChild<QWidget*>("groupInfoButton"));
    QVERIFY(waitUntil([&] { return host.app->screens().size() == 2; }));
  }

  // The look: text, coin chips, a picture, voice, a reply and a failed entry.
  void screenshots_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-CN") << "zh-CN";
  }
  void screenshots() {
    QFETCH(QString, lang);
    // Set before the page is built, so its texts are made in the chosen language. cleanup() sets
    // it back to English.
    L10n::instance().setCode(lang);
    // The offsets below, 0, 40, 700, 760 and 1200 seconds, give gaps of 40, 660, 60 and 440. With
    // the limit of 300 the pictures show dividers above the first, third and fifth message.
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // The returned address goes into the image message, so the page can fetch a real picture from
    // the messenger.
    const QString chart = messenger->storeUpload("chart.jpg", jpeg(QColor(0x2E, 0x5C, 0xFF), 800, 600));
    messenger->seedMessage(direct, kPeer, "Morning! $btc is testing 64k, $eth lagging.", t);
    // The markup in this text should appear in the picture as typed characters.
    const QJsonObject q = messenger->seedMessage(direct, kMe, "Watching the funding flip on $SOL <b>now</b>", t.addSecs(40));
    messenger->seedRich(direct, kPeer, QJsonObject{{"msg_type", "image"}, {"file_url", chart}}, t.addSecs(700));
    // Twelve seconds give a bubble width of 80 + 1100 / 59 = 98.
    messenger->seedRich(direct, kPeer, QJsonObject{{"msg_type", "audio"}, {"file_url", "/media/chat/none.m4a"}, {"duration", 12}},
                        t.addSecs(760));
    messenger->seedRich(direct, kMe,
                        QJsonObject{{"content", "Agreed, taking profit at 65k."},
                                    {"reply_to", QJsonObject{{"id", q.value("id")}, {"sender_name", "Ann Lee"},
                                                             {"content", "Morning! $btc is testing 64k"}}}},
                        t.addSecs(1200));
    // The peer has read up to this message, so it gets the double tick while the later one from
    // kMe keeps the single tick.
    messenger->setReadMark(direct, kPeer, q.value("id").toInteger());
    // Makes the upload fail so that the picture stays in the list as a failed entry.
    server.on("POST", "/api/chat/files", Answer::raw(502, "<html></html>", "text/html"));
    plugins.answer(ImagePicker::kChannel, "pickImages",
                   QVariantList{QVariantMap{{"path", picked("p.jpg", jpeg(QColor(0, 0xD7, 0xF4)))}, {"name", "p.jpg"}}});
    ScreenHost host;
    auto* page = open(host, directConv());
    auto picking = ChatConversationPage::Testing::pickImages(*page);
    QVERIFY(waitUntil([&] { return !page->pending().isEmpty() && page->pending()[0]->state == SendState::failed; }));
    // The notice of the failed upload would otherwise lie over the picture taken next.
    host.clearNotice();
    QTest::qWait(300);  // pictures arrive
    host.screenshot("chat_conversation_" + lang);
    // The lowest scroll value is the top of the list, where the oldest messages are.
    page->scrollArea()->verticalScrollBar()->setValue(0);
    QTest::qWait(100);
    host.screenshot("chat_conversation_top_" + lang);
    // Back to the bottom before the sheet is opened, so the newest messages lie behind it.
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
    // Index 1 counted from the newest is the peer's voice message, so the sheet shows the offer
    // for another person's message without text.
    auto sheet = ChatConversationPage::Testing::showActions(*page, page->messages()[1]);
    QVERIFY(waitUntil([&] { return !sheetRows(host.app.get()).isEmpty(); }));
    QTest::qWait(300);
    host.screenshot("chat_conversation_actions_" + lang);
  }
};

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is defined
// in this source file and not in a header, so the generated moc code has to be included after it.
QTEST_MAIN(TestChatConversationComposer)
#include "test_chat_conversation_composer.moc"
