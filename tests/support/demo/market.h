// Realistic market data for the fake back-end: tickers, candles, sparklines,
// trades, books and funding of about forty coins, the market-overview family,
// news and the macro calendar. Local runs install it on the back-end they
// start; tests use it where they need plausible data rather than a fixture.
// Everything is generated from fixed per-coin figures and a per-instrument
// seed, so one instrument always gets the same shape of data.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace zr::test {

class FakeBackend;

struct DemoCoin {
  QString symbol;    // "BTC"
  double price;      // last price in USDT
  double changePct;  // 24-hour change in percent
  double volumeUsd;  // 24-hour turnover in USD
};

// The coins of the demo market, largest first.
const QList<DemoCoin>& demoCoins();
// The demo last price of an instrument id ("BTC-USDT-SWAP", "ETH-USDT"); 0
// for an unknown one.
double demoPrice(const QString& instId);

// Answers in the back-end's shapes.
QJsonObject demoTickersAnswer(const QString& instType);
QJsonObject demoTickerAnswer(const QString& instId);
QJsonObject demoCandlesAnswer(const QString& instId, const QString& bar, int limit);
QJsonObject demoSparklinesAnswer(const QStringList& instIds, int limit);
QJsonObject demoTradesAnswer(const QString& instId, int limit);
QJsonObject demoBooksAnswer(const QString& instId, int depth);
QJsonObject demoFundingAnswer(const QString& instId);
// A market-overview answer for a name with its query ("global-stats",
// "open-interest?symbol=BTC"); empty for an unknown name.
QJsonObject demoOverviewAnswer(const QString& name);
// `base` is the server's own address, for the covers it serves (none: no covers).
QJsonObject demoNewsAnswer(int page, int pageSize, const QString& lang, const QString& category,
                           const QString& keyword, const QString& base = {});
QJsonObject demoNewsDetailAnswer(qint64 id, const QString& lang, const QString& base = {});
QJsonObject demoMacroCalendarAnswer(const QString& date);
QJsonObject demoMacroDetailAnswer(qint64 id);

// Scripts every market, market-overview, news and calendar read on `backend`.
void installDemoMarket(FakeBackend& backend);

}  // namespace zr::test
