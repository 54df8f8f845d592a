/*
 * Draws the line icons of the finance screens, builds the widgets that carry them and holds the
 * table of deposit networks. The icons are drawn by one function, which FinanceIcon hands to its
 * glyph base and the button calls from its own paint event. The table is a static that is never
 * changed, so row pointers given out by the lookup stay valid while the program runs.
 */
#include "pages/finance/finance_ui.h"

#include "core/tr.h"
#include "services/net/api.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"
#include "ui/zr_spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace zr {

// An unknown name draws nothing and reports nothing, so a misspelt icon shows up as an empty
// space.
void paintFinanceIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  if (name == QLatin1String("wallet") || name == QLatin1String("radar")) {
    ZrIcon::paint(p, name, box, color);
    return;
  }
  // Pen, brush, hint and transform all change below, while callers such as the button go on
  // painting with the same painter. The early return above comes before this, so save and restore
  // stay paired.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Shapes are given in a 24 by 24 grid and scaled by the width alone, so the box should be
  // square. A 16 pixel box gives 16 / 24 = 0.667, which makes the 2 unit pen about 1.33 pixels
  // wide.
  const qreal s = box.width() / 24.0;
  p.translate(box.topLeft());
  p.scale(s, s);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (name == QLatin1String("error") || name == QLatin1String("info")) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    // Both share the ring and differ in the mark: info has its dot at 7.5 above a stroke from 11
    // to 17, error a stroke from 7 to 13 above a dot at 16.5.
    const bool info = name == QLatin1String("info");
    p.drawLine(QPointF(12, info ? 11 : 7), QPointF(12, info ? 17 : 13));
    p.setBrush(color);
    p.drawEllipse(QPointF(12, info ? 7.5 : 16.5), 0.6, 0.6);
  } else if (name == QLatin1String("copy")) {
    p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(4, 15), QPointF(4, 4), QPointF(15, 4), QPointF(15, 5)}));
  } else if (name == QLatin1String("shield")) {
    QPainterPath path;
    path.moveTo(12, 3);
    path.lineTo(19, 6);
    path.cubicTo(19, 14, 16, 18, 12, 21);
    path.cubicTo(8, 18, 5, 14, 5, 6);
    path.closeSubpath();
    p.drawPath(path);
    p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11, 14), QPointF(15, 10)}));
  } else if (name == QLatin1String("help")) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath q;
    q.moveTo(9.5, 9.5);
    q.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
    q.cubicTo(14.5, 11.5, 12, 11.5, 12, 13.5);
    p.drawPath(q);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 16.8), 0.6, 0.6);
  } else if (name == QLatin1String("check")) {
    p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17), QPointF(19, 7)}));
  } else if (name == QLatin1String("back")) {
    p.drawLine(QPointF(19, 12), QPointF(5, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
  } else if (name == QLatin1String("chevron")) {
    p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
  } else if (name == QLatin1String("incoming")) {
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
    p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(7, 17), QPointF(15, 17)}));
  } else if (name == QLatin1String("touch")) {
    p.drawEllipse(QPointF(12, 8), 4, 4);
    p.drawLine(QPointF(12, 8), QPointF(12, 20));
    p.drawLine(QPointF(12, 14), QPointF(17, 15));
  } else if (name == QLatin1String("sensor")) {
    p.drawEllipse(QPointF(12, 12), 2, 2);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Start
    // 45 and span 90 cover the top of the circle from 45 to 135 degrees; the pair starting at 225
    // mirrors it below the dot.
    p.drawArc(QRectF(6, 6, 12, 12), 45 * 16, 90 * 16);
    p.drawArc(QRectF(2, 2, 20, 20), 45 * 16, 90 * 16);
    p.drawArc(QRectF(6, 6, 12, 12), 225 * 16, 90 * 16);
    p.drawArc(QRectF(2, 2, 20, 20), 225 * 16, 90 * 16);
  }
  p.restore();
}

