#include "pages/chat/message_list.h"

#include "core/tr.h"
#include "pages/chat/conversation_icons.h"
#include "services/chat/chat_text.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"

#include <QAbstractListModel>
#include <QAbstractTextDocumentLayout>
#include <QTextObjectInterface>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <QAbstractItemView>
#include <QListView>
#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QTextFragment>
#include <QTextLine>

namespace zr {

namespace {

constexpr int kPad = 6;  // above and below a row
constexpr int kImageBox = 200;
constexpr int kPlaceholderH = 140;
constexpr int kVideoH = 120;
constexpr int kAudioH = 26;
constexpr int kQuoteH = 36;
constexpr int kChipH = 22;
constexpr int kLoaderH = 34;

const ZrTextStyle& bodyStyle() {
  static const ZrTextStyle s = ZrText::sans({.color = argb(ZrColors::text), .height = 1.4, .size = 14});
  return s;
}
const ZrTextStyle& chipStyle() {
  static const ZrTextStyle s = ZrText::mono(12, {.color = argb(ZrColors::cyan), .weight = 700});
  return s;
}
const ZrTextStyle& smallSecondary() {
  static const ZrTextStyle s = ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12});
  return s;
}
const QFont& bodyFont() {
  static const QFont f = bodyStyle().font();
  return f;
}
const QFont& reactionFont() {
  static const QFont f = ZrText::sans({.size = 12, .weight = 700}).font();
  return f;
}

// Seconds of a voice message as shown: 1 when unknown, within 1..60.
int shownVoiceSeconds(std::optional<qint64> duration) {
  const qint64 s = duration.value_or(1);
  return static_cast<int>(std::clamp<qint64>(s, 1, 60));
}

int voiceWidth(std::optional<qint64> duration) {
  return 80 + (shownVoiceSeconds(duration) - 1) * 100 / 59;
}

QString fmtDuration(qint64 seconds) {
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void fillBubble(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border,
                std::optional<bool> tailRight) {
  // Radius 12 except the lower corner on the sender's side (3).
  const qreal R = 12, t = 3;
  const qreal bl = tailRight && !*tailRight ? t : R;
  const qreal br = tailRight && *tailRight ? t : R;
  QPainterPath path;
  const QRectF b = r.adjusted(0.5, 0.5, -0.5, -0.5);
  path.moveTo(b.left() + R, b.top());
  path.lineTo(b.right() - R, b.top());
  path.arcTo(QRectF(b.right() - 2 * R, b.top(), 2 * R, 2 * R), 90, -90);
  path.lineTo(b.right(), b.bottom() - br);
  path.arcTo(QRectF(b.right() - 2 * br, b.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(b.left() + bl, b.bottom());
  path.arcTo(QRectF(b.left(), b.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(b.left(), b.top() + R);
  path.arcTo(QRectF(b.left(), b.top(), 2 * R, 2 * R), 180, -90);
  path.closeSubpath();
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawPath(path);
}

// Coin chips inside a text: an inline object drawn by this handler.
constexpr int kChipObject = QTextFormat::UserObject + 41;
constexpr int kChipSymbol = QTextFormat::UserProperty + 41;

class CoinChipHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static CoinChipHandler* instance() {
    static CoinChipHandler* h = new CoinChipHandler;
    return h;
  }
  static QString label(const QTextFormat& f) { return QStringLiteral("$") + f.property(kChipSymbol).toString(); }
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
    static const QFontMetricsF fm(chipStyle().font());
    return QSizeF(fm.horizontalAdvance(label(format)) + 10, fm.height() + 4);
  }
  void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(withOpacity(ZrColors::cyan, 0.35), 1));
    p->setBrush(withOpacity(ZrColors::cyan, 0.14));
    p->drawRoundedRect(rect.adjusted(1, 0.5, -1, -0.5), 4, 4);
    p->setFont(chipStyle().font());
    p->setPen(argb(ZrColors::cyan));
    p->drawText(rect, Qt::AlignCenter, label(format));
    p->restore();
  }
};

}  // namespace

// A message text laid out once per width: plain stretches and coin chips.
struct MessageListView::TextBlock {
  QString text;
  bool plain = true;       // no coin tags: one text layout, no document
  QTextLayout layout;
  QTextDocument doc;
  int width = -1;
  QSize size;
  QList<QPair<QRect, QString>> chips;  // in the text's coordinates
};

