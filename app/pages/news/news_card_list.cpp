/*
 * Shows news items as a timeline of cards painted by a single widget, without a child widget per
 * card. setItems() compares keys of the displayed content to decide whether cached heights
 * survive; heightsAt() measures what is lacking for a width, and tops() turns the heights into
 * positions used for painting, hit tests and scrolling. texts() feeds both measuring and painting,
 * which must agree on fonts, padding and gaps. A change of fonts or wording has to refresh the
 * metrics, drop the heights and reset _topsWidth, as retranslate() does. Mouse, keyboard and
 * accessibility presses all end in activated() with the item's id.
 */
#include "pages/news/news_card_list.h"

#include "core/tr.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace zr {

namespace {

constexpr QRgb kMint = ZrColors::upBright;
constexpr QRgb kRail = ZrColors::surfaceHighest;
constexpr QRgb kDotDisc = ZrColors::background;
constexpr QRgb kBullish = ZrColors::upBright;
constexpr QRgb kBearish = ZrColors::error;
constexpr QRgb kBullishFill = qRgba(qRed(ZrColors::up), qGreen(ZrColors::up), qBlue(ZrColors::up), 0x33);
constexpr QRgb kBearishFill = 0x33FF6B6B;  // one-off: behind the bearish tag

// The card's padding and the gap between its lines.
constexpr int kPadX = 16;
constexpr int kPadY = 14;
constexpr int kGap = 8;
constexpr int kSummaryMax = 80;  // the summary shows at most this much height
constexpr int kWrap = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr int kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;


// The three colours repeat down the list, so row 4 gets the second one. The index must not be
// negative, as the remainder would then fall outside the array.
QRgb accentAt(int index) {
  static const QRgb colours[] = {ZrColors::accent, ZrColors::cyanBright, kMint};
  return colours[index % 3];
}

// What a card shows of its item: a shown card is kept only while this holds.
QString cardKey(const NewsItem& item) {
  // The separator keeps neighbouring fields apart: without it, title "ab" with summary "c" would
  // equal title "a" with summary "bc". Of the content only the first 200 characters count. A field
  // newly shown on the card has to be added here, or a change to it would pass as Unchanged.
  return QString::number(item.id) + QChar(0x1F) + item.title + QChar(0x1F) + item.summary +
         QChar(0x1F) + item.content.left(200) + QChar(0x1F) + item.source + QChar(0x1F) +
         item.category + QChar(0x1F) + item.sentiment.value_or(QString()) + QChar(0x1F) +
         item.publishAt.toString(Qt::ISODateWithMs) + QChar(0x1F) +
         QString::number(NewsTimeline::viewCount(item));
}

// The size a one-line text takes in `font`, as a label measures it (from
// the top: a line of mixed faces may be a fraction of a pixel higher).
QSize lineSize(const QFont& font, const QString& text) {
  return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text).size();
}

}  // namespace

