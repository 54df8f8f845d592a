#include "pages/news/news_page.h"

#include "core/l10n.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "services/news/news_timeline.h"
#include "ui/navigator.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"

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

constexpr QRgb kAccent = 0xFF2E5CFF;
constexpr QRgb kCyan = 0xFF00D8F6;
constexpr QRgb kMint = 0xFF58FFA5;
constexpr QRgb kGrey = 0xFF9EA0B2;
constexpr QRgb kRaised = 0xFF272A31;
constexpr QRgb kInactive = 0xFF1D2026;
constexpr QRgb kCard = 0xFF191C22;
constexpr QRgb kRail = 0xFF32353C;

// What a card shows of its item: a shown card is kept only while this holds.
QString cardKey(const NewsItem& item) {
  return QString::number(item.id) + QChar(0x1F) + item.title + QChar(0x1F) + item.summary +
         QChar(0x1F) + item.content.left(200) + QChar(0x1F) + item.source + QChar(0x1F) +
         item.category + QChar(0x1F) + item.sentiment.value_or(QString()) + QChar(0x1F) +
         item.publishAt.toString(Qt::ISODateWithMs) + QChar(0x1F) +
         QString::number(NewsTimeline::viewCount(item));
}

QColor rgba(QRgb c) { return QColor::fromRgba(c); }
QString css(QRgb c) {
  const QColor q = QColor::fromRgba(c);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF());
}

ZrLabel* label(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// A line that shortens itself with an ellipsis.
class ElideLabel : public ZrLabel {
 public:
  using ZrLabel::ZrLabel;
  QSize minimumSizeHint() const override { return {8, ZrLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

// A box that runs an action when clicked.
class Tappable : public QFrame {
 public:
  explicit Tappable(std::function<void()> onTap) : _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) {
      auto action = _onTap;
      action();
    }
  }

 private:
  std::function<void()> _onTap;
};

void glow(QWidget* w, QRgb colour) {
  auto* fx = new QGraphicsDropShadowEffect(w);
  QColor c = rgba(colour);
  c.setAlphaF(0.55f);
  fx->setColor(c);
  fx->setBlurRadius(16);
  fx->setOffset(0, 0);
  w->setGraphicsEffect(fx);
}

QRgb accentAt(int index) {
  static const QRgb colours[] = {kAccent, kCyan, kMint};
  return colours[index % 3];
}

}  // namespace

// The timeline's dashed vertical rail.
class NewsDashedRail : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPen pen(rgba(kRail));
    pen.setWidthF(1);
    p.setPen(pen);
    const int h = height();
    for (int y = 2; y < h - 2; y += 7) p.drawLine(QPointF(0.5, y), QPointF(0.5, std::min(y + 4, h - 2)));
  }
};

// A column of card blocks with the rail behind their dots. It stacks the
// blocks itself and keeps each block's height per width: adding a block below
// a long timeline measures that block alone, where a box layout would measure
// every wrapped line of every card again.
class NewsTimelineColumn : public QWidget {
 public:
  static constexpr int kSpacing = 20;

  NewsTimelineColumn() {
    _rail = new NewsDashedRail(this);
    _rail->lower();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // One sheet for every card below: a sheet per card would give each its
    // own style object, the largest cost of adding cards.
    setStyleSheet(QStringLiteral(
        "QWidget#NewsDot { background: #10131A; border-radius: 16px; }"
        "QFrame#NewsCardBody { background: %1; border-radius: 12px; }"
        "QLabel#NewsTag { background: %2; border-radius: 4px; padding: 1px 6px; }"
        "QLabel#NewsTag[tone=\"positive\"] { background: %3; }"
        "QLabel#NewsTag[tone=\"negative\"] { background: %4; }")
                      .arg(css(kCard), css(kRaised), css(0x3300E388), css(0x33FF6B6B)));
  }

