/*
 * Answers the market, market-overview, news and macro-calendar requests of the demo back-end with
 * generated JSON. installDemoMarket binds the routes; its handlers pull parameters out of the
 * request and pass them to the demo...Answer functions, which build on the helpers of the
 * anonymous namespace. Prices start from the one table in demoCoins, and the variation around them
 * comes from an Rng seeded with a text, so repeated requests get the same figures while timestamps
 * follow the clock. An unknown instrument gives empty data in a normal envelope, whereas an
 * unknown overview name, article or macro event gives an empty object that the route turns into a
 * 404.
 */
#include "demo/market.h"

#include "fake_backend.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace zr::test {

namespace {

// A small deterministic generator, seeded per instrument.
class Rng {
 public:
  // Folds the seed one UTF-16 unit at a time into the state; the unsigned multiplication wraps,
  // which is well defined. Equal seeds give equal sequences, so callers add a suffix such as
  // "|ticker" or "|book" to get unrelated numbers for the same instrument.
  explicit Rng(const QString& seed) {
    for (QChar ch : seed) _state = (_state ^ ch.unicode()) * 1099511628211ULL;
  }
  // Advances the state by one step, so the position of a call in the code decides which number it
  // gets. Adding or removing a draw shifts the later values of that generator.
  double uniform() {  // [0, 1)
    _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly, and the largest, 2^53 - 1, still divides to less than
    // 1. That is why int(uniform() * 6) can index a six-element array without a bounds check.
    return double(_state >> 11) / double(1ULL << 53);
  }
  // Takes exactly one draw, even when lo equals hi. The bounds may be negative or straddle zero.
  double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  // The initialiser runs before the constructor body, which then mixes the seed into this value.
  quint64 _state = 1469598103934665603ULL;
};

// "BTC-USDT" and "btc-usdt-swap" both give "BTC". Text without a dash comes back whole, so the
// overview code can look up a bare symbol through the same path.
QString symbolOf(const QString& instId) { return instId.section(QLatin1Char('-'), 0, 0).toUpper(); }

// Finds the coin behind a spot id, a swap id or a plain symbol. The pointer leads into the static
// list of demoCoins and stays valid for the run of the program.
const DemoCoin* coinOf(const QString& instId) {
  const QString symbol = symbolOf(instId);
  for (const DemoCoin& c : demoCoins())
    if (c.symbol == symbol) return &c;
  // Null is the sign of an unknown instrument, and callers test it before they read a price.
  return nullptr;
}

// Digits that suit a price of this size, as the exchange sends them.
int decimalsFor(double price) {
  // The lower bounds are inclusive and the magnitude decides, not the sign. BTC at 67250.4 gets
  // one decimal, SOL at 172.43 two, DOGE at 0.15872 five, and PEPE at 0.000012341 nine, without
  // which it would print as zero.
  const double a = std::fabs(price);
  if (a >= 1000) return 1;
  if (a >= 100) return 2;
  if (a >= 1) return 3;
  if (a >= 0.01) return 5;
  return 9;
}

// Decimals are chosen for each value by itself, so two prices on either side of a threshold, such
// as 999.5 and 1000.5, print with different precision.
QString px(double price) { return QString::number(price, 'f', decimalsFor(price)); }
// Amounts from 100 up lose their fraction; smaller ones keep four decimals, so 0.00089 becomes
// "0.0009".
QString qty(double v) { return QString::number(v, 'f', v >= 100 ? 0 : 4); }
// Timestamps in the exchange-style answers are strings of milliseconds, while the overview answers
// send theirs as JSON numbers.
QString ms(qint64 v) { return QString::number(v); }

// Gives the bar length in milliseconds, which demoBars uses for the time grid, the volatility and
// the volume. The match is case-sensitive, so "4h" or an empty text falls through to one hour.
qint64 barMs(const QString& bar) {
  if (bar == QLatin1String("15m")) return 15 * 60 * 1000LL;
  if (bar == QLatin1String("4H")) return 4 * 3600 * 1000LL;
  if (bar == QLatin1String("1D")) return 24 * 3600 * 1000LL;
  return 3600 * 1000LL;  // "1H" and anything else
}

// One candle: ts is its start in milliseconds since the epoch, the prices are in USDT, and v is
// the volume in coins. The high is not below open or close, and the low is not above them.
struct Bar {
  qint64 ts;
  double o, h, l, c, v;
};

// `count` bars ending with the current one, oldest first, closing at the
// coin's demo price.
QList<Bar> demoBars(const QString& instId, const QString& bar, int count) {
  // An unknown coin would run on a price of 1 and a volume of 1000, but the answer functions below
  // filter those out before calling. The count they pass is at least 1.
  const DemoCoin* coin = coinOf(instId);
  const double last = coin ? coin->price : 1.0;
  // Coins traded per hour, from the 24-hour volume in USD. For BTC that is 8.2e9 / 67250.4 / 24,
  // about 5080.
  const double baseVolume = coin ? coin->volumeUsd / last / 24 : 1000;
  const qint64 step = barMs(bar);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Floors the clock to a multiple of the step since the epoch, so bars start on UTC boundaries:
  // at 10:37 UTC the current "1H" bar starts at 10:00, and a "1D" bar at midnight UTC.
  const qint64 newest = now - now % step;
  // Scales with the square root of time, as a random walk spreads: 0.003 for 15 minutes, 0.006 for
  // an hour, 0.012 for four hours.
  const double vol = std::sqrt(double(step) / 3600000.0) * 0.006;  // per-bar volatility

  // The seed holds no time, so the shape stays the same and slides forward when a new bar starts.
  // A different count shifts the sine below and the draws after the walk, so two limits do not
  // give identical bars.
  Rng rng(instId + QLatin1Char('|') + bar);
  // Walk backwards from the last price, then read the walk forwards.
  QList<double> closes(count);
  // Starting at the newest bar pins its close to the demo price, which keeps candles and tickers
  // in agreement. A forward walk would end somewhere else.
  double p = last;
  for (int i = count - 1; i >= 0; --i) {
    closes[i] = p;
    // Dividing by 1 + change makes that change the forward move from the older close to the newer
    // one. The sine adds a slow swing of at most 0.15 vol, and the divisor stays well above zero
    // at these volatilities.
    p = p / (1 + rng.between(-vol, vol) + 0.15 * vol * std::sin(i / 9.0));
  }
  QList<Bar> out;
  out.reserve(count);
  // The first bar has no predecessor to open from, so its open is placed within a third of vol
  // around its own close. The empty check keeps a count of 0 from reading closes[0].
  double open = closes.isEmpty() ? last : closes[0] * (1 + rng.between(-vol, vol) / 3);
  for (int i = 0; i < count; ++i) {
    const double c = closes[i];
    // Both draws are zero or more and are applied outside the larger and the smaller of open and
    // close, which keeps the wick around the body whichever way the bar went.
    const double h = std::max(open, c) * (1 + rng.between(0, vol * 0.6));
    const double l = std::min(open, c) * (1 - rng.between(0, vol * 0.6));
    // Hourly volume times the bar length in hours, varied by a factor of 0.4 to 1.8; a "4H" bar
    // thus carries about four times an hourly one.
    const double v = baseVolume * double(step) / 3600000.0 * rng.between(0.4, 1.8);
    // The last bar lands on newest and the others step back from it: with a count of 3 the starts
    // are newest - 2 steps, newest - 1 step and newest. The cast keeps the multiplication in 64
    // bits.
    out.append({newest - qint64(count - 1 - i) * step, open, h, l, c, v});
    // The next bar opens where this one closed, so the series has no gaps.
    open = c;
  }
  return out;
}

// Builds one ticker row. The seed is the instrument id, so a row in the full list and the answer
// for a single id agree in everything but the timestamp.
QJsonObject tickerJson(const DemoCoin& coin, const QString& instId) {
  Rng rng(instId + QStringLiteral("|ticker"));
  // Works the open back from the daily change, so that a client computing (last - open) / open
  // arrives at the table's figure. BTC at 67250.4 with +2.31 % opens at about 65732.
  const double open = coin.price / (1 + coin.changePct / 100);
  // The open is above the last price when the coin has fallen, so the range is taken around the
  // larger and the smaller of the two.
  const double high = std::max(open, coin.price) * (1 + rng.between(0.002, 0.02));
  const double low = std::min(open, coin.price) * (1 - rng.between(0.002, 0.02));
  // As the exchange gives it: a spot pair's volume in USDT, a swap's in coins.
  const bool spot = instId.count(QLatin1Char('-')) == 1;
  // One dash means a pair like "BTC-USDT", two a swap like "BTC-USDT-SWAP".
  const double volCcy = spot ? coin.volumeUsd : coin.volumeUsd / coin.price;
  // This distance is applied on both sides of the last price: BTC gets 1.345 each way, so bid
  // 67249.1 and ask 67251.7.
  const double spread = coin.price * 0.00002;
  QJsonObject t;
  t.insert(QStringLiteral("instType"), instId.endsWith(QLatin1String("-SWAP")) ? QStringLiteral("SWAP")
                                                                              : QStringLiteral("SPOT"));
  t.insert(QStringLiteral("instId"), instId);
  t.insert(QStringLiteral("last"), px(coin.price));
  t.insert(QStringLiteral("lastSz"), qty(rng.between(0.01, 5)));
  t.insert(QStringLiteral("askPx"), px(coin.price + spread));
  t.insert(QStringLiteral("bidPx"), px(coin.price - spread));
  t.insert(QStringLiteral("open24h"), px(open));
  t.insert(QStringLiteral("high24h"), px(high));
  t.insert(QStringLiteral("low24h"), px(low));
  t.insert(QStringLiteral("volCcy24h"), qty(volCcy));
  // The units are the other way round from volCcy24h for a spot pair: here it is coins. A swap
  // gets ten times its coin volume.
  t.insert(QStringLiteral("vol24h"), qty(spot ? coin.volumeUsd / coin.price : volCcy * 10));
  t.insert(QStringLiteral("ts"), ms(QDateTime::currentMSecsSinceEpoch()));
  return t;
}

// Wraps the data the way the exchange does, with the code as the text "0". Lookups that find
// nothing use it too, with an empty array, so a client must look at the data and not at the code.
QJsonObject envelope(const QJsonValue& data) {
  return QJsonObject{{QStringLiteral("code"), QStringLiteral("0")},
                     {QStringLiteral("msg"), QString()},
                     {QStringLiteral("data"), data}};
}

// The position pairs a venue with its share in liquidationRows, and the loops and draws there and
// in liquidationOrders use a literal 6. A new venue needs those numbers changed as well;
// fundingVenues follows the array by itself.
const char* const kExchanges[] = {"Binance", "Hyperliquid", "OKX", "Bybit", "Gate", "Bitget"};

// Returns the "All" row followed by one row per venue. Asking for counts takes no extra draw, so
// the USD figures for a range are the same with and without them.
QJsonArray liquidationRows(const QString& range, bool withCount) {
  // An unrecognised range counts as 24 hours, though its text still seeds the generator and so
  // gives different figures from "24h".
  const double hours = range == QLatin1String("1h")    ? 1
                       : range == QLatin1String("4h")  ? 4
                       : range == QLatin1String("12h") ? 12
                                                       : 24;
  Rng rng(QStringLiteral("liq|") + range);
  // The shares add up to 1, so the venues split the whole total.
  const double shares[] = {0.38, 0.21, 0.16, 0.14, 0.06, 0.05};
  // A 24-hour base of 1.9e8 is scaled to the range and varied by up to 15 %. One hour comes to
  // about 7.9e6 before the variation, and the steps between ranges are wide enough that a longer
  // one keeps the larger total.
  const double total = 1.9e8 * hours / 24 * rng.between(0.85, 1.15);
  QJsonArray rows;
  double allLong = 0, allShort = 0;
  QJsonArray venues;
  for (int i = 0; i < 6; ++i) {
    const double t = total * shares[i];
    const double longShare = rng.between(0.45, 0.72);
    QJsonObject row{{QStringLiteral("exchange"), QLatin1String(kExchanges[i])},
                    {QStringLiteral("liquidation_usd"), std::round(t)},
                    {QStringLiteral("longLiquidation_usd"), std::round(t * longShare)},
                    {QStringLiteral("shortLiquidation_usd"), std::round(t * (1 - longShare))}};
    // One liquidation per 9500 USD, rounded down: 950000 USD gives 100.
    if (withCount) row.insert(QStringLiteral("count"), int(t / 9500));
    // The rounded figures are summed, not the raw ones, so the long and short columns of the venue
    // rows add up exactly to the "All" row.
    allLong += std::round(t * longShare);
    allShort += std::round(t * (1 - longShare));
    venues.append(row);
  }
  QJsonObject all{{QStringLiteral("exchange"), QStringLiteral("All")},
                  {QStringLiteral("liquidation_usd"), allLong + allShort},
                  {QStringLiteral("longLiquidation_usd"), allLong},
                  {QStringLiteral("shortLiquidation_usd"), allShort}};
  if (withCount) all.insert(QStringLiteral("count"), int((allLong + allShort) / 9500));
  // "All" has to lead the list but can be built only after the loop has its sums, which is why the
  // venue rows wait in their own array.
  rows.append(all);
  for (const QJsonValue& v : venues) rows.append(v);
  return rows;
}

QJsonArray liquidationOrders(int count) {
  Rng rng(QStringLiteral("liq-orders"));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  QJsonArray orders;
  // Orders come newest first. Steps are 23 s and the random part stays under 20 s, so each order
  // is over 3 s older than the one before it and the sequence cannot cross.
  for (int i = 0; i < count; ++i) {
    // Draws from the first twelve table entries, BTC to TON, so demoCoins must keep at least that
    // many and its head decides which coins appear here.
    const DemoCoin& coin = demoCoins().at(int(rng.uniform() * 12));
    const double notional = std::round(rng.between(2e3, 4e5));
    // Elements of a braced list are evaluated left to right, so the draws inside happen in the
    // written order; moving a field that draws changes the data.
    orders.append(QJsonObject{
        {QStringLiteral("exchange"), QLatin1String(kExchanges[int(rng.uniform() * 6)])},
        {QStringLiteral("symbol"), coin.symbol + QStringLiteral("-USDT-SWAP")},
        {QStringLiteral("side"), rng.uniform() < 0.6 ? QStringLiteral("long") : QStringLiteral("short")},
        {QStringLiteral("notional_usd"), notional},
        {QStringLiteral("price"), px(coin.price * rng.between(0.995, 1.005))},
        {QStringLiteral("qty"), qty(notional / coin.price)},
        {QStringLiteral("ts"), double(now - i * 23000 - qint64(rng.uniform() * 20000))}});
  }
  return orders;
}

// Gives each venue a rate that stays fixed for the symbol. The salt separates the two margin
// lists, which would otherwise be identical.
QJsonArray fundingVenues(const QString& symbol, const char* salt) {
  Rng rng(symbol + QLatin1String(salt));
  QJsonArray venues;
  for (const char* name : kExchanges) {
    // Rounding leaves 0, 1 or 2, so a rate sits just above 0, 0.0001 or 0.0002: a draw of 0.7
    // rounds to 1 and gives 0.0001 plus at most 0.00005. Draws below zero round to zero, so no
    // rate is negative.
    venues.append(QJsonObject{{QStringLiteral("exchange"), QLatin1String(name)},
                              {QStringLiteral("funding_rate"), std::round(rng.between(-0.4, 1.6)) / 10000.0 +
                                                                   rng.between(0, 0.00005)},
                              {QStringLiteral("funding_rate_interval"), 8}});
  }
  return venues;
}

// One article in both languages. Titles are read as UTF-8, while the other texts are read as
// Latin-1 and should stay plain ASCII.
struct DemoNews {
  const char* zhTitle;
  const char* enTitle;
  const char* category;
  // May be empty for the platform's own items, and is then sent as an empty text.
  const char* source;
  const char* sentiment;  // the back-end's words: "positive", "negative", "neutral"
};

// The position of an entry gives its id (1000 + index), its age, its counters and whether it has a
// cover, a summary or a zone. Inserting in the middle therefore renumbers and restyles what
// follows; append to keep existing ids.
const DemoNews kNews[] = {
    {"现货比特币 ETF 单日净流入创近一个月新高", "Spot bitcoin ETFs log their largest daily inflow in a month",
     "news", "CoinDesk", "positive"},
    {"以太坊 Layer 2 总锁仓量突破 450 亿美元", "Ethereum layer-2 value locked tops $45 billion", "news",
     "The Block", "positive"},
    {"美联储会议纪要：多数官员支持维持利率不变", "Fed minutes: most officials favour holding rates", "macro",
     "Reuters", "neutral"},
    {"Solana 网络日活跃地址数连续三周增长", "Solana daily active addresses grow for a third week", "news",
     "Decrypt", "positive"},
    {"某巨鲸地址在 Hyperliquid 平仓 2,300 万美元 ETH 多单", "Whale closes a $23M ETH long on Hyperliquid",
     "flash", "Lookonchain", "negative"},
    {"稳定币总市值再创历史新高", "Stablecoin market cap sets another record", "news", "DefiLlama",
     "positive"},
    {"欧洲央行行长：通胀回落速度快于预期", "ECB president: inflation falling faster than expected", "macro",
     "Bloomberg", "neutral"},
    {"DOGE 期货未平仓合约 24 小时下降 12%", "DOGE futures open interest drops 12% in 24 hours", "flash",
     "Coinglass", "negative"},
    {"链上数据显示长期持有者继续增持", "On-chain data show long-term holders keep accumulating", "analysis",
     "Glassnode", "positive"},
    {"韩国交易所下调部分山寨币保证金要求", "Korean exchanges cut margin requirements for some altcoins",
     "news", "CoinDesk", "neutral"},
    {"SEC 推迟对多只山寨币 ETF 的裁决", "SEC delays rulings on several altcoin ETFs", "news", "The Block",
     "negative"},
    {"币安将于今晚上线 TAO 永续合约", "Perpetual TAO contracts list tonight", "flash", "", "positive"},
    {"平台将于周六 02:00 至 04:00 进行系统维护", "Scheduled maintenance on Saturday 02:00–04:00", "notice", "",
     "neutral"},
    {"日本央行维持负利率政策不变", "Bank of Japan keeps its policy rate unchanged", "news", "Nikkei", "neutral"},
    {"BTC 短时跌破 66,000 美元，全网爆仓 1.2 亿美元", "BTC briefly slips below $66,000; $120M liquidated",
     "flash", "Coinglass", "negative"},
    {"新加坡金管局发布稳定币监管框架终稿", "Singapore regulator publishes its final stablecoin rules", "news",
     "CoinDesk", "positive"},
    {"Arbitrum DAO 通过新一轮生态激励提案", "Arbitrum DAO passes a new ecosystem incentive proposal", "news",
     "Decrypt", "positive"},
    {"USDT 提现网络 TRC20 恢复正常", "USDT withdrawals on TRC20 are back to normal", "notice", "", "neutral"},
    {"ETH/BTC 汇率跌至 2021 年以来低点", "ETH/BTC falls to its lowest level since 2021", "flash", "TradingView",
     "negative"},
    {"美国众议院通过数字资产市场结构法案", "US House passes the digital asset market structure bill", "news",
     "Reuters", "positive"},
    {"某交易所冷钱包向新地址转出 5,000 BTC", "Exchange cold wallet moves 5,000 BTC to a new address", "flash",
     "Whale Alert", "neutral"},
    {"Pepe 24 小时涨幅超过 15%", "PEPE up more than 15% in 24 hours", "flash", "", "positive"},
    {"新用户注册送 10 USDT 体验金活动延长至月底", "New-user bonus of 10 USDT extended to the month's end",
     "notice", "", "neutral"},
    {"欧盟 MiCA 合规过渡期进入最后阶段", "EU MiCA compliance transition enters its final phase", "news",
     "Bloomberg", "neutral"},
    {"Solana 生态 DEX 周交易量超过以太坊", "Solana DEX weekly volume overtakes Ethereum", "news", "DefiLlama",
     "positive"},
    {"某 DeFi 协议遭闪电贷攻击，损失约 800 万美元", "DeFi protocol loses about $8M to a flash-loan exploit",
     "flash", "PeckShield", "negative"},
    {"香港证监会批准两家虚拟资产交易平台牌照", "Hong Kong regulator licenses two more venues", "news",
     "SCMP", "positive"},
    {"资金费率全面转正，多头情绪升温", "Funding rates turn positive across venues", "flash", "Coinglass",
     "positive"},
    {"AI 分析功能上线多语言报告", "AI analysis now writes reports in every language", "notice", "", "neutral"},
    {"美国 CPI 数据公布前市场观望情绪浓厚", "Markets wait and see ahead of US CPI", "news", "CNBC", "neutral"},
    {"灰度 GBTC 单日流出 1.5 亿美元", "Grayscale GBTC sees $150M outflow in a day", "flash", "Farside",
     "negative"},
    {"英国央行官员：数字英镑设计仍在评估中", "Bank of England: digital pound design still under review", "news",
     "FT", "neutral"},
    {"TON 链上钱包数突破 1 亿", "TON wallets pass 100 million", "flash", "TONScan", "positive"},
    {"比特币矿工收入连续两周下降", "Bitcoin miner revenue falls for a second week", "news", "The Block",
     "negative"},
    {"理财产品“稳健 30 天”新一期开放申购", "New round of the 30-day steady product opens", "notice", "",
     "neutral"},
    {"Chainlink 推出跨链互操作新标准", "Chainlink launches a new cross-chain standard", "news", "CoinDesk",
     "positive"},
    {"以太坊 Gas 费降至年内低点", "Ethereum gas fees hit a yearly low", "flash", "Etherscan", "neutral"},
    {"SEC 主席：将为代币发行提供更清晰的规则", "SEC chair promises clearer rules for token offerings", "news",
     "Reuters", "positive"},
    {"WIF 单日跌幅超过 10%", "WIF drops more than 10% in a day", "flash", "", "negative"},
    {"社区功能上线话题与投票", "Community adds topics and polls", "notice", "", "neutral"},
    {"比特币减半后的矿业格局：一份深度研究", "Mining after the halving: a research report", "research",
     "Tidewell Research", "neutral"},
    {"澳大利亚央行暗示年内可能降息", "Reserve Bank of Australia hints at a cut this year", "news",
     "Bloomberg", "positive"},
};
// Taken from the array itself, so paging and the id check follow when an entry is added.
constexpr int kNewsCount = int(sizeof(kNews) / sizeof(kNews[0]));

// A few items carry no summary; every third has a cover; every fourth is
// stamped in local time without a zone.
bool withoutSummary(int index) { return index == 13 || index == 24 || index == 33; }
// Indexes 1, 4, 7 and so on, which includes 40, the research report.
bool withCover(int index) { return index % 3 == 1 || index == 40; }
// Indexes 3, 7, 11 and so on; newsJson formats their time as local time.
bool withoutZone(int index) { return index % 4 == 3; }

// Builds an article as the list or the detail answer needs it. Only "zh" selects Chinese; an empty
// or other language gets English. An empty base leaves the cover null, since there is no address
// to build it on.
QJsonObject newsJson(int index, const QString& lang, bool withContent, const QString& base) {
  // The index is not checked here: the list loop stays below kNewsCount and the detail lookup
  // tests its range first.
  const DemoNews& n = kNews[index];
  const bool zh = lang == QLatin1String("zh");
  const QString title = QString::fromUtf8(zh ? n.zhTitle : n.enTitle);
  // The first item is minutes old (the breaking ticker); the rest spread over
  // the last days.
  const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(index) * 47 * 60 * (index > 20 ? 3 : 1) - 300);
  // Both forms name the same instant, one without an offset and one in UTC with a trailing Z. Ages
  // are fixed relative to the request: index 1 is 52 minutes old, index 20 is 945 minutes, and
  // from 21 on the spacing is tripled, which puts that item at 2966 minutes.
  const QString stamp = withoutZone(index) ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                            : at.toString(Qt::ISODate);
  // A missing summary is an empty text while a missing cover is null, so clients meet both forms
  // of absence. The counters grow with the index: item 5 has 47 likes, 15 comments and 5 shares.
  QJsonObject o{{QStringLiteral("id"), 1000 + index},
                {QStringLiteral("title"), title},
                {QStringLiteral("summary"),
                 withoutSummary(index) ? QString()
                                       : title + (zh ? QStringLiteral("。") : QStringLiteral("."))},
                {QStringLiteral("source"), QLatin1String(n.source)},
                {QStringLiteral("category"), QLatin1String(n.category)},
                {QStringLiteral("publish_at"), stamp},
                {QStringLiteral("sentiment"), QLatin1String(n.sentiment)},
                {QStringLiteral("cover_url"),
                 withCover(index) && !base.isEmpty()
                     ? QJsonValue(base + QStringLiteral("/demo/covers/%1.png").arg(1000 + index))
                     : QJsonValue()},
                {QStringLiteral("source_url"),
                 QStringLiteral("https://example.com/news/%1").arg(1000 + index)},
                {QStringLiteral("like_count"), 12 + index * 7},
                {QStringLiteral("comment_count"), index * 3},
                {QStringLiteral("share_count"), index}};
  // The body goes out with the detail answer alone; list rows have no content key.
  if (withContent)
    o.insert(QStringLiteral("content"),
             title + (zh ? QStringLiteral("。\n\n市场人士认为，这一变化反映了资金面的持续改善。")
                         : QStringLiteral(".\n\nTraders read the move as a sign of steadily improving liquidity.")));
  return o;
}