FinanceIcon::FinanceIcon(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&paintFinanceIcon, std::move(name), size, std::move(color), parent) {
}

const QList<DepositNetwork>& depositNetworks() {
  static const QList<DepositNetwork> table = {
      {"trc20", "TRC20", "dep_chain_tron", "dep_speed_fast"},
      {"erc20", "ERC20", "dep_chain_eth", "dep_speed_slow"},
      {"bep20", "BEP20", "dep_chain_bnb", "dep_speed_fast"},
      {"arbitrum", "Arbitrum", "dep_chain_arb", "dep_speed_fast"},
  };
  return table;
}

// The comparison is exact and case sensitive: "trc20" finds its row, "TRC20" gives null, so the
// result must be tested before use.
const DepositNetwork* depositNetwork(const QString& key) {
  for (const DepositNetwork& n : depositNetworks())
    if (n.key == key) return &n;
  return nullptr;
}

void showPlainNotice(QWidget* screen, const QString& text) {
  NoticeOptions options;
  options.durationMs = 4000;
  showNotice(screen, text, options);
}

namespace {

// Takes text, font, pressed state and clicks from the push button but paints itself in full, so
// the platform style plays no part in its look.
class FinanceButton : public QPushButton {
 public:
  FinanceButton(const QString& text, bool filled, QString icon, QColor color)
      : QPushButton(text), _filled(filled), _icon(std::move(icon)), _color(color) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setAccessibleName(text);
    setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the edge in by half a pixel centres the 1 pixel outline on whole pixels, which keeps
    // it sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _filled ? argb(ZrColors::accent) : QColor(Qt::transparent);
    if (isDown()) fill = _filled ? fill.darker(115) : withOpacity(ZrColors::accent, 0.15);
    // An invalid colour, the default of the factory function, makes the outline fall back to the
    // accent at half strength; a filled button has no outline.
    p.setPen(_filled ? Qt::NoPen : QPen(_color.isValid() ? _color : withOpacity(ZrColors::accent, 0.5), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    const QColor textColor = _filled ? QColor(Qt::white) : argb(ZrColors::primary);
    const QFontMetrics fm(font());
    const int iconSize = _icon.isEmpty() ? 0 : 16;
    const int gap = _icon.isEmpty() ? 0 : 6;
    const int w = iconSize + gap + fm.horizontalAdvance(text());
    // Icon, gap and text are centred as one block. With a text 60 wide, 16 + 6 + 60 = 82, so in a
    // button 200 wide the icon starts at 59 and the text at 81.
    int x = (width() - w) / 2;
    if (iconSize) {
      paintFinanceIcon(p, _icon, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), textColor);
      x += iconSize + gap;
    }
    p.setFont(font());
    p.setPen(textColor);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  bool _filled;
  QString _icon;
  QColor _color;
};

}  // namespace

// The button is returned without a parent; the caller owns it until a layout or parent takes it
// over.
QAbstractButton* makeFinanceButton(const QString& text, bool filled, const QString& icon, QColor color) {
  return new FinanceButton(text, filled, icon, color);
}

FinanceErrorBox::FinanceErrorBox(const QString& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("financeErrorBox"));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(14, 12, 14, 12);
  h->setSpacing(10);
  auto* icon = new FinanceIcon(QStringLiteral("error"), 18, argb(ZrColors::down));
  // Aligned to the top so the icon stays beside the first line when a long message wraps.
  h->addWidget(icon, 0, Qt::AlignTop);
  _label = new ZrLabel(message, ZrText::sans({.color = argb(ZrColors::down), .size = 12}));
  _label->setWordWrap(true);
  h->addWidget(_label, 1);
}

QString FinanceErrorBox::message() const { return _label->text(); }

// Runs before the children paint, so the tint lies behind the icon and the message.
void FinanceErrorBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(ZrColors::down, 0.3), 1));
  p.setBrush(withOpacity(ZrColors::down, 0.1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace zr
