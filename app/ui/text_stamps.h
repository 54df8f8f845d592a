// Single lines of text laid out once and drawn many times. A painted view
// that redraws the same texts frame after frame (prices, sizes, names) keeps
// their layouts here instead of shaping every text again on every paint.
// Each slot holds the texts of one font; a text is drawn exactly as
// QPainter::drawText(box, flags, text) draws a single line.
#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace zr {

class TextStamps {
 public:
  // `capacity`: texts kept per slot; a slot that outgrows it starts afresh.
  explicit TextStamps(int capacity = 256) : _capacity(capacity) {}

  // Draws `text` in `font` (the painter's font and pen are left as drawn)
  // with the horizontal and vertical alignment of `flags`, clipped to `box`
  // where it does not fit, as drawText does.
  void draw(QPainter& p, int slot, const QRectF& box, int flags, const QString& text, const QFont& font);
  // The advance of `text` in `font`, as the line draws it.
  qreal advance(QPainter& p, int slot, const QString& text, const QFont& font);

 private:
  struct Stamp {
    QTextLayout layout;
    qreal height = 0;   // of the line
    qreal advance = 0;  // horizontal advance of the line
    qreal natural = 0;  // natural text width (the bounds drawText clips by)
    Qt::LayoutDirection direction = Qt::LeftToRight;
  };
  struct Slot {
    QFont font;
    QHash<QString, std::shared_ptr<Stamp>> stamps;
  };
  const Stamp* stamp(QPainter& p, int slot, const QString& text, const QFont& font);

  int _capacity;
  std::vector<Slot> _slots;
};

}  // namespace zr
