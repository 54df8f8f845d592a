/*
 * Builds the desktop frame: a scrolling sidebar of grouped entries at the left, and a header, page
 * area and optional call bar at the right. The nav table supplies ids, labels, screens and gates;
 * buildSidebar() turns its items into buttons, and a click reaches select(), which sets the title,
 * restyles the entries and swaps the page. One page exists at a time, and _page() builds it by id,
 * wrapped in a GatedView when the entry has a gate. The sidebar, title and page layout must be in
 * place before the first select().
 */
#include "frame/desktop_shell.h"

#include "core/tr.h"
#include "frame/brand_block.h"
#include "frame/gated_view.h"
#include "frame/routes.h"
#include "frame/shell_wiring.h"
#include "services/call/call_bridge.h"
#include "ui/zr_accessible_events.h"
#include "ui/shell_page.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScrollBar>

namespace zr {

// The first item is where select() lands for an unknown id, and ids must stay unique, since entry,
// title and page are each found by id.
std::vector<_NavGroup> desktopNavGroups() {
  auto item = [](const char* id, const QString& label, const char* icon, const char* screen,
                 QVariant arg = {}, QString gate = {}) {
    return _NavItem{QString::fromLatin1(id), label, QString::fromLatin1(icon),
                    QString::fromLatin1(screen), std::move(arg), std::move(gate)};
  };
  const QVariantMap embedded{{QStringLiteral("embedded"), true}};
  const QVariantMap notEmbedded{{QStringLiteral("embedded"), false}};
  std::vector<_NavGroup> groups;
  groups.push_back({zr::tr("nav_group_market"),
                    {item("overview", zr::tr("nav_overview"), "dashboard", "HomeOverviewPage"),
                     item("market", zr::tr("nav_market"), "candles", "HomeMarketPage"),
                     item("terminal", zr::tr("nav_multi"), "grid", "HomeTerminalPage"),
                     item("liquidation", zr::tr("nav_liquidation"), "fire", "HomeLiquidationPage"),
                     item("whale", zr::tr("nav_whale"), "waves", "HomeWhalePage"),
                     item("funding", zr::tr("nav_funding_rate"), "percent", "HomeFundingPage")}});
  // A filled last argument makes _page() wrap the screen in a login gate that gets this text; news
  // has none and opens while logged out too.
  groups.push_back(
      {zr::tr("nav_group_content"),
       {item("news", zr::tr("nav_news"), "newspaper", "NewsPage"),
        item("community", zr::tr("cm_title"), "globe", "CommunityHomePage", embedded,
             zr::tr("cm_title")),
        item("ai", QStringLiteral("AI"), "sparkles", "HomeAiPage", {}, QStringLiteral("AI")),
        item("chat", zr::tr("nav_chat"), "chat", "ChatPage", {}, QStringLiteral("聊天"))}});
  groups.push_back(
      {zr::tr("nav_group_account"),
       {item("products", zr::tr("nav_finance"), "savings", "ProductsPage", embedded,
             QStringLiteral("理财")),
        item("deposit", zr::tr("nav_deposit"), "arrow_down_left", "DepositPage", {},
             QStringLiteral("充值")),
        item("withdraw", zr::tr("nav_withdraw"), "arrow_up_right", "WithdrawPage", {},
             QStringLiteral("提现")),
        item("team", zr::tr("nav_team"), "tree", "TeamPage", notEmbedded, QStringLiteral("团队")),
        item("assets", zr::tr("nav_assets"), "wallet", "AssetsPage", {}, QStringLiteral("资产")),
        item("profile", zr::tr("nav_mine"), "person", "ProfilePage", {},
             QStringLiteral("我的"))}});
  return groups;
}

namespace {

// One sidebar row: icon and label; the selected one tinted with an accent bar.
class NavEntry : public QPushButton {
 public:
  NavEntry(const _NavItem& item, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("nav:") + item.id);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFixedHeight(34);
    setFocusPolicy(Qt::TabFocus);
    // The entry of the page shown reads as the selected tab; only the shell
    // selects (a click asks it to).
    setCheckable(true);
    zrSetAccessibleRole(this, QAccessible::PageTab);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(10);
    _icon = new ZrIcon(item.icon, 16, argb(ZrColors::textSecondary), this);
    row->addWidget(_icon);
    _label = new ZrLabel(item.label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}),
                         this);
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_label, 1);
  }

  // restyleEntries() calls this for the chosen entry and the others alike, so it must set both
  // looks in full. setChecked() still works with nextCheckState() emptied, as that hook only
  // serves clicks.
  void setSelected(bool selected) {
    _selected = selected;
    setChecked(selected);
    _icon->setColor(argb(selected ? ZrColors::accentLight : ZrColors::textSecondary));
    _label->setTextStyle(ZrText::sans({.color = selected ? QColor(Qt::white)
                                                         : argb(ZrColors::textSecondary),
                                       .size = 13,
                                       .weight = selected ? 700 : 400}));
    update();
  }
  bool selected() const { return _selected; }
  QString labelText() const { return _label->text(); }

 protected:
  // A click would otherwise toggle the checkable button by itself: the shown entry would lose its
  // checked state, since select() returns early for it and would not put it back.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 6, 6);
      p.fillPath(path, withOpacity(ZrColors::accent, 0.16));
      // With the entry's height of 34 the bar runs from y 6 for 22 pixels, so 6 stay free above
      // and below.
      p.fillRect(QRectF(0, 6, 2, height() - 12), argb(ZrColors::accent));
    } else if (underMouse()) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 6, 6);
      p.fillPath(path, withOpacity(ZrColors::surfaceHigh, 0.6));
    }
  }

 private:
  ZrIcon* _icon;
  ZrLabel* _label;
  bool _selected = false;
};

