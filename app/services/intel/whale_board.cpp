/*
 * Turns whale alert answers into feed items ready to draw and keeps the board's feed, liquidity
 * figures and push subscription. Each read is a coroutine that replaces its part of the state only
 * once a usable answer is in, then emits a signal, so a failed read leaves the screen as it was.
 * The subscription lives in two pairs: pushEnabled and pushMinimum hold what the back-end
 * confirmed, sheetEnabled and sheetMinimum what the sheet shows. Sheet changes go out through one
 * write loop, which `saving` keeps from running twice at once.
 */
#include "services/intel/whale_board.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/json_text.h"
#include "core/json_writer.h"
#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "services/account/auth_store.h"
#include "services/market/zr_data.h"
#include "services/net/api.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace zr {

namespace whale {

QString fmtUsd(double x) { return usdWanYi(x, {.plainDecimals = 0, .negativeBySize = false}); }

// A missing value shows as "--", which keeps it apart from a real change of 0.
QString fmtPct(std::optional<double> pct) {
  if (!pct) return QStringLiteral("--");
  return ZrDataFmt::fmtSignedPct(*pct, 2);
}

QString fmtCap(std::optional<double> usd) {
  return usd ? ZrDataFmt::fmtUsdCompact(*usd) : QStringLiteral("--");
}

// The first key with usable content wins. An empty string, or a value that is neither text nor
// number, moves on to the next key, and a number comes back as text.
QString str(const JsonNode& map, const QStringList& keys, const QString& fallback) {
  for (const QString& key : keys) {
    const JsonNode v = map[key];
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
    if (v.isNumber()) return numberValueText(v.toDouble());
  }
  return fallback;
}

namespace {

// The first key with a non-null value decides, even when it yields 0: with positionSize 0 and
// usdValue 2000000 the result is 0.
double amountOf(const JsonNode& alert) {
  for (const char* key : {"positionSize", "positionValue", "usdValue", "amountUsd", "size"}) {
    const JsonNode v = alert[key];
    if (!v.isNull()) return numberOr(v, 0);
  }
  return 0;
}

// The raw value is handed on unconverted, text or number, for relTime to interpret. With none of
// the keys present the variant is invalid.
QVariant timeOf(const JsonNode& alert) {
  for (const char* key : {"time", "timestamp", "createTime", "ts"}) {
    const JsonNode v = alert[key];
    if (v.isNull()) continue;
    return v.toQt().toVariant();
  }
  return {};
}

}  // namespace

QList<WhaleFeedItem> parseAlerts(const JsonNode& alerts) {
  QList<WhaleFeedItem> out;
  for (const JsonNode& alert : firstList(alerts)) {
    if (!alert.isObject()) continue;
    WhaleFeedItem item;
    item.symbol = str(alert, {"symbol", "coin", "asset"}, QStringLiteral("UNKNOWN"));
    const QString address = str(alert, {"user", "address", "wallet"}, QString());
    item.usd = amountOf(alert);
    const QString side = str(alert, {"side", "positionSide", "direction"}, QString()).toLower();
    // Matching is by substring on the lowercased text, and the short words are tested first, so a
    // side naming both directions counts as short. No match leaves the default, other.
    if (side.contains(QLatin1String("short")) || side.contains(QLatin1String("sell")))
      item.direction = WhaleFeedItem::Direction::shortMove;
    else if (side.contains(QLatin1String("long")) || side.contains(QLatin1String("buy")))
      item.direction = WhaleFeedItem::Direction::longMove;
    // `to` holds the translated verb, and interpretation() recognises the direction by that text,
    // so the verb keys here and there must stay the same.
    switch (item.direction) {
      case WhaleFeedItem::Direction::shortMove:
        item.label = zr::tr(QStringLiteral("whale_feed_short"));
        item.color = 0xFFFFB4AB;
        item.to = zr::tr(QStringLiteral("whale_verb_reduce"));
        break;
      case WhaleFeedItem::Direction::longMove:
        item.label = zr::tr(QStringLiteral("whale_feed_long"));
        item.color = 0xFF00E388;
        item.to = zr::tr(QStringLiteral("whale_verb_add"));
        break;
      case WhaleFeedItem::Direction::other:
        item.label = zr::tr(QStringLiteral("whale_feed_move"));
        item.color = 0xFFB8C3FF;
        item.to = zr::tr(QStringLiteral("whale_verb_move"));
        break;
    }
    item.time = ZrDataFmt::relTime(timeOf(alert));
    // An alert without a positive amount stays in the feed but gets wording in place of figures.
    // Its usd remains 0 or less, so a positive threshold hides it.
    if (item.usd > 0) {
      item.amount = item.symbol + QLatin1Char(' ') + fmtUsd(item.usd);
      item.value = QStringLiteral("≈ ") + fmtUsd(item.usd) + QStringLiteral(" USD");
    } else {
      item.amount = zr::tr(QStringLiteral("whale_position_change")).replace(QStringLiteral("{symbol}"), item.symbol);
      item.value = zr::tr(QStringLiteral("whale_position_update"));
    }
    item.valueColor = item.toTagColor = item.arrowColor = item.color;
    item.from = item.txHash = ZrDataFmt::shortAddr(address);
    out.append(item);
    // The limit counts accepted items, so entries skipped above do not use up a place.
    if (out.size() == 10) break;
  }
  return out;
}

QString interpretation(const WhaleFeedItem& item) {
  QString key = QStringLiteral("whale_interpret_move");
  // The comparison needs the language the item was built in to be still in force; a verb that
  // matches neither text reads as a plain move.
  if (item.to == zr::tr(QStringLiteral("whale_verb_reduce")))
    key = QStringLiteral("whale_interpret_reduce");
  else if (item.to == zr::tr(QStringLiteral("whale_verb_add")))
    key = QStringLiteral("whale_interpret_add");
  return zr::tr(QStringLiteral("whale_interpret_prefix")).replace(QStringLiteral("{text}"), zr::tr(key));
}

const QList<double>& thresholds() {
  static const QList<double> list{0, 1000000, 10000000, 50000000, 100000000};
  return list;
}

const QList<double>& pushMinimums() {
  static const QList<double> list{500000, 1000000, 5000000};
  return list;
}

}  // namespace whale

