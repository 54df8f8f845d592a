// The message list's row layout: texts with their coin chips, and where each part of a row lies.
#include "pages/chat/message_list.h"

#include "core/tr.h"
#include "pages/chat/message_row_parts.h"
#include "services/chat/chat_text.h"
#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextObjectInterface>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <QTextFragment>
#include <QTextLine>

namespace zr {

using namespace message_rows;

namespace {

constexpr int kPad = 6;  // above and below a row
// Media boxes have fixed sizes, so a row's height does not depend on whether its picture has
// arrived.
constexpr int kImageBox = 200;
constexpr int kPlaceholderH = 140;
constexpr int kVideoH = 120;
constexpr int kAudioH = 26;
constexpr int kQuoteH = 36;
constexpr int kChipH = 22;

const ZrTextStyle& bodyStyle() {
  static const ZrTextStyle s = ZrText::sans({.color = argb(ZrColors::text), .height = 1.4, .size = 14});
  return s;
}
const ZrTextStyle& chipStyle() {
  static const ZrTextStyle s = ZrText::mono(12, {.color = argb(ZrColors::cyan), .weight = 700});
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

// Grows evenly from 80 pixels at 1 second to 180 at 60. Thirty seconds give 80 + 29 * 100 / 59 =
// 129, the division dropping the remainder.
int voiceWidth(std::optional<qint64> duration) {
  return 80 + (shownVoiceSeconds(duration) - 1) * 100 / 59;
}

// Coin chips inside a text: an inline object drawn by this handler.
constexpr int kChipObject = QTextFormat::UserObject + 41;
// Holds the symbol without its dollar sign, on the character format of the one placeholder
// character that stands for the chip.
constexpr int kChipSymbol = QTextFormat::UserProperty + 41;

// Lets a QTextDocument treat a coin chip as a single inline character: the document asks for its
// size while breaking lines and calls back to draw it. It keeps no data of its own and reads the
// symbol from the format, so one instance serves all the documents.
class CoinChipHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  // Never deleted, so it outlives the documents whose layouts it is registered with.
  static CoinChipHandler* instance() {
    static CoinChipHandler* h = new CoinChipHandler;
    return h;
  }
  static QString label(const QTextFormat& f) { return QStringLiteral("$") + f.property(kChipSymbol).toString(); }
  // Leaves 5 pixels on either side of the label and 2 above and below. The width must come from
  // the same font and label that drawObject() uses, or the text would not fit its frame.
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
    static const QFontMetricsF fm(chipStyle().font());
    return QSizeF(fm.horizontalAdvance(label(format)) + 10, fm.height() + 4);
  }
  void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(withOpacity(ZrColors::cyan, 0.35), 1));
    p->setBrush(withOpacity(ZrColors::cyan, 0.14));
    // Drawn 1 pixel in from each side, so two chips in a row do not touch.
    p->drawRoundedRect(rect.adjusted(1, 0.5, -1, -0.5), 4, 4);
    p->setFont(chipStyle().font());
    p->setPen(argb(ZrColors::cyan));
    p->drawText(rect, Qt::AlignCenter, label(format));
    p->restore();
  }
};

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

