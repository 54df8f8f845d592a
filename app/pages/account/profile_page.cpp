/*
 * Builds the user centre, a screen with three tabs for profile, security and preferences. The tab
 * widgets are throwaway: rebuild() makes them all anew from AuthStore, ColorPref, NotifyPref and
 * the cached _access whenever one of these or the busy flag changes. User actions are coroutines
 * started from taps, most of which ask through a dialog, hand the answer to a store and report
 * with a toast. The page can be destroyed while a coroutine waits, so those that touch it
 * afterwards first check a QPointer to it.
 */
#include "pages/account/profile_page.h"
#include "services/net/error_text.h"

#include "ui/theme.h"
#include "ui/zr_accessible.h"
#include "ui/zr_accessible_events.h"

#include "core/color_pref.h"
#include "core/l10n.h"
#include "core/media_type.h"
#include "ui/char_limit.h"
#include "ui/navigator.h"
#include "services/account/notify_pref.h"
#include "ui/text_styles.h"
#include "ui/toast.h"
#include "core/tr.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/plain_tool_tip.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"
#include "frame/routes.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"
#include "platform/image_picker.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/account/account_ui.h"
#include "services/ai/ai_hooks.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <memory>
#include <QAccessible>

namespace zr {

// Formats an ISO timestamp as local date and time. For instance, "2024-01-05T23:30:00Z" reads
// "2024-01-06 07:30" on a machine at UTC+8. A missing, empty or unparsable text gives "-".
QString _dateOf(const std::optional<QString>& text) {
  const QString s = text.value_or(QString());
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  if (!dt.isValid()) return QStringLiteral("-");
  // Text without a zone is already parsed as local time, so only a value with a UTC mark or an
  // offset is converted.
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  const QDate d = dt.date();
  const QTime t = dt.time();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

namespace {


// Replaces each "{key}" in a translated text, so that translators can place the value where their
// language needs it. With key "price" and value "19", "from {price}" becomes "from 19". A text
// without the placeholder comes back unchanged.
QString fill(QString text, const QString& key, const QString& value) {
  return text.replace(QLatin1Char('{') + key + QLatin1Char('}'), value);
}

// A widget that runs an action when clicked.
class Tappable : public QWidget, public ZrAccessibleControl {
 public:
  explicit Tappable(std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), _onTap(std::move(onTap)) {
    zrAccessibleInstall();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The widget under the press also gets the release, even when the pointer has left it. The
    // rect() test therefore lets the user cancel a tap by dragging off before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap)
      _onTap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Other keys go to the base class, so that they can still reach the parent widgets.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) && _onTap) _onTap();
    else QWidget::keyPressEvent(e);
  }

 public:
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  void accessiblePress() override {
    if (_onTap) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

// The membership card: gold outline, diagonal gold-to-surface gradient.
class MemberCard : public Tappable {
 public:
  using Tappable::Tappable;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, withOpacity(ZrColors::warning, 0.16));
    g.setColorAt(1, argb(ZrColors::surfaceLow));
    QPainterPath path;
    path.addRoundedRect(r, 14, 14);
    // The gradient starts at only 16 % opacity, so an opaque fill goes down first; otherwise the
    // page behind would show through the card.
    p.fillPath(path, argb(ZrColors::surfaceLow));
    p.fillPath(path, g);
    p.setPen(QPen(withOpacity(ZrColors::warning, 0.35), 1));
    p.drawPath(path);
  }
};

// The avatar with its busy veil or camera badge.
class AvatarBox : public Tappable {
 public:
  // The fixed 96 by 96 size is what _avatar() relies on when it places the picture, veil, spinner
  // and badge by absolute coordinates.
  explicit AvatarBox(std::function<void()> onTap) : Tappable(std::move(onTap)) {
    setFixedSize(96, 96);
  }
};

class CameraBadge : public QWidget {
 public:
  explicit CameraBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(26, 26);
    // The badge lies on top of the avatar box, so it lets the mouse through and a click on it
    // still reaches the box's action.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::surfaceLowest), 2));
    p.setBrush(argb(ZrColors::accent));
    // The 2-pixel pen reaches one pixel beyond the circle on each side, so a 24-pixel circle at
    // (1, 1) exactly fills the 26-pixel widget.
    p.drawEllipse(QRectF(1, 1, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 9.5, 12, 8.5), 1.5, 1.5);
    p.drawRect(QRectF(10.5, 8, 5, 2));
    p.setBrush(argb(ZrColors::accent));
    p.drawEllipse(QPointF(13, 13.8), 2.3, 2.3);
  }
};

