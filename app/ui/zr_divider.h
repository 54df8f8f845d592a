// A 1-pixel divider line in the theme's divider colour.
#pragma once

#include <QString>
#include <QWidget>

namespace zr {

class ZrDivider : public QWidget {
  Q_OBJECT

 public:
  explicit ZrDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A horizontal divider with an object name (lists find their dividers by it).
ZrDivider* makeDivider(const QString& objectName);

}  // namespace zr
