/*
 * Draws the small shared parts of the chat screens. One static painter turns a glyph name into
 * strokes, and the header button and the search field both call it from their own paint events, so
 * an icon looks the same wherever it appears. The button also follows a counter: a change goes
 * into _count, then into the accessible name and a repaint. An avatar colour is worked out from
 * the name alone, so nothing has to be stored with it.
 */
#include "pages/chat/chat_home_ui.h"

#include "core/badge_text.h"
#include "core/format.h"
#include "core/int_notifier.h"
#include "core/tr.h"
#include "ui/zr_dialog.h"
#include "ui/bottom_sheet.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

HomeGlyph::HomeGlyph(QString name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&HomeGlyph::paint, std::move(name), size, std::move(color), parent) {
  // Read back from the base class, because the parameter was moved into it and no longer holds the
  // text.
  setObjectName(QStringLiteral("glyph_") + ZrGlyph::name());
}

void HomeGlyph::paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // The coordinates below are on a 24 by 24 grid, and the pen scales with them: in an 18 pixel box
  // the 1.8 stroke comes out 1.35 pixels wide.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  auto person = [&p](double cx, double scale) {
    p.drawEllipse(QPointF(cx, 8.5), 3.4 * scale, 3.4 * scale);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 180
    // * 16 is the upper half of the ellipse. The rectangle reaches down to 25, but the drawn
    // shoulders end at 19.5.
    p.drawArc(QRectF(cx - 6.5 * scale, 14, 13 * scale, 11), 0, 180 * 16);
  };
  auto plus = [&p](double cx, double cy, double r) {
    p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
    p.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
  };
  auto bubble = [&p](const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    p.drawPath(path);
    p.drawLine(QPointF(r.left() + 3, r.bottom()), QPointF(r.left() + 1.5, r.bottom() + 3.5));
    p.drawLine(QPointF(r.left() + 1.5, r.bottom() + 3.5), QPointF(r.left() + 7, r.bottom()));
  };
  if (name == QLatin1String("person_add")) {
    person(9.5, 1.0);
    plus(19.5, 9, 2.6);
  } else if (name == QLatin1String("group_add") || name == QLatin1String("group") ||
             name == QLatin1String("people")) {
    person(8.5, 0.9);
    p.drawEllipse(QPointF(15.5, 9), 2.6, 2.6);
    // 160 of 180 degrees: the second figure's shoulder stays open on its left, the side where the
    // first figure stands.
    p.drawArc(QRectF(12.5, 14.5, 9, 8), 0, 160 * 16);
    if (name == QLatin1String("group_add")) plus(20, 4, 2.2);
  } else if (name == QLatin1String("phone")) {
    QPainterPath path;
    path.moveTo(6.5, 3.5);
    path.lineTo(9.5, 3.5);
    path.lineTo(11, 8);
    path.lineTo(9, 9.5);
    path.cubicTo(10, 12, 12, 14, 14.5, 15);
    path.lineTo(16, 13);
    path.lineTo(20.5, 14.5);
    path.lineTo(20.5, 17.5);
    path.cubicTo(20.5, 19, 19, 20.5, 17.5, 20.5);
    path.cubicTo(10, 20, 4, 14, 3.5, 6.5);
    path.cubicTo(3.5, 5, 5, 3.5, 6.5, 3.5);
    p.drawPath(path);
  } else if (name == QLatin1String("search")) {
    p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
    p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
  } else if (name == QLatin1String("forum")) {
    bubble(QRectF(3, 4, 13, 9));
    p.drawRoundedRect(QRectF(9, 10, 12, 8), 3, 3);
  } else if (name == QLatin1String("chat_bubble")) {
    bubble(QRectF(3.5, 4.5, 17, 12));
  } else if (name == QLatin1String("mail")) {
    p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
    p.drawLine(QPointF(3.5, 6.5), QPointF(12, 13));
    p.drawLine(QPointF(12, 13), QPointF(20.5, 6.5));
  } else if (name == QLatin1String("plus")) {
    plus(12, 12, 7);
  } else if (name == QLatin1String("circle")) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
  } else if (name == QLatin1String("check_circle")) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(QPen(QColor(Qt::white), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(7.5, 12.5), QPointF(10.5, 15.5));
    p.drawLine(QPointF(10.5, 15.5), QPointF(16.5, 9));
  } else if (name == QLatin1String("error")) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    // The brush is set only after the ring is drawn, so the dot is filled and the ring stays
    // hollow.
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 16.5), 0.6, 0.6);
  } else if (name == QLatin1String("close")) {
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
  } else if (name == QLatin1String("settings")) {
    p.drawEllipse(QPointF(12, 12), 3, 3);
    for (int i = 0; i < 8; ++i) {
      // Each spoke starts from the unturned grid. Without the save and restore the turns would add
      // up (0, 45, 135 degrees) and the centre would wander off.
      p.save();
      p.translate(12, 12);
      p.rotate(i * 45);
      p.drawLine(QPointF(0, -6.5), QPointF(0, -9));
      p.restore();
    }
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
  } else if (name == QLatin1String("more")) {
    p.setBrush(color);
    for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 1.2, 1.2);
  } else if (name == QLatin1String("pin")) {
    QPainterPath head;
    head.moveTo(9, 4);
    head.lineTo(15, 4);
    head.lineTo(14, 10);
    head.lineTo(17, 14);
    head.lineTo(7, 14);
    head.lineTo(10, 10);
    head.closeSubpath();
    p.setBrush(color);
    p.drawPath(head);
    p.drawLine(QPointF(12, 14), QPointF(12, 20.5));
  } else if (name == QLatin1String("bell_off")) {
    QPainterPath path;
    path.moveTo(6, 17);
    path.lineTo(6, 11);
    path.cubicTo(6, 7, 8.5, 4.5, 12, 4.5);
    path.cubicTo(15.5, 4.5, 18, 7, 18, 11);
    path.lineTo(18, 17);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
  } else if (name == QLatin1String("copy")) {
    p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
    p.drawRoundedRect(QRectF(4, 4, 12, 12), 2, 2);
  }
  // Undoes the scale, pen and brush set above, so a caller can go on painting with its own
  // settings.
  p.restore();
}