// A check box painted as a sliding switch. It keeps QCheckBox's state, keyboard handling and
// accessibility, and replaces just the size, the hit area and the painting.
class SwitchBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;
  QSize sizeHint() const override { return {40, 22}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The style's own hit area belongs to an ordinary tick box, which is not what is drawn here, so
  // the whole widget takes the click.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 1, 40, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? argb(ZrColors::accent) : argb(ZrColors::surfaceHighest));
    p.drawRoundedRect(r, 10, 10);
    p.setBrush(Qt::white);
    // The 16-pixel knob keeps 2 pixels from either end of the 40-pixel track: on, it starts at 40
    // - 18 = 22 and ends at 38; off, it starts at 2.
    const qreal x = isChecked() ? r.right() - 18 : r.left() + 2;
    p.drawEllipse(QRectF(x, r.top() + 2, 16, 16));
  }
};

QWidget* switchRow(const QString& label, bool value, std::function<void(bool)> onChange) {
  auto* inner = new QWidget;
  inner->setFixedHeight(kRowHeight);
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  auto* l = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  h->addWidget(l, 1);
  auto* sw = new SwitchBox;
  // The value is set before toggled is connected, so building a row never calls onChange. Since
  // each rebuild makes new rows, the other order would write the preference back every time.
  sw->setChecked(value);
  sw->setAccessibleName(label);
  sw->setCursor(Qt::PointingHandCursor);
  QObject::connect(sw, &QCheckBox::toggled, sw, [onChange](bool v) { onChange(v); });
  h->addWidget(sw);
  auto* card = new ZrCard(inner);
  card->setProperty("rowLabel", label);
  return card;
}

// Makes one scrolling tab page with the margins the three tabs share. The caller fills the layout
// returned through content and puts the returned widget into the stack.
QWidget* tabPage(QVBoxLayout** content) {
  return makeScrollList(QMargins(14, 20, 14, 24), content);
}

}  // namespace

ProfilePage::ProfilePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProfilePage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("user_center")));
  _tabBar = new QTabBar(this);
  _tabBar->setExpanding(true);
  _tabBar->setDrawBase(false);
  _tabBar->setDocumentMode(true);
  _tabBar->addTab(zr::tr(QStringLiteral("tab_profile")));
  _tabBar->addTab(zr::tr(QStringLiteral("tab_security")));
  _tabBar->addTab(zr::tr(QStringLiteral("tab_preference")));
  _tabBar->setAccessibleName(zr::tr(QStringLiteral("user_center")));
  _tabBar->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  _tabBar->setStyleSheet(QStringLiteral(
      "QTabBar::tab{color:%1;background:transparent;border:none;padding:12px 0;"
      "border-bottom:2px solid transparent;}"
      "QTabBar::tab:selected{color:%2;border-bottom:2px solid %2;}")
      .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::primary)));
  body->addWidget(_tabBar);
  _stack = new QStackedWidget(this);
  body->addWidget(_stack, 1);
  // Connected after the tabs are added, because adding the first tab already changes the current
  // index while the stack does not exist yet.
  connect(_tabBar, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
  // These stores can change from other screens too, such as the password, language or
  // anti-phishing pages pushed from here. Each change rebuilds all tabs, so the rows need no
  // updating of their own.
  connect(&AuthStore::instance(), &AuthStore::changed, this, &ProfilePage::rebuild);
  connect(&ColorPref::instance(), &ColorPref::changed, this, &ProfilePage::rebuild);
  connect(&NotifyPref::instance(), &NotifyPref::changed, this, &ProfilePage::rebuild);
  // The first build runs without _access, so the membership card starts with its teaser.
  // _loadAiAccess() below rebuilds once the answer is in, and the page need not wait for the
  // network.
  rebuild();
  _tabBar->setCurrentIndex(0);
  auto loading = _loadAiAccess();  // started, not awaited
}

ProfilePage::~ProfilePage() = default;

// Index 0 is the profile, 1 security and 2 preferences, the order in which rebuild() adds them.
// The pointer is good only until the next rebuild, and an index out of range gives null.
QWidget* ProfilePage::tabContent(int index) const { return _stack->widget(index); }