// A cover picture: a diagonal gradient in the item's own colours.
QByteArray demoCover(qint64 id) {
  // Draws the picture anew for each request from the id alone, so no image files are needed and
  // the same id looks the same again.
  QImage image(640, 320, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 640, 320);
  g.setColorAt(0, QColor::fromHsv(int(id * 37 % 360), 160, 120));
  // The second hue lies 60 degrees on and wraps past 360: id 1001 starts at 37037 % 360 = 317 and
  // ends at 17.
  g.setColorAt(1, QColor::fromHsv(int(id * 37 % 360 + 60) % 360, 200, 40));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 60), 3));
  for (int i = 0; i < 6; ++i) p.drawLine(0, 300 - i * 40, 640, 200 - i * 35 + int(id % 7) * 8);
  // The painter has to finish with the image before it is encoded.
  p.end();
  QByteArray bytes;
  // Encodes in memory. The buffer writes straight into bytes and must be open for writing before
  // save.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// One calendar event, used for the day's list and, through its previous figure and nameEn, for the
// generated history.
struct DemoMacro {
  const char* time;  // UTC, HH:mm
  const char* country;
  const char* currency;
  const char* name;
  const char* nameEn;
  int importance;
  // Must be set, because demoMacroDetailAnswer parses its number and its "%" or "K" suffix.
  // forecast and actual may be null.
  const char* previous;
  const char* forecast;
  const char* actual;
  const char* unit;
};

