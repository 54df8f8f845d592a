// TickerWs against a local quote feed: the subscribe and unsubscribe frames,
// the keep-alive and a dead connection, reconnecting with every subscription,
// the growing waits, the closing notice, refused subscriptions, contract
// values, and the reading of pushes, with frames as the exchange documents
// them.
#include "demo/market.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "services/market/ticker_ws.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace zr;
using namespace zr::test;
using namespace std::chrono_literals;

namespace {

// A subscribe frame written out by hand: {"op":"subscribe","args":[...]}.
QString frame(const QList<QPair<QString, QString>>& args) {
  QStringList parts;
  for (const auto& [channel, id] : args)
    parts << QStringLiteral("{\"channel\":\"%1\",\"instId\":\"%2\"}").arg(channel, id);
  return QStringLiteral("{\"op\":\"subscribe\",\"args\":[%1]}").arg(parts.join(QLatin1Char(',')));
}

QString tickersFrame(const QStringList& ids) {
  QList<QPair<QString, QString>> args;
  for (const QString& id : ids) args.append({QStringLiteral("tickers"), id});
  return frame(args);
}

QString unsubscribeFrame(const QList<QPair<QString, QString>>& args) {
  return frame(args).replace(QStringLiteral("\"op\":\"subscribe\""), QStringLiteral("\"op\":\"unsubscribe\""));
}

// The exchange's documented frames (public WebSocket API v5), as fixtures.
// The documented ticker, every field a text, with the ask and the UTC-0
// open emptied (as a pair without asks sends them).
const char* kDocTicker = R"({"arg":{"channel":"tickers","instId":"BTC-USDT"},"data":[{"instType":"SPOT","instId":"BTC-USDT","last":"9999.99","lastSz":"0.1","askPx":"","askSz":"","bidPx":"8888.88","bidSz":"5","open24h":"9000","high24h":"10000","low24h":"8888.88","volCcy24h":"2222","vol24h":"2222","sodUtc0":"","sodUtc8":"2222","ts":"1597026383085"}]})";
const char* kDocBooks5 = R"({"arg":{"channel":"books5","instId":"BCH-USDT-SWAP"},"data":[{"asks":[["111.06","55154","0","2"],["111.07","53276","0","2"],["111.08","72435","0","2"],["111.09","70312","0","2"],["111.1","67272","0","2"]],"bids":[["111.05","57745","0","2"],["111.04","57109","0","2"],["111.03","69563","0","2"],["111.02","71248","0","2"],["111.01","65090","0","2"]],"instId":"BCH-USDT-SWAP","ts":"1670324386802","seqId":363996337}]})";
const char* kDocTrades = R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","tradeId":"130639474","px":"42219.9","sz":"0.12060306","side":"buy","ts":"1630048897897","count":"3","source":"0","seqId":1234}]})";
const char* kDocSubscribed = R"({"id":"1512","event":"subscribe","arg":{"channel":"tickers","instId":"BTC-USDT"},"connId":"a4d3ae55"})";
const char* kDocUnsubscribed = R"({"event":"unsubscribe","arg":{"channel":"tickers","instId":"BTC-USDT"},"connId":"d0b44253"})";
const char* kDocError = R"({"id":"1512","event":"error","code":"60012","msg":"Invalid request: {\"op\": \"subscribe\", \"argss\":[{ \"channel\" : \"trades\", \"instId\" : \"BTC-USD-191227\"}]}","connId":"a4d3ae55"})";
const char* kDocNotice = R"({"event":"notice","code":"64008","msg":"The connection will soon be closed for a service upgrade. Please reconnect.","connId":"a4d3ae55"})";

// Instrument list items, as the "instruments" channel pushes them.
QString instrumentsFrame(const QString& type, const QJsonArray& items) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"arg", QJsonObject{{"channel", "instruments"}, {"instType", type}}},
                                                     {"data", items}})
                               .toJson(QJsonDocument::Compact));
}
QJsonObject instrument(const QString& id, const QString& ctVal, const QString& ctValCcy, const QString& ctType) {
  return QJsonObject{{"instType", id.endsWith("-SWAP") ? "SWAP" : "SPOT"}, {"instId", id}, {"ctVal", ctVal},
                     {"ctValCcy", ctValCcy}, {"ctType", ctType}, {"ctMult", "1"}, {"state", "live"},
                     {"settleCcy", id.section('-', 1, 1)}, {"lotSz", "1"}, {"tickSz", "0.1"}};
}

// One line per event, to compare what listeners saw.
QString describe(const TickerPush& p) {
  return QStringLiteral("T %1 %2 %3 %4 %5 %6")
      .arg(p.instId)
      .arg(p.last)
      .arg(p.open24h)
      .arg(p.high24h)
      .arg(p.low24h)
      .arg(p.volCcy24h);
}
QString describe(const TradePush& p) {
  return QStringLiteral("R %1 %2 %3 %4 %5").arg(p.instId).arg(p.price).arg(p.size, 0, 'g', 12).arg(p.side).arg(p.ts);
}
QString describe(const BookPush& p) {
  auto side = [](const QList<BookLevel>& levels) {
    QStringList out;
    for (const BookLevel& l : levels) out << QStringLiteral("%1@%2").arg(l.price).arg(l.size);
    return out.join(QLatin1Char(','));
  };
  return QStringLiteral("B %1 [%2] [%3]").arg(p.instId, side(p.bids), side(p.asks));
}

