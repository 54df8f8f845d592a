// The user's price alerts: a form that adds a price or percent alert for a
// coin, and the list the back-end keeps, each alert deletable after a
// confirmation. Opened from the profile (no symbol) and from the instrument
// detail screen (its coin).
#pragma once

#include "ui/lazy_row_list.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace zr {

class ZrLabel;

class PriceAlertsPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit PriceAlertsPage(QString symbol = {}, QWidget* parent = nullptr);
  ~PriceAlertsPage() override;

  QLineEdit* symbolField() const { return _symbolField; }
  QLineEdit* targetField() const { return _targetField; }
  QAbstractButton* priceChip() const { return _typeChips[0]; }
  QAbstractButton* percentChip() const { return _typeChips[1]; }
  QAbstractButton* upChip() const { return _dirChips[0]; }
  QAbstractButton* downChip() const { return _dirChips[1]; }
  QAbstractButton* addButton() const { return _addButton; }
  // The scrolling column: the new-alert form, then the alerts (only the
  // cards in view are built).
  LazyRowList* list() const { return _list; }
  bool directionUp() const { return _up; }
  bool percentMode() const { return _percent; }
  bool loading() const { return _loading; }
  bool submitting() const { return _submitting; }
  const QJsonArray& alerts() const { return _alerts; }
  // The alert cards built (those in view), in order.
  QList<QWidget*> alertCards() const;

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _add();
  QCoro::Task<void> _confirmDelete(QJsonObject alert);
 public:
  void setPercentMode(bool percent);
  void setDirectionUp(bool up);

 private:
  // The texts of an alert card: the direction badge, the detail line.
  static bool _isUp(const QJsonObject& alert);
  static QString _detail(const QJsonObject& alert);

 private:
  void _rebuildList();
  void _restyle();
  QWidget* _alertCard(const QJsonObject& alert);
  int _cardHeight(int index, int width);
  void _error(const QString& fallbackKey, const std::exception_ptr& e);

  bool _up = true;
  bool _percent = false;
  bool _loading = true;
  bool _submitting = false;
  QJsonArray _alerts;

  LazyRowList* _list;
  QHash<quint64, int> _heights;  // card height by width and kind
  QLineEdit* _symbolField;
  QLineEdit* _targetField;
  QAbstractButton* _typeChips[2];
  QAbstractButton* _dirChips[2];
  QAbstractButton* _addButton;
  QWidget* _listArea;
  QVBoxLayout* _listLayout;
};

void registerPriceAlertsPage();

}  // namespace zr
