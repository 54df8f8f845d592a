// Demo AI back-end: the demo user's access (a trial with a daily quota, or a
// bought membership), a streamed market commentary, the membership purchase
// (a repeated idempotency key never charges twice) and the candle-chart
// analysis built from the demo candles.
#include "demo/demo_data.h"
#include "demo/market.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace zr::test {

namespace {

// One instance per installDemoAi call, held jointly by the route handlers and kept only in memory.
// memberSince and memberUntil are set together by the purchase route, and accessJson relies on
// that.
struct DemoAi {
  int dailyLimit = 5;
  int usedToday = 0;
  std::optional<QDateTime> memberSince;
  std::optional<QDateTime> memberUntil;
  // Holds successful purchases only: a request refused for a missing key leaves no entry.
  QHash<QString, QJsonObject> purchases;  // idempotency key -> reply
  QSet<QString> analysed;                 // "inst|bar" asked before
  // Shared by both languages, so switching language continues the rotation instead of restarting
  // it.
  int answerIndex = 0;
};

// The literal has to equal the token that the login route in demo/account.cpp hands out; if one
// changes alone, every route here answers 401.
bool isDemo(const RecordedRequest& r) {
  return r.header("Authorization") == QByteArrayLiteral("Bearer demo-session-token");
}

// Errors of the AI routes carry their text in "detail", unlike the account routes, which use
// "error" and "message".
Answer refused(int status, const QString& detail) {
  return Answer::json(QJsonObject{{"detail", detail}}, status);
}

QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

QJsonObject accessJson(const DemoAi& s) {
  // Membership is judged against the clock at each request, so it lapses by itself once
  // memberUntil has passed.
  const bool member = s.memberUntil && *s.memberUntil > QDateTime::currentDateTimeUtc();
  const int remaining = std::max(0, s.dailyLimit - s.usedToday);
  // With a limit of 5 and 5 used, a trial user gets remaining 0 and active false; a member with
  // the same counters gets remaining 5 and active true, because the quota does not apply to
  // members.
  QJsonObject a{{"enabled", true},
                {"active", member || remaining > 0},
                {"source", member ? "member" : "trial"},
                {"daily_limit", s.dailyLimit},
                {"used_today", s.usedToday},
                {"remaining", member ? s.dailyLimit : remaining},
                {"member_price", "19"},
                {"member_days", 30}};
  if (member) {
    a.insert("expires_at", iso(*s.memberUntil));
    a.insert("member_expires_at", iso(*s.memberUntil));
    // Dereferenced without a check: a set memberUntil implies a set memberSince.
    a.insert("member_since", iso(*s.memberSince));
  }
  return a;
}

// Each inner list is one answer, and its parts joined in order give the full Markdown text. The
// lists are static, so the returned reference stays valid after the call.
const QList<QStringList>& answers(bool zh) {
  static const QList<QStringList> en{
      {"Market snapshot: **BTC** is holding above **$64,000** after a quiet Asian session. ",
       "Funding rates are mildly positive across the major venues, ",
       "which points to steady but not euphoric long demand.\n\n",
       "**Key levels:** support near $62,800, resistance at $66,500. ",
       "A daily close above resistance would open room toward the yearly high.\n\n",
       "Liquidations in the last 24 hours were modest (about $180M), mostly shorts. ",
       "**Risk:** US CPI data later this week could bring volatility — size positions accordingly."},
      {"**ETH** is lagging BTC this week: the ETH/BTC ratio slipped to a three-month low. ",
       "On-chain, exchange balances keep falling, ",
       "a sign that holders are moving coins to self-custody.\n\n",
       "Momentum indicators are neutral: **RSI 52** on the 4H chart, MACD flat. ",
       "Watch **$3,200** as the pivot; losing it may invite a retest of $3,050."},
  };
  static const QList<QStringList> cn{
      {"市场速览：**BTC** 在亚洲时段窄幅整理后站稳 **64,000 美元** 上方。",
       "主流交易所资金费率小幅为正，",
       "说明多头需求稳定但并不过热。\n\n",
       "**关键价位：**支撑约 62,800 美元，阻力 66,500 美元。",
       "若日线收于阻力之上，有望打开上行空间。\n\n",
       "过去 24 小时爆仓金额约 1.8 亿美元，以空单为主。",
       "**风险提示：**本周稍后公布的美国 CPI 可能带来波动，请控制仓位。"},
      {"本周 **ETH** 表现弱于 BTC，ETH/BTC 汇率跌至三个月低点。",
       "链上数据显示交易所余额持续下降，",
       "持币者正把资产转入自托管钱包。\n\n",
       "动能指标中性：4 小时图 **RSI 52**，MACD 走平。",
       "关注 **3,200 美元** 一线，失守可能回测 3,050 美元。"},
  };
  return zh ? cn : en;
}

// One server-sent event. The blank line ends it, and JSON escapes line breaks inside the delta, so
// a paragraph break in the text cannot end the event early.
QByteArray dataLine(const QString& delta) {
  return "data: " + QJsonDocument(QJsonObject{{"delta", delta}}).toJson(QJsonDocument::Compact) + "\n\n";
}

// The answer in irregular pieces, cut anywhere (also inside lines).
Answer streamed(const QStringList& parts) {
  QByteArray all;
  for (const QString& part : parts) {
    // Words or a few characters at a time, as a model would send them.
    qsizetype i = 0;
    while (i < part.size()) {
      // bounded(9) yields 0 to 8, so a delta holds 2 to 10 characters; the last one of a part may
      // be shorter.
      const qsizetype n = std::min<qsizetype>(part.size() - i, 2 + QRandomGenerator::global()->bounded(9));
      all += dataLine(part.mid(i, n));
      i += n;
    }
  }
  all += "data: [DONE]\n\n";
  Answer a;
  a.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream"));
  qsizetype at = 0;
  while (at < all.size()) {
    // Cuts the finished byte stream again, now into 20 to 109 bytes with no regard for events. A
    // cut can fall inside a multi-byte Chinese character, so a reader has to join bytes up to a
    // line end before decoding them.
    const qsizetype n = std::min<qsizetype>(all.size() - at, 20 + QRandomGenerator::global()->bounded(90));
    a.chunks.append({at == 0 ? 400 : 15 + int(QRandomGenerator::global()->bounded(70)), all.mid(at, n)});
    at += n;
  }
  return a;
}

// Reads a candle cell given either as a string or as a number; text that does not parse counts as
// 0.
double num(const QJsonValue& v) { return v.isString() ? v.toString().toDouble() : v.toDouble(); }

QJsonObject analysis(const QString& instId, const QString& bar, bool cached) {
  const QJsonArray rows = demoCandlesAnswer(instId, bar, 120).value("data").toArray();
  // The volume average below reads 30 values from the end of the list, so fewer rows would index
  // before its start.
  if (rows.size() < 30) return QJsonObject{{"ok", false}, {"error", "insufficient_data"}};
  QList<double> close, high, low, vol;
  // The rows come newest first. Reversing them makes close.last() the latest price and lets mean()
  // take the most recent values from the tail.
  for (qsizetype i = rows.size() - 1; i >= 0; --i) {  // oldest first
    const QJsonArray r = rows[i].toArray();
    high << num(r[2]);
    low << num(r[3]);
    close << num(r[4]);
    vol << num(r[5]);
  }
  // Averages the last n values; n must be between 1 and the size of the list.
  auto mean = [](const QList<double>& xs, qsizetype n) {
    double s = 0;
    for (qsizetype i = xs.size() - n; i < xs.size(); ++i) s += xs[i];
    return s / n;
  };
  const double last = close.last();
  // With 30 to 49 rows the long average covers all of them instead of 50.
  const double ma20 = mean(close, 20), ma50 = mean(close, std::min<qsizetype>(50, close.size()));
  // A direction needs both conditions. With ma20 105 and ma50 100, a last price of 107 is bullish,
  // but 103 is neutral: it is under ma20, while the averages still point up.
  const bool up = ma20 > ma50 && last > ma20;
  const bool down = ma20 < ma50 && last < ma20;
  const QString dir = up ? "bullish" : (down ? "bearish" : "neutral");
  // After sorting, index 0 is the extreme of the last 40 candles and index 2 the third most
  // extreme. With fewer than 40 rows the start is negative and mid() returns the whole list.
  QList<double> lows = low.mid(low.size() - 40), highs = high.mid(high.size() - 40);
  std::sort(lows.begin(), lows.end());
  std::sort(highs.begin(), highs.end(), std::greater<>());
  const double v5 = mean(vol, 5), v30 = mean(vol, 30);
  const QString coin = instId.section('-', 0, 0);
  // The signal takes its prices from the extremes. With a lowest low of 100 and a highest high of
  // 200, an upward trend gets stop 100 and target 206; otherwise, "hold" included, the stop is 200
  // and the target 97. The texts are Chinese whatever language the app uses, since the request's
  // language is not passed in.
  QJsonObject report{
      {"trend", QJsonObject{{"direction", dir},
                            {"confidence", up || down ? 68.5 : 52},
                            {"ma_status", QStringLiteral("MA20 %1 MA50 · 收盘价 %2 MA20")
                                              .arg(ma20 > ma50 ? ">" : "<", last > ma20 ? "高于" : "低于")},
                            {"reason", QStringLiteral("%1 在 %2 周期上%3，短期均线%4长期均线。")
                                           .arg(coin, bar, up ? "呈上升结构" : (down ? "呈下降结构" : "区间震荡"),
                                                ma20 > ma50 ? "位于" : "跌破")}}},
      {"patterns", QJsonArray{QJsonObject{{"name", up ? "上升三角形" : "对称三角形"},
                                          {"type", up ? "持续形态" : "中性形态"},
                                          {"validity", "中"},
                                          {"description", "高点逐步收敛，等待方向选择。"}}}},
      {"key_levels", QJsonObject{{"supports", QJsonArray{lows[2], lows[0]}},
                                 {"resistances", QJsonArray{highs[2], highs[0]}},
                                 {"breakout", QStringLiteral("有效突破 %1 将打开上行空间").arg(highs[0], 0, 'f', 2)},
                                 {"description", "支撑与阻力取自最近 40 根 K 线的高低点。"}}},
      {"volume", QJsonObject{{"state", v5 > v30 ? "放量" : "缩量"},
                             {"divergence", v5 > v30 && !up ? "量价背离" : "无"},
                             {"description", QStringLiteral("近 5 根平均成交量为 30 根均值的 %1%。")
                                                 .arg(v30 > 0 ? v5 / v30 * 100 : 0, 0, 'f', 0)}}},
      {"signal", QJsonObject{{"action", up ? "buy" : (down ? "sell" : "hold")},
                             {"stop_loss", up ? lows[0] : highs[0]},
                             {"take_profit", up ? highs[0] * 1.03 : lows[0] * 0.97},
                             {"summary", up ? "顺势轻仓做多，跌破支撑止损。"
                                            : (down ? "反弹至阻力附近轻仓做空，突破止损。" : "观望为主，等待方向确认。")},
                             {"risks", QJsonArray{"宏观数据公布前后波动加大", "流动性不足时可能插针"}}}}};
  // Stays 0 for a coin that is not in the demo list.
  double changePct = 0;
  for (const DemoCoin& c : demoCoins())
    if (c.symbol == coin) changePct = c.changePct;
  // Row 0 is the newest candle, so this time belongs to the same candle as the price.
  const qint64 at = qint64(num(rows[0].toArray()[0]));
  return QJsonObject{{"ok", true},      {"report", report},       {"cached", cached},
                     {"price", last},   {"change_pct", changePct}, {"price_at", at}};
}

}  // namespace

