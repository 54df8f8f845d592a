/*
 * Builds the wallet overview page from four cards: identity, assets, finance centre and
 * commission. The constructor draws them at once with placeholders, then starts one load for the
 * figures and one for the invite code. Replies are stored in optional members, and the cards are
 * redrawn as a whole from those members by rebuild(), which also runs when the account or the
 * feature flags change. Wallet and app refresh signals repeat the figures load, but not the invite
 * one. Coroutines and click handlers hold the page through a QPointer, since a reply can arrive
 * after the page has been destroyed.
 */
#include "pages/finance/assets_page.h"

#include "core/feature_flag.h"
#include "core/money_text.h"
#include "core/refresh_signals.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/finance/convert_sheet.h"
#include "pages/finance/finance_ui.h"
#include "services/account/auth_store.h"
#include "services/account/invite_api.h"
#include "services/finance/finance_api.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_avatar.h"
#include "ui/zr_card.h"
#include "ui/zr_chip.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"
#include "ui/zr_pill.h"
#include "ui/zr_text_button.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

namespace {

constexpr QRgb kCopyNotice = ZrColors::surfaceHighest;

// Without a name the label's object name stays unset. Names are given to the labels whose text
// carries data, so they can be found in the widget tree.
ZrLabel* assetLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

ZrTextStyle assetCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

QString money(double x) { return moneyFixed(x, 2); }

// An absent map reads as 0, the same as a real zero balance. Callers that must tell the two apart
// test the optional first and show "--".
double numberAt(const std::optional<QJsonObject>& map, const char* key) {
  return map ? FinanceApi::d(map->value(QLatin1String(key))) : 0;
}

// True only when the map is loaded and the key holds something other than JSON null. A value of 0
// or an empty string still counts as present.
bool has(const std::optional<QJsonObject>& map, const char* key) {
  if (!map) return false;
  const QJsonValue v = map->value(QLatin1String(key));
  return !v.isNull() && !v.isUndefined();
}

// A task whose result, when it arrives, is handed to `apply`; errors are
// swallowed.
template <typename T, typename F>
QCoro::Task<void> settle(QCoro::Task<T> read, F apply) {
  // The task and the callback are taken by value so that they live in the coroutine frame across
  // the suspension; references to the caller's temporaries would dangle. When the read throws,
  // apply is skipped, so a member filled by an earlier load keeps its old value.
  try {
    T value = co_await std::move(read);
    apply(value);
  } catch (...) {
  }
}

QCoro::Task<void> settleVoid(QCoro::Task<void> read) {
  // A void task has no value to hand on, so it needs its own variant. Catching here lets
  // _loadData() await it without a failed refresh cutting the load short.
  try {
    co_await std::move(read);
  } catch (...) {
  }
}

// Flat card with a transparent border, used for the tappable strips and tiles. Callers with
// nothing to open pass {} for onTap, which gives an empty function; {} for the padding means zero
// margins, not the default ones.
ZrCard* tapCard(QWidget* child, std::function<void()> onTap, QColor color, QMargins padding = {12, 10, 12, 10}) {
  ZrCard::Options o;
  o.padding = padding;
  o.color = color;
  o.borderColor = Qt::transparent;
  o.radius = 10;
  o.onTap = std::move(onTap);
  return new ZrCard(child, o);
}

}  // namespace

AssetsPage::AssetsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AssetsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _list = new SwapPullList(this);
  _list->setObjectName(QStringLiteral("assetsList"));
  column->addWidget(_list);
  // The first draw comes before any reply, so the page shows "--" and loading texts instead of
  // staying blank. It needs _list, which is why the list is created above.
  rebuild();
  connect(&AuthStore::instance(), &AuthStore::changed, this, [this] { rebuild(); });
  connect(&FeatureFlag::instance(), &FeatureFlag::changed, this, [this] { rebuild(); });
  connect(&WalletRefresh::instance(), &WalletRefresh::changed, this, [this] { _onWalletRefresh(); });
  connect(&AppRefresh::instance(), &AppRefresh::changed, this, [this] { _onWalletRefresh(); });
  // Dropping a QCoro task does not cancel its coroutine, so both loads run on after the
  // constructor returns. The invite code has its own load and can appear before the slower figures
  // are in.
  auto invite = _loadInvite();  // started, not awaited
  auto data = _loadData();      // started, not awaited
}