// Ids are 500 + position, so the order is part of the interface. A null actual marks a figure that
// is not out yet, which the answers send as JSON null.
const DemoMacro kMacro[] = {
    {"00:30", "澳大利亚", "AUD", "澳大利亚失业率", "Australia Unemployment Rate", 2, "4.1%", "4.0%", "4.1%", "%"},
    {"06:00", "德国", "EUR", "德国 CPI 月率", "Germany CPI m/m", 2, "0.2%", "0.3%", nullptr, "%"},
    {"12:30", "美国", "USD", "美国非农就业人数", "US Nonfarm Payrolls", 3, "175K", "185K", nullptr, "K"},
    {"12:30", "美国", "USD", "美国失业率", "US Unemployment Rate", 3, "3.9%", "3.9%", nullptr, "%"},
    {"14:00", "美国", "USD", "美国密歇根大学消费者信心指数", "US UoM Consumer Sentiment", 2, "77.2", "76.0",
     nullptr, ""},
    {"18:00", "美国", "USD", "美联储利率决议", "Fed Interest Rate Decision", 3, "5.50%", "5.50%", nullptr, "%"},
};
constexpr int kMacroCount = int(sizeof(kMacro) / sizeof(kMacro[0]));

// Keeps a null pointer apart from an empty text: the first becomes JSON null, the second an empty
// string.
QJsonValue textOrNull(const char* s) { return s ? QJsonValue(QString::fromUtf8(s)) : QJsonValue(); }