MessageListView::TextBlock& MessageListView::textBlock(quintptr key, const QString& text,
                                                      int maxWidth) const {
  std::shared_ptr<TextBlock>& slot = _texts[key];
  if (!slot || slot->text != text) {
    slot = std::make_shared<TextBlock>();
    slot->text = text;
    const QList<CoinTag> tags = findCoinTags(text);
    slot->plain = tags.isEmpty();
    if (slot->plain) {
      QString shown = text;
      shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
      slot->layout.setText(shown);
      slot->layout.setFont(bodyFont());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      slot->layout.setTextOption(option);
    } else {
      QTextDocument& doc = slot->doc;
      doc.setUndoRedoEnabled(false);
      doc.setDocumentMargin(0);
      doc.setDefaultFont(bodyFont());
      doc.documentLayout()->registerHandler(kChipObject, CoinChipHandler::instance());
      QTextCursor cursor(&doc);
      QTextBlockFormat block;
      block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
      cursor.setBlockFormat(block);
      QTextCharFormat plain;
      plain.setForeground(argb(ZrColors::text));
      // Text goes in as text: nothing in it is read as markup.
      qsizetype at = 0;
      for (const CoinTag& tag : tags) {
        if (tag.start > at) cursor.insertText(text.mid(at, tag.start - at), plain);
        QTextCharFormat chip;
        chip.setObjectType(kChipObject);
        chip.setProperty(kChipSymbol, tag.symbol);
        chip.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), chip);
        at = tag.start + tag.length;
      }
      if (at < text.size()) cursor.insertText(text.mid(at), plain);
    }
  }
  TextBlock& t = *slot;
  if (t.width != maxWidth && t.plain) {
    t.width = maxWidth;
    // Lines 1.4 times the size apart, as the documents' proportional height.
    const qreal lineHeight = 14 * 1.4;
    QFontMetricsF fm(bodyFont());
    const qreal lead = (lineHeight - fm.height()) / 2;
    qreal y = 0, widest = 0;
    t.layout.beginLayout();
    for (QTextLine line = t.layout.createLine(); line.isValid(); line = t.layout.createLine()) {
      line.setLineWidth(maxWidth);
      line.setPosition(QPointF(0, y + lead));
      widest = std::max(widest, line.naturalTextWidth());
      y += lineHeight;
    }
    t.layout.endLayout();
    t.size = QSize(std::min(static_cast<int>(std::ceil(widest)), maxWidth), static_cast<int>(std::ceil(y)));
  } else if (t.width != maxWidth) {
    t.width = maxWidth;
    t.doc.setTextWidth(maxWidth);
    const int ideal = static_cast<int>(std::ceil(t.doc.idealWidth()));
    t.size = QSize(std::min(ideal, maxWidth), static_cast<int>(std::ceil(t.doc.size().height())));
    t.chips.clear();
    for (QTextBlock b = t.doc.begin(); b.isValid(); b = b.next()) {
      QTextLayout* layout = b.layout();
      const QPointF origin = layout->position();
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.charFormat().objectType() != kChipObject) continue;
        for (int i = 0; i < f.length(); ++i) {
          const int rel = f.position() + i - b.position();
          const QTextLine line = layout->lineForTextPosition(rel);
          if (!line.isValid()) continue;
          const qreal x1 = line.cursorToX(rel), x2 = line.cursorToX(rel + 1);
          t.chips << qMakePair(QRectF(origin.x() + x1, origin.y() + line.y(), x2 - x1, line.height()).toRect(),
                               f.charFormat().property(kChipSymbol).toString());
        }
      }
    }
  }
  return t;
}

// Rows: the progress row (while more may load), the messages oldest first,
// then the pending entries in queue order.
class MessageListModel : public QAbstractListModel {
 public:
  explicit MessageListModel(MessageListState* state, QObject* parent)
      : QAbstractListModel(parent), _state(state) {}
  int loaderRows() const { return _state->showLoader ? 1 : 0; }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    return loaderRows() + int(_state->messages->size()) + int(_state->pending->size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::AccessibleTextRole || !index.isValid()) return {};
    auto* view = static_cast<MessageListView*>(QObject::parent());
    return view->rowText(index.row());
  }
  void reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  MessageListState* _state;
};

class MessageDelegate : public QStyledItemDelegate {
 public:
  explicit MessageDelegate(MessageListView* view) : QStyledItemDelegate(view), _view(view) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(_view->viewport()->width(), _view->rowLayout(index.row()).height);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    _view->paintRow(*p, index.row(), option.rect);
  }

 private:
  MessageListView* _view;
};

