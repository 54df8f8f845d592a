/*
 * Draws the community icons as vector shapes and offers them as a plain glyph and as a button.
 * Both go through paintCmGlyph(), so a glyph name gives the same picture in either. The button
 * also derives its accessible name from its glyph and count, and renews it when one of them or the
 * language changes. Its size hint and its painting share one layout: padding, glyph, gap, count. A
 * small helper at the end shows the message that follows a submission.
 */
#include "pages/community/community_ui.h"

#include "core/l10n.h"
#include "core/tr.h"
#include "ui/toast.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zr {

// Shapes are written in a unit square, with (0, 0) at the top left and (1, 1) at the bottom right,
// and at() scales them to the box. A name that matches no branch draws nothing. The outer save()
// and restore() give the caller back its own pen, brush and render hints.
void paintCmGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The glyph uses the largest square centred in the box, so it is never stretched. A 40 by 20 box
  // at the origin gives s = 20 and a square from x = 10 to 30, where at(0.5, 0.86) is the point
  // (20, 17.2).
  const qreal s = std::min(box.width(), box.height());
  const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * s, b.top() + y * s); };
  // The stroke grows with the glyph but never falls below 1.3: size 26 gives 2, while size 13
  // would give 1 and is raised to 1.3.
  QPen pen(color, std::max(1.3, s / 13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The prefix test lets the outlined and the filled heart share one path; only the ending decides
  // whether the brush is set. The bookmark works the same way.
  if (name.startsWith(QLatin1String("heart"))) {
    QPainterPath h;
    // The path climbs the left side from the bottom tip to the notch at (0.5, 0.3) and comes down
    // the right. The two sides mirror each other: matching x values add up to 1, such as 0.18 and
    // 0.82, so a change on one side needs its twin on the other.
    h.moveTo(at(0.5, 0.86));
    h.cubicTo(at(0.1, 0.6), at(0.02, 0.35), at(0.18, 0.2));
    h.cubicTo(at(0.32, 0.08), at(0.47, 0.16), at(0.5, 0.3));
    h.cubicTo(at(0.53, 0.16), at(0.68, 0.08), at(0.82, 0.2));
    h.cubicTo(at(0.98, 0.35), at(0.9, 0.6), at(0.5, 0.86));
    if (name.endsWith(QLatin1String("filled"))) p.setBrush(color);
    p.drawPath(h);
  } else if (name == QLatin1String("comment")) {
    QPainterPath c;
    c.addRoundedRect(QRectF(at(0.12, 0.16), at(0.88, 0.68)), s * 0.12, s * 0.12);
    p.drawPath(c);
    p.drawLine(at(0.32, 0.68), at(0.26, 0.86));
    p.drawLine(at(0.26, 0.86), at(0.48, 0.68));
  } else if (name.startsWith(QLatin1String("bookmark"))) {
    QPolygonF m{at(0.26, 0.12), at(0.74, 0.12), at(0.74, 0.88), at(0.5, 0.7), at(0.26, 0.88)};
    if (name.endsWith(QLatin1String("filled"))) p.setBrush(color);
    p.drawPolygon(m);
  } else if (name == QLatin1String("bell")) {
    QPainterPath bl;
    bl.moveTo(at(0.2, 0.72));
    bl.lineTo(at(0.26, 0.62));
    bl.lineTo(at(0.26, 0.42));
    bl.cubicTo(at(0.26, 0.2), at(0.74, 0.2), at(0.74, 0.42));
    bl.lineTo(at(0.74, 0.62));
    bl.lineTo(at(0.8, 0.72));
    bl.closeSubpath();
    p.drawPath(bl);
    p.drawLine(at(0.44, 0.84), at(0.56, 0.84));
    p.drawLine(at(0.5, 0.14), at(0.5, 0.2));
  } else if (name == QLatin1String("search")) {
    // The circle has its centre at 0.4 and a radius of 0.24, so on the diagonal it ends near 0.57.
    // The handle starts just outside, at 0.6, and the round pen cap closes the gap.
    p.drawEllipse(QRectF(at(0.16, 0.16), at(0.64, 0.64)));
    p.drawLine(at(0.6, 0.6), at(0.84, 0.84));
  } else if (name == QLatin1String("support")) {
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so 0 and 180 *
    // 16 give the upper half of the ellipse.
    p.drawArc(QRectF(at(0.18, 0.14), at(0.82, 0.78)), 0, 180 * 16);
    p.drawRoundedRect(QRectF(at(0.14, 0.46), at(0.28, 0.7)), 2, 2);
    p.drawRoundedRect(QRectF(at(0.72, 0.46), at(0.86, 0.7)), 2, 2);
    p.drawLine(at(0.79, 0.7), at(0.6, 0.86));
  } else if (name == QLatin1String("megaphone")) {
    QPolygonF m{at(0.14, 0.4), at(0.36, 0.4), at(0.8, 0.18), at(0.8, 0.78), at(0.36, 0.58), at(0.14, 0.58)};
    p.drawPolygon(m);
    p.drawLine(at(0.3, 0.58), at(0.38, 0.84));
  } else if (name == QLatin1String("hash")) {
    p.drawLine(at(0.38, 0.14), at(0.3, 0.86));
    p.drawLine(at(0.7, 0.14), at(0.62, 0.86));
    p.drawLine(at(0.16, 0.36), at(0.86, 0.36));
    p.drawLine(at(0.14, 0.64), at(0.84, 0.64));
  } else if (name == QLatin1String("notepad")) {
    p.drawRoundedRect(QRectF(at(0.22, 0.12), at(0.78, 0.88)), 2, 2);
    for (const qreal y : {0.34, 0.5, 0.66}) p.drawLine(at(0.34, y), at(0.66, y));
  } else if (name == QLatin1String("flag")) {
    p.drawLine(at(0.24, 0.12), at(0.24, 0.9));
    QPolygonF f{at(0.24, 0.16), at(0.78, 0.16), at(0.66, 0.34), at(0.78, 0.52), at(0.24, 0.52)};
    p.drawPolygon(f);
  } else if (name == QLatin1String("pen")) {
    p.drawLine(at(0.2, 0.8), at(0.7, 0.3));
    p.drawLine(at(0.7, 0.3), at(0.8, 0.2));
    p.drawLine(at(0.2, 0.8), at(0.18, 0.84));
    p.drawLine(at(0.62, 0.22), at(0.78, 0.38));
  } else if (name == QLatin1String("image")) {
    p.drawRoundedRect(QRectF(at(0.12, 0.18), at(0.88, 0.82)), 2, 2);
    p.drawPolyline(QPolygonF{at(0.16, 0.76), at(0.4, 0.5), at(0.56, 0.64), at(0.68, 0.54), at(0.86, 0.74)});
    p.drawEllipse(at(0.66, 0.34), s * 0.06, s * 0.06);
  } else if (name == QLatin1String("send")) {
    p.setBrush(color);
    p.drawPolygon(QPolygonF{at(0.14, 0.18), at(0.88, 0.5), at(0.14, 0.82), at(0.24, 0.5)});
  } else if (name == QLatin1String("explore")) {
    // The ring is drawn before the brush is set, which keeps it hollow while the needle is filled.
    p.drawEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
    p.setBrush(color);
    p.drawPolygon(QPolygonF{at(0.66, 0.34), at(0.56, 0.56), at(0.34, 0.66), at(0.44, 0.44)});
  } else if (name == QLatin1String("chevron")) {
    p.drawPolyline(QPolygonF{at(0.4, 0.24), at(0.64, 0.5), at(0.4, 0.76)});
  } else if (name == QLatin1String("more")) {
    p.setBrush(color);
    for (const qreal y : {0.24, 0.5, 0.76}) p.drawEllipse(at(0.5, y), s * 0.06, s * 0.06);
  } else if (name == QLatin1String("gavel")) {
    // The head and handle are drawn upright around a moved origin and turned together by 45
    // degrees. The inner restore() must come before the base line, which would otherwise be turned
    // as well.
    p.save();
    p.translate(at(0.44, 0.38));
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-s * 0.24, -s * 0.1, s * 0.48, s * 0.2), 2, 2);
    p.drawLine(QPointF(0, s * 0.1), QPointF(0, s * 0.5));
    p.restore();
    p.drawLine(at(0.16, 0.88), at(0.6, 0.88));
  } else if (name == QLatin1String("person_add")) {
    p.drawEllipse(QRectF(at(0.2, 0.14), at(0.52, 0.46)));
    // The rectangle reaches down to 1.12, outside the unit square, but only its upper half is
    // drawn, from 0.56 to 0.84, so the shoulders stay inside.
    p.drawArc(QRectF(at(0.08, 0.56), at(0.64, 1.12)), 0, 180 * 16);
    p.drawLine(at(0.66, 0.42), at(0.94, 0.42));
    p.drawLine(at(0.8, 0.28), at(0.8, 0.56));
  } else if (name == QLatin1String("verified")) {
    QPolygonF star;
    // Sixteen points, 22.5 degrees apart, alternate between radius 0.42 and 0.34 and form a badge
    // with eight tips. Point 0 is (0.92, 0.5), and point 1 lies closer to the centre.
    for (int i = 0; i < 16; ++i) {
      const qreal a = 3.14159265358979 * 2 * i / 16;
      const qreal r = (i % 2 ? 0.34 : 0.42);
      star << at(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
    }
    p.drawPolygon(star);
    p.drawPolyline(QPolygonF{at(0.34, 0.5), at(0.46, 0.62), at(0.68, 0.4)});
  } else if (name == QLatin1String("group")) {
    p.drawEllipse(QRectF(at(0.3, 0.14), at(0.56, 0.4)));
    p.drawArc(QRectF(at(0.2, 0.5), at(0.66, 0.96)), 0, 180 * 16);
    p.drawEllipse(QRectF(at(0.6, 0.22), at(0.8, 0.42)));
    p.drawArc(QRectF(at(0.56, 0.52), at(0.94, 0.9)), 0, 180 * 16);
  } else if (name == QLatin1String("delete")) {
    p.drawLine(at(0.18, 0.26), at(0.82, 0.26));
    p.drawLine(at(0.4, 0.14), at(0.6, 0.14));
    p.drawPolyline(QPolygonF{at(0.26, 0.26), at(0.3, 0.86), at(0.7, 0.86), at(0.74, 0.26)});
    p.drawLine(at(0.43, 0.4), at(0.43, 0.72));
    p.drawLine(at(0.57, 0.4), at(0.57, 0.72));
  } else if (name == QLatin1String("back")) {
    p.drawPolyline(QPolygonF{at(0.6, 0.22), at(0.32, 0.5), at(0.6, 0.78)});
  }
  p.restore();
}