// Replaces the three tab pages while the tab bar stays, which keeps the user's tab selected.
// Anything held only by the old widgets, such as the scroll position, is lost, so lasting state
// belongs in the stores or in the page's members.
void ProfilePage::rebuild() {
  const int current = _tabBar->currentIndex();
  while (_stack->count() > 0) {
    QWidget* w = _stack->widget(0);
    _stack->removeWidget(w);
    w->hide();
    // A rebuild can begin inside a handler of one of these widgets: a switch calls NotifyPref,
    // whose change signal leads here. Deleting at once could destroy the widget whose code is
    // still running, so deletion waits for the event loop.
    w->deleteLater();
  }
  _stack->addWidget(_profileTab());
  _stack->addWidget(_securityTab());
  _stack->addWidget(_preferenceTab());
  // The tab bar reports -1 when it has no current tab, which is treated as the first one.
  _stack->setCurrentIndex(qMax(0, current));
  emit rebuilt();
}

// Sets the flag that guards the avatar upload and the account deletion. It shows on screen only
// through the rebuild, which swaps the camera badge for the veil and spinner. Calling it with the
// present value does nothing, which spares a needless rebuild.
void ProfilePage::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  rebuild();
}

// Builds the centred avatar. The picture, veil and badge are children laid over the tappable box
// and pass the mouse on to it, so the box alone handles the click. The veil appears for any busy
// work, including saving a nickname.
QWidget* ProfilePage::_avatar() {
  auto& auth = AuthStore::instance();
  QPointer self = this;
  auto* box = new AvatarBox([self] {
    if (self) auto picking = self->_pickAvatar();  // started, not awaited
  });
  box->setObjectName(QStringLiteral("avatar"));
  box->setAccessibleName(zr::tr(QStringLiteral("change_avatar_hint")));
  ZrAvatar::Options o;
  o.size = 96;
  o.radius = 20;
  o.accent = argb(ZrColors::accentLight);
  auto* avatar = new ZrAvatar(auth.displayName(), auth.avatarUrl().value_or(QString()), o, box);
  avatar->setGeometry(0, 0, 96, 96);
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  avatar->lower();
  // The box's own painting sits under its children, so the veil is drawn by
  // a child painted after the avatar.
  if (_busy) {
    class Veil : public QWidget {
     public:
      using QWidget::QWidget;
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(path, argb(ZrColors::veil, qRound(255 * 0.45)));
      }
    };
    auto* veil = new Veil(box);
    veil->setGeometry(0, 0, 96, 96);
    veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinner = new ZrSpinner(24, Qt::white, box);
    spinner->setObjectName(QStringLiteral("avatarSpinner"));
    // Centres the 24-pixel spinner in the box: (96 - 24) / 2 = 36. It is created after the veil
    // and so is painted above it.
    spinner->move(36, 36);
  } else {
    auto* badge = new CameraBadge(box);
    badge->setObjectName(QStringLiteral("cameraBadge"));
    badge->move(96 - 22, 96 - 22);
  }
  auto* holder = new QWidget;
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(0, 0, 0, 0);
  h->addStretch(1);
  h->addWidget(box);
  h->addStretch(1);
  holder->setMinimumHeight(100);
  return holder;
}