MessageListView::MessageListView(MessageListState* state, QWidget* parent)
    : QListView(parent), _state(state) {
  setObjectName(QStringLiteral("messageList"));
  _model = new MessageListModel(state, this);
  setModel(_model);
  setItemDelegate(new MessageDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setLayoutMode(QListView::SinglePass);
  setResizeMode(QListView::Adjust);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
  _wheelRelease = new QTimer(this);
  _wheelRelease->setSingleShot(true);
  _wheelRelease->setInterval(160);
  connect(_wheelRelease, &QTimer::timeout, this, [this] {
    const bool fire = _wheelPull >= kPullTrigger;
    _wheelPull = 0;
    setPull(0);
    if (fire) auto running = pullRefresh();
  });
  _longPress = new QTimer(this);
  _longPress->setSingleShot(true);
  _longPress->setInterval(kLongPressMs);
  connect(_longPress, &QTimer::timeout, this, [this] {
    if (!_pressPos) return;
    const QModelIndex index = indexAt(*_pressPos);
    if (!index.isValid()) return;
    const MessageRowLayout row = rowLayout(index.row());
    const QPoint in = *_pressPos - visualRect(index).topLeft();
    if (row.kind == MessageRowLayout::Kind::message && row.bubble.contains(in) && _handlers.showActions) {
      _longPressed = true;
      _handlers.showActions(row.index);
    }
  });
  _spin = new QTimer(this);
  _spin->setInterval(60);
  connect(_spin, &QTimer::timeout, this, [this] {
    _spinAngle = (_spinAngle + 30) % 360;
    if (_state->showLoader) viewport()->update(rowRect(0));
    if (_refreshing || _pull > 0) viewport()->update(QRect(0, 0, viewport()->width(), 48));
  });
}

MessageListView::~MessageListView() { *_alive = false; }

int MessageListView::rowCount() const { return _model->rowCount(); }

void MessageListView::refresh() {
  QScrollBar* bar = verticalScrollBar();
  const int value = bar->value();
  _model->reload();
  doItemsLayout();
  bar->setValue(std::min(value, bar->maximum()));
  if (_state->showLoader || _refreshing) _spin->start();
  else _spin->stop();
}

void MessageListView::repaintRows() { viewport()->update(); }

void MessageListView::clearCaches() {
  _texts.clear();
  _pendingImages.clear();
}

QRect MessageListView::rowRect(int row) const { return visualRect(_model->index(row)); }

int MessageListView::rowOfMessage(qint64 messageId) const {
  const QList<ChatMessage>& list = *_state->messages;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].id == messageId) return _model->loaderRows() + int(list.size()) - 1 - i;
  return -1;
}

int MessageListView::rowOfPending(const PendingMessage* entry) const {
  const QList<PendingPtr>& list = *_state->pending;
  for (int i = 0; i < list.size(); ++i)
    if (list[i].get() == entry) return _model->loaderRows() + int(_state->messages->size()) + i;
  return -1;
}

namespace {
QString typeText(const QString& msgType, const QString& content) {
  if (msgType == QLatin1String("image")) return zr::tr(QStringLiteral("msg_image"));
  if (msgType == QLatin1String("video")) return zr::tr(QStringLiteral("msg_video"));
  if (msgType == QLatin1String("audio")) return zr::tr(QStringLiteral("msg_audio"));
  return content;
}
}  // namespace