// Puts a dummy scheme and host in front of the path so that QUrl can parse it. A missing key and
// an empty value both come back as an empty text, which the handlers replace with their defaults.
// Decoding turns "%2C" into a comma, so encoded lists can be split afterwards.
QString queryValue(const RecordedRequest& r, const QString& key) {
  const QUrl url(QStringLiteral("http://h") + QString::fromUtf8(r.path));
  return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// "/api/market/ticker/BTC-USDT" gives "BTC-USDT"; a path ending in a slash gives an empty text,
// which matches no coin.
QString lastSegment(const RecordedRequest& r) {
  const QString path = QUrl::fromPercentEncoding(r.pathOnly());
  return path.section(QLatin1Char('/'), -1);
}

}  // namespace

// The single source of demo prices. The list is built on first use and not changed afterwards, so
// references and pointers into it may be kept.
const QList<DemoCoin>& demoCoins() {
  // Columns are symbol, price in USDT, 24-hour change in percent and 24-hour volume in USD.
  // Symbols must be upper case, because symbolOf upper-cases what it looks up, and a price must
  // not be 0, because volumes and sizes are divided by it. The order is also the order of the
  // ticker list.
  static const QList<DemoCoin> coins = {
      {"BTC", 67250.4, 2.31, 8.2e9},     {"ETH", 3481.25, 1.64, 4.1e9},   {"SOL", 172.43, 4.87, 2.3e9},
      {"XRP", 0.5234, -0.82, 6.1e8},     {"DOGE", 0.15872, 3.12, 7.4e8},  {"ADA", 0.4521, -1.45, 2.1e8},
      {"AVAX", 35.121, 0.96, 2.6e8},     {"LINK", 17.853, 2.77, 3.1e8},   {"NEAR", 7.124, 5.41, 2.4e8},
      {"SUI", 1.0812, -2.36, 1.9e8},     {"TRX", 0.11894, 0.35, 1.2e8},   {"TON", 7.213, -0.64, 1.5e8},
      {"DOT", 7.052, -1.12, 1.1e8},      {"LTC", 84.31, 0.48, 1.6e8},     {"BCH", 478.24, 1.33, 1.4e8},
      {"UNI", 10.452, 6.21, 1.3e8},      {"AAVE", 98.34, 3.45, 9.1e7},    {"MKR", 2840.5, -0.91, 5.2e7},
      {"CRV", 0.48213, -3.84, 4.8e7},    {"LDO", 2.1834, 1.92, 5.9e7},    {"FET", 2.2142, 7.85, 1.7e8},
      {"RNDR", 10.124, 4.16, 1.2e8},     {"WLD", 5.3417, -4.72, 1.4e8},   {"TAO", 412.56, 2.04, 6.3e7},
      {"GRT", 0.28764, 1.27, 3.9e7},     {"SHIB", 0.000024125, 2.64, 2.2e8}, {"PEPE", 0.000012341, 9.32, 5.1e8},
      {"WIF", 2.9143, 12.45, 4.4e8},     {"BONK", 0.000028453, 6.71, 1.8e8}, {"FLOKI", 0.00021563, 5.08, 9.7e7},
      {"JUP", 1.1237, 3.36, 8.8e7},      {"RAY", 1.8742, 8.94, 5.5e7},    {"PYTH", 0.44121, -2.18, 4.1e7},
      {"ONDO", 1.2415, 4.63, 1.1e8},     {"POLYX", 0.41232, -1.76, 2.3e7}, {"TRU", 0.091245, 0.84, 1.3e7},
      {"CFG", 0.56781, -0.52, 6.2e6},    {"APT", 9.1245, -1.38, 1.3e8},   {"ARB", 1.0523, 0.72, 2.1e8},
      {"OP", 2.4531, 1.08, 1.7e8},
      // The funding dashboard's base and extra coins all carry a price.
      {"BNB", 598.42, 0.84, 1.9e9},      {"XTZ", 0.98214, -1.27, 3.4e7},
  };
  return coins;
}

