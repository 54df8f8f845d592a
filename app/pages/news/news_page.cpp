/*
 * Shows a news feed as one scrolling column and keeps it in step with a NewsTimeline, which holds
 * the items, the filter and the loading state. A timeline or language change runs rebuild(), which
 * calls the _update methods in a fixed order; each compares a key or state with the one last shown
 * and touches widgets only when they differ. Taps go the other way: tabs, chips and buttons call
 * the timeline, and the screen follows from its change signal. Column positions are looked up
 * relative to the spinner, the tabs and the cards, so those must be in the layout before the parts
 * placed around them.
 */
#include "pages/news/news_page.h"

#include "pages/news/news_card_list.h"

#include "core/l10n.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "services/news/news_timeline.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_elided_label.h"
#include "ui/zr_tap_row.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QLabel>

namespace zr {

namespace {

// Fill of tabs and chips that are not selected, and of the load-more button.
constexpr QRgb kInactive = ZrColors::surface;

// Turns a packed colour into style sheet text, with alpha as a fraction of 1: 0xFF102030 gives
// rgba(16,32,48,1).
QString timelineCss(QRgb c) {
  const QColor q = QColor::fromRgba(c);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF());
}

// Text interaction is turned off because these labels sit inside tappable frames, where a press
// should not start a text selection.
ZrLabel* timelineLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// A line that shortens itself with an ellipsis.
class ElideLabel : public ZrElidedLabel {
 public:
  // The natural hint asks for the full text width, while the small minimum hint lets a layout
  // squeeze the label far below it.
  ElideLabel(const QString& text, const ZrTextStyle& style) : ZrElidedLabel(text, style) {
    setHintWidth(Hint::natural);
    setMinimumWidthHint(8);
  }
};

// The colour's own alpha is replaced by 0.55, and the zero offset spreads the shadow evenly on all
// sides. The widget owns the effect, and installing a new one deletes the one before it.
void glow(QWidget* w, QRgb colour) {
  auto* fx = new QGraphicsDropShadowEffect(w);
  QColor c = argb(colour);
  c.setAlphaF(0.55f);
  fx->setColor(c);
  fx->setBlurRadius(16);
  fx->setOffset(0, 0);
  w->setGraphicsEffect(fx);
}

}  // namespace

