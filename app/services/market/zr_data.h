// ZrData: every read of market, market-overview, news and macro-calendar
// data. Each read is a GET through ZrApi without a token and with the default
// time-out, and fails with what ZrApi fails with, DecodeException when a value
// has the wrong kind, or StateException where noted. Two caches live here:
// the ticker lists per instrument type (5 s, and a request under way is
// joined) and the market-data source (10 min). Every data value put into a
// path or query is percent-encoded on its own.
#pragma once

#include "core/clock.h"
#include "core/zr_data_fmt.h"
#include "services/market/market_models.h"
#include "services/net/list_limit.h"
#include "services/market/ticker_ws.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zr {

// A read that found nothing where the answer must hold something.
class StateException : public std::exception {
 public:
  explicit StateException(QString message);
  QString message;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

// "zh" while the app's language is a Chinese one, else "en": the "lang" of
// the news reads.
QString newsLang();

class ZrData : public ZrDataFmt {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  // Swap ("SWAP") or spot ("SPOT") tickers, cached for 5 s per type; callers
  // within that window share one list (treat it as read-only), and callers
  // while a request is under way join it.
  static QCoro::Task<QList<OkxTicker>> tickers(QString instType = QStringLiteral("SWAP"));
  static QCoro::Task<OkxTicker> ticker(QString instId);
  // Up to 200 candles, oldest first.
  static QCoro::Task<QList<Candle>> candles(QString instId, QString bar);
  // The last 24 hourly closes scaled to 0..1, oldest first.
  static QCoro::Task<QList<double>> sparkline(QString instId);
  // Hourly closes per instrument as the back-end sends them (not scaled).
  static QCoro::Task<QMap<QString, QList<double>>> sparklines(QStringList instIds);
  static QCoro::Task<QList<TradePush>> recentTrades(QString instId);
  // (bids, asks), best level first.
  static QCoro::Task<QPair<QList<BookLevel>, QList<BookLevel>>> orderBook(QString instId);
  static QCoro::Task<FundingRate> fundingRate(QString instId);

  // A market-overview answer as it is. `name` may carry a query
  // ("open-interest?symbol=BTC"); its values are encoded, its own "?", "&"
  // and "=" are not.
  static QCoro::Task<QJsonObject> overview(QString name);
  static QCoro::Task<GlobalStats> globalStats();
  static QCoro::Task<LongShortRatio> longShortRatio();
  static QCoro::Task<LiquidityOverview> liquidityOverview();
  // "free", "coinglass", ...; cached for 10 min; never fails ("free").
  static QCoro::Task<QString> marketSource();

  static QCoro::Task<QList<NewsItem>> news(int page, int pageSize,
                                           std::optional<QString> category = std::nullopt,
                                           std::optional<QString> keyword = std::nullopt);
  static QCoro::Task<NewsItem> newsDetail(qint64 id);
  // One day ("2025-03-04") of the macro calendar; an empty date asks for the
  // back-end's default day.
  // The most events of one day kept (a day has far fewer): every kept event's
  // card is measured when the day is shown.
  static constexpr int kMaxDayEvents = 500;
  // At most kMaxDayEvents events of the day, and how many the answer held.
  static QCoro::Task<KeptItems<MacroEventItem>> macroCalendar(QString date);
  static QCoro::Task<MacroEventDetail> macroEventDetail(qint64 id);

  // The path below the overview family for `name`, values encoded.
  static QString overviewPath(const QString& name);

  // A ticker-list request under way, with the callers waiting for it.
  struct Flight;

 private:
  // Answer readers.
  static QList<OkxTicker> _tickersFrom(const QJsonObject& answer);
  static QList<Candle> _candlesFrom(const QJsonObject& answer);
  static QList<double> _sparklineFrom(const QJsonObject& answer);
  // The clock of the caches; the system clock unless a test sets another.
  static Clock _clock;
  // Forgets both caches (tests).
  static void _resetCaches();
  static QCoro::Task<void> _tickersFetch(QString instType, std::shared_ptr<Flight> flight);
  static QCoro::Task<QJsonObject> _get(QString path);

  static QHash<QString, QPair<qint64, QList<OkxTicker>>> _tickersCache;
  static QHash<QString, std::shared_ptr<Flight>> _tickersInflight;
  static std::optional<QString> _sourceCache;
  static qint64 _sourceCachedAt;
};

}  // namespace zr
