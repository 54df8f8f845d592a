/*
 * Draws a one-line header by hand: the mark, the title, and a trailing note at the right edge.
 * sizeHint() and paintEvent() share the style functions, the insets and markWidth(), so what is
 * measured matches what is drawn. In a narrow widget the note is placed first and the title is
 * elided into what remains.
 */
#include "ui/zr_section_header.h"

#include "ui/text_styles.h"
#include "ui/zr_glow_dot.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zr {

namespace {
ZrTextStyle titleStyle() { return ZrText::sans({.size = 12, .weight = 600}); }
ZrTextStyle trailingStyle(const QColor& c) { return ZrText::mono(12, {.color = c}); }
}  // namespace

ZrSectionHeader::ZrSectionHeader(const QString& title, Options options, QWidget* parent)
    : QWidget(parent), _title(title), _options(std::move(options)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(_title);
}

void ZrSectionHeader::setTrailing(const QString& trailing) {
  _options.trailing = trailing;
  // The note's width is part of sizeHint(), so the layout is told as well as the painter.
  updateGeometry();
  update();
}

qreal ZrSectionHeader::markWidth() const { return _options.icon.isNull() ? kDotSize : kIconSize; }

QSize ZrSectionHeader::sizeHint() const {
  const QFontMetricsF title(titleStyle().font());
  const QFontMetricsF trailing(trailingStyle(_options.trailingColor).font());
  // With the dot this is 4 + 6 + 6 = 16 plus the title. A title of 80.4 gives 96.4, rounded up to
  // 97; a note of 30 adds 36.
  qreal w = 2 * kInset + markWidth() + kGap + title.horizontalAdvance(_title);
  if (!_options.trailing.isEmpty()) w += kGap + trailing.horizontalAdvance(_options.trailing);
  const qreal h = std::max({markWidth(), title.height(), trailing.height()});
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize ZrSectionHeader::minimumSizeHint() const {
  // Both texts can be elided, so the width covers only the insets, the mark and one gap: 16 with
  // the dot, 25 with an icon.
  return QSize(2 * kInset + int(markWidth()) + kGap, sizeHint().height());
}

void ZrSectionHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = QRectF(rect()).adjusted(kInset, 0, -kInset, 0);
  const qreal cy = area.center().y();
  const QColor accent = argb(ZrColors::accent);

  if (_options.icon.isNull()) {
    ZrGlowDot::paint(p, QPointF(area.left() + kDotSize / 2.0, cy), kDotSize, accent);
  } else {
    // The icon in the accent colour, whatever colour it was drawn in.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels to stay sharp: at a ratio of 1.5, 22.5 is rounded up to 23.
    const int px = int(std::ceil(kIconSize * dpr));
    QImage tinted(px, px, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the image is drawn onto the widget.
      QPainter ip(&tinted);
      _options.icon.paint(&ip, QRect(0, 0, px, px));
      // SourceIn keeps the icon's alpha and replaces its colour, so the fill shows only where the
      // icon was drawn.
      ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
      ip.fillRect(tinted.rect(), accent);
    }
    // Set after the tinting, which works in raw pixels; from here the image counts as about 15
    // logical pixels.
    tinted.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(area.left(), cy - kIconSize / 2.0), tinted);
  }

  const qreal textLeft = area.left() + markWidth() + kGap;
  qreal textRight = area.right();
  if (!_options.trailing.isEmpty()) {
    const ZrTextStyle ts = trailingStyle(_options.trailingColor);
    const QFont f = ts.font();
    const QFontMetricsF fm(f);
    // A long note may take all the space after the mark, but never runs over it.
    const qreal tw = std::min(fm.horizontalAdvance(_options.trailing), area.right() - textLeft);
    const QRectF r(area.right() - tw, 0, tw, height());
    p.setFont(f);
    p.setPen(ts.color);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(_options.trailing, Qt::ElideRight, tw));
    textRight = r.left() - kGap;
  }
  const ZrTextStyle ts = titleStyle();
  const QFont f = ts.font();
  const QFontMetricsF fm(f);
  // In a 200 pixel widget with a dot and a note of 50, the title runs from 14 to 142, so 128
  // remain. A note that fills the row would make this -6, hence the floor of 0.
  const qreal avail = std::max<qreal>(0, textRight - textLeft);
  p.setFont(f);
  p.setPen(ts.color);
  p.drawText(QRectF(textLeft, 0, avail, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             fm.elidedText(_title, Qt::ElideRight, avail));
}

}  // namespace zr