double demoPrice(const QString& instId) {
  const DemoCoin* coin = coinOf(instId);
  // Goes through the printed form so that the number equals what a client reads: ETH at 3481.25 is
  // sent with one decimal, so the raw price would not match. An unknown id gives 0.
  return coin ? px(coin->price).toDouble() : 0;  // as the answers send it
}

// Lists the whole table as one instrument type. "SPOT" in either case gives "-USDT" ids; another
// type gives swaps.
QJsonObject demoTickersAnswer(const QString& instType) {
  const bool spot = instType.compare(QLatin1String("SPOT"), Qt::CaseInsensitive) == 0;
  QJsonArray data;
  for (const DemoCoin& coin : demoCoins()) {
    const QString id = coin.symbol + (spot ? QStringLiteral("-USDT") : QStringLiteral("-USDT-SWAP"));
    data.append(tickerJson(coin, id));
  }
  return envelope(data);
}

// Passes the id on as requested, so it is echoed in the row and seeds its figures.
QJsonObject demoTickerAnswer(const QString& instId) {
  const DemoCoin* coin = coinOf(instId);
  if (!coin) return envelope(QJsonArray());
  return envelope(QJsonArray{tickerJson(*coin, instId)});
}

// Limits outside 1 to 300 are pulled to the nearest bound, so a limit of 0 still returns one
// candle.
QJsonObject demoCandlesAnswer(const QString& instId, const QString& bar, int limit) {
  if (!coinOf(instId)) return envelope(QJsonArray());
  const QList<Bar> bars = demoBars(instId, bar, std::clamp(limit, 1, 300));
  QJsonArray rows;
  // demoBars delivers oldest first, so the rows are read from the back. The last column is "0" for
  // the newest bar, which is still running, and "1" for the finished ones; the volume goes out
  // once in coins and twice as its value at the close.
  for (qsizetype i = bars.size() - 1; i >= 0; --i) {  // newest first
    const Bar& b = bars[i];
    rows.append(QJsonArray{ms(b.ts), px(b.o), px(b.h), px(b.l), px(b.c), qty(b.v), qty(b.v * b.c),
                           qty(b.v * b.c), i == bars.size() - 1 ? QStringLiteral("0") : QStringLiteral("1")});
  }
  return envelope(rows);
}

// Answers with an object keyed by id instead of an array, so an unknown id is simply absent. The
// closes come from the same hourly bars as the candles and equal them when the limits agree.
QJsonObject demoSparklinesAnswer(const QStringList& instIds, int limit) {
  QJsonObject byId;
  for (const QString& id : instIds) {
    if (!coinOf(id)) continue;
    QJsonArray closes;
    for (const Bar& b : demoBars(id, QStringLiteral("1H"), std::clamp(limit, 1, 300)))
      closes.append(px(b.c));  // oldest first
    byId.insert(id, closes);
  }
  return envelope(byId);
}

// The fixed seed repeats the same prices, sizes and trade ids on each request; the times alone
// move with the clock.
QJsonObject demoTradesAnswer(const QString& instId, int limit) {
  const DemoCoin* coin = coinOf(instId);
  if (!coin) return envelope(QJsonArray());
  Rng rng(instId + QStringLiteral("|trades"));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  QJsonArray trades;
  qint64 ts = now;
  // Trade ids and times both fall as the loop goes on, so the two orderings agree.
  for (int i = 0; i < std::clamp(limit, 1, 500); ++i) {  // newest first
    // Stays within 0.08 % of the demo price, about 54 USDT either way for BTC. The size further
    // down is divided by the coin's price, so a trade is worth roughly 60 to 150000 USDT whatever
    // the coin costs.
    const double price = coin->price * (1 + rng.between(-0.0008, 0.0008));
    trades.append(QJsonObject{{QStringLiteral("instId"), instId},
                              {QStringLiteral("tradeId"), QString::number(987654321 - i)},
                              {QStringLiteral("px"), px(price)},
                              {QStringLiteral("sz"), qty(rng.between(0.001, 2.5) * 60000 / coin->price)},
                              {QStringLiteral("side"), rng.uniform() < 0.52 ? QStringLiteral("buy")
                                                                            : QStringLiteral("sell")},
                              {QStringLiteral("ts"), ms(ts)}});
    // Moves back after the row is written, so the first trade carries the current time and the
    // others follow 80 to 2500 ms apart.
    ts -= qint64(rng.between(80, 2500));
  }
  return envelope(trades);
}

// Builds both sides outward from the demo price, best level first, with evenly spaced prices and
// random sizes.
QJsonObject demoBooksAnswer(const QString& instId, int depth) {
  const DemoCoin* coin = coinOf(instId);
  if (!coin) return envelope(QJsonArray());
  Rng rng(instId + QStringLiteral("|book"));
  // One level is 0.005 % of the price. For BTC that is about 3.36, so the first ask is 67253.8 and
  // the first bid 67247.0.
  const double tick = coin->price * 0.00005;
  QJsonArray asks, bids;
  // At the cap of 400 levels the book reaches 2 % from the price, so bids stay positive.
  for (int i = 0; i < std::clamp(depth, 1, 400); ++i) {
    const double askSize = rng.between(0.05, 4) * 60000 / coin->price;
    const double bidSize = rng.between(0.05, 4) * 60000 / coin->price;
    asks.append(QJsonArray{px(coin->price + tick * (i + 1)), qty(askSize), QStringLiteral("0"),
                           QString::number(1 + int(rng.uniform() * 30))});
    bids.append(QJsonArray{px(coin->price - tick * (i + 1)), qty(bidSize), QStringLiteral("0"),
                           QString::number(1 + int(rng.uniform() * 30))});
  }
  return envelope(QJsonArray{QJsonObject{{QStringLiteral("asks"), asks},
                                         {QStringLiteral("bids"), bids},
                                         {QStringLiteral("ts"), ms(QDateTime::currentMSecsSinceEpoch())}}});
}

