// The custodial USDT account of the fake back-end: balances, VIP and team
// standing, commissions, a deposit address per network, deposit records and
// claims, withdrawals (networks, quotes, requests moving through review and
// payout) and the conversion of income into principal. Its state lives here; tests change it between requests and read
// what the app sees. Installed on a FakeBackend by tests and by the demo.
#pragma once

#include "fake_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace zr::test {

class FakeFinanceAccount {
 public:
  // Installs the finance routes on `backend`. With a token, requests without
  // "Authorization: Bearer <token>" are answered 401.
  explicit FakeFinanceAccount(FakeBackend& backend, QString token = {});

  // Account state, answered as it is when read.
  QJsonObject account{{"principal_balance", 1250.5}, {"income_balance", 86.42},
                      {"principal_pending", 0}, {"income_pending", 3.15}};
  QJsonObject vip{{"vip_level", 2}, {"effective_holding", 3200}, {"bonus_rate", 0.002},
                  {"gap_to_next", 1800}, {"next_level", 3}};
  QJsonObject team{{"team_level", 2}, {"member_count", 14}, {"total_holding", 52000},
                   {"gen1_rate", 0.1}, {"gen2_rate", 0.05}, {"gen3_rate", 0.02},
                   {"next_level", 3}, {"next_member_gap", 6}, {"next_holding_gap", 18000}};
  QJsonObject summary{{"total", 412.38}, {"today", 6.25}};
  QJsonArray commissions;
  // Deposit addresses by network key; a key without an entry answers 404.
  QHash<QString, QJsonObject> addresses;
  QJsonArray records;
  QString inviteCode = QStringLiteral("ZR8K2Q");

  // Requests to these paths (without the query, or with it for an exact
  // match) are answered 500 with a detail text; delays hold the answer.
  QSet<QString> failing;
  QHash<QString, int> delayMs;

  // Adds a record ("confirming" by default) and returns its id.
  int addDeposit(const QString& network, double amount, const QString& txid,
                 const QString& status = QStringLiteral("confirming"), int confirmations = 3);
  // Turns the record with that id credited and books its amount to principal.
  void credit(int id);

  // The claims received (txid, network), in order.
  QList<QPair<QString, QString>> claims;
  // What a claim of a txid answers; otherwise its record's state, else "unmatched".
  QHash<QString, QJsonObject> claimAnswers;

  // Earn products, orders and the ledgers (fake_finance_earn.cpp), answered
  // as they are when read. A purchase (POST /api/orders) is checked against
  // the product's id, amount range and remaining purchases and the principal
  // balance (400 with a detail text), then booked: the principal goes down,
  // an effective order with its detail, a "purchase" balance change and a
  // level change when the product says so are added.
  QJsonArray products;
  QJsonArray orders;                       // newest first
  QHash<qint64, QJsonObject> orderDetails; // by order id; else made from the order
  // balanceLogs and withdrawalList: declared with the withdrawals below
  QJsonArray settlementLogs;
  QJsonArray levelLogs;
  // The purchase bodies received, in order.
  QList<QJsonObject> purchases;
  // Adds an order with `settlements` settled periods and returns its id.
  qint64 addOrder(const QJsonObject& product, double amount, const QString& status, int settled);
  // Settles the next period of every effective order: income to the income
  // balance, a settlement and an "income_settled" balance change.
  void settleAll();

 private:
  void installEarnRoutes(FakeBackend& backend);
  Answer buy(const RecordedRequest& r);
  Answer bookPurchase(const RecordedRequest& r);
  qint64 _nextOrderId = 7001;

 public:
  // ---- withdrawals ----
  // The networks offered ({"network", "label"}); empty answers no "networks".
  QJsonArray withdrawNetworks;
  // Fees: a service fee of `withdrawServiceRate` of the amount (at least
  // `withdrawServiceMin`) and a network fee per network key.
  double withdrawServiceRate = 0.01;
  double withdrawServiceMin = 1;
  QHash<QString, double> withdrawNetworkFee;
  double withdrawMinimum = 10;
  // The fund password a request must carry; empty: none asked.
  QString fundPassword;
  // The withdrawals made, newest first (as answered).
  QJsonArray withdrawalList;
  // Each read of the withdrawals moves every unfinished one a step on:
  // pending -> approved -> paying -> paid (the demo).
  bool advanceWithdrawalsOnRead = false;
  // Moves a withdrawal on by hand: review ("approved" or "rejected", which
  // refunds it) and payout ("paying", "paid", "failed").
  void reviewWithdrawal(int id, const QString& status);
  void payoutWithdrawal(int id, const QString& payoutStatus);

  // ---- conversion ----
  double convertRate = 0.03;
  double convertMinimum = 50;
  // Conversions booked, one per idempotency key (amount as sent).
  QList<QPair<QString, QString>> conversions;
  // The balance changes, newest first (withdrawals and conversions add theirs).
  QJsonArray balanceLogs;

 private:
  void installWithdrawals(FakeBackend& backend);
  void installConversion(FakeBackend& backend);
  void advanceWithdrawals();
  void book(const QString& account, double change, const QString& type);
  Answer answer(const RecordedRequest& r, const QJsonValue& body) const;
  QHash<QString, QJsonObject> _conversionAnswers;
  QString _token;
  int _nextId = 100;
};

}  // namespace zr::test
