/*
 * Sends the price-alert requests through ZrApi, each method first copying path and token into
 * locals that live in the coroutine frame across co_await.
 */
#include "services/market/price_alerts_api.h"

#include "core/url_encode.h"
#include "services/account/auth_store.h"
#include "services/market/market_json.h"
#include "services/net/api.h"

namespace zr {

namespace {
const QString kPath = QStringLiteral("/api/price-alerts");
// Read anew for each request, so a login or logout applies from the next call on; without a token
// the text is empty.
QString alertsToken() { return AuthStore::instance().token().value_or(QString()); }
}  // namespace

QCoro::Task<QJsonArray> PriceAlertsApi::list() {
  const QString path = kPath;
  const QString tok = alertsToken();
  QJsonArray answer = co_await ZrApi::getList(path, tok);
  co_return answer;
}

QCoro::Task<QJsonObject> PriceAlertsApi::add(OrderedJson body) {
  const QString path = kPath;
  const QString tok = alertsToken();
  QJsonObject answer = co_await ZrApi::post(path, body, tok);
  co_return answer;
}

QCoro::Task<QJsonObject> PriceAlertsApi::remove(QJsonValue id) {
  const QString path = _deletePath(id);
  const QString tok = alertsToken();
  QJsonObject answer = co_await ZrApi::del(path, tok);
  co_return answer;
}

// Encoding the id keeps a "/" or "?" inside it from changing which path is addressed.
QString PriceAlertsApi::_deletePath(const QJsonValue& id) {
  return kPath + QLatin1Char('/') + encComponent(market_json::textForm(id));
}

}  // namespace zr