AssetsPage::~AssetsPage() = default;

// Starts six reads side by side and redraws once after the last has finished. Each one is wrapped
// so that its failure leaves only its own member unchanged and does not stop the others.
QCoro::Task<void> AssetsPage::_loadData() {
  QPointer self = this;
  // The handler runs after a suspension, so it goes through the QPointer and not through a
  // captured this.
  auto account = settle(FinanceApi::account(), [self](const QJsonObject& v) {
    if (self) self->_account = v;
  });
  auto vip = settle(FinanceApi::vipMe(), [self](const QJsonObject& v) {
    if (self) self->_vip = v;
  });
  auto team = settle(FinanceApi::teamMe(), [self](const QJsonObject& v) {
    if (self) self->_team = v;
  });
  auto summary = settle(FinanceApi::commissionSummary(), [self](const QJsonObject& v) {
    if (self) self->_summary = v;
  });
  auto commissions = settle(FinanceApi::commissions(), [self](const QJsonArray& v) {
    if (!self) return;
    QJsonArray firstTwo;
    // Keeps the first two entries in reply order: a reply of five gives entries 0 and 1, a reply
    // of one gives just that one, and an empty reply clears the list.
    for (qsizetype n = 0; n < v.size() && n < 2; ++n) firstTwo.append(v[n]);
    self->_recent = firstTwo;
  });
  auto flags = settleVoid(FeatureFlag::instance().refresh());
  // The reads are already running, because QCoro tasks start when called. The order of these
  // awaits therefore does not matter; together they take about as long as the slowest read.
  co_await std::move(account);
  co_await std::move(vip);
  co_await std::move(team);
  co_await std::move(summary);
  co_await std::move(commissions);
  co_await std::move(flags);
  // The page may have gone during the awaits, so this check must come before any member is
  // touched. From here on loadSettled is emitted even if all the reads failed, so it means
  // finished, not succeeded.
  if (!self) co_return;
  rebuild();
  emit loadSettled();
}

// On failure _inviteCode is left as it was. If it was never set, the cards go on showing the
// loading text and the copy button stays disabled.
QCoro::Task<void> AssetsPage::_loadInvite() {
  QPointer self = this;
  try {
    auto read = InviteApi::me();
    const InviteInfo info = co_await std::move(read);
    if (!self) co_return;
    _inviteCode = info.inviteCode;
    rebuild();
  } catch (...) {
  }
}

void AssetsPage::_onWalletRefresh() { auto load = _loadData(); }

// Opens the convert sheet and waits for it to close. The figures are loaded again only when the
// sheet reports a conversion; closing it without one leaves the page as it is.
QCoro::Task<void> AssetsPage::_openConvert() {
  QPointer self = this;
  // Taken once, before the sheet opens: a refresh that lands while the sheet is up does not change
  // the amount already passed to it. It is 0 when the account has not loaded.
  const double income = numberAt(_account, "income_balance");
  QWidget* context = this;
  auto shown = showConvertSheet(context, income);
  const bool converted = co_await std::move(shown);
  if (!self) co_return;
  if (converted) {
    auto reload = _loadData();
    co_await std::move(reload);
  }
}

void AssetsPage::_copy(const QString& text, const QString& notice) {
  QGuiApplication::clipboard()->setText(text);
  NoticeOptions options;
  options.background = argb(kCopyNotice);
  options.durationMs = 1000;
  showNotice(this, notice, options);
}

// Does nothing when no navigator exists.
void AssetsPage::openRoute(const QString& route) {
  if (Navigator* nav = Navigator::instance()) auto shown = nav->pushNamed(route);  // not awaited
}

// Sum of settled and pending money plus the holding. With principal 100, income 20, pending 5 and
// 1, and a holding of 300, the total is 426. Only a missing account gives "--"; a missing _vip
// adds 0, so the same account alone gives 126.
QString AssetsPage::totalText() const {
  if (!_account) return QStringLiteral("--");
  const double total = numberAt(_account, "principal_balance") + numberAt(_account, "income_balance") +
                       numberAt(_account, "principal_pending") + numberAt(_account, "income_pending") +
                       numberAt(_vip, "effective_holding");
  return money(total);
}

