// Earn products and the user's team under one tab: a segmented switch over
// the two pages, both kept alive while the other is shown.
#pragma once

#include <QWidget>

class QAbstractButton;
class QStackedWidget;

namespace zr {

class FinanceTabsPage : public QWidget {
  Q_OBJECT

 public:
  explicit FinanceTabsPage(QWidget* parent = nullptr);

  int selected() const { return _selected; }
  void select(int index);
  // The page of a segment (0 products, 1 team); the team segment holds the
  // login gate while logged out.
  QWidget* page(int index) const;

 private:
  void styleSegments();
  void updateTeam();

  int _selected = 0;
  QAbstractButton* _segments[2] = {nullptr, nullptr};
  QStackedWidget* _stack = nullptr;
  QWidget* _products = nullptr;
  QWidget* _teamSlot = nullptr;
  QWidget* _team = nullptr;
  bool _teamLoggedIn = false;
};

void registerFinanceTabsPage();

}  // namespace zr
