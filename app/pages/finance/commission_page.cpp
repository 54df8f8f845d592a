/*
 * Shows what the user has earned in commission, the team level with its rates, and the list of
 * records. Control starts in the constructor, which builds the fixed parts (title bar, spinner,
 * pull-down list) and then calls load(). load() sets the loading and error state, waits for three
 * reads and stores their answers together. rebuild() turns that state into new cards, so a change
 * of state becomes visible once rebuild() has run. The filter works on records already held and
 * sends no request. Cards are discarded and made again, so state that must last belongs in the
 * page's members, not in card widgets.
 */
#include "pages/finance/commission_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/referral_ui.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"
#include "ui/zr_elided_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zr {

namespace {

// Greatest width of the card column in pixels; a wider page leaves the rest blank on both sides,
// see rebuild().
constexpr int kCommissionColumn = 720;
constexpr QRgb kSummaryTop = 0xFF1B2A6B;     // one-off: near end of the summary card's gradient
constexpr QRgb kSummaryBottom = 0xFF0B1026;  // one-off: far end of the summary card's gradient

ZrLabel* commissionLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

ZrTextStyle commissionCaption(qreal size = 12) { return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size}); }

// True for a key that is present with a value other than null. Zero and an empty text count as
// present, which lets the team card tell a rate of 0 from a rate that was not sent.
bool hasField(const std::optional<QJsonObject>& map, const char* key) {
  if (!map) return false;
  const QJsonValue v = map->value(QLatin1String(key));
  return !v.isUndefined() && !v.isNull();
}

// Gives Undefined, not a crash, while there is no map, so the cards can read their fields before
// the first answer has come or after it failed.
QJsonValue field(const std::optional<QJsonObject>& map, const char* key) {
  return map ? map->value(QLatin1String(key)) : QJsonValue(QJsonValue::Undefined);
}

// Generations 1 to 3 have their own texts; another number, such as 0 or 4, goes into the general
// badge text instead.
QString generationBadge(qint64 gen) {
  if (gen >= 1 && gen <= 3) return t(gen == 1 ? "comm_gen1" : gen == 2 ? "comm_gen2" : "comm_gen3");
  return tWith("comm_gen_badge", {{"n", QString::number(gen)}});
}

// The pull-down's action: one more load while the screen lives.
QCoro::Task<void> reloadCommission(QPointer<CommissionPage> page) {
  // The list may run this after the page has gone, so the pointer is checked before use. After the
  // wait the page is not touched again; load() does its own check.
  if (!page) co_return;
  QCoro::Task<void> load = page->load();
  co_await std::move(load);
}

// One line, cut with an ellipsis; its size hint asks for 10 pixels at most.
class CappedElidedLabel : public ZrElidedLabel {
 public:
  CappedElidedLabel(const QString& text, const ZrTextStyle& style) : ZrElidedLabel(text, style) {
    // The small hint keeps a long name or order line from widening the row. The label gets its
    // real width from the layout, and the text is cut to that.
    setHintWidth(Hint::capped, 10);
  }
};

// A rounded, filled, centred content button (the action buttons, chips).
class FillButton : public QPushButton {
 public:
  FillButton(QColor fill, qreal radius) : _fill(std::move(fill)), _radius(radius) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
  }

 protected:
  // The base class is not called, so the button's own text and its checked look are not drawn.
  // Callers put a label inside and choose the fill for the state they want; the press is the one
  // state shown here, by a darker fill.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? _fill.darker(120) : _fill);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
  }

 private:
  QColor _fill;
  qreal _radius;
};

// Without onTap an empty function is passed on, as for the records card; the team card passes one
// that opens its page.
ZrCard* commissionCard(QWidget* inner, const char* name, std::function<void()> onTap = {}) {
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  o.onTap = std::move(onTap);
  auto* c = new ZrCard(inner, o);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

void openRoute(const QString& route) {
  // Does nothing while there is no navigator. The pushed screen's result is not used, so this
  // returns without waiting for that screen to close.
  if (Navigator* nav = Navigator::instance()) auto shown = nav->pushNamed(route);  // not awaited
}

}  // namespace

