/*
 * Builds the account's requests, sends them with the current session token and reads values out of
 * the answers. Operations with a checked amount or network validate it first, then pass a path or
 * body to getMap or postMap; a failed check comes back as a failed task from refuse, so callers
 * handle it at their co_await like a network failure. Plain lists go through getList, while ledger
 * fetches a capped list by itself. The readers at the end are independent of the requests and turn
 * loosely typed JSON into numbers and display text.
 */
#include "services/finance/finance_api.h"
#include "services/net/list_limit.h"

#include "core/json_number.h"
#include "core/money_text.h"
#include "core/url_encode.h"
#include "services/account/auth_store.h"
#include "services/net/api.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace zr {

// The parameter is moved into message, so _what must be built from message, which is declared
// first and therefore initialised first. Keeping the UTF-8 bytes in a member keeps the pointer
// returned by what() valid as long as the exception lives.
FinanceInputError::FinanceInputError(QString m) : message(std::move(m)), _what(message.toUtf8()) {}

namespace {

// Without a stored token this gives an empty text, and the request is still handed to ZrApi.
QString authToken() { return AuthStore::instance().token().value_or(QString()); }

QCoro::Task<QJsonObject> getMap(QString path) {
  // The token is copied before the wait, so a session change during the request does not alter the
  // one it was sent with.
  const QString t = authToken();
  const QJsonObject answer = co_await ZrApi::get(path, t);
  co_return answer;
}

QCoro::Task<QJsonArray> getList(QString path) {
  const QString t = authToken();
  const QJsonArray answer = co_await ZrApi::getList(path, t);
  co_return answer;
}

// The single source of the ledger addresses: withdrawals() and ledger(Ledger::withdrawals) read
// the same path. A new enum value needs a case here, or it falls through to the empty path at the
// end.
QString ledgerPath(FinanceApi::Ledger which) {
  switch (which) {
    case FinanceApi::Ledger::withdrawals: return QStringLiteral("/api/withdrawals");
    case FinanceApi::Ledger::balanceLogs: return QStringLiteral("/api/account/logs");
    case FinanceApi::Ledger::settlements: return QStringLiteral("/api/settlements");
    case FinanceApi::Ledger::commissions: return QStringLiteral("/api/commissions");
    case FinanceApi::Ledger::levelLogs: return QStringLiteral("/api/level-logs");
  }
  return {};
}

QCoro::Task<QJsonObject> postMap(QString path, OrderedJson body) {
  const QString t = authToken();
  const QJsonObject answer = co_await ZrApi::post(path, body, t);
  co_return answer;
}

// A ready task that fails: the refusal reaches the caller at its co_await,
// like any other failure of the call.
template <typename T>
QCoro::Task<T> refuse(FinanceInputError error) {
  throw error;
  // Never reached, but co_return is what makes this function a coroutine. Without it the throw
  // would leave refuse directly instead of being stored in the task.
  co_return T{};
}

}  // namespace

const QStringList& FinanceApi::networkKeys() {
  static const QStringList keys = {QStringLiteral("trc20"), QStringLiteral("erc20"),
                                   QStringLiteral("bep20"), QStringLiteral("arbitrum")};
  return keys;
}

bool FinanceApi::isNetworkKey(const QString& key) { return networkKeys().contains(key); }

// The test sees the text as typed and the result is trimmed, so callers must send the returned
// value, not their argument. The amount stays text throughout: an accepted "0.10" goes out as
// "0.10", with no rounding through a double.
QString FinanceApi::_checkedAmount(const QString& amount) {
  if (!isPlainDecimal(amount))
    throw FinanceInputError(QStringLiteral("not a plain decimal amount: \"%1\"").arg(amount));
  return amount.trimmed();
}

// The match is exact, with no trimming or change of case: "TRC20" is refused although "trc20"
// passes.
QString FinanceApi::_checkedNetwork(const QString& network) {
  if (!isNetworkKey(network))
    throw FinanceInputError(QStringLiteral("unknown network key: \"%1\"").arg(network));
  return network;
}

// Throws straight to the caller on an unknown network, since it returns a plain text and not a
// task.
QString FinanceApi::depositAddressPath(const QString& network) {
  return QStringLiteral("/api/deposit/address?network=") + enc(_checkedNetwork(network));
}

QCoro::Task<QJsonObject> FinanceApi::account() {
  return getMap(QStringLiteral("/api/deposit/account"));
}

