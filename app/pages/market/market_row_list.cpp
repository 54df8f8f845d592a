#include "pages/market/market_row_list.h"

#include "core/tr.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace zr {

namespace {

// The outline of the keyboard's row, drawn over the row's own painting.
class RowRing : public QWidget {
 public:
  explicit RowRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::accent), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
  }
};

}  // namespace

MarketRowList::MarketRowList(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setObjectName(QStringLiteral("marketRows"));
  setAccessibleName(zr::tr(QStringLiteral("a11y_market_rows")));
  // Tab reaches the list; a click opens a row without leaving a focus mark.
  setFocusPolicy(Qt::TabFocus);
  _ring = new RowRing(this);
}

QString MarketRowList::rowName(const board::RowData& row) {
  // The turnover as its column shows it, after its own label.
  QString turnover = row.vol;
  if (turnover.startsWith(QLatin1String("24H "))) turnover = turnover.mid(4);
  QStringList parts{row.symbol + QStringLiteral("/USDT"),
                    zr::tr(QStringLiteral("mkt_col_price")) + QLatin1Char(' ') + row.price,
                    zr::tr(QStringLiteral("mkt_col_trend")) + QLatin1Char(' ') + row.delta,
                    zr::tr(QStringLiteral("mktd_turnover_24h")) + QLatin1Char(' ') + turnover, row.note};
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

void MarketRowList::setShown(const QList<board::RowData>& rows, const QList<QWidget*>& views) {
  // The keyboard's row follows its instrument; gone, it keeps its place. A
  // move caused by a push is not announced: the row is read again only when
  // the user moves.
  const int place = _keys.current();
  const QString id = place >= 0 && place < _rows.size() ? _rows[place].instId : QString();
  _rows = rows;
  _views.clear();
  for (QWidget* v : views) _views << QPointer<QWidget>(v);
  if (place >= 0) {
    int row = place;
    for (int i = 0; i < _rows.size(); ++i)
      if (_rows[i].instId == id) row = i;
    _keys.keep(row);
  } else if (hasFocus() && !_rows.isEmpty()) {
    _keys.setCurrent(0);  // focused before the rows came
  }
  placeRing();
}

QString MarketRowList::accessibleRowText(int row) const {
  return row >= 0 && row < _rows.size() ? rowName(_rows[row]) : QString();
}

QRect MarketRowList::accessibleRowRect(int row) const {
  if (row < 0 || row >= _views.size() || !_views[row]) return {};
  return _views[row]->geometry();
}

void MarketRowList::accessiblePressRow(int row) {
  if (row >= 0 && row < _rows.size() && onOpen) onOpen(_rows[row]);
}

void MarketRowList::setCurrentRow(int row) {
  _keys.setCurrent(row);
  placeRing();
}

void MarketRowList::placeRing() {
  const QRect r = accessibleRowRect(_keys.current());
  _ring->setVisible(hasFocus() && !r.isEmpty());
  if (r.isEmpty()) return;
  _ring->setGeometry(r);
  _ring->raise();
}

void MarketRowList::keyPressEvent(QKeyEvent* e) {
  if (_keys.handleKey(e)) {
    placeRing();
    return;
  }
  const int current = _keys.current();
  if (current >= 0 && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    if (onOpen) onOpen(_rows[current]);
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void MarketRowList::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  _keys.focusIn();
  placeRing();
}

void MarketRowList::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  placeRing();
}

void MarketRowList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeRing();
}

}  // namespace zr
