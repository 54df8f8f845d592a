// The message list's painting: bubbles, avatars, media, quotes, reaction chips, the pull-down ring.
#include "pages/chat/message_list.h"

#include "core/tr.h"
#include "pages/chat/conversation_icons.h"
#include "pages/chat/message_row_parts.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zr {

using namespace message_rows;

namespace {

constexpr QRgb kVideoThumb = 0xFF05060A;  // one-off: the ground of a video message's thumbnail

// Traces the outline clockwise from the end of the top-left corner; Qt arc angles run
// anticlockwise, hence the -90 sweeps. With tailRight true the bottom right corner gets radius 3,
// with false the bottom left one, and with no value all four keep 12.
void fillBubble(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border,
                std::optional<bool> tailRight) {
  // Radius 12 except the lower corner on the sender's side (3).
  const qreal R = 12, t = 3;
  const qreal bl = tailRight && !*tailRight ? t : R;
  const qreal br = tailRight && *tailRight ? t : R;
  QPainterPath path;
  // The half-pixel inset puts the centre of the 1 px border on pixel centres, so it stays sharp
  // and inside r.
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

}  // namespace

// The base class paints the rows first, so the ring lies over them. The painter has to be opened
// on the viewport, because that is the widget a scroll area draws its content on.
void MessageListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (_pull > 0 || _refreshing) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // The ring follows the finger down to 48 px and rests at 40 while refreshing. A pull of 20
    // puts its top at 20 / 2 - 10 + 4 = 4, a pull of 48 or more at 18.
    const int h = _refreshing ? 40 : std::min(_pull, 48);
    const QRectF ring(viewport()->width() / 2.0 - 10, h / 2.0 - 10 + 4, 20, 20);
    p.setPen(QPen(argb(ZrColors::primary), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The arc grows with the pull and reaches 330 degrees at kPullTrigger, so a nearly closed ring
    // tells that letting go is enough. drawArc counts in sixteenths of a degree, and the minus
    // sign turns the arc clockwise as _spinAngle grows.
    const int span = _refreshing ? 270 : std::min(330, _pull * 330 / kPullTrigger);
    p.drawArc(ring, -_spinAngle * 16, span * 16);
  }
}

// Draws the picture if _images holds it, and otherwise the letter of the name on a tinted disc, so
// an avatar that is loading, failed or has no address looks the same. The outline comes last and
// covers the edge of the clip.
void MessageListView::paintAvatar(QPainter& p, const QRect& r, const QString& name, const QString& url) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QString full = ZrAvatar::fullUrlOf(url);
  QImage image = full.isEmpty() ? QImage() : _images.value(full);
  if (!full.isEmpty() && image.isNull() && !_imageFailed.contains(full)) requestImage(full);
  QPainterPath circle;
  circle.addEllipse(QRectF(r));
  if (!image.isNull()) {
    p.setClipPath(circle);
    const QImage scaled = image.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The scaled picture covers r and may stick out on one axis, so it is shifted back by half the
    // excess. An 80x60 picture in a 40x40 avatar becomes 53x40 and is drawn 6 px further left; the
    // circle cuts off the rest.
    p.drawImage(r.topLeft() - QPoint((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2), scaled);
    p.setClipping(false);
  } else {
    p.fillPath(circle, withOpacity(ZrColors::primary, 0.16));
    // The letter scales with the avatar but doesn't go below 12: a 40 px avatar gets 15.2, a 24 px
    // one would get 9.12 and is held at 12.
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

// Runs during painting, so it must be cheap to call again: any entry in _images, even a null one,
// ends it at once. It is const because the paint methods are, and only the callback needs the view
// as non-const.
void MessageListView::requestImage(const QString& url) const {
  if (_images.contains(url)) return;
  const QImage cached = NetImage::cached(url);
  if (!cached.isNull()) {
    _images.insert(url, cached);
    return;
  }
  // The null entry goes in before the fetch, so repaints in the meantime don't start another one,
  // and a callback that ran at once would not have its picture overwritten.
  _images.insert(url, QImage());  // asked once
  auto* self = const_cast<MessageListView*>(this);
  // On failure the null entry in _images stays and the address is also noted in _imageFailed; that
  // second note is what lets paintImage tell a broken picture from one still on its way. The whole
  // viewport is updated, since several rows can show the same address.
  NetImage::fetch(url, self, [self, url](QImage image) {
    if (image.isNull()) self->_imageFailed.insert(url, true);
    else self->_images.insert(url, image);
    self->viewport()->update();
  });
}

// With loading set the icon name is ignored and a 16 px spinning arc is drawn instead (the 28 px
// box less 6 on each side). The arc moves only when the view is repainted with a new _spinAngle.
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

// A null picture has three meanings here: failed, which shows the broken icon; not asked for yet,
// which starts the request; and under way, which shows the spinner. The failure test has to come
// first, or a failed picture would show the spinner for good.
void MessageListView::paintImage(QPainter& p, const QRect& r, const QString& url) const {
  QImage image = _images.value(url);
  if (image.isNull()) {
    if (_imageFailed.contains(url)) {
      paintMediaPlaceholder(p, r, QStringLiteral("broken_image"), false);
      return;
    }
    requestImage(url);
    // Read again because requestImage may have found the picture in the NetImage cache; it is then
    // drawn in this same pass without a flash of the placeholder.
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
  // Cuts the middle out of the scaled picture. A 400x400 picture in a 200x150 box is scaled to
  // 200x200, and the part from y = 25 to 175 is drawn.
  p.drawImage(r, scaled, QRect((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2, r.width(), r.height()));
  p.restore();
}

// Draws a plain dark ground with a play icon, not a frame of the video. The duration, when there
// is one, sits 8 px from the right and 6 px from the bottom edge: 75 seconds reads 01:15.
void MessageListView::paintVideoThumb(QPainter& p, const QRect& r, std::optional<qint64> duration) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(argb(kVideoThumb));
  p.drawRoundedRect(r, 10, 10);
  paintConversationIcon(p, QStringLiteral("play_circle"), QRectF(r.center().x() - 22, r.center().y() - 22, 44, 44),
                        argb(ZrColors::white, 220));
  if (duration) {
    p.setFont(ZrText::mono(12).font());
    p.setPen(argb(ZrColors::text));
    p.drawText(r.adjusted(0, 0, -8, -6), Qt::AlignRight | Qt::AlignBottom, fmtDuration(*duration));
  }
  p.restore();
}

void MessageListView::paintAudio(QPainter& p, const QRect& r, std::optional<qint64> duration, bool playing,
                                 bool mine) const {
  // Sets the icon's colour only; the label uses the normal text colour on both sides.
  const QColor color = mine ? argb(ZrColors::accentLight) : argb(ZrColors::cyan);
  const QString label = QString::number(shownVoiceSeconds(duration)) + QStringLiteral("″");
  p.save();
  const QFont f = ZrText::sans({.size = 14}).font();
  p.setFont(f);
  const int textW = QFontMetrics(f).horizontalAdvance(label);
  const int rowW = 26 + 6 + textW;
  // Own messages are set flush right. QRect::right() is the last pixel inside, hence the + 1: in a
  // box 100 wide starting at 0, a label 24 wide makes a row of 56, which starts at 44.
  const int left = mine ? r.right() + 1 - rowW : r.left();
  paintConversationIcon(p, playing ? QStringLiteral("pause") : QStringLiteral("play"),
                        QRectF(left, r.top(), 26, 26), color);
  p.setPen(argb(ZrColors::text));
  // The 32 is the icon's 26 plus the gap of 6 and must stay in step with rowW. The 2 px of extra
  // width keep rounding from clipping the label.
  p.drawText(QRect(left + 32, r.top(), textW + 2, 26), Qt::AlignVCenter | Qt::AlignLeft, label);
  p.restore();
}

// Two fixed lines of 17 px beside a 2 px bar, the second starting 18 px down. Both are shortened
// with an ellipsis to the inner width, so a long quote can't grow past its box.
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
  // Line breaks become spaces so that the quoted text stays on its single line.
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  p.drawText(QRect(inner.left(), inner.top() + 18, inner.width(), 17), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(textFont).elidedText(line, Qt::ElideRight, inner.width()));
  p.restore();
}

// A reaction chip, drawn once per look (colour emoji glyphs are costly to
// draw again and again).
QPixmap MessageListView::reactionChip(const Reaction& r, QSize size, qreal dpr) const {
  // Whatever changes a chip's look has to be part of this key, or a stale pixmap would be
  // returned. The height is left out, which holds as long as chips of one width share one height.
  const QString key = r.emoji + QLatin1Char('|') + QString::number(r.count) + QLatin1Char('|') +
                      QString::number(r.mine) + QLatin1Char('|') + QString::number(size.width()) +
                      QLatin1Char('|') + QString::number(dpr);
  auto it = _chips.constFind(key);
  if (it != _chips.constEnd()) return *it;
  // The pixmap is sized in device pixels, and the ratio set on it lets the painting below use
  // logical ones: a 40x24 chip at a ratio of 1.5 takes 60x36 pixels.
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
  // A simple bound instead of tracking use: once more than 200 looks are held all are dropped, and
  // the visible chips are drawn anew as they are needed. The cache thus holds at most 201.
  if (_chips.size() > 200) _chips.clear();
  _chips.insert(key, pixmap);
  return pixmap;
}

// A plain text layout takes its colour from the painter's pen and its position as an argument. A
// document draws from the painter's origin, so the painter is moved there first.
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

// Paints one row from the rectangles rowLayout gives. They are relative to the row, so the painter
// is moved to the row's corner, and each way out has to restore it for the next row.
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
      // The user's own picture comes from the view's state, not from the message, so a changed
      // avatar shows on old messages too. The name only supplies the letter used when there is no
      // picture.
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
      // Without an address there is nothing to wait for, so the placeholder shows the icon and no
      // spinner.
      if (const std::optional<QString> url = m.mediaUrl()) paintImage(p, l.content, *url);
      else paintMediaPlaceholder(p, l.content, QStringLiteral("image"), false);
    } else if (m.msgType == QLatin1String("video")) {
      paintVideoThumb(p, l.content, m.duration);
    } else if (m.msgType == QLatin1String("audio")) {
      paintAudio(p, l.content, m.duration, _state->playingId && *_state->playingId == m.id, l.mine);
    } else {
      // The text gets the widest bubble less 24. In a window 360 wide, with enough room in the
      // list, that is 259 - 24 = 235. This width has to agree with the one the row was measured
      // with, or the lines would break differently from the bubble's size.
      TextBlock& t = textBlock(static_cast<quintptr>(m.id), m.content,
                               maxBubbleWidth(_state->windowWidth, rect.width()) - 24);
      drawText(p, t, l.content.topLeft());
    }
    if (!l.readMark.isEmpty())
      paintConversationIcon(p, l.readDouble ? QStringLiteral("check_double") : QStringLiteral("check"), l.readMark,
                            l.readDouble ? argb(ZrColors::cyan) : argb(ZrColors::outline));
    // Bounded by both lists, so a layout with more or fewer chips than the message has reactions
    // can't index past either end.
    for (int i = 0; i < l.reactionChips.size() && i < m.reactions.size(); ++i)
      p.drawPixmap(l.reactionChips[i].first.topLeft(), reactionChip(m.reactions[i], l.reactionChips[i].first.size(),
                                                                    p.device()->devicePixelRatioF()));
  } else {
    // A message still being sent has no avatar, name or tail, and carries a status line instead.
    const PendingMessage& e = *(*_state->pending)[l.index];
    p.setPen(QPen(withOpacity(ZrColors::accent, 0.3), 1));
    p.setBrush(withOpacity(ZrColors::accent, 0.2));
    p.drawRoundedRect(QRectF(l.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (e.msgType == QLatin1String("text")) {
      if (e.replyTo) paintQuote(p, l.quote, e.replyTo->senderName, e.replyTo->content);
      // A pending message is keyed by its address. An aligned object's address has a zero low bit,
      // so setting it loses nothing and two entries still get two keys.
      TextBlock& t = textBlock(reinterpret_cast<quintptr>(&e) | 1, e.content,
                               maxBubbleWidth(_state->windowWidth, rect.width()) - 24);
      drawText(p, t, l.content.topLeft());
    } else if (e.msgType == QLatin1String("image")) {
      // The reference writes the result back into _pendingImages, so the bytes are decoded for the
      // first paint and not for each one. The ready preview is preferred to decoding; if neither
      // gives a picture the entry stays null and the next paint tries again.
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
    // Only the failed state gets the retry text and error icon; any other state reads as sending.
    const bool failed = e.state == SendState::failed;
    const QColor color = failed ? argb(ZrColors::down) : argb(ZrColors::textSecondary);
    const QString text = zr::tr(failed ? QStringLiteral("chat_failed_retry") : QStringLiteral("chat_sending"));
    const QFont f = smallSecondary().font();
    const int textW = QFontMetrics(f).horizontalAdvance(text);
    const int right = l.status.right() + 1;
    p.setFont(f);
    p.setPen(color);
    // The line is built from the right edge leftwards. With right at 300 and a text 60 wide, the
    // text starts at 240 and the 14 px icon at 223, leaving a gap of 3.
    p.drawText(QRect(right - textW, l.status.top(), textW, l.status.height()), Qt::AlignVCenter | Qt::AlignRight, text);
    paintConversationIcon(p, failed ? QStringLiteral("error") : QStringLiteral("clock"),
                          QRectF(right - textW - 17, l.status.top() + 2, 14, 14), color);
  }
  p.restore();
}

}  // namespace zr