// Each call starts with a full quota, no membership and no purchases; the handlers capture the
// shared state and keep it alive.
void installDemoAi(FakeBackend& backend) {
  auto state = std::make_shared<DemoAi>();
  backend.on("GET", QStringLiteral("/api/ai/access"), [state](const RecordedRequest& r) {
    if (!isDemo(r)) return refused(401, "Please log in again");
    return Answer::json(accessJson(*state));
  });
  backend.on("POST", QStringLiteral("/api/ai/market-chat"), [state](const RecordedRequest& r) {
    if (!isDemo(r)) return refused(401, "Please log in again");
    const bool member = state->memberUntil && *state->memberUntil > QDateTime::currentDateTimeUtc();
    const QJsonObject body = r.json().toObject();
    // Matches "zh" as well as longer codes such as "zh-CN"; a missing language gives English.
    const bool zh = body.value("lang").toString().startsWith("zh");
    // Checked before counting, so with a limit of 5 the fifth question is answered and the sixth
    // gets 429. A refused question does not raise the counter.
    if (!member && state->usedToday >= state->dailyLimit)
      return refused(429, zh ? "今日次数已用完" : "Daily limit reached");
    if (!member) ++state->usedToday;
    const QList<QStringList>& all = answers(zh);
    // The counter only grows, and the remainder wraps it: with two answers, questions 1, 2 and 3
    // get texts 0, 1 and 0.
    return streamed(all[state->answerIndex++ % all.size()]);
  });
  backend.on("POST", QStringLiteral("/api/ai/membership/purchase"), [state](const RecordedRequest& r) {
    if (!isDemo(r)) return refused(401, "Please log in again");
    const QString key = r.json().toObject().value("idempotency_key").toString();
    if (key.isEmpty()) return refused(422, "idempotency_key required");
    // A repeated key gets the stored reply, with the access data as it stood at the purchase, and
    // leaves the membership dates alone.
    if (state->purchases.contains(key)) return Answer::json(state->purchases.value(key));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Taken before memberUntil changes, since both lines below depend on whether the membership
    // was still running.
    const bool member = state->memberUntil && *state->memberUntil > now;
    if (!state->memberSince || !member) state->memberSince = now;
    // A renewal adds to the time left: 10 days remaining become 40, and memberSince is kept. After
    // a lapse both dates start again from now.
    state->memberUntil = (member ? *state->memberUntil : now).addDays(30);
    // Built after the dates are updated, so the reply already shows the new expiry.
    const QJsonObject reply{{"ok", true}, {"access", accessJson(*state)}};
    state->purchases.insert(key, reply);
    return Answer::json(reply);
  });
  backend.on("GET", QStringLiteral("/api/ai/kline-analysis"), [state](const RecordedRequest& r) {
    if (!isDemo(r)) return refused(401, "Please log in again");
    // Without a question mark indexOf gives -1 and the whole path is parsed as the query; both
    // parameters then come out empty.
    const QUrlQuery q(QString::fromUtf8(r.path.mid(r.path.indexOf('?') + 1)));
    const QString instId = q.queryItemValue("inst_id", QUrl::FullyDecoded);
    const QString bar = q.queryItemValue("bar", QUrl::FullyDecoded);
    // Leaves before the pair is recorded, so an instrument without a price is not marked as
    // analysed.
    if (demoPrice(instId) <= 0) return Answer::json(QJsonObject{{"ok", false}, {"error", "insufficient_data"}});
    const QString seen = instId + '|' + bar;
    // Has to be read before the insert below, or the first request would already count as cached.
    // The flag affects only the label and the delay; the analysis itself is computed anew each
    // time.
    const bool cached = state->analysed.contains(seen);
    state->analysed.insert(seen);
    Answer a = Answer::json(analysis(instId, bar, cached));
    a.delayMs = cached ? 150 : 1800;  // the model takes a while the first time
    return a;
  });
}

}  // namespace zr::test