QCoro::Task<QJsonObject> FinanceApi::depositAddress(QString network) {
  QString path;
  // This function has no co_await or co_return, so it is not a coroutine and an escaping exception
  // would surface at the call itself. Catching it and returning refuse moves the failure to the
  // caller's co_await. The other checked operations follow the same pattern.
  try {
    path = depositAddressPath(network);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return getMap(path);
}

QCoro::Task<QJsonArray> FinanceApi::depositRecords() {
  return getList(QStringLiteral("/api/deposit/records"));
}

// Only the network is checked; the txid goes out exactly as given.
QCoro::Task<QJsonObject> FinanceApi::claimDeposit(QString txid, QString network) {
  OrderedJson body;
  try {
    const QString checkedNetwork = _checkedNetwork(network);
    body.add(QStringLiteral("txid"), txid);
    body.add(QStringLiteral("network"), checkedNetwork);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return postMap(QStringLiteral("/api/deposit/claim"), body);
}

QCoro::Task<QJsonObject> FinanceApi::prepareDepositTransfer(QString amount, QString network,
                                                            QString ownerAddress) {
  OrderedJson body;
  try {
    // The network is checked before the amount, so when both are bad the error names the network.
    const QString checkedNetwork = _checkedNetwork(network);
    const QString checkedAmount = _checkedAmount(amount);
    body.add(QStringLiteral("owner_address"), ownerAddress);
    body.add(QStringLiteral("amount"), checkedAmount);
    body.add(QStringLiteral("network"), checkedNetwork);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return postMap(QStringLiteral("/api/deposit/prepare-transfer"), body);
}

// A coroutine itself, unlike its neighbours, because it must wait for the answer to take one value
// out of it. A failure of postMap passes through the co_await unchanged.
QCoro::Task<QString> FinanceApi::broadcastDeposit(QJsonObject signedTx) {
  OrderedJson body;
  body.add(QStringLiteral("signed_tx"), QJsonValue(signedTx));
  const QString path = QStringLiteral("/api/deposit/broadcast");
  const QJsonObject answer = co_await postMap(path, body);
  co_return text(answer.value(QStringLiteral("txid")));
}

QCoro::Task<QJsonArray> FinanceApi::withdrawNetworks() {
  const QString path = QStringLiteral("/api/withdrawals/networks");
  const QJsonObject answer = co_await getMap(path);
  const QJsonValue networks = answer.value(QStringLiteral("networks"));
  // A missing or non-array "networks" gives an empty list, which callers cannot tell from an
  // answer that lists none.
  co_return networks.isArray() ? networks.toArray() : QJsonArray();
}

QCoro::Task<QJsonObject> FinanceApi::withdrawQuote(QString account, QString amount,
                                                   QString network) {
  QString path;
  try {
    const QString checkedNetwork = _checkedNetwork(network);
    const QString checkedAmount = _checkedAmount(amount);
    // The account is encoded but not checked; amount and network are used in their checked form.
    path = QStringLiteral("/api/withdrawals/quote?account=") + enc(account) +
           QStringLiteral("&amount=") + enc(checkedAmount) + QStringLiteral("&network=") +
           enc(checkedNetwork);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return getMap(path);
}

// The body goes out as the caller built it, so any use of _checkedAmount or _checkedNetwork has to
// come before this call.
QCoro::Task<QJsonObject> FinanceApi::withdrawCreate(OrderedJson body) {
  return postMap(QStringLiteral("/api/withdrawals"), body);
}

QCoro::Task<QJsonArray> FinanceApi::withdrawals() { return getList(ledgerPath(Ledger::withdrawals)); }

QCoro::Task<QJsonArray> FinanceApi::balanceLogs() { return getList(ledgerPath(Ledger::balanceLogs)); }

QCoro::Task<QJsonArray> FinanceApi::settlements() { return getList(ledgerPath(Ledger::settlements)); }

QCoro::Task<QJsonArray> FinanceApi::commissions() { return getList(ledgerPath(Ledger::commissions)); }

QCoro::Task<QJsonObject> FinanceApi::commissionSummary() {
  return getMap(QStringLiteral("/api/commissions/summary"));
}

QCoro::Task<QJsonArray> FinanceApi::levelLogs() { return getList(ledgerPath(Ledger::levelLogs)); }

QCoro::Task<KeptList> FinanceApi::ledger(Ledger which) {
  const QString path = ledgerPath(which);
  const QString t = authToken();
  const int keep = kMaxListRows;
  KeptList answer = co_await ZrApi::getKept(path, keep, t);
  co_return answer;
}

QCoro::Task<QJsonObject> FinanceApi::teamMe() { return getMap(QStringLiteral("/api/team/me")); }

QCoro::Task<QJsonObject> FinanceApi::vipMe() { return getMap(QStringLiteral("/api/vip/me")); }

QCoro::Task<QJsonArray> FinanceApi::products() { return getList(QStringLiteral("/api/products")); }

// No idempotency key is made here. A repeat of the same purchase can be tied to the first attempt
// only if the caller passes the same key again.
QCoro::Task<QJsonObject> FinanceApi::buy(qint64 productId, QString amount, QString idempotencyKey) {
  OrderedJson body;
  try {
    const QString checkedAmount = _checkedAmount(amount);
    body.add(QStringLiteral("product_id"), QJsonValue(productId));
    body.add(QStringLiteral("amount"), checkedAmount);
    body.add(QStringLiteral("idempotency_key"), idempotencyKey);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return postMap(QStringLiteral("/api/orders"), body);
}

QCoro::Task<QJsonArray> FinanceApi::orders() { return getList(QStringLiteral("/api/orders")); }

QCoro::Task<QJsonObject> FinanceApi::orderDetail(qint64 id) {
  return getMap(QStringLiteral("/api/orders/") + QString::number(id));
}

QCoro::Task<QJsonObject> FinanceApi::convertQuote(QString amount) {
  QString path;
  try {
    path = QStringLiteral("/api/account/convert/quote?amount=") + enc(_checkedAmount(amount));
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return getMap(path);
}

QCoro::Task<QJsonObject> FinanceApi::convert(QString amount, QString idempotencyKey) {
  OrderedJson body;
  try {
    body.add(QStringLiteral("amount"), _checkedAmount(amount));
    body.add(QStringLiteral("idempotency_key"), idempotencyKey);
  } catch (const FinanceInputError& e) {
    return refuse<QJsonObject>(e);
  }
  return postMap(QStringLiteral("/api/account/convert"), body);
}

// ---- readers ----

QString FinanceApi::asReceived(const QJsonValue& value) { return jsonValueText(value); }

QString FinanceApi::text(const QJsonValue& value) { return jsonValueText(value, JsonTextRule::field()); }

double FinanceApi::d(const QJsonValue& value) { return numberOr(value, 0); }

qint64 FinanceApi::i(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return 0;
  if (value.isString() || value.isDouble()) {
    bool ok = false;
    // Reading the text form first keeps large integers exact: the string "9007199254740993" would
    // lose its last digit as a double. Texts such as "12.7" or "1e3" fail here and go through d()
    // below, giving 12 and 1000.
    const qint64 n = jsonValueText(value).toLongLong(&ok, 10);
    if (ok) return n;
  }
  const double x = std::trunc(d(value));
  // As a double this limit rounds up to 2^63, one above the largest qint64, so equality must be
  // caught too; casting such a value would be undefined. A value of 1e19 therefore gives the
  // maximum.
  if (x >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(x);
}

// A missing value reads as 0 and shows as "0.00%", not as "-".
QString FinanceApi::pct(const QJsonValue& value) {
  return moneyFixed(d(value) * 100, 2) + QLatin1Char('%');
}

QString FinanceApi::time(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return QStringLiteral("-");
  const QString s = jsonValueText(value);
  // Groups 1 to 3 are the date, 4 and 5 hour and minute, 6 the seconds and 7 the zone. Clock,
  // seconds and zone are optional, and fractions of a second are matched but dropped. The code
  // below relies on this numbering.
  static const QRegularExpression iso(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})"
      "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?"
      "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
  const QRegularExpressionMatch m = iso.match(s);
  QDateTime utc;
  if (m.hasMatch()) {
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A date alone counts as midnight UTC, so it is shown as 08:00.
    const bool hasTime = m.capturedLength(4) > 0;
    const int h = hasTime ? m.captured(4).toInt() : 0;
    const int min = hasTime ? m.captured(5).toInt() : 0;
    const int sec = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    const QTime clock(h, min, sec);
    // The pattern checks digits, not ranges: month 13 or hour 25 matches but is stopped here,
    // leaving utc invalid for the text fallback.
    if (date.isValid() && clock.isValid()) {
      utc = QDateTime(date, clock, QTimeZone::utc());
      const QString zone = m.captured(7);
      if (!zone.isEmpty() && zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // With the colon removed, "+05:30" and "+0530" read alike, and "+05" has no minutes.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int oh = digits.left(2).toInt();
        const int om = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        // An offset says how far local time is ahead of UTC, so it is taken away: 10:00 at +05:30
        // is 19800 seconds ahead and becomes 04:30 UTC.
        utc = utc.addSecs(-sign * (oh * 3600 + om * 60));
      }
    }
  }
  if (!utc.isValid()) {
    // Sixteen characters is the length of "yyyy-MM-dd HH:mm". This path only reshapes the text; no
    // shift to UTC+8 takes place.
    if (s.size() < 16) return s;
    QString cut = s;
    const qsizetype t = cut.indexOf(QLatin1Char('T'));
    if (t >= 0) cut[t] = QLatin1Char(' ');
    return cut.left(16);
  }
  // 28800 seconds are eight hours. Date and clock are both taken from the shifted value, so 20:00
  // UTC correctly becomes 04:00 on the next day.
  const QDateTime shown = utc.addSecs(28800);
  const QDate day = shown.date();
  const QTime clock = shown.time();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(clock.hour(), 2, 10, QLatin1Char('0'))
      .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace zr
