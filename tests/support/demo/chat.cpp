// Demo data of the messenger: a second demo account (demo2 / demo1234, a
// friend of demo), a few contacts and conversations, a group, a blocked user,
// call records, and a contact who writes every half minute so the list
// reorders and the badge moves while the app runs.
#include "demo/demo_data.h"

#include "fake_backend.h"
#include "fake_messenger.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <cmath>
#include <memory>

namespace zr::test {

namespace {

// The messenger users and the login answers must use the same tokens, because "/api/auth/me" finds
// the user by the token the client sends back.
const QString kSessionToken = QStringLiteral("demo-session-token");
const QString kDemo2Token = QStringLiteral("demo2-session-token");
constexpr qint64 kDemo = 1001;
constexpr qint64 kDemo2 = 1002;

// A small candle chart as a JPEG (the picture of the demo conversation);
// drawn without text, as the demo back-end runs without fonts.
QByteArray demoChartJpeg() {
  QImage image(960, 600, QImage::Format_RGB32);
  image.fill(QColor(0x10, 0x13, 0x1A));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x2B, 0x2E, 0x3A), 1));
  for (int y = 60; y < 600; y += 90) p.drawLine(0, y, 960, y);
  double price = 300;
  for (int i = 0; i < 48; ++i) {
    const double open = price;
    // The walk has no random part, so the picture is the same on every run. The second term cycles
    // through -12, -6, 0, 6, 12 and sums to zero over five candles. For i = 0 the sine is 0 and
    // the step is -12, taking the price from 300 to 288.
    price += std::sin(i * 0.7) * 18 + (i % 5 - 2) * 6;
    const bool up = price >= open;
    const QColor c = up ? QColor(0x00, 0xE3, 0x88) : QColor(0xFF, 0x63, 0x63);
    // Candles are 12 pixels wide on a 19 pixel pitch. The last one, i = 47, starts at 913 and ends
    // at 925, inside the 960 pixel width.
    const int x = 20 + i * 19;
    p.setPen(QPen(c, 2));
    // The wick runs through the middle of the body and reaches 14 pixels past it at both ends.
    p.drawLine(x + 6, int(std::min(open, price) - 14), x + 6, int(std::max(open, price) + 14));
    // A body is at least 3 pixels high, so a candle whose open and close nearly match can still be
    // seen.
    p.fillRect(QRectF(x, std::min(open, price), 12, std::max(3.0, std::abs(price - open))), c);
  }
  // Painting must end before the image is saved below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 70);
  return bytes;
}