// A TCP relay in front of the feed that keeps each connection waiting until
// release(): the client's web-socket handshake stays pending until then.
class HeldRelay {
 public:
  explicit HeldRelay(quint16 upstreamPort) : _upstreamPort(upstreamPort) {
    _server.listen(QHostAddress::LocalHost);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        _held << s;
        if (_released) pipe(s);
      }
    });
  }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1/ws/v5/public").arg(_server.serverPort()); }
  int held() const { return int(_held.size()); }
  void release() {
    _released = true;
    for (QTcpSocket* s : std::as_const(_held)) pipe(s);
  }

 private:
  void pipe(QTcpSocket* client) {
    auto* up = new QTcpSocket(client);
    QObject::connect(up, &QTcpSocket::connected, client, [client, up] {
      up->write(client->readAll());
      QObject::connect(client, &QTcpSocket::readyRead, up, [client, up] { up->write(client->readAll()); });
    });
    QObject::connect(up, &QTcpSocket::readyRead, client, [client, up] { client->write(up->readAll()); });
    QObject::connect(up, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    up->connectToHost(QHostAddress::LocalHost, _upstreamPort);
  }

  QTcpServer _server;
  quint16 _upstreamPort;
  QList<QTcpSocket*> _held;
  bool _released = false;
};

}  // namespace

