// The market list's rows for the keyboard and assistive technology: the
// row widgets stand in it (the page lays them out), and it is one list
// whose items are the rows, each named by what it shows (pair, price, 24H
// change, turnover, high). Tab reaches it; the arrows, Home and End move
// the keyboard's row, Return or Space opens the instrument, as a click on
// the row does. A price tick changes no name and sends nothing: a row's
// name is read from its figures when asked.
#pragma once

#include "services/market/market_board.h"
#include "ui/zr_accessible.h"
#include "ui/zr_row_keys.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace zr {

class MarketRowList : public QWidget, public ZrAccessibleRows {
  Q_OBJECT

 public:
  explicit MarketRowList(QWidget* parent = nullptr);

  // The rows shown, in order, with the widget that paints each.
  void setShown(const QList<board::RowData>& rows, const QList<QWidget*>& views);
  // What a row reads as.
  static QString rowName(const board::RowData& row);

  // The keyboard's row (-1 before the list is first focused); it stays on
  // its instrument when the order changes.
  int currentRow() const { return _keys.current(); }
  void setCurrentRow(int row);

  int accessibleRowCount() const override { return int(_rows.size()); }
  QString accessibleRowText(int row) const override;
  QRect accessibleRowRect(int row) const override;
  void accessiblePressRow(int row) override;
  int accessibleFocusedRow() const override { return _keys.focusedRow(); }

  std::function<void(const board::RowData&)> onOpen;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeRing();

  QList<board::RowData> _rows;
  QList<QPointer<QWidget>> _views;
  ZrRowKeys _keys{this, this};
  QWidget* _ring = nullptr;  // the keyboard row's outline, above the rows
};

}  // namespace zr