// A file made by a GStreamer pipeline ending in "filesink location=<file>";
// empty when GStreamer is missing or the pipeline fails.
QByteArray gstFile(const QString& pipeline, const QString& name) {
  // The directory and the file in it are deleted when this function returns, so the bytes are read
  // into memory first.
  QTemporaryDir dir;
  const QString path = dir.filePath(name);
  QStringList args{QStringLiteral("-q")};
  // The pipeline is split at spaces and passed without a shell, so quoting has no effect: neither
  // a property value nor the temporary path may contain a space.
  args << (pipeline + QStringLiteral(" ! filesink location=") + path).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QProcess gst;
  gst.start(QStringLiteral("gst-launch-1.0"), args);
  // The wait blocks the caller for up to 20 seconds. It also returns false when the program could
  // not be started, so a missing tool and a timeout both give an empty result.
  if (!gst.waitForFinished(20000) || gst.exitCode() != 0) return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Users come first, then the conversations between them, because each seeded message needs the id
// its conversation was created with. The routes and the timer at the end keep using the same
// messenger, so what happens while the app runs builds on the seeded state.
void installDemoChat(FakeBackend& backend) {
  auto* m = new FakeMessenger(&backend);
  m->addUser(kDemo, QStringLiteral("demo"), QStringLiteral("Demo Trader"), kSessionToken);
  m->addUser(kDemo2, QStringLiteral("demo2"), QStringLiteral("Second Desk"), kDemo2Token);
  m->addUser(2001, QStringLiteral("luna"), QStringLiteral("Luna Chen"));
  m->addUser(2002, QStringLiteral("max_ortiz"), QStringLiteral("Max Ortiz"));
  m->addUser(2003, QStringLiteral("satoshi_fan"), QString());
  m->addUser(2004, QStringLiteral("spam_bot"), QStringLiteral("Free Airdrop"));
  m->addUser(31, QStringLiteral("whale_watcher"), QString());
  // The casts give the list a single element type, which the loop over a braced list needs.
  for (qint64 f : {kDemo2, qint64(2001), qint64(2002), qint64(2003)}) m->makeFriends(kDemo, f);
  m->makeFriends(kDemo2, 2001);
  // Online is who can answer: demo2 while a second app instance is logged in
  // as demo2. (Luna only writes; a call to her was logged "missed" at once.)
  m->presenceFromSockets = true;
  // The first argument is the one who asks: this request waits for demo to answer, while the one
  // to 2005 below was sent by demo.
  m->addFriendRequest(31, kDemo);
  m->block(kDemo, 2004);
  // Someone the demo account asked, and people the user search finds.
  m->addUser(2005, QStringLiteral("quant_rita"), QStringLiteral("Rita Quant"));
  m->addUser(2006, QStringLiteral("otc_desk"), QStringLiteral("OTC Desk"));
  m->addUser(2007, QStringLiteral("trader_kim"), QString());
  m->addFriendRequest(kDemo, 2005);
  m->addFriendRequest(2007, kDemo);

  // Seeded times are offsets from this one moment, so their order and spacing stay the same
  // however long the seeding takes.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const qint64 withDemo2 = m->createDirect(kDemo, kDemo2);
  const qint64 withLuna = m->createDirect(kDemo, 2001);
  const qint64 withMax = m->createDirect(kDemo, 2002);
  const qint64 desk = m->createGroup(QStringLiteral("BTC Night Desk"), kDemo, {kDemo2, 2001, 2002, 2003});
  m->setRole(desk, 2001, QStringLiteral("admin"));
  m->addJoinRequest(desk, 31);
  m->addJoinRequest(desk, 2005);
  m->setGroupSettings(desk, QStringLiteral("Share levels, not signals. Quiet hours after 23:00 UTC+8."),
                      QStringLiteral("approval"), false);
  const qint64 macro = m->createGroup(QStringLiteral("Macro Watch"), 2002, {kDemo, 2001, 2003});

  m->seedMessage(withMax, 2002, QStringLiteral("Did you see the funding flip on ETH?"), now.addDays(-2));
  m->seedMessage(withMax, kDemo, QStringLiteral("Yes, shorts are paying again."), now.addDays(-2).addSecs(60));
  const QStringList deskLines{QStringLiteral("Asia open looks heavy."), QStringLiteral("Watching 64k support."),
                              QStringLiteral("Whale moved 2,000 BTC to an exchange."),
                              QStringLiteral("Funding is neutral, OI climbing.")};
  qint64 who[] = {2001, kDemo2, 2002, 2003};
  // Sixty messages 90 seconds apart run from 7200 to 1890 seconds ago. There are four senders and
  // four lines, so both indexes move together and each sender repeats one line.
  for (int i = 0; i < 60; ++i)
    m->seedMessage(desk, who[i % 4], deskLines[i % deskLines.size()], now.addSecs(-7200 + i * 90));
  m->seedMessage(withDemo2, kDemo2, QStringLiteral("Ping me when the CPI print is out."), now.addSecs(-3600));
  m->seedMessage(withDemo2, kDemo, QStringLiteral("Will do."), now.addSecs(-3500));
  // Between demo and demo2: coin tags, a chart picture, a voice message in
  // the recorder's format, a short video and a reply.
  const QJsonObject levels = m->seedMessage(
      withDemo2, kDemo2, QStringLiteral("$btc holding 64k, $eth lagging. Chart below."), now.addSecs(-3400));
  const QString chart = m->storeUpload(QStringLiteral("chart.jpg"), demoChartJpeg());
  m->seedRich(withDemo2, kDemo2, QJsonObject{{"msg_type", "image"}, {"file_url", chart}}, now.addSecs(-3380));
  // 30 buffers of 4410 samples make 132300 samples, which is 3 seconds at 44100 a second and
  // matches the duration given with the message.
  const QByteArray voice = gstFile(
      QStringLiteral("audiotestsrc num-buffers=30 samplesperbuffer=4410 freq=523 volume=0.3 ! audioconvert ! "
                     "audioresample ! audio/x-raw,rate=44100,channels=2 ! voaacenc bitrate=128000 ! aacparse ! mp4mux"),
      QStringLiteral("voice.m4a"));
  // Without GStreamer the voice message is left out and the rest of the conversation is still
  // seeded.
  if (!voice.isEmpty())
    m->seedRich(withDemo2, kDemo,
                QJsonObject{{"msg_type", "audio"}, {"file_url", m->storeUpload(QStringLiteral("voice.m4a"), voice)},
                            {"duration", 3}},
                now.addSecs(-3000));
  // 90 frames at 30 a second give the 3 seconds stated in the message below.
  const QByteArray clip = gstFile(
      QStringLiteral("videotestsrc num-buffers=90 pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1 ! "
                     "videoconvert ! openh264enc ! h264parse ! mp4mux faststart=true"),
      QStringLiteral("clip.mp4"));
  if (!clip.isEmpty())
    m->seedRich(withDemo2, kDemo2,
                QJsonObject{{"msg_type", "video"}, {"file_url", m->storeUpload(QStringLiteral("clip.mp4"), clip)},
                            {"duration", 3}},
                now.addSecs(-2900));
  m->seedRich(withDemo2, kDemo,
              QJsonObject{{"content", QStringLiteral("Agreed, I'll trim $BTC longs into 65k.")},
                          {"reply_to", QJsonObject{{"id", levels.value("id")}, {"sender_name", "Second Desk"},
                                                   {"content", levels.value("content")}}}},
              now.addSecs(-2800));
  // demo2's read mark stays at the first message of the conversation, before the later ones sent
  // by demo.
  m->setReadMark(withDemo2, kDemo2, m->messages(withDemo2).first().value("id").toInteger());
  // Gives the levels 63800, 63950 and 64100, sent 15, 14 and 13 minutes ago.
  for (int i = 0; i < 3; ++i)
    m->seedMessage(withLuna, 2001, QStringLiteral("Morning! Levels for today: %1").arg(63800 + i * 150),
                   now.addSecs(-900 + i * 60));
  m->setReadMark(withLuna, kDemo, 0);
  // The mark is the sixth entry of the group's history, so this must come after the loop that
  // fills the group.
  m->setReadMark(desk, kDemo, m->messages(desk).at(5).value("id").toInteger());
  m->seedMessage(macro, 2002, QStringLiteral("CPI tomorrow 20:30, expect chop."), now.addDays(-1));
  m->seedMessage(macro, 2001, QStringLiteral("chart"), now.addDays(-1).addSecs(300), QStringLiteral("image"),
                 QStringLiteral("/files/demo-chart.png"));
  // Two strangers ask to talk: message requests.
  for (const auto& [who, line] : {qMakePair(qint64(2006), QStringLiteral("Hi, we quote USDT blocks above 50k.")),
                                  qMakePair(qint64(2007), QStringLiteral("Saw your post on funding, can we chat?"))}) {
    // The stranger is passed first, as the one who opens the conversation, and the new id then
    // ties the message and the request together.
    const qint64 c = m->createDirect(who, kDemo);
    m->seedMessage(c, who, line, now.addSecs(-1800));
    m->addMessageRequest(kDemo, c);
  }

  m->addCall(kDemo, 2001, QStringLiteral("in"), QStringLiteral("missed"), 0, now.addSecs(-5400));
  m->addCall(kDemo, kDemo2, QStringLiteral("out"), QStringLiteral("answered"), 184, now.addSecs(-4000));
  m->addCall(kDemo, 2002, QStringLiteral("in"), QStringLiteral("rejected"), 0, now.addSecs(-600));
  // The same call as demo's outgoing one above, seen from demo2: the direction is turned round,
  // while the length of 184 seconds and the start time must stay equal.
  m->addCall(kDemo2, kDemo, QStringLiteral("in"), QStringLiteral("answered"), 184, now.addSecs(-4000));

  m->attach(backend);

  // The second account's session (the first one's comes with the account data).
  auto demoUser = [m](qint64 id) { return m->userJson(id); };
  // Both accounts share one password. An unknown name falls through to the same 401 as a wrong
  // password.
  backend.on("POST", "/api/auth/login", [demoUser](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    const QString name = body.value("username").toString();
    if (body.value("password").toString() == QLatin1String("demo1234")) {
      if (name == QLatin1String("demo"))
        return Answer::json(QJsonObject{{"token", kSessionToken}, {"user", demoUser(kDemo)}});
      if (name == QLatin1String("demo2"))
        return Answer::json(QJsonObject{{"token", kDemo2Token}, {"user", demoUser(kDemo2)}});
    }
    return Answer::json(QJsonObject{{"error", "invalid_credentials"}, {"message", "用户名或密码错误"}}, 401);
  });
  backend.on("GET", "/api/auth/me", [m](const RecordedRequest& r) {
    const QByteArray auth = r.header("Authorization");
    // mid(7) drops "Bearer ". A missing header or an unknown token leaves the pointer null and is
    // answered with 401.
    const FakeMessenger::User* u =
        auth.startsWith("Bearer ") ? m->userByToken(QString::fromUtf8(auth.mid(7))) : nullptr;
    if (!u) return Answer::json(QJsonObject{{"error", "unauthorized"}, {"message", "Please log in again"}}, 401);
    return Answer::json(m->userJson(u->id));
  });

  // Luna writes every half minute.
  auto* chatter = new QTimer(m);
  // The counter sits behind a shared pointer because the lambda isn't mutable and could not
  // increment a plain copy.
  auto line = std::make_shared<int>(0);
  QObject::connect(chatter, &QTimer::timeout, m, [m, withLuna, line] {
    static const QStringList lines{QStringLiteral("BTC just tagged the range high."),
                                   QStringLiteral("Funding turning positive."),
                                   QStringLiteral("Big bid wall at 63.5k."),
                                   QStringLiteral("Anyone watching the SOL unlock?")};
    // The index wraps round, so the fifth tick sends the first line again. The first message comes
    // 30 seconds after the start, not at once.
    m->postMessage(withLuna, 2001, lines[(*line)++ % lines.size()]);
  });
  chatter->start(30000);
}

}  // namespace zr::test