// Builds the membership card from the cached access. Its status line has four forms, tried in this
// order: not active, trial, active without an expiry date, and active with one. Tapping it starts
// _openPurchase() in every case.
QWidget* ProfilePage::_aiMemberCard() {
  // Access that has not loaded counts as not active. The branches after the first may therefore
  // read _access without another check.
  const bool active = _access && _access->enabled && _access->active;
  QString status;
  if (!active) {
    // Until the access has loaded there is no price to read, so the teaser shows this fallback.
    const QString price = _access ? _access->memberPrice : QStringLiteral("19");
    status = fill(zr::tr(QStringLiteral("ai_member_teaser")), QStringLiteral("price"), price);
  } else if (_access->isTrial()) {
    QString s = zr::tr(QStringLiteral("ai_status_line"));
    s = fill(s, QStringLiteral("src"), _access->sourceLabel());
    s = fill(s, QStringLiteral("used"), QString::number(_access->usedToday));
    s = fill(s, QStringLiteral("limit"), QString::number(_access->dailyLimit));
    // The remaining count is taken as delivered, not worked out from limit and used, so the three
    // numbers are shown just as the access reports them.
    status = fill(s, QStringLiteral("left"), QString::number(_access->remaining));
  } else if (!_access->expiresAt) {
    status = fill(zr::tr(QStringLiteral("ai_status_order")), QStringLiteral("src"),
                  _access->sourceLabel());
  } else {
    status = fill(zr::tr(QStringLiteral("ai_member_since")), QStringLiteral("date"),
                  _dateOf(_access->memberSince)) +
             QStringLiteral(" · ") +
             fill(zr::tr(QStringLiteral("ai_member_expires")), QStringLiteral("date"),
                  _dateOf(_access->expiresAt));
  }
  QPointer self = this;
  auto* card = new MemberCard([self] {
    if (self) auto opening = self->_openPurchase();  // started, not awaited
  });
  card->setObjectName(QStringLiteral("aiMemberCard"));
  // A rebuild during a purchase makes a new card, which would start out enabled. Taking the state
  // from _purchasing keeps it locked until _openPurchase() has finished.
  card->setEnabled(!_purchasing);
  card->setAccessibleName(zr::tr(QStringLiteral("ai_member_entry")));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(14, 14, 14, 14);
  h->setSpacing(12);
  auto* icon = new ZrLabel(QStringLiteral("✦"), ZrText::sans({.color = argb(ZrColors::surfaceLowest),
                                                              .size = 18, .weight = 700}));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(38, 38);
  icon->setStyleSheet(QStringLiteral("background:%1;border-radius:19px;").arg(cssColor(ZrColors::warning)));
  h->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new ZrLabel(zr::tr(QStringLiteral("ai_member_entry")),
                            ZrText::sans({.size = 15, .weight = 700}));
  texts->addWidget(title);
  auto* line = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary),
                                                    .size = 11.5}));
  line->setObjectName(QStringLiteral("aiStatus"));
  line->setText(status);
  setPlainToolTip(line, status);
  line->setMinimumWidth(0);
  // An ignored width lets the layout squeeze the line instead of letting a long status widen the
  // whole card. The tool tip holds the full text.
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(line);
  h->addLayout(texts, 1);
  const QString pillText =
      active ? zr::tr(QStringLiteral("ai_renew")) : zr::tr(QStringLiteral("ai_activate"));
  auto* pill = new ZrPill(pillText, argb(ZrColors::warning), {.size = 12, .bold = true, .padH = 10, .padV = 4});
  pill->setObjectName(QStringLiteral("aiPill"));
  h->addWidget(pill, 0, Qt::AlignVCenter);
  return card;
}

QWidget* ProfilePage::_profileTab() {
  auto& auth = AuthStore::instance();
  QVBoxLayout* v = nullptr;
  QWidget* page = tabPage(&v);
  page->setObjectName(QStringLiteral("profileTab"));
  v->addWidget(_avatar());
  v->addSpacing(8);
  auto* hint = new ZrLabel(zr::tr(QStringLiteral("change_avatar_hint")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  hint->setAlignment(Qt::AlignCenter);
  v->addWidget(hint);
  // The member pill depends on isMember(), not on the active test the card uses, so the two can
  // show independently of each other.
  if (_access && _access->isMember()) {
    v->addSpacing(10);
    // The membership's own end date comes first and the general expiry date stands in for it. If
    // both are missing, _dateOf() turns the empty value into "-".
    const std::optional<QString> until =
        _access->memberExpiresAt ? _access->memberExpiresAt : _access->expiresAt;
    const QString text =
        QStringLiteral("♛ ") + zr::tr(QStringLiteral("ai_member_badge")) + QStringLiteral(" · ") +
        fill(zr::tr(QStringLiteral("ai_member_until")), QStringLiteral("date"), _dateOf(until));
    auto* pill = new ZrPill(text, argb(ZrColors::warning), {.size = 12, .bold = true, .padH = 10, .padV = 3});
    pill->setObjectName(QStringLiteral("memberPill"));
    v->addWidget(pill, 0, Qt::AlignHCenter);
  }
  v->addSpacing(18);
  v->addWidget(_aiMemberCard());
  v->addSpacing(18);
  QPointer self = this;
  // The row shows displayName(), while the dialog that _editNickname() opens starts from
  // nickname(), so the two texts can differ.
  v->addWidget(makeRow(zr::tr(QStringLiteral("nickname")), auth.displayName(), true, [self] {
    if (self) auto editing = self->_editNickname();  // started, not awaited
  }));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("username")), auth.username().value_or(QString()), false));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("email")), auth.email().value_or(QString()), false));
  v->addSpacing(32);
  auto* logout = makeRedButton(zr::tr(QStringLiteral("logout")), [self] {
    if (self) auto leaving = self->_logout();  // started, not awaited
  });
  logout->setObjectName(QStringLiteral("logoutButton"));
  v->addWidget(logout);
  v->addStretch(1);
  return page;
}