NewsCardList::NewsCardList(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setAccessibleName(zr::tr("nav_news"));
  // The hand shows over the cards, not over the gaps between them.
  setMouseTracking(true);
  // Tab reaches the list; a click opens a card without leaving a focus mark.
  setFocusPolicy(Qt::TabFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask heightForWidth() only if the size policy says so; the list needs it because
  // wrapped text makes its height depend on its width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Creates the fonts and the two probe labels, without which nothing can be measured.
  refreshMetrics();
}

// Rebuilds what measuring and painting share: the fonts, the tag's box and the probe labels. It
// leaves _heights alone, so a caller that already has cards must clear them.
void NewsCardList::refreshMetrics() {
  const ZrTextStyle clock = ZrText::mono(12, {.weight = 600});
  const ZrTextStyle tag = ZrText::sans({.size = 12, .weight = 600});
  const ZrTextStyle small = ZrText::sans({.size = 12});
  const ZrTextStyle detail = ZrText::sans({.size = 12, .weight = 600});
  const ZrTextStyle title = ZrText::display(16, {.weight = 700});
  const ZrTextStyle summary = ZrText::sans({.height = 1.5, .size = 12});
  _m.clock = clock.font();
  _m.tag = tag.font();
  _m.day = small.font();
  _m.small = small.font();
  _m.detail = detail.font();
  _m.title = title.font();
  _m.summary = summary.font();
  _m.detailText = zr::tr("news_view_detail") + QStringLiteral(" ↗");
  // The cache is keyed by the address of a font in _m, which stays the same when the font itself
  // changes, so old sizes would otherwise be taken for new ones.
  _lineSizes.clear();
  // A tag's box is that of a label in the card's look: a pixel above and
  // six beside its text.
  QWidget host;
  host.setStyleSheet(QStringLiteral("QLabel#NewsTag { padding: 1px 6px; }"));
  auto* tagLabel = new ZrLabel(QStringLiteral("Ag"), tag);
  tagLabel->setObjectName(QStringLiteral("NewsTag"));
  // The name and the parent are set before polishing so that the host's style rule applies to the
  // label. The host also owns it and deletes it when this function ends.
  tagLabel->setParent(&host);
  tagLabel->ensurePolished();
  const QSize tagSize = tagLabel->sizeHint();
  // What the box adds to bare text: if "Ag" is 15 wide and the label asks for 27, each tag is
  // later made 12 wider than its text.
  _m.tagExtra = tagSize.width() - lineSize(_m.tag, QStringLiteral("Ag")).width();
  tagLabel->resize(tagSize);
  const QRect inside = tagLabel->contentsRect();
  // Follows QLabel's automatic indent, half the width of an "x" when the label has a frame.
  const int indent = tagLabel->frameWidth() > 0 ? QFontMetrics(_m.tag).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  // QRect::right() is the last pixel inside, hence the extra 1: in a box 27 wide, contents from 6
  // to 20 leave a right margin of 27 - 20 - 1 = 6.
  _m.tagText = QMargins(inside.left() + indent, inside.top(), tagSize.width() - inside.right() - 1,
                        tagSize.height() - inside.bottom() - 1);
  _m.tagExtraH = tagSize.height() - lineSize(_m.tag, QStringLiteral("Ag")).height();
  // The probes are never shown; wrappedHeight() gives them a text and asks for its height, so
  // wrapping is measured by the label class itself.
  auto wrapped = [](const ZrTextStyle& style) {
    auto l = std::make_unique<ZrLabel>(QString(), style);
    l->setWordWrap(true);
    l->ensurePolished();
    return l;
  };
  _titleProbe = wrapped(title);
  _summaryProbe = wrapped(summary);
}

// Finds out whether the old list is an unchanged beginning of the new one. From A B C, the list A
// B C D is Appended, while A B, A X C or N A B C is Replaced. Filling an empty list counts as
// Replaced too.
NewsCardList::Update NewsCardList::setItems(const QList<NewsItem>& items) {
  QStringList keys;
  keys.reserve(items.size());
  bool prefix = items.size() >= _items.size();
  for (int i = 0; i < items.size(); ++i) {
    keys << cardKey(items[i]);
    if (prefix && i < _keys.size() && keys.last() != _keys[i]) prefix = false;
  }
  // Leaves before any state is touched, so a refresh with the same cards causes no repaint and
  // does not cancel a press in progress.
  if (prefix && items.size() == _items.size()) return Update::Unchanged;
  const Update change = prefix && !_items.isEmpty() ? Update::Appended : Update::Replaced;
  if (change == Update::Replaced) {
    _heights.clear();
    // The current card is kept by position, not by id, and moved up if the list became shorter; -1
    // stays -1.
    _current = items.isEmpty() ? -1 : std::min<int>(_current, int(items.size()) - 1);
  }
  // Kept heights stay valid for the cards kept; the new ones are measured on
  // the next layout.
  _items = items;
  _keys = keys;
  // Positions are computed anew even after an append, and a held press is dropped because its row
  // may now stand for another item.
  _topsWidth = -1;
  _pressed = -1;
  updateGeometry();
  update();
  return change;
}

int NewsCardList::rowOf(qint64 id) const {
  for (int i = 0; i < _items.size(); ++i)
    if (_items[i].id == id) return i;
  return -1;
}

// Gathers the strings of one card for measuring, painting and accessibility. The row is not
// checked here, so callers must pass a valid one.
NewsCardList::Texts NewsCardList::texts(int row) const {
  Texts t;
  const NewsItem& item = _items[row];
  t.clock = NewsTimeline::clockText(item.publishAt);
  t.tag = !item.source.isEmpty() ? item.source : NewsTimeline::categoryLabel(item.category);
  // An unset sentiment compares unequal to both words, so it leaves the tone at 0 and no sentiment
  // tag is drawn.
  if (item.sentiment == QStringLiteral("positive")) {
    t.sentiment = zr::tr("news_bullish");
    t.sentimentTone = 1;
  } else if (item.sentiment == QStringLiteral("negative")) {
    t.sentiment = zr::tr("news_bearish");
    t.sentimentTone = -1;
  }
  // The current time is read at each call, so the day label is worked out again with every
  // repaint.
  t.day = NewsTimeline::dayLabel(item.publishAt, _clock.now());
  t.title = item.title;
  t.summary = item.summary.isEmpty() ? item.content : item.summary;
  t.views = NewsTimeline::fmtCount(NewsTimeline::viewCount(item));
  return t;
}

// Although const, this overwrites the text of a shared probe, so the height must be read before
// the probe is used again. The width is raised to at least 1 for lists narrower than their
// padding.
int NewsCardList::wrappedHeight(QLabel* probe, const QString& text, int width) const {
  probe->setText(text);
  return probe->heightForWidth(std::max(1, width));
}

// A one-line text's size, kept: the same sources, tags and days recur.
QSize NewsCardList::line(const QFont& font, const QString& text) const {
  // The font's address is the key, so pass a member of _m: a temporary font could reuse an address
  // and receive sizes of another face.
  QHash<QString, QSize>& sizes = _lineSizes[&font];
  auto it = sizes.constFind(text);
  if (it != sizes.constEnd()) return *it;
  // Bounds the memory per font by starting over. Sizes are returned by value, so results handed
  // out earlier stay valid.
  if (sizes.size() > 512) sizes.clear();
  return *sizes.insert(text, lineSize(font, text));
}

// The top and bottom lines are as high as their tallest text (a line in a
// script of a fallback face is higher).
int NewsCardList::topHeight(const Texts& t) const {
  int h = std::max(line(_m.clock, t.clock).height(), line(_m.day, t.day).height());
  h = std::max(h, line(_m.tag, t.tag).height() + _m.tagExtraH);
  // A sentiment tag raises the line only if it is drawn.
  if (t.sentimentTone) h = std::max(h, line(_m.tag, t.sentiment).height() + _m.tagExtraH);
  return h;
}

int NewsCardList::bottomHeight(const Texts& t) const {
  return std::max({line(_m.small, QStringLiteral("◉")).height(), line(_m.small, t.views).height(),
                   line(_m.detail, _m.detailText).height()});
}

// The inner width must match the one in paintRow(), or the painted text would wrap differently
// from the measured text. Four blocks have three gaps between them: with heights 18, 22, 36 and 17
// the card is 28 + 93 + 24 = 145 high, and it is never lower than its dot.
NewsCardList::RowSize NewsCardList::measure(int row, int width) const {
  const Texts t = texts(row);
  const int inner = width - kCardLeft - 2 * kPadX;
  RowSize size;
  size.title = wrappedHeight(_titleProbe.get(), t.title, inner);
  size.summary = std::min(kSummaryMax, wrappedHeight(_summaryProbe.get(), t.summary, inner));
  size.height = std::max(kDot, 2 * kPadY + topHeight(t) + size.title + size.summary + bottomHeight(t) + 3 * kGap);
  return size;
}

const QList<NewsCardList::RowSize>& NewsCardList::heightsAt(int width) const {
  // Layouts may probe several widths, so up to four are kept. Asking for a fifth drops them all,
  // so a returned reference must not be held across a call with another width.
  if (!_heights.contains(width) && _heights.size() >= 4) _heights.clear();
  QList<RowSize>& heights = _heights[width];
  heights.reserve(_items.size());
  // Starts after the rows already measured: with 20 kept heights and 30 items only rows 20 to 29
  // are measured. This relies on setItems() clearing the heights when cards were replaced.
  for (int row = int(heights.size()); row < _items.size(); ++row) heights << measure(row, width);
  return heights;
}

const QList<int>& NewsCardList::tops() const {
  // Reused only for the same width and number of items; other changes have to set _topsWidth to
  // -1.
  if (_topsWidth == width() && _tops.size() == _items.size() + 1) return _tops;
  const QList<RowSize>& heights = heightsAt(width());
  // Each card's top, and one past the last: the list's height plus a gap.
  _tops.resize(_items.size() + 1);
  // With heights 100 and 120 and a spacing of 10, the tops are 0, 110 and 240. The extra entry
  // lets a card's height be taken as the next top minus its own minus the spacing, even for the
  // last card.
  int y = 0;
  for (int row = 0; row < _items.size(); ++row) {
    _tops[row] = y;
    y += heights[row].height + kSpacing;
  }
  _tops[_items.size()] = y;
  _topsWidth = width();
  return _tops;
}

int NewsCardList::heightForWidth(int width) const {
  if (_items.isEmpty() || width <= 0) return 0;
  int h = 0;
  for (const RowSize& one : heightsAt(width)) h += one.height;
  // One gap fewer than there are cards, as none follows the last. The empty list has returned
  // above, where this would give a negative height.
  return h + kSpacing * (int(_items.size()) - 1);
}

QSize NewsCardList::sizeHint() const {
  // Before the first layout there is no width yet, so 600 stands in.
  const int w = width() > 0 ? width() : 600;
  return {w, heightForWidth(w)};
}

QRect NewsCardList::rowRect(int row) const {
  // An invalid row gives an empty rectangle, which update() ignores; callers rely on this when
  // there is no current card.
  if (row < 0 || row >= _items.size() || width() <= 0) return {};
  const QList<int>& tops = this->tops();
  return QRect(0, tops[row], width(), tops[row + 1] - tops[row] - kSpacing);
}

// Finds the card under a point by binary search, or -1 in the gaps and outside the list. With tops
// 0, 110 and 240 and a spacing of 10, y 105 finds row 0 but lies past its end at 100, so the
// result is -1. The whole width counts, including the column with the dot.
int NewsCardList::rowAt(const QPoint& at) const {
  if (_items.isEmpty() || at.y() < 0 || at.x() < 0 || at.x() >= width()) return -1;
  const QList<int>& tops = this->tops();
  // The last top not below the point.
  const auto it = std::upper_bound(tops.cbegin(), tops.cend() - 1, at.y());
  const int row = int(it - tops.cbegin()) - 1;
  if (row < 0 || row >= _items.size()) return -1;
  return at.y() < tops[row + 1] - kSpacing ? row : -1;
}

void NewsCardList::resizeEvent(QResizeEvent*) { _topsWidth = -1; }

void NewsCardList::retranslate() {
  // The new metrics must be in place before the heights are measured again, which happens on the
  // next request for them.
  refreshMetrics();
  _heights.clear();
  _topsWidth = -1;
  updateGeometry();
  update();
}

void NewsCardList::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) retranslate();
  QWidget::changeEvent(e);
}