QJsonObject demoFundingAnswer(const QString& instId) {
  if (!coinOf(instId)) return envelope(QJsonArray());
  Rng rng(instId + QStringLiteral("|funding"));
  const qint64 period = 8 * 3600 * 1000LL;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Gives the next 8-hour boundary in UTC, strictly in the future: 09:00 leads to 16:00, and so
  // does exactly 08:00.
  const qint64 next = now - now % period + period;
  return envelope(QJsonArray{QJsonObject{
      {QStringLiteral("instId"), instId},
      {QStringLiteral("fundingRate"), QString::number(rng.between(-0.00005, 0.00015), 'f', 8)},
      {QStringLiteral("nextFundingRate"), QString()},
      {QStringLiteral("fundingTime"), ms(next)},
      {QStringLiteral("nextFundingTime"), ms(next)}}});
}

// Dispatches on the part of the path behind the overview prefix, with its query still attached.
// The empty object at the end means an unknown name, so a known one has to return at least one
// key.
QJsonObject demoOverviewAnswer(const QString& nameWithQuery) {
  // The dummy host makes the rest parse as a path and a query; mid(1) then drops the leading
  // slash, so "funding/history?symbol=btc" gives "funding/history" and "BTC".
  const QUrl url(QStringLiteral("http://h/") + nameWithQuery);
  const QUrlQuery query(url);
  const QString name = url.path().mid(1);
  const QString symbol = query.queryItemValue(QStringLiteral("symbol"), QUrl::FullyDecoded).toUpper();

  if (name == QLatin1String("global-stats"))
    return {{QStringLiteral("total_market_cap_usd"), 2.431e12},
            {QStringLiteral("total_volume_usd"), 8.714e10},
            {QStringLiteral("market_cap_change_pct_24h"), 1.82},
            {QStringLiteral("btc_dominance"), 54.31},
            {QStringLiteral("eth_dominance"), 17.08}};
  if (name == QLatin1String("long-short-ratio"))
    return {{QStringLiteral("long_pct"), 52.4}, {QStringLiteral("short_pct"), 47.6}};
  if (name == QLatin1String("liquidity")) {
    QJsonArray stables{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("USDT")},
                    {QStringLiteral("circulating_usd"), 1.124e11},
                    {QStringLiteral("change_1d_pct"), 0.08}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("USDC")},
                    {QStringLiteral("circulating_usd"), 3.38e10},
                    {QStringLiteral("change_1d_pct"), 0.21}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("DAI")},
                    {QStringLiteral("circulating_usd"), 5.31e9},
                    {QStringLiteral("change_1d_pct"), -0.12}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("FDUSD")},
                    {QStringLiteral("circulating_usd"), 3.02e9},
                    {QStringLiteral("change_1d_pct"), -1.35}}};
    return {{QStringLiteral("stable_total_usd"), 1.612e11},
            {QStringLiteral("stable_change_1d_pct"), 0.12},
            {QStringLiteral("tvl_total_usd"), 9.54e10},
            {QStringLiteral("tvl_change_1d_pct"), -0.85},
            {QStringLiteral("top_stables"), stables}};
  }
  if (name == QLatin1String("source")) return {{QStringLiteral("source"), QStringLiteral("free")}};
  if (name == QLatin1String("sentiment")) {
    QJsonArray history;
    Rng rng(QStringLiteral("fear-greed"));
    double v = 48;
    for (int i = 0; i < 30; ++i) {
      // A walk from 48 with a slight upward drift, held between 10 and 90 and cut to whole
      // numbers. The current value of 64 in the answer is fixed and does not come from this walk.
      v = std::clamp(v + rng.between(-6, 7), 10.0, 90.0);
      history.append(int(v));
    }
    return {{QStringLiteral("fear_greed"),
             QJsonObject{{QStringLiteral("value"), 64}, {QStringLiteral("classification"), QStringLiteral("Greed")}}},
            {QStringLiteral("history"), history}};
  }
  if (name == QLatin1String("indicators"))
    return {{QStringLiteral("indicators"),
             QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("altcoin_season")},
                                    {QStringLiteral("value"), 38},
                                    {QStringLiteral("change_1d"), -2}},
                        QJsonObject{{QStringLiteral("key"), QStringLiteral("btc_dominance")},
                                    {QStringLiteral("value"), 54.31},
                                    {QStringLiteral("change_1d"), 0.4}}}}};
  if (name == QLatin1String("open-interest")) {
    // The answer has two shapes: without a symbol a flat total, with one a nested data object.
    if (symbol.isEmpty()) return {{QStringLiteral("oi_usd"), 3.42e10}};
    const DemoCoin* coin = coinOf(symbol);
    // Open interest is 2.1 times the daily volume, 1.722e10 for BTC; an unknown symbol gets 0 and
    // no error.
    const double oi = coin ? coin->volumeUsd * 2.1 : 0;
    return {{QStringLiteral("data"),
             QJsonObject{{QStringLiteral("symbol"), symbol}, {QStringLiteral("openInterest"), std::round(oi)}}}};
  }
  if (name == QLatin1String("funding/exchange-rates")) {
    const QString s = symbol.isEmpty() ? QStringLiteral("BTC") : symbol;
    const QJsonArray usdt = fundingVenues(s, "|usdt");
    const QJsonArray coin = fundingVenues(s, "|coin");
    // The symbol's mean rate beside the venues, as a summary row carries it
    // (the mean of all the rates is unchanged by it).
    double sum = 0;
    // Iterates over pointers, which avoids copying the arrays into the list. Both hold one entry
    // per venue, so the division below cannot be by zero.
    for (const QJsonArray* list : {&usdt, &coin})
      for (const QJsonValue& v : *list) sum += v[QStringLiteral("funding_rate")].toDouble();
    const double mean = sum / double(usdt.size() + coin.size());
    return {{QStringLiteral("data"),
             QJsonArray{QJsonObject{{QStringLiteral("symbol"), s},
                                    {QStringLiteral("funding_rate"), mean},
                                    {QStringLiteral("stablecoin_margin_list"), usdt},
                                    {QStringLiteral("token_margin_list"), coin}}}}};
  }
  if (name == QLatin1String("funding/history")) {
    Rng rng(QStringLiteral("funding-history|") + symbol);
    const qint64 period = 8 * 3600 * 1000LL;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonArray history;
    // Runs from the oldest of 30 entries to the latest 8-hour boundary already passed. Rates here
    // are 0 or 0.01 plus up to 0.004, a scale a hundred times that of the venue rates.
    for (int i = 29; i >= 0; --i)
      history.append(QJsonObject{{QStringLiteral("time"), double(now - now % period - i * period)},
                                 {QStringLiteral("rate"), std::round(rng.between(-0.3, 1.4)) / 100.0 +
                                                              rng.between(0, 0.004)}});
    return {{QStringLiteral("history"), history}};
  }
  if (name == QLatin1String("liquidations/exchange-list")) {
    const QString range = query.queryItemValue(QStringLiteral("range"));
    return {{QStringLiteral("data"), liquidationRows(range.isEmpty() ? QStringLiteral("24h") : range, false)}};
  }
  if (name == QLatin1String("liquidations/dashboard")) {
    QJsonObject byRange;
    // Each range holds the same rows that "liquidations/exchange-list" gives for it, since the
    // range text is the seed; the counts are added for "24h" alone.
    for (const char* r : {"1h", "4h", "12h", "24h"})
      byRange.insert(QLatin1String(r),
                     QJsonObject{{QStringLiteral("data"), liquidationRows(QLatin1String(r), QLatin1String(r) == QLatin1String("24h"))}});
    // Built once and sent under both "recent" and "orders", so the two lists agree.
    const QJsonArray orders = liquidationOrders(40);
    return {{QStringLiteral("exchange"), byRange},
            {QStringLiteral("count_24h"), 84213},
            {QStringLiteral("largest"),
             QJsonObject{{QStringLiteral("symbol"), QStringLiteral("BTC-USDT-SWAP")},
                         {QStringLiteral("notional_usd"), 12430000}}},
            {QStringLiteral("recent"), QJsonObject{{QStringLiteral("data"), orders}}},
            {QStringLiteral("orders"), QJsonObject{{QStringLiteral("orders"), orders}}}};
  }
  if (name == QLatin1String("whale-alerts")) {
    Rng rng(QStringLiteral("whales"));
    // Seconds, not milliseconds as in the neighbouring answers. The first alert is 60 s old and
    // the others follow at 540 s, so the second is 600 s old.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const char* const symbols[] = {"ETH", "BTC", "SOL", "DOGE", "WIF", "BTC", "ETH", "SUI"};
    QJsonArray alerts;
    for (int i = 0; i < 8; ++i) {
      QString address = QStringLiteral("0x");
      // The index runs from 0 to 15, which covers the hex digits without reaching the terminating
      // zero.
      for (int d = 0; d < 40; ++d) address += QLatin1Char("0123456789abcdef"[int(rng.uniform() * 16)]);
      const double usd = std::round(rng.between(1.2e6, 4.5e7));
      // Yields 1 or 2, and the side below is derived from it: 1 is long, 2 is short.
      const int action = 1 + int(rng.uniform() * 2);
      // The overview card's keys and, beside them, the tracker's.
      alerts.append(QJsonObject{{QStringLiteral("user"), address},
                                {QStringLiteral("symbol"), QLatin1String(symbols[i])},
                                {QStringLiteral("position_value_usd"), usd},
                                {QStringLiteral("position_action"), action},
                                {QStringLiteral("create_time"), double(now - i * 540 - 60)},
                                {QStringLiteral("positionValue"), usd},
                                {QStringLiteral("side"), action == 1 ? QStringLiteral("long") : QStringLiteral("short")},
                                {QStringLiteral("time"), double(now - i * 540 - 60)}});
    }
    return {{QStringLiteral("alerts"), alerts}};
  }
  if (name == QLatin1String("orderbook")) {
    Rng rng(QStringLiteral("imbalance|") + symbol);
    // With these bounds the bid ratio stays between 0.25 and 0.75. The symbol is not looked up, so
    // an unknown one gets figures too.
    const double bids = rng.between(8e7, 2.4e8), asks = rng.between(8e7, 2.4e8);
    return {{QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("symbol"), symbol},
                                    {QStringLiteral("bids_usd"), std::round(bids)},
                                    {QStringLiteral("asks_usd"), std::round(asks)},
                                    {QStringLiteral("bid_ratio"), bids / (bids + asks)},
                                    {QStringLiteral("time"), double(QDateTime::currentMSecsSinceEpoch())}}}}};
  }
  return {};
}