// Builds the security tab. Most rows just open another screen by its route name and need nothing
// from this page, hence the handlers without captures. What those screens change comes back
// through AuthStore's signal and a rebuild.
QWidget* ProfilePage::_securityTab() {
  auto& auth = AuthStore::instance();
  QVBoxLayout* v = nullptr;
  QWidget* page = tabPage(&v);
  page->setObjectName(QStringLiteral("securityTab"));
  v->addWidget(makeSectionTitle(zr::tr(QStringLiteral("sec_account"))));
  v->addWidget(makeRow(zr::tr(QStringLiteral("sec_login_password")),
                       zr::tr(QStringLiteral("status_set")), true,
                       [] { pushScreenNamed(QStringLiteral("ChangePasswordPage")); }));
  v->addSpacing(10);
  const QString twoFa = auth.has2fa() ? zr::tr(QStringLiteral("status_bound"))
                                      : zr::tr(QStringLiteral("status_unbound"));
  v->addWidget(makeRow(zr::tr(QStringLiteral("sec_2fa")), twoFa, true,
                       [] { pushScreenNamed(QStringLiteral("TotpPage")); }));
  v->addSpacing(24);
  v->addWidget(makeSectionTitle(zr::tr(QStringLiteral("sec_device_verify"))));
  const QString mail = auth.email() ? *auth.email() : zr::tr(QStringLiteral("status_unbound"));
  v->addWidget(makeRow(zr::tr(QStringLiteral("sec_email_verify")), mail, false));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("sec_devices")), QString(), true,
                       [] { pushScreenNamed(QStringLiteral("DevicesPage")); }));
  v->addSpacing(24);
  const QString code = auth.antiPhishingCode().value_or(QString());
  // A missing code and an empty one both count as unset. A code that is set is shown in clear, so
  // the user can compare it with an e-mail.
  v->addWidget(makeRow(zr::tr(QStringLiteral("sec_anti_phishing")),
                       code.isEmpty() ? zr::tr(QStringLiteral("status_unset")) : code, true,
                       [] { pushScreenNamed(QStringLiteral("AntiPhishingPage")); }));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("blocked_users")), QString(), true,
                       [] { pushScreenNamed(QStringLiteral("BlockedUsersPage")); }));
  v->addSpacing(24);
  QPointer self = this;
  auto* del = makeRedButton(zr::tr(QStringLiteral("delete_account")), [self] {
    // The busy flag is read at the moment of the tap, because the button itself is not disabled
    // while an upload or another change is running.
    if (self && !self->_busy) auto deleting = self->_deleteAccount();  // started, not awaited
  });
  del->setObjectName(QStringLiteral("deleteButton"));
  v->addWidget(del);
  v->addStretch(1);
  return page;
}

QWidget* ProfilePage::_preferenceTab() {
  QVBoxLayout* v = nullptr;
  QWidget* page = tabPage(&v);
  page->setObjectName(QStringLiteral("preferenceTab"));
  v->addWidget(makeSectionTitle(zr::tr(QStringLiteral("pref_general"))));
  v->addWidget(makeRow(zr::tr(QStringLiteral("pref_language")),
                       L10n::instance().currentLang().nativeName, true,
                       [] { pushScreenNamed(QStringLiteral("LanguagePage")); }));
  v->addSpacing(10);
  QPointer self = this;
  // The row names the current choice. After _pickPriceColor() changes it, ColorPref's signal
  // rebuilds the tab with the other name.
  const QString colour = ColorPref::instance().redUp() ? zr::tr(QStringLiteral("color_red_up"))
                                                       : zr::tr(QStringLiteral("color_green_up"));
  v->addWidget(makeRow(zr::tr(QStringLiteral("pref_price_color")), colour, true, [self] {
    if (self) auto picking = self->_pickPriceColor();  // started, not awaited
  }));
  v->addSpacing(24);
  v->addWidget(makeSectionTitle(zr::tr(QStringLiteral("pref_notify"))));
  // The switch starts from the stored value and hands each toggle to NotifyPref. The returned task
  // is dropped, since a QCoro task runs on without its handle.
  v->addWidget(switchRow(zr::tr(QStringLiteral("pref_notify_market")), NotifyPref::instance().market(),
                         [](bool on) { auto set = NotifyPref::instance().setMarket(on); }));
  v->addSpacing(10);
  v->addWidget(switchRow(zr::tr(QStringLiteral("pref_notify_notice")), NotifyPref::instance().notice(),
                         [](bool on) { auto set = NotifyPref::instance().setNotice(on); }));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("pref_price_alert")), QString(), true,
                       [] { pushScreenNamed(QStringLiteral("PriceAlertsPage")); }));
  v->addSpacing(24);
  v->addWidget(makeSectionTitle(zr::tr(QStringLiteral("pref_about"))));
  // Both legal rows open the same screen; the string passed along selects the document.
  v->addWidget(makeRow(zr::tr(QStringLiteral("login_terms")), QString(), true, [] {
    pushScreenNamed(QStringLiteral("LegalPage"), QStringLiteral("terms"));
  }));
  v->addSpacing(10);
  v->addWidget(makeRow(zr::tr(QStringLiteral("login_privacy")), QString(), true, [] {
    pushScreenNamed(QStringLiteral("LegalPage"), QStringLiteral("privacy"));
  }));
  v->addStretch(1);
  return page;
}