QString MessageListView::rowText(int row) const {
  const int loader = _model->loaderRows();
  const int count = int(_state->messages->size());
  if (row < 0 || row >= _model->rowCount()) return {};
  if (row < loader) return zr::tr(QStringLiteral("loading"));
  QStringList parts;
  if (row < loader + count) {
    const ChatMessage& m = (*_state->messages)[count - 1 - (row - loader)];
    const bool mine = m.senderId == _state->myId;
    parts << (mine && m.senderName.isEmpty() ? _state->meText : m.senderName);
    if (m.replyTo) parts << m.replyTo->senderName + QStringLiteral(": ") + m.replyTo->content;
    QString body = typeText(m.msgType, m.content);
    if ((m.msgType == QLatin1String("audio") || m.msgType == QLatin1String("video")) && m.duration)
      body += QLatin1Char(' ') + fmtDuration(*m.duration);
    parts << body;
    if (m.createdAt) parts << chatBubbleTime(*m.createdAt);
    for (const Reaction& r : m.reactions) parts << r.emoji + QLatin1Char(' ') + QString::number(r.count);
  } else {
    const PendingMessage& e = *(*_state->pending)[row - loader - count];
    parts << _state->meText;
    if (e.replyTo) parts << e.replyTo->senderName + QStringLiteral(": ") + e.replyTo->content;
    parts << typeText(e.msgType, e.content);
    parts << zr::tr(e.state == SendState::failed ? QStringLiteral("chat_failed_retry") : QStringLiteral("chat_sending"));
  }
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

MessageRowLayout MessageListView::rowLayout(int row) const {
  const int width = viewport()->width();
  const int loader = _model->loaderRows();
  const int count = int(_state->messages->size());
  if (row < loader) {
    MessageRowLayout l;
    l.kind = MessageRowLayout::Kind::loader;
    l.height = kLoaderH;
    return l;
  }
  if (row < loader + count) return layoutMessage(count - 1 - (row - loader), width);
  return layoutPending(row - loader - count, width);
}

namespace {

// The largest bubble: 72 % of the window, within the list's room.
int maxBubbleWidth(int windowWidth, int listWidth) {
  const int room = listWidth - 2 * (MessageListView::kSide + MessageListView::kAvatar + MessageListView::kGap);
  return std::max(120, std::min(static_cast<int>(windowWidth * 0.72), room));
}

// Measured once per text: a colour emoji's metrics are costly to read.
QSize reactionChipSize(const Reaction& r) {
  static const QFontMetrics fm(reactionFont());
  static QHash<QString, int> widths;
  const QString text = r.emoji + QStringLiteral(" ") + QString::number(r.count);
  auto it = widths.constFind(text);
  if (it == widths.constEnd()) {
    if (widths.size() > 500) widths.clear();
    it = widths.insert(text, fm.horizontalAdvance(text) + 18);
  }
  return QSize(*it, kChipH);
}

}  // namespace

MessageRowLayout MessageListView::layoutMessage(int index, int width) const {
  const QList<ChatMessage>& list = *_state->messages;
  const ChatMessage& m = list[index];
  MessageRowLayout l;
  l.kind = MessageRowLayout::Kind::message;
  l.index = index;
  l.mine = m.senderId == _state->myId;
  int y = kPad;
  // The time divider: the oldest loaded message with a time; otherwise a gap
  // of 5 minutes or more (either way) to the message above.
  bool divider = false;
  if (index == list.size() - 1) {
    divider = m.createdAt.has_value();
  } else {
    const ChatMessage& above = list[index + 1];
    if (m.createdAt && above.createdAt) {
      const qint64 minutes = above.createdAt->msecsTo(*m.createdAt) / 60000;  // truncated toward zero
      divider = std::llabs(minutes) >= 5;
    }
  }
  if (divider) {
    l.divider = QRect(0, y, width, 18);
    l.dividerText = chatBubbleTime(*m.createdAt);
    y += 18 + 8;
  }
  const int maxW = maxBubbleWidth(_state->windowWidth, width);
  l.avatar = l.mine ? QRect(width - kSide - kAvatar, y, kAvatar, kAvatar) : QRect(kSide, y, kAvatar, kAvatar);
  const int colLeft = kSide + kAvatar + kGap;
  const int colRight = width - kSide - kAvatar - kGap;
  if (_state->group && !l.mine) {
    l.name = QRect(colLeft, y, maxW, 16);
    y += 18;
  }
  const bool media = m.isMedia() && m.msgType != QLatin1String("audio");
  const int padH = media ? 3 : 12, padV = media ? 3 : 8;
  const int maxContent = maxW - 2 * padH;
  QSize content;
  if (m.msgType == QLatin1String("image")) {
    content = m.mediaUrl() ? QSize(kImageBox, kImageBox) : QSize(kImageBox, kPlaceholderH);
  } else if (m.msgType == QLatin1String("video")) {
    content = QSize(kImageBox, kVideoH);
  } else if (m.msgType == QLatin1String("audio")) {
    content = QSize(voiceWidth(m.duration), kAudioH);
  } else {
    TextBlock& t = textBlock(static_cast<quintptr>(m.id), m.content, maxContent);
    content = t.size;
    for (const auto& chip : t.chips) l.coinChips << chip;
  }
  int innerW = std::min(content.width(), maxContent);
  int quoteH = 0;
  if (m.replyTo) {
    innerW = std::max(innerW, std::min(maxContent, 160));
    quoteH = kQuoteH + 6;
  }
  const int bubbleW = innerW + 2 * padH;
  const int bubbleH = quoteH + content.height() + 2 * padV;
  const int bx = l.mine ? colRight - bubbleW : colLeft;
  l.bubble = QRect(bx, y, bubbleW, bubbleH);
  if (m.replyTo) l.quote = QRect(bx + padH, y + padV, innerW, kQuoteH);
  l.content = QRect(bx + padH, y + padV + quoteH, content.width(), content.height());
  if (l.mine && m.msgType == QLatin1String("audio")) l.content.moveRight(bx + bubbleW - padH - 1);
  for (auto& chip : l.coinChips) chip.first.translate(l.content.topLeft());
  y += bubbleH;
  if (l.mine && !_state->group) {
    l.readMark = QRect(bx + bubbleW - 14, y + 3, 14, 14);
    l.readDouble = m.id <= _state->peerReadId;
    y += 18;
  }
  if (!m.reactions.isEmpty()) {
    y += 4;
    // Chips wrap over lines, 5 apart, lines 4 apart, on the row's side.
    QList<QList<QPair<QRect, QString>>> lines{{}};
    int x = 0;
    for (const Reaction& r : m.reactions) {
      const QSize s = reactionChipSize(r);
      if (x > 0 && x + s.width() > maxW) {
        lines.append(QList<QPair<QRect, QString>>());
        x = 0;
      }
      lines.last() << qMakePair(QRect(x, 0, s.width(), s.height()), r.emoji);
      x += s.width() + 5;
    }
    for (auto& line : lines) {
      const int lineW = line.isEmpty() ? 0 : line.last().first.right() + 1;
      const int left = l.mine ? colRight - lineW : colLeft;
      for (auto& chip : line) {
        chip.first.translate(left, y);
        l.reactionChips << chip;
      }
      y += kChipH + 4;
    }
    y -= 4;
  }
  l.height = std::max(y, l.avatar.bottom() + 1) + kPad;
  return l;
}

MessageRowLayout MessageListView::layoutPending(int index, int width) const {
  const PendingMessage& p = *(*_state->pending)[index];
  MessageRowLayout l;
  l.kind = MessageRowLayout::Kind::pending;
  l.index = index;
  l.mine = true;
  int y = kPad;
  const int maxW = maxBubbleWidth(_state->windowWidth, width);
  const bool textual = p.msgType == QLatin1String("text") || p.msgType == QLatin1String("audio");
  const int padH = textual ? 12 : 3, padV = textual ? 8 : 3;
  const int maxContent = maxW - 2 * padH;
  QSize content;
  int quoteH = 0;
  if (p.msgType == QLatin1String("text")) {
    TextBlock& t = textBlock(reinterpret_cast<quintptr>(&p) | 1, p.content, maxContent);
    content = t.size;
    for (const auto& chip : t.chips) l.coinChips << chip;
    if (p.replyTo) quoteH = kQuoteH + 6;
  } else if (p.msgType == QLatin1String("image")) {
    content = !p.preview.isNull() || p.localBytes ? QSize(kImageBox, kImageBox) : QSize(kImageBox, kPlaceholderH);
  } else if (p.msgType == QLatin1String("video")) {
    content = QSize(kImageBox, kVideoH);
  } else if (p.msgType == QLatin1String("audio")) {
    content = QSize(voiceWidth(p.duration), kAudioH);
  } else {
    content = QSize(kImageBox, kPlaceholderH);
  }
  static const QFontMetrics fm(smallSecondary().font());
  const int statusW = 18 + std::max(fm.horizontalAdvance(zr::tr(QStringLiteral("chat_sending"))),
                                    fm.horizontalAdvance(zr::tr(QStringLiteral("chat_failed_retry"))));
  int innerW = std::max(std::min(content.width(), maxContent), std::min(statusW, maxContent));
  if (quoteH) innerW = std::max(innerW, std::min(maxContent, 160));
  const int statusH = 18;
  const int bubbleW = innerW + 2 * padH;
  const int bubbleH = quoteH + content.height() + 4 + statusH + 2 * padV;
  const int bx = width - kSide - bubbleW;
  l.bubble = QRect(bx, y, bubbleW, bubbleH);
  if (quoteH) l.quote = QRect(bx + padH, y + padV, innerW, kQuoteH);
  l.content = QRect(bx + bubbleW - padH - content.width(), y + padV + quoteH, content.width(), content.height());
  if (p.msgType == QLatin1String("text")) l.content.moveLeft(bx + padH);
  for (auto& chip : l.coinChips) chip.first.translate(l.content.topLeft());
  l.status = QRect(bx + padH, l.content.bottom() + 5, innerW, statusH);
  l.height = y + bubbleH + kPad;
  return l;
}

// Painting -----------------------------------------------------------------

void MessageListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (_pull > 0 || _refreshing) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int h = _refreshing ? 40 : std::min(_pull, 48);
    const QRectF ring(viewport()->width() / 2.0 - 10, h / 2.0 - 10 + 4, 20, 20);
    p.setPen(QPen(argb(ZrColors::primary), 2.2, Qt::SolidLine, Qt::RoundCap));
    const int span = _refreshing ? 270 : std::min(330, _pull * 330 / kPullTrigger);
    p.drawArc(ring, -_spinAngle * 16, span * 16);
  }
}