void NewsCardList::paintEvent(QPaintEvent* e) {
  if (_items.isEmpty()) return;
  const QList<int>& tops = this->tops();
  QPainter p(this);
  // The rail runs behind the dots from the first card to the last.
  QPen rail(argb(kRail));
  rail.setWidthF(1);
  p.setPen(rail);
  const int railTop = 20, railLength = height() - 40;
  // Skips the dashes above the area to repaint. For a top of 200 this gives (200 - 20 - 6) / 7 =
  // 24, so drawing starts at 20 + 2 + 168 = 190, just ahead of the area, and the dashes stay in
  // step between partial repaints.
  const int skip = std::max(0, (e->rect().top() - railTop - 6) / 7);
  for (int y = 2 + 7 * skip; y < railLength - 2 && railTop + y <= e->rect().bottom(); y += 7)
    p.drawLine(QPointF(15.5, railTop + y), QPointF(15.5, railTop + std::min(y + 4, railLength - 2)));
  // The entry before the first top below the area's upper edge is the card that reaches into it.
  // The closing entry of `tops` is left out of the search, as it is not a card.
  const auto first = std::upper_bound(tops.cbegin(), tops.cend() - 1, e->rect().top());
  for (int row = std::max(0, int(first - tops.cbegin()) - 1); row < _items.size(); ++row) {
    if (tops[row] > e->rect().bottom()) break;
    paintRow(p, row, tops[row], tops[row + 1] - tops[row] - kSpacing);
  }
}

