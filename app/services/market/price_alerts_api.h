// The user's price alerts on the back-end: list, add and delete, each with
// the login token when someone is logged in. Alerts stay raw JSON maps; the
// screen reads them leniently.
#pragma once

#include "core/json_writer.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zr {

class PriceAlertsApi {
 public:
  // GET /api/price-alerts: the list (anything but a list reads empty).
  static QCoro::Task<QJsonArray> list();
  // POST /api/price-alerts with the body as given (member order kept).
  static QCoro::Task<QJsonObject> add(OrderedJson body);
  // DELETE /api/price-alerts/<id>, the id in its text form, percent-encoded.
  static QCoro::Task<QJsonObject> remove(QJsonValue id);

  static QString _deletePath(const QJsonValue& id);
};

}  // namespace zr