// Works in two stages: the text is parsed when it is new or changed for this key, and lines are
// broken when the width differs from the last one. Text without coin tags takes the lighter
// QTextLayout, text with tags a QTextDocument. The size and chip rectangles left in the block are
// relative to its own top left corner. The block is held by pointer, so the returned reference
// survives growth of the hash.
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
      // QTextLayout does not break lines at a newline character, only at the Unicode line
      // separator.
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
      // Without a handler for this object type the document would give the placeholders no size
      // and draw nothing for them.
      doc.documentLayout()->registerHandler(kChipObject, CoinChipHandler::instance());
      QTextCursor cursor(&doc);
      QTextBlockFormat block;
      block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
      cursor.setBlockFormat(block);
      QTextCharFormat plain;
      plain.setForeground(argb(ZrColors::text));
      // Text goes in as text: nothing in it is read as markup.
      qsizetype at = 0;
      // Needs the tags in ascending order without overlap. In "buy $btc now" the tag starts at 4
      // with length 4: "buy " goes in, then one placeholder, and the position moves to 8, leaving
      // " now" for after the loop.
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
    // Centres the font's height within the 19.6 pixel line; a font taller than that gives a
    // negative lead and moves up instead.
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
    // Rounded up so that nothing is cut off: three lines are 58.8 high and become 59. The width is
    // that of the widest line, which lets a short text have a narrow bubble.
    t.size = QSize(std::min(static_cast<int>(std::ceil(widest)), maxWidth), static_cast<int>(std::ceil(y)));
  } else if (t.width != maxWidth) {
    t.width = maxWidth;
    t.doc.setTextWidth(maxWidth);
    // The ideal width is what the text really uses after wrapping, not the width it was offered.
    const int ideal = static_cast<int>(std::ceil(t.doc.idealWidth()));
    t.size = QSize(std::min(ideal, maxWidth), static_cast<int>(std::ceil(t.doc.size().height())));
    t.chips.clear();
    for (QTextBlock b = t.doc.begin(); b.isValid(); b = b.next()) {
      QTextLayout* layout = b.layout();
      const QPointF origin = layout->position();
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.charFormat().objectType() != kChipObject) continue;
        // Neighbouring chips with equal formats merge into one fragment, so each character in it
        // gets its own rectangle.
        for (int i = 0; i < f.length(); ++i) {
          // Lines count positions from the start of their block, fragments from the start of the
          // document.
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

// Places the parts from top to bottom with a running y, each optional part moving the next one
// down, and the final y gives the row's height. Index + 1 is the older message shown above, as the
// list is newest first.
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
      // A gap of 4:59 counts as 4 minutes and shows no divider, 5:00 does. The absolute value
      // covers a message stamped earlier than the one above it.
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
  // Pictures and videos get a thin 3 pixel frame, text and voice messages wider padding. With a
  // limit of 300 that leaves 294 for a picture and 276 for text.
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
    // Still relative to the text block here; they are moved to row coordinates once the bubble's
    // place is known.
    for (const auto& chip : t.chips) l.coinChips << chip;
  }
  int innerW = std::min(content.width(), maxContent);
  int quoteH = 0;
  if (m.replyTo) {
    // A quote needs room even above a very short text, so it widens the bubble to 160 where the
    // limit allows.
    innerW = std::max(innerW, std::min(maxContent, 160));
    quoteH = kQuoteH + 6;
  }
  const int bubbleW = innerW + 2 * padH;
  // One line of text is 20 high, which makes a bubble of 20 + 16 = 36, or 78 with a quote.
  const int bubbleH = quoteH + content.height() + 2 * padV;
  const int bx = l.mine ? colRight - bubbleW : colLeft;
  l.bubble = QRect(bx, y, bubbleW, bubbleH);
  if (m.replyTo) l.quote = QRect(bx + padH, y + padV, innerW, kQuoteH);
  l.content = QRect(bx + padH, y + padV + quoteH, content.width(), content.height());
  // Matters when a quote has made the bubble wider than the voice bar. The -1 is there because
  // QRect's right edge is its last pixel, not the one after it.
  if (l.mine && m.msgType == QLatin1String("audio")) l.content.moveRight(bx + bubbleW - padH - 1);
  for (auto& chip : l.coinChips) chip.first.translate(l.content.topLeft());
  y += bubbleH;
  if (l.mine && !_state->group) {
    l.readMark = QRect(bx + bubbleW - 14, y + 3, 14, 14);
    // One id covers all earlier messages, which relies on ids growing with time.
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
      // The x > 0 test keeps a chip wider than the limit from leaving an empty line before it.
      // With a limit of 100 and chips of 45, the second ends at 95 and fits, and the third starts
      // a new line.
      if (x > 0 && x + s.width() > maxW) {
        lines.append(QList<QPair<QRect, QString>>());
        x = 0;
      }
      lines.last() << qMakePair(QRect(x, 0, s.width(), s.height()), r.emoji);
      x += s.width() + 5;
    }
    for (auto& line : lines) {
      // Taken from the last chip's edge, so the 5 pixel gap after it does not push the line away
      // from the right side.
      const int lineW = line.isEmpty() ? 0 : line.last().first.right() + 1;
      const int left = l.mine ? colRight - lineW : colLeft;
      for (auto& chip : line) {
        chip.first.translate(left, y);
        l.reactionChips << chip;
      }
      y += kChipH + 4;
    }
    // Takes back the gap added after the last line.
    y -= 4;
  }
  l.height = std::max(y, l.avatar.bottom() + 1) + kPad;
  return l;
}

// Differs from a confirmed message in having no avatar, divider, read mark or reactions, so the
// bubble reaches to the side margin. The delivery status is a line inside the bubble.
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
    // An entry has no id yet, so its address serves as the key. Should another entry later reuse
    // the address, textBlock() notices the different text and rebuilds.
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
  // Measures both labels and takes the longer, so the bubble keeps its width when sending turns
  // into failed.
  const int statusW = 18 + std::max(fm.horizontalAdvance(zr::tr(QStringLiteral("chat_sending"))),
                                    fm.horizontalAdvance(zr::tr(QStringLiteral("chat_failed_retry"))));
  int innerW = std::max(std::min(content.width(), maxContent), std::min(statusW, maxContent));
  if (quoteH) innerW = std::max(innerW, std::min(maxContent, 160));
  const int statusH = 18;
  const int bubbleW = innerW + 2 * padH;
  // A single line of text gives 20 + 4 + 18 + 16 = 58.
  const int bubbleH = quoteH + content.height() + 4 + statusH + 2 * padV;
  const int bx = width - kSide - bubbleW;
  l.bubble = QRect(bx, y, bubbleW, bubbleH);
  if (quoteH) l.quote = QRect(bx + padH, y + padV, innerW, kQuoteH);
  // Media and voice bars sit against the right edge when the status line is wider than they are;
  // text is moved back to the left just below. The chips are shifted after that, as they follow
  // the final position.
  l.content = QRect(bx + bubbleW - padH - content.width(), y + padV + quoteH, content.width(), content.height());
  if (p.msgType == QLatin1String("text")) l.content.moveLeft(bx + padH);
  for (auto& chip : l.coinChips) chip.first.translate(l.content.topLeft());
  // QRect's bottom is the last pixel inside, so +5 leaves the 4 pixel gap counted in the bubble's
  // height. Content at 14 with height 20 ends at 33, and the status starts at 38.
  l.status = QRect(bx + padH, l.content.bottom() + 5, innerW, statusH);
  l.height = y + bubbleH + kPad;
  return l;
}

}  // namespace zr

#include "message_list_layout.moc"
