/*
 * Hosts the six market screens in a stack of places, one of them visible, under a bar of
 * self-painted labels. A tap on a label, or a press through assistive technology, emits tapped,
 * which select() turns into a switch of place and a new highlight in the bar. The first screen is
 * built with the page; the others start as empty widgets that select() swaps for the real screen
 * on the first visit. The bar keeps its own selection and scroll offset, and its painting, hit
 * testing and scrolling share the rectangles of layoutLabels().
 */
#include "pages/home/home_page.h"

#include "ui/text_styles.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "frame/routes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zr {

namespace {
// These keys and the screen names below run in the same tab order; a reordering has to be made in
// both arrays.
constexpr const char* kLabelKeys[HomePage::kTabCount] = {
    "home_tab_overview", "home_tab_market", "home_tab_terminal",
    "home_tab_liquidation", "home_tab_whale", "home_tab_funding"};
constexpr const char* kScreens[HomePage::kTabCount] = {
    "HomeOverviewPage", "HomeMarketPage", "HomeTerminalPage",
    "HomeLiquidationPage", "HomeWhalePage", "HomeFundingPage"};
constexpr int kBarHeight = 44;
}  // namespace

QString HomePage::screenName(int index) {
  if (index < 0 || index >= kTabCount) return {};
  return QString::fromLatin1(kScreens[index]);
}

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HomePage"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  _bar = new HomeTabBar(this);
  connect(_bar, &HomeTabBar::tapped, this, &HomePage::select);
  col->addWidget(_bar);
  _places = new QStackedWidget(this);
  for (int i = 0; i < kTabCount; ++i) {
    // Place 0 is built at once because the page opens on it without a call to select().
    QWidget* place = i == 0 ? Routes::build(screenName(0)) : new QWidget;  // empty until visited
    _screens << (i == 0 ? place : nullptr);
    _places->addWidget(place);
  }
  col->addWidget(_places, 1);
}

void HomePage::select(int index) {
  if (index < 0 || index >= kTabCount) return;
  _selected = index;
  _visited.insert(index);
  if (!_screens[index]) {
    QWidget* screen = Routes::build(screenName(index));
    QWidget* empty = _places->widget(index);
    _places->insertWidget(index, screen);
    // The insertion pushed the empty widget to index + 1. removeWidget() takes it out of the stack
    // without deleting it, hence the delete that follows.
    _places->removeWidget(empty);
    delete empty;
    _screens[index] = screen;
  }
  _places->setCurrentIndex(index);
  _bar->setSelected(index);
}

QWidget* HomePage::screen(int index) const { return _screens.value(index); }

// ---------------------------------------------------------------------------

HomeTabBar::HomeTabBar(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setObjectName(QStringLiteral("HomeTabBar"));
  setFixedHeight(kBarHeight);
  setCursor(Qt::PointingHandCursor);
}

QSize HomeTabBar::sizeHint() const { return {HomePage::kCompactBelow, kBarHeight}; }

QString HomeTabBar::label(int index) const {
  return zr::tr(QString::fromLatin1(kLabelKeys[index]));
}

void HomeTabBar::setSelected(int index) {
  _selected = index;
  update();
}

QList<QRect> HomeTabBar::layoutLabels() const {
  const bool isCompact = compact();
  const int gap = isCompact ? 14 : 24;
  const int pad = isCompact ? 10 : 14;
  QList<int> widths;
  int total = 0;
  for (int i = 0; i < HomePage::kTabCount; ++i) {
    // Widths are measured in the bold weight of the selected label, so a change of selection does
    // not shift its neighbours.
    const QFont f = ZrText::sans({.size = 14, .weight = 700}).font();
    widths << QFontMetrics(f).horizontalAdvance(label(i));
    total += widths.last();
  }
  total += gap * (HomePage::kTabCount - 1);
  // Compact: the row takes only its own width from the left end; otherwise
  // it spans the bar with the labels centred.
  int x = isCompact ? pad : qMax(pad, (width() - total) / 2);
  // Scrolling moves the rectangles themselves, so taps land on what is painted.
  x -= _scroll;
  QList<QRect> rects;
  for (int w : widths) {
    rects << QRect(x, 0, w, height());
    x += w + gap;
  }
  return rects;
}

QRect HomeTabBar::labelRect(int index) const { return layoutLabels().value(index); }

void HomeTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QList<QRect> rects = layoutLabels();
  for (int i = 0; i < rects.size(); ++i) {
    const bool sel = i == _selected;
    p.setFont(ZrText::sans({.size = 14, .weight = sel ? 700 : 400}).font());
    p.setPen(sel ? QColor(Qt::white) : argb(ZrColors::textSecondary));
    p.drawText(rects[i], Qt::AlignCenter, label(i));
    if (sel)
      p.fillRect(QRect(rects[i].center().x() - 13, height() - 6, 28, 2), argb(ZrColors::accent));
  }
}

void HomeTabBar::mouseReleaseEvent(QMouseEvent* event) {
  const QList<QRect> rects = layoutLabels();
  // Each label also answers 6 pixels to either side. The narrowest gap is 14, so neighbouring
  // areas do not overlap.
  for (int i = 0; i < rects.size(); ++i)
    if (rects[i].adjusted(-6, 0, 6, 0).contains(event->position().toPoint())) {
      emit tapped(i);
      return;
    }
}

void HomeTabBar::wheelEvent(QWheelEvent* event) {
  // Horizontal scrolling when the labels are wider than the bar.
  const QList<QRect> rects = layoutLabels();
  // Adding _scroll back gives the content's unscrolled end. Content 500 wide in a 400 wide bar
  // allows a scroll of 100.
  const int content = rects.last().right() + _scroll + 14;
  const int maxScroll = qMax(0, content - width());
  const int delta = event->angleDelta().x() ? event->angleDelta().x() : event->angleDelta().y();
  // A usual wheel notch of 120 moves the row by 30 pixels, held between 0 and the maximum.
  _scroll = qBound(0, _scroll - delta / 4, maxScroll);
  update();
}

}  // namespace zr