// Fetches the AI access and redraws the tabs with it. It runs once from the constructor and again
// after a purchase. An empty result replaces the earlier one too, which puts the card back to its
// teaser.
QCoro::Task<void> ProfilePage::_loadAiAccess() {
  QPointer self = this;
  std::optional<AiAccess> access = co_await fetchAiAccess();
  if (!self) co_return;
  _access = std::move(access);
  rebuild();
}

// Runs the purchase and keeps the card locked from the tap until the new access has been read.
// _purchasing is the lasting lock, while the enabled state of the cards only mirrors it.
QCoro::Task<void> ProfilePage::_openPurchase() {
  // One purchase at a time: the card is disabled until the access is back.
  if (_purchasing) co_return;
  QPointer self = this;
  _purchasing = true;
  // The card is looked up by name because a rebuild may have replaced the one that was tapped. An
  // old card waiting for deletion can still turn up beside the new one, hence the loop.
  for (QWidget* card : findChildren<QWidget*>(QStringLiteral("aiMemberCard"))) card->setEnabled(false);
  // A copy, because a load that finishes while the purchase is open replaces _access.
  const std::optional<AiAccess> current = _access;
  const bool changed = co_await AiMemberPurchase::open(this, current);
  if (!self) co_return;
  // A purchase whose outcome is unknown may have gone through: the access
  // is read back before a purchase is offered again.
  if (changed) {
    QCoro::Task<void> loading = _loadAiAccess();
    // This load rebuilds the tabs while _purchasing is still true, so the fresh card comes up
    // disabled. It is enabled below, once the flag has been cleared.
    co_await std::move(loading);
    if (!self) co_return;
  }
  _purchasing = false;
  for (QWidget* card : findChildren<QWidget*>(QStringLiteral("aiMemberCard"))) card->setEnabled(true);
}

// Picks an image, reads it within the size limit and uploads it. The busy flag is set only after a
// picture has been chosen, so cancelling the picker leaves the page as it was. From then on, each
// path on which the page survives clears the flag again.
QCoro::Task<void> ProfilePage::_pickAvatar() {
  if (_busy) co_return;
  QPointer self = this;
  std::optional<PickedImage> picked;
  try {
    picked = co_await ImagePicker::pickImage(kAvatarBound, kAvatarBound);
  } catch (...) {
    // A picker that fails is treated like one that was cancelled: nothing is uploaded and no toast
    // appears.
    picked.reset();
  }
  if (!self || !picked) co_return;
  setBusy(true);
  // The size is checked before anything is read, and no more than one byte
  // past the limit is ever read (a file may grow while it is read).
  QFile file(picked->path);
  QByteArray bytes;
  bool readable = file.open(QIODevice::ReadOnly);
  bool tooLarge = readable && file.size() > kMaxAvatarBytes;
  if (readable && !tooLarge) {
    // A file exactly at the limit is accepted. Were the limit 1000 bytes, this would ask for 1001,
    // and getting all 1001 would show that the file had grown past it since the size check.
    bytes = file.read(kMaxAvatarBytes + 1);
    tooLarge = bytes.size() > kMaxAvatarBytes;
  }
  file.close();
  // Read (or refused): a copy the picker made goes.
  ImagePicker::release(*picked);
  if (tooLarge) {
    showToast(this, zr::tr(QStringLiteral("avatar_too_large")));
    setBusy(false);
    co_return;
  }
  // A file that could not be opened skips the upload and ends in the same failure toast as an
  // upload that throws.
  bool ok = readable;
  if (ok) {
    try {
      // Named after what the bytes are, whatever the picked file was called.
      const QString name = nameForImageType(picked->name, imageTypeOf(bytes));
      co_await AuthStore::instance().uploadAvatar(bytes, name);
    } catch (...) {
      ok = false;
    }
  }
  // The page may have been closed during the upload, so nothing of it is touched before this
  // check.
  if (!self) co_return;
  showToast(this, ok ? zr::tr(QStringLiteral("avatar_updated"))
                     : zr::tr(QStringLiteral("avatar_upload_failed")));
  setBusy(false);
}

