// The painted parts of the instrument detail screen: the candle chart with
// its gestures, the order book with depth bars and the middle row, the
// trades list, the order-imbalance card, the funding card with its
// countdown, and the change badge. Each takes plain values and keeps the
// texts it draws readable for tests.
#pragma once

#include "core/candle.h"
#include "core/clock.h"
#include "services/market/ticker_ws.h"
#include "ui/candle_painter.h"
#include "ui/text_stamps.h"
#include "ui/zr_accessible.h"
#include "ui/zr_row_keys.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace zr {

class ZrLabel;

// The chart area: paints a ZrCandlePainter and turns pinches (trackpad or
// touch screen) and one-pointer drags into scale-gesture updates. The mouse
// wheel is not used.
class CandleChartView : public QWidget {
  Q_OBJECT

 public:
  // (scale relative to the gesture's start, focal dx since the last update, plot width)
  using OnScale = std::function<void(double scale, double dx, double plotWidth)>;

  explicit CandleChartView(OnScale onScale, QWidget* parent = nullptr);
  // Installs the painter of this build; repaints only when it differs.
  void setPainter(const ZrCandlePainter& painter);
  const std::optional<ZrCandlePainter>& painter() const { return _painter; }
  double plotWidth() const { return width() - 52.0; }
  int paints() const { return _paints; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void begin(double x);
  void update(double scale, double x);

  OnScale _onScale;
  std::optional<ZrCandlePainter> _painter;
  std::optional<double> _lastX;
  double _nativeScale = 1;
  int _paints = 0;
};

// One drawn row of the book or the trades list.
struct DrawnRow {
  QString left;
  QString centre;
  QString right;
  QColor colour;     // of the side (book) or the price (trades)
  double bar = 0;    // depth bar as a fraction of the row width (book)
};

// A painted list of figures for the keyboard and assistive technology: one
// item per drawn row, named by what it shows. Tab reaches it; the arrows,
// Home and End move the row a screen reader is on, outlined while the list
// has focus. A row is not pressed (a click on it does nothing).
class ReadRowsView : public QWidget, public ZrAccessibleRows {
  Q_OBJECT

 public:
  explicit ReadRowsView(QWidget* parent = nullptr);
  int currentRow() const { return _keys.current(); }
  void setCurrentRow(int row) { _keys.setCurrent(row); }
  void accessiblePressRow(int) override {}
  int accessibleFocusedRow() const override { return _keys.focusedRow(); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Outlines the keyboard's row; subclasses call it last in their painting.
  void paintCurrent(QPainter& p) const { _keys.paint(p, 6); }
  // After the rows changed: the keyboard's row stays within them.
  void rowsChanged() { _keys.keep(_keys.current()); }

 private:
  ZrRowKeys _keys{this, this};
};

// The book card's rows: asks reversed above the middle row, bids below. Each
// level reads as its side, price and amount; the middle row as shown.
class OrderBookView : public ReadRowsView {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 26;
  explicit OrderBookView(QWidget* parent = nullptr);
  void setBook(const QList<BookLevel>& bids, const QList<BookLevel>& asks, double lastPrice,
               QColor direction, QColor up, QColor down);
  // The opaque colour the book sits on: painted by the book itself, so a
  // new book does not paint the card under it again.
  void setBackground(const QColor& colour);
  const QList<DrawnRow>& askRows() const { return _askRows; }  // top to bottom
  const QList<DrawnRow>& bidRows() const { return _bidRows; }
  // The middle row: price, mark text, spread text.
  const DrawnRow& middle() const { return _middle; }

  int accessibleRowCount() const override { return int(_askRows.size() + _bidRows.size()) + 1; }
  QString accessibleRowText(int row) const override;
  QRect accessibleRowRect(int row) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void paintRow(class QPainter& p, const DrawnRow& row, int y);
  QList<DrawnRow> _askRows;
  QList<DrawnRow> _bidRows;
  DrawnRow _middle;
  QColor _background;
  TextStamps _stamps;  // the texts drawn, laid out once each
  QString _middleWidthOf;
  int _middleWidth = -1;
};

// The trades list, newest first; each trade reads as its time, side, price
// and amount.
class TradesView : public ReadRowsView {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 26;
  explicit TradesView(QWidget* parent = nullptr);
  void setTrades(const QList<TradePush>& trades, QColor up, QColor down);
  const QList<DrawnRow>& rows() const { return _rows; }

  int accessibleRowCount() const override { return int(_rows.size()); }
  QString accessibleRowText(int row) const override;
  QRect accessibleRowRect(int row) const override { return QRect(0, row * kRowHeight, width(), kRowHeight); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<DrawnRow> _rows;
  QList<TradePush> _shown;  // the trades _rows were made from
  TextStamps _stamps;       // the texts drawn, laid out once each
  QColor _up;
  QColor _down;
};

// The order-imbalance card (fixed green and red); its accessible name reads
// its title and figures.
class ImbalanceCard : public QWidget {
  Q_OBJECT

 public:
  explicit ImbalanceCard(QWidget* parent = nullptr);
  void setValues(double bidRatio, double bidsUsd, double asksUsd);
  QString ratioText() const;
  QColor ratioColour() const;
  // The bar's parts, in thousandths: (green, red).
  QPair<int, int> barParts() const;
  QString bidsText() const;
  QString asksText() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double _ratio = 0;
  double _bidsUsd = 0;
  double _asksUsd = 0;
};

// The funding card of a swap: the rate and a countdown to the next
// settlement, redrawn every second while shown.
class FundingCountdownCard : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit FundingCountdownCard(QWidget* parent = nullptr);
  void setValues(std::optional<double> rate, std::optional<QDateTime> next, QColor up, QColor down);
  QString rateText() const;
  QColor rateColour() const;
  // The clock the countdown reads.
  void setClock(Clock clock) { _clock = std::move(clock); }
  bool ticking() const;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void refresh();
  QString _countdown() const;

  std::optional<double> _rate;
  std::optional<QDateTime> _next;
  QColor _up;
  QColor _down;
  ZrLabel* _rateValue;
  ZrLabel* _countdownValue;
  QTimer* _timer;
  Clock _clock;
};

// The change badge beside the price: the text in a colour, on it at 12 %
// with a border at 30 %.
class ChangeBadge : public QWidget {
  Q_OBJECT

 public:
  explicit ChangeBadge(QWidget* parent = nullptr);
  void setValue(const QString& text, QColor colour);
  QString text() const { return _text; }
  QColor colour() const { return _colour; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  static QSize badgeSize(const QString& text);
  QString _text;
  QColor _colour;
};

// Small painted glyphs of the screen's buttons and cards.
enum class DetailGlyph { Ai, Watch, Share, Balance, Bars, Percent, Search, ChevronDown, Check, Delete,
                         TrendUp, TrendDown, PriceChange, Coin };
void paintDetailGlyph(class QPainter& p, DetailGlyph glyph, const QRectF& box, const QColor& colour);
class GlyphWidget : public QWidget {
  Q_OBJECT

 public:
  GlyphWidget(DetailGlyph glyph, int size, QColor colour, QWidget* parent = nullptr);
  void setColour(const QColor& colour);
  QColor colour() const { return _colour; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  DetailGlyph _glyph;
  QColor _colour;
};

}  // namespace zr