QString AssetsPage::availableText() const {
  return _account ? money(numberAt(_account, "principal_balance") + numberAt(_account, "income_balance"))
                  : QStringLiteral("--");
}

// The holding comes from the VIP reply and not from the account reply, so it can still read "--"
// while the available and pending amounts are already shown.
QString AssetsPage::holdingText() const {
  return _vip ? money(numberAt(_vip, "effective_holding")) : QStringLiteral("--");
}

QString AssetsPage::pendingText() const {
  return _account ? money(numberAt(_account, "principal_pending") + numberAt(_account, "income_pending"))
                  : QStringLiteral("--");
}

// Builds the header, the invite row, the anti-phishing strip and the two level cells. The texts
// are read from AuthStore and the members at build time, so a later change shows only after the
// next rebuild().
QWidget* AssetsPage::identityCard() {
  AuthStore& auth = AuthStore::instance();
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  // Header: avatar, name, team tag, id; opens the profile.
  auto* header = new QWidget;
  auto* hh = new QHBoxLayout(header);
  hh->setContentsMargins(0, 0, 0, 0);
  hh->setSpacing(12);
  ZrAvatar::Options avatarOptions;
  avatarOptions.size = 48;
  avatarOptions.radius = 24;
  auto* avatarBox = new QWidget;
  // The avatar and the dot overlap, so they are placed by hand and not by a layout. The box is 4
  // pixels wider and taller than the avatar; with the dot at (38, 38) that leaves 14 pixels on
  // each axis before the box clips it.
  avatarBox->setFixedSize(52, 52);
  auto* avatar = new ZrAvatar(auth.displayName(), auth.avatarUrl().value_or(QString()), avatarOptions, avatarBox);
  avatar->move(0, 0);
  auto* dot = new ZrGlowDot(argb(ZrColors::up), 10, avatarBox);
  dot->move(38, 38);
  hh->addWidget(avatarBox);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(4);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  nameRow->addWidget(assetLabel(auth.displayName(), ZrText::sans({.size = 17, .weight = 700}), "displayName"));
  nameRow->addWidget(new FinanceIcon(QStringLiteral("check"), 14, argb(ZrColors::primary)));
  // With a loaded team the level goes into the {n} slot of the text; before that the tag falls
  // back to a label without a number.
  const QString teamTag = _team ? t("assets_team_level").replace(
                                      QStringLiteral("{n}"),
                                      QString::number(FinanceApi::i(_team->value(QStringLiteral("team_level")))))
                                : t("assets_team");
  auto* tag = new ZrPill(teamTag, QColor::fromRgba(ZrColors::skyBlue));
  tag->setObjectName(QStringLiteral("teamTag"));
  nameRow->addWidget(tag);
  nameRow->addStretch(1);
  lines->addLayout(nameRow);
  lines->addWidget(assetLabel(QStringLiteral("ID: ") + (auth.id() ? QString::number(*auth.id()) : QStringLiteral("-")),
                         ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}), "userId"));
  hh->addLayout(lines, 1);
  hh->addWidget(new FinanceIcon(QStringLiteral("chevron"), 18, argb(ZrColors::textSecondary)));
  // No page pointer is needed here, because the handler calls a free function. The transparent
  // colour and zero margins make the header look like part of the outer card although it can be
  // tapped.
  auto* headerCard = tapCard(header, [] { pushScreenNamed(QStringLiteral("ProfilePage")); }, Qt::transparent, {});
  headerCard->setObjectName(QStringLiteral("profileHeader"));
  v->addWidget(headerCard);

  // Invite code row.
  auto* inviteRow = new QWidget;
  auto* ih = new QHBoxLayout(inviteRow);
  ih->setContentsMargins(0, 0, 0, 0);
  ih->addWidget(assetLabel(t("assets_invite_code"), assetCaption()));
  ih->addStretch(1);
  ih->addWidget(assetLabel(_inviteCode.value_or(t("assets_loading")), ZrText::mono(13, {.weight = 600}), "inviteCode"));
  ih->addWidget(new FinanceIcon(QStringLiteral("copy"), 14, argb(ZrColors::textSecondary)));
  QPointer self = this;
  // The code is looked up at the tap, not when the row is built, so a tap while the loading text
  // is shown copies nothing.
  auto* inviteCard = tapCard(inviteRow, [self] {
    if (self && self->_inviteCode) self->_copy(*self->_inviteCode, t("assets_invite_copied"));
  }, argb(ZrColors::surface));
  inviteCard->setObjectName(QStringLiteral("inviteRow"));
  v->addWidget(inviteCard);

  // Anti-phishing strip.
  const std::optional<QString> code = auth.antiPhishingCode();
  // A code that is present but empty counts as not set. This flag picks the colours, the text, the
  // icon and what a tap does, so these always agree.
  const bool hasCode = code && !code->isEmpty();
  auto* strip = new QWidget;
  auto* sh = new QHBoxLayout(strip);
  sh->setContentsMargins(0, 0, 0, 0);
  sh->addWidget(new FinanceIcon(QStringLiteral("shield"), 16, hasCode ? argb(ZrColors::up) : argb(ZrColors::textSecondary)));
  sh->addWidget(assetLabel(t("sec_anti_phishing"), assetCaption()));
  sh->addStretch(1);
  if (hasCode) {
    sh->addWidget(assetLabel(*code, ZrText::mono(13, {.color = argb(ZrColors::up), .weight = 600}), "phishingCode"));
    sh->addWidget(new FinanceIcon(QStringLiteral("copy"), 14, argb(ZrColors::up)));
  } else {
    sh->addWidget(assetLabel(t("ap_not_set_tap"), assetCaption(), "phishingCode"));
    sh->addWidget(new FinanceIcon(QStringLiteral("chevron"), 14, argb(ZrColors::textSecondary)));
  }
  // The code and the flag are captured by value: a tap copies exactly the code this strip
  // displays. Without a code the tap opens the page for setting one.
  auto* phishing = tapCard(strip, [self, hasCode, code] {
    if (!self) return;
    if (hasCode) {
      self->_copy(*code, t("ap_copied"));
      return;
    }
    if (Navigator* nav = Navigator::instance()) {
      auto shown = nav->push(Routes::build(QStringLiteral("AntiPhishingPage")));  // rebuilt through AuthStore
    }
  }, hasCode ? withOpacity(ZrColors::up, 0.1) : argb(ZrColors::surface));
  phishing->setObjectName(QStringLiteral("phishingStrip"));
  v->addWidget(phishing);

  // Level strip.
  auto* levels = new QHBoxLayout;
  levels->setSpacing(10);
  // Used only while this card is being built, so capturing by reference is fine here. The tap
  // handler inside outlives the call and therefore copies self and route.
  const auto cell = [&](const QString& title, const QString& sub, QColor color, const QString& route,
                        const char* titleName, const char* subName) {
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(4);
    bv->addWidget(assetLabel(title, ZrText::display(16, {.color = color}), titleName));
    auto* s = assetLabel(sub, assetCaption(), subName);
    s->setWordWrap(true);
    bv->addWidget(s);
    auto* c = tapCard(box, [self, route] {
      if (self) self->openRoute(route);
    }, withOpacity(color, 0.08));
    levels->addWidget(c, 1);
  };
  QString vipSub = t("assets_loading");
  if (_vip) {
    // The top level is recognised by a missing or null next_level or gap_to_next. Otherwise, with
    // next_level 3 and gap_to_next 250, the text gets 3 in its {n} slot and is followed by " 250
    // USDT". A gap of 0 still counts as present.
    if (!has(_vip, "gap_to_next") || !has(_vip, "next_level"))
      vipSub = t("vip_max_level");
    else
      vipSub = t("vip_to_next").replace(QStringLiteral("{n}"), FinanceApi::text(_vip->value(QStringLiteral("next_level")))) +
               QLatin1Char(' ') + moneyFixed(numberAt(_vip, "gap_to_next"), 0) + QStringLiteral(" USDT");
  }
  // Shows level 0 until _vip arrives; the loading text below it marks that number as provisional.
  cell(t("assets_vip_level").replace(QStringLiteral("{n}"),
                                     QString::number(_vip ? FinanceApi::i(_vip->value(QStringLiteral("vip_level"))) : 0)),
       vipSub, QColor::fromRgba(ZrColors::warning), QStringLiteral("/vip"), "vipTitle", "vipSubtitle");
  QString teamSub = t("assets_loading");
  if (_team) {
    // Here next_level alone decides whether the top has been reached. The member gap is a whole
    // number and the holding gap is shown without decimals.
    if (!has(_team, "next_level"))
      teamSub = t("team_max_level");
    else
      teamSub = t("team_to_next")
                    .replace(QStringLiteral("{next}"), FinanceApi::text(_team->value(QStringLiteral("next_level"))))
                    .replace(QStringLiteral("{member_gap}"),
                             QString::number(FinanceApi::i(_team->value(QStringLiteral("next_member_gap")))))
                    .replace(QStringLiteral("{holding_gap}"), moneyFixed(numberAt(_team, "next_holding_gap"), 0));
  }
  cell(t("assets_team_level").replace(QStringLiteral("{n}"),
                                      QString::number(_team ? FinanceApi::i(_team->value(QStringLiteral("team_level"))) : 0)),
       teamSub, QColor::fromRgba(ZrColors::skyBlue), QStringLiteral("/team"), "teamTitle", "teamSubtitle");
  v->addLayout(levels);

  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  return new ZrCard(inner, o);
}

