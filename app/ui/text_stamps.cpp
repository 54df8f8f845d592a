/*
 * Lays a text out on first use and keeps the result by slot and text, so later paints only
 * position it. Drawing and measuring share one lookup and fall back to the painter or the font
 * metrics when it gives null. The pointer it returns holds only until the next lookup, which may
 * clear the slot.
 */
#include "ui/text_stamps.h"

#include <QPainter>
#include <QStyle>
#include <QTextLine>

namespace zr {

namespace {

// Texts drawText changes before laying them out (line breaks, tabs, length
// variants) go to drawText itself.
bool plainLine(const QString& text) {
  for (QChar c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(ushort(0x9c)) || c == QChar::LineSeparator)
      return false;
  return true;
}

}  // namespace

const TextStamps::Stamp* TextStamps::stamp(QPainter& p, int slot, const QString& text, const QFont& font) {
  if (slot < 0 || !plainLine(text)) return nullptr;
  if (slot >= int(_slots.size())) _slots.resize(slot + 1);
  Slot& s = _slots[slot];
  // A slot keeps layouts of one font at a time; alternating fonts in one slot would rebuild them
  // at every call.
  if (!(s.font == font)) {
    s.font = font;
    s.stamps.clear();
  }
  std::shared_ptr<Stamp>& entry = s.stamps[text];
  if (entry && entry->direction == p.layoutDirection()) return entry.get();
  // The lookup above has already inserted an empty entry, so with a capacity of 256 the 257th text
  // clears the slot. That leaves the reference dangling, hence the fresh call.
  if (s.stamps.size() > _capacity) {
    s.stamps.clear();
    return stamp(p, slot, text, font);
  }
  // The layout drawText makes of one unwrapped line.
  auto made = std::make_shared<Stamp>();
  made->direction = p.layoutDirection();
  made->layout.setText(text);
  made->layout.setFont(p.device() ? QFont(font, p.device()) : font);
  QTextOption option;
  option.setTextDirection(made->direction);
  made->layout.setTextOption(option);
  made->layout.beginLayout();
  QTextLine line = made->layout.createLine();
  if (line.isValid()) {
    // Wide enough that the text does not wrap.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    made->height = line.ascent() + line.descent();  // unrounded, as drawText centres by
    made->advance = line.horizontalAdvance();
    made->natural = line.naturalTextWidth();
  }
  made->layout.endLayout();
  entry = made;
  return entry.get();
}

void TextStamps::draw(QPainter& p, int slot, const QRectF& box, int flags, const QString& text,
                      const QFont& font) {
  // Bottom alignment is left to drawText (not drawn from kept layouts).
  const Stamp* s = (flags & Qt::AlignBottom) ? nullptr : stamp(p, slot, text, font);
  if (!s || s->layout.lineCount() != 1) {
    p.setFont(font);
    p.drawText(box, flags, text);
    return;
  }
  p.setFont(font);
  // The offsets drawText gives a single line.
  qreal y = 0;
  if (flags & Qt::AlignVCenter)
    y = (box.height() - s->height) / 2;
  // Swaps left and right for right-to-left painters unless the flags ask for absolute alignment.
  const Qt::Alignment h = QStyle::visualAlignment(p.layoutDirection(), Qt::Alignment(flags));
  qreal xBounds = 0;
  qreal x = 0;
  // In a box 100 wide, a text with advance 40 and natural width 38 is drawn at 60, while its
  // clipping bounds start at 62.
  if (h & Qt::AlignRight) {
    xBounds = box.width() - s->natural;
    x = box.width() - s->advance;
  } else if (h & Qt::AlignHCenter) {
    xBounds = (box.width() - s->natural) / 2;
    x = (box.width() - s->advance) / 2;
  }
  const QRectF bounds(box.x() + xBounds, box.y() + y, s->natural, s->height);
  const bool clip = !(flags & Qt::TextDontClip) && !box.contains(bounds);
  if (clip) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
  }
  s->layout.lineAt(0).draw(&p, QPointF(box.x() + x, box.y() + y));
  if (clip) p.restore();
}

qreal TextStamps::advance(QPainter& p, int slot, const QString& text, const QFont& font) {
  const Stamp* s = stamp(p, slot, text, font);
  return s ? s->advance : QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace zr