class TestTickerWs : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeQuoteFeed> feed;
  std::unique_ptr<TickerWs> ws;

  // Waits at their middle (jitter 0.5: exactly 2^n units) unless a test
  // hands in its own jitter.
  TickerWs& makeWs(TickerWs::Timing timing) {
    if (!timing.jitter) timing.jitter = [] { return 0.5; };
    ws = std::make_unique<TickerWs>(timing);
    return *ws;
  }

  // Everything the client sent on a connection: a marker trade id is
  // subscribed and awaited, so all that went out before it has arrived. The
  // markers are taken out of the frames again (a frame of markers only
  // goes).
  QStringList sentOn(TickerWs& w, int connection) {
    mark(w, connection);
    QStringList texts;
    for (QString text : feed->texts(connection)) {
      static const QRegularExpression marker(QStringLiteral(R"(,?\{"channel":"trades","instId":"MARK-\d+"\})"));
      text.replace(marker, QString());
      text.replace(QStringLiteral("\"args\":[,"), QStringLiteral("\"args\":["));
      if (!text.contains(QStringLiteral("\"args\":[]"))) texts.append(text);
    }
    return texts;
  }
  // Subscribes a marker and waits until it arrived on the connection: what
  // was done before in the same pass of the event loop went out with it.
  bool mark(TickerWs& w, int connection) {
    static int n = 0;
    const QString marker = QStringLiteral("\"instId\":\"MARK-%1\"").arg(++n);
    w.subscribeTrades(QStringLiteral("MARK-%1").arg(n));
    return waitUntil([&] {
      for (const QString& t : feed->texts(connection))
        if (t.contains(marker)) return true;
      return false;
    });
  }

 private slots:
  void init() {
    feed = std::make_unique<FakeQuoteFeed>();
    QVERIFY(feed->start());
    qputenv("ZR_QUOTE_FEED_URL", feed->url().toUtf8());
  }
  void cleanup() {
    ws.reset();
    feed.reset();
  }

  void defaults() {
    const TickerWs::Timing timing;
    QCOMPARE(timing.ping, 25000ms);
    QCOMPARE(timing.reconnectUnit, 1000ms);
    QCOMPARE(&TickerWs::instance(), &TickerWs::instance());
  }

  void subscribeFrames_data() {
    // Steps run one pass of the event loop each; within a step "t:A,B"
    // takes tickers, "b:A" a book, "r:A" trades, "-t:A" gives tickers back
    // (and so on), ";" parts the operations of one step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("frames");
    const QString btc = QStringLiteral("BTC-USDT-SWAP"), eth = QStringLiteral("ETH-USDT-SWAP"),
                  sol = QStringLiteral("SOL-USDT-SWAP");
    QTest::newRow("first subscription, then only what is new")
        << QStringList{"t:BTC-USDT-SWAP,ETH-USDT-SWAP", "t:ETH-USDT-SWAP,SOL-USDT-SWAP", "t:BTC-USDT-SWAP"}
        << QStringList{tickersFrame({btc, eth}), tickersFrame({sol})};
    QTest::newRow("books twice for one id")
        << QStringList{"t:BTC-USDT-SWAP", "b:ETH-USDT-SWAP", "b:ETH-USDT-SWAP"}
        << QStringList{tickersFrame({btc}), frame({{"books5", eth}})};
    QTest::newRow("books first opens the connection")
        << QStringList{"b:ETH-USDT-SWAP", "r:ETH-USDT-SWAP", "t:SOL-USDT-SWAP"}
        << QStringList{frame({{"books5", eth}}), frame({{"trades", eth}}), tickersFrame({sol})};
    QTest::newRow("empty arguments do nothing")
        << QStringList{"t:", "r:", "b:", "t:BTC-USDT-SWAP", "r:", "t:", "-t:", "-b:"}
        << QStringList{tickersFrame({btc})};
    QTest::newRow("ids keep their first order")
        << QStringList{"t:SOL-USDT-SWAP,BTC-USDT-SWAP,SOL-USDT-SWAP"}
        << QStringList{tickersFrame({sol, btc})};
    QTest::newRow("one pass, one frame")
        << QStringList{"t:BTC-USDT-SWAP", "t:ETH-USDT-SWAP;b:ETH-USDT-SWAP;r:ETH-USDT-SWAP"}
        << QStringList{tickersFrame({btc}), frame({{"tickers", eth}, {"books5", eth}, {"trades", eth}})};
    QTest::newRow("unsubscribed when the last share goes")
        << QStringList{"t:BTC-USDT-SWAP,ETH-USDT-SWAP", "t:BTC-USDT-SWAP", "-t:BTC-USDT-SWAP",
                       "-t:BTC-USDT-SWAP,ETH-USDT-SWAP"}
        << QStringList{tickersFrame({btc, eth}), unsubscribeFrame({{"tickers", btc}, {"tickers", eth}})};
    QTest::newRow("taken and given back in one pass")
        << QStringList{"t:BTC-USDT-SWAP", "t:SOL-USDT-SWAP;-t:SOL-USDT-SWAP", "-t:ETH-USDT-SWAP"}
        << QStringList{tickersFrame({btc})};
    // Switching the instrument of a detail screen: one frame each way.
    QTest::newRow("switching instruments")
        << QStringList{"t:BTC-USDT-SWAP;b:BTC-USDT-SWAP;r:BTC-USDT-SWAP",
                       "t:ETH-USDT-SWAP;b:ETH-USDT-SWAP;r:ETH-USDT-SWAP;-t:BTC-USDT-SWAP;-b:BTC-USDT-SWAP;-r:BTC-USDT-SWAP"}
        << QStringList{frame({{"tickers", btc}, {"books5", btc}, {"trades", btc}}),
                       unsubscribeFrame({{"tickers", btc}, {"books5", btc}, {"trades", btc}}),
                       frame({{"tickers", eth}, {"books5", eth}, {"trades", eth}})};
    QTest::newRow("instrument list by type")
        << QStringList{"t:BTC-USDT-SWAP;i:SWAP", "i:SWAP", "-i:SWAP", "-i:SWAP"}
        << QStringList{R"({"op":"subscribe","args":[{"channel":"tickers","instId":"BTC-USDT-SWAP"},{"channel":"instruments","instType":"SWAP"}]})",
                       R"({"op":"unsubscribe","args":[{"channel":"instruments","instType":"SWAP"}]})"};
  }
  void subscribeFrames() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, frames);
    TickerWs& w = makeWs({});
    bool opened = false;
    for (const QString& step : steps) {
      for (const QString& op : step.split(QLatin1Char(';'))) {
        const bool give = op.startsWith(QLatin1Char('-'));
        const QString kind = op.mid(give ? 1 : 0, 1);
        const QString arg = op.mid(give ? 3 : 2);
        if (kind == "t") {
          const QStringList ids = arg.split(QLatin1Char(','), Qt::SkipEmptyParts);
          give ? w.unsubscribe(ids) : w.subscribe(ids);
        } else if (kind == "b") {
          give ? w.unsubscribeBooks(arg) : w.subscribeBooks(arg);
        } else if (kind == "r") {
          give ? w.unsubscribeTrades(arg) : w.subscribeTrades(arg);
        } else {
          give ? w.unsubscribeInstruments(arg) : w.subscribeInstruments(arg);
        }
      }
      // Until something opened the connection there is nothing to wait for.
      opened = opened || feed->connectionCount() > 0 || step.contains(QRegularExpression("(^|;)[tbri]:[^;]"));
      if (opened) QVERIFY(mark(w, 0));
    }
    QCOMPARE(sentOn(w, 0), frames);
    QCOMPARE(feed->connectionCount(), 1);
  }

  void nothingBeforeTheFirstSubscription() {
    TickerWs& w = makeWs({});
    w.subscribe({});
    w.subscribeBooks(QString());
    QTest::qWait(50);
    QCOMPARE(feed->connectionCount(), 0);
  }

  void reconnectSendsEverythingInOneFrame() {
    TickerWs& w = makeWs({});  // real waits: the first retry comes after 1 s
    w.subscribeTrades(QStringLiteral("X-USDT-SWAP"));
    w.subscribeBooks(QStringLiteral("Y-USDT-SWAP"));
    w.subscribe({QStringLiteral("A-USDT-SWAP"), QStringLiteral("B-USDT-SWAP")});
    w.subscribeBooks(QStringLiteral("Z-USDT-SWAP"));
    w.subscribe({QStringLiteral("C-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->subscriptions(0).size() == 6; }));

    const qint64 dropAt = feed->elapsedMs();
    feed->dropAll();
    QVERIFY(waitUntil([&] { return feed->connectionCount() == 2; }, 4000));
    const qint64 wait = feed->connectedAt(1) - dropAt;
    QVERIFY2(wait >= 900 && wait < 2500, qPrintable(QStringLiteral("reconnected after %1 ms").arg(wait)));
    // Tickers, then books, then trades, each in subscription order, in one frame.
    const QString all = frame({{"tickers", "A-USDT-SWAP"}, {"tickers", "B-USDT-SWAP"}, {"tickers", "C-USDT-SWAP"},
                               {"books5", "Y-USDT-SWAP"}, {"books5", "Z-USDT-SWAP"}, {"trades", "X-USDT-SWAP"}});
    QCOMPARE(sentOn(w, 1), QStringList{all});
    QCOMPARE(feed->openConnections(), 1);
  }

  void reconnectDelay_data() {
    QTest::addColumn<int>("attempt");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<int>("ms");  // with a unit of 1000 ms
    const int expected[] = {1, 2, 4, 8, 16, 32, 40, 40};
    for (int n = 0; n < 8; ++n) QTest::addRow("attempt %d", n) << n << 0.5 << expected[n] * 1000;
    QTest::newRow("attempt 62") << 62 << 0.5 << 40000;
    QTest::newRow("least jitter") << 0 << 0.0 << 750;
    QTest::newRow("most jitter") << 3 << 1.0 << 10000;
    QTest::newRow("the cap, least") << 9 << 0.0 << 30000;
    QTest::newRow("the cap, most") << 9 << 1.0 << 50000;
  }
  void reconnectDelay() {
    QFETCH(int, attempt);
    QFETCH(double, jitter);
    QFETCH(int, ms);
    QCOMPARE(TickerWs::reconnectDelay(attempt, 1000ms, jitter), std::chrono::milliseconds(ms));
  }

  void waitsWhileConnecting_data() {
    QTest::addColumn<bool>("badAddress");
    QTest::addColumn<QList<qint64>>("waits");  // in units
    QTest::newRow("starts keep failing") << true << QList<qint64>{1, 2, 4, 8, 16, 32, 40};
    // A refused connection delivered nothing: the waits grow as well.
    QTest::newRow("connections refused") << false << QList<qint64>{1, 2, 4, 8};
  }
  void waitsWhileConnecting() {
    QFETCH(bool, badAddress);
    QFETCH(QList<qint64>, waits);
    const qint64 unit = 3;
    if (badAddress)
      qputenv("ZR_QUOTE_FEED_URL", "not a web-socket address");
    else
      feed->stop();
    TickerWs& w = makeWs({25000ms, std::chrono::milliseconds(unit), {}});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return spy.size() >= waits.size(); }));
    QList<qint64> got;
    for (int i = 0; i < waits.size(); ++i) got << spy.at(i).at(0).toLongLong() / unit;
    QCOMPARE(got, waits);
    QCOMPARE(feed->connectionCount(), 0);
  }

  // A server that takes the connection and closes it again (too many
  // channels, an upgrade window) gets ever longer waits, not a reconnect
  // every second; once a connection delivered data the waits start over.
  void repeatedClosesBackOff() {
    const qint64 unit = 20;
    bool closing = true;
    connect(feed.get(), &FakeQuoteFeed::textReceived, this, [&] {
      if (closing) feed->dropAll();
    });
    TickerWs& w = makeWs({25000ms, std::chrono::milliseconds(unit), {}});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return spy.size() >= 5; }, 20000));
    QList<qint64> waits;
    for (int i = 0; i < 5; ++i) waits << spy.at(i).at(0).toLongLong() / unit;
    QCOMPARE(waits, (QList<qint64>{1, 2, 4, 8, 16}));
    // The gaps between the connections grow with them (a coarse timer may
    // fire 5 % early).
    QVERIFY(feed->connectedAt(4) - feed->connectedAt(3) >= 7 * unit);

    closing = false;
    QVERIFY(waitUntil([&] { return feed->openConnections() == 1; }, 20000));
    const int connection = feed->connectionCount() - 1;
    QVERIFY(waitUntil([&] { return !feed->subscriptions(connection).isEmpty(); }));
    QSignalSpy pushes(&w, &TickerWs::stream);
    feed->pushTicker(QStringLiteral("BTC-USDT-SWAP"), 1, 1, 1, 1, 1);
    QVERIFY(pushes.wait(10000));
    spy.clear();
    feed->dropAll();
    QVERIFY(waitUntil([&] { return spy.size() >= 1; }));
    QCOMPARE(spy.at(0).at(0).toLongLong(), unit);
  }

  void feedBackAfterRefusals() {
    const quint16 port = feed->port();
    feed->stop();
    TickerWs& w = makeWs({25000ms, 10ms, {}});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return spy.size() >= 3; }));
    QVERIFY(feed->start(port));
    QVERIFY(waitUntil([&] { return feed->texts().contains(tickersFrame({"BTC-USDT-SWAP"})); }));
    QCOMPARE(feed->openConnections(), 1);
  }

  void subscribingWhileWaitingConnectsAtOnce() {
    TickerWs& w = makeWs({25000ms, 400ms, {}});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->texts(0).size() == 1; }));
    feed->dropAll();
    QVERIFY(waitUntil([&] { return spy.size() == 1; }));
    QCOMPARE(spy.at(0).at(0).toLongLong(), 400);

    const qint64 subscribedAt = feed->elapsedMs();
    w.subscribe({QStringLiteral("ETH-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->connectionCount() == 2; }));
    QVERIFY(feed->connectedAt(1) - subscribedAt < 300);
    QVERIFY(waitUntil([&] { return !feed->texts(1).isEmpty(); }));
    QCOMPARE(feed->texts(1).first(), tickersFrame({"BTC-USDT-SWAP", "ETH-USDT-SWAP"}));

    // The pending wait was dropped: no second socket appears when it would have run.
    QTest::qWait(700);
    QCOMPARE(feed->connectionCount(), 2);
    QCOMPARE(feed->openConnections(), 1);
    QCOMPARE(spy.size(), 1);
  }

  void pingKeepsTheConnectionAlive() {
    TickerWs& w = makeWs({40ms, 1000ms, {}});
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->pingTimes().size() >= 4; }));
    const QList<qint64> at = feed->pingTimes();
    for (int i = 1; i < at.size(); ++i) QVERIFY2(at[i] - at[i - 1] >= 25, "pings come once per interval");
    QCOMPARE(feed->texts(0, true).count(QStringLiteral("ping")), at.size());
    QCOMPARE(feed->connectionCount(), 1);  // "pong" answers change nothing
  }

  // Keep-alives that come due while the handshake is pending are skipped,
  // not queued: once the socket opens, pings keep their interval instead of
  // arriving as a burst of stale ones.
  void noStalePingsAfterASlowHandshake() {
    HeldRelay relay(feed->port());
    qputenv("ZR_QUOTE_FEED_URL", relay.url().toUtf8());
    TickerWs& w = makeWs({40ms, 1000ms, {}});
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return relay.held() == 1; }));
    QTest::qWait(300);  // several ping periods pass during the handshake
    QCOMPARE(feed->connectionCount(), 0);
    relay.release();
    QVERIFY(waitUntil([&] { return feed->pingTimes().size() >= 3; }));
    QCOMPARE(feed->texts(0).first(), tickersFrame({QStringLiteral("BTC-USDT-SWAP")}));
    const QList<qint64> at = feed->pingTimes();
    for (int i = 1; i < at.size(); ++i)
      QVERIFY2(at[i] - at[i - 1] >= 20, qPrintable(QStringLiteral("pings %1 and %2 came %3 ms apart")
                                                      .arg(i - 1).arg(i).arg(at[i] - at[i - 1])));
  }

  void pingsStartAgainAfterAReconnect() {
    TickerWs& w = makeWs({40ms, 10ms, {}});
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->pingTimes().size() >= 1; }));
    feed->dropAll();
    QVERIFY(waitUntil([&] { return feed->connectionCount() == 2; }));
    feed->clearFrames();
    QTest::qWait(220);
    // One ping timer only: about one ping per 40 ms on the new connection.
    const int pings = int(feed->pingTimes().size());
    QVERIFY2(pings >= 2 && pings <= 7, qPrintable(QString::number(pings)));
    for (const auto& f : feed->frames()) QCOMPARE(f.connection, 1);
  }

  // A connection that stops answering (no pong, no data) counts as dead
  // after the keep-alive's wait and its answer's: a new one opens then, and
  // the figures are marked stale in between.
  void deadConnectionIsReplaced() {
    const auto quiet = 300ms;
    TickerWs& w = makeWs({quiet, 50ms, {}});
    QSignalSpy stale(&w, &TickerWs::staleChanged);
    feed->answerPings = false;
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return !feed->subscriptions(0).isEmpty(); }));
    const qint64 lastFrameAt = feed->elapsedMs();
    QVERIFY(waitUntil([&] { return feed->connectionCount() == 2; }, 20000));
    const qint64 after = feed->connectedAt(1) - lastFrameAt;
    // One ping after the quiet time, the wait for its answer, then the
    // reconnect's first wait (50 ms).
    QVERIFY2(after >= 2 * quiet.count() - 100, qPrintable(QString::number(after)));
    QCOMPARE(feed->texts(0, true).count(QStringLiteral("ping")), 1);
    QVERIFY(!stale.isEmpty());
    QCOMPARE(stale.at(0).at(0).toBool(), true);
    // The new connection answers its subscription: live again.
    feed->answerPings = true;
    QVERIFY(waitUntil([&] { return stale.size() == 2; }));
    QCOMPARE(stale.at(1).at(0).toBool(), false);
    QVERIFY(!w.isStale());
    QCOMPARE(feed->subscriptions(1), (QList<QPair<QString, QString>>{{"tickers", "BTC-USDT-SWAP"}}));
  }

  // Data that keeps coming is answer enough: no keep-alive goes out.
  void dataKeepsTheConnectionWithoutPings() {
    TickerWs& w = makeWs({600ms, 50ms, {}});
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return !feed->subscriptions(0).isEmpty(); }));
    QSignalSpy pushes(&w, &TickerWs::stream);
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] { feed->pushTicker(QStringLiteral("BTC-USDT-SWAP"), 1, 1, 1, 1, 1); });
    ticks.start(30);
    // Four quiet times' worth of pushes.
    QVERIFY(waitUntil([&] { return pushes.size() >= 80; }, 20000));
    ticks.stop();
    QCOMPARE(feed->pingTimes().size(), 0);
    QCOMPARE(feed->connectionCount(), 1);
  }

  // The exchange's notice of an upgrade: a second connection opens at once
  // with every subscription and takes over once it delivers; no wait, no gap.
  void closingNoticeSwitchesConnections() {
    TickerWs& w = makeWs({25000ms, 1000ms, {}});
    QSignalSpy reconnects(&w, &TickerWs::reconnectScheduled);
    QSignalSpy stale(&w, &TickerWs::staleChanged);
    QStringList seen;
    connect(&w, &TickerWs::stream, this, [&](const TickerPush& p) { seen << p.instId; });
    w.subscribe({QStringLiteral("A-USDT-SWAP")});
    w.subscribeBooks(QStringLiteral("B-USDT-SWAP"));
    QVERIFY(waitUntil([&] { return feed->subscriptions(0).size() == 2; }));

    feed->sendTextOn(0, QString::fromLatin1(kDocNotice));
    QVERIFY(waitUntil([&] { return feed->subscriptions(1).size() == 2; }));
    QCOMPARE(feed->texts(1).first(), frame({{"tickers", "A-USDT-SWAP"}, {"books5", "B-USDT-SWAP"}}));
    QCOMPARE(feed->openConnections(), 2);  // the old one serves until the new one delivers
    feed->sendTextOn(0, R"({"arg":{"channel":"tickers"},"data":[{"instId":"OLD","last":"1"}]})");
    QVERIFY(waitUntil([&] { return seen.contains("OLD"); }));

    feed->sendTextOn(1, R"({"arg":{"channel":"tickers"},"data":[{"instId":"NEW","last":"1"}]})");
    QVERIFY(waitUntil([&] { return seen.contains("NEW") && feed->openConnections() == 1; }));
    w.subscribe({QStringLiteral("C-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->subscriptions(1).size() == 3; }));
    QCOMPARE(feed->subscriptions(0).size(), 2);  // nothing more on the old one
    QCOMPARE(feed->connectionCount(), 2);
    QCOMPARE(reconnects.size(), 0);
    QCOMPARE(stale.size(), 0);
  }

  // The server closes the old connection before the new one delivered: the
  // new one goes on, without a reconnect wait.
  void closingNoticeThenClose() {
    TickerWs& w = makeWs({25000ms, 1000ms, {}});
    QSignalSpy reconnects(&w, &TickerWs::reconnectScheduled);
    QStringList seen;
    connect(&w, &TickerWs::stream, this, [&](const TickerPush& p) { seen << p.instId; });
    w.subscribe({QStringLiteral("A-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->subscriptions(0).size() == 1; }));
    feed->sendTextOn(0, QString::fromLatin1(kDocNotice));
    QVERIFY(waitUntil([&] { return feed->subscriptions(1).size() == 1; }));
    feed->drop(0);
    QVERIFY(waitUntil([&] { return feed->openConnections() == 1; }));
    feed->sendTextOn(1, R"({"arg":{"channel":"tickers"},"data":[{"instId":"NEW","last":"1"}]})");
    QVERIFY(waitUntil([&] { return seen.contains("NEW"); }));
    QCOMPARE(reconnects.size(), 0);
    QVERIFY(!w.isStale());
    QCOMPARE(feed->connectionCount(), 2);
  }

  // A subscription the exchange refuses (its documented error frame, which
  // names the instrument only in its message) is logged, shown as having no
  // live data, and not sent again on the next connection.
  void refusedSubscription() {
    TickerWs& w = makeWs({25000ms, 10ms, {}});
    QSignalSpy refused(&w, &TickerWs::refused);
    w.subscribe({QStringLiteral("BTC-USD-191227"), QStringLiteral("BTC-USD-191227-X")});
    w.subscribeTrades(QStringLiteral("BTC-USD-191227"));
    QVERIFY(waitUntil([&] { return feed->subscriptions(0).size() == 3; }));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("quote feed: error 60012: Invalid request"));
    feed->sendText(QString::fromLatin1(kDocError));
    QVERIFY(refused.wait(10000));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("trades"));
    QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("BTC-USD-191227"));
    QVERIFY(!w.isRefused(QStringLiteral("BTC-USD-191227-X")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("quote feed: error 60018"));
    feed->sendText(R"({"event":"error","code":"60018","msg":"Wrong URL or channel:tickers,instId:BTC-USD-191227 doesn\u0027t exist","connId":"a4d3ae55"})");
    QVERIFY(waitUntil([&] { return w.isRefused(QStringLiteral("BTC-USD-191227")); }));
    feed->dropAll();
    QVERIFY(waitUntil([&] { return feed->subscriptions(1).size() == 1; }));
    QCOMPARE(feed->subscriptions(1), (QList<QPair<QString, QString>>{{"tickers", "BTC-USD-191227-X"}}));
  }

  // Contract values from the exchange's instrument list: a linear swap's
  // contract is a part of a coin; inverse swaps (in USD) and spot pairs have
  // none a coin amount could come from.
  void contractValues_data() {
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<double>("value");  // 0: none
    QTest::newRow("BTC linear") << instrument("BTC-USDT-SWAP", "0.01", "BTC", "linear") << 0.01;
    QTest::newRow("BCH linear") << instrument("BCH-USDT-SWAP", "0.1", "BCH", "linear") << 0.1;
    QTest::newRow("PEPE linear") << instrument("PEPE-USDT-SWAP", "10000000", "PEPE", "linear") << 1e7;
    QTest::newRow("BTC inverse") << instrument("BTC-USD-SWAP", "100", "USD", "inverse") << 0.0;
    QTest::newRow("spot") << instrument("BTC-USDT", "", "", "") << 0.0;
    QTest::newRow("no value") << instrument("X-USDT-SWAP", "", "X", "linear") << 0.0;
  }
  void contractValues() {
    QFETCH(QJsonObject, item);
    QFETCH(double, value);
    TickerWs& w = makeWs({});
    w.subscribeInstruments(QStringLiteral("SWAP"));
    QVERIFY(waitUntil([&] { return feed->subscriptions(0) == QList<QPair<QString, QString>>{{"instruments", "SWAP"}}; }));
    const QString id = item.value("instId").toString();
    QSignalSpy tickers(&w, &TickerWs::stream);
    // A known value first, so a change is seen either way.
    feed->sendText(instrumentsFrame("SWAP", {instrument(id, "3", id.section('-', 0, 0), "linear")}));
    QVERIFY(waitUntil([&] { return w.contractValue(id) == 3.0; }));
    feed->sendText(instrumentsFrame("SWAP", {item}));
    QVERIFY(waitUntil([&] { return w.contractValue(id) != 3.0; }));
    QCOMPARE(w.contractValue(id).value_or(0), value);
    QCOMPARE(tickers.size(), 0);  // the list is not read as tickers
  }

  void pushes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("tickers") << R"({"arg":{"channel":"tickers","instId":"BTC-USDT-SWAP"},"data":[
        {"instId":"BTC-USDT-SWAP","last":"65000.5","open24h":"64000","high24h":"66000","low24h":"63000","volCcy24h":"1234.5"},
        {"instId":"ETH-USDT-SWAP","last":3500,"open24h":"x"}]})"
                             << QStringList{"T BTC-USDT-SWAP 65000.5 64000 66000 63000 1234.5",
                                            "T ETH-USDT-SWAP 3500 0 0 0 0"};
    QTest::newRow("no arg means tickers") << R"({"data":[{"instId":"A","last":"1"}]})" << QStringList{"T A 1 0 0 0 0"};
    QTest::newRow("unknown channel means tickers")
        << R"({"arg":{"channel":"mark-price"},"data":[{"instId":"A","last":"2"}]})" << QStringList{"T A 2 0 0 0 0"};
    QTest::newRow("skipped ticker items")
        << R"({"data":[{"instId":"A"},{"instId":"B","last":"abc"},{"last":"3"},{"instId":null,"last":"4"},{"instId":"C","last":" 5 "}]})"
        << QStringList{"T C 5 0 0 0 0"};
    QTest::newRow("a bad item ends the frame")
        << R"({"data":[{"instId":"A","last":"1"},7,{"instId":"B","last":"2"}]})" << QStringList{"T A 1 0 0 0 0"};
    QTest::newRow("instId of the wrong kind ends the frame")
        << R"({"data":[{"instId":"A","last":"1"},{"instId":5,"last":"2"},{"instId":"B","last":"3"}]})"
        << QStringList{"T A 1 0 0 0 0"};
    // Ticker frames are read without a JSON document where they are plain;
    // these read the same as through the full reader.
    QTest::newRow("numbers written as numbers")
        << R"({"data":[{"instId":"A","last":1.5e3,"open24h":-0,"high24h":-0.0,"low24h":true,"volCcy24h":null}]})"
        << QStringList{"T A 1500 0 0 0 0"};
    QTest::newRow("escaped and non-ASCII texts")
        << R"({"arg":{"channel":"tick\u0065rs"},"data":[{"instId":"A\u002dB","last":"1"},{"instId":"Ä","last":"2"}]})"
        << QStringList{"T A-B 1 0 0 0 0", QString::fromUtf8("T Ä 2 0 0 0 0")};
    QTest::newRow("a repeated member keeps its last value")
        << R"({"data":[{"instId":"A","last":"1","last":"2"}],"data":[{"instId":"B","last":"3"}]})"
        << QStringList{"T B 3 0 0 0 0"};
    QTest::newRow("members the list does not read")
        << R"( { "data" : [ {"extra":{"k":[1,2.5e-3,{"z":null}],"b":false}, "instId" : "A" , "last" : "1" } ] , "x":[] } )"
        << QStringList{"T A 1 0 0 0 0"};
    QTest::newRow("text after the object") << R"({"data":[{"instId":"A","last":"1"}]} x)" << QStringList{};
    QTest::newRow("an unclosed item") << R"({"data":[{"instId":"A","last":"1"},{"instId":"B")" << QStringList{};
    QTest::newRow("trades") << R"({"arg":{"channel":"trades","instId":"BTC-USDT-SWAP"},"data":[
        {"instId":"BTC-USDT-SWAP","px":"65000.1","sz":"0.5","side":"sell","ts":"1700000000123"},
        {"instId":"BTC-USDT-SWAP","px":"abc","sz":"1","side":"buy","ts":"1"},
        {"instId":"BTC-USDT-SWAP","px":"65000.2","sz":"x"},
        {"px":"65000.3"}]})"
                            << QStringList{"R BTC-USDT-SWAP 65000.1 0.5 sell 1700000000123",
                                           "R BTC-USDT-SWAP 65000.2 0  0"};
    QTest::newRow("books") << R"({"arg":{"channel":"books5","instId":"ETH-USDT-SWAP"},"data":[
        {"bids":[["3500.1","2","0","4"],["abc","2"],["3499","abc"],["1"],"x"],"asks":[["3500.2","1.5"]]},
        {"bids":"none","asks":[["3501","1"]]}]})"
                           << QStringList{"B ETH-USDT-SWAP [3500.1@2,3499@0] [3500.2@1.5]",
                                          "B ETH-USDT-SWAP [] [3501@1]"};
    QTest::newRow("books without an id") << R"({"arg":{"channel":"books5"},"data":[{"bids":[],"asks":[]}]})"
                                         << QStringList{"B  [] []"};
    QTest::newRow("subscription event") << R"({"event":"subscribe","arg":{"channel":"tickers","instId":"A"},"data":[{"instId":"A","last":"1"}]})"
                                        << QStringList{};
    QTest::newRow("error event") << R"({"event":"error","code":"60012","msg":"Invalid request"})" << QStringList{};
    // The exchange's documented frames.
    QTest::newRow("documented ticker") << kDocTicker << QStringList{"T BTC-USDT 9999.99 9000 10000 8888.88 2222"};
    QTest::newRow("documented books5 snapshot")
        << kDocBooks5
        << QStringList{"B BCH-USDT-SWAP [111.05@57745,111.04@57109,111.03@69563,111.02@71248,111.01@65090] "
                       "[111.06@55154,111.07@53276,111.08@72435,111.09@70312,111.1@67272]"};
    QTest::newRow("documented trades") << kDocTrades << QStringList{"R BTC-USDT 42219.9 0.12060306 buy 1630048897897"};
    QTest::newRow("documented subscribe acknowledgement") << kDocSubscribed << QStringList{};
    QTest::newRow("documented unsubscribe acknowledgement") << kDocUnsubscribed << QStringList{};

    QTest::newRow("pong") << "pong" << QStringList{};
    QTest::newRow("not JSON") << "{oops" << QStringList{};
    QTest::newRow("a list") << R"([{"instId":"A","last":"1"}])" << QStringList{};
    QTest::newRow("empty data") << R"({"arg":{"channel":"tickers"},"data":[]})" << QStringList{};
    QTest::newRow("data not a list") << R"({"data":{"instId":"A","last":"1"}})" << QStringList{};
    QTest::newRow("arg not a map") << R"({"arg":"tickers","data":[{"instId":"A","last":"1"}]})" << QStringList{};
  }
  void pushes() {
    QFETCH(QString, text);
    QFETCH(QStringList, events);
    TickerWs& w = makeWs({});
    QStringList seen;
    connect(&w, &TickerWs::stream, this, [&](const TickerPush& p) { seen << describe(p); });
    connect(&w, &TickerWs::tradeStream, this, [&](const TradePush& p) { seen << describe(p); });
    connect(&w, &TickerWs::bookStream, this, [&](const BookPush& p) { seen << describe(p); });
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return feed->openConnections() == 1 && !feed->texts().isEmpty(); }));
    seen.clear();

    feed->sendText(text);
    feed->sendBinary(QByteArray(R"({"data":[{"instId":"BIN","last":"1"}]})"));
    feed->pushTicker(QStringLiteral("END"), 1, 1, 1, 1, 1);  // frames arrive in order
    QVERIFY(waitUntil([&] { return !seen.isEmpty() && seen.last().startsWith(QLatin1String("T END")); }));
    seen.removeLast();
    QCOMPARE(seen, events);
  }

  // Local runs: the feed served on the fake back-end's port, streaming demo quotes.
  void demoQuotesThroughTheBackend() {
    FakeBackend backend;
    QVERIFY(backend.start());
    feed->attach(backend);
    feed->startDemo(20);
    qputenv("ZR_QUOTE_FEED_URL", (backend.wsBaseUrl() + QStringLiteral("/ws/v5/public")).toUtf8());
    TickerWs& w = makeWs({});
    QList<TickerPush> tickers;
    QList<BookPush> books;
    QList<TradePush> trades;
    connect(&w, &TickerWs::stream, this, [&](const TickerPush& p) { tickers << p; });
    connect(&w, &TickerWs::bookStream, this, [&](const BookPush& p) { books << p; });
    connect(&w, &TickerWs::tradeStream, this, [&](const TradePush& p) { trades << p; });
    const QString btc = QStringLiteral("BTC-USDT-SWAP");
    w.subscribe({btc});
    w.subscribeBooks(btc);
    w.subscribeTrades(btc);
    QVERIFY(waitUntil([&] { return tickers.size() >= 3 && !books.isEmpty() && !trades.isEmpty(); }));
    const double base = demoPrice(btc);
    for (const TickerPush& t : tickers) {
      QCOMPARE(t.instId, btc);
      QVERIFY(std::abs(t.last / base - 1) < 0.05 && t.low24h <= t.last && t.last <= t.high24h);
    }
    QCOMPARE(books.first().bids.size(), 5);
    QVERIFY(books.first().bids.first().price < books.first().asks.first().price);
    QVERIFY(trades.first().side == QLatin1String("buy") || trades.first().side == QLatin1String("sell"));
    QCOMPARE(backend.requests().size(), 1);  // the upgrade only, not answered as a request
    QCOMPARE(backend.requests().first().method, QByteArray("WS"));
    QCOMPARE(feed->connectionCount(), 1);
  }

  void listenersLeaveOnTheirOwn() {
    TickerWs& w = makeWs({});
    int first = 0, second = 0;
    auto* listener = new QObject;
    connect(&w, &TickerWs::stream, listener, [&] { ++first; });
    connect(&w, &TickerWs::stream, this, [&] { ++second; });
    w.subscribe({QStringLiteral("A")});
    QVERIFY(waitUntil([&] { return feed->openConnections() == 1; }));
    feed->pushTicker(QStringLiteral("A"), 1, 1, 1, 1, 1);
    QVERIFY(waitUntil([&] { return second == 1; }));
    delete listener;  // a screen closing
    feed->pushTicker(QStringLiteral("A"), 2, 1, 1, 1, 1);
    QVERIFY(waitUntil([&] { return second == 2; }));
    QCOMPARE(first, 1);
    QCOMPARE(feed->openConnections(), 1);  // the feed outlives its listeners
  }
};

QTEST_GUILESS_MAIN(TestTickerWs)
#include "test_ticker_ws.moc"