// Shows the total, its breakdown, the money actions and the supported chains. The amounts come
// from the text methods, which supply "--" for replies that have not arrived.
QWidget* AssetsPage::assetCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(assetLabel(t("assets_total_value"), assetCaption(13)));
  v->addWidget(assetLabel(totalText(), ZrText::display(32, {.color = Qt::white}), "totalValue"));
  const QString dotSep = QStringLiteral("  •  ");
  v->addWidget(assetLabel(t("assets_available") + availableText() + dotSep + t("assets_holding") + holdingText() + dotSep +
                         t("assets_pending") + pendingText(),
                     assetCaption(), "figuresLine"));
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  QPointer self = this;
  // The button's handler must own its data, since it runs long after the QString reference passed
  // in here has ended; hence the copy of route.
  const auto action = [&](const QString& text, bool filled, const QString& route, const char* name) {
    auto* b = makeFinanceButton(text, filled);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QAbstractButton::clicked, this, [self, route] {
      if (self) self->openRoute(route);
    });
    row->addWidget(b, 1);
  };
  action(t("assets_deposit"), true, QStringLiteral("/deposit"), "depositButton");
  action(t("assets_withdraw"), false, QStringLiteral("/withdraw"), "withdrawButton");
  action(t("assets_wallet_matrix"), false, QStringLiteral("/wallet-matrix"), "walletMatrixButton");
  v->addLayout(row);
  auto* convert = makeFinanceButton(t("assets_convert"), false);
  convert->setObjectName(QStringLiteral("convertButton"));
  connect(convert, &QAbstractButton::clicked, this, [self] {
    // Only starts the coroutine; the click returns at once and _openConvert() goes on by itself
    // while the sheet is open.
    if (self) auto shown = self->_openConvert();
  });
  v->addWidget(convert);
  auto* chains = new QHBoxLayout;
  chains->setSpacing(6);
  chains->addWidget(assetLabel(t("assets_multi_chain"), assetCaption()));
  for (const char* c : {"TRC20", "ERC20", "BEP20", "Arbitrum"}) chains->addWidget(new ZrChip(QString::fromLatin1(c)));
  chains->addStretch(1);
  auto* chainRow = new QWidget;
  chainRow->setLayout(chains);
  chains->setContentsMargins(0, 0, 0, 0);
  // Keeps the chips in one line: on a narrow window the row scrolls sideways instead of forcing
  // the whole page wider.
  auto* scroller = new QScrollArea;
  scroller->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(chainRow);
  // Lets the row grow to the width of the viewport, so the stretch after the chips can push them
  // to the left.
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Must come after the chips are added and the margins cleared, because the size hint depends on
  // both. The vertical scroll bar is switched off, so the height has to fit the row.
  scroller->setFixedHeight(chainRow->sizeHint().height() + 2);
  // The viewport and the row would otherwise paint their own background over the card's colour.
  scroller->viewport()->setAutoFillBackground(false);
  scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  chainRow->setStyleSheet(QStringLiteral("background: transparent;"));
  v->addWidget(scroller);
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  return new ZrCard(inner, o);
}

