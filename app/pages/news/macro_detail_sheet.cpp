/*
 * Builds the body of a bottom sheet that shows one macro event. The constructor sets up the scroll
 * area and its column, calls rebuild() for the waiting state, then starts load(), which suspends
 * on the request and calls rebuild() again with either _detail or _error set. rebuild() empties
 * the column and fills it anew from those two members, so they must be set before it is called.
 * Wheel events on the scroll area's viewport go through eventFilter() to scrollSheet(), which may
 * resize the enclosing sheet instead of letting the list move.
 */
#include "pages/news/macro_detail_sheet.h"

#include "ui/bottom_sheet.h"

#include "core/tr.h"
#include "services/market/zr_data.h"
#include "services/news/macro_calendar.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QWheelEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace zr {

namespace {

constexpr QRgb kLine = ZrColors::outlineVariant;


ZrLabel* macroLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

ZrLabel* tagPill(const QString& text) {
  auto* p = macroLabel(text, ZrText::sans({.color = argb(ZrColors::accentLight), .size = 12, .weight = 700}));
  p->setObjectName(QStringLiteral("MacroPill"));
  p->setStyleSheet(QStringLiteral("background: rgba(130,164,255,0.15); border-radius: 9px; padding: 1px 8px;"));
  return p;
}

}  // namespace

QWidget* macroStars(qint64 importance) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("MacroStars"));
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  auto* stars = macroLabel(QString(MacroCalendar::starCount(importance), QChar(0x2605)),
                      ZrText::sans({.color = argb(ZrColors::warning), .size = 12}));
  stars->setObjectName(QStringLiteral("MacroStarGlyphs"));
  l->addWidget(stars);
  auto* text = macroLabel(zr::tr(MacroCalendar::starLabelKey(importance)), ZrText::mono(12, {.color = argb(ZrColors::warning)}));
  text->setObjectName(QStringLiteral("MacroStarLabel"));
  l->addWidget(text);
  return row;
}

