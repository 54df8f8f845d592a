// A layout that lines its items up left to right and starts a new line when
// the next one would pass the right edge; its height follows its width.
#pragma once

#include <QLayout>
#include <QList>

namespace zr {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 6, int vSpacing = 6);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int lay(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> _items;
  int _hSpacing;
  int _vSpacing;
};

}  // namespace zr
