#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zr {

// A small line icon drawn with the painter (dashboard, candles, grid, ...).
class ZrIcon : public QWidget {
  Q_OBJECT

 public:
  ZrIcon(QString name, int size, QColor color, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QString name() const { return _name; }
  static void paint(QPainter& p, const QString& name, const QRectF& box, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString _name;
  QColor _color;
};

}  // namespace zr
