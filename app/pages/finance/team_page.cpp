/*
 * Shows the user's team standing as a level card above a table of all levels and what each
 * requires and pays. The constructor starts two independent requests, one for the table's rules
 * and one for the user's team, and pulling the list repeats only the second. Each stores its
 * result in the page's fields and calls `rebuild`, which draws everything anew from `_rows`,
 * `_team`, `_error` and `_loading`. Fields must therefore be set before `rebuild` runs. The
 * requests hold the page weakly and check it after each wait, since it may be destroyed meanwhile.
 */
#include "pages/finance/team_page.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"
#include "pages/finance/finance_ui.h"
#include "pages/finance/referral_ui.h"
#include "services/finance/finance_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_states.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr {

namespace {

constexpr int kTeamColumn = 720;

ZrLabel* teamLabel(const QString& text, const ZrTextStyle& style, const char* name = nullptr) {
  auto* l = new ZrLabel(text, style);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A missing key and an explicit JSON null count as the same thing throughout this page.
bool hasValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// A value's text form read as a floating-point number; nothing when it does
// not parse. "Infinity", "NaN" and numbers beyond the range of a double read
// as the infinite or undefined values they stand for.
std::optional<double> parsed(const QJsonValue& value) {
  if (!hasValue(value)) return std::nullopt;
  const QString text = FinanceApi::asReceived(value).trimmed();
  bool ok = false;
  const double x = QLocale::c().toDouble(text, &ok);
  if (ok) return x;
  static const QRegularExpression special(QStringLiteral("^([+-]?)(inf|infinity|nan)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch m = special.match(text); m.hasMatch()) {
    if (m.captured(2).compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0)
      return std::numeric_limits<double>::quiet_NaN();
    return m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::infinity();
  }
  // Qt reports a number that overflows, such as "1e999", as a failed conversion. This pattern
  // turns it into infinity, and "-1e999" into negative infinity, so that `_parseRules` can refuse
  // it instead of taking it for a missing value.
  static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
  if (const QRegularExpressionMatch m = decimal.match(text); m.hasMatch()) {
    // A well-formed number too large for a double.
    return m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

// A rate as a fraction in percent, 0 when missing or unparsable.
double pct(const QJsonValue& value) { return parsed(value).value_or(0) * 100; }

// A whole number of a finite double, held within the range of T.
template <typename T>
T clampTo(double x) {
  // Casting a double outside the range of T is undefined in C++, so the bounds are tested before
  // the cast. For qint64 the upper bound rounds up to 2^63 as a double, one more than the type
  // holds, which is why the test is >= and not >. NaN would pass both tests, so callers must keep
  // it out.
  const double lo = double(std::numeric_limits<T>::min());
  const double hi = double(std::numeric_limits<T>::max());
  if (x <= lo) return std::numeric_limits<T>::min();
  if (x >= hi) return std::numeric_limits<T>::max();
  return T(x);
}

// The weak pointer is a by-value parameter and so lives in the coroutine's own frame; the reload
// does not depend on the lambda that started it staying alive. If the page is already gone, the
// task ends at once.
QCoro::Task<void> reloadTeam(QPointer<TeamPage> page) {
  if (!page) co_return;
  QCoro::Task<void> load = page->_load();
  co_await std::move(load);
}

// Any number other than 1 and 2 reads as the third generation; the tiles pass 1 to 3.
QString generationName(int g) { return t(g == 1 ? "comm_gen1" : g == 2 ? "comm_gen2" : "comm_gen3"); }

}  // namespace

TeamPage::TeamPage(bool embedded, QWidget* parent)
    : QWidget(parent), _embedded(embedded), _rows(builtInRows()) {
  setObjectName(QStringLiteral("TeamPage"));
  QVBoxLayout* body = nullptr;
  if (_embedded) {
    body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
  } else {
    body = buildScreenFrame(this, t("team_title"));
  }
  _spinner = centredSpinner(QStringLiteral("teamSpinner"));
  body->addWidget(_spinner, 1);
  QPointer self = this;
  // The list keeps this callback, so it captures the page weakly rather than as a bare `this`.
  _list = new PullRefreshList([self]() { return reloadTeam(self); });
  _list->setObjectName(QStringLiteral("teamList"));
  body->addWidget(_list, 1);
  // Needs both the spinner and the list to exist, since `rebuild` uses them without a null check.
  rebuild();
  // QCoro tasks begin running when called, so both functions run up to their first wait inside the
  // constructor. Dropping the task objects at the end of the constructor does not cancel them.
  auto rules = _loadRules();  // started, not awaited
  auto team = _load();        // started, not awaited
}

TeamPage::~TeamPage() = default;

const QList<TeamLevelRow>& TeamPage::builtInRows() {
  // The rates here are already percentages, 5.0 meaning 5%, whereas the server sends fractions
  // that `pct` multiplies by 100. A rate of 0.0 shows as a dash in the table. These rows stand
  // until a usable rules answer replaces them.
  static const QList<TeamLevelRow> rows = {
      {0, 0, 0, 5.0, 0.0, 0.0},           {1, 5, 6000, 5.0, 3.0, 0.0},
      {2, 10, 12000, 5.0, 3.0, 2.0},      {3, 20, 24000, 5.2, 3.1, 2.1},
      {4, 40, 48000, 5.6, 3.3, 2.3},      {5, 70, 84000, 6.2, 3.6, 2.6},
      {6, 120, 144000, 7.0, 4.0, 3.0},    {7, 200, 240000, 8.0, 4.5, 3.5},
      {8, 350, 420000, 9.2, 5.1, 4.1},    {9, 600, 720000, 10.6, 5.8, 4.8},
      {10, 1000, 1200000, 12.2, 6.6, 5.6},
  };
  return rows;
}

// Items that are not objects are skipped. One object item whose "level" is
// absent or not a number, whose "members" is there and not a number, or whose
// "holding" reads as an infinite or undefined number makes the whole answer
// unusable, as does a "rows" that is not a list.
std::optional<QList<TeamLevelRow>> TeamPage::_parseRules(const QJsonObject& answer) {
  const QJsonValue rows = answer.value(QStringLiteral("rows"));
  QList<TeamLevelRow> out;
  // No "rows" at all gives an empty list rather than an unusable answer; `_loadRules` keeps its
  // present rows in both cases.
  if (!hasValue(rows)) return out;
  if (!rows.isArray()) return std::nullopt;
  for (const QJsonValue& item : rows.toArray()) {
    if (!item.isObject()) continue;
    const QJsonObject m = item.toObject();
    TeamLevelRow row;
    const QJsonValue level = m.value(QStringLiteral("level"));
    // The level must be a JSON number: the text "3" is refused, although the holding and the rates
    // below may arrive as text.
    if (!level.isDouble()) return std::nullopt;
    // Fractions are cut towards zero, so 2.9 becomes level 2.
    row.level = clampTo<int>(std::trunc(level.toDouble()));
    const QJsonValue members = m.value(QStringLiteral("members"));
    if (hasValue(members)) {
      if (!members.isDouble()) return std::nullopt;
      row.members = clampTo<qint64>(std::trunc(members.toDouble()));
    }
    // A holding that is missing or does not parse leaves the row's default in place; only an
    // infinite or undefined one spoils the answer.
    if (const std::optional<double> holding = parsed(m.value(QStringLiteral("holding")))) {
      if (!std::isfinite(*holding)) return std::nullopt;
      row.holding = clampTo<qint64>(std::round(*holding));  // halves away from zero
    }
    // A fraction of 0.052 is stored as 5.2, the same unit as the built-in rows.
    row.g1 = pct(m.value(QStringLiteral("g1")));
    row.g2 = pct(m.value(QStringLiteral("g2")));
    row.g3 = pct(m.value(QStringLiteral("g3")));
    out.append(row);
  }
  return out;
}

QString TeamPage::rateText(double percent) {
  // Zero, negative and undefined rates all fail the comparison and show as a dash; 5.2 gives
  // "5.2%".
  return percent > 0 ? moneyFixed(percent, 1) + QLatin1Char('%') : QStringLiteral("—");
}

int TeamPage::currentLevel() const {
  // Before any team answer the level is 0. If the first load fails, the card therefore shows level
  // 0 and the table marks the row of that level.
  return _team ? clampTo<int>(double(FinanceApi::i(_team->value(QStringLiteral("team_level"))))) : 0;
}

QCoro::Task<void> TeamPage::_loadRules() {
  QPointer self = this;
  try {
    // Public: no token, so no "Authorization" header.
    const QString path = QStringLiteral("/api/team/rules");
    QCoro::Task<QJsonObject> read = ZrApi::get(path);
    const QJsonObject answer = co_await std::move(read);
    if (!self) co_return;
    const std::optional<QList<TeamLevelRow>> rows = _parseRules(answer);
    // An empty list is ignored like an unusable one, so the table can never lose all its rows to
    // an answer.
    if (rows && !rows->isEmpty()) {
      _rows = *rows;
      rebuild();
    }
  } catch (...) {
    // Silent: the table keeps its rows.
  }
  // The failure path arrives here without having checked the page, so the check is repeated before
  // its fields are touched. The signal then goes out after success and failure alike.
  if (!self) co_return;
  _rulesDone = true;
  emit rulesSettled();
}

QCoro::Task<void> TeamPage::_load() {
  QPointer self = this;
  // `_team` is deliberately not cleared: during a reload, and after a failed one, the card keeps
  // the last figures, with the error box above it in the failed case.
  _loading = true;
  _error.reset();
  rebuild();
  try {
    QCoro::Task<QJsonObject> read = FinanceApi::teamMe();
    const QJsonObject answer = co_await std::move(read);
    if (!self) co_return;
    _team = answer;
  } catch (...) {
    // The page may have been destroyed during the wait that failed, so the handler checks before
    // writing to it.
    if (!self) co_return;
    _error = errorText(std::current_exception(), ErrorWording::retryLater());
  }
  // Must come before `rebuild`: with no team yet, a flag still set would leave the spinner up and
  // hide the error.
  _loading = false;
  rebuild();
  emit loadSettled();
}

void TeamPage::rebuild() {
  // The spinner replaces the list only while the first answer is pending. A later reload has
  // `_team` set, so the list stays visible, and a failed first load shows the list with the error
  // box.
  const bool first = _loading && !_team;
  _spinner->setVisible(first);
  _list->setVisible(!first);
  _list->clearContent();
  if (!first) {
    auto* outer = new QWidget;
    auto* h = new QHBoxLayout(outer);
    h->setContentsMargins(16, 16, 16, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(kTeamColumn);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (_error) {
      v->addWidget(new FinanceErrorBox(*_error));
      v->addSpacing(12);
    }
    v->addWidget(levelCard());
    v->addSpacing(16);
    v->addWidget(teamLabel(t("team_rules_title"), ZrText::sans({.size = 15, .weight = 600})));
    v->addSpacing(10);
    auto* table = new QWidget;
    auto* tv = new QVBoxLayout(table);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    const int current = currentLevel();
    for (qsizetype n = 0; n < _rows.size(); ++n) {
      // Dividers go between rows only, so the 11 built-in rows get 10 of them and none stands
      // above the first.
      if (n > 0) {
        auto* divider = new ZrFilledBox(withOpacity(ZrColors::outlineVariant, 0.8), QColor(), 0);
        divider->setFixedHeight(1);
        tv->addWidget(divider);
      }
      tv->addWidget(_teamRow(_rows[n], current));
    }
    ZrCard::Options o;
    o.padding = {0, 4, 0, 4};
    auto* tableCard = new ZrCard(table, o);
    tableCard->setObjectName(QStringLiteral("levelTable"));
    v->addWidget(tableCard);
    v->addSpacing(12);
    auto* note = teamLabel(t("team_note"), ZrText::sans({.color = argb(ZrColors::outline), .size = 11}), "teamNote");
    note->setWordWrap(true);
    v->addWidget(note);
    // The stretches of 1, 100 and 1 give the column about 98% of a narrow screen. Once it reaches
    // its maximum of 720, the rest is split evenly on both sides and the column stays centred.
    h->addStretch(1);
    h->addWidget(column, 100);
    h->addStretch(1);
    _list->contentLayout()->addWidget(outer);
    _list->contentLayout()->addStretch(1);
  }
  // Emitted on every pass, including those that show only the spinner.
  emit rebuilt();
}

QWidget* TeamPage::levelCard() {
  // The card is also built without a team, after a failed first load. The empty object then makes
  // every lookup undefined, which yields zeros for the counts and dashes for the rates.
  const QJsonObject team = _team.value_or(QJsonObject());
  const auto get = [&](const char* key) { return team.value(QLatin1String(key)); };
  const auto textOrZero = [&](const char* key) {
    const QString text = FinanceApi::text(get(key));
    return text.isEmpty() ? QStringLiteral("0") : text;
  };
  auto* box = new ZrGradientBox(argb(ZrColors::accent), argb(ZrColors::accentDeep), 14);
  box->setObjectName(QStringLiteral("teamLevelCard"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(18, 18, 18, 18);
  v->setSpacing(14);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(teamLabel(tWith("team_level_num", {{"n", QString::number(currentLevel())}}),
                       ZrText::display(32, {.color = Qt::white, .weight = 700}), "teamLevelNum"));
  top->addWidget(teamLabel(t("team_level_label"), ZrText::sans({.color = withOpacity(ZrColors::white, 0.8), .size = 13})), 1,
                 Qt::AlignBottom);
  v->addLayout(top);

  auto* halves = new QHBoxLayout;
  // Each call appends a column of equal width to `halves`, so the order of the calls is the order
  // from left to right.
  const auto half = [&](const QString& value, const QString& caption, const char* name) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(teamLabel(value, ZrText::mono(18, {.color = Qt::white, .weight = 700}), name));
    col->addWidget(teamLabel(caption, ZrText::sans({.color = withOpacity(ZrColors::white, 0.7), .size = 12})));
    halves->addLayout(col, 1);
  };
  half(tWith("team_members_num", {{"n", textOrZero("member_count")}}), t("team_members_label"), "teamMembers");
  half(moneyFixed(FinanceApi::d(get("total_holding")), 2), t("team_holding_label"), "teamHolding");
  v->addLayout(halves);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  for (int g = 1; g <= 3; ++g) {
    // Builds "gen1_rate" to "gen3_rate". The temporary byte array lives until the end of this
    // statement, so the pointer into it stays valid while `get` reads it.
    const QJsonValue rate = get(QByteArray("gen" + QByteArray::number(g) + "_rate").constData());
    // Unlike in `rateText`, a rate that is present but zero is shown as a number here; only a
    // missing or null one becomes a dash. A fraction of 0.05 shows as "5.0%".
    const QString value = hasValue(rate) ? moneyFixed(pct(rate), 1) + QLatin1Char('%') : QStringLiteral("—");
    auto* tile = new ZrFilledBox(withOpacity(ZrColors::white, 0.12), QColor(), 10);
    auto* tv = new QVBoxLayout(tile);
    tv->setContentsMargins(6, 10, 6, 10);
    tv->setSpacing(3);
    auto* vl = teamLabel(value, ZrText::mono(15, {.color = Qt::white, .weight = 700}));
    vl->setObjectName(QStringLiteral("teamRate%1").arg(g));
    vl->setAlignment(Qt::AlignCenter);
    tv->addWidget(vl);
    auto* cl = teamLabel(tWith("comm_gen_rebate", {{"label", generationName(g)}}),
                     ZrText::sans({.color = withOpacity(ZrColors::white, 0.75), .size = 11}));
    cl->setAlignment(Qt::AlignCenter);
    tv->addWidget(cl);
    tiles->addWidget(tile, 1);
  }
  v->addLayout(tiles);

  // Before any team answer the gap is unknown: "--", not the top level.
  QString gap = QStringLiteral("--");
  if (_team) {
    // Once there is an answer, a missing or null "next_level" means there is no level above.
    // Testing this without `_team` would announce the top level to someone whose data never
    // arrived.
    if (!hasValue(get("next_level")))
      gap = t("team_max_level");
    else
      gap = tWith("team_to_next", {{"next", FinanceApi::text(get("next_level"))},
                                    {"member_gap", textOrZero("next_member_gap")},
                                    {"holding_gap", moneyFixed(FinanceApi::d(get("next_holding_gap")), 0)}});
  }
  auto* gapLabel = teamLabel(gap, ZrText::sans({.color = withOpacity(ZrColors::white, 0.85), .size = 12}), "teamGap");
  gapLabel->setWordWrap(true);
  v->addWidget(gapLabel);
  return box;
}

QWidget* TeamPage::_teamRow(const TeamLevelRow& row, int currentLevel) {
  // The current row is found by its level number, not its position, so the server's rows may come
  // in any order or with gaps. If no row has that level, none is marked.
  const bool on = row.level == currentLevel;
  auto* box = new ZrFilledBox(on ? withOpacity(ZrColors::accent, 0.14) : QColor(Qt::transparent), QColor(), 0);
  box->setObjectName(on ? QStringLiteral("teamRowCurrent") : QStringLiteral("teamRow"));
  box->setProperty("level", row.level);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(14, 10, 14, 10);
  h->setSpacing(8);
  auto* level = teamLabel(tWith("team_level_num", {{"n", QString::number(row.level)}}),
                      ZrText::sans({.color = on ? argb(ZrColors::accentLight) : argb(ZrColors::text), .size = 13,
                                    .weight = on ? 700 : 500}),
                      "rowLevel");
  level->setFixedWidth(40);
  h->addWidget(level);
  auto* req = teamLabel(tWith("team_row_req", {{"members", QString::number(row.members)},
                                            {"holding", QString::number(row.holding)}}),
                    ZrText::mono(11, {.color = argb(ZrColors::textSecondary)}), "rowRequirement");
  req->setMinimumWidth(0);
  h->addWidget(req, 3);
  // The built-in row of level 1 reads "5.0% / 3.0% / —".
  auto* rates = teamLabel(QStringList{rateText(row.g1), rateText(row.g2), rateText(row.g3)}.join(QStringLiteral(" / ")),
                      ZrText::sans({.color = on ? argb(ZrColors::accentLight) : argb(ZrColors::textSecondary),
                                    .size = 12, .weight = on ? 700 : 400}),
                      "rowRates");
  rates->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  h->addWidget(rates, 3);
  return box;
}

void registerTeamPage() {
  Routes::registerScreen(QStringLiteral("TeamPage"), [](const QVariant& argument) {
    // An argument that is not a map, or has no "embedded" key, converts to false and opens the
    // page with its own screen frame.
    const bool embedded = argument.toMap().value(QStringLiteral("embedded")).toBool();
    return new TeamPage(embedded);
  });
}

}  // namespace zr
