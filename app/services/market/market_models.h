// The records ZrData turns its answers into. Each is built by fromJson from
// one JSON object and fails the read (DecodeException) when a value has the
// wrong kind; how each field is read is noted beside it (see market_json.h).
#pragma once

#include "core/candle.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <optional>

namespace zr {

// One instrument's 24-hour ticker from the back-end. Every number is sent as
// a text: a JSON number fails the read, an unparsable text reads 0.
struct OkxTicker {
  QString instId;    // "instId", default ""
  double last = 0;   // "last"
  double open24h = 0;
  double high24h = 0;
  double low24h = 0;
  double volCcy24h = 0;  // the 24-hour volume as the back-end gives it

  static OkxTicker fromJson(const QJsonObject& json);
};

// Whole-market figures; each absent when missing or unparsable.
struct GlobalStats {
  std::optional<double> totalMarketCapUsd;      // "total_market_cap_usd"
  std::optional<double> totalVolumeUsd;         // "total_volume_usd"
  std::optional<double> marketCapChangePct24h;  // "market_cap_change_pct_24h", percent
  std::optional<double> btcDominance;           // "btc_dominance", percent
  std::optional<double> ethDominance;           // "eth_dominance", percent

  static GlobalStats fromJson(const QJsonObject& json);
};

struct LongShortRatio {
  std::optional<double> longPct;   // "long_pct"
  std::optional<double> shortPct;  // "short_pct"

  static LongShortRatio fromJson(const QJsonObject& json);
};

struct StableCoin {
  QString name;                       // "name", default ""
  std::optional<double> circulatingUsd;  // "circulating_usd"
  std::optional<double> change1dPct;     // "change_1d_pct"

  static StableCoin fromJson(const QJsonObject& json);
};

struct LiquidityOverview {
  std::optional<double> stableTotalUsd;     // "stable_total_usd"
  std::optional<double> stableChange1dPct;  // "stable_change_1d_pct"
  std::optional<double> tvlTotalUsd;        // "tvl_total_usd"
  std::optional<double> tvlChange1dPct;     // "tvl_change_1d_pct"
  QList<StableCoin> topStables;             // "top_stables"; non-object items skipped

  bool isEmpty() const;
  static LiquidityOverview fromJson(const QJsonObject& json);
};

// A perpetual swap's current funding.
struct FundingRate {
  std::optional<double> rate;                // "fundingRate", a fraction per period
  std::optional<QDateTime> nextFundingTime;  // "nextFundingTime", local time

  static FundingRate fromJson(const QJsonObject& json);
  // Milliseconds since the epoch (as any JSON value) to a local time; none
  // when missing, unparsable or 0.
  static std::optional<QDateTime> _msToTime(const QJsonValue& value);
};

struct NewsItem {
  qint64 id = 0;  // "id", required
  QString title;
  QString summary;
  QString content;
  std::optional<QString> coverUrl;   // "cover_url"
  std::optional<QString> sourceUrl;  // "source_url"
  QString source;
  QString category;      // default "news"
  QDateTime publishAt;   // "publish_at"; the moment of reading when it does not parse
  std::optional<QString> sentiment;
  qint64 likeCount = 0;     // "like_count"
  qint64 commentCount = 0;  // "comment_count"
  qint64 shareCount = 0;    // "share_count"

  static NewsItem fromJson(const QJsonObject& json);
};

// One entry of a day's macro calendar.
struct MacroEventItem {
  qint64 id = 0;
  QString eventAt;  // "event_at", as sent
  QString country;
  QString currency;
  QString name;
  qint64 importance = 2;
  std::optional<QString> previous;
  std::optional<QString> forecast;
  std::optional<QString> actual;

  static MacroEventItem fromJson(const QJsonObject& json);
};

struct MacroHistoryPoint {
  QString date;
  std::optional<QString> forecast;
  std::optional<QString> actual;

  static MacroHistoryPoint fromJson(const QJsonObject& json);
  // A macro figure as a number: "1,234.5K" is 1234500, "3.2%" is 3.2; none
  // for no text, an empty text or one that does not parse.
  static std::optional<double> parseNum(const std::optional<QString>& text);
};

// One macro event with its history (newest received last, kept first).
struct MacroEventDetail {
  QString eventAt;
  QString country;
  QString currency;
  QString name;
  QString nameEn;                  // "name_en"
  std::optional<QString> descZh;   // "desc_zh"
  qint64 importance = 2;
  std::optional<QString> previous;
  std::optional<QString> forecast;
  std::optional<QString> actual;
  QString unit;
  QList<MacroHistoryPoint> history;  // "history", reversed

  static MacroEventDetail fromJson(const QJsonObject& json);
};

}  // namespace zr

Q_DECLARE_METATYPE(zr::OkxTicker)
