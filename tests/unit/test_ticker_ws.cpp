// TickerWs against a local quote feed: the subscribe frames, the keep-alive,
// reconnecting with every subscription, the waits, and the reading of pushes.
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
  return QStringLiteral("R %1 %2 %3 %4 %5").arg(p.instId).arg(p.price).arg(p.size).arg(p.side).arg(p.ts);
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

  TickerWs& makeWs(TickerWs::Timing timing) {
    ws = std::make_unique<TickerWs>(timing);
    return *ws;
  }

  // Everything the client sent on a connection: a marker trade id is
  // subscribed and awaited, so all that went out before it has arrived.
  QStringList sentOn(TickerWs& w, int connection) {
    static int n = 0;
    const QString marker = QStringLiteral("MARK-%1").arg(++n);
    w.subscribeTrades(marker);
    const QString markerFrame = frame({{QStringLiteral("trades"), marker}});
    if (!waitUntil([&] { return feed->texts(connection).contains(markerFrame); })) return {QStringLiteral("no marker")};
    QStringList texts = feed->texts(connection);
    texts.removeAll(markerFrame);
    return texts;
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
    QTest::addColumn<QStringList>("ops");  // "t:A,B" tickers, "b:A" books, "r:A" trades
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
        << QStringList{"t:", "r:", "b:", "t:BTC-USDT-SWAP", "r:", "t:"}
        << QStringList{tickersFrame({btc})};
    QTest::newRow("ids keep their first order")
        << QStringList{"t:SOL-USDT-SWAP,BTC-USDT-SWAP,SOL-USDT-SWAP"}
        << QStringList{tickersFrame({sol, btc})};
  }
  void subscribeFrames() {
    QFETCH(QStringList, ops);
    QFETCH(QStringList, frames);
    TickerWs& w = makeWs({});
    for (const QString& op : ops) {
      const QString arg = op.mid(2);
      if (op.startsWith(QLatin1String("t:")))
        w.subscribe(arg.split(QLatin1Char(','), Qt::SkipEmptyParts));
      else if (op.startsWith(QLatin1String("b:")))
        w.subscribeBooks(arg);
      else
        w.subscribeTrades(arg);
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
    QVERIFY(waitUntil([&] { return feed->texts(0).size() == 5; }));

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
    QTest::addColumn<int>("units");
    const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int n = 0; n < 8; ++n) QTest::addRow("attempt %d", n) << n << expected[n];
    QTest::newRow("attempt 62") << 62 << 30;
  }
  void reconnectDelay() {
    QFETCH(int, attempt);
    QFETCH(int, units);
    QCOMPARE(TickerWs::reconnectDelay(attempt, 1000ms), std::chrono::milliseconds(units * 1000));
  }

  void waitsWhileConnecting_data() {
    QTest::addColumn<bool>("badAddress");
    QTest::addColumn<QList<qint64>>("waits");  // in units
    // An address that cannot even be tried fails at once, so the count grows.
    QTest::newRow("starts keep failing") << true << QList<qint64>{1, 2, 4, 8, 16, 30, 30};
    // A refused connection was started, which resets the count each time.
    QTest::newRow("connections refused") << false << QList<qint64>{1, 1, 1, 1};
  }
  void waitsWhileConnecting() {
    QFETCH(bool, badAddress);
    QFETCH(QList<qint64>, waits);
    const qint64 unit = 3;
    if (badAddress)
      qputenv("ZR_QUOTE_FEED_URL", "not a web-socket address");
    else
      feed->stop();
    TickerWs& w = makeWs({25000ms, std::chrono::milliseconds(unit)});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return spy.size() >= waits.size(); }));
    QList<qint64> got;
    for (int i = 0; i < waits.size(); ++i) got << spy.at(i).at(0).toLongLong() / unit;
    QCOMPARE(got, waits);
    QCOMPARE(feed->connectionCount(), 0);
  }

  void feedBackAfterRefusals() {
    const quint16 port = feed->port();
    feed->stop();
    TickerWs& w = makeWs({25000ms, 10ms});
    QSignalSpy spy(&w, &TickerWs::reconnectScheduled);
    w.subscribe({QStringLiteral("BTC-USDT-SWAP")});
    QVERIFY(waitUntil([&] { return spy.size() >= 3; }));
    QVERIFY(feed->start(port));
    QVERIFY(waitUntil([&] { return feed->texts().contains(tickersFrame({"BTC-USDT-SWAP"})); }));
    QCOMPARE(feed->openConnections(), 1);
  }

  void subscribingWhileWaitingConnectsAtOnce() {
    TickerWs& w = makeWs({25000ms, 400ms});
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
    TickerWs& w = makeWs({40ms, 1000ms});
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
    TickerWs& w = makeWs({40ms, 1000ms});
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
    TickerWs& w = makeWs({40ms, 10ms});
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
