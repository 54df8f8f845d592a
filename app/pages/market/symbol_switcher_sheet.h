// The instrument switcher of the detail screen: swap or spot instruments
// ordered by turnover, with a search; a row's tap hands its id to onSelect.
// Shown in the app's bottom sheet at 85 % of the window.
#pragma once

#include "services/market/market_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace zr {

class ZrLabel;

class SymbolSwitcherSheet : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  SymbolSwitcherSheet(QString currentId, std::function<void(const QString&)> onSelect,
                      QWidget* parent = nullptr);

  QString type() const { return _type; }
  const std::optional<QList<OkxTicker>>& tickers() const { return _tickers; }
  QLineEdit* searchField() const { return _search; }
  QList<QAbstractButton*> typeButtons() const { return _typeButtons; }
  // Ids of the rows shown, top to bottom.
  QStringList shownIds() const;
  // The row of an id, or null.
  QWidget* rowOf(const QString& instId) const;
  ZrLabel* noMatchLabel() const { return _noMatch; }
  bool spinnerShown() const;

 private:
  QCoro::Task<void> _load();
  void _selectType(const QString& type);

  // The row's price and change texts.
  static QString _priceText(double last);
  static QString _changeText(double last, double open24h);

 private:
  void _rebuild();
  void _filter();
  QWidget* _row(const OkxTicker& ticker);

  QString _currentId;
  std::function<void(const QString&)> _onSelect;
  QString _type;
  std::optional<QList<OkxTicker>> _tickers;
  QString _query;
  // Advanced by every type change: a list of an earlier type is dropped.
  quint64 _loadGen = 0;

  QLineEdit* _search;
  QList<QAbstractButton*> _typeButtons;
  QStackedWidget* _area;
  QWidget* _spinner;
  ZrLabel* _noMatch;
  QWidget* _list;
  QVBoxLayout* _rows;
  QList<QPair<QString, QWidget*>> _rowWidgets;
};

}  // namespace zr
