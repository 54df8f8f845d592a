/*
 * Tracks what one holder has subscribed on a shared feed and sends the feed only the differences
 * when that changes. The destructor calls release, so the feed must outlive the lease.
 */
#include "services/market/quote_lease.h"

#include "services/market/ticker_ws.h"

namespace zr {

QuoteLease::QuoteLease(TickerWs& feed) : _feed(feed) {}
QuoteLease::QuoteLease() : QuoteLease(TickerWs::instance()) {}
QuoteLease::~QuoteLease() { release(); }

void QuoteLease::addTickers(const QStringList& instIds) {
  QStringList added;
  for (const QString& id : instIds)
    if (!id.isEmpty() && !_tickers.contains(id) && !added.contains(id)) added.append(id);
  if (added.isEmpty()) return;
  _tickers += added;
  _feed.subscribe(added);
}

// Holding A and B, a call with B and C subscribes C, then unsubscribes A, and B sees no call at
// all.
void QuoteLease::set(const QStringList& tickerIds, const QString& detailId) {
  // Take the new before giving back the old, so what both name stays.
  QStringList kept;
  for (const QString& id : tickerIds)
    if (!id.isEmpty() && !kept.contains(id)) kept.append(id);
  QStringList added, gone;
  for (const QString& id : std::as_const(kept))
    if (!_tickers.contains(id)) added.append(id);
  for (const QString& id : std::as_const(_tickers))
    if (!kept.contains(id)) gone.append(id);
  _tickers = kept;
  if (!added.isEmpty()) _feed.subscribe(added);
  if (detailId != _detail) {
    if (!detailId.isEmpty()) {
      _feed.subscribeBooks(detailId);
      _feed.subscribeTrades(detailId);
    }
    if (!_detail.isEmpty()) {
      _feed.unsubscribeBooks(_detail);
      _feed.unsubscribeTrades(_detail);
    }
    _detail = detailId;
  }
  if (!gone.isEmpty()) _feed.unsubscribe(gone);
}

void QuoteLease::setInstruments(const QString& instType) {
  if (instType == _instruments) return;
  if (!instType.isEmpty()) _feed.subscribeInstruments(instType);
  if (!_instruments.isEmpty()) _feed.unsubscribeInstruments(_instruments);
  _instruments = instType;
}

// Expressed as a change to nothing, so a repeated release finds no differences and makes no feed
// calls.
void QuoteLease::release() {
  set({}, {});
  setInstruments({});
}

}  // namespace zr
