// A small widget showing one named line glyph, drawn by a glyph painter (the
// app's icons, or an area's own glyph set) in one colour.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zr {

// A square glyph of `size` pixels that lets clicks through to what is under
// it; `painter` draws `name` in `color` into the box.
class ZrGlyph : public QWidget {
  Q_OBJECT

 public:
  using Painter = void (*)(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

  ZrGlyph(Painter painter, QString name, int size, QColor color, QWidget* parent = nullptr);
  QString name() const { return _name; }
  QColor color() const { return _color; }
  void set(const QString& name, const QColor& color);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Painter _painter;
  QString _name;
  QColor _color;
};

}  // namespace zr