// Asks for a new nickname and saves it when it differs from the current one.
QCoro::Task<void> ProfilePage::_editNickname() {
  QPointer self = this;
  const QString current = AuthStore::instance().nickname().value_or(QString());
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("edit_nickname")));
  dialog->setObjectName(QStringLiteral("nicknameDialog"));
  auto* field = new QLineEdit(current, dialog);
  field->setObjectName(QStringLiteral("nicknameField"));
  field->setAccessibleName(zr::tr(QStringLiteral("nickname")));
  field->setPlaceholderText(zr::tr(QStringLiteral("nickname_hint")));
  styleField(field);
  dialog->body()->addWidget(field);
  auto* counter = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary),
                                                       .size = 12}), dialog);
  counter->setAlignment(Qt::AlignRight);
  // At most 32 user-perceived characters, counted as the user sees them.
  new CharLimit(field, 32, counter);
  dialog->body()->addSpacing(4);
  dialog->body()->addWidget(counter);
  // The text is mirrored outside the field, so it can be read after the dialog has been answered
  // without relying on the field still existing. It starts as the current name because textChanged
  // fires only on an edit.
  auto text = std::make_shared<QString>(current);
  connect(field, &QLineEdit::textChanged, dialog, [text](const QString& t) { *text = t; });
  dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  dialog->addButton(zr::tr(QStringLiteral("save")), 1);
  field->setFocus();
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  const QString result = text->trimmed();
  // Compared after trimming, so turning "Ann" into " Ann " sends nothing. Clearing a set nickname
  // does count as a change and sends an empty text.
  if (result == current) co_return;
  setBusy(true);
  bool ok = true;
  try {
    co_await AuthStore::instance().updateNickname(result);
  } catch (...) {
    ok = false;
  }
  if (!self) co_return;
  showToast(this, ok ? zr::tr(QStringLiteral("nickname_updated"))
                     : zr::tr(QStringLiteral("update_failed")));
  setBusy(false);
}

// Offers the two price colour schemes as cards; tapping one answers the dialog at once, with no
// separate save button.
QCoro::Task<void> ProfilePage::_pickPriceColor() {
  QPointer self = this;
  const bool redUp = ColorPref::instance().redUp();
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("pref_price_color")));
  dialog->setObjectName(QStringLiteral("priceColorDialog"));
  for (int option = 0; option < 2; ++option) {
    // Option 0 is green for rising prices and option 1 is red. The two squares show the rising
    // colour first, so option 1 has red, then green.
    const bool value = option == 1;
    const bool selected = value == redUp;
    const QString label = value ? zr::tr(QStringLiteral("color_red_up"))
                                : zr::tr(QStringLiteral("color_green_up"));
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QRgb rise = value ? ColorPref::kRed : ColorPref::kGreen;
    const QRgb fall = value ? ColorPref::kGreen : ColorPref::kRed;
    for (QRgb c : {rise, fall}) {
      auto* sq = new QWidget;
      sq->setFixedSize(12, 12);
      sq->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;")
                            .arg(argb(c).name(QColor::HexRgb)));
      h->addWidget(sq);
    }
    h->addSpacing(6);
    auto* l = new ZrLabel(label, ZrText::sans({.size = 14, .weight = selected ? 700 : 400}));
    h->addWidget(l, 1);
    if (selected) {
      h->addWidget(new ZrLabel(QStringLiteral("✓"), ZrText::sans({.color = argb(ZrColors::primary),
                                                                  .size = 16, .weight = 700})));
    }
    ZrCard::Options o;
    if (selected) {
      o.color = withOpacity(ZrColors::accent, 0.15);
      o.borderColor = withOpacity(ZrColors::primary, 0.6);
    }
    QPointer<ZrDialog> d = dialog;
    o.onTap = [d, option] {
      // The answer is the option plus one, which keeps 0 free for leaving without a choice: 1
      // means green up and 2 means red up.
      if (d) d->done(option + 1);
    };
    auto* card = new ZrCard(inner, o, dialog);
    card->setAccessibleName(label);
    card->setObjectName(value ? QStringLiteral("redUpOption") : QStringLiteral("greenUpOption"));
    card->setProperty("selected", selected);
    if (option == 1) dialog->body()->addSpacing(10);
    dialog->body()->addWidget(card);
  }
  const int answer = co_await ZrDialog::ask(dialog);
  if (answer < 1) co_return;
  const bool chosen = answer == 2;
  // Nothing of the page is used after the dialog, so no check of self is needed here. A page that
  // is still open learns of the change through ColorPref's signal.
  co_await ColorPref::instance().setRedUp(chosen);
  (void)self;
}

