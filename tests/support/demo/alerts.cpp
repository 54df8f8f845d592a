// Demo price alerts: GET, POST and DELETE "/api/price-alerts", kept for as
// long as the demo back-end runs, starting with one alert already triggered.
#include "demo/demo_data.h"

#include "fake_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <memory>

namespace zr::test {

namespace {

struct AlertBook {
  QJsonArray alerts;
  // Ids 1 and 2 belong to the seeded alerts, so the first posted alert gets 3.
  int nextId = 3;
};

Answer alertRefused(const QString& message, int status = 400) {
  return Answer::json(QJsonObject{{"detail", message}}, status);
}

bool signedIn(const RecordedRequest& r) { return r.header("Authorization").startsWith("Bearer "); }

}  // namespace

// The handlers share one AlertBook through a shared pointer, so a posted or deleted alert shows up
// in the next GET.
void installDemoAlerts(FakeBackend& backend) {
  auto book = std::make_shared<AlertBook>();
  book->alerts = QJsonArray{
      QJsonObject{{"id", 1}, {"symbol", "BTC"}, {"alert_type", "price"}, {"direction", "up"},
                  {"target_price", 70000}, {"triggered", true}},
      QJsonObject{{"id", 2}, {"symbol", "ETH"}, {"alert_type", "percent"}, {"direction", "down"},
                  {"percent", 5}, {"baseline_price", 3450.5}, {"triggered", false}},
  };
  backend.on("GET", QStringLiteral("/api/price-alerts"), [book](const RecordedRequest& r) {
    if (!signedIn(r)) return alertRefused(QStringLiteral("Please log in again"), 401);
    return Answer::json(book->alerts);
  });
  backend.on("POST", QStringLiteral("/api/price-alerts"), [book](const RecordedRequest& r) {
    if (!signedIn(r)) return alertRefused(QStringLiteral("Please log in again"), 401);
    QJsonObject body = r.json().toObject();
    if (body.value("symbol").toString().isEmpty()) return alertRefused(QStringLiteral("symbol required"));
    // The posted object is stored whole; inserting id and triggered after parsing overrides
    // whatever values the client sent for them.
    body.insert("id", book->nextId++);
    body.insert("triggered", false);
    // A percent alert needs a price to measure from, so it gets a fixed baseline of 100; other
    // types are stored without one.
    if (body.value("alert_type").toString() == QLatin1String("percent"))
      body.insert("baseline_price", 100.0);
    book->alerts.append(body);
    return Answer::json(QJsonObject{{"ok", true}, {"id", body.value("id")}});
  });
  backend.onPrefix("DELETE", QStringLiteral("/api/price-alerts/"), [book](const RecordedRequest& r) {
    if (!signedIn(r)) return alertRefused(QStringLiteral("Please log in again"), 401);
    // What follows the prefix is the id: "/api/price-alerts/2" leaves "2".
    const QString id = QUrl::fromPercentEncoding(r.pathOnly().mid(int(qstrlen("/api/price-alerts/"))));
    for (qsizetype i = 0; i < book->alerts.size(); ++i) {
      const QJsonValue v = book->alerts.at(i).toObject().value("id");
      // Ids are stored as numbers, so 2 is turned into "2" to compare with the text from the path.
      if (QString::number(v.toInteger()) == id || v.toString() == id) {
        // Removing inside the loop is fine because the handler returns at once and the shifted
        // indexes are not used again.
        book->alerts.removeAt(i);
        return Answer::json(QJsonObject{{"ok", true}});
      }
    }
    return alertRefused(QStringLiteral("alert not found"), 404);
  });
}

}  // namespace zr::test