class Sidebar : public QWidget {
 public:
  explicit Sidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(DesktopShell::kSidebarWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::surfaceLowest));
    // The rightmost pixel column is the divider; the side layout's right margin of 1 keeps
    // children off it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(ZrColors::outlineVariant, 1.0));
  }
};

class HeaderBar : public QWidget {
 public:
  explicit HeaderBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DesktopHeader"));
    setFixedHeight(DesktopShell::kHeaderHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::background));
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(ZrColors::outlineVariant, 0.5));
  }
};

}  // namespace

// Looks the id up in a freshly built table rather than in _groups, as the method is static.
QWidget* DesktopShell::_page(const QString& id) {
  for (const _NavGroup& g : desktopNavGroups())
    for (const _NavItem& item : g.items) {
      if (item.id != id) continue;
      // Copied out of the item, as the table is gone after the loop while a GatedView keeps the
      // factory and calls it again at each login.
      const QString screen = item.screen;
      const QVariant arg = item.screenArgument;
      auto factory = [screen, arg] { return Routes::build(screen, arg); };
      if (item.gate.isEmpty()) return factory();
      return new GatedView(factory, item.gate);
    }
  return Routes::build(QStringLiteral("HomeOverviewPage"));
}

DesktopShell::DesktopShell(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DesktopShell"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  _groups = desktopNavGroups();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* sidebar = new Sidebar(this);
  auto* side = new QVBoxLayout(sidebar);
  side->setContentsMargins(0, 0, 1, 0);
  side->setSpacing(0);
  auto* brandBox = new QWidget(sidebar);
  auto* brandLayout = new QVBoxLayout(brandBox);
  brandLayout->setContentsMargins(16, 16, 14, 10);
  brandLayout->addWidget(makeBrandBlock(brandBox));
  side->addWidget(brandBox);

  auto* scroll = new QScrollArea(sidebar);
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroll->setObjectName(QStringLiteral("SidebarList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Only the scroll bar takes a style sheet: one on the area would restyle
  // every entry inside it, at a cost in time and memory at start.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
      "QScrollBar::handle:vertical { background: #32353C; border-radius: 2px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  auto* listHost = new QWidget;
  // Installing the layout on listHost now matters: buildSidebar() takes the parent for its widgets
  // from list->parentWidget().
  auto* list = new QVBoxLayout(listHost);
  list->setContentsMargins(10, 4, 10, 16);
  list->setSpacing(2);
  buildSidebar(list);
  list->addStretch(1);
  scroll->setWidget(listHost);
  // This must follow setWidget(), which turns the widget's background filling on.
  listHost->setAutoFillBackground(false);  // the sidebar's own colour shows through
  side->addWidget(scroll, 1);
  row->addWidget(sidebar);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  auto* header = new HeaderBar(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(24, 0, 24, 0);
  _title = new ZrLabel(QString(), ZrText::display(16, {.weight = 700}), header);
  _title->setObjectName(QStringLiteral("HeaderTitle"));
  headerRow->addWidget(_title);
  headerRow->addStretch(1);
  auto* desk = new ZrLabel(QStringLiteral("DESKTOP"),
                           ZrText::mono(12, {.color = argb(ZrColors::outline), .letterSpacing = 1.5}),
                           header);
  headerRow->addWidget(desk);
  right->addWidget(header);

  auto* pageArea = new QWidget(this);
  pageArea->setObjectName(QStringLiteral("PageArea"));
  markShellPageArea(pageArea);  // the header names the screen shown here
  _pageLayout = new QVBoxLayout(pageArea);
  _pageLayout->setContentsMargins(0, 0, 0, 0);
  right->addWidget(pageArea, 1);
  row->addLayout(right, 1);

  // The wiring opens the chat page through the same select() as a click, so the sidebar and title
  // follow.
  _wiring = new ShellWiring(this, [this] { select(QStringLiteral("chat")); });
  // Without a call bridge, or when it returns no bar, the shell simply has none. The tap handler
  // holds a QPointer, so a tap after the wiring is gone does nothing.
  if (CallBridge* calls = CallBridge::instance()) {
    QPointer<ShellWiring> wiring = _wiring;
    if (QWidget* bar = calls->createMiniCallBar([wiring] {
          if (wiring) wiring->onMiniBarTap();
        }))
      right->addWidget(bar);
  }

  // The default id goes through select() like a click, so title, highlight and page are set in one
  // place. It is copied first because the member is cleared.
  const QString first = _selected;
  _selected.clear();
  select(first);
}

// Fills _entries in sidebar order, which entryIds() and the fallback in select() rely on.
void DesktopShell::buildSidebar(QVBoxLayout* list) {
  bool firstGroup = true;
  for (const _NavGroup& g : _groups) {
    auto* title = new ZrLabel(g.title.toUpper(),
                              ZrText::mono(12, {.color = argb(ZrColors::outline), .letterSpacing = 1}),
                              list->parentWidget());
    title->setContentsMargins(8, firstGroup ? 4 : 14, 0, 4);
    list->addWidget(title);
    firstGroup = false;
    for (const _NavItem& item : g.items) {
      auto* entry = new NavEntry(item, list->parentWidget());
      const QString id = item.id;
      connect(entry, &QPushButton::clicked, this, [this, id] { select(id); });
      list->addWidget(entry);
      _entries.emplace_back(id, entry);
    }
  }
}

QStringList DesktopShell::entryIds() const {
  QStringList ids;
  for (const auto& e : _entries) ids << e.first;
  return ids;
}

QWidget* DesktopShell::entryButton(const QString& id) const {
  for (const auto& e : _entries)
    if (e.first == id) return e.second;
  return nullptr;
}

QString DesktopShell::headerTitle() const { return _title->text(); }

// Handles clicks, the wiring's chat request and the constructor's first page. An unknown id
// becomes the first entry: "foo" gives "overview". With no entries at all the id is empty, and
// _page() falls back to the overview screen.
void DesktopShell::select(const QString& wanted) {
  QString id = wanted;
  if (!entryIds().contains(id)) id = _entries.empty() ? QString() : _entries.front().first;
  // Without the _pageWidget test, a shell whose page is gone could not get a new one by choosing
  // the same entry.
  if (id == _selected && _pageWidget) return;  // the shown entry stays as it is
  _selected = id;
  for (const _NavGroup& g : _groups)
    for (const _NavItem& item : g.items)
      if (item.id == id) setPlainText(_title, item.label);
  restyleEntries();
  if (_pageWidget) {
    _pageLayout->removeWidget(_pageWidget);
    // The old page goes before the new one is built, so the two never run side by side, and
    // returning to an entry starts its screen afresh.
    delete _pageWidget.data();  // its timers and subscriptions end now
  }
  _pageWidget = _page(id);
  _pageLayout->addWidget(_pageWidget);
  _pageWidget->show();
  // Comes last, when the title already holds the new label.
  zrAnnounce(this, _title->text());
}

// The cast holds because buildSidebar() puts nothing but NavEntry into the list; the header stores
// QWidget since the class is local to this source. Each call covers all entries, so the earlier
// selection is cleared too.
void DesktopShell::restyleEntries() {
  for (const auto& e : _entries) static_cast<NavEntry*>(e.second)->setSelected(e.first == _selected);
}

}  // namespace zr