// Filters first and pages afterwards, so total counts the matches and not the rows returned.
QJsonObject demoNewsAnswer(int page, int pageSize, const QString& lang, const QString& category,
                           const QString& keyword, const QString& base) {
  // The keyword is a comma-separated list: an item matches any of its words.
  QStringList words;
  // Blank parts are dropped, so a keyword of commas and spaces leaves no words and filters
  // nothing.
  for (const QString& w : keyword.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!w.trimmed().isEmpty()) words << w.trimmed();
  QJsonArray matching;
  for (int i = 0; i < kNewsCount; ++i) {
    if (!category.isEmpty() && category != QLatin1String("all") &&
        category != QLatin1String(kNews[i].category))
      continue;
    // The item is built before the keyword test because the search runs on the title and summary
    // in the requested language: an English word finds nothing in a Chinese list unless the
    // Chinese title contains it.
    const QJsonObject item = newsJson(i, lang, false, base);
    if (!words.isEmpty()) {
      const QString text = item.value(QStringLiteral("title")).toString() + QLatin1Char(' ') +
                           item.value(QStringLiteral("summary")).toString();
      bool hit = false;
      for (const QString& w : words) hit = hit || text.contains(w, Qt::CaseInsensitive);
      if (!hit) continue;
    }
    matching.append(item);
  }
  QJsonArray items;
  // Pages count from 1: page 2 of 20 covers indexes 20 to 39. Page 0, which a missing parameter
  // turns into, is lifted to the first page, and a page past the end returns no items but the
  // right total.
  const int from = std::max(0, (page - 1) * pageSize);
  for (int i = from; i < matching.size() && i < from + pageSize; ++i) items.append(matching.at(i));
  return {{QStringLiteral("items"), items},
          {QStringLiteral("total"), int(matching.size())},
          {QStringLiteral("page"), page},
          {QStringLiteral("page_size"), pageSize}};
}

QJsonObject demoNewsDetailAnswer(qint64 id, const QString& lang, const QString& base) {
  // Reverses the 1000 + index numbering. Text that is not a number arrives as 0, ends up below the
  // range and so gives the empty answer.
  const qint64 index = id - 1000;
  if (index < 0 || index >= kNewsCount) return {};
  return newsJson(int(index), lang, true, base);
}

QJsonObject demoMacroCalendarAnswer(const QString& date) {
  // No date means today in local time. A text that does not parse leaves the day invalid, and the
  // answer then has an empty list and no date key.
  const QDate day = date.isEmpty() ? QDate::currentDate() : QDate::fromString(date, Qt::ISODate);
  QJsonArray items;
  if (!day.isValid()) return {{QStringLiteral("items"), items}};
  // For a past day the forecast is sent as the actual figure, since a finished day should have
  // results: payrolls then show 185K. Today and later days use the table, where most figures are
  // still null.
  const bool past = day < QDate::currentDate();
  for (int i = 0; i < kMacroCount; ++i) {
    const DemoMacro& m = kMacro[i];
    const QString at = QLatin1String(m.time);  // hours:minutes, as the back-end sends it
    items.append(QJsonObject{{QStringLiteral("id"), 500 + i},
                             {QStringLiteral("event_at"), at},
                             {QStringLiteral("country"), QString::fromUtf8(m.country)},
                             {QStringLiteral("currency"), QLatin1String(m.currency)},
                             {QStringLiteral("name"), QString::fromUtf8(m.name)},
                             {QStringLiteral("importance"), m.importance},
                             {QStringLiteral("previous"), textOrNull(m.previous)},
                             {QStringLiteral("forecast"), textOrNull(m.forecast)},
                             {QStringLiteral("actual"), past ? textOrNull(m.forecast) : textOrNull(m.actual)}});
  }
  return {{QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("items"), items}};
}