void MessageListView::paintAvatar(QPainter& p, const QRect& r, const QString& name, const QString& url) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QString full = ZrAvatar::_fullUrl(url);
  QImage image = full.isEmpty() ? QImage() : _images.value(full);
  if (!full.isEmpty() && image.isNull() && !_imageFailed.contains(full)) requestImage(full);
  QPainterPath circle;
  circle.addEllipse(QRectF(r));
  if (!image.isNull()) {
    p.setClipPath(circle);
    const QImage scaled = image.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(r.topLeft() - QPoint((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2), scaled);
    p.setClipping(false);
  } else {
    p.fillPath(circle, withOpacity(ZrColors::primary, 0.16));
    QFont f = ZrText::display(std::max(12.0, r.width() * 0.38), {.weight = 700}).font();
    p.setFont(f);
    p.setPen(argb(ZrColors::primary));
    p.drawText(r, Qt::AlignCenter, ZrAvatar::letter(name));
  }
  p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.9), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
}

void MessageListView::requestImage(const QString& url) const {
  if (_images.contains(url)) return;
  const QImage cached = NetImage::cached(url);
  if (!cached.isNull()) {
    _images.insert(url, cached);
    return;
  }
  _images.insert(url, QImage());  // asked once
  auto* self = const_cast<MessageListView*>(this);
  NetImage::fetch(url, self, [self, url](QImage image) {
    if (image.isNull()) self->_imageFailed.insert(url, true);
    else self->_images.insert(url, image);
    self->viewport()->update();
  });
}