QWidget* AssetsPage::financeCentreCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(assetLabel(t("assets_finance_center"), ZrText::sans({.size = 15, .weight = 600})));
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  // The text key, the route and the icon name of one tile. The pointers refer to string literals,
  // so they stay valid for the whole run.
  struct Tile {
    const char* key;
    const char* route;
    const char* icon;
  };
  const Tile tiles[] = {{"assets_products", "/products", "savings"},  {"assets_my_vip", "/vip", "sparkles"},
                        {"assets_my_orders", "/orders", "grid"},      {"assets_fund_details", "/funds", "chart"},
                        {"assets_withdraw_short", "/withdraw", "arrow_up_right"}};
  QPointer self = this;
  int n = 0;
  for (const Tile& tile : tiles) {
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 4, 0, 4);
    bv->setSpacing(6);
    bv->addWidget(new ZrIcon(QString::fromLatin1(tile.icon), 22, argb(ZrColors::primary)), 0, Qt::AlignHCenter);
    auto* l = assetLabel(t(tile.key), ZrText::sans({.size = 12}));
    l->setAlignment(Qt::AlignCenter);
    bv->addWidget(l);
    const QString route = QString::fromLatin1(tile.route);
    auto* c = tapCard(box, [self, route] {
      if (self) self->openRoute(route);
    }, argb(ZrColors::surface));
    // The route is part of the name, which keeps the tiles apart, as in "financeTile/orders".
    c->setObjectName(QStringLiteral("financeTile") + route);
    // The visible text belongs to a child label, so the card itself is given the same text for
    // screen readers.
    c->setAccessibleName(t(tile.key));
    // Fills three columns row by row: the fourth tile (n = 3) lands in row 1, column 0, and the
    // fifth in row 1, column 1.
    grid->addWidget(c, n / 3, n % 3);
    ++n;
  }
  v->addLayout(grid);
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  return new ZrCard(inner, o);
}