NewsPage::NewsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NewsPage"));
  setAttribute(Qt::WA_StyledBackground);
  _timeline = new NewsTimeline(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The refresh callback belongs to the list, not to the timeline, so it holds a guarded pointer
  // and does nothing once the timeline is gone.
  QPointer<NewsTimeline> timeline(_timeline);
  _list = new PullRefreshList([timeline]() -> QCoro::Task<void> {
    if (timeline) co_await timeline->load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(16);
  layout->addWidget(_list);
  // Connected before start() at the end of the constructor, so changes reported while starting
  // already reach rebuild().
  connect(_timeline, &NewsTimeline::changed, this, &NewsPage::rebuild);
  connect(_timeline, &NewsTimeline::scrollToTop, this, [this] {
    QScrollBar* bar = _list->verticalScrollBar();
    // No start value is set, so the animation runs from wherever the bar stands when it starts. It
    // deletes itself when it stops.
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
  connect(&L10n::instance(), &L10n::changed, this, &NewsPage::rebuild);

  // The column starts as spinner, cards, stretch. The header parts later go between spinner and
  // cards, the ticker before the tabs, the empty card before the cards and the load-more line
  // after them; the stretch stays last and takes the spare height.
  QVBoxLayout* content = _list->contentLayout();
  auto* spinnerBox = new QWidget;
  auto* sl = new QVBoxLayout(spinnerBox);
  sl->setContentsMargins(0, 240, 0, 0);
  auto* spinner = timelineLabel(QStringLiteral("…"), ZrText::sans({.color = argb(ZrColors::accent), .size = 24}));
  spinner->setObjectName(QStringLiteral("NewsFirstLoading"));
  spinner->setAlignment(Qt::AlignHCenter);
  sl->addWidget(spinner);
  _spinner = spinnerBox;
  content->addWidget(_spinner);
  _cards = new NewsCardList;
  _cards->setObjectName(QStringLiteral("NewsTimeline"));
  connect(_cards, &NewsCardList::activated, this, &NewsPage::openArticle);
  content->addWidget(_cards);
  content->addStretch(1);
  // The first pass builds the header, because _headerLanguage is still empty and differs from the
  // current language code. It has to come after the spinner and the cards are in the column, since
  // it looks both up.
  rebuild();
  _timeline->start();
}

NewsPage::~NewsPage() {
  _timeline->stop();
  // The Choice records are plain structs owned by the page. The widgets they point to belong to
  // the widget tree and are not deleted here.
  qDeleteAll(_choices);
}

void NewsPage::openArticle(qint64 id) {
  // The article id travels as a qint64 inside the QVariant. Without a navigator the tap does
  // nothing.
  if (Navigator* nav = Navigator::instance())
    (void)nav->push(Routes::build(QStringLiteral("NewsDetailPage"), QVariant::fromValue(id)));
}

void NewsPage::openCalendar() {
  if (Navigator* nav = Navigator::instance())
    (void)nav->push(Routes::build(QStringLiteral("MacroCalendarPage")));
}


int NewsPage::shownCards() const { return _cards->rowCount(); }

// One tab or chip, restyled in place when the filter changes.
struct NewsPage::Choice {
  // Borrowed pointers: the box, labels and dot are freed with the header row, so a record must not
  // be used after its row is deleted.
  ZrTapFrame* box = nullptr;
  QList<ZrLabel*> labels;  // icon (tabs) and text
  ZrGlowDot* dot = nullptr;
  bool chip = false;
  // Background of a selected chip and glow colour of a selected tab or chip; a selected tab's
  // background is the accent colour regardless.
  QRgb fill = ZrColors::accent;
  // Asked again on each _updateChoices(), so the record holds no copy of the filter that could go
  // stale.
  std::function<bool()> selected;
  // -1 equals neither 0 nor 1, so a new record is styled on its first pass whatever its selection.
  int shown = -1;  // the selection last styled
};

// The order matters: a new header must exist before the choices are styled and the ticker is
// placed above the tabs, and the spinner's visibility must be set before the later steps, which
// read it back.
void NewsPage::rebuild() {
  const QString language = L10n::instance().code();
  _timeline->checkLanguage(language);
  if (language != _headerLanguage) _buildHeader();
  // Only a load with nothing to show brings up the spinner; a refresh with items present leaves
  // the cards on screen.
  const bool spinner = _timeline->loading() && _timeline->items().isEmpty();
  _spinner->setVisible(spinner);
  for (QWidget* w : {_tabs, _feedRow, _chips}) w->setVisible(!spinner);
  _updateTicker();
  _updateChoices();
  _updateCards();
  _updateMore();
}

// The tabs, the feed line and the chips, built for the language shown.
void NewsPage::_buildHeader() {
  // Skipped on the first build, when no cards from an earlier language can be there.
  if (!_headerLanguage.isEmpty()) _cards->retranslate();
  _headerLanguage = L10n::instance().code();
  QVBoxLayout* content = _list->contentLayout();
  // The records point into the rows about to be replaced, so they go first; the row builders below
  // fill the list again.
  qDeleteAll(_choices);
  _choices.clear();
  // Starting position for a first build: with the spinner at 0 and the cards at 1, the three parts
  // land at 1, 2 and 3 and push the cards to 4. On a later build the old part's own index is used
  // instead, which stays right when a ticker sits above the tabs.
  int at = content->indexOf(_spinner) + 1;
  for (QWidget** part : {&_tabs, &_feedRow, &_chips}) {
    if (*part) {
      // Out of the tree at once, deleted on the next turn: the change may
      // come from one of its own buttons.
      at = content->indexOf(*part);
      content->removeWidget(*part);
      (*part)->hide();
      (*part)->setParent(nullptr);
      (*part)->deleteLater();
    }
    *part = part == &_tabs ? _subNavTabs() : part == &_feedRow ? _feedFilterRow() : _categoryChips();
    content->insertWidget(at++, *part);
  }
  // A real key is either empty or contains separators, so this value matches none and the next
  // _updateTicker() replaces the ticker.
  _tickerKey = QStringLiteral("-");  // the ticker's texts are in the language too
}

void NewsPage::_updateTicker() {
  const std::optional<NewsItem>& b = _timeline->breaking();
  const QDateTime now = _timeline->now();
  // Stays empty without a fresh breaking item. Otherwise it joins id, title and the relative time
  // as displayed, so the card is also rebuilt when only its age text has changed. The separator
  // character keeps neighbouring fields from running together.
  QString key;
  if (b && NewsTimeline::isFresh(b->publishAt, now))
    key = QString::number(b->id) + QChar(0x1F) + b->title + QChar(0x1F) +
          NewsTimeline::relativeTime(b->publishAt, now);
  // Kept (hidden) while the first page loads.
  if (_ticker) _ticker->setVisible(!_spinner->isVisibleTo(this));
  // The same content keeps the existing card, so a background change does not replace a card the
  // user may be pressing.
  if (key == _tickerKey) return;
  _tickerKey = key;
  QVBoxLayout* content = _list->contentLayout();
  if (_ticker) {
    content->removeWidget(_ticker);
    _ticker->hide();
    _ticker->setParent(nullptr);
    _ticker->deleteLater();
    _ticker = nullptr;
  }
  if (key.isEmpty()) return;
  // The builder reads the clock again and returns null if the item has stopped being fresh since
  // the key was made.
  _ticker = _breakingTicker();
  if (!_ticker) return;
  content->insertWidget(content->indexOf(_tabs), _ticker);
  _ticker->setVisible(!_spinner->isVisibleTo(this));
}

void NewsPage::_updateChoices() {
  for (Choice* c : std::as_const(_choices)) {
    const bool on = c->selected();
    // Style sheets and effects are set again only when the selection flips, which spares unrelated
    // timeline changes the restyling.
    if (int(on) == c->shown) continue;
    c->shown = on;
    // The object name is the style sheet selector, which limits the background and border to the
    // box and keeps them off the labels inside it.
    const QString name = c->box->objectName();
    c->box->setProperty(c->chip ? "selected" : "active", on);
    if (c->chip)
      c->box->setStyleSheet(on ? QStringLiteral("#%1 { background: %2; border-radius: 15px; }").arg(name, timelineCss(c->fill))
                               : QStringLiteral("#%1 { background: %2; border: 1px solid rgba(255,255,255,0.08);"
                                                " border-radius: 15px; }").arg(name, timelineCss(kInactive)));
    else
      c->box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                                .arg(name, timelineCss(on ? ZrColors::accent : kInactive)));
    // Passing a null effect removes and deletes the glow.
    if (on) glow(c->box, c->fill);
    else c->box->setGraphicsEffect(nullptr);
    const QColor fg = on ? QColor(Qt::white) : argb(ZrColors::textSecondary);
    for (ZrLabel* l : std::as_const(c->labels)) {
      // The style is copied, changed and set back, so size and family survive. Chips also switch
      // between weights 700 and 500, while tabs keep the weight they were built with.
      ZrTextStyle style = l->textStyle();
      style.color = fg;
      if (c->chip) style.weight = on ? 700 : 500;
      l->setTextStyle(style);
    }
    // Applies to chips with a recorded dot. A tab's dot is not recorded, so it stays visible
    // whatever the selection.
    if (c->chip && c->dot) c->dot->setVisible(on);
  }
}

// The cards, or the empty card when there are none. Further pages are added
// below the cards shown; a refresh that keeps the card at the top of the
// view keeps it where it is.
void NewsPage::_updateCards() {
  const QList<NewsItem>& items = _timeline->items();
  const bool spinner = _spinner->isVisibleTo(this);
  QVBoxLayout* content = _list->contentLayout();
  // Empty means no placeholder: either the spinner is up or there are items, even if the last load
  // failed. Otherwise the key tells a failed load from an empty result, and the placeholder is
  // rebuilt when it moves from one to the other.
  const QString emptyKey = spinner || !items.isEmpty() ? QString()
                           : _timeline->error()          ? QStringLiteral("failed")
                                                         : QStringLiteral("none");
  if (emptyKey != _emptyKey) {
    _emptyKey = emptyKey;
    if (_empty) {
      content->removeWidget(_empty);
      _empty->hide();
      _empty->setParent(nullptr);
      _empty->deleteLater();
      _empty = nullptr;
    }
    if (!emptyKey.isEmpty()) {
      _empty = _emptyPlaceholder();
      content->insertWidget(content->indexOf(_cards), _empty);
    }
  }

  // The card at the top of the view and how far above the view's top it starts.
  QScrollBar* bar = _list->verticalScrollBar();
  // -1 means no anchor. At scroll position 0 none is taken, so the view stays at the top and new
  // cards appear there.
  qint64 anchor = -1;
  int anchorOffset = 0;
  if (bar->value() > 0 && _cards->isVisibleTo(this)) {
    // The view's top in the card list's own coordinates. With the list at y 200 and the bar at 500
    // this is 300; a row spanning 260 to 379 is the first not wholly above it, so it becomes the
    // anchor with offset -40.
    const int viewTop = bar->value() - _cards->y();
    for (int row = 0; row < _cards->rowCount(); ++row) {
      const QRect r = _cards->rowRect(row);
      if (r.bottom() < viewTop) continue;
      anchor = _cards->itemId(row);
      anchorOffset = r.top() - viewTop;
      break;
    }
  }
  const NewsCardList::Update update = _cards->setItems(spinner ? QList<NewsItem>() : items);
  _cards->setVisible(!spinner && !items.isEmpty());
  // Only a replaced list needs its scroll position restored; after the other results the bar is
  // left alone.
  if (update != NewsCardList::Update::Replaced) return;
  ++_rebuilds;
  // The anchor is looked up by id because its row number may have changed. If the article is no
  // longer listed, the scroll position is not adjusted.
  const int row = anchor >= 0 ? _cards->rowOf(anchor) : -1;
  if (row < 0) return;
  // Lay the content out now, so the scroll range holds the new cards.
  QEvent request(QEvent::LayoutRequest);
  // Sent directly because a posted layout request would arrive only on a later event loop turn,
  // and until then setValue() would clamp to the old range. The content goes first, as the list's
  // range depends on its size.
  QCoreApplication::sendEvent(_list->contentWidget(), &request);
  QCoreApplication::sendEvent(_list, &request);
  // Continues the example: if the anchor row now starts at 510, the bar goes to 200 + 510 + 40 =
  // 750, and the row again begins 40 pixels above the view.
  bar->setValue(_cards->y() + _cards->rowRect(row).top() - anchorOffset);
}

void NewsPage::_updateMore() {
  const bool spinner = _spinner->isVisibleTo(this);
  // 0 is no line, 1 the end-of-list text, 2 a page being loaded, 3 ready to load more. The order
  // decides overlaps: the end of the list wins over a running load.
  const int state = spinner || _timeline->items().isEmpty() ? 0
                    : _timeline->noMore()                   ? 1
                    : _timeline->loadingMore()              ? 2
                                                            : 3;
  // Kept (hidden) while there are no cards: the same line comes back after
  // a reload.
  if (_more) _more->setVisible(state != 0);
  // State 0 is not stored in _moreState, so when the cards return in the same state the hidden
  // line is reused.
  if (state == 0 || state == _moreState) return;
  _moreState = state;
  QVBoxLayout* content = _list->contentLayout();
  if (_more) {
    content->removeWidget(_more);
    _more->hide();
    _more->setParent(nullptr);
    // Deletion is deferred because the state change may come from a click on this very button,
    // whose signal is then still being delivered.
    _more->deleteLater();
    _more = nullptr;
  }
  _more = _loadMoreButton();
  if (_more) content->insertWidget(content->indexOf(_cards) + 1, _more);
}

QWidget* NewsPage::_breakingTicker() {
  const std::optional<NewsItem>& item = _timeline->breaking();
  const QDateTime now = _timeline->now();
  if (!item || !NewsTimeline::isFresh(item->publishAt, now)) return nullptr;
  // Copied out so that the tap opens the article shown on this card, even if the timeline has
  // moved on to another breaking item.
  const qint64 id = item->id;
  auto* card = new ZrTapFrame([this, id] { openArticle(id); });
  card->setObjectName(QStringLiteral("NewsBreaking"));
  card->setStyleSheet(QStringLiteral("#NewsBreaking { background: %1; border-radius: 12px; }").arg(timelineCss(ZrColors::surfaceHigh)));
  auto* outer = new QHBoxLayout(card);
  outer->setContentsMargins(14, 12, 14, 12);
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* bolt = timelineLabel(QStringLiteral("⚡"), ZrText::sans({.color = QColor(Qt::white), .size = 12}));
  bolt->setFixedSize(22, 22);
  bolt->setAlignment(Qt::AlignCenter);
  bolt->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(timelineCss(ZrColors::accent)));
  top->addWidget(bolt);
  top->addWidget(timelineLabel(zr::tr("news_breaking"), ZrText::sans({.color = argb(ZrColors::accent), .size = 12, .weight = 700})));
  auto* when = timelineLabel(NewsTimeline::relativeTime(item->publishAt, now), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  when->setObjectName(QStringLiteral("NewsBreakingTime"));
  top->addWidget(when);
  top->addStretch(1);
  col->addLayout(top);
  auto* title = new ElideLabel(item->title, ZrText::sans({.size = 14, .weight = 600}));
  title->setObjectName(QStringLiteral("NewsBreakingTitle"));
  // Ignoring the width hint keeps a long title from widening the card; it takes the width it is
  // given and is elided to fit.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  col->addWidget(title);
  outer->addLayout(col, 1);
  outer->addWidget(timelineLabel(QStringLiteral("›"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 20})));
  return card;
}

// Builds the row and adds one Choice per tab to _choices. Selection styling is left to
// _updateChoices(), which must run afterwards.
QWidget* NewsPage::_subNavTabs() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  auto tab = [&](const QString& name, const QString& icon, const QString& text, std::function<bool()> active,
                 bool dot, std::function<void()> onTap) {
    auto* c = new Choice;
    c->box = new ZrTapFrame(std::move(onTap));
    c->box->setObjectName(name);
    c->selected = std::move(active);
    auto* bl = new QHBoxLayout(c->box);
    bl->setContentsMargins(14, 10, 14, 10);
    bl->setSpacing(6);
    c->labels << timelineLabel(icon, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}))
              << timelineLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13, .weight = 600}));
    for (ZrLabel* part : std::as_const(c->labels)) bl->addWidget(part);
    // Not stored in the record, which is why selection changes leave this dot alone.
    if (dot) bl->addWidget(new ZrGlowDot(QColor(Qt::white), 5));
    l->addWidget(c->box);
    _choices << c;
  };
  // The callbacks hold a guarded pointer: a replaced row lives on until its deferred deletion, and
  // without the timeline they report "not selected" or do nothing.
  QPointer<NewsTimeline> t(_timeline);
  tab(QStringLiteral("NewsTabFlash"), QStringLiteral("≋"), zr::tr("news_flash_24"),
      [t] { return t && !t->policyOn() && t->category() == QLatin1String("flash"); }, true,
      [t] { if (t) t->selectCategory(QStringLiteral("flash")); });
  // Opens another screen instead of filtering this one, so it never counts as selected.
  tab(QStringLiteral("NewsTabCalendar"), QStringLiteral("▦"), zr::tr("cal_title"), [] { return false; }, false,
      [this] { openCalendar(); });
  tab(QStringLiteral("NewsTabPolicy"), QStringLiteral("⚖"), zr::tr("news_policy"),
      [t] { return t && t->policyOn(); }, false, [t] { if (t) t->applyPolicyFilter(); });
  l->addStretch(1);
  return row;
}

