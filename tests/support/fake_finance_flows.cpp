// Withdrawals and conversions of the fake custodial account.
#include "fake_finance.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>
#include <optional>

namespace zr::test {

namespace {

// Rounds to two decimals, with halves going away from zero: 12.346 becomes 1234.6, then 1235, then
// 12.35.
double cents(double x) { return std::round(x * 100) / 100; }

// The text is UTC but carries no zone suffix, so whoever parses it has to know that.
QString now() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// A refusal is built without the account's answer(), so a route that wants the delay set up for
// its path must fill in delayMs itself, as both quote routes do.
Answer refusal(const QString& detail, int status = 400) {
  return Answer::json(QJsonObject{{"detail", detail}}, status);
}

// A typed amount as the client sends it: a plain decimal text.
bool readAmount(const QString& text, double& amount) {
  static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!plain.match(text).hasMatch()) return false;
  amount = text.toDouble();
  // A very long run of digits matches the pattern but overflows to infinity. The output is already
  // overwritten by then, so callers must look at the result before using it.
  return std::isfinite(amount);
}

// Any name other than "principal" lands on the income balance, so an account name from a request
// must be checked first, as the withdrawal quote does.
QString balanceKey(const QString& account) {
  return account == QLatin1String("principal") ? QStringLiteral("principal_balance")
                                                : QStringLiteral("income_balance");
}

}  // namespace

void FakeFinanceAccount::installWithdrawals(FakeBackend& backend) {
  // This list is only what the networks route shows. Whether a network is accepted is decided by
  // the fee table below, so a new network needs an entry in both.
  withdrawNetworks = QJsonArray{QJsonObject{{"network", "trc20"}, {"label", "TRC20 (TRON)"}},
                                QJsonObject{{"network", "erc20"}, {"label", "ERC20 (Ethereum)"}},
                                QJsonObject{{"network", "bep20"}, {"label", "BEP20 (BNB Chain)"}},
                                QJsonObject{{"network", "arbitrum"}, {"label", "Arbitrum One"}}};
  withdrawNetworkFee = {{"trc20", 1.0}, {"erc20", 5.0}, {"bep20", 0.3}, {"arbitrum", 0.8}};

  // The handlers keep this raw pointer, so the account has to outlive the backend's use of them.
  auto* self = this;
  // The fees of a withdrawal, or a refusal.
  auto quoteOf = [self](const QString& account, const QString& amountText, const QString& network,
                        QJsonObject& quote) -> std::optional<QString> {
    // The checks run in a fixed order and the first failure supplies the text. The quote is filled
    // only on success; after a refusal it is still as the caller passed it.
    double amount = 0;
    if (account != QLatin1String("income") && account != QLatin1String("principal"))
      return QStringLiteral("Unknown account");
    if (!self->withdrawNetworkFee.contains(network)) return QStringLiteral("Unsupported network");
    // The pattern already excludes negative numbers, so the second test is there for "0" and
    // "0.00".
    if (!readAmount(amountText, amount) || amount <= 0) return QStringLiteral("Invalid amount");
    if (amount < self->withdrawMinimum)
      return QStringLiteral("Minimum withdrawal is %1 USDT").arg(self->withdrawMinimum);
    // The larger of the flat minimum and the rate applies. With a minimum of 1 and a rate of 0.01,
    // an amount of 50 pays 1 and an amount of 500 pays 5.
    const double service = cents(std::max(self->withdrawServiceMin, amount * self->withdrawServiceRate));
    const double networkFee = self->withdrawNetworkFee.value(network);
    // Both fees come out of the amount rather than on top of it: 50 over erc20 with a service fee
    // of 1 arrives as 50 - 1 - 5 = 44.
    const double arrive = cents(amount - service - networkFee);
    // An amount that exactly equals the fees arrives as 0 and is refused too.
    if (arrive <= 0) return QStringLiteral("Amount does not cover the fees");
    quote = QJsonObject{{"amount", amount}, {"service_fee", service}, {"network_fee", networkFee},
                        {"arrive_amount", arrive}};
    return std::nullopt;
  };

  backend.on("GET", "/api/withdrawals/networks", [self](const RecordedRequest& r) {
    QJsonObject body;
    // With an emptied list the key is left out altogether instead of being sent as an empty array.
    if (!self->withdrawNetworks.isEmpty()) body.insert("networks", self->withdrawNetworks);
    return self->answer(r, body);
  });
  backend.on("GET", "/api/withdrawals/quote", [self, quoteOf](const RecordedRequest& r) {
    const QUrlQuery q(QUrl(QString::fromUtf8(r.path)).query());
    QJsonObject quote;
    if (const auto refused = quoteOf(q.queryItemValue("account"), q.queryItemValue("amount"),
                                     q.queryItemValue("network"), quote)) {
      Answer a = refusal(*refused);
      // The delay is looked up by the full path with its query, so a test can slow down the quote
      // for one particular amount.
      a.delayMs = self->delayMs.value(QString::fromUtf8(r.path));
      return a;
    }
    return self->answer(r, quote);
  });
  backend.on("GET", "/api/withdrawals", [self](const RecordedRequest& r) {
    // Advancing comes before the answer, so this response already shows the new state. A fresh
    // withdrawal reads as approved, then paying, then paid over three reads.
    if (self->advanceWithdrawalsOnRead) self->advanceWithdrawals();
    return self->answer(r, self->withdrawalList);
  });
  backend.on("POST", "/api/withdrawals", [self, quoteOf](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    const QString account = body.value("account").toString();
    const QString network = body.value("network").toString();
    const QString address = body.value("address").toString();
    QJsonObject quote;
    // The fees are worked out again here from the posted amount; the client does not get to send
    // them.
    if (const auto refused = quoteOf(account, body.value("amount").toString(), network, quote))
      return refusal(*refused);
    if (address.size() < 20) return refusal(QStringLiteral("Invalid address"));
    // With no fund password set on the account, the check is skipped and whatever was posted is
    // ignored.
    if (!self->fundPassword.isEmpty() && body.value("fund_password").toString() != self->fundPassword)
      return refusal(QStringLiteral("Incorrect fund password"));
    const double amount = quote.value("amount").toDouble();
    // The small tolerance absorbs binary rounding, so that withdrawing the whole balance is not
    // refused.
    if (amount > self->account.value(balanceKey(account)).toDouble() + 1e-9)
      return refusal(QStringLiteral("Insufficient balance"));
    // Withdrawals and balance log entries draw from one counter: if this one gets 7, the log entry
    // booked below gets 8.
    const int id = self->_nextId++;
    QJsonObject entry = quote;
    entry.insert("id", id);
    entry.insert("status", "pending");
    entry.insert("account", account);
    entry.insert("network", network);
    entry.insert("address", address);
    entry.insert("created_at", now());
    self->withdrawalList.prepend(entry);
    // The full amount leaves the balance at request time. Approval and payout therefore book 0,
    // and a rejection pays the same amount back.
    self->book(account, -amount, QStringLiteral("withdraw_request"));
    return self->answer(r, QJsonObject{{"id", id}, {"status", "pending"}});
  });
}