QWidget* macroValues(const std::optional<QString>& previous, const std::optional<QString>& forecast,
                     const std::optional<QString>& actual, qreal size) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  auto column = [&](const QString& name, const QString& key, const std::optional<QString>& v, bool highlight) {
    auto* c = new QVBoxLayout;
    c->setSpacing(2);
    c->addWidget(macroLabel(zr::tr(key), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
    // A missing value and an empty string are shown alike, as "--". Emptiness also overrides
    // `highlight`, so an actual that is not there yet stays in the secondary colour at weight 500.
    const bool empty = !v || v->isEmpty();
    const QRgb colour = empty ? ZrColors::textSecondary : highlight ? ZrColors::warning : ZrColors::text;
    auto* f = macroLabel(empty ? QStringLiteral("--") : *v,
                    ZrText::mono(size, {.color = argb(colour), .weight = !empty && highlight ? 700 : 500}));
    f->setObjectName(name);
    c->addWidget(f);
    // Equal stretch factors share the row's width evenly among the three columns.
    l->addLayout(c, 1);
  };
  column(QStringLiteral("MacroPrevious"), QStringLiteral("cal_previous"), previous, false);
  column(QStringLiteral("MacroForecast"), QStringLiteral("cal_forecast"), forecast, false);
  column(QStringLiteral("MacroActual"), QStringLiteral("cal_actual"), actual, true);
  return row;
}

// Scales the values into `size` around a common zero line, with y growing downwards. For {2, none,
// -1} in 90 x 60 the range is 3 and a slot is 30 wide, so zeroY is 40 and bars are 16.5 wide. The
// 2 fills y 0 to 40 at x 6.75, and the -1 fills y 40 to 60 at x 66.75.
BarsPainter::Layout BarsPainter::layout(const QList<std::optional<double>>& values, QSizeF size) {
  Layout out;
  QList<double> present;
  for (const auto& v : values)
    if (v) present << *v;
  if (present.isEmpty()) return out;
  out.empty = false;
  double low = *std::min_element(present.begin(), present.end());
  double high = *std::max_element(present.begin(), present.end());
  // Zero is kept inside the range because bars start from it. With {3, 5} the low becomes 0, so
  // the 3 is drawn at three fifths of the height; with negative values alone the bars hang from
  // the top edge.
  if (low > 0) low = 0;
  if (high < 0) high = 0;
  double range = high - low;
  // If the values are all zero, the range is zero and the divisions below would fail; a range of 1
  // gives such bars no height.
  if (range == 0 || std::fabs(range) < 1e-12) range = 1;
  const double w = size.width();
  const double h = size.height();
  // Slots are counted over `values`, not `present`, so a missing value leaves a gap and later bars
  // keep their place. The count cannot be zero here, since `present` is not empty.
  const double slot = w / values.size();
  // A bar takes 55% of its slot within 2 to 24 pixels: a slot of 25 gives 13.75, and a slot of 3
  // gives 2 instead of 1.65.
  const double barW = std::clamp(slot * 0.55, 2.0, 24.0);
  out.zeroY = high / range * h;
  for (int i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    const double v = *values[i];
    const double bh = std::fabs(v) / range * h;
    const double x = i * slot + (slot - barW) / 2;
    Bar b;
    b.negative = v < 0;
    b.rect = v >= 0 ? QRectF(x, out.zeroY - bh, barW, bh) : QRectF(x, out.zeroY, barW, bh);
    out.bars << b;
  }
  return out;
}

void BarsPainter::paint(QPainter& p, QSizeF size) const {
  const Layout l = layout(values, size);
  if (l.empty) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (const Bar& b : l.bars) {
    p.setBrush(argb(b.negative ? ZrColors::verdictWorse : ZrColors::warning));
    p.drawRoundedRect(b.rect, 2, 2);
  }
  // The zero line is drawn after the bars so that it stays visible over their ends.
  p.setPen(QPen(argb(kLine), 1));
  p.drawLine(QPointF(0, l.zeroY), QPointF(size.width(), l.zeroY));
  p.restore();
}

// Values that do not parse are still appended, as empty optionals, so that the chart keeps one
// slot per history point. Only the parsed ones count towards the two needed for drawing.
HistoryChart::HistoryChart(const QList<MacroHistoryPoint>& points, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MacroHistoryChart"));
  int numeric = 0;
  for (const MacroHistoryPoint& pt : points) {
    const std::optional<double> v = MacroHistoryPoint::parseNum(pt.actual);
    _bars.values << v;
    numeric += v.has_value();
  }
  _drawn = numeric >= 2;
  // Besides the zero height, the explicit hide() matters: the widget stays hidden when its parent
  // is shown, and the column's layout then leaves no spacing for it.
  setFixedHeight(_drawn ? 120 : 0);
  if (!_drawn) hide();
}

void HistoryChart::paintEvent(QPaintEvent*) {
  if (!_drawn) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // The half-pixel inset puts the centre of the one-pixel border on pixel centres, which keeps it
  // sharp and inside the widget.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.fillPath(box, argb(ZrColors::background));
  QColor border = argb(kLine);
  border.setAlphaF(0.6f);
  p.setPen(QPen(border, 1));
  p.drawPath(box);
  // BarsPainter draws from the origin, so the shift by 10 and the size reduced by 20 belong
  // together as a margin of 10 on each side. At the fixed height of 120 the bars get 100.
  p.translate(10, 10);
  _bars.paint(p, QSizeF(width() - 20, height() - 20));
}

MacroDetailSheet::MacroDetailSheet(qint64 eventId, QString eventName, QWidget* parent)
    : QWidget(parent), _eventId(eventId), _eventName(std::move(eventName)) {
  setObjectName(QStringLiteral("MacroDetailSheet"));
  // A QWidget subclass needs this attribute to paint the background given in its style sheet.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#MacroDetailSheet { background: %1; }").arg(cssColor(ZrColors::surface)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  // Must be set before the event filter is installed, because eventFilter() reads _scroll for each
  // event it receives.
  _scroll = scroll;
  scroll->viewport()->installEventFilter(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("MacroDetailContent"));
  content->setStyleSheet(QStringLiteral("#MacroDetailContent { background: %1; }").arg(cssColor(ZrColors::surface)));
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(20, 8, 20, 24);
  _column->setSpacing(14);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // _column has to exist by now. This first call shows the waiting state; load() then runs up to
  // its co_await, and its discarded task carries on by itself.
  rebuild();
  (void)load();
}

// Turns a scroll distance into a change of the sheet's height factor. With a sheet height of 800
// and dy of -80 the step is 0.1, so a factor of 0.6 becomes 0.7 and 0.88 stops at 0.92. A false
// result leaves the scroll to the list, which also happens without an enclosing sheet or while it
// is closing.
bool MacroDetailSheet::scrollSheet(int dy) {
  BottomSheet* sheet = BottomSheet::of(this);
  if (!sheet || sheet->closing() || dy == 0 || sheet->height() <= 0) return false;
  constexpr double kMin = 0.4;
  constexpr double kMax = 0.92;
  const double step = double(std::abs(dy)) / sheet->height();
  const double factor = sheet->heightFactor();
  if (dy < 0) {
    // Towards the end: the sheet grows to its maximum before the list moves.
    if (factor >= kMax - 1e-6) return false;
    sheet->setHeightFactor(std::min(kMax, factor + step));
    return true;
  }
  // Towards the start: the list goes back to its top, then the sheet shrinks
  // and closes at its minimum.
  if (_scroll->verticalScrollBar()->value() > 0) return false;
  // The small tolerance lets a factor that rounding left just above the minimum count as having
  // reached it. From 0.45 a step of 0.1 would give 0.35, so the sheet is set to 0.4 and finished.
  if (factor - step <= kMin + 1e-6) {
    sheet->setHeightFactor(kMin);
    sheet->finish();
    return true;
  }
  sheet->setHeightFactor(factor - step);
  return true;
}

bool MacroDetailSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Devices without pixel deltas report angles, where a usual wheel notch is 120 and so becomes
    // 40 pixels. Both kinds are negative towards the end of the list, as scrollSheet() expects.
    const int dy = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 3 : wheel->pixelDelta().y();
    if (scrollSheet(dy)) {
      wheel->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> MacroDetailSheet::load() {
  // The sheet can be destroyed while the request is pending, so members may be touched after the
  // co_await only once `self` has been checked.
  QPointer<MacroDetailSheet> self(this);
  std::optional<MacroEventDetail> answer;
  try {
    const qint64 id = _eventId;
    // An exception leaves `answer` empty, so a thrown failure and an empty reply both end in the
    // error state.
    answer = co_await ZrData::macroEventDetail(id);
  } catch (...) {
  }
  if (!self) co_return;
  if (answer)
    _detail = answer;
  else
    _error = true;
  rebuild();
}

QString MacroDetailSheet::historyFigure(const MacroHistoryPoint& point, const QString& unit) {
  if (!point.actual || point.actual->isEmpty()) return QStringLiteral("--");
  // A unit found anywhere in the text counts as present: with the unit "%", "3.2%" stays as it is
  // while "3.2" becomes "3.2%".
  if (unit.isEmpty() || point.actual->contains(unit)) return *point.actual;
  // A unit belongs to a figure only: a word such as "n/a" stands alone.
  if (!MacroHistoryPoint::parseNum(point.actual)) return *point.actual;
  return *point.actual + unit;
}

QString MacroDetailSheet::verdictKey(const MacroHistoryPoint& point) {
  const std::optional<double> a = MacroHistoryPoint::parseNum(point.actual);
  const std::optional<double> f = MacroHistoryPoint::parseNum(point.forecast);
  // The empty key tells rebuild() to leave the verdict label out of the row.
  if (!a || !f) return {};
  if (*a > *f) return QStringLiteral("cal_above_forecast");
  if (*a < *f) return QStringLiteral("cal_below_forecast");
  return QStringLiteral("cal_meets_forecast");
}

// Taking an item out of the layout does not remove its widget from the content, so widgets are
// hidden and detached at once and deleted later by the event loop. Only direct widgets of the
// column are handled: a layout added straight to it would leave its labels behind, so rows are
// wrapped in a widget first.
void MacroDetailSheet::rebuild() {
  while (QLayoutItem* item = _column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  // _detail is tested before _error, so loaded details are shown even if an earlier load failed.
  if (!_detail) {
    auto* l = macroLabel(_error ? zr::tr("news_load_failed") : QStringLiteral("…"),
                    ZrText::sans({.color = argb(_error ? ZrColors::textSecondary : ZrColors::warning), .size = _error ? 13.0 : 22.0}));
    l->setObjectName(QStringLiteral("MacroDetailState"));
    l->setAlignment(Qt::AlignCenter);
    _column->addStretch(1);
    _column->addWidget(l);
    _column->addStretch(1);
    return;
  }
  const MacroEventDetail& d = *_detail;
  auto* header = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* name = macroLabel(d.name.isEmpty() ? _eventName : d.name, ZrText::sans({.size = 16, .weight = 700}));
  name->setObjectName(QStringLiteral("MacroDetailName"));
  name->setWordWrap(true);
  names->addWidget(name);
  // Compared with the text on display, so the English name is not repeated when the fallback name
  // already equals it.
  if (!d.nameEn.isEmpty() && d.nameEn != name->text()) {
    auto* en = macroLabel(d.nameEn, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    en->setObjectName(QStringLiteral("MacroDetailNameEn"));
    names->addWidget(en);
  }
  header->addLayout(names, 1);
  header->addWidget(macroStars(d.importance), 0, Qt::AlignTop);
  auto* headerBox = new QWidget;
  headerBox->setLayout(header);
  header->setContentsMargins(0, 0, 0, 0);
  _column->addWidget(headerBox);

  auto* pills = new QWidget;
  auto* pl = new QHBoxLayout(pills);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(tagPill(d.eventAt));
  QStringList place;
  if (!d.country.isEmpty()) place << d.country;
  if (!d.currency.isEmpty()) place << d.currency;
  // Country and currency share one pill, such as "US USD"; if one is empty, the other stands
  // without a stray space.
  if (!place.isEmpty()) pl->addWidget(tagPill(place.join(QLatin1Char(' '))));
  pl->addStretch(1);
  _column->addWidget(pills);
  _column->addWidget(macroValues(d.previous, d.forecast, d.actual, 13));

  if (d.descZh && !d.descZh->isEmpty()) {
    _column->addWidget(macroLabel(zr::tr("cal_interpretation"), ZrText::sans({.size = 14, .weight = 700})));
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("MacroDesc"));
    box->setStyleSheet(QStringLiteral("#MacroDesc { background: %1; border: 1px solid rgba(43,46,58,0.6);"
                                      " border-radius: 10px; }").arg(cssColor(ZrColors::background)));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(12, 10, 12, 10);
    // Created directly instead of through macroLabel(), so this longer text keeps the label's own
    // interaction flags.
    auto* t = new ZrLabel(*d.descZh, ZrText::sans({.color = argb(ZrColors::text), .height = 1.6, .size = 13}));
    t->setWordWrap(true);
    bl->addWidget(t);
    _column->addWidget(box);
  }

  if (d.history.isEmpty()) {
    auto* none = macroLabel(zr::tr("cal_no_history"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
    none->setObjectName(QStringLiteral("MacroNoHistory"));
    _column->addWidget(none);
  } else {
    auto* heading = macroLabel(zr::tr("cal_history").replace(QStringLiteral("{n}"), QString::number(d.history.size())),
                          ZrText::sans({.size = 14, .weight = 700}));
    heading->setObjectName(QStringLiteral("MacroHistoryHeading"));
    _column->addWidget(heading);
    _column->addWidget(new HistoryChart(d.history));
    // The chart keeps the order of the history while the rows run backwards, with the last point
    // on top. The index must be signed, since the loop ends at -1.
    for (qsizetype i = d.history.size() - 1; i >= 0; --i) {
      const MacroHistoryPoint& pt = d.history[i];
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("MacroHistoryRow"));
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      auto* date = macroLabel(pt.date, ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
      date->setFixedWidth(86);
      rl->addWidget(date);
      auto* fig = macroLabel(historyFigure(pt, d.unit), ZrText::mono(13, {.color = argb(ZrColors::text)}));
      fig->setObjectName(QStringLiteral("MacroHistoryFigure"));
      rl->addWidget(fig, 1);
      const QString verdict = verdictKey(pt);
      if (!verdict.isEmpty()) {
        const QRgb colour = verdict == QLatin1String("cal_above_forecast")   ? ZrColors::verdictBetter
                            : verdict == QLatin1String("cal_below_forecast") ? ZrColors::verdictWorse
                                                                              : ZrColors::textSecondary;
        auto* v = macroLabel(zr::tr(verdict), ZrText::sans({.color = argb(colour), .size = 12, .weight = 600}));
        v->setObjectName(QStringLiteral("MacroVerdict"));
        rl->addWidget(v);
      }
      _column->addWidget(row);
    }
  }
  // Takes up the spare height, so short content stays at the top of the viewport.
  _column->addStretch(1);
}

}  // namespace zr