// The order matters: rebuild() uses the spinner and the list without a null check, and load()
// calls rebuild() before its first wait, still inside this constructor. Both widgets must
// therefore exist before either call.
CommissionPage::CommissionPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommissionPage"));
  _body = buildScreenFrame(this, t("comm_title"));
  // The bar is looked up by its object name. If none is found, there is no reload button and
  // _reload stays null, which is why rebuild() tests it.
  if (auto* bar = findChild<QWidget*>(QStringLiteral("appBar"))) {
    auto* reload = new QToolButton(bar);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setAccessibleName(zr::tr(QStringLiteral("a11y_refresh")));
    reload->setToolTip(zr::tr(QStringLiteral("a11y_refresh")));
    reload->setAutoRaise(true);
    reload->setCursor(Qt::PointingHandCursor);
    reload->setFixedSize(40, 40);
    reload->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto* icon = new ReferralIcon(QStringLiteral("refresh"), 22, argb(ZrColors::text), reload);
    // Centres the icon: a 22 pixel icon in a 40 pixel button leaves (40 - 22) / 2 = 9 on each
    // side.
    icon->move(9, 9);
    QPointer self = this;
    connect(reload, &QToolButton::clicked, this, [self] {
      if (self) auto started = self->load();
    });
    bar->layout()->addWidget(reload);
    _reload = reload;
  }
  _spinner = centredSpinner(QStringLiteral("commissionSpinner"));
  _body->addWidget(_spinner, 1);
  QPointer self = this;
  // The list gets a task that ends when load() has ended, so a pull-down and the reload button go
  // through the same path. The guarded pointer covers a list callback that outlives the page.
  _list = new PullRefreshList([self]() { return reloadCommission(self); });
  _list->setObjectName(QStringLiteral("commissionList"));
  _body->addWidget(_list, 1);
  rebuild();
  auto first = load();  // started, not awaited
}

CommissionPage::~CommissionPage() = default;

// 0 stands for all records, 1 to 3 for one generation. Values outside that range and the filter
// already set are ignored, so they cause no rebuild and no signal.
void CommissionPage::setFilter(int generation) {
  if (generation < 0 || generation > 3 || generation == _filter) return;
  _filter = generation;
  rebuild();
}

// Example: "2030-05-01T08:30:15Z" becomes "2030-05-01 08:30"; the seconds and the zone mark fall
// off the end. A shorter text is kept whole.
QString CommissionPage::_fmtTime(const QJsonValue& value) {
  const QString text = FinanceApi::text(value);
  if (text.isEmpty()) return QStringLiteral("-");
  QString shown = text;
  shown.replace(QLatin1Char('T'), QLatin1Char(' '));
  return shown.left(16);
}

// Expects a fraction, not a percentage: 0.125 gives "12.50%".
QString CommissionPage::_pct(const QJsonValue& value) {
  return moneyFixed(FinanceApi::d(value) * 100, 2) + QLatin1Char('%');
}

// With filter 0 the array is returned untouched, entries that are not objects included. With 1 to
// 3, an entry must be an object whose "gen" equals the filter. Before the first successful load
// the result is empty.
QJsonArray CommissionPage::shownRecords() const {
  if (!_records) return {};
  if (_filter == 0) return *_records;
  QJsonArray out;
  for (const QJsonValue& r : *_records)
    if (r.isObject() && FinanceApi::i(r.toObject().value(QStringLiteral("gen"))) == _filter) out.append(r);
  return out;
}