void MessageListView::paintMediaPlaceholder(QPainter& p, const QRect& r, const QString& icon, bool loading) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(argb(ZrColors::surfaceLowest));
  p.drawRoundedRect(r, 10, 10);
  const QRectF mid(r.center().x() - 14, r.center().y() - 14, 28, 28);
  if (loading) {
    p.setPen(QPen(argb(ZrColors::primary), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(mid.adjusted(6, 6, -6, -6), -_spinAngle * 16, 270 * 16);
  } else {
    paintConversationIcon(p, icon, mid, withOpacity(ZrColors::textSecondary, 0.5));
  }
  p.restore();
}

void MessageListView::paintImage(QPainter& p, const QRect& r, const QString& url) const {
  QImage image = _images.value(url);
  if (image.isNull()) {
    if (_imageFailed.contains(url)) {
      paintMediaPlaceholder(p, r, QStringLiteral("broken_image"), false);
      return;
    }
    requestImage(url);
    image = _images.value(url);
    if (image.isNull()) {
      paintMediaPlaceholder(p, r, QStringLiteral("image"), true);
      return;
    }
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(r), 10, 10);
  p.setClipPath(clip);
  const QImage scaled = image.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  p.drawImage(r, scaled, QRect((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2, r.width(), r.height()));
  p.restore();
}

void MessageListView::paintVideoThumb(QPainter& p, const QRect& r, std::optional<qint64> duration) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x05, 0x06, 0x0A));
  p.drawRoundedRect(r, 10, 10);
  paintConversationIcon(p, QStringLiteral("play_circle"), QRectF(r.center().x() - 22, r.center().y() - 22, 44, 44),
                        QColor(255, 255, 255, 220));
  if (duration) {
    p.setFont(ZrText::mono(12).font());
    p.setPen(argb(ZrColors::text));
    p.drawText(r.adjusted(0, 0, -8, -6), Qt::AlignRight | Qt::AlignBottom, fmtDuration(*duration));
  }
  p.restore();
}

void MessageListView::paintAudio(QPainter& p, const QRect& r, std::optional<qint64> duration, bool playing,
                                 bool mine) const {
  const QColor color = mine ? argb(ZrColors::accentLight) : argb(ZrColors::cyan);
  const QString label = QString::number(shownVoiceSeconds(duration)) + QStringLiteral("″");
  p.save();
  const QFont f = ZrText::sans({.size = 14}).font();
  p.setFont(f);
  const int textW = QFontMetrics(f).horizontalAdvance(label);
  const int rowW = 26 + 6 + textW;
  const int left = mine ? r.right() + 1 - rowW : r.left();
  paintConversationIcon(p, playing ? QStringLiteral("pause") : QStringLiteral("play"),
                        QRectF(left, r.top(), 26, 26), color);
  p.setPen(argb(ZrColors::text));
  p.drawText(QRect(left + 32, r.top(), textW + 2, 26), Qt::AlignVCenter | Qt::AlignLeft, label);
  p.restore();
}

void MessageListView::paintQuote(QPainter& p, const QRect& r, const QString& name, const QString& content) const {
  p.save();
  p.fillRect(QRect(r.left(), r.top(), 2, r.height()), argb(ZrColors::cyan));
  const QFont nameFont = ZrText::sans({.size = 12, .weight = 600}).font();
  const QFont textFont = smallSecondary().font();
  const QRect inner = r.adjusted(8, 0, 0, 0);
  p.setFont(nameFont);
  p.setPen(argb(ZrColors::cyan));
  p.drawText(QRect(inner.left(), inner.top(), inner.width(), 17), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, inner.width()));
  p.setFont(textFont);
  p.setPen(argb(ZrColors::textSecondary));
  QString line = content;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  p.drawText(QRect(inner.left(), inner.top() + 18, inner.width(), 17), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(textFont).elidedText(line, Qt::ElideRight, inner.width()));
  p.restore();
}

// A reaction chip, drawn once per look (colour emoji glyphs are costly to
// draw again and again).
QPixmap MessageListView::reactionChip(const Reaction& r, QSize size, qreal dpr) const {
  const QString key = r.emoji + QLatin1Char('|') + QString::number(r.count) + QLatin1Char('|') +
                      QString::number(r.mine) + QLatin1Char('|') + QString::number(size.width()) +
                      QLatin1Char('|') + QString::number(dpr);
  auto it = _chips.constFind(key);
  if (it != _chips.constEnd()) return *it;
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF chip = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
  if (r.mine) {
    p.setPen(QPen(withOpacity(ZrColors::accentLight, 0.6), 1));
    p.setBrush(withOpacity(ZrColors::accent, 0.3));
  } else {
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.5), 1));
    p.setBrush(argb(ZrColors::surfaceHigh));
  }
  p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  p.setFont(ZrText::sans({.size = 12, .weight = r.mine ? 700 : 400}).font());
  p.setPen(r.mine ? argb(ZrColors::accentLight) : argb(ZrColors::textSecondary));
  p.drawText(chip, Qt::AlignCenter, r.emoji + QStringLiteral(" ") + QString::number(r.count));
  p.end();
  if (_chips.size() > 200) _chips.clear();
  _chips.insert(key, pixmap);
  return pixmap;
}

