/*
 * Builds the mobile frame: a header, a stack of five tab screens, an optional call bar and a
 * painted bottom bar. A tap on the bottom bar runs the callback given by ZrShell, whose
 * selectTab() moves the stack and the bar together; the wiring's chat request takes the same way.
 * The header's buttons instead push screens through the Navigator. Tab numbers link kTabs, the
 * order of the stacked screens and kChatIndex, so these must change together. Account and chat
 * signals refresh the avatar and the badge, and a return to the app raises the refresh signals.
 */
#include "frame/mobile_shell.h"

#include "ui/navigator.h"
#include "core/badge_text.h"
#include "core/refresh_signals.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_avatar.h"
#include "frame/brand_block.h"
#include "frame/gated_view.h"
#include "frame/shell_wiring.h"
#include "services/call/call_bridge.h"
#include "ui/zr_icon.h"
#include "pages/home/home_page.h"
#include "frame/routes.h"
#include "services/account/auth_store.h"
#include "services/chat/chat_api.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zr {

// ---------------------------------------------------------------------------
// ZrAppHeader

namespace {

// An empty icon name leaves the button's layout empty but present; the avatar button depends on
// this, as refreshAvatar() puts its content there.
class IconButton : public QPushButton {
 public:
  IconButton(const QString& icon, int box, int iconSize, QWidget* parent) : QPushButton(parent) {
    setFixedSize(box, box);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!icon.isEmpty())
      layout->addWidget(new ZrIcon(icon, iconSize, argb(ZrColors::textSecondary), this), 0,
                        Qt::AlignCenter);
  }
};

}  // namespace

ZrAppHeader::ZrAppHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ZrAppHeader"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(8);
  row->addWidget(makeBrandBlock(this));
  row->addStretch(1);

  auto* community = new IconButton(QStringLiteral("globe"), 36, 20, this);
  community->setObjectName(QStringLiteral("CommunityButton"));
  community->setToolTip(zr::tr(QStringLiteral("cm_title")));
  community->setAccessibleName(zr::tr(QStringLiteral("cm_title")));
  connect(community, &QPushButton::clicked, this, [] {
    if (Navigator* nav = Navigator::instance())
      nav->push(Routes::build(QStringLiteral("CommunityHomePage"),
                              QVariantMap{{QStringLiteral("embedded"), false}}));
  });
  row->addWidget(community);
  _community = community;

  auto* avatar = new IconButton(QString(), 36, 28, this);
  avatar->setObjectName(QStringLiteral("AvatarButton"));
  avatar->setAccessibleName(zr::tr(QStringLiteral("nav_mine")));
  connect(avatar, &QPushButton::clicked, this, &ZrAppHeader::onAvatarTap);
  row->addWidget(avatar);
  _avatar = avatar;
  connect(&AuthStore::instance(), &AuthStore::changed, this, &ZrAppHeader::refreshAvatar);
  refreshAvatar();
}

// Runs once from the constructor and then on each AuthStore change. The widget is rebuilt only
// when name or picture differ, compared through a key stored on it.
void ZrAppHeader::refreshAvatar() {
  const QString name = AuthStore::instance().displayName();
  const bool showsUser = !name.isEmpty();
  const QString url = AuthStore::instance().avatarUrl().value_or(QString());
  // The line break keeps the parts apart: name "ab" with url "c" and name "a" with url "bc" would
  // otherwise give the same key.
  if (_avatarContent && showsUser == _showsUser &&
      _avatarContent->property("avatarKey").toString() == name + QLatin1Char('\n') + url)
    return;
  delete _avatarContent.data();
  _showsUser = showsUser;
  QWidget* content;
  if (showsUser) {
    content = new ZrAvatar(name, url, {.size = 28, .radius = 14}, _avatar);
  } else {
    content = new ZrIcon(QStringLiteral("person"), 22, argb(ZrColors::textSecondary), _avatar);
  }
  // Without this the content could take the clicks meant for the avatar button.
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  content->setProperty("avatarKey", name + QLatin1Char('\n') + url);
  _avatar->layout()->addWidget(content);
  _avatar->layout()->setAlignment(content, Qt::AlignCenter);
  _avatarContent = content;
}

