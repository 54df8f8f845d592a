// The user's earn-product orders in two sections, active and completed, and
// the order detail sheet a tapped order opens.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

namespace zr {

class LazyRowList;

class OrdersPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit OrdersPage(QWidget* parent = nullptr);
  ~OrdersPage() override;

  const QJsonArray& items() const { return _items; }
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // The list (only the rows in view are built).
  LazyRowList* list() const { return _list; }

 private:
  QCoro::Task<void> _load();

 public:
  // The rate text of an order's card ("-" when not fixed yet), and its
  // expected total ("" when the card shows none).
  static QString rateText(const QJsonObject& order);
  static QString expectedTotalText(const QJsonObject& order);
  // The chips of an order's card, in order.
  static QStringList chipTexts(const QJsonObject& order);

 signals:
  void loadSettled();

 private:
  // One row of the list: the error, the empty text, a section title or an
  // order (`item` indexes the items).
  struct Row {
    enum Kind { failure, empty, section, card } kind;
    int item = -1;
    QString text;
  };

  void rebuild();
  QWidget* _section(const QString& title);
  QWidget* _orderCard(const QJsonObject& order);
  QWidget* _buildRow(const Row& row);
  int _rowHeight(int index, int width);

  QJsonArray _items;
  bool _loading = false;
  std::optional<QString> _error;
  QWidget* _spinner = nullptr;
  LazyRowList* _list = nullptr;
  QList<Row> _rows;
  QHash<quint64, int> _heights;  // height of a section title or an order card by width and chip lines
};

// The order detail sheet's content.
class OrderDetailSheet : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit OrderDetailSheet(qint64 orderId, QWidget* parent = nullptr);
  ~OrderDetailSheet() override;

  qint64 orderId() const { return _orderId; }
  const std::optional<QJsonObject>& order() const { return _order; }
  const std::optional<QString>& error() const { return _error; }
  bool loading() const { return _loading; }
  // The fill of the progress bar, 0 .. 1.
  double progress() const { return _progress; }

 private:
  QCoro::Task<void> _load();

 signals:
  void loadSettled();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QWidget* _body(const QJsonObject& order);

  qint64 _orderId;
  std::optional<QJsonObject> _order;
  std::optional<QString> _error;
  bool _loading = true;
  double _progress = 0;
  QWidget* _content = nullptr;
};

// Shows the detail of one order in the app's bottom sheet; completes when it
// closes.
QCoro::Task<void> showOrderDetailSheet(QWidget* context, qint64 orderId);

void registerOrdersPage();

}  // namespace zr
