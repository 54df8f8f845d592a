/*
 * Turns one back-end answer about the user's level into a card above a fixed table. _load stores
 * the answer or an error text and calls rebuild, which clears the list and builds it again from
 * _data, _error and _loading; levelCard and _vipRow only read that state. A change of state
 * therefore shows only once rebuild has run. A failed read leaves the last answer in place, while
 * a page that has never had one shows dashes in place of the figures.
 */
#include "pages/finance/vip_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "services/finance/finance_api.h"
#include "services/net/error_text.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {


ZrTextStyle vipCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// Names a label and hands it back, so that it can be named inside the addWidget call that creates
// it. The name is read as Latin-1.
ZrLabel* withName(ZrLabel* l, const char* name) {
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The level card's fill: a diagonal gradient from the accent to a deep blue.
class LevelCard : public QWidget {
 public:
  LevelCard() { setObjectName(QStringLiteral("vipCard")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, argb(ZrColors::accent));
    g.setColorAt(1, argb(ZrColors::accentDeep));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
  }
};

// A 6-pixel bar: gold on white at 20 %.
class GoldBar : public QWidget {
 public:
  // The fraction is the filled part, 0 to 1. The bar does not limit it; levelCard clamps it before
  // the call. It is also set as a dynamic property, which makes it readable through property().
  explicit GoldBar(double fraction) : _fraction(fraction) {
    setObjectName(QStringLiteral("vipProgress"));
    setFixedHeight(6);
    setProperty("fraction", fraction);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(ZrColors::white, 51));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    // At 0 only the track is drawn. With a fraction of 0.6 and a width of 300 the gold part is 180
    // pixels wide.
    if (_fraction > 0) {
      p.setBrush(argb(ZrColors::warning));
      p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
    }
  }

 private:
  double _fraction;
};

}  // namespace

// Built on the first call and shared from then on, so the reference stays valid. The rows rise by
// level from 0 without a gap. The range check in markedLevel repeats the limits 0 and 10 and has
// to change together with this table.
const QList<VipLevel>& vipLevelTable() {
  static const QList<VipLevel> table = {
      {0, 0, 0},         {1, 1000, 0.05},   {2, 3000, 0.06},   {3, 5000, 0.07},
      {4, 10000, 0.08},  {5, 20000, 0.09},  {6, 40000, 0.12},  {7, 70000, 0.15},
      {8, 100000, 0.18}, {9, 150000, 0.21}, {10, 200000, 0.24},
  };
  return table;
}

