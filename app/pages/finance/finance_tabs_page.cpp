/*
 * Builds a bar of two buttons over a stacked widget: products on page 0, a team slot on page 1.
 * The products page comes from the route table once, while the slot's content is replaced whenever
 * the login token appears or goes. A click runs select, which moves the index, the stack and the
 * button styles together so they cannot disagree. The constructor styles the buttons last, because
 * that needs both of them and the selected index.
 */
#include "pages/finance/finance_tabs_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "services/account/auth_store.h"
#include "ui/login_gate.h"
#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantMap>

namespace zr {

namespace {

// Paints only the backdrop and a one pixel line along the bottom edge; the buttons are children
// and lie over it.
class SegmentBar : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::background));
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(ZrColors::outlineVariant, 0.8));
  }
};

}  // namespace

FinanceTabsPage::FinanceTabsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FinanceTabsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new SegmentBar;
  bar->setObjectName(QStringLiteral("segmentBar"));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(16, 10, 16, 10);
  h->setSpacing(10);
  const QString labels[2] = {QStringLiteral("产品"), zr::tr(QStringLiteral("nav_team"))};
  for (int n = 0; n < 2; ++n) {
    auto* b = new QPushButton(labels[n]);
    b->setObjectName(n == 0 ? QStringLiteral("productsSegment") : QStringLiteral("teamSegment"));
    b->setAccessibleName(labels[n]);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    connect(b, &QPushButton::clicked, this, [this, n] { select(n); });
    _segments[n] = b;
    h->addWidget(b, 1);
  }
  column->addWidget(bar);
  _stack = new QStackedWidget;
  QVariantMap embedded;
  embedded.insert(QStringLiteral("embedded"), true);
  _products = Routes::build(QStringLiteral("ProductsPage"), embedded);
  _stack->addWidget(_products);
  _teamSlot = new QWidget;
  _teamSlot->setObjectName(QStringLiteral("teamSlot"));
  auto* slot = new QVBoxLayout(_teamSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  _stack->addWidget(_teamSlot);
  column->addWidget(_stack, 1);
  // Fills the slot once by hand, since the signal connected next reports later changes only.
  updateTeam();
  connect(&AuthStore::instance(), &AuthStore::changed, this, [this] { updateTeam(); });
  styleSegments();
}

// The current index, or one other than 0 and 1, changes nothing. Stack positions equal segment
// numbers because products was added before the team slot.
void FinanceTabsPage::select(int index) {
  if (index == _selected || index < 0 || index > 1) return;
  _selected = index;
  _stack->setCurrentIndex(index);
  styleSegments();
}

// The team pointer is replaced when the login state flips, so a caller should ask again rather
// than keep it.
QWidget* FinanceTabsPage::page(int index) const {
  return index == 0 ? _products : _team;
}

void FinanceTabsPage::styleSegments() {
  for (int n = 0; n < 2; ++n) {
    const bool on = n == _selected;
    _segments[n]->setFont(ZrText::sans({.size = 14, .weight = on ? 700 : 500}).font());
    _segments[n]->setStyleSheet(
        on ? QStringLiteral("QPushButton { color: white; background: rgba(46, 92, 255, 0.18);"
                            " border: 1px solid %1; border-radius: 8px; }").arg(cssColor(ZrColors::accent))
           : QStringLiteral("QPushButton { color: %1; background: transparent;"
                            " border: 1px solid %2; border-radius: 8px; }")
                            .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::outline)));
  }
}

// The team segment follows the session: the login gate while logged out, a
// team page built anew after each login.
void FinanceTabsPage::updateTeam() {
  const bool loggedIn = AuthStore::instance().token().has_value();
  // The store's signal may arrive without a login or logout; the present page then stays and keeps
  // its state. On the first call there is no page yet, so one is built even though both flags are
  // false.
  if (_team && loggedIn == _teamLoggedIn) return;
  if (_team) {
    _team->hide();
    // Deleted from the event loop, so code of the old page that may still be running can finish;
    // hiding it first keeps it from showing next to its successor.
    _team->deleteLater();
  }
  if (loggedIn) {
    QVariantMap embedded;
    embedded.insert(QStringLiteral("embedded"), true);
    _team = Routes::build(QStringLiteral("TeamPage"), embedded);
  } else {
    _team = new LoginGate(zr::tr(QStringLiteral("nav_team")));
  }
  _teamLoggedIn = loggedIn;
  _teamSlot->layout()->addWidget(_team);
}

void registerFinanceTabsPage() {
  Routes::registerScreen(QStringLiteral("FinanceTabsPage"), [](const QVariant&) { return new FinanceTabsPage; });
}

}  // namespace zr
