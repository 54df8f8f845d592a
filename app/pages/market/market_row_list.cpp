#include "pages/market/market_row_list.h"

#include "core/tr.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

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
  _rows = rows;
  _views.clear();
  for (QWidget* v : views) _views << QPointer<QWidget>(v);
  if (_current < 0) {
    // Focused before the rows came: the keyboard starts on the first.
    if (hasFocus() && !_rows.isEmpty()) setCurrentRow(0);
    return;
  }
  // The keyboard's row follows its instrument; gone, it keeps its place.
  int row = -1;
  for (int i = 0; i < _rows.size() && row < 0; ++i)
    if (_rows[i].instId == _currentId) row = i;
  if (row < 0) row = std::min<int>(_current, int(_rows.size()) - 1);
  // A move caused by a push is not announced: the row is read again only
  // when the user moves.
  _current = row;
  _currentId = row >= 0 ? _rows[row].instId : QString();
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
  row = _rows.isEmpty() ? -1 : std::clamp(row, 0, int(_rows.size()) - 1);
  if (row == _current) return;
  _current = row;
  _currentId = row >= 0 ? _rows[row].instId : QString();
  placeRing();
  if (row < 0) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      const QRect r = accessibleRowRect(row);
      const QPoint at = mapTo(area->widget(), r.center());
      area->ensureVisible(at.x(), at.y(), 0, r.height() / 2 + 8);
      break;
    }
  }
  announceCurrent();
}

void MarketRowList::placeRing() {
  const QRect r = accessibleRowRect(_current);
  _ring->setVisible(hasFocus() && !r.isEmpty());
  if (r.isEmpty()) return;
  _ring->setGeometry(r);
  _ring->raise();
}

// Tells assistive technology which row the keyboard is on.
void MarketRowList::announceCurrent() {
  if (!hasFocus() || _current < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(_current);
  QAccessible::updateAccessibility(&event);
}

void MarketRowList::keyPressEvent(QKeyEvent* e) {
  if (_rows.isEmpty()) return QWidget::keyPressEvent(e);
  switch (e->key()) {
    case Qt::Key_Down: setCurrentRow(_current + 1); break;
    case Qt::Key_Up: setCurrentRow(std::max(0, _current - 1)); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    case Qt::Key_End: setCurrentRow(int(_rows.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_current >= 0 && onOpen) onOpen(_rows[_current]);
      break;
    default: return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void MarketRowList::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (_current < 0 && !_rows.isEmpty()) setCurrentRow(0);
  placeRing();
  // The list's own focus event comes after this handler: the row's follows it.
  QPointer<MarketRowList> self = this;
  QTimer::singleShot(0, this, [self] {
    if (self) self->announceCurrent();
  });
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
