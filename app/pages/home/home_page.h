// The mobile shell's first tab: the six market screens under sub-tabs. A
// screen is created on its first visit and lives as long as the page.
#pragma once

#include "ui/zr_accessible.h"

#include <QSet>
#include <QWidget>

class QStackedWidget;

namespace zr {

class HomeTabBar;

class HomePage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTabCount = 6;
  static constexpr int kCompactBelow = 430;

  explicit HomePage(QWidget* parent = nullptr);

  int selected() const { return _selected; }
  const QSet<int>& visited() const { return _visited; }
  void select(int index);
  // The screen of a sub-tab, or null while it has not been visited.
  QWidget* screen(int index) const;
  HomeTabBar* tabBar() const { return _bar; }
  // The screen class of each sub-tab.
  static QString screenName(int index);

 private:
  int _selected = 0;
  QSet<int> _visited{0};
  HomeTabBar* _bar;
  QStackedWidget* _places;
  QList<QWidget*> _screens;
};

// The scrolling row of sub-tab labels.
class HomeTabBar : public QWidget, public ZrAccessibleTabs {
  Q_OBJECT

 public:
  explicit HomeTabBar(QWidget* parent = nullptr);
  void setSelected(int index);
  int selected() const { return _selected; }
  bool compact() const { return width() < HomePage::kCompactBelow; }
  QString label(int index) const;
  QRect labelRect(int index) const;

  // Its tabs to assistive technology; pressing one taps it.
  int accessibleTabCount() const override { return HomePage::kTabCount; }
  QString accessibleTabLabel(int index) const override { return label(index); }
  QRect accessibleTabRect(int index) const override { return labelRect(index); }
  int accessibleCurrentTab() const override { return _selected; }
  void accessiblePressTab(int index) override { emit tapped(index); }

 signals:
  void tapped(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  QSize sizeHint() const override;

 private:
  QList<QRect> layoutLabels() const;
  int _selected = 0;
  int _scroll = 0;
};

}  // namespace zr