// The dot of a card on its disc with its glow, drawn once per colour: the
// glow's blur is the costly part of a card.
const QImage& NewsCardList::dotImage(QRgb colour, qreal dpr) const {
  // The pixel ratio is part of the key, so a screen with another scale gets its own sharp picture.
  const QString key = QString::number(colour, 16) + QLatin1Char('@') + QString::number(dpr);
  auto it = _dots.find(key);
  if (it != _dots.end()) return *it;
  const int side = kDot + 2 * kDotReach;
  QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
  // Set before painting starts, so that the drawing below uses logical units while the image holds
  // device pixels.
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(argb(kDotDisc));
  p.drawRoundedRect(QRectF(kDotReach, kDotReach, kDot, kDot), 16, 16);
  ZrGlowDot::paint(p, QPointF(kDotReach + kDot / 2.0, kDotReach + kDot / 2.0), 12, argb(colour));
  // Painting must end before the image is stored. The reference returned points into the hash, so
  // use it before another picture is added.
  p.end();
  return *_dots.insert(key, image);
}

void NewsCardList::paintRow(QPainter& p, int row, int top, int height) {
  const Texts t = texts(row);
  const QColor accent = argb(accentAt(row));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The picture is larger than the dot by kDotReach on each side, so it is moved back by that much
  // to put the disc at the left edge, level with the card's top.
  p.drawImage(QPointF(-kDotReach, top - kDotReach), dotImage(accentAt(row), devicePixelRatioF()));
  const QRect card(kCardLeft, top, width() - kCardLeft, height);
  p.setBrush(argb(ZrColors::surfaceLow));
  p.drawRoundedRect(QRectF(card), 12, 12);
  if (hasFocus() && row == _current) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(argb(ZrColors::accent), 2));
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the focus ring within the
    // card, and the corner radius shrinks by 1 with it.
    p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 11, 11);
  }
  p.restore();

  const int left = kCardLeft + kPadX, right = width() - kPadX, inner = right - left;
  const int topH = topHeight(t), bottomH = bottomHeight(t);
  int y = top + kPadY;
  // Top line: time, source (or category) tag, sentiment tag; the day at the right.
  int x = left;
  const int clockW = line(_m.clock, t.clock).width();
  p.setFont(_m.clock);
  p.setPen(accent);
  p.drawText(QRect(x, y, clockW, topH), kLeftMiddle, t.clock);
  x += clockW + kGap;
  // Draws one tag at the current x and moves x past it, so the order of the calls is the order on
  // screen. It reads y by reference and must be used before y moves to the title.
  auto tag = [&](const QString& text, QRgb fill, QRgb fg) {
    const int w = line(_m.tag, text).width() + _m.tagExtra;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(fill));
    p.drawRoundedRect(QRectF(x, y, w, topH), 4, 4);
    p.restore();
    p.setFont(_m.tag);
    p.setPen(argb(fg));
    p.drawText(QRect(x, y, w, topH).marginsRemoved(_m.tagText), kLeftMiddle, text);
    x += w + kGap;
  };
  // A category standing in for a missing source is set apart by the accent colour.
  tag(t.tag, ZrColors::surfaceHigh, _items[row].source.isEmpty() ? ZrColors::accent : ZrColors::textSecondary);
  if (t.sentimentTone > 0) tag(t.sentiment, kBullishFill, kBullish);
  if (t.sentimentTone < 0) tag(t.sentiment, kBearishFill, kBearish);
  const int dayW = line(_m.day, t.day).width();
  p.setFont(_m.day);
  p.setPen(argb(ZrColors::textSecondary));
  p.drawText(QRect(right - dayW, y, dayW, topH), kLeftMiddle, t.day);
  y += topH + kGap;

  // The width is the one tops() has just used, so this finds the cached heights instead of
  // measuring again.
  const RowSize& size = heightsAt(width())[row];
  const int titleH = size.title;
  p.setFont(_m.title);
  p.setPen(ZrText::display(16, {.weight = 700}).color);
  p.drawText(QRect(left, y, inner, titleH), kWrap, t.title);
  y += titleH + kGap;

  // The summary is cut to its box, centred in it as a label does.
  const int summaryH = size.summary;
  p.save();
  // The box is at most kSummaryMax high, and the clip keeps longer text from running over the
  // title and the bottom line.
  p.setClipRect(QRect(left, y, inner, summaryH));
  p.setFont(_m.summary);
  p.setPen(argb(ZrColors::textSecondary));
  p.drawText(QRect(left, y, inner, summaryH), kWrap, t.summary);
  p.restore();
  y += summaryH + kGap;

  // Bottom line: the view count, and "view details" at the right.
  p.setFont(_m.small);
  p.setPen(argb(ZrColors::textSecondary));
  const int eyeW = line(_m.small, QStringLiteral("◉")).width();
  p.drawText(QRect(left, y, eyeW, bottomH), kLeftMiddle, QStringLiteral("◉"));
  const int viewsW = line(_m.small, t.views).width();
  p.drawText(QRect(left + eyeW + kGap, y, viewsW, bottomH), kLeftMiddle, t.views);
  const int detailW = line(_m.detail, _m.detailText).width();
  p.setFont(_m.detail);
  p.setPen(argb(ZrColors::accent));
  p.drawText(QRect(right - detailW, y, detailW, bottomH), kLeftMiddle, _m.detailText);
}

