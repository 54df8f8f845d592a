/*
 * Shows one day of events held by a MacroCalendar. The buttons and pull gestures only call into
 * the calendar; its changed signal then runs rebuild(), which redraws the date navigator and
 * chooses between two stacked lists: one for the loading, error and empty states, one for the
 * cards. The card list asks back for heights and widgets by row index, and both callbacks read the
 * calendar's items, so its row count has to agree with them. Card heights are measured on sample
 * cards and cached by what can change them.
 */
#include "pages/news/macro_calendar_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "pages/news/macro_detail_sheet.h"
#include "services/news/macro_calendar.h"
#include "ui/zr_accessible_events.h"
#include "ui/bottom_sheet.h"
#include "ui/lazy_row_list.h"
#include "ui/zr_states.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"
#include "ui/zr_tap_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

#include <memory>

namespace zr {

namespace {



// Text selection is off so that a press on the words can count as a tap on the card or date area
// around them.
ZrLabel* calendarLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// The button has no parent yet; the layout it is added to gives it one.
QPushButton* navButton(const QString& name, const QString& glyph) {
  auto* b = new QPushButton(glyph);
  b->setObjectName(name);
  b->setFixedSize(36, 36);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                  " border-radius: 8px; font-size: 18px; }")
                                  .arg(cssColor(ZrColors::surface), cssColor(ZrColors::text)));
  return b;
}

}  // namespace

MacroCalendarPage::MacroCalendarPage(QWidget* parent) : MacroCalendarPage(Clock(), parent) {}

MacroCalendarPage::MacroCalendarPage(Clock clock, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MacroCalendarPage"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#MacroCalendarPage { background: %1; }").arg(cssColor(ZrColors::background)));
  // As a child of the page the calendar is destroyed with it, which is why callbacks below hold it
  // in a QPointer.
  _calendar = new MacroCalendar(std::move(clock), this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* top = new QWidget;
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(12, 10, 12, 10);
  auto* back = new QPushButton(QStringLiteral("←"));
  back->setObjectName(QStringLiteral("MacroBack"));
  zrSetAccessibleNameKey(back, QStringLiteral("a11y_back"));
  back->setFlat(true);
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 20px; }")
      .arg(cssColor(ZrColors::text)));
  connect(back, &QPushButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::instance()) nav->pop(this);
  });
  tl->addWidget(back);
  auto* title = calendarLabel(zr::tr("cal_title"), ZrText::sans({.size = 16, .weight = 700}));
  title->setAlignment(Qt::AlignCenter);
  tl->addWidget(title, 1);
  tl->addSpacing(24);
  outer->addWidget(top);

  auto* navBox = new QWidget;
  _navHolder = new QVBoxLayout(navBox);
  _navHolder->setContentsMargins(16, 6, 16, 10);
  outer->addWidget(navBox);
  auto* divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06);"));
  outer->addWidget(divider);

  QPointer<MacroCalendar> cal(_calendar);
  // The refresh coroutine works through the guarded pointer and not the page, so a refresh that
  // starts once the calendar is gone does nothing.
  _list = new PullRefreshList([cal]() -> QCoro::Task<void> {
    if (cal) co_await cal->load();
  });
  _list->contentLayout()->setContentsMargins(16, 14, 16, 24);
  _list->contentLayout()->setSpacing(10);
  _events = new LazyRowList;
  _events->setObjectName(QStringLiteral("MacroEvents"));
  // The same margins and spacing as the state list above, so content doesn't shift when the stack
  // changes page.
  _events->setInsets(QMargins(16, 14, 16, 24));
  _events->setSpacing(10);
  // Both callbacks index straight into the calendar's items without a range check; the setCount
  // call in rebuild() keeps the indexes within bounds.
  _events->rowHeight = [this](int index, int width) { return _cardHeight(index, width); };
  _events->buildRow = [this](int index) { return _eventCard(_calendar->items().at(index)); };
  // Both lists can be pulled, so a day can be reloaded from its cards as well as from the empty or
  // error state.
  _events->setOnRefresh([cal]() -> QCoro::Task<void> {
    if (cal) co_await cal->load();
  });
  // Says so above the cards when the day's answer held more events than are kept.
  _leftOut = makeLeftOutNotice();
  _events->setHeader(_leftOut);
  _body = new QStackedWidget;
  _body->addWidget(_list);
  _body->addWidget(_events);
  outer->addWidget(_body, 1);
  // Connected before the load starts, so its first change isn't missed. rebuild() uses the
  // navigator holder, both lists and the stack, so it can't run any earlier than this.
  connect(_calendar, &MacroCalendar::changed, this, &MacroCalendarPage::rebuild);
  rebuild();
  (void)_calendar->load();
}

