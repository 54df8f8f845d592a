// Fixed labels of the custodial account's ledgers and orders. They are the
// same in every language: the balance-change types, the return methods of an
// earn product, the order states and the states of a withdrawal.
#pragma once

#include <QJsonValue>
#include <QRgb>
#include <QString>

namespace zr {

class FinLabels {
 public:
  // The label of a balance change's `change_type`: an unknown type gives
  // "其他变动", a missing value or the empty text "-".
  static QString changeType(const QJsonValue& value);
  // The label of a product's or order's `return_method`; another code is
  // shown as its own text ("" for none).
  static QString returnMethod(const QJsonValue& value);
  // The label of an order's `status`; another status is its own text, ""
  // when there is none.
  static QString orderStatus(const QJsonValue& value);

  // How a withdrawal stands, from its `status` and `payout_status`: the text
  // (a text key is already translated) and its colour.
  struct WithdrawalState {
    QString label;
    QRgb color;
  };
  static WithdrawalState withdrawalState(const QJsonValue& status, const QJsonValue& payoutStatus);
};

}  // namespace zr