VipPage::VipPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VipPage"));
  QVBoxLayout* body = buildScreenFrame(this, t("vip_title"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  setPalette(pal);
  _spinner = new QWidget;
  auto* sv = new QVBoxLayout(_spinner);
  sv->addStretch(1);
  auto* spin = new ZrSpinner(28);
  spin->setObjectName(QStringLiteral("vipSpinner"));
  sv->addWidget(spin, 0, Qt::AlignCenter);
  sv->addStretch(1);
  body->addWidget(_spinner, 1);
  // The refresh can be asked for when the page is already gone, so the callback holds a guarded
  // pointer and not the bare this.
  QPointer self = this;
  _list = new PullRefreshList([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto load = self->_load();
    co_await std::move(load);
  });
  _list->setObjectName(QStringLiteral("vipList"));
  _list->contentLayout()->setContentsMargins(16, 8, 16, 24);
  _list->contentLayout()->setSpacing(12);
  body->addWidget(_list, 1);
  // The spinner and the list must both exist before this call and before _load, which itself calls
  // rebuild ahead of its first wait.
  rebuild();
  auto load = _load();  // started, not awaited
}

VipPage::~VipPage() = default;

// Gives the table row to mark. Without an answer there is none; an answer whose vip_level is
// missing or null counts as level 0, the same reading as in levelCard.
std::optional<int> VipPage::markedLevel() const {
  if (!_data) return std::nullopt;
  const QJsonValue v = _data->value(QStringLiteral("vip_level"));
  const qint64 level = (v.isNull() || v.isUndefined()) ? 0 : FinanceApi::i(v);
  // The range is checked on the 64-bit value, before it is narrowed to int. A level of 11 marks no
  // row, although the card still shows it as VIP11.
  if (level < 0 || level > 10) return std::nullopt;
  return int(level);
}

// Reads the answer and redraws twice: at the start, to drop an old error and perhaps show the
// spinner, and at the end with the outcome. loadSettled is emitted after success and failure
// alike, but not when the page was destroyed during the wait.
QCoro::Task<void> VipPage::_load() {
  QPointer self = this;
  _loading = true;
  _error.reset();
  rebuild();
  try {
    auto read = FinanceApi::vipMe();
    const QJsonObject data = co_await std::move(read);
    if (!self) co_return;
    _data = data;
  } catch (...) {
    // The page may have been destroyed while the read was under way, and a failed read resumes
    // here, so this path needs its own check before it touches a member.
    if (!self) co_return;
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  _loading = false;
  rebuild();
  emit loadSettled();
}

void VipPage::rebuild() {
  // The spinner takes the whole page only while there is nothing to show. A refresh with an
  // earlier answer keeps the list visible, and so does a failed first read, whose error box would
  // otherwise stay hidden.
  const bool spinner = _loading && !_data;
  _spinner->setVisible(spinner);
  _list->setVisible(!spinner);
  _list->clearContent();
  QVBoxLayout* v = _list->contentLayout();
  if (_error) v->addWidget(new FinanceErrorBox(*_error));
  v->addWidget(levelCard());
  v->addSpacing(4);
  v->addWidget(new ZrLabel(t("vip_rules_title"), vipCaption(12)));
  auto* table = new QWidget;
  table->setObjectName(QStringLiteral("vipTable"));
  table->setAttribute(Qt::WA_StyledBackground);
  table->setStyleSheet(QStringLiteral("#vipTable { background: %1; border-radius: 12px; }")
      .arg(cssColor(ZrColors::surface)));
  auto* tv = new QVBoxLayout(table);
  tv->setContentsMargins(0, 4, 0, 4);
  tv->setSpacing(0);
  // Worked out once for the whole table, so that all rows are compared with the same level.
  const std::optional<int> marked = markedLevel();
  for (const VipLevel& entry : vipLevelTable()) {
    // The line goes above each row but the first, which gives ten lines between eleven rows and
    // none at the edges.
    if (entry.level > 0) {
      auto* rule = new QWidget;
      rule->setFixedHeight(1);
      rule->setAttribute(Qt::WA_StyledBackground);
      rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ZrColors::outlineVariant)));
      tv->addWidget(rule);
    }
    tv->addWidget(_vipRow(entry, marked));
  }
  v->addWidget(table);
  auto* note = withName(new ZrLabel(t("vip_note"), vipCaption(12)), "vipNote");
  note->setWordWrap(true);
  v->addWidget(note);
  v->addStretch(1);
}

QWidget* VipPage::levelCard() {
  auto* card = new LevelCard;
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(14);
  const QColor white(Qt::white);
  const QColor soft(255, 255, 255, 190);
  // Nothing loaded: every figure is unknown, not the lowest or highest level.
  const bool known = _data.has_value();
  // An empty object takes the place of a missing answer so that the reads below need no branches.
  // What they yield is then not a real figure, which is why each text asks known first.
  const QJsonObject data = _data.value_or(QJsonObject());
  const QJsonValue levelValue = data.value(QStringLiteral("vip_level"));
  const qint64 level = (levelValue.isNull() || levelValue.isUndefined()) ? 0 : FinanceApi::i(levelValue);
  const double holding = FinanceApi::d(data.value(QStringLiteral("effective_holding")));
  const double bonus = FinanceApi::d(data.value(QStringLiteral("bonus_rate")));
  const QJsonValue gapValue = data.value(QStringLiteral("gap_to_next"));
  const QJsonValue nextValue = data.value(QStringLiteral("next_level"));
  const bool hasGap = !gapValue.isNull() && !gapValue.isUndefined();
  const bool hasNext = !nextValue.isNull() && !nextValue.isUndefined();

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(withName(new ZrLabel(QStringLiteral("VIP") + (known ? QString::number(level) : QStringLiteral(" --")),
                                   ZrText::display(30, {.color = white, .weight = 700})),
                       "vipLevel"));
  top->addWidget(withName(new ZrLabel(known ? t("vip_bonus").replace(QStringLiteral("{n}"), moneyFixed(bonus * 100, 0))
                                         : QStringLiteral("--"),
                                   ZrText::sans({.color = white, .size = 13, .weight = 600})),
                       "vipBonus"),
                 0, Qt::AlignVCenter);
  top->addStretch(1);
  v->addLayout(top);

  // Builds one half of the lower line, a value above its caption. The caption's object name comes
  // from the value's: "vipGap" gives "vipGapCaption".
  auto half = [&](const QString& value, const QString& caption, const char* name, Qt::Alignment align) {
    auto* w = new QWidget;
    auto* hv = new QVBoxLayout(w);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(3);
    auto* valueLabel = withName(new ZrLabel(value, ZrText::mono(18, {.color = white, .weight = 700})), name);
    valueLabel->setAlignment(align);
    hv->addWidget(valueLabel);
    auto* captionLabel = new ZrLabel(caption, ZrText::sans({.color = soft, .size = 12}));
    captionLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
    captionLabel->setAlignment(align);
    hv->addWidget(captionLabel);
    return w;
  };
  auto* halves = new QHBoxLayout;
  halves->addWidget(half(known ? moneyFixed(holding, 2) : QStringLiteral("--"), t("vip_holding"), "vipHolding",
                         Qt::AlignLeft),
                    1);
  // Three cases: no answer gives dashes and an empty caption, an answer without gap_to_next means
  // the top level is reached, and otherwise the gap and the next level's number are shown.
  QString gapText, gapCaption;
  if (!known) {
    gapText = QStringLiteral("--");
  } else if (!hasGap) {
    gapText = t("vip_max_level");
    gapCaption = t("vip_max_congrats");
  } else {
    gapText = moneyFixed(FinanceApi::d(gapValue), 0) + QStringLiteral(" USDT");
    gapCaption = t("vip_to_next").replace(QStringLiteral("{n}"), FinanceApi::text(nextValue));
  }
  halves->addWidget(half(gapText, gapCaption, "vipGap", Qt::AlignRight), 1);
  v->addLayout(halves);
  // At the top level there is no gap and so no bar. Both fields are needed, since the bar stands
  // for the way to a next level.
  if (known && hasGap && hasNext) {
    const double gap = FinanceApi::d(gapValue);
    // Holding plus gap is the next level's threshold. A holding of 3000 with a gap of 2000 gives
    // 3000 / 5000 = 0.6. When both are 0 the division yields NaN, which std::clamp would not
    // repair, so it is set to 0 first.
    double fraction = holding / (gap + holding);
    if (!std::isfinite(fraction)) fraction = 0;
    v->addWidget(new GoldBar(std::clamp(fraction, 0.0, 1.0)));
  }
  return card;
}