// Builds a fresh navigator from the calendar's present day; rebuild() swaps the whole row instead
// of updating labels. Tapping the date goes back to today, and the today mark is added only when
// that day is shown.
QWidget* MacroCalendarPage::_dateNav() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  auto* prev = navButton(QStringLiteral("MacroPrevDay"), QStringLiteral("‹"));
  prev->setAccessibleName(zr::tr("a11y_previous_day"));
  QPointer<MacroCalendar> cal(_calendar);
  connect(prev, &QPushButton::clicked, this, [cal] { if (cal) cal->shift(-1); });
  l->addWidget(prev);
  auto* mid = new ZrTapFrame([cal] { if (cal) cal->resetToday(); });
  mid->setObjectName(QStringLiteral("MacroDateArea"));
  auto* ml = new QVBoxLayout(mid);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(2);
  auto* date = calendarLabel(_calendar->dateLabel(), ZrText::mono(14, {.weight = 700}));
  date->setObjectName(QStringLiteral("MacroDateLabel"));
  date->setAlignment(Qt::AlignCenter);
  ml->addWidget(date);
  if (_calendar->isToday()) {
    auto* today = calendarLabel(zr::tr("cal_today"), ZrText::sans({.color = argb(ZrColors::warning), .size = 12, .weight = 600}));
    today->setObjectName(QStringLiteral("MacroTodayMark"));
    today->setAlignment(Qt::AlignCenter);
    ml->addWidget(today);
  }
  l->addWidget(mid, 1);
  auto* next = navButton(QStringLiteral("MacroNextDay"), QStringLiteral("›"));
  next->setAccessibleName(zr::tr("a11y_next_day"));
  connect(next, &QPushButton::clicked, this, [cal] { if (cal) cal->shift(1); });
  l->addWidget(next);
  return row;
}