void ZrAppHeader::onAvatarTap() {
  Navigator* nav = Navigator::instance();
  if (!nav) return;
  if (!AuthStore::instance().token())
    nav->pushNamed(QStringLiteral("/login"));
  else
    nav->push(Routes::build(QStringLiteral("ProfilePage")));
}

// ---------------------------------------------------------------------------
// ZrBottomNav

namespace {
struct NavTab {
  const char* labelKey;
  const char* icon;
};
// Row order is tab order, counted from 0: chat is row 3. Texts are stored as keys and translated
// in label() at each paint.
constexpr NavTab kTabs[ZrShell::kTabCount] = {{"nav_home", "radar"},
                                              {"nav_news", "chart"},
                                              {"nav_finance", "savings"},
                                              {"nav_chat", "chat"},
                                              {"nav_mine", "wallet"}};
}  // namespace

// Large insets are kept in full, small ones become a fixed gap: 48 gives 48, 40 and 20 give 10,
// and 0 or less gives 0.
int _bottomPad(int bottomInset) {
  if (bottomInset > 40) return bottomInset;
  if (bottomInset > 0) return 10;
  return 0;
}

ZrBottomNav::ZrBottomNav(int currentIndex, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _current(currentIndex), _onTap(std::move(onTap)) {
  zrAccessibleInstall();
  setObjectName(QStringLiteral("ZrBottomNav"));
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  // The badge text is worked out while painting, so a changed count needs no more than a repaint.
  auto repaint = [this](int) { update(); };
  connect(&ChatApi::unreadCount(), &IntNotifier::changed, this, repaint);
  connect(&ChatApi::friendRequestCount(), &IntNotifier::changed, this, repaint);
}

// Does not call _onTap, so selectTab() can use it without being called back.
void ZrBottomNav::setCurrentIndex(int index) {
  _current = index;
  update();
}

// Unread messages and friend requests share one badge: 3 and 2 are passed on as 5. With an empty
// result paintEvent() draws no badge.
QString ZrBottomNav::badgeText() const {
  return zr::badgeText(ChatApi::unreadCount().value() + ChatApi::friendRequestCount().value());
}

QString ZrBottomNav::label(int index) const {
  if (index < 0 || index >= ZrShell::kTabCount) return {};
  return zr::tr(QString::fromLatin1(kTabs[index].labelKey));
}

QRect ZrBottomNav::itemRect(int index) const {
  // Spread evenly: the free space split into equal gaps around the items.
  const int n = ZrShell::kTabCount;
  // Half a gap stands at each end. A bar 100 pixels wider than its five items gives gaps of 20:
  // the first item starts at x 10, and 10 stay free after the last. In a bar too narrow the gap is
  // 0 and the items touch.
  const double gap = qMax(0.0, double(width() - n * kItemWidth) / n);
  const int x = int(gap / 2 + index * (kItemWidth + gap));
  return QRect(x, 0, kItemWidth, height());
}

void ZrBottomNav::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), argb(ZrColors::surfaceLowest));
  p.fillRect(QRect(0, 0, width(), 1), withOpacity(ZrColors::outlineVariant, 0.5));
  const QString badge = badgeText();
  for (int i = 0; i < ZrShell::kTabCount; ++i) {
    const QRect r = itemRect(i);
    const bool selected = i == _current;
    const QColor ink = argb(selected ? ZrColors::accent : ZrColors::textSecondary);
    const QRectF icon(r.center().x() - 11, r.top() + 8, 22, 22);
    ZrIcon::paint(p, QString::fromLatin1(kTabs[i].icon), icon, ink);
    if (i == kChatIndex && !badge.isEmpty()) {
      QFont f = ZrText::sans({.size = 10, .weight = 700}).font();
      p.setFont(f);
      // Text 6 pixels wide gives 14, raised to 16, which with height 16 and radius 8 is a circle;
      // 20 pixels give 28, a pill.
      const int w = qMax(16, QFontMetrics(f).horizontalAdvance(badge) + 8);
      const QRectF b(icon.right() - 6, icon.top() - 4, w, 16);
      QPainterPath path;
      path.addRoundedRect(b, 8, 8);
      p.fillPath(path, argb(ZrColors::down));
      p.setPen(Qt::white);
      p.drawText(b, Qt::AlignCenter, badge);
    }
    QFont lf = ZrText::sans({.size = 10, .weight = selected ? 700 : 400}).font();
    p.setFont(lf);
    p.setPen(ink);
    p.drawText(QRectF(r.left() - 10, icon.bottom() + 2, r.width() + 20, 16),
               Qt::AlignHCenter | Qt::AlignTop, label(i));
  }
}