  void addBlock(QWidget* block) {
    block->setParent(this);
    block->installEventFilter(this);
    _blocks << block;
    _place();
    block->show();
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    int h = 0;
    for (QWidget* b : _blocks) h += _height(b, w);
    return h + kSpacing * std::max<int>(0, int(_blocks.size()) - 1);
  }
  QSize sizeHint() const override { return {width() > 0 ? width() : 600, heightForWidth(width() > 0 ? width() : 600)}; }
  QSize minimumSizeHint() const override { return {100, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    _rail->setGeometry(15, 20, 1, std::max(0, height() - 40));
    _place();
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    // A block whose content changed is measured again.
    if (e->type() == QEvent::LayoutRequest) {
      auto* b = static_cast<QWidget*>(o);
      _heights.remove(b);
      _place();
      updateGeometry();
    }
    return QWidget::eventFilter(o, e);
  }

 private:
  int _height(QWidget* b, int w) const {
    auto& perWidth = _heights[b];
    auto it = perWidth.constFind(w);
    if (it != perWidth.constEnd()) return *it;
    if (perWidth.size() > 4) perWidth.clear();
    const int h = b->hasHeightForWidth() ? b->heightForWidth(w) : b->sizeHint().height();
    perWidth.insert(w, h);
    return h;
  }
  void _place() {
    const int w = width();
    if (w <= 0) return;
    int y = 0;
    for (QWidget* b : _blocks) {
      const int h = _height(b, w);
      const QRect r(0, y, w, h);
      if (b->geometry() != r) b->setGeometry(r);
      y += h + kSpacing;
    }
  }

  NewsDashedRail* _rail;
  QList<QWidget*> _blocks;
  mutable QHash<QWidget*, QHash<int, int>> _heights;
};

NewsPage::NewsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NewsPage"));
  setAttribute(Qt::WA_StyledBackground);
  _timeline = new NewsTimeline(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QPointer<NewsTimeline> timeline(_timeline);
  _list = new PullRefreshList([timeline]() -> QCoro::Task<void> {
    if (timeline) co_await timeline->load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(16);
  layout->addWidget(_list);
  connect(_timeline, &NewsTimeline::changed, this, &NewsPage::rebuild);
  connect(_timeline, &NewsTimeline::scrollToTop, this, [this] {
    QScrollBar* bar = _list->verticalScrollBar();
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
  connect(&L10n::instance(), &L10n::changed, this, &NewsPage::rebuild);
  rebuild();
  _timeline->start();
}

NewsPage::~NewsPage() { _timeline->stop(); }

void NewsPage::openArticle(qint64 id) {
  if (Navigator* nav = Navigator::instance())
    (void)nav->push(Routes::build(QStringLiteral("NewsDetailPage"), QVariant::fromValue(id)));
}

void NewsPage::openCalendar() {
  if (Navigator* nav = Navigator::instance())
    (void)nav->push(Routes::build(QStringLiteral("MacroCalendarPage")));
}

NewsPage::Frame NewsPage::_currentFrame() const {
  Frame f;
  f.spinner = _timeline->loading() && _timeline->items().isEmpty();
  f.error = _timeline->error();
  f.category = _timeline->category();
  f.policy = _timeline->policyOn();
  const std::optional<NewsItem>& b = _timeline->breaking();
  if (b && NewsTimeline::isFresh(b->publishAt, NewsTimeline::now())) f.breakingId = b->id;
  f.language = L10n::instance().code();
  return f;
}

// Further pages and the load-more state: the cards already shown stay as they
// are, new ones are added below them and the button is replaced.
bool NewsPage::_appendCards() {
  if (!_cards || _currentFrame() != _frame) return false;
  const QList<NewsItem>& items = _timeline->items();
  if (items.size() < _shownIds.size()) return false;
  for (int i = 0; i < _shownIds.size(); ++i)
    if (cardKey(items.at(i)) != _shownIds.at(i)) return false;
  _addCardBlock(int(_shownIds.size()), int(items.size()));
  QVBoxLayout* content = _list->contentLayout();
  int at = _more ? content->indexOf(_more) : content->indexOf(_cards) + 1;
  if (_more) {
    _more->hide();
    _more->setParent(nullptr);
    _more->deleteLater();
    _more = nullptr;
  }
  if (at < 0) return false;
  _more = _loadMoreButton();
  if (_more) content->insertWidget(at, _more);
  return true;
}

void NewsPage::rebuild() {
  _timeline->checkLanguage(L10n::instance().code());
  if (_appendCards()) return;
  ++_rebuilds;
  _frame = _currentFrame();
  _more = nullptr;
  _shownIds.clear();
  QVBoxLayout* content = _list->contentLayout();
  while (QLayoutItem* item = content->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the tree at once, deleted on the next turn: the change may
      // come from one of its own buttons.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  _cards = nullptr;
  if (_timeline->loading() && _timeline->items().isEmpty()) {
    auto* spinnerBox = new QWidget;
    auto* l = new QVBoxLayout(spinnerBox);
    l->setContentsMargins(0, 240, 0, 0);
    auto* spinner = label(QStringLiteral("…"), ZrText::sans({.color = rgba(kAccent), .size = 24}));
    spinner->setObjectName(QStringLiteral("NewsFirstLoading"));
    spinner->setAlignment(Qt::AlignHCenter);
    l->addWidget(spinner);
    content->addWidget(spinnerBox);
    content->addStretch(1);
    return;
  }
  if (QWidget* ticker = _breakingTicker()) content->addWidget(ticker);
  content->addWidget(_subNavTabs());
  content->addWidget(_feedFilterRow());
  content->addWidget(_categoryChips());
  content->addWidget(_timelineView());
  _more = _loadMoreButton();
  if (_more) content->addWidget(_more);
  content->addStretch(1);
}

QWidget* NewsPage::_breakingTicker() {
  const std::optional<NewsItem>& item = _timeline->breaking();
  const QDateTime now = NewsTimeline::now();
  if (!item || !NewsTimeline::isFresh(item->publishAt, now)) return nullptr;
  const qint64 id = item->id;
  auto* card = new Tappable([this, id] { openArticle(id); });
  card->setObjectName(QStringLiteral("NewsBreaking"));
  card->setStyleSheet(QStringLiteral("#NewsBreaking { background: %1; border-radius: 12px; }").arg(css(kRaised)));
  auto* outer = new QHBoxLayout(card);
  outer->setContentsMargins(14, 12, 14, 12);
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* bolt = label(QStringLiteral("⚡"), ZrText::sans({.color = QColor(Qt::white), .size = 12}));
  bolt->setFixedSize(22, 22);
  bolt->setAlignment(Qt::AlignCenter);
  bolt->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(css(kAccent)));
  top->addWidget(bolt);
  top->addWidget(label(zr::tr("news_breaking"), ZrText::sans({.color = rgba(kAccent), .size = 12, .weight = 700})));
  auto* when = label(NewsTimeline::relativeTime(item->publishAt, now), ZrText::sans({.color = rgba(kGrey), .size = 12}));
  when->setObjectName(QStringLiteral("NewsBreakingTime"));
  top->addWidget(when);
  top->addStretch(1);
  col->addLayout(top);
  auto* title = new ElideLabel(item->title, ZrText::sans({.size = 14, .weight = 600}));
  title->setObjectName(QStringLiteral("NewsBreakingTitle"));
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  col->addWidget(title);
  outer->addLayout(col, 1);
  outer->addWidget(label(QStringLiteral("›"), ZrText::sans({.color = rgba(kGrey), .size = 20})));
  return card;
}

QWidget* NewsPage::_subNavTabs() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  auto tab = [&](const QString& name, const QString& icon, const QString& text, bool active,
                 bool dot, std::function<void()> onTap) {
    auto* b = new Tappable(std::move(onTap));
    b->setObjectName(name);
    b->setProperty("active", active);
    b->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                         .arg(name, css(active ? kAccent : kInactive)));
    if (active) glow(b, kAccent);
    auto* bl = new QHBoxLayout(b);
    bl->setContentsMargins(14, 10, 14, 10);
    bl->setSpacing(6);
    const QColor fg = active ? QColor(Qt::white) : rgba(kGrey);
    bl->addWidget(label(icon, ZrText::sans({.color = fg, .size = 13})));
    bl->addWidget(label(text, ZrText::sans({.color = fg, .size = 13, .weight = 600})));
    if (dot) bl->addWidget(new ZrGlowDot(QColor(Qt::white), 5));
    l->addWidget(b);
  };
  const bool flashActive = !_timeline->policyOn() && _timeline->category() == QLatin1String("flash");
  QPointer<NewsTimeline> t(_timeline);
  tab(QStringLiteral("NewsTabFlash"), QStringLiteral("≋"), zr::tr("news_flash_24"), flashActive, true,
      [t] { if (t) t->selectCategory(QStringLiteral("flash")); });
  tab(QStringLiteral("NewsTabCalendar"), QStringLiteral("▦"), zr::tr("cal_title"), false, false,
      [this] { openCalendar(); });
  tab(QStringLiteral("NewsTabPolicy"), QStringLiteral("⚖"), zr::tr("news_policy"), _timeline->policyOn(),
      false, [t] { if (t) t->applyPolicyFilter(); });
  l->addStretch(1);
  return row;
}

QWidget* NewsPage::_feedFilterRow() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 0);
  l->setSpacing(6);
  l->addWidget(label(QStringLiteral("REALTIME FEED"),
                     ZrText::display(14, {.color = rgba(kAccent), .letterSpacing = 1.2})));
  l->addWidget(label(zr::tr("news_streaming"), ZrText::sans({.color = rgba(kGrey), .size = 12})));
  l->addStretch(1);
  return row;
}

QWidget* NewsPage::_categoryChips() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  QPointer<NewsTimeline> t(_timeline);
  auto chip = [&](const QString& name, const QString& text, bool selected, QRgb fill, bool dot,
                  std::function<void()> onTap) {
    auto* b = new Tappable(std::move(onTap));
    b->setObjectName(name);
    b->setProperty("selected", selected);
    b->setStyleSheet(selected ? QStringLiteral("#%1 { background: %2; border-radius: 15px; }").arg(name, css(fill))
                              : QStringLiteral("#%1 { background: %2; border: 1px solid rgba(255,255,255,0.08);"
                                               " border-radius: 15px; }").arg(name, css(kInactive)));
    if (selected) glow(b, fill);
    auto* bl = new QHBoxLayout(b);
    bl->setContentsMargins(14, 6, 14, 6);
    bl->setSpacing(6);
    if (dot) bl->addWidget(new ZrGlowDot(QColor(Qt::white), 5));
    bl->addWidget(label(text, ZrText::sans({.color = selected ? QColor(Qt::white) : rgba(kGrey),
                                            .size = 13, .weight = selected ? 700 : 500})));
    l->addWidget(b);
  };
  for (const QString& value : NewsTimeline::categories()) {
    const bool selected = !_timeline->policyOn() && _timeline->category() == value;
    chip(QStringLiteral("NewsChip_") + value, zr::tr(value), selected, kAccent, false,
         [t, value] { if (t) t->selectCategory(value); });
  }
  chip(QStringLiteral("NewsChip_policy"), zr::tr("news_policy"), _timeline->policyOn(), kCyan,
       _timeline->policyOn(), [t] { if (t) t->applyPolicyFilter(); });
  l->addStretch(1);
  return row;
}