QWidget* NewsPage::_feedFilterRow() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 0);
  l->setSpacing(6);
  l->addWidget(timelineLabel(QStringLiteral("REALTIME FEED"),
                     ZrText::display(14, {.color = argb(ZrColors::accent), .letterSpacing = 1.2})));
  l->addWidget(timelineLabel(zr::tr("news_streaming"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  l->addStretch(1);
  return row;
}

// Builds the chips like the tabs, with records marked as chips so that _updateChoices() gives them
// a border, a changing weight and their own fill.
QWidget* NewsPage::_categoryChips() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  QPointer<NewsTimeline> t(_timeline);
  auto chip = [&](const QString& name, const QString& text, std::function<bool()> selected, QRgb fill, bool dot,
                  std::function<void()> onTap) {
    auto* c = new Choice;
    c->box = new ZrTapFrame(std::move(onTap));
    c->box->setObjectName(name);
    c->chip = true;
    c->fill = fill;
    c->selected = std::move(selected);
    auto* bl = new QHBoxLayout(c->box);
    bl->setContentsMargins(14, 6, 14, 6);
    bl->setSpacing(6);
    if (dot) {
      c->dot = new ZrGlowDot(QColor(Qt::white), 5);
      // Hidden until _updateChoices() finds the chip selected.
      c->dot->hide();
      bl->addWidget(c->dot);
    }
    c->labels << timelineLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13, .weight = 500}));
    bl->addWidget(c->labels.first());
    l->addWidget(c->box);
    _choices << c;
  };
  // Each category value serves three times: as the end of the object name, as the translation key
  // and as the argument for the timeline.
  for (const QString& value : NewsTimeline::categories())
    chip(QStringLiteral("NewsChip_") + value, zr::tr(value),
         [t, value] { return t && !t->policyOn() && t->category() == value; }, ZrColors::accent, false,
         [t, value] { if (t) t->selectCategory(value); });
  // Uses the same test and action as the policy tab, so the two light up together while the
  // category chips are off.
  chip(QStringLiteral("NewsChip_policy"), zr::tr("news_policy"), [t] { return t && t->policyOn(); }, ZrColors::cyanBright, true,
       [t] { if (t) t->applyPolicyFilter(); });
  l->addStretch(1);
  return row;
}