// Keeps the old figures until all three reads have ended. The steps are: mark as loading, wait for
// each read, check that the page still lives, apply or report, then rebuild and signal. A failure
// of one read discards the answers of the other two.
QCoro::Task<void> CommissionPage::load() {
  QPointer self = this;
  _loading = true;
  _error.reset();
  rebuild();
  // A QCoro task starts running when it is called, so creating all three before the first co_await
  // lets the reads overlap. Awaiting each call as it is made would run them one after another.
  QCoro::Task<QJsonObject> summaryRead = FinanceApi::commissionSummary();
  QCoro::Task<QJsonObject> teamRead = FinanceApi::teamMe();
  QCoro::Task<QJsonArray> recordsRead = FinanceApi::commissions();
  // Each read has its own try block so that a failure does not skip the waits that follow. The
  // first failure in waiting order is kept: if both team and records fail, the team's error is
  // shown.
  std::exception_ptr failure;
  QJsonObject summary, team;
  QJsonArray records;
  try {
    summary = co_await std::move(summaryRead);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    team = co_await std::move(teamRead);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    records = co_await std::move(recordsRead);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // The page may have been destroyed during any of the waits. Up to here the code after the first
  // co_await uses locals alone; members may be touched from this check on.
  if (!self) co_return;
  if (failure) {
    // The earlier summary, team and records stay as they were, so after a failed reload the cards
    // show the last good figures under the error box.
    _error = errorText(failure, ErrorWording::retryLater());
  } else {
    _summary = summary;
    _team = team;
    _records = records;
  }
  // Must be cleared before rebuild(), which reads it to enable the reload button and to choose
  // between spinner and cards. The signal comes last, so a listener finds the finished screen.
  _loading = false;
  rebuild();
  emit loadSettled();
}

// Draws the whole screen from the members: old content is cleared first, then new cards are made.
// Pointers to widgets inside the cards must not be kept across this call.
void CommissionPage::rebuild() {
  if (_reload) _reload->setEnabled(!_loading);
  // The spinner replaces the list only while no summary is held. A later reload leaves the present
  // cards in view; a retry after a failed first load shows the spinner again.
  const bool first = _loading && !_summary;
  _spinner->setVisible(first);
  _list->setVisible(!first);
  _list->clearContent();
  if (!first) {
    auto* outer = new QWidget;
    auto* h = new QHBoxLayout(outer);
    h->setContentsMargins(16, 16, 16, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(kCommissionColumn);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (_error) v->addWidget(new FinanceErrorBox(*_error));
    v->addWidget(_summaryCard());
    v->addWidget(_teamCard());
    v->addWidget(_recordsCard());
    h->addStretch(1);
    // The weights 1, 100, 1 give the column nearly all the width until its maximum stops it, then
    // the side stretches share the rest. With 968 pixels between the margins, the column takes 720
    // and each side gets 124.
    h->addWidget(column, 100);
    h->addStretch(1);
    _list->contentLayout()->addWidget(outer);
    _list->contentLayout()->addStretch(1);
  }
  emit rebuilt();
}

// Icon and text are child widgets in a layout, because FillButton paints nothing but its fill. The
// accessible name has to be set for the same reason: the button has no text of its own to read
// out.
QWidget* CommissionPage::_actionBtn(const QString& icon, const QString& text, const QString& route, bool primary) {
  auto* b = new FillButton(primary ? argb(ZrColors::accent) : withOpacity(ZrColors::white, 0.12), 10);
  b->setAccessibleName(text);
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(10, 11, 10, 11);
  h->setSpacing(6);
  h->addStretch(1);
  h->addWidget(new ReferralIcon(icon, 16, Qt::white));
  auto* l = commissionLabel(text, ZrText::sans({.color = Qt::white, .size = 13, .weight = 700}));
  // Lets a press on the text go through to the button beneath it; otherwise the label would be the
  // target of the mouse event.
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(l);
  h->addStretch(1);
  // A push button takes its size hint from its own text and icon, both unset here, and not from a
  // layout placed on it. Without this minimum the content could be squeezed.
  b->setMinimumSize(h->sizeHint());
  connect(b, &QAbstractButton::clicked, this, [route] { openRoute(route); });
  return b;
}

// Can be built without a summary, since the amounts are read through field(). The two actions have
// equal stretch and so equal width; the withdrawal has the accent fill, the invitation a faint
// white one.
QWidget* CommissionPage::_summaryCard() {
  auto* box = new ZrGradientBox(argb(kSummaryTop), argb(kSummaryBottom), 14);
  box->setObjectName(QStringLiteral("summaryCard"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(18, 18, 18, 18);
  v->setSpacing(8);
  v->addWidget(commissionLabel(t("comm_total"), ZrText::sans({.color = withOpacity(ZrColors::white, 0.7), .size = 13})));
  v->addWidget(commissionLabel(moneyFixed(FinanceApi::d(field(_summary, "total")), 2),
                     ZrText::mono(32, {.color = Qt::white, .weight = 700}), "commissionTotal"));
  v->addWidget(commissionLabel(tWith("comm_today", {{"n", moneyFixed(FinanceApi::d(field(_summary, "today")), 2)}}),
                     ZrText::sans({.color = argb(ZrColors::up), .size = 13, .weight = 600}), "commissionToday"));
  v->addSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* withdraw = _actionBtn(QStringLiteral("wallet"), t("comm_go_withdraw"), QStringLiteral("/withdraw"), true);
  withdraw->setObjectName(QStringLiteral("withdrawAction"));
  auto* invite = _actionBtn(QStringLiteral("add_person"), t("comm_go_invite"), QStringLiteral("/invite"), false);
  invite->setObjectName(QStringLiteral("inviteAction"));
  row->addWidget(withdraw, 1);
  row->addWidget(invite, 1);
  v->addLayout(row);
  return box;
}

// The whole card is one tap target that opens the team page. Level, rates and totals all come from
// _team, which may still be unset when this runs.
QWidget* CommissionPage::_teamCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ReferralIcon(QStringLiteral("group"), 18, argb(ZrColors::up)));
  head->addWidget(commissionLabel(t("comm_my_team_level"), ZrText::sans({.size = 14, .weight = 600})), 1);
  head->addWidget(commissionLabel(tWith("comm_team_level_num", {{"n", QString::number(FinanceApi::i(field(_team, "team_level")))}}),
                        ZrText::display(16, {.color = argb(ZrColors::up), .weight = 700}), "teamLevel"));
  head->addWidget(new ReferralIcon(QStringLiteral("chevron"), 16, argb(ZrColors::textSecondary)));
  v->addLayout(head);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  for (int g = 1; g <= 3; ++g) {
    // Makes the keys "gen1_rate" to "gen3_rate". A missing or null rate shows a dash, while a rate
    // of 0 goes through _pct and shows as a percentage.
    const QByteArray key = "gen" + QByteArray::number(g) + "_rate";
    const QString value =
        hasField(_team, key.constData()) ? _pct(field(_team, key.constData())) : QStringLiteral("—");
    auto* tile = new ZrFilledBox(argb(ZrColors::surface), QColor(), 10);
    auto* tv = new QVBoxLayout(tile);
    tv->setContentsMargins(8, 10, 8, 10);
    tv->setSpacing(4);
    auto* vl = commissionLabel(value, ZrText::mono(15, {.color = argb(ZrColors::accentLight), .weight = 700}));
    vl->setObjectName(QStringLiteral("genRate%1").arg(g));
    vl->setAlignment(Qt::AlignCenter);
    tv->addWidget(vl);
    auto* ll = commissionLabel(tWith("comm_gen_rebate", {{"label", generationBadge(g)}}), commissionCaption());
    ll->setAlignment(Qt::AlignCenter);
    tv->addWidget(ll);
    tiles->addWidget(tile, 1);
  }
  v->addLayout(tiles);

  // Before any team answer the gap is unknown: "--", not the top level.
  QString gap = QStringLiteral("--");
  if (_team) {
    // With an answer at hand, a missing or null next level means there is none to reach. This test
    // must stay inside the check of _team, or a page without data would claim the top level.
    if (!hasField(_team, "next_level")) {
      gap = t("comm_team_max");
    } else {
      // A member gap without text is written as "0", so the sentence has no hole in it. The
      // holding gap is shown without decimals, unlike the total holding below.
      const QString memberGap = FinanceApi::text(field(_team, "next_member_gap"));
      gap = tWith("comm_team_gap", {{"next", FinanceApi::text(field(_team, "next_level"))},
                                     {"member_gap", memberGap.isEmpty() ? QStringLiteral("0") : memberGap},
                                     {"holding_gap", moneyFixed(FinanceApi::d(field(_team, "next_holding_gap")), 0)}});
    }
  }
  auto* meta = commissionLabel(tWith("comm_team_meta", {{"members", QString::number(FinanceApi::i(field(_team, "member_count")))},
                                              {"holding", moneyFixed(FinanceApi::d(field(_team, "total_holding")), 2)},
                                              {"gap", gap}}),
                     commissionCaption(), "teamMeta");
  meta->setWordWrap(true);
  v->addWidget(meta);
  return commissionCard(inner, "teamCard", [] { openRoute(QStringLiteral("/team")); });
}

QWidget* CommissionPage::_recordsCard() {
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(commissionLabel(t("comm_records_title"), ZrText::sans({.size = 15, .weight = 600})), 1);
  // Counts all records held, not those the filter lets through: with 12 records of which 3 are
  // second generation, the head says 12 under each filter.
  head->addWidget(commissionLabel(tWith("comm_records_count", {{"n", QString::number(_records ? _records->size() : 0)}}),
                        commissionCaption(), "recordsCount"));
  v->addLayout(head);

  auto* chips = new QWidget;
  auto* ch = new QHBoxLayout(chips);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(8);
  // The index is the value handed to setFilter(), so the order must stay: all, then generations 1,
  // 2 and 3.
  const QString names[4] = {t("comm_filter_all"), t("comm_gen1"), t("comm_gen2"), t("comm_gen3")};
  QPointer self = this;
  for (int n = 0; n < 4; ++n) {
    const bool on = n == _filter;
    auto* chip = new FillButton(on ? argb(ZrColors::accent) : argb(ZrColors::surface), 14);
    chip->setObjectName(QStringLiteral("filterChip%1").arg(n));
    chip->setAccessibleName(names[n]);
    chip->setCheckable(true);
    chip->setChecked(on);
    auto* ci = new QHBoxLayout(chip);
    ci->setContentsMargins(14, 6, 14, 6);
    auto* cl = commissionLabel(names[n], ZrText::sans({.color = on ? QColor(Qt::white) : argb(ZrColors::textSecondary),
                                             .size = 12, .weight = on ? 700 : 500}));
    cl->setAttribute(Qt::WA_TransparentForMouseEvents);
    ci->addWidget(cl);
    chip->setMinimumSize(ci->sizeHint());
    connect(chip, &QAbstractButton::clicked, this, [self, n] {
      if (self) self->setFilter(n);
    });
    ch->addWidget(chip);
  }
  ch->addStretch(1);
  auto* scroller = new QScrollArea;
  scroller->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(chips);
  // Lets the chip row fill the card when there is room, so its trailing stretch keeps the chips to
  // the left. When the card is narrower than the row, it scrolls sideways.
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Read once all chips are in the row; measured earlier, the hint would miss their height.
  scroller->setFixedHeight(chips->sizeHint().height() + 2);
  scroller->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget() turns automatic background filling on for its widget, so this has to
  // come after that call to let the card's colour show through.
  chips->setAutoFillBackground(false);
  v->addWidget(scroller);

  const QJsonArray shown = shownRecords();
  // The same text serves for records not loaded, an empty answer and a filter that lets nothing
  // through.
  if (shown.isEmpty()) {
    auto* none = commissionLabel(t("comm_empty"), commissionCaption(13), "commissionEmpty");
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 20, 0, 20);
    v->addWidget(none);
  } else {
    bool firstRow = true;
    for (const QJsonValue& r : shown) {
      // The divider goes before a row, except the first, so three rows get two dividers and none
      // hangs at the end.
      if (!firstRow) {
        auto* divider = new ZrFilledBox(withOpacity(ZrColors::outlineVariant, 0.8), QColor(), 0);
        divider->setFixedHeight(1);
        v->addWidget(divider);
      }
      firstRow = false;
      v->addWidget(_recordItem(r));
    }
  }
  return commissionCard(inner, "recordsCard");
}

QWidget* CommissionPage::_recordItem(const QJsonValue& value) {
  // An entry that is not an object becomes an empty object here; it still gets a row, made of the
  // values for missing fields.
  const QJsonObject r = value.toObject();
  const auto get = [&](const char* key) { return r.value(QLatin1String(key)); };
  const qint64 gen = FinanceApi::i(get("gen"));
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("commissionRecord"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(12);

  auto* badge = new ZrFilledBox(withOpacity(ZrColors::accent, 0.15), QColor(), 8);
  badge->setFixedSize(34, 34);
  auto* bl = new QVBoxLayout(badge);
  bl->setContentsMargins(1, 1, 1, 1);
  auto* badgeText = commissionLabel(tWith("comm_gen_badge", {{"n", QString::number(gen)}}),
                          ZrText::sans({.color = argb(ZrColors::accentLight), .size = 10, .weight = 700}), "recordBadge");
  badgeText->setAlignment(Qt::AlignCenter);
  bl->addWidget(badgeText);
  h->addWidget(badge, 0, Qt::AlignTop);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  const QJsonValue buyer = get("buyer_username");
  // Without a name the buyer is shown as the prefix followed by the id. Only a missing or null
  // name leads there; a name that is present is used as received.
  const QString name = (buyer.isUndefined() || buyer.isNull())
                           ? t("comm_user_prefix") + FinanceApi::text(get("buyer_id"))
                           : FinanceApi::asReceived(buyer);
  auto* from = new CappedElidedLabel(tWith("comm_from", {{"name", name}}), ZrText::sans({.size = 13, .weight = 600}));
  from->setObjectName(QStringLiteral("recordFrom"));
  first->addWidget(from, 1);
  auto* tag = new ZrFilledBox(withOpacity(ZrColors::up, 0.12), QColor(), 4);
  auto* tl = new QHBoxLayout(tag);
  tl->setContentsMargins(6, 1, 6, 1);
  tl->addWidget(commissionLabel(tWith("comm_gen_rebate", {{"label", generationBadge(gen)}}),
                      ZrText::sans({.color = argb(ZrColors::up), .size = 10, .weight = 600}), "recordTag"));
  first->addWidget(tag, 0, Qt::AlignVCenter);
  lines->addLayout(first);
  const QString period = FinanceApi::text(get("period_no"));
  auto* meta = new CappedElidedLabel(tWith("comm_order_meta", {{"order", FinanceApi::text(get("order_id"))},
                                                          {"period", period.isEmpty() ? QStringLiteral("-") : period},
                                                          {"base", moneyFixed(FinanceApi::d(get("base_amount")), 2)},
                                                          {"rate", _pct(get("rate"))}}),
                               ZrText::mono(11, {.color = argb(ZrColors::textSecondary)}));
  meta->setObjectName(QStringLiteral("recordMeta"));
  lines->addWidget(meta);
  auto* times = new CappedElidedLabel(tWith("comm_settle_line", {{"settle", _fmtTime(get("settle_at"))},
                                                            {"create", _fmtTime(get("created_at"))}}),
                                commissionCaption(11));
  times->setObjectName(QStringLiteral("recordTimes"));
  lines->addWidget(times);
  // The text column takes all spare width and the amount keeps its natural one, so on a narrow
  // page the elided lines give way and not the amount.
  h->addLayout(lines, 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  auto* amount = commissionLabel(QStringLiteral("+") + moneyFixed(FinanceApi::d(get("amount")), 2),
                       ZrText::mono(15, {.color = argb(ZrColors::up), .weight = 700}), "recordAmount");
  amount->setAlignment(Qt::AlignRight);
  right->addWidget(amount);
  auto* credited = commissionLabel(t("comm_credited"), commissionCaption(11));
  credited->setAlignment(Qt::AlignRight);
  right->addWidget(credited);
  h->addLayout(right);
  return row;
}

// Ties the screen name to a factory. The route argument is ignored, and the new page starts its
// first load by itself.
void registerCommissionPage() {
  Routes::registerScreen(QStringLiteral("CommissionPage"), [](const QVariant&) { return new CommissionPage; });
}

}  // namespace zr