void MessageListView::drawText(QPainter& p, TextBlock& t, QPoint at) const {
  p.save();
  if (t.plain) {
    p.setPen(argb(ZrColors::text));
    t.layout.draw(&p, QPointF(at));
  } else {
    p.translate(at);
    t.doc.drawContents(&p);
  }
  p.restore();
}

void MessageListView::paintRow(QPainter& p, int row, const QRect& rect) const {
  const MessageRowLayout l = rowLayout(row);
  p.save();
  p.translate(rect.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  if (l.kind == MessageRowLayout::Kind::loader) {
    p.setPen(QPen(argb(ZrColors::primary), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(rect.width() / 2.0 - 8, 9, 16, 16), -_spinAngle * 16, 270 * 16);
    p.restore();
    return;
  }
  if (l.kind == MessageRowLayout::Kind::message) {
    const ChatMessage& m = (*_state->messages)[l.index];
    if (!l.divider.isEmpty()) {
      p.setFont(ZrText::mono(12).font());
      p.setPen(argb(ZrColors::textSecondary));
      p.drawText(l.divider, Qt::AlignCenter, l.dividerText);
    }
    if (l.mine) {
      const QString name = m.senderName.isEmpty() ? _state->meText : m.senderName;
      paintAvatar(p, l.avatar, name, _state->myAvatarUrl);
    } else {
      paintAvatar(p, l.avatar, m.senderName, m.senderAvatar.value_or(QString()));
    }
    if (!l.name.isEmpty()) {
      p.setFont(smallSecondary().font());
      p.setPen(argb(ZrColors::textSecondary));
      p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetrics(p.font()).elidedText(m.senderName, Qt::ElideRight, l.name.width()));
    }
    if (l.mine)
      fillBubble(p, l.bubble, withOpacity(ZrColors::accent, 0.28), withOpacity(ZrColors::accent, 0.35), true);
    else
      fillBubble(p, l.bubble, argb(ZrColors::surface), withOpacity(ZrColors::outlineVariant, 0.5), false);
    if (m.replyTo) paintQuote(p, l.quote, m.replyTo->senderName, m.replyTo->content);
    if (m.msgType == QLatin1String("image")) {
      if (const std::optional<QString> url = m.mediaUrl()) paintImage(p, l.content, *url);
      else paintMediaPlaceholder(p, l.content, QStringLiteral("image"), false);
    } else if (m.msgType == QLatin1String("video")) {
      paintVideoThumb(p, l.content, m.duration);
    } else if (m.msgType == QLatin1String("audio")) {
      paintAudio(p, l.content, m.duration, _state->playingId && *_state->playingId == m.id, l.mine);
    } else {
      TextBlock& t = textBlock(static_cast<quintptr>(m.id), m.content,
                               maxBubbleWidth(_state->windowWidth, rect.width()) - 24);
      drawText(p, t, l.content.topLeft());
    }
    if (!l.readMark.isEmpty())
      paintConversationIcon(p, l.readDouble ? QStringLiteral("check_double") : QStringLiteral("check"), l.readMark,
                            l.readDouble ? argb(ZrColors::cyan) : argb(ZrColors::outline));
    for (int i = 0; i < l.reactionChips.size() && i < m.reactions.size(); ++i)
      p.drawPixmap(l.reactionChips[i].first.topLeft(), reactionChip(m.reactions[i], l.reactionChips[i].first.size(),
                                                                    p.device()->devicePixelRatioF()));
  } else {
    const PendingMessage& e = *(*_state->pending)[l.index];
    p.setPen(QPen(withOpacity(ZrColors::accent, 0.3), 1));
    p.setBrush(withOpacity(ZrColors::accent, 0.2));
    p.drawRoundedRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (e.msgType == QLatin1String("text")) {
      if (e.replyTo) paintQuote(p, l.quote, e.replyTo->senderName, e.replyTo->content);
      TextBlock& t = textBlock(reinterpret_cast<quintptr>(&e) | 1, e.content,
                               maxBubbleWidth(_state->windowWidth, rect.width()) - 24);
      drawText(p, t, l.content.topLeft());
    } else if (e.msgType == QLatin1String("image")) {
      QImage& image = _pendingImages[&e];
      if (image.isNull()) image = !e.preview.isNull() ? e.preview : e.localBytes ? QImage::fromData(*e.localBytes) : QImage();
      if (image.isNull()) {
        paintMediaPlaceholder(p, l.content, QStringLiteral("image"), false);
      } else {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(l.content), 10, 10);
        p.setClipPath(clip);
        const QImage scaled = image.scaled(l.content.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(l.content, scaled,
                    QRect((scaled.width() - l.content.width()) / 2, (scaled.height() - l.content.height()) / 2,
                          l.content.width(), l.content.height()));
        p.restore();
      }
    } else if (e.msgType == QLatin1String("video")) {
      paintVideoThumb(p, l.content, std::nullopt);
    } else if (e.msgType == QLatin1String("audio")) {
      paintAudio(p, l.content, e.duration, false, true);
    } else {
      paintMediaPlaceholder(p, l.content, QStringLiteral("file"), false);
    }
    const bool failed = e.state == SendState::failed;
    const QColor color = failed ? argb(ZrColors::down) : argb(ZrColors::textSecondary);
    const QString text = zr::tr(failed ? QStringLiteral("chat_failed_retry") : QStringLiteral("chat_sending"));
    const QFont f = smallSecondary().font();
    const int textW = QFontMetrics(f).horizontalAdvance(text);
    const int right = l.status.right() + 1;
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(right - textW, l.status.top(), textW, l.status.height()), Qt::AlignVCenter | Qt::AlignRight, text);
    paintConversationIcon(p, failed ? QStringLiteral("error") : QStringLiteral("clock"),
                          QRectF(right - textW - 17, l.status.top() + 2, 14, 14), color);
  }
  p.restore();
}