// Picks its form with the same order of tests as _updateMore(), which decides when to call it:
// nothing without items, a plain label at the end of the list, otherwise a button.
QWidget* NewsPage::_loadMoreButton() {
  if (_timeline->items().isEmpty()) return nullptr;
  if (_timeline->noMore()) {
    auto* l = timelineLabel(zr::tr("news_no_more"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    l->setObjectName(QStringLiteral("NewsNoMore"));
    l->setAlignment(Qt::AlignCenter);
    return l;
  }
  auto* b = new QPushButton(_timeline->loadingMore() ? QStringLiteral("…") : zr::tr("news_load_more"));
  b->setObjectName(QStringLiteral("NewsLoadMore"));
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                  " padding: 10px; font-size: 13px; }").arg(timelineCss(kInactive), timelineCss(ZrColors::textSecondary)));
  QPointer<NewsTimeline> t(_timeline);
  connect(b, &QPushButton::clicked, this, [t] {
    // While a page is loading the button shows an ellipsis but stays enabled, so this check is
    // what stops a second request.
    if (t && !t->loadingMore()) (void)t->loadMore();
  });
  return b;
}

QWidget* NewsPage::_emptyPlaceholder() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("NewsEmpty"));
  card->setStyleSheet(QStringLiteral("#NewsEmpty { background: %1; border-radius: 12px; }").arg(timelineCss(ZrColors::surfaceLow)));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(20, 40, 20, 40);
  l->setSpacing(12);
  // Matches the two keys in _updateCards(): a failed load offers a retry, an empty result a
  // refresh. Both buttons start the same load(), and only the texts differ.
  const bool failed = _timeline->error();
  auto* text = timelineLabel(zr::tr(failed ? "news_load_failed" : "no_data"), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  text->setObjectName(QStringLiteral("NewsEmptyText"));
  text->setAlignment(Qt::AlignCenter);
  l->addWidget(text);
  auto* b = new QPushButton(zr::tr(failed ? "news_retry" : "news_refresh"));
  b->setObjectName(QStringLiteral("NewsEmptyButton"));
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                  " padding: 8px 20px; font-size: 13px; }").arg(timelineCss(ZrColors::accent)));
  QPointer<NewsTimeline> t(_timeline);
  connect(b, &QPushButton::clicked, this, [t] {
    if (t) (void)t->load();
  });
  l->addWidget(b, 0, Qt::AlignHCenter);
  return card;
}

// Must run before a route named NewsPage is built. The factory ignores its argument and returns a
// page without a parent, so the receiver has to take ownership.
void registerNewsPage() {
  Routes::registerScreen(QStringLiteral("NewsPage"),
                         [](const QVariant&) -> QWidget* { return new NewsPage; });
}

}  // namespace zr
