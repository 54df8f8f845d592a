// Answers of 20,000 items for the list screens, in the back-end's shapes:
// the long-list widget test and the lists benchmark read the same ones.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace zr::test::long_answers {

// Builds large JSON answers whose content depends only on the item index, so two runs get
// identical data. An array builder calls a given item function with 0, 1, 2 and so on; the item
// functions derive ids, texts and amounts from that index and use remainders to cycle through
// variants. Most take their time from one shared helper, which makes a higher index an older
// entry.
inline constexpr int kItems = 20000;

// Calls item with 0 to count - 1 in order; a count of zero or less gives an empty array.
inline QJsonArray manyOf(const std::function<QJsonObject(int)>& item, int count = kItems) {
  QJsonArray out;
  for (int n = 0; n < count; ++n) out.append(item(n));
  return out;
}

// Newest first, a minute apart.
inline QString isoAt(int n) {
  // Index 0 is 2026-03-07T09:00:00Z, 60 is 08:00:00Z the same day, and the last of 20,000 items,
  // 19999, falls on 2026-02-21T11:41:00Z.
  return QDateTime(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC).addSecs(-60 * n).toString(Qt::ISODate);
}

// Username and nickname are the same text, so a screen shows the same name whichever of the two it
// reads.
inline QJsonObject userJson(int id, const QString& name) {
  return QJsonObject{{"id", id}, {"username", name}, {"nickname", name}};
}

inline QJsonObject newsItem(int n) {
  // Ids start at 1 while the headline carries the index, so "Headline 0" has id 1. Every third
  // item, from index 0 on, is positive.
  return QJsonObject{{"id", n + 1},
                     {"title", QStringLiteral("Headline %1: spot ETF flows and funding rates move together").arg(n)},
                     {"summary", QStringLiteral("A two-line summary of item %1 that wraps on the card the way real "
                                                "summaries do, with enough words to need a second line.")
                                     .arg(n)},
                     {"source", "Desk"},
                     {"category", "news"},
                     {"sentiment", n % 3 == 0 ? "positive" : "neutral"},
                     {"publish_at", isoAt(n)},
                     {"like_count", n % 40}};
}

inline QJsonObject calendarEvent(int n) {
  // Importance cycles through 1, 2 and 3: index 5 gives 1 + 2 = 3. The time is the same fixed text
  // for all events.
  return QJsonObject{{"id", n + 1},
                     {"event_at", "20:30"},
                     {"country", "US"},
                     {"name", QStringLiteral("Event %1 with a name long enough to wrap").arg(n)},
                     {"importance", 1 + n % 3},
                     {"previous", "3.1%"},
                     {"forecast", "3.0%"}};
}

// A page of conversation 5 between user 7 and user 8, newest first.
inline QJsonObject message(int n) {
  // Ids fall as the index grows, so the newest message has the highest id: index 0 gives 20000,
  // from user 8 since it is even, and index 19999 gives 1, from user 7. An index of kItems or more
  // would give ids of zero and below.
  const int id = kItems - n;
  return QJsonObject{{"id", id},
                     {"conversation_id", 5},
                     {"sender", userJson(id % 2 ? 7 : 8, id % 2 ? "alice" : "ann")},
                     {"content", QStringLiteral("Message %1: are you watching the funding rate?").arg(id)},
                     {"msg_type", "text"},
                     {"created_at", isoAt(n)}};
}

inline QJsonObject callRecord(int n) {
  // Here the time is a number of milliseconds since the epoch, not ISO text; a double holds values
  // of this size exactly. The index is widened to qint64 first because n * 60000 overflows an int
  // above 35791.
  return QJsonObject{{"direction", n % 2 ? "in" : "out"},
                     {"peer", userJson(100 + n % 50, QStringLiteral("peer%1").arg(n % 50))},
                     {"status", n % 3 ? "answered" : "missed"},
                     {"created_at", double(1772870400000LL - qint64(n) * 60000)},
                     {"duration_sec", n % 600}};
}