CmGlyph::CmGlyph(const QString& name, int size, QColor color, QWidget* parent)
    : ZrGlyph(&paintCmGlyph, name, size, std::move(color), parent) {
}

CmGlyphButton::CmGlyphButton(const QString& glyph, int glyphSize, QColor color, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _color(color), _glyphSize(glyphSize) {
  setCursor(Qt::PointingHandCursor);
  // The Tab key can reach the button, but a click does not move the focus to it, so a text field
  // being typed in keeps its focus.
  setFocusPolicy(Qt::TabFocus);
  refreshName();
  connect(&L10n::instance(), &L10n::changed, this, [this] { refreshName(); });
}

void CmGlyphButton::setGlyph(const QString& glyph, QColor color) {
  _glyph = glyph;
  _color = color;
  refreshName();
  update();
}

// The count is stored as the button's own text, so Qt repaints the button and asks for its size
// hint again, and refreshName() can add the count to the spoken name.
void CmGlyphButton::setCount(const QString& count) {
  QAbstractButton::setText(count);
  refreshName();
}

// A glyph without an entry leaves the accessible name as it is. With an entry, the name is the
// translated word plus the count, if there is one: a word "Liked" and a count "5" give "Liked, 5".
void CmGlyphButton::refreshName() {
  // The word of each glyph that acts the same on every screen; a filled
  // heart or bookmark is the state after the tap.
  static const QHash<QString, QString> words{
      {QStringLiteral("heart"), QStringLiteral("a11y_like")},
      {QStringLiteral("heart_filled"), QStringLiteral("a11y_liked")},
      {QStringLiteral("bookmark"), QStringLiteral("a11y_bookmark")},
      {QStringLiteral("bookmark_filled"), QStringLiteral("a11y_bookmarked")},
      {QStringLiteral("comment"), QStringLiteral("cm_comments")},
      {QStringLiteral("back"), QStringLiteral("a11y_back")},
      {QStringLiteral("send"), QStringLiteral("a11y_send")},
      {QStringLiteral("flag"), QStringLiteral("cm_report")},
      {QStringLiteral("search"), QStringLiteral("cm_search")},
      {QStringLiteral("delete"), QStringLiteral("delete")},
      {QStringLiteral("more"), QStringLiteral("a11y_more")}};
  const auto word = words.constFind(_glyph);
  if (word == words.cend()) return;  // the screen names it
  // The table holds translation keys, not finished words, so it can be static and still follow a
  // change of language.
  QString name = zr::tr(*word);
  if (!text().isEmpty()) name += QStringLiteral(", ") + text();
  if (accessibleName() != name) setAccessibleName(name);
}

// A 20 pixel glyph asks for 36 by 36. A count 14 pixels wide adds its own width and a gap of 4,
// which makes 54 by 36.
QSize CmGlyphButton::sizeHint() const {
  const int pad = 8;
  int w = _glyphSize + pad * 2;
  if (!text().isEmpty()) w += fontMetrics().horizontalAdvance(text()) + 4;
  return QSize(w, _glyphSize + pad * 2);
}

// The padding and the gap must match sizeHint(). In the 54 pixel example the count starts at 8 +
// 20 + 4 = 32 and has 22 pixels left: its own 14 and the right padding of 8.
void CmGlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int pad = 8;
  // Being disabled fades only the glyph; the count keeps its secondary text colour.
  const QColor ink = isEnabled() ? _color : withOpacity(_color, 0.4);
  const int y = (height() - _glyphSize) / 2;
  paintCmGlyph(p, _glyph, QRectF(pad, y, _glyphSize, _glyphSize), ink);
  if (!text().isEmpty()) {
    p.setPen(argb(ZrColors::textSecondary));
    p.setFont(font());
    p.drawText(QRect(pad + _glyphSize + 4, 0, width() - pad - _glyphSize - 4, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}

// Sets only the background, the duration and the queueing; other options keep their defaults. The
// toast from showNotice() is passed on to the caller.
ZrToast* showSubmissionMessage(QWidget* screen, const QString& text) {
  NoticeOptions o;
  o.background = argb(kCmSubmissionBg);
  o.durationMs = 4000;
  o.queued = true;  // waits behind a message already shown
  return showNotice(screen, text, o);
}

}  // namespace zr