// Logs out after a confirmation. Only the answer 1, from the exit button, goes ahead; any other
// leaves the session alone.
QCoro::Task<void> ProfilePage::_logout() {
  QPointer self = this;
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("logout")));
  dialog->setObjectName(QStringLiteral("logoutDialog"));
  auto* text = new ZrLabel(zr::tr(QStringLiteral("logout_confirm")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), dialog);
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  dialog->addButton(zr::tr(QStringLiteral("exit")), 1, true);
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  co_await AuthStore::instance().logout();
  // Logging out takes time and other code may have closed this page meanwhile, so it is checked
  // again before the screen is popped.
  if (!self) co_return;
  popScreen(this);
}

// Deletes the account after a warning and the entry of the password. On success the screen closes;
// on failure it stays open with the reason in a toast, so the user can try again.
QCoro::Task<void> ProfilePage::_deleteAccount() {
  QPointer self = this;
  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("delete_account")));
  dialog->setObjectName(QStringLiteral("deleteDialog"));
  auto* warn = new ZrLabel(zr::tr(QStringLiteral("delete_account_warn")),
                           ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}), dialog);
  warn->setWordWrap(true);
  dialog->body()->addWidget(warn);
  dialog->body()->addSpacing(14);
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("deletePasswordField"));
  zrMakeSecretField(field);
  field->setPlaceholderText(zr::tr(QStringLiteral("delete_account_pw_hint")));
  field->setAccessibleName(zr::tr(QStringLiteral("delete_account_pw_hint")));
  styleField(field);
  dialog->body()->addWidget(field);
  // Holds the typed password apart from the field, which belongs to the dialog and need not
  // outlive it.
  auto password = std::make_shared<QString>();
  connect(field, &QLineEdit::textChanged, dialog, [password](const QString& t) { *password = t; });
  dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  dialog->addButton(zr::tr(QStringLiteral("delete_account_confirm")), 1, true);
  field->setFocus();
  const int answer = co_await ZrDialog::ask(dialog);
  if (!self || answer != 1) co_return;
  // An empty password is caught here, before the page turns busy and before any request is made.
  // The toast repeats the field's hint.
  if (password->isEmpty()) {
    showToast(this, zr::tr(QStringLiteral("delete_account_pw_hint")));
    co_return;
  }
  setBusy(true);
  // The exception is kept rather than handled in the catch block, so that the check for a closed
  // page comes first and errorText() can still examine what was thrown.
  std::exception_ptr error;
  try {
    const QString typed = *password;
    co_await AuthStore::instance().deleteAccount(typed);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (!error) {
    // Busy is cleared before the screen is popped, while the page is certain to exist.
    setBusy(false);
    popScreen(this);
    co_return;
  }
  // The server's refusal in its own words; anything else in the words of the
  // account's other settings screens.
  showToast(this, errorText(error, ErrorWording::updateFailed()));
  setBusy(false);
}

// Makes the screen reachable by name. Each call of the factory gives a new page without a parent,
// and the route argument is ignored because the page takes all it shows from the stores.
void registerProfilePage() {
  Routes::registerScreen(QStringLiteral("ProfilePage"),
                         [](const QVariant&) -> QWidget* { return new ProfilePage; });
}

}  // namespace zr
