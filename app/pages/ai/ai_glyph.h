// Small line glyphs of the AI screens (lock, sparkle, robot, bolt, send,
// stop, share, close), painted in one colour.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zr {

class AiGlyph : public QWidget {
  Q_OBJECT

 public:
  AiGlyph(QString name, int size, QColor color, QWidget* parent = nullptr);
  QString name() const { return _name; }
  QColor color() const { return _color; }
  void set(const QString& name, const QColor& color);
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString _name;
  QColor _color;
};

}  // namespace zr