// The press, the moves and the release go on to the scroll area as well:
// a drag that starts on a card pulls the list to refresh.
void NewsCardList::mousePressEvent(QMouseEvent* e) {
  // A press of another button clears the row, so the release that follows opens nothing.
  _pressed = e->button() == Qt::LeftButton ? rowAt(e->position().toPoint()) : -1;
  e->ignore();
}

void NewsCardList::mouseMoveEvent(QMouseEvent* e) {
  const Qt::CursorShape shape = rowAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
  // Moves come in great numbers, so the cursor is set only when its shape changes.
  if (cursor().shape() != shape) setCursor(shape);
  e->ignore();
}

void NewsCardList::mouseReleaseEvent(QMouseEvent* e) {
  e->ignore();
  // Cleared before the checks, so every release ends the press. The card opens only if the release
  // falls on the card that was pressed; setItems() resets the row, so it still fits the list here.
  const int pressed = std::exchange(_pressed, -1);
  if (e->button() != Qt::LeftButton || pressed < 0 || rowAt(e->position().toPoint()) != pressed) return;
  emit activated(_items[pressed].id);
}

void NewsCardList::setCurrentRow(int row) {
  // Rows beyond either end are clamped, so a step past the last card stays on it and returns below
  // without a repaint.
  if (_items.isEmpty()) row = -1;
  else row = std::clamp(row, 0, int(_items.size()) - 1);
  if (row == _current) return;
  const QRect old = rowRect(_current);
  _current = row;
  // Both cards are repainted, the old one to lose its focus ring and the new one to gain it.
  update(old);
  update(rowRect(_current));
  if (_current < 0) return;
  ensureVisible(_current);
  if (hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(_current);
    QAccessible::updateAccessibility(&event);
  }
}