QWidget* VipPage::_vipRow(const VipLevel& entry, std::optional<int> userLevel) {
  // Without a user level no row is marked, not even level 0.
  const bool mine = userLevel && *userLevel == entry.level;
  auto* row = new QWidget;
  row->setObjectName(mine ? QStringLiteral("vipRowCurrent") : QStringLiteral("vipRow"));
  row->setProperty("level", entry.level);
  if (mine) {
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector ties the fill to this row by its object name. Without it the labels inside
    // would inherit the background and paint the translucent colour a second time.
    row->setStyleSheet(QStringLiteral("#vipRowCurrent { background: rgba(46, 92, 255, 46); }"));
  }
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(16, 11, 16, 11);
  h->setSpacing(8);
  auto* level = withName(new ZrLabel(QStringLiteral("VIP") + QString::number(entry.level),
                                  ZrText::mono(13, {.color = argb(mine ? ZrColors::accentLight : ZrColors::textSecondary),
                                                    .weight = mine ? 700 : 400})),
                      "rowLevel");
  level->setFixedWidth(64);
  h->addWidget(level);
  // Level 0 has no threshold and no bonus, so it gets texts of its own. Level 1 fills its texts
  // with 1000 and, from the fraction 0.05, with 5.
  const QString condition = entry.level == 0
                                ? t("vip_any_holding")
                                : t("vip_holding_ge").replace(QStringLiteral("{n}"), moneyFixed(entry.holding, 0));
  h->addWidget(withName(new ZrLabel(condition, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13})),
                     "rowHolding"),
               1);
  const QString bonus = entry.level == 0
                            ? t("vip_no_bonus")
                            : t("vip_bonus_pct").replace(QStringLiteral("{n}"), moneyFixed(entry.bonus * 100, 0));
  h->addWidget(withName(new ZrLabel(bonus, ZrText::sans({.color = argb(mine ? ZrColors::warning : ZrColors::textSecondary),
                                                      .size = 13,
                                                      .weight = mine ? 700 : 400})),
                     "rowBonus"));
  if (mine) {
    auto* tag = withName(new ZrLabel(t("vip_current"), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 11, .weight = 600})),
                      "rowCurrent");
    tag->setContentsMargins(6, 1, 6, 1);
    tag->setAttribute(Qt::WA_StyledBackground);
    tag->setStyleSheet(QStringLiteral("background: rgba(130, 164, 255, 40); border-radius: 4px;"));
    h->addWidget(tag);
  }
  return row;
}

void registerVipPage() {
  Routes::registerScreen(QStringLiteral("VipPage"), [](const QVariant&) { return new VipPage; });
}

}  // namespace zr