// Moves each open withdrawal on by one step. The state is read before the change, so one pass
// cannot carry an entry through two steps. Rejected and paid entries match no branch.
void FakeFinanceAccount::advanceWithdrawals() {
  for (qsizetype n = 0; n < withdrawalList.size(); ++n) {
    const QJsonObject w = withdrawalList[n].toObject();
    const int id = w.value("id").toInt();
    const QString status = w.value("status").toString();
    const QString payout = w.value("payout_status").toString();
    if (status == QLatin1String("pending"))
      reviewWithdrawal(id, QStringLiteral("approved"));
    else if (status == QLatin1String("approved") && payout.isEmpty())
      payoutWithdrawal(id, QStringLiteral("paying"));
    else if (status == QLatin1String("approved") && payout == QLatin1String("paying"))
      payoutWithdrawal(id, QStringLiteral("paid"));
  }
}

// Only a pending entry can be reviewed. A second review of the same id does nothing, which keeps a
// rejection from being refunded twice.
void FakeFinanceAccount::reviewWithdrawal(int id, const QString& status) {
  for (qsizetype n = 0; n < withdrawalList.size(); ++n) {
    QJsonObject w = withdrawalList[n].toObject();
    if (w.value("id").toInt() != id || w.value("status").toString() != QLatin1String("pending")) continue;
    w.insert("status", status);
    if (status == QLatin1String("rejected")) {
      w.insert("remark", "Address failed the risk check");
      book(w.value("account").toString(), w.value("amount").toDouble(), QStringLiteral("withdraw_reject"));
    } else {
      // A change of 0 leaves the balance alone but still adds a log entry for the approval.
      book(w.value("account").toString(), 0, QStringLiteral("withdraw_approve"));
    }
    withdrawalList[n] = w;
  }
}

