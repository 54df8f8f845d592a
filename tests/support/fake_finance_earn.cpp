// The earn side of the fake custodial account: products with limits,
// purchases, orders with their settlements, and the ledgers the funds screen
// reads.
#include "fake_finance.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace zr::test {

namespace {

// Gives UTC time as text without a zone suffix; a negative offset lies in the past.
QString stamp(qint64 secondsFromNow) {
  return QDateTime::currentDateTimeUtc().addSecs(secondsFromNow).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Product fields may hold a JSON number or a decimal in text, such as 0.01 or "0.01". A missing or
// unreadable value counts as 0, so a product without max_amount refuses every positive purchase.
double number(const QJsonValue& v) {
  if (v.isDouble()) return v.toDouble();
  return v.toString().toDouble();
}

Answer refuse(const QString& detail) { return Answer::json(QJsonObject{{"detail", detail}}, 400); }

}  // namespace

void FakeFinanceAccount::installEarnRoutes(FakeBackend& backend) {
  auto* self = this;
  backend.on("GET", "/api/products", [self](const RecordedRequest& r) { return self->answer(r, self->products); });
  backend.on("GET", "/api/orders", [self](const RecordedRequest& r) { return self->answer(r, self->orders); });
  backend.on("POST", "/api/orders", [self](const RecordedRequest& r) { return self->buy(r); });
  backend.onPrefix("GET", "/api/orders/", [self](const RecordedRequest& r) {
    // The id is the last path segment, so /api/orders/7001 looks up 7001; text that is not a
    // number becomes 0.
    const qint64 id = QString::fromUtf8(r.pathOnly()).section(QLatin1Char('/'), -1).toLongLong();
    if (self->orderDetails.contains(id)) return self->answer(r, self->orderDetails.value(id));
    for (const QJsonValue& v : std::as_const(self->orders))
      if (v.toObject().value("id").toInteger() == id) return self->answer(r, v.toObject());
    // Runs the token and failure checks with a dummy body, so that a 401 or 500 comes before the
    // 404 for an unknown order.
    const Answer checked = self->answer(r, QJsonObject{});
    if (checked.status != 200) return checked;
    return Answer::json(QJsonObject{{"detail", "Order not found"}}, 404);
  });
  backend.on("GET", "/api/account/logs", [self](const RecordedRequest& r) { return self->answer(r, self->balanceLogs); });
  backend.on("GET", "/api/settlements",
             [self](const RecordedRequest& r) { return self->answer(r, self->settlementLogs); });
  backend.on("GET", "/api/level-logs", [self](const RecordedRequest& r) { return self->answer(r, self->levelLogs); });
}

// Checks token and forced failures before anything is booked, using answer() with an empty body as
// a probe. A request stopped here is still recorded, but without the `_booked` mark, so a retry
// with the same idempotency key can go through.
Answer FakeFinanceAccount::buy(const RecordedRequest& r) {
  const Answer checked = answer(r, QJsonObject{});
  if (checked.status != 200) {
    purchases.append(r.json().toObject());
    return checked;
  }
  Answer a = bookPurchase(r);
  // bookPurchase() builds its replies without answer(), so the configured delay is carried over
  // from the probe.
  a.delayMs = checked.delayMs;
  return a;
}

// Records the body first, so refused purchases are listed too, then runs every check before the
// first change to balance or product. A refusal therefore leaves the account as it was.
Answer FakeFinanceAccount::bookPurchase(const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  purchases.append(body);
  // A product_id that is missing or sent as text becomes -1, which keeps it from matching a
  // product without an id, since that one reads as 0.
  const qint64 productId = body.value("product_id").toInteger(-1);
  qsizetype index = -1;
  for (qsizetype n = 0; n < products.size(); ++n)
    if (products[n].toObject().value("id").toInteger() == productId) index = n;
  if (index < 0) return refuse(QStringLiteral("Product not found"));
  QJsonObject product = products[index].toObject();
  // The amount must arrive as text: a JSON number gives an empty string here, hence 0 and a
  // refusal. Writing the test as !(amount > 0) also turns away NaN.
  const double amount = body.value("amount").toString().toDouble();
  if (!(amount > 0)) return refuse(QStringLiteral("Invalid amount"));
  if (amount < number(product.value("min_amount")))
    return refuse(QStringLiteral("Below the minimum amount"));
  if (amount > number(product.value("max_amount")))
    return refuse(QStringLiteral("Above the maximum amount"));
  // Only a numeric value limits purchases; a missing or null field means no limit and is not
  // counted down below.
  const QJsonValue remaining = product.value("remaining_purchases");
  if (remaining.isDouble() && remaining.toDouble() <= 0) return refuse(QStringLiteral("Purchase limit reached"));
  const double principal = account.value("principal_balance").toDouble();
  // The small tolerance lets a purchase of the whole balance pass despite floating-point error.
  if (amount > principal + 1e-9) return refuse(QStringLiteral("Insufficient principal balance"));
  // A repeated key books nothing twice.
  const QString key = body.value("idempotency_key").toString();
  // The loop stops before the last entry, which is this very request. A repeat gets the first
  // order's id back, and an empty key matches nothing.
  for (qsizetype n = 0; n + 1 < purchases.size(); ++n)
    if (!key.isEmpty() && purchases[n].value("idempotency_key").toString() == key &&
        purchases[n].value("_booked").toBool())
      return Answer::json(QJsonObject{{"order_id", purchases[n].value("_order").toInteger()}});

  // Rounded to cents so that repeated purchases do not pile up binary fractions: 1250.5 less
  // 100.25 leaves 1150.25. The log entry below reads the balance after this step.
  account.insert("principal_balance", std::round((principal - amount) * 100) / 100);
  if (remaining.isDouble()) product.insert("remaining_purchases", remaining.toDouble() - 1);
  product.insert("purchased_count", product.value("purchased_count").toInt() + 1);
  products[index] = product;
  const qint64 id = addOrder(product, amount, QStringLiteral("effective"), 0);
  balanceLogs.prepend(QJsonObject{{"change_type", "purchase"},
                                  {"account", "principal"},
                                  {"amount", -amount},
                                  {"balance_after", account.value("principal_balance")},
                                  {"product_name", product.value("name")},
                                  {"created_at", stamp(0)}});
  // The last entry is still this request, as nothing is appended in between. These marks are what
  // a later repeat of the key is matched against, and they stay visible in purchases.
  purchases.last().insert("_booked", true);
  purchases.last().insert("_order", id);
  return Answer::json(QJsonObject{{"order_id", id}});
}

// Builds an order as if `settled` daily periods had already passed, with matching settlement
// entries. It moves no money and writes no balance change; bookPurchase() and settleAll() do that.
qint64 FakeFinanceAccount::addOrder(const QJsonObject& product, double amount, const QString& status, int settled) {
  const qint64 id = _nextOrderId++;
  // The current VIP bonus scales the base rate and is then fixed in the order: 0.01 with a bonus
  // of 0.002 gives 0.01002.
  const double rate = number(product.value("base_daily_rate")) * (1 + vip.value("bonus_rate").toDouble());
  const int days = int(number(product.value("duration_days")));
  const int periods = product.value("return_method").toString() == "expiry" ? 1 : std::max(1, days);
  // Starts the order one hour before the last settled day would begin to count, so the newest
  // settlement is an hour old and the next is 23 hours away. With 2 settled, start is -176400
  // seconds, period 1 falls at -90000, period 2 at -3600 and the next at +82800.
  const qint64 start = -qint64(settled) * 86400 - 3600;
  QJsonArray settlements;
  double paid = 0;
  for (int p = 1; p <= settled; ++p) {
    // Each period is rounded to cents by itself, as in settleAll(): 500 at 0.01002 pays 5.01.
    const double income = std::round(amount * rate * 100) / 100;
    paid += income;
    const QString at = stamp(start + qint64(p) * 86400);
    settlements.append(QJsonObject{{"period_no", p}, {"applied_rate", rate}, {"income_amount", income}, {"created_at", at}});
    // The shared ledger is kept newest first, while the order's own settlements run from period 1
    // upwards.
    settlementLogs.prepend(QJsonObject{{"order_id", id}, {"period_no", p}, {"income_amount", income},
                                       {"principal_amount", 0}, {"created_at", at}});
  }
  const QJsonObject order{{"id", id},
                          {"status", status},
                          {"product_name", product.value("name")},
                          {"amount", amount},
                          {"actual_daily_rate", rate},
                          {"duration_days", product.value("duration_days")},
                          {"return_method", product.value("return_method")},
                          {"vip_level", vip.value("vip_level")},
                          {"team_level", team.value("team_level")},
                          {"lock_bonus_rate", vip.value("bonus_rate")},
                          {"rule_version", 3},
                          {"effective_at", stamp(start)},
                          {"expires_at", stamp(start + qint64(days) * 86400)}};
  orders.prepend(order);
  QJsonObject detail = order;
  detail.insert("total_days", days);
  // Dividing by 8640 counts tenths of a day, so 176400 seconds become 20.4, rounded to 20, and
  // show as 2 days.
  detail.insert("progress_days", std::round((-start) / 8640.0) / 10);
  detail.insert("settled_periods", settled);
  detail.insert("total_periods", periods);
  detail.insert("next_settle_at", stamp(start + qint64(settled + 1) * 86400));
  detail.insert("paid_income", paid);
  // Rounded once over the whole term, so it can differ by cents from the sum of the rounded
  // periods.
  detail.insert("expected_total_income", std::round(amount * rate * days * 100) / 100);
  detail.insert("float_pct", product.value("rate_float_pct"));
  detail.insert("settlements", settlements);
  orderDetails.insert(id, detail);
  return id;
}

// Pays one period per call to each effective order, at the rate fixed in the order, whatever the
// VIP level is now. The clock plays no part, so tests decide when a period ends.
void FakeFinanceAccount::settleAll() {
  for (qsizetype n = 0; n < orders.size(); ++n) {
    const QJsonObject order = orders[n].toObject();
    if (order.value("status").toString() != "effective") continue;
    const qint64 id = order.value("id").toInteger();
    // This is a copy, stored back once the period is added. An order without a stored detail
    // starts at period 1.
    QJsonObject detail = orderDetails.value(id);
    const int period = detail.value("settled_periods").toInt() + 1;
    const double rate = order.value("actual_daily_rate").toDouble();
    const double income = std::round(order.value("amount").toDouble() * rate * 100) / 100;
    const QString at = stamp(0);
    QJsonArray settlements = detail.value("settlements").toArray();
    settlements.append(QJsonObject{{"period_no", period}, {"applied_rate", rate}, {"income_amount", income}, {"created_at", at}});
    detail.insert("settlements", settlements);
    detail.insert("settled_periods", period);
    detail.insert("paid_income", detail.value("paid_income").toDouble() + income);
    orderDetails.insert(id, detail);
    // Updated before the balance entry is written, so balance_after runs on from order to order:
    // from 86.42, incomes of 5.01 and 2 log 91.43 and then 93.43.
    account.insert("income_balance", std::round((account.value("income_balance").toDouble() + income) * 100) / 100);
    settlementLogs.prepend(QJsonObject{{"order_id", id}, {"period_no", period}, {"income_amount", income},
                                       {"principal_amount", 0}, {"created_at", at}});
    balanceLogs.prepend(QJsonObject{{"change_type", "income_settled"},
                                    {"account", "income"},
                                    {"amount", income},
                                    {"balance_after", account.value("income_balance")},
                                    {"product_name", order.value("product_name")},
                                    {"period_no", period},
                                    {"created_at", at}});
  }
}

}  // namespace zr::test