QJsonObject demoMacroDetailAnswer(qint64 id) {
  // Reverses the 500 + position numbering of the calendar list.
  const qint64 index = id - 500;
  if (index < 0 || index >= kMacroCount) return {};
  const DemoMacro& m = kMacro[index];
  Rng rng(QString::fromUtf8(m.nameEn));
  const QString previous = QString::fromUtf8(m.previous);
  QString suffix;
  // Splits "175K" into 175 and "K" so that generated figures can be written in the same form;
  // "77.2" has no suffix and stays plain.
  if (previous.endsWith(QLatin1Char('%')) || previous.endsWith(QLatin1Char('K'))) suffix = previous.right(1);
  const double prev = QString(previous).remove(QLatin1Char('%')).remove(QLatin1Char('K')).toDouble();
  QJsonArray history;  // newest first, as the back-end sends it
  // Starts one month back and steps from the previous result, so a day cut short by a month's end
  // stays cut: from 31 March the dates are 28 February (29 in a leap year), then the same day in
  // January.
  QDate d = QDate::currentDate().addMonths(-1);
  for (int i = 0; i < 8; ++i) {
    // Month-on-month figures swing around zero (negative values); one month
    // was published as a text the chart cannot read.
    const double base = m.importance == 2 && suffix == QLatin1String("%") && i % 3 == 1
                            ? -prev * rng.between(0.2, 0.8)
                            : prev * (1 + rng.between(-0.06, 0.06));
    // "K" figures are whole numbers, the others keep one decimal.
    const int decimals = suffix == QLatin1String("K") ? 0 : 1;
    // The sixth entry is the unreadable one. Its forecast is still a number, because the base
    // figure is computed regardless.
    const QString actual = i == 5 ? QStringLiteral("n/a") : QString::number(base, 'f', decimals) + suffix;
    history.append(QJsonObject{
        {QStringLiteral("date"), d.toString(Qt::ISODate)},
        {QStringLiteral("forecast"), QString::number(base * (1 + rng.between(-0.03, 0.03)), 'f', decimals) + suffix},
        {QStringLiteral("actual"), actual}});
    d = d.addMonths(-1);
  }
  // This route carries no date, so actual comes from the table, without the past-day substitution
  // of the calendar list.
  return {{QStringLiteral("event_at"), QLatin1String(m.time)},
          {QStringLiteral("country"), QString::fromUtf8(m.country)},
          {QStringLiteral("currency"), QLatin1String(m.currency)},
          {QStringLiteral("name"), QString::fromUtf8(m.name)},
          {QStringLiteral("name_en"), QLatin1String(m.nameEn)},
          {QStringLiteral("desc_zh"), QString::fromUtf8(m.name) + QStringLiteral("是市场关注的重要宏观指标，公布值高于预期通常利好该国货币。")},
          {QStringLiteral("importance"), m.importance},
          {QStringLiteral("previous"), textOrNull(m.previous)},
          {QStringLiteral("forecast"), textOrNull(m.forecast)},
          {QStringLiteral("actual"), textOrNull(m.actual)},
          {QStringLiteral("unit"), QLatin1String(m.unit)},
          {QStringLiteral("history"), history}};
}

// Binds the routes, with on for fixed paths and onPrefix where the path goes on with an id or a
// name. The handlers supply defaults for absent parameters, and the answer functions clamp the
// limits.
void installDemoMarket(FakeBackend& backend) {
  const QByteArray get("GET");
  backend.on(get, QStringLiteral("/api/market/tickers"), [](const RecordedRequest& r) {
    const QString type = queryValue(r, QStringLiteral("inst_type"));
    return Answer::json(demoTickersAnswer(type.isEmpty() ? QStringLiteral("SWAP") : type));
  });
  backend.onPrefix(get, QStringLiteral("/api/market/ticker/"), [](const RecordedRequest& r) {
    return Answer::json(demoTickerAnswer(lastSegment(r)));
  });
  backend.onPrefix(get, QStringLiteral("/api/market/candles/"), [](const RecordedRequest& r) {
    // An absent limit means 100, but one that is not a number becomes 0 and is clamped to a single
    // candle.
    const QString limit = queryValue(r, QStringLiteral("limit"));
    return Answer::json(demoCandlesAnswer(lastSegment(r), queryValue(r, QStringLiteral("bar")),
                                          limit.isEmpty() ? 100 : limit.toInt()));
  });
  // The default of 24 gives one day, as sparklines are made of hourly bars.
  backend.on(get, QStringLiteral("/api/market/sparklines"), [](const RecordedRequest& r) {
    const QString limit = queryValue(r, QStringLiteral("limit"));
    return Answer::json(demoSparklinesAnswer(
        queryValue(r, QStringLiteral("inst_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts),
        limit.isEmpty() ? 24 : limit.toInt()));
  });
  backend.onPrefix(get, QStringLiteral("/api/market/trades/"), [](const RecordedRequest& r) {
    const QString limit = queryValue(r, QStringLiteral("limit"));
    return Answer::json(demoTradesAnswer(lastSegment(r), limit.isEmpty() ? 60 : limit.toInt()));
  });
  backend.onPrefix(get, QStringLiteral("/api/market/books/"), [](const RecordedRequest& r) {
    const QString sz = queryValue(r, QStringLiteral("sz"));
    return Answer::json(demoBooksAnswer(lastSegment(r), sz.isEmpty() ? 20 : sz.toInt()));
  });
  backend.onPrefix(get, QStringLiteral("/api/market/funding-rate/"), [](const RecordedRequest& r) {
    return Answer::json(demoFundingAnswer(lastSegment(r)));
  });
  backend.onPrefix(get, QStringLiteral("/api/market-overview/"), [](const RecordedRequest& r) {
    // Uses the path with its query, because demoOverviewAnswer reads symbol and range itself. The
    // length must come from the same prefix the route is registered with.
    const QString name = QUrl::fromPercentEncoding(r.path.mid(int(qstrlen("/api/market-overview/"))));
    const QJsonObject answer = demoOverviewAnswer(name);
    if (answer.isEmpty())
      return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
    return Answer::json(answer);
  });
  // The base URL is read when a request arrives, since main seeds the back-end before it calls
  // start. The reference captured here requires the back-end to outlive its handlers.
  backend.on(get, QStringLiteral("/api/news"), [&backend](const RecordedRequest& r) {
    return Answer::json(demoNewsAnswer(queryValue(r, QStringLiteral("page")).toInt(),
                                       queryValue(r, QStringLiteral("page_size")).toInt(),
                                       queryValue(r, QStringLiteral("lang")),
                                       queryValue(r, QStringLiteral("category")),
                                       queryValue(r, QStringLiteral("keyword")), backend.baseUrl()));
  });
  backend.onPrefix(get, QStringLiteral("/demo/covers/"), [](const RecordedRequest& r) {
    // Serves the addresses newsJson puts in cover_url: "1001.png" is cut at the dot to give id
    // 1001.
    return Answer::raw(200, demoCover(lastSegment(r).section(QLatin1Char('.'), 0, 0).toLongLong()),
                       "image/png");
  });
  backend.on(get, QStringLiteral("/api/news/macro-calendar"), [](const RecordedRequest& r) {
    return Answer::json(demoMacroCalendarAnswer(queryValue(r, QStringLiteral("date"))));
  });
  backend.onPrefix(get, QStringLiteral("/api/news/macro-calendar/"), [](const RecordedRequest& r) {
    // The id is the last segment but one, so the path needs another segment after it; without one,
    // "macro-calendar" is read as the id, becomes 0 and ends in a 404.
    const qint64 id = QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -2, -2).toLongLong();
    const QJsonObject answer = demoMacroDetailAnswer(id);
    if (answer.isEmpty())
      return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
    return Answer::json(answer);
  });
  // This prefix also covers the macro-calendar paths bound above, so check how FakeBackend picks
  // between matching routes before changing the order.
  backend.onPrefix(get, QStringLiteral("/api/news/"), [&backend](const RecordedRequest& r) {
    const QJsonObject answer =
        demoNewsDetailAnswer(lastSegment(r).toLongLong(), queryValue(r, QStringLiteral("lang")),
                             backend.baseUrl());
    if (answer.isEmpty())
      return Answer::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
    return Answer::json(answer);
  });
}

}  // namespace zr::test
