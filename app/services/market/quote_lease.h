// A screen's share of the quote feed's subscriptions: what it names here is
// subscribed while the lease lives (or until it names something else), and
// given back when it ends, so the feed unsubscribes what no screen shows.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace zr {

class TickerWs;

class QuoteLease {
 public:
  explicit QuoteLease(TickerWs& feed);
  QuoteLease();  // on TickerWs::instance()
  ~QuoteLease();
  QuoteLease(const QuoteLease&) = delete;
  QuoteLease& operator=(const QuoteLease&) = delete;

  TickerWs& feed() const { return _feed; }
  // Adds tickers to the lease (those held already are not taken twice).
  void addTickers(const QStringList& instIds);
  // The lease becomes exactly these: the ids' tickers, and the book and
  // trades of `detailId` (none when empty).
  void set(const QStringList& tickerIds, const QString& detailId = {});
  // Also the exchange's instrument list of a type ("SWAP").
  void setInstruments(const QString& instType);
  void release();

 private:
  TickerWs& _feed;
  QStringList _tickers;
  QString _detail;
  QString _instruments;
};

}  // namespace zr