void MacroCalendarPage::rebuild() {
  // This may run inside a click on one of the old navigator's own buttons, so the row is hidden
  // and detached now but deleted later; deleting it at once would destroy the button while its
  // signal is still being delivered.
  if (_nav) {
    _nav->hide();
    _nav->setParent(nullptr);
    _nav->deleteLater();
  }
  _nav = _dateNav();
  _navHolder->addWidget(_nav);
  QVBoxLayout* content = _list->contentLayout();
  // takeAt hands over the layout item, which has to be deleted here; its widget is separate.
  // Spacing and stretch items have no widget. The widgets are deleted later for the same reason as
  // the navigator: one may be the retry button that was clicked.
  while (QLayoutItem* item = content->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  // The order sets the priority: loading hides an earlier error, and an error hides the empty
  // message. With events to show, no branch runs and this list stays blank behind the cards.
  if (_calendar->loading()) {
    content->addSpacing(220);
    auto* s = calendarLabel(QStringLiteral("…"), ZrText::sans({.color = argb(ZrColors::warning), .size = 22}));
    s->setObjectName(QStringLiteral("MacroLoading"));
    s->setAlignment(Qt::AlignCenter);
    content->addWidget(s);
  } else if (_calendar->error()) {
    content->addSpacing(160);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("MacroErrorCard"));
    card->setStyleSheet(QStringLiteral("#MacroErrorCard { background: %1; border-radius: 12px; }")
        .arg(cssColor(ZrColors::surfaceLow)));
    card->setFixedWidth(260);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(20, 20, 20, 20);
    auto* t = calendarLabel(zr::tr("news_load_failed"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
    t->setAlignment(Qt::AlignCenter);
    cl->addWidget(t);
    auto* retry = new QPushButton(zr::tr("news_retry"));
    retry->setObjectName(QStringLiteral("MacroRetry"));
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                        " border-radius: 6px; padding: 6px 16px; }").arg(cssColor(ZrColors::accent)));
    QPointer<MacroCalendar> cal(_calendar);
    connect(retry, &QPushButton::clicked, this, [cal] { if (cal) (void)cal->load(); });
    cl->addWidget(retry, 0, Qt::AlignHCenter);
    content->addWidget(card, 0, Qt::AlignHCenter);
  } else if (_calendar->items().isEmpty()) {
    content->addSpacing(200);
    auto* none = calendarLabel(zr::tr("cal_no_events"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    none->setObjectName(QStringLiteral("MacroNoEvents"));
    none->setAlignment(Qt::AlignCenter);
    content->addWidget(none);
  }
  content->addStretch(1);
  const bool cards = !_calendar->loading() && !_calendar->error() && !_calendar->items().isEmpty();
  // The size test in _cardHeight can't notice a new day with the same number of events, so the
  // widths are dropped here, before setCount can lead to heights being asked for. _heights stays,
  // as its keys hold nothing of a particular event.
  _nameWidths.clear();  // the day's events may have changed
  setLeftOut(_leftOut, _calendar->items().size(), cards ? _calendar->total() : 0);
  // Zero rows while no cards are shown, so no row index is left pointing into items that a load
  // may replace.
  _events->setCount(cards ? int(_calendar->items().size()) : 0);
  _body->setCurrentWidget(cards ? static_cast<QWidget*>(_events) : _list);
}

// Works out the height of a card without building it. The event is reduced to a line count and
// whether it has a place pill; the first card of each such kind at a given width is measured on a
// sample, and later ones come from _heights. Anything added to _eventCard that can change the
// height must also go into the key and the sample.
int MacroCalendarPage::_cardHeight(int index, int width) {
  const MacroEventItem& item = _calendar->items().at(index);
  // The name wraps to at most two lines; everything else has a fixed height.
  // A name wider than its line takes two. Each name's width is measured
  // once for the day shown, whatever the list's width.
  if (!_nameMetrics) _nameMetrics.emplace(ZrText::sans({.size = 14, .weight = 600}).font());
  if (_nameWidths.size() != _calendar->items().size()) _nameWidths = QList<int>(_calendar->items().size(), -1);
  // A reference into the list, so the width measured below is stored for the next call.
  int& advance = _nameWidths[index];
  // A name with its own line break gets the largest int, which is wider than any line and so
  // counts as two lines.
  if (advance < 0)
    advance = item.name.contains(QLatin1Char('\n')) ? std::numeric_limits<int>::max()
                                                       : _nameMetrics->horizontalAdvance(item.name);
  // 28 is the card's left and right margins, 14 each. At width 360 a name has 332: one measuring
  // 332 takes one line, 333 takes two. The lower bound of 1 keeps very narrow widths positive.
  const int nameWidth = std::max(1, width - 28);
  const int lines = advance > nameWidth ? 2 : 1;
  const bool pill = !item.country.isEmpty() || !item.currency.isEmpty();
  // The pill uses bit 0, the line count bits 1 and 2, and the width starts at bit 8, so they can't
  // overlap. Width 360 with two lines and a pill gives 92160 + 4 + 1 = 92165.
  const quint64 key = (quint64(quint32(width)) << 8) | (quint64(lines) << 1) | (pill ? 1 : 0);
  if (const auto found = _heights.constFind(key); found != _heights.constEnd()) return *found;
  MacroEventItem sample;
  // The line break forces two lines at whatever width is measured, and a single letter stands for
  // one line.
  sample.name = lines == 2 ? QStringLiteral("M\nM") : QStringLiteral("M");
  if (pill) sample.country = QStringLiteral("US");
  std::unique_ptr<QWidget> probe(_eventCard(sample));
  // The probe is never shown, so its style has to be applied by hand before measuring; it is
  // deleted on return.
  probe->ensurePolished();
  // heightForWidth is negative when the layout's height doesn't depend on its width; the size hint
  // is used then.
  const int height = probe->heightForWidth(width) > 0 ? probe->heightForWidth(width) : probe->sizeHint().height();
  _heights.insert(key, height);
  return height;
}

// Builds the card for a listed event and also the sample that _cardHeight measures. The tap
// handler keeps a copy of the item, so it still works after the calendar has replaced its list.
QWidget* MacroCalendarPage::_eventCard(const MacroEventItem& item) {
  auto* card = new ZrTapFrame([this, item] { openDetail(item); });
  card->setObjectName(QStringLiteral("MacroEventCard"));
  card->setStyleSheet(QStringLiteral("#MacroEventCard { background: %1; border: 1px solid rgba(67,70,86,0.5);"
                                     " border-radius: 12px; }").arg(cssColor(ZrColors::surfaceLow)));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* time = calendarLabel(item.eventAt.isEmpty() ? QStringLiteral("--:--") : item.eventAt, ZrText::mono(13, {.weight = 700}));
  time->setObjectName(QStringLiteral("MacroEventTime"));
  top->addWidget(time);
  QStringList place;
  if (!item.country.isEmpty()) place << item.country;
  if (!item.currency.isEmpty()) place << item.currency;
  // Country and currency share one pill, such as "US USD", and there is none when both are empty.
  // _cardHeight uses the same condition for its pill flag, so the two must change together.
  if (!place.isEmpty()) {
    auto* p = calendarLabel(place.join(QLatin1Char(' ')), ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12, .weight = 700}));
    p->setObjectName(QStringLiteral("MacroPill"));
    p->setStyleSheet(QStringLiteral("background: rgba(130,164,255,0.15); border-radius: 9px; padding: 1px 8px;"));
    top->addWidget(p);
  }
  top->addWidget(macroStars(item.importance));
  top->addStretch(1);
  top->addWidget(calendarLabel(QStringLiteral("›"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 18})));
  l->addLayout(top);
  auto* name = calendarLabel(item.name, ZrText::sans({.size = 14, .weight = 600}));
  name->setObjectName(QStringLiteral("MacroEventName"));
  name->setWordWrap(true);
  // Caps the name at two lines plus 2 pixels, for example 36 with a line spacing of 17, and so
  // keeps longer names within the two lines _cardHeight allows for.
  name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
  l->addWidget(name);
  l->addWidget(macroValues(item.previous, item.forecast, item.actual, 12));
  return card;
}

// The sheet gets only the event's id and name, so it doesn't depend on the card or on the
// calendar's list.
void MacroCalendarPage::openDetail(const MacroEventItem& item) {
  auto* sheet = new MacroDetailSheet(item.id, item.name);
  BottomSheet::openSheet(this, sheet, {.heightFactor = 0.7, .draggable = true, .minFactor = 0.4, .maxFactor = 0.92});
}

// Has to run before the screen is opened by this name. The factory ignores its argument and makes
// a new page on each call, which starts its own load.
void registerMacroCalendarPage() {
  Routes::registerScreen(QStringLiteral("MacroCalendarPage"),
                         [](const QVariant&) -> QWidget* { return new MacroCalendarPage; });
}

}  // namespace zr