namespace {
const QString kSubscription = QStringLiteral("/api/whale-push/subscription");
}

WhaleBoard::WhaleBoard(QObject* parent) : QObject(parent) {}

// QCoro tasks start running when called and go on after the returned task is dropped, so neither
// call holds up the caller.
void WhaleBoard::start() {
  load();              // not awaited
  _loadSubscription();  // not awaited
}

QCoro::Task<void> WhaleBoard::load() {
  // Both reads are started before the first wait, so they overlap instead of running one after the
  // other.
  QCoro::Task<void> a = _loadFeed();
  QCoro::Task<void> b = _loadLiquidity();
  co_await std::move(a);
  co_await std::move(b);
}

QCoro::Task<void> WhaleBoard::_loadFeed() {
  QPointer<WhaleBoard> self(this);
  const QString path = ZrData::overviewPath(QStringLiteral("whale-alerts"));
  const QString noToken;
  try {
    const JsonNode answer = co_await ZrApi::getOrdered(path, noToken);
    // The board can be destroyed during the wait; members may be touched only after this check.
    if (!self) co_return;
    QList<WhaleFeedItem> parsed = whale::parseAlerts(answer["alerts"]);
    // An answer with no usable alert counts as no news: the feed is not cleared and no redraw is
    // asked for.
    if (parsed.isEmpty()) co_return;
    feed = std::move(parsed);
    emit changed();
  } catch (...) {
    // Quiet: the previous feed stays.
  }
}

QCoro::Task<void> WhaleBoard::_loadLiquidity() {
  QPointer<WhaleBoard> self(this);
  try {
    const LiquidityOverview answer = co_await ZrData::liquidityOverview();
    if (!self || answer.isEmpty()) co_return;
    liquidity = answer;
    emit changed();
  } catch (...) {
    // Quiet: the previous figures stay.
  }
}

// An empty filter passes every category. The threshold is inclusive, so an item of exactly 1000000
// passes a threshold of 1000000.
QList<WhaleFeedItem> WhaleBoard::visibleFeed() const {
  QList<WhaleFeedItem> out;
  for (const WhaleFeedItem& item : feed)
    if ((filter.isEmpty() || filter == item.category) && item.usd >= threshold) out.append(item);
  return out;
}

bool WhaleBoard::loggedIn() const {
  const std::optional<QString>& token = AuthStore::instance().token();
  return token && !token->isEmpty();
}