QWidget* NewsPage::_timelineView() {
  if (_timeline->items().isEmpty()) return _emptyPlaceholder();
  auto* column = new NewsTimelineColumn;
  column->setObjectName(QStringLiteral("NewsTimeline"));
  _cards = column;
  const int count = int(_timeline->items().size());
  for (int from = 0; from < count; from += NewsTimeline::kPageSize)
    _addCardBlock(from, std::min(count, from + NewsTimeline::kPageSize));
  return column;
}

// Cards go into the column in blocks (a page each): a block's layout keeps
// its measures, so adding one below a long timeline lays out the blocks, not
// every card again.
void NewsPage::_addCardBlock(int from, int to) {
  if (!_cards || from >= to) return;
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("NewsCardBlock"));
  auto* l = new QVBoxLayout(block);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(20);
  for (int i = from; i < to; ++i) {
    l->addWidget(_timelineItem(i));
    _shownIds << cardKey(_timeline->items().at(i));
  }
  static_cast<NewsTimelineColumn*>(_cards)->addBlock(block);
}

QWidget* NewsPage::_timelineItem(int index) {
  const NewsItem& item = _timeline->items().at(index);
  const qint64 id = item.id;
  const QRgb accent = accentAt(index);
  auto* entry = new Tappable([this, id] { openArticle(id); });
  entry->setObjectName(QStringLiteral("NewsCard"));
  entry->setProperty("newsId", id);
  auto* el = new QHBoxLayout(entry);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(12);

  auto* dotBox = new QWidget;
  dotBox->setObjectName(QStringLiteral("NewsDot"));
  dotBox->setFixedSize(32, 32);
  auto* dl = new QVBoxLayout(dotBox);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(new ZrGlowDot(rgba(accent), 12), 0, Qt::AlignCenter);
  el->addWidget(dotBox, 0, Qt::AlignTop);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("NewsCardBody"));
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(16, 14, 16, 14);
  cl->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(label(NewsTimeline::clockText(item.publishAt),
                       ZrText::mono(12, {.color = rgba(accent), .weight = 600})));
  // The tag's background comes from the column's sheet by its tone.
  auto tag = [&](const QString& text, const char* tone, QRgb fg) {
    auto* t = label(text, ZrText::sans({.color = rgba(fg), .size = 12, .weight = 600}));
    t->setObjectName(QStringLiteral("NewsTag"));
    t->setProperty("tone", QString::fromLatin1(tone));
    top->addWidget(t);
  };
  if (!item.source.isEmpty())
    tag(item.source, "plain", kGrey);
  else
    tag(NewsTimeline::categoryLabel(item.category), "plain", kAccent);
  if (item.sentiment == QStringLiteral("positive"))
    tag(zr::tr("news_bullish"), "positive", 0xFF58FFA5);
  else if (item.sentiment == QStringLiteral("negative"))
    tag(zr::tr("news_bearish"), "negative", 0xFFFFB4AB);
  top->addStretch(1);
  auto* day = label(NewsTimeline::dayLabel(item.publishAt, NewsTimeline::now()),
                    ZrText::sans({.color = rgba(kGrey), .size = 12}));
  day->setObjectName(QStringLiteral("NewsDay"));
  top->addWidget(day);
  cl->addLayout(top);

  auto* title = label(item.title, ZrText::display(16, {.weight = 700}));
  title->setObjectName(QStringLiteral("NewsTitle"));
  title->setWordWrap(true);
  cl->addWidget(title);
  auto* summary = label(item.summary.isEmpty() ? item.content : item.summary,
                        ZrText::sans({.color = rgba(kGrey), .height = 1.5, .size = 12}));
  summary->setObjectName(QStringLiteral("NewsSummary"));
  summary->setWordWrap(true);
  summary->setMaximumHeight(80);
  cl->addWidget(summary);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(label(QStringLiteral("◉"), ZrText::sans({.color = rgba(kGrey), .size = 12})));
  auto* views = label(NewsTimeline::fmtCount(NewsTimeline::viewCount(item)),
                      ZrText::sans({.color = rgba(kGrey), .size = 12}));
  views->setObjectName(QStringLiteral("NewsViews"));
  bottom->addWidget(views);
  bottom->addStretch(1);
  bottom->addWidget(label(zr::tr("news_view_detail") + QStringLiteral(" ↗"),
                          ZrText::sans({.color = rgba(kAccent), .size = 12, .weight = 600})));
  cl->addLayout(bottom);
  el->addWidget(card, 1);
  return entry;
}