// Input ---------------------------------------------------------------------

void MessageListView::tapAt(int row, QPoint in) {
  const MessageRowLayout l = rowLayout(row);
  if (l.kind == MessageRowLayout::Kind::pending) {
    if (l.bubble.contains(in) && (*_state->pending)[l.index]->state == SendState::failed && _handlers.retry)
      _handlers.retry(l.index);
    return;
  }
  if (l.kind != MessageRowLayout::Kind::message) return;
  for (const auto& chip : l.reactionChips)
    if (chip.first.contains(in)) {
      if (_handlers.toggleReaction) _handlers.toggleReaction(l.index, chip.second);
      return;
    }
  const ChatMessage& m = (*_state->messages)[l.index];
  if (!l.content.contains(in)) return;
  if (m.msgType == QLatin1String("image") || m.msgType == QLatin1String("video")) {
    if (m.mediaUrl() && _handlers.openMedia) _handlers.openMedia(l.index);
  } else if (m.msgType == QLatin1String("audio")) {
    if (_handlers.toggleAudio) _handlers.toggleAudio(l.index);
  } else {
    for (const auto& chip : l.coinChips)
      if (chip.first.contains(in)) {
        if (_handlers.openCoin) _handlers.openCoin(chip.second);
        return;
      }
  }
}

void MessageListView::cancelLongPress() {
  _longPress->stop();
  _pressPos.reset();
}

void MessageListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressPos = event->position().toPoint();
  _longPressed = false;
  _longPress->start();
  if (atTop()) _dragStartY = event->position().toPoint().y();
}

void MessageListView::mouseMoveEvent(QMouseEvent* event) {
  if (_pressPos && (event->position().toPoint() - *_pressPos).manhattanLength() > 8) _longPress->stop();
  if (_dragStartY) {
    const int dy = event->position().toPoint().y() - *_dragStartY;
    if (dy > 0 && atTop()) setPull(std::min(dy / 2, kPullTrigger + 40));
  }
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event) {
  _longPress->stop();
  const bool fire = _pull >= kPullTrigger;
  const bool pulled = _pull > 0;
  _dragStartY.reset();
  setPull(0);
  if (fire) {
    auto running = pullRefresh();
    _pressPos.reset();
    return;
  }
  if (pulled || _longPressed || !_pressPos || event->button() != Qt::LeftButton) {
    _pressPos.reset();
    return;
  }
  const QPoint pos = event->position().toPoint();
  _pressPos.reset();
  const QModelIndex index = indexAt(pos);
  if (index.isValid()) tapAt(index.row(), pos - visualRect(index).topLeft());
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  const MessageRowLayout l = rowLayout(index.row());
  if (l.kind == MessageRowLayout::Kind::message && l.bubble.contains(event->pos() - visualRect(index).topLeft()) &&
      _handlers.showActions)
    _handlers.showActions(l.index);
}

bool MessageListView::atTop() const { return verticalScrollBar()->value() <= 0; }

void MessageListView::setPull(int pixels) {
  if (_pull == pixels) return;
  _pull = pixels;
  if (_pull > 0 && !_spin->isActive()) _spin->start();
  viewport()->update();
}

void MessageListView::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  if (dy > 0 && atTop() && !_refreshing) {
    _wheelPull += dy / 2;
    setPull(std::min(_wheelPull, kPullTrigger + 40));
    _wheelRelease->start();
    event->accept();
    return;
  }
  QListView::wheelEvent(event);
}

void MessageListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  if (window()) _state->windowWidth = window()->width();
}

QCoro::Task<void> MessageListView::pullRefresh() {
  if (_refreshing || !_handlers.refresh) co_return;
  std::shared_ptr<bool> alive = _alive;
  _refreshing = true;
  _spin->start();
  viewport()->update();
  emit refreshStarted();
  try {
    auto action = _handlers.refresh;
    co_await action();
  } catch (...) {
  }
  if (!*alive) co_return;
  _refreshing = false;
  viewport()->update();
  emit refreshFinished();
}

}  // namespace zr

#include "message_list.moc"