// Scrolls the enclosing scroll area so that a card is in view.
void NewsCardList::ensureVisible(int row) {
  // The nearest scroll area among the ancestors is used; without one there is nothing to scroll.
  QAbstractScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(w);
  if (!area) return;
  const QRect r = rowRect(row);
  const int top = mapTo(area->viewport(), r.topLeft()).y();
  const int bottom = top + r.height();
  QScrollBar* bar = area->verticalScrollBar();
  const int view = area->viewport()->height();
  // Cards are brought in with kSpacing to spare. With a view of 500, a spacing of 10 and a card
  // from 450 to 570, the lower case scrolls by min(440, 80) = 80. A card from 100 to 700 is taller
  // than the view and scrolls by min(90, 210) = 90, which keeps its top visible.
  if (top < 0) bar->setValue(bar->value() + top - kSpacing);
  else if (bottom > view) bar->setValue(bar->value() + std::min(top - kSpacing, bottom - view + kSpacing));
}

void NewsCardList::keyPressEvent(QKeyEvent* e) {
  // An empty list leaves its keys to the base class, as it does keys not handled below, so that
  // parents can still use them.
  if (_items.isEmpty()) return QWidget::keyPressEvent(e);
  switch (e->key()) {
    case Qt::Key_Down: setCurrentRow(_current + 1); break;
    // Without a current card _current is -1, so both Down and Up lead to the first card.
    case Qt::Key_Up: setCurrentRow(std::max(0, _current - 1)); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    case Qt::Key_End: setCurrentRow(int(_items.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_current >= 0) emit activated(_items[_current].id);
      break;
    default: return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void NewsCardList::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (_current < 0 && !_items.isEmpty()) {
    // The first card in view.
    const QRect visible = visibleRegion().boundingRect();
    // The top of the visible part may fall in a gap between cards; looking kSpacing further down
    // then finds the next card, and row 0 is the last resort.
    const int row = rowAt(QPoint(kCardLeft, visible.top()));
    setCurrentRow(row >= 0 ? row : std::max(0, rowAt(QPoint(kCardLeft, visible.top() + kSpacing))));
  } else {
    // A card marked earlier is kept over a loss of focus, so only its ring is redrawn.
    // setCurrentRow() is not called on this path, so the accessibility event is sent here.
    update(rowRect(_current));
    if (QAccessible::isActive() && _current >= 0) {
      QAccessibleEvent event(this, QAccessible::Focus);
      event.setChild(_current);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void NewsCardList::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update(rowRect(_current));
}

QString NewsCardList::accessibleRowText(int row) const {
  if (row < 0 || row >= _items.size()) return {};
  const Texts t = texts(row);
  // The title once (a card without a summary shows the text, which often
  // opens with the title), and the count with what it counts.
  QString summary = t.summary.trimmed();
  const QString title = t.title.trimmed();
  // A title "Rates held" with the summary "Rates held Markets rose" leaves "Markets rose", so the
  // title is not read twice.
  if (!title.isEmpty() && summary.startsWith(title)) summary = summary.mid(title.size()).trimmed();
  const QString views = t.views.isEmpty() ? QString() : zr::tr(QStringLiteral("a11y_views")).replace(QStringLiteral("{n}"), t.views);
  QStringList parts{t.clock, t.tag, t.sentiment, t.day, t.title, summary, views};
  // Empty parts, such as a missing sentiment, are dropped before joining so that no doubled commas
  // remain.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

void NewsCardList::accessiblePressRow(int row) {
  // The row comes from outside and may no longer exist, so one out of range is ignored.
  if (row >= 0 && row < _items.size()) emit activated(_items[row].id);
}

}  // namespace zr