HeaderAction::HeaderAction(const QString& glyph, const QString& accessibleName, IntNotifier* counter,
                           QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _name(accessibleName) {
  setFixedSize(40, 40);
  setCursor(Qt::PointingHandCursor);
  setToolTip(accessibleName);
  // Without a counter _count stays 0 and no badge shows. The current value is read here because
  // the signal tells only of later changes; with the button as context, the connection ends when
  // the button is destroyed.
  if (counter) {
    _count = counter->value();
    QObject::connect(counter, &IntNotifier::changed, this, [this](int v) {
      _count = v;
      refreshName();
      update();
    });
  }
  refreshName();
}

// The badge is part of the name: "New Friends, 2".
void HeaderAction::refreshName() {
  const QString badge = badgeText();
  const QString name = badge.isEmpty() ? _name : _name + QStringLiteral(", ") + badge;
  // Different counts can share a badge: going from 120 to 121 leaves "99+", and the name is not
  // set again.
  if (accessibleName() != name) setAccessibleName(name);
}

// The zr:: is needed: inside the class the bare name would find this method, which takes no count.
QString HeaderAction::badgeText() const { return zr::badgeText(_count); }

void HeaderAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(underMouse() ? argb(ZrColors::surfaceHigh) : argb(ZrColors::surface));
  p.drawEllipse(QRectF(3, 5, 32, 32));
  // Both the disc and the glyph are centred on (19, 21), a little low and left in the 40 pixel
  // button, which leaves the top right corner to the badge.
  HomeGlyph::paint(p, _glyph, QRectF(10, 12, 18, 18), argb(ZrColors::text));
  const QString badge = badgeText();
  if (badge.isEmpty()) return;
  const QFont f = ZrText::mono(12, {.weight = 700}).font();
  p.setFont(f);
  // At least 18 wide, so one digit still gets a round badge. Text 24 pixels wide gives 32, and the
  // pill then runs from x = 8 to the right edge at 40.
  const int w = std::max(18, QFontMetrics(f).horizontalAdvance(badge) + 8);
  const QRectF pill(width() - w, 0, w, 17);
  p.setBrush(QColor::fromRgba(ZrColors::down));
  p.drawRoundedRect(pill, 8.5, 8.5);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, badge);
}

QColor chatAvatarColor(const QString& name) {
  static const QRgb colours[] = {ZrColors::accentLight, ZrColors::cyan, ZrColors::up, ZrColors::warning};
  quint32 h = 0;
  // The mask keeps 31 bits; unsigned overflow wraps, so those bits stay exact. "Ab" gives 65, then
  // 65 * 31 + 98 = 2113, and 2113 % 4 = 1 picks cyan. An empty name stays at 0 and gets the first
  // colour. Reordering the table would recolour names.
  for (QChar c : name) h = (h * 31u + c.unicode()) & 0x7FFFFFFFu;
  return QColor::fromRgba(colours[h % 4]);
}

QString _fmtCount(qint64 count) { return groupThousands(QString::number(count)); }

namespace {

class GlyphField : public QLineEdit {
 public:
  // The glyph covers x from 10 to 28, so the text margin of 30 keeps typed text clear of it.
  GlyphField(const QString& glyph) : _glyph(glyph) { setTextMargins(30, 0, 8, 0); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The field paints first: its style sheet background would otherwise cover the glyph.
    QLineEdit::paintEvent(e);
    QPainter p(this);
    HomeGlyph::paint(p, _glyph, QRectF(10, (height() - 18) / 2.0, 18, 18), argb(ZrColors::textSecondary));
  }

 private:
  QString _glyph;
};

}  // namespace

// The field comes back without a parent; the caller's layout or parent has to take it over.
QLineEdit* makeChatField(const QString& hint, const QString& glyph) {
  auto* field = new GlyphField(glyph);
  field->setPlaceholderText(hint);
  field->setAccessibleName(hint);
  field->setFixedHeight(40);
  field->setFont(ZrText::sans({.size = 14}).font());
  // The border is 1px with and without focus, so only its colour changes and the text does not
  // shift.
  field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid "
                                      "rgba(43,46,58,128);border-radius:10px;padding-left:4px;}"
                                      "QLineEdit:focus{border:1px solid %3;}")
                                      .arg(cssColor(ZrColors::surface),
                                           cssColor(ZrColors::text),
                                           cssColor(ZrColors::accent)));
  return field;
}

}  // namespace zr