// Shows the commission totals, three small metrics, the invite box and the newest entries kept in
// _recent. The amounts come from _summary, while the invitee count and the level come from _team,
// so either group can be filled without the other.
QWidget* AssetsPage::commissionCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  QPointer self = this;
  // Shared by the two figure tiles, the commission centre button and the "view all" link, so they
  // all lead to the same route.
  const auto openCommission = [self] {
    if (self) self->openRoute(QStringLiteral("/commission"));
  };
  auto* head = new QHBoxLayout;
  head->addWidget(assetLabel(t("assets_partner_system"), ZrText::sans({.size = 15, .weight = 600})));
  head->addWidget(new ZrPill(t("assets_protocol_system"), argb(ZrColors::primary)));
  head->addStretch(1);
  v->addLayout(head);

  auto* figures = new QHBoxLayout;
  figures->setSpacing(10);
  const auto figure = [&](const QString& title, const QString& value, const QString& note, const char* name,
                          QColor color) {
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(4);
    bv->addWidget(assetLabel(title, assetCaption()));
    bv->addWidget(assetLabel(value, ZrText::display(22, {.color = color}), name));
    auto* n = assetLabel(note, ZrText::sans({.color = argb(ZrColors::outline), .size = 12}));
    n->setWordWrap(true);
    bv->addWidget(n);
    figures->addWidget(tapCard(box, openCommission, argb(ZrColors::surface)), 1);
  };
  // Testing _summary first keeps "not loaded" ("--") apart from a loaded total of zero.
  figure(t("assets_total_commission"), _summary ? money(numberAt(_summary, "total")) : QStringLiteral("--"),
         t("assets_commission_settle_note"), "totalCommission", Qt::white);
  figure(t("assets_today_commission"),
         _summary ? QStringLiteral("+") + money(numberAt(_summary, "today")) : QStringLiteral("--"),
         t("assets_income_settle_note"), "todayCommission", argb(ZrColors::up));
  v->addLayout(figures);

  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(10);
  // Same build as the figure tiles but smaller, centred and without a tap action.
  const auto metric = [&](const QString& title, const QString& value, const char* name, QColor color) {
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(4);
    auto* tl = assetLabel(title, assetCaption());
    tl->setAlignment(Qt::AlignCenter);
    bv->addWidget(tl);
    auto* vl = assetLabel(value, ZrText::sans({.color = color, .size = 14, .weight = 600}), name);
    vl->setAlignment(Qt::AlignCenter);
    bv->addWidget(vl);
    metrics->addWidget(tapCard(box, {}, argb(ZrColors::surfaceLowest)), 1);
  };
  metric(t("assets_valid_invitees"),
         _team ? t("assets_people").replace(QStringLiteral("{n}"),
                                            QString::number(FinanceApi::i(_team->value(QStringLiteral("member_count")))))
               : QStringLiteral("--"),
         "inviteesValue", argb(ZrColors::text));
  metric(t("assets_today_commission"), _summary ? QStringLiteral("+") + money(numberAt(_summary, "today")) : QStringLiteral("--"),
         "todayMetric", argb(ZrColors::up));
  QString levelText = QStringLiteral("--");
  if (_team) {
    levelText = QStringLiteral("Lv") + QString::number(FinanceApi::i(_team->value(QStringLiteral("team_level"))));
    // The rate is a fraction and is shown as a percentage with one decimal: level 2 with a rate of
    // 0.1 gives "Lv2 (10.0%)". When the rate is missing or null the brackets are left out.
    if (has(_team, "gen1_rate"))
      levelText += QStringLiteral(" (") + moneyFixed(numberAt(_team, "gen1_rate") * 100, 1) + QStringLiteral("%)");
  }
  metric(t("assets_team_level_label"), levelText, "teamLevelMetric", argb(ZrColors::text));
  v->addLayout(metrics);

  // Invite box.
  auto* invite = new QWidget;
  auto* iv = new QVBoxLayout(invite);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->setSpacing(10);
  auto* codeRow = new QHBoxLayout;
  auto* codeLines = new QVBoxLayout;
  codeLines->addWidget(assetLabel(t("assets_exclusive_invite_code"), assetCaption()));
  codeLines->addWidget(assetLabel(_inviteCode.value_or(t("assets_loading")), ZrText::mono(18, {.weight = 700}), "inviteCodeBox"));
  codeRow->addLayout(codeLines, 1);
  auto* copy = makeFinanceButton(t("assets_copy"), false, QStringLiteral("copy"));
  copy->setObjectName(QStringLiteral("copyInviteButton"));
  // Disabled until there is a code to copy. _loadInvite() rebuilds the page once the code is in,
  // and that creates the button anew in its enabled state.
  copy->setEnabled(_inviteCode.has_value());
  copy->setMinimumWidth(96);
  connect(copy, &QAbstractButton::clicked, this, [self] {
    if (self && self->_inviteCode) self->_copy(*self->_inviteCode, t("assets_invite_copied"));
  });
  codeRow->addWidget(copy);
  iv->addLayout(codeRow);
  auto* inviteButtons = new QHBoxLayout;
  inviteButtons->setSpacing(10);
  auto* friends = makeFinanceButton(t("assets_invite_friends"), true);
  friends->setObjectName(QStringLiteral("inviteFriendsButton"));
  connect(friends, &QAbstractButton::clicked, this, [self] {
    if (self) self->openRoute(QStringLiteral("/invite"));
  });
  inviteButtons->addWidget(friends, 1);
  auto* centre = makeFinanceButton(t("assets_goto_commission_center"), false);
  centre->setObjectName(QStringLiteral("commissionCentreButton"));
  connect(centre, &QAbstractButton::clicked, this, openCommission);
  inviteButtons->addWidget(centre, 1);
  iv->addLayout(inviteButtons);
  v->addWidget(tapCard(invite, {}, withOpacity(ZrColors::accent, 0.08), {14, 14, 14, 14}));

  // Recent commissions.
  auto* recentHead = new QHBoxLayout;
  recentHead->addWidget(assetLabel(t("assets_recent_commissions"), ZrText::sans({.size = 14, .weight = 600})));
  recentHead->addStretch(1);
  auto* all = makeTextButton(t("assets_view_all"), argb(ZrColors::primary), kLinkLook);
  all->setObjectName(QStringLiteral("viewAllLink"));
  connect(all, &QAbstractButton::clicked, this, openCommission);
  recentHead->addWidget(all);
  v->addLayout(recentHead);
  // Also true before the first load has finished or after it failed, so the "no commission" text
  // can appear before the real entries do.
  if (_recent.isEmpty()) {
    auto* none = assetLabel(t("assets_no_commission"), assetCaption(13), "noCommission");
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 12, 0, 12);
    v->addWidget(none);
  } else {
    // as_const picks the const iteration, so merely reading the entries does not detach the shared
    // array.
    for (const QJsonValue& item : std::as_const(_recent)) {
      const QJsonObject c = item.toObject();
      const QString user = FinanceApi::text(c.value(QStringLiteral("buyer_username")));
      // A buyer without a user name is shown as the translated prefix followed by the buyer's id.
      const QString name = !user.isEmpty() ? user
                                           : t("assets_user_prefix") + FinanceApi::text(c.value(QStringLiteral("buyer_id")));
      // The generation and the period may come out empty; the texts below then show "-" in their
      // place instead of leaving a gap in the sentence.
      const QString gen = FinanceApi::text(c.value(QStringLiteral("gen")));
      const QString period = FinanceApi::text(c.value(QStringLiteral("period_no")));
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("commissionRow"));
      auto* rh = new QHBoxLayout(row);
      rh->setContentsMargins(0, 0, 0, 0);
      auto* lines = new QVBoxLayout;
      lines->setSpacing(3);
      lines->addWidget(assetLabel(t("assets_commission_from")
                                 .replace(QStringLiteral("{name}"), name)
                                 .replace(QStringLiteral("{gen}"), gen.isEmpty() ? QStringLiteral("-") : gen),
                             ZrText::sans({.size = 13, .weight = 500}), "commissionTitle"));
      // The rate is a fraction here too, shown with two decimals: 0.05 fills the {rate} slot with
      // 5.00.
      lines->addWidget(assetLabel(t("assets_commission_sub")
                                 .replace(QStringLiteral("{order}"), FinanceApi::text(c.value(QStringLiteral("order_id"))))
                                 .replace(QStringLiteral("{period}"), period.isEmpty() ? QStringLiteral("-") : period)
                                 .replace(QStringLiteral("{rate}"),
                                          moneyFixed(FinanceApi::d(c.value(QStringLiteral("rate"))) * 100, 2)),
                             assetCaption(), "commissionSub"));
      rh->addLayout(lines, 1);
      auto* right = new QVBoxLayout;
      right->setSpacing(2);
      auto* amount = assetLabel(QStringLiteral("+") + money(FinanceApi::d(c.value(QStringLiteral("amount")))),
                           ZrText::mono(14, {.color = argb(ZrColors::up), .weight = 600}), "commissionAmount");
      amount->setAlignment(Qt::AlignRight);
      right->addWidget(amount);
      auto* unit = assetLabel(QStringLiteral("USDT"), assetCaption());
      unit->setAlignment(Qt::AlignRight);
      right->addWidget(unit);
      rh->addLayout(right);
      v->addWidget(tapCard(row, {}, argb(ZrColors::surface)));
    }
  }
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  return new ZrCard(inner, o);
}

// Creates all four cards anew on each call, so a pointer to a widget inside them must not be kept
// across calls. The cards read the members while being built, so members have to be set before
// this runs. The widgets are added between beginContent() and endContent(), and rebuilt is emitted
// once the new content is complete.
void AssetsPage::rebuild() {
  QVBoxLayout* v = _list->beginContent({16, 16, 16, 24}, 14);
  v->addWidget(identityCard());
  v->addWidget(assetCard());
  v->addWidget(financeCentreCard());
  v->addWidget(commissionCard());
  v->addStretch(1);
  _list->endContent();
  emit rebuilt();
}

// Has to run before anything opens the page by its name. The route argument is ignored, since the
// page takes its data from AuthStore and its own loads.
void registerAssetsPage() {
  Routes::registerScreen(QStringLiteral("AssetsPage"), [](const QVariant&) { return new AssetsPage; });
}

}  // namespace zr