QWidget* NewsPage::_loadMoreButton() {
  if (_timeline->items().isEmpty()) return nullptr;
  if (_timeline->noMore()) {
    auto* l = label(zr::tr("news_no_more"), ZrText::sans({.color = rgba(kGrey), .size = 12}));
    l->setObjectName(QStringLiteral("NewsNoMore"));
    l->setAlignment(Qt::AlignCenter);
    return l;
  }
  auto* b = new QPushButton(_timeline->loadingMore() ? QStringLiteral("…") : zr::tr("news_load_more"));
  b->setObjectName(QStringLiteral("NewsLoadMore"));
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                  " padding: 10px; font-size: 13px; }").arg(css(kInactive), css(kGrey)));
  QPointer<NewsTimeline> t(_timeline);
  connect(b, &QPushButton::clicked, this, [t] {
    if (t && !t->loadingMore()) (void)t->loadMore();
  });
  return b;
}

QWidget* NewsPage::_emptyPlaceholder() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("NewsEmpty"));
  card->setStyleSheet(QStringLiteral("#NewsEmpty { background: %1; border-radius: 12px; }").arg(css(kCard)));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(20, 40, 20, 40);
  l->setSpacing(12);
  const bool failed = _timeline->error();
  auto* text = label(zr::tr(failed ? "news_load_failed" : "no_data"), ZrText::sans({.color = rgba(kGrey), .size = 14}));
  text->setObjectName(QStringLiteral("NewsEmptyText"));
  text->setAlignment(Qt::AlignCenter);
  l->addWidget(text);
  auto* b = new QPushButton(zr::tr(failed ? "news_retry" : "news_refresh"));
  b->setObjectName(QStringLiteral("NewsEmptyButton"));
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                  " padding: 8px 20px; font-size: 13px; }").arg(css(kAccent)));
  QPointer<NewsTimeline> t(_timeline);
  connect(b, &QPushButton::clicked, this, [t] {
    if (t) (void)t->load();
  });
  l->addWidget(b, 0, Qt::AlignHCenter);
  return card;
}

void registerNewsPage() {
  Routes::registerScreen(QStringLiteral("NewsPage"),
                         [](const QVariant&) -> QWidget* { return new NewsPage; });
}

}  // namespace zr