QCoro::Task<void> WhaleBoard::_loadSubscription() {
  if (!loggedIn()) co_return;
  QPointer<WhaleBoard> self(this);
  // A copy, because the store's token can change while the request is under way.
  const QString token = *AuthStore::instance().token();
  try {
    const QJsonObject answer = co_await ZrApi::get(kSubscription, token);
    if (!self) co_return;
    // Only a JSON true switches push on; a missing field, 1 or "true" reads as off.
    pushEnabled = answer.value(QStringLiteral("enabled")) == QJsonValue(true);
    const QJsonValue min = answer.value(QStringLiteral("min_usd"));
    // A missing, non-numeric or non-positive minimum leaves the current one in place.
    if (min.isDouble() && min.toDouble() > 0) pushMinimum = min.toDouble();
    _subscriptionRead = true;
    // A sheet the user has not touched yet takes what the back-end holds.
    if (sheetOpen && !sheetTouched) {
      sheetEnabled = pushEnabled;
      sheetMinimum = pushMinimum;
      emit sheetChanged();
    }
    emit changed();
  } catch (...) {
    // Quiet: the defaults stay.
  }
}

// Clearing sheetTouched lets a subscription answer that arrives after opening still fill the
// sheet, until the user's first choice.
void WhaleBoard::openSheet() {
  sheetOpen = true;
  sheetTouched = false;
  sheetEnabled = pushEnabled;
  sheetMinimum = pushMinimum;
  emit sheetChanged();
}

void WhaleBoard::closeSheet() { sheetOpen = false; }

void WhaleBoard::setSheetEnabled(bool enabled) {
  // Set before anything else so that a late subscription answer cannot overwrite this choice.
  sheetTouched = true;
  sheetEnabled = enabled;
  emit sheetChanged();
  _saveSubscription(sheetEnabled, sheetMinimum);  // not awaited
}

void WhaleBoard::setSheetMinimum(double minUsd) {
  sheetTouched = true;
  sheetMinimum = minUsd;
  emit sheetChanged();
  _saveSubscription(sheetEnabled, sheetMinimum);  // not awaited
}

QCoro::Task<void> WhaleBoard::_saveSubscription(bool enabled, double minUsd) {
  if (saving) co_return;  // the running write sends the latest choice when it ends
  QPointer<WhaleBoard> self(this);
  // Raised before the first wait, so a call arriving during the request already sees it and
  // returns.
  saving = true;
  // The values being sent are kept apart from the sheet's, which the user can change during the
  // request; the two are compared afterwards.
  bool sendEnabled = enabled;
  double sendMinimum = minUsd;
  while (true) {
    // Asked again each round, since the login can end during a write. Leaving by break still
    // reaches the line that clears `saving`.
    if (!loggedIn()) break;
    const QString token = *AuthStore::instance().token();
    OrderedJson body;
    body.add(QStringLiteral("enabled"), sendEnabled);
    body.add(QStringLiteral("min_usd"), sendMinimum);
    body.add(QStringLiteral("symbols"), QJsonArray());
    bool ok = false;
    QString failure;
    // The handlers touch only locals, as the board may be gone when the error arrives; member
    // changes and signals wait for the self check below.
    try {
      co_await ZrApi::put(kSubscription, body, token);
      ok = true;
    } catch (const ApiException& e) {
      failure = e.message;
    } catch (...) {
      failure = zr::tr(QStringLiteral("update_failed"));
    }
    if (!self) co_return;
    // A failure ends the loop without a retry.
    if (!ok) {
      // The sheet goes back to what the back-end last confirmed.
      sheetEnabled = pushEnabled;
      sheetMinimum = pushMinimum;
      emit sheetChanged();
      emit notice(failure, true);
      break;
    }
    // The confirmed pair takes the sent values, not the sheet's, which may have moved on by now.
    pushEnabled = sendEnabled;
    pushMinimum = sendMinimum;
    emit changed();
    emit notice(zr::tr(QStringLiteral("whale_saved")), false);
    // A choice made while this write was under way goes out now.
    if (!sheetOpen || (sheetEnabled == sendEnabled && sheetMinimum == sendMinimum)) break;
    // For example, (true, 500000) was sent and the user picked 1000000 meanwhile: with the sheet
    // open the pairs differ, and the next round sends (true, 1000000).
    sendEnabled = sheetEnabled;
    sendMinimum = sheetMinimum;
  }
  // Every break ends here; were the flag left set, all later choices would return at the top
  // unsent.
  saving = false;
}

}  // namespace zr