int ZrBottomNav::accessibleTabCount() const { return ZrShell::kTabCount; }

// An accessible press runs the same callback as the mouse; an index out of range is ignored.
void ZrBottomNav::accessiblePressTab(int index) {
  if (_onTap && index >= 0 && index < ZrShell::kTabCount) _onTap(index);
}

void ZrBottomNav::mouseReleaseEvent(QMouseEvent* event) {
  // Uses the rectangles that paintEvent() draws with, so the hit areas match the picture; a
  // release in a gap between items does nothing.
  for (int i = 0; i < ZrShell::kTabCount; ++i) {
    if (itemRect(i).contains(event->position().toPoint())) {
      if (_onTap) _onTap(i);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// ZrShell

ZrShell::ZrShell(QString key, QWidget* parent)
    : QWidget(parent), _key(std::move(key)), _lastState(QGuiApplication::applicationState()) {
  setObjectName(QStringLiteral("ZrShell"));
  setProperty("shellKey", _key);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  _header = new ZrAppHeader(this);
  col->addWidget(_header);

  _tabs = new QStackedWidget(this);
  _tabs->setObjectName(QStringLiteral("ShellTabs"));
  // All five tab screens exist at once; hidden tabs keep their state.
  _tabs->addWidget(new HomePage);
  _tabs->addWidget(Routes::build(QStringLiteral("NewsPage")));
  // GatedView keeps the factory and calls it again at each login, so the lambda holds its own copy
  // of the name.
  auto gated = [](const char* screen, const char* labelKey) {
    const QString name = QString::fromLatin1(screen);
    return new GatedView([name] { return Routes::build(name); },
                         zr::tr(QString::fromLatin1(labelKey)));
  };
  _tabs->addWidget(gated("FinanceTabsPage", "nav_finance"));
  _tabs->addWidget(gated("ChatPage", "nav_chat"));
  _tabs->addWidget(gated("AssetsPage", "nav_mine"));
  col->addWidget(_tabs, 1);

  _wiring = new ShellWiring(this, [this] { selectTab(ZrBottomNav::kChatIndex); });
  if (CallBridge* calls = CallBridge::instance()) {
    QPointer<ShellWiring> wiring = _wiring;
    if (QWidget* bar = calls->createMiniCallBar([wiring] {
          if (wiring) wiring->onMiniBarTap();
        }))
      col->addWidget(bar);
  }
  // Starts at 0 because QStackedWidget shows the first widget added to it.
  _nav = new ZrBottomNav(0, [this](int i) { selectTab(i); }, this);
  col->addWidget(_nav);
  // No system insets on the desktop: the space below the bar is 0.
  col->addSpacing(_bottomPad(0));

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &ZrShell::onAppState);
}

void ZrShell::selectTab(int index) {
  if (index < 0 || index >= kTabCount) return;
  _tab = index;
  _tabs->setCurrentIndex(index);
  _nav->setCurrentIndex(index);
}

QWidget* ZrShell::tab(int index) const { return _tabs->widget(index); }

void ZrShell::onAppState(Qt::ApplicationState state) {
  const bool returned = state == Qt::ApplicationActive && _lastState != Qt::ApplicationActive;
  // Stored before the early return, so the change is tracked even while the wiring is inactive.
  // Inactive to active counts as a return, active to active does not.
  _lastState = state;
  if (!returned || !_wiring->active()) return;
  WalletRefresh::instance().raise();
  AppRefresh::instance().raise();
}

}  // namespace zr