inline QJsonObject comment(int n) {
  // Fifty authors take turns, with ids 100 to 149, so index 50 is by the same reader as index 0.
  return QJsonObject{{"id", n + 1},
                     {"content", QStringLiteral("Comment %1 on the article").arg(n)},
                     {"user", userJson(100 + n % 50, QStringLiteral("reader%1").arg(n % 50))},
                     {"like_count", n % 7},
                     {"reply_count", 0},
                     {"created_at", isoAt(n)}};
}

// The first ten are the market list's major coins.
inline QJsonObject ticker(int n) {
  static const char* majors[] = {"BTC", "ETH", "SOL", "XRP", "DOGE", "BNB", "ADA", "AVAX", "LINK", "TON"};
  // The bound keeps the index inside the ten-entry array; from 10 on the coin is made up, as in
  // "C10-USDT-SWAP". The open is always one below the last price, so every coin shows a rise.
  const QString coin = n < 10 ? QString::fromLatin1(majors[n]) : QStringLiteral("C%1").arg(n);
  return QJsonObject{{"instId", coin + "-USDT-SWAP"}, {"last", QString::number(100 + n)},
                     {"open24h", QString::number(99 + n)}, {"high24h", QString::number(101 + n)},
                     {"low24h", QString::number(98 + n)}, {"volCcy24h", QString::number(1e6 + n)}};
}

inline QJsonObject friendJson(int n) {
  // Ids start at 100, so index 0 is friend0 with id 100.
  return QJsonObject{{"id", n + 100}, {"username", QStringLiteral("friend%1").arg(n)},
                     {"nickname", QStringLiteral("Friend %1").arg(n)}};
}

// The five ledgers of the funds screen.
inline QJsonObject balanceLog(int n) {
  static const char* types[] = {"purchase", "income_settled", "commission", "convert_in", "withdraw_request"};
  // Type, account and sign cycle separately, with periods 5, 2 and 3, so their combination repeats
  // only after 30 rows. Index 3 is a convert_in on income of -4.11, index 4 a withdraw_request on
  // principal of 5.48.
  return QJsonObject{{"change_type", types[n % 5]}, {"account", n % 2 ? "income" : "principal"},
                     {"amount", (n % 3 ? 1 : -1) * (n * 1.37)}, {"balance_after", 1000 + n * 0.5},
                     {"created_at", isoAt(n)}};
}
inline QJsonObject settlement(int n) {
  // Periods run from 1 to 30 and start over: index 29 is period 30, index 30 is period 1 again,
  // under a new order id.
  return QJsonObject{{"order_id", 7000 + n}, {"period_no", n % 30 + 1}, {"income_amount", n * 0.12},
                     {"principal_amount", 0}, {"created_at", isoAt(n)}};
}
inline QJsonObject commission(int n) {
  // The generation cycles through 1, 2 and 3, and order ids start at 8000, apart from the first
  // thousand settlement orders at 7000.
  return QJsonObject{{"gen", n % 3 + 1}, {"order_id", 8000 + n}, {"base_amount", 100 + n}, {"rate", 0.1},
                     {"amount", n * 0.01}, {"receiver_team_level", 2}, {"created_at", isoAt(n)}};
}
inline QJsonObject withdrawal(int n) {
  // The arriving amount is the amount less both fees: index 0 gives 100 - 2 - 1 = 97. A change to
  // either fee must change the 97 too.
  return QJsonObject{{"account", "income"}, {"amount", 100 + n}, {"arrive_amount", 97 + n}, {"service_fee", 2},
                     {"network_fee", 1}, {"status", "approved"}, {"payout_status", "paid"}, {"created_at", isoAt(n)}};
}
inline QJsonObject levelLog(int n) {
  // Odd rows are vip and even ones team; as ten is even, vip rows only get odd levels and team
  // rows even ones, so index 13 is vip level 3.
  return QJsonObject{{"kind", n % 2 ? "vip" : "team"}, {"level", n % 10}, {"source", "purchase"},
                     {"holding", 1000 + n}, {"created_at", isoAt(n)}};
}

}  // namespace zr::test::long_answers
