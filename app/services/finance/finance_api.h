// The client of the custodial USDT account: balances, deposits, withdrawals,
// ledgers, team and VIP standing, earn products, orders and conversions.
//
// A class of static operations without state: each builds one request, sends
// it through ZrApi with the session token of the moment and hands the decoded
// JSON back unchanged. Screens read the keys themselves with the lenient
// readers d, i, pct and time below.
//
// Network keys are "trc20", "erc20", "bep20" and "arbitrum"; another key fails
// the call with FinanceInputError before anything is sent. An amount typed by
// the user goes out as its trimmed text and must be a plain decimal
// (isPlainDecimal), else the call fails the same way. Every query value is
// percent-encoded.
#pragma once

#include "core/json_writer.h"
#include "services/net/api.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <exception>

namespace zr {

// A call refused before any request: an unknown network key or an amount that
// is not a plain decimal. Not an ApiException: screens show their general text.
class FinanceInputError : public std::exception {
 public:
  explicit FinanceInputError(QString message);
  QString message;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

class FinanceApi {
 public:
  // The four deposit and withdrawal networks, in display order.
  static const QStringList& networkKeys();
  static bool isNetworkKey(const QString& key);

  // Balances (map).
  static QCoro::Task<QJsonObject> account();
  // Deposits.
  static QCoro::Task<QJsonObject> depositAddress(QString network);
  static QCoro::Task<QJsonArray> depositRecords();
  static QCoro::Task<QJsonObject> claimDeposit(QString txid, QString network);
  static QCoro::Task<QJsonObject> prepareDepositTransfer(QString amount, QString network,
                                                         QString ownerAddress);
  // The answer's "txid" as text, "" when absent.
  static QCoro::Task<QString> broadcastDeposit(QJsonObject signedTx);
  // Withdrawals.
  static QCoro::Task<QJsonArray> withdrawNetworks();
  static QCoro::Task<QJsonObject> withdrawQuote(QString account, QString amount, QString network);
  static QCoro::Task<QJsonObject> withdrawCreate(OrderedJson body);
  static QCoro::Task<QJsonArray> withdrawals();
  // Ledgers.
  static QCoro::Task<QJsonArray> balanceLogs();
  static QCoro::Task<QJsonArray> settlements();
  static QCoro::Task<QJsonArray> commissions();
  static QCoro::Task<QJsonObject> commissionSummary();
  static QCoro::Task<QJsonArray> levelLogs();
  // One of the lists above as the funds screen keeps it: at most
  // kMaxListRows entries (services/net/list_limit.h), with how many the
  // answer held.
  enum class Ledger { withdrawals, balanceLogs, settlements, commissions, levelLogs };
  static QCoro::Task<KeptList> ledger(Ledger which);
  // Standing.
  static QCoro::Task<QJsonObject> teamMe();
  static QCoro::Task<QJsonObject> vipMe();
  // Products and orders.
  static QCoro::Task<QJsonArray> products();
  static QCoro::Task<QJsonObject> buy(qint64 productId, QString amount, QString idempotencyKey);
  static QCoro::Task<QJsonArray> orders();
  static QCoro::Task<QJsonObject> orderDetail(qint64 id);
  // Conversion of income into principal.
  static QCoro::Task<QJsonObject> convertQuote(QString amount);
  static QCoro::Task<QJsonObject> convert(QString amount, QString idempotencyKey);

  // The path of the deposit-address read of a network (checked and encoded);
  // the wallet matrix sends the same request itself.
  static QString depositAddressPath(const QString& network);

  // Readers of answer values.
  // A number: a JSON number, or a text in decimal or exponent notation;
  // null, anything else and non-finite results give 0.
  static double d(const QJsonValue& value);
  // An integer: the text form read as an integer, else d() cut toward zero.
  static qint64 i(const QJsonValue& value);
  // A fraction as a percentage with two decimals: 0.0825 gives "8.25%".
  static QString pct(const QJsonValue& value);
  // A time on a UTC+8 clock, "yyyy-MM-dd HH:mm"; a time without a zone is
  // UTC. Null gives "-"; an unreadable text is returned as it is when shorter
  // than 16 characters, else with its first "T" made a blank and cut to 16.
  static QString time(const QJsonValue& value);

  // The text form of a value: a string as it is, a number as the back-end
  // wrote it as far as the JSON parser keeps it (a whole number has no ".0":
  // the parser cannot tell 100.0 from 100), null as "null".
  static QString asReceived(const QJsonValue& value);
  // The text form of a value, or "" when it is missing or null.
  static QString text(const QJsonValue& value);

  // The trimmed amount when it is a plain decimal; throws FinanceInputError.
  static QString _checkedAmount(const QString& amount);
  static QString _checkedNetwork(const QString& network);
};

}  // namespace zr