// Acts only on approved entries, so a withdrawal must pass reviewWithdrawal() first.
void FakeFinanceAccount::payoutWithdrawal(int id, const QString& payoutStatus) {
  for (qsizetype n = 0; n < withdrawalList.size(); ++n) {
    QJsonObject w = withdrawalList[n].toObject();
    if (w.value("id").toInt() != id || w.value("status").toString() != QLatin1String("approved")) continue;
    w.insert("payout_status", payoutStatus);
    // The id, padded to four digits, is the only varying part: id 7 puts 0007 after the leading
    // 9f. Paying and paid thus show the same transaction id.
    if (payoutStatus == QLatin1String("paying") || payoutStatus == QLatin1String("paid"))
      w.insert("payout_txid", QStringLiteral("9f%1c4e7a0d3b2e1f6a5c8d7e4b3a2f1e0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a")
                                  .arg(id, 4, 10, QLatin1Char('0')));
    if (payoutStatus == QLatin1String("paid"))
      book(w.value("account").toString(), 0, QStringLiteral("withdraw_paid"));
    withdrawalList[n] = w;
  }
}

// Every balance change of the flows here passes through this method, which keeps the balance and
// its log in step. The newest entry goes first.
void FakeFinanceAccount::book(const QString& account, double change, const QString& type) {
  const QString key = balanceKey(account);
  // Rounding after each booking keeps small binary errors from adding up over many bookings.
  const double after = cents(this->account.value(key).toDouble() + change);
  this->account.insert(key, after);
  balanceLogs.prepend(QJsonObject{{"id", _nextId++},
                                 {"amount", cents(change)},
                                 {"account", account},
                                 {"change_type", type},
                                 {"balance_after", after},
                                 {"created_at", now()}});
}

void FakeFinanceAccount::installConversion(FakeBackend& backend) {
  auto* self = this;
  // Unlike the withdrawal quote, this one also checks the balance, so merely asking for a quote
  // can be refused for lack of funds.
  auto quoteOf = [self](const QString& amountText, QJsonObject& quote) -> std::optional<QString> {
    double amount = 0;
    if (!readAmount(amountText, amount) || amount <= 0) return QStringLiteral("Invalid amount");
    if (amount < self->convertMinimum)
      return QStringLiteral("最低转化金额为 %1 USDT").arg(self->convertMinimum);
    // The balance may be seeded as a number or as its text.
    const QJsonValue income = self->account.value("income_balance");
    const double available = income.isString() ? income.toString().toDouble() : income.toDouble();
    if (amount > available + 1e-9)
      return QStringLiteral("收益余额不足");
    // At a rate of 0.05, 33.33 gives a raw fee of 1.6665, rounded to 1.67, and 31.66 arrives. The
    // arriving sum uses the rounded fee, so the two add up to the amount.
    const double fee = cents(amount * self->convertRate);
    quote = QJsonObject{{"amount", amount}, {"rate", self->convertRate}, {"service_fee", fee},
                        {"arrive_amount", cents(amount - fee)}};
    return std::nullopt;
  };
  backend.on("GET", "/api/account/convert/quote", [self, quoteOf](const RecordedRequest& r) {
    const QUrlQuery q(QUrl(QString::fromUtf8(r.path)).query());
    QJsonObject quote;
    if (const auto refused = quoteOf(q.queryItemValue("amount"), quote)) {
      Answer a = refusal(*refused);
      a.delayMs = self->delayMs.value(QString::fromUtf8(r.path));
      return a;
    }
    return self->answer(r, quote);
  });
  backend.on("POST", "/api/account/convert", [self, quoteOf](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    const QString key = body.value("idempotency_key").toString();
    if (key.isEmpty()) return refusal(QStringLiteral("Missing idempotency key"));
    // A repeated key is answered as the first time, booked once.
    if (self->_conversionAnswers.contains(key)) return self->answer(r, self->_conversionAnswers.value(key));
    // A failing status is returned before any money moves. Nothing is stored under the key, so a
    // retry with the same key is handled as new.
    Answer failing = self->answer(r, QJsonObject{});
    if (failing.status != 200) return failing;
    QJsonObject quote;
    if (const auto refused = quoteOf(body.value("amount").toString(), quote)) return refusal(*refused);
    const double amount = quote.value("amount").toDouble();
    // Income loses the full amount while principal gains it less the fee: 100 at a rate of 0.05
    // books -100 and +95.
    self->book(QStringLiteral("income"), -amount, QStringLiteral("convert_out"));
    self->book(QStringLiteral("principal"), quote.value("arrive_amount").toDouble(), QStringLiteral("convert_in"));
    // Replayed keys return earlier, so this list counts conversions that were booked, not requests
    // received.
    self->conversions.append({key, body.value("amount").toString()});
    const QJsonObject result{{"service_fee", quote.value("service_fee")},
                             {"arrive_amount", quote.value("arrive_amount")}};
    self->_conversionAnswers.insert(key, result);
    return self->answer(r, result);
  });
}

}  // namespace zr::test
