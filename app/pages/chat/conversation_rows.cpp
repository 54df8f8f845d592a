// The chat home's conversation rows: their texts, painting and taps.
#include "pages/chat/conversation_rows.h"

#include "core/chat_time.h"
#include "core/tr.h"
#include "pages/chat/chat_home_ui.h"
#include "ui/net_image.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPointer>

namespace zr {

// Starts with no height until setConversations brings rows. _keys holds the keyboard's row, while
// _hold, _pressedRow and _held follow a mouse press.
ConversationRows::ConversationRows(QWidget* parent) : QWidget(parent) {
  zrAccessibleInstall();
  setAccessibleName(zr::tr(QStringLiteral("nav_chat")));
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the list; a click opens a row without leaving a focus mark.
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(false);
  setFixedHeight(0);
  _hold.setSingleShot(true);
  _hold.setInterval(500);
  // Half a second after a left press the row's actions are offered. _held is set first, so the
  // release that follows does not open the row as well. The range is checked again because the
  // list may have become shorter while the button was down.
  QObject::connect(&_hold, &QTimer::timeout, this, [this] {
    _held = true;
    if (_pressedRow >= 0 && _pressedRow < _list.size() && onActions) onActions(_list[_pressedRow]);
  });
}

// Replaces the rows and the online set together. With the keyboard on place 3, a conversation with
// id 42, and 42 now at place 1, the loop ends with row 1; without 42 it stays 3. A place of -1
// means no row has been chosen yet, and nothing is moved.
void ConversationRows::setConversations(QList<Conversation> list, const QSet<qint64>& online) {
  // The keyboard's row follows its conversation; gone, it keeps its place.
  const int place = _keys.current();
  // Read before the list is replaced, since afterwards the same place may hold another
  // conversation.
  const qint64 id = place >= 0 && place < _list.size() ? _list[place].id : 0;
  _list = std::move(list);
  _online = online;
  setFixedHeight(int(_list.size()) * kRowHeight);
  if (place >= 0) {
    int row = place;
    for (int i = 0; i < _list.size(); ++i)
      if (_list[i].id == id) row = i;
    _keys.keep(row);
  }
  update();
}

// _keys gets each key first. What it leaves is tried as open or actions on the current row; a key
// that fits neither, or comes without a current row, goes on to QWidget, which leaves it for the
// parent.
void ConversationRows::keyPressEvent(QKeyEvent* e) {
  if (_keys.handleKey(e)) return;
  const int current = _keys.current();
  const bool open = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  const bool menu = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier);
  if (current >= 0 && open) {
    if (onOpen) onOpen(_list[current]);
  } else if (current >= 0 && menu) {
    if (onActions) onActions(_list[current]);
  } else {
    return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void ConversationRows::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  _keys.focusIn();
}

void ConversationRows::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// Only the height counts. Points above the list are turned away first because integer division
// rounds toward zero: -5 / 72 is 0 and would hit the first row. Further down, y 150 gives row 2,
// or -1 when the list has only two rows.
int ConversationRows::rowAt(const QPoint& at) const {
  if (at.y() < 0) return -1;
  const int row = at.y() / kRowHeight;
  return row < _list.size() ? row : -1;
}

// Works out a row's texts apart from painting, so that paintRow and accessibleRowText use the same
// ones. A row outside the list gives empty texts.
ConversationRows::TileText ConversationRows::tileText(int row) const {
  TileText t;
  if (row < 0 || row >= _list.size()) return t;
  const Conversation& c = _list[row];
  t.name = c.displayName();
  if (c.isGroup()) t.groupPill = zr::tr(QStringLiteral("chat_group_pill")).replace(QStringLiteral("{n}"), _fmtCount(c.memberCount));
  if (!c.lastMessage) {
    t.preview = zr::tr(QStringLiteral("chat_no_message"));
  } else {
    const LastMessage& m = *c.lastMessage;
    if (m.isMine) t.prefix = zr::tr(QStringLiteral("chat_prefix_me"));
    else if (c.isGroup() && !m.senderName.isEmpty()) t.prefix = m.senderName + QStringLiteral(": ");
    t.preview = m.previewText();
    t.time = chatTimeLabel(m.createdAt, _clock);
  }
  // Count and receipt share one spot, and the count wins: 100 becomes "99+", 99 stays "99". With
  // nothing unread, a direct chat whose last message is the user's own gets a receipt, and a read
  // state other than true counts as "sent".
  if (c.unreadCount >= 1) t.unread = c.unreadCount > 99 ? QStringLiteral("99+") : QString::number(c.unreadCount);
  else if (!c.isGroup() && c.lastMessage && c.lastMessage->isMine)
    t.receipt = c.lastMessage->read == true ? QStringLiteral("read") : QStringLiteral("sent");
  t.online = !c.isGroup() && c.otherUser && _online.contains(c.otherUser->id);
  return t;
}

void ConversationRows::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The rows touched by the dirty area. QRect::bottom() is the last pixel inside, so an area from
  // 0 to 143 gives rows 0 and 1. An empty list makes last -1 and the loop does not run.
  const int first = std::max(0, e->rect().top() / kRowHeight);
  const int last = std::min<int>(int(_list.size()) - 1, e->rect().bottom() / kRowHeight);
  for (int row = first; row <= last; ++row) paintRow(p, row, QRect(0, row * kRowHeight, width(), kRowHeight));
  _keys.paint(p, 10);  // the keyboard's row
}

void ConversationRows::paintRow(QPainter& p, int row, const QRect& box) {
  const Conversation& c = _list[row];
  const TileText t = tileText(row);
  const int left = 16, avatarSize = 48;
  const QRectF avatar(left, box.top() + (box.height() - avatarSize) / 2.0, avatarSize, avatarSize);
  const QColor colour = chatAvatarColor(t.name);
  // Avatar: the other user's picture when loaded, else the initial on its colour.
  QString url;
  if (!c.isGroup() && c.otherUser && c.otherUser->avatarUrl) url = ZrAvatar::fullUrlOf(*c.otherUser->avatarUrl);
  QImage image = url.isEmpty() ? QImage() : NetImage::cached(url);
  // A picture not in the cache is fetched and the initial is drawn meanwhile. When it arrives the
  // whole list repaints and looks in the cache again; the QPointer covers a list deleted before
  // then.
  if (!url.isEmpty() && image.isNull()) {
    QPointer<ConversationRows> self = this;
    NetImage::fetch(url, this, [self](const QImage&) {
      if (self) self->update();
    });
  }
  QPainterPath clip;
  clip.addRoundedRect(avatar, 12, 12);
  p.save();
  p.setClipPath(clip);
  if (!image.isNull()) {
    const QImage scaled = image.scaled(avatar.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    p.drawImage(avatar, scaled, QRectF(QPointF(0, 0), scaled.size()));
  } else {
    p.fillRect(avatar, withOpacity(colour, 0.16));
    p.setPen(colour);
    p.setFont(ZrText::display(48 * 0.38, {.weight = 700}).font());
    p.drawText(avatar, Qt::AlignCenter, ZrAvatar::letter(t.name));
  }
  p.restore();
  p.setPen(QPen(withOpacity(colour, 0.3), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(avatar.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (t.online) {
    p.setPen(QPen(argb(ZrColors::background), 2.5));
    p.setBrush(argb(ZrColors::up));
    p.drawEllipse(QPointF(avatar.right() - 3, avatar.bottom() - 3), 6, 6);
  }

  // Right column: time, then the unread badge, the receipt or nothing.
  const int right = box.width() - 16;
  const QFont timeFont = ZrText::mono(12).font();
  const QFontMetrics tm(timeFont);
  const int timeW = tm.horizontalAdvance(t.time);
  p.setFont(timeFont);
  p.setPen(argb(ZrColors::outline).lighter(130));
  p.drawText(QRect(right - timeW, box.top() + 14, timeW, 20), Qt::AlignRight | Qt::AlignVCenter, t.time);
  int columnW = timeW;
  const QRect lower(0, box.top() + 38, 0, 20);
  if (!t.unread.isEmpty()) {
    const QFont f = ZrText::mono(12, {.weight = 700}).font();
    // At least as wide as it is high, so a single digit sits in a round badge: a text 7 pixels
    // wide would give 19 and gets 20, one of 21 gives 33.
    const int w = std::max(20, QFontMetrics(f).horizontalAdvance(t.unread) + 12);
    const QRectF pill(right - w, lower.top(), w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(ZrColors::down, 0.25));
    p.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 12, 12);
    p.setBrush(QColor::fromRgba(ZrColors::down));
    p.drawRoundedRect(pill, 10, 10);
    p.setPen(Qt::white);
    p.setFont(f);
    p.drawText(pill, Qt::AlignCenter, t.unread);
    columnW = std::max(columnW, w);
  } else if (!t.receipt.isEmpty()) {
    const bool read = t.receipt == QLatin1String("read");
    p.setPen(QPen(read ? QColor::fromRgba(ZrColors::cyan) : argb(ZrColors::outline), 1.6, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    auto tick = [&p](double x, double y) {
      p.drawLine(QPointF(x, y + 5), QPointF(x + 3.5, y + 8.5));
      p.drawLine(QPointF(x + 3.5, y + 8.5), QPointF(x + 10, y + 1));
    };
    const double y = lower.top() + 4;
    // A tick is 10 pixels wide. A lone one starts 11 pixels before the edge; for "read" another
    // starts 5 pixels earlier, so the pair needs 16, and 18 are reserved to leave room for the
    // stroke.
    if (read) {
      tick(right - 16, y);
      tick(right - 11, y);
    } else {
      tick(right - 11, y);
    }
    columnW = std::max(columnW, 18);
  }

  // Middle column: the name row and the preview line.
  const int textLeft = left + avatarSize + 12;
  const int textRight = right - columnW - 12;
  int x = textLeft;
  const QFont nameFont = ZrText::sans({.size = 15, .weight = 600}).font();
  QFontMetrics nm(nameFont);
  // Room kept for the pin, the bell and the group pill, so that a long name is cut before they
  // are. In a row 360 wide with a 40 pixel right column the text runs from 76 to 292; pinned and
  // muted take 40 of those 216 and leave the name 176.
  int extras = 0;
  QFont pillFont = ZrText::mono(12, {.weight = 600}).font();
  const int pillW = t.groupPill.isEmpty() ? 0 : QFontMetrics(pillFont).horizontalAdvance(t.groupPill) + 12;
  if (c.pinned) extras += 20;
  if (c.muted) extras += 20;
  if (pillW) extras += pillW + 6;
  // A little slack: the advance is rounded, and a name that fits must not be cut.
  const int nameW = std::max(0, std::min(nm.horizontalAdvance(t.name) + 3, textRight - x - extras));
  p.setFont(nameFont);
  p.setPen(Qt::white);
  const QRect nameBox(x, box.top() + 12, nameW, 24);
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, nm.elidedText(t.name, Qt::ElideRight, nameW));
  x += nameW + 6;
  if (c.pinned) {
    HomeGlyph::paint(p, QStringLiteral("pin"), QRectF(x, box.top() + 16, 15, 15), argb(ZrColors::accentLight));
    x += 20;
  }
  if (c.muted) {
    HomeGlyph::paint(p, QStringLiteral("bell_off"), QRectF(x, box.top() + 16, 15, 15), argb(ZrColors::textSecondary));
    x += 20;
  }
  if (pillW) {
    const QColor blue = QColor::fromRgba(ZrColors::accentLight);
    const QRectF pill(x, box.top() + 15, pillW, 18);
    p.setPen(QPen(withOpacity(blue, 0.25), 1));
    p.setBrush(withOpacity(blue, 0.12));
    p.drawRoundedRect(pill, 4, 4);
    p.setPen(blue);
    p.setFont(pillFont);
    p.drawText(pill, Qt::AlignCenter, t.groupPill);
  }
  const QFont previewFont = ZrText::sans({.size = 12}).font();
  const QFontMetrics pm(previewFont);
  p.setFont(previewFont);
  int px = textLeft;
  const int lineTop = box.top() + 38;
  if (!t.prefix.isEmpty()) {
    // The prefix takes its width first, up to all the room there is, and the preview gets what
    // remains, possibly nothing.
    const int w = std::min(pm.horizontalAdvance(t.prefix) + 2, std::max(0, textRight - px));
    p.setPen(QColor::fromRgba(ZrColors::cyan));
    p.drawText(QRect(px, lineTop, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
               pm.elidedText(t.prefix, Qt::ElideRight, w));
    px += w;
  }
  const int previewW = std::max(0, textRight - px);
  QString preview = t.preview;
  preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
  p.setPen(argb(ZrColors::textSecondary));
  p.drawText(QRect(px, lineTop, previewW, 20), Qt::AlignLeft | Qt::AlignVCenter,
             pm.elidedText(preview, Qt::ElideRight, previewW));

  // The separator starts where the text starts.
  if (row < _list.size() - 1) {
    p.setPen(QPen(withOpacity(ZrColors::outlineVariant, 0.6), 1));
    p.drawLine(QPointF(textLeft, box.bottom() + 0.5), QPointF(box.width(), box.bottom() + 0.5));
  }
}

// Notes the row for whichever button is pressed, as the release compares against it; only the left
// button starts the hold timer.
void ConversationRows::mousePressEvent(QMouseEvent* e) {
  _held = false;
  _pressedRow = rowAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && _pressedRow >= 0) _hold.start();
}

// Acts only when press and release fall on the same row, so dragging to another row or off the
// list cancels the click. A left click opens the row unless the hold has already fired.
void ConversationRows::mouseReleaseEvent(QMouseEvent* e) {
  _hold.stop();
  const int row = rowAt(e->position().toPoint());
  if (row < 0 || row != _pressedRow) return;
  // A copy, because the callback may lead to setConversations, which replaces the list the row
  // came from.
  const Conversation c = _list[row];
  if (e->button() == Qt::RightButton) {
    if (onActions) onActions(c);
    return;
  }
  if (e->button() == Qt::LeftButton && !_held && onOpen) onOpen(c);
}

// Prefix and preview form one part, and empty parts are dropped so that no stray commas are read:
// a row without pill or unread count gives name, message and time.
QString ConversationRows::accessibleRowText(int row) const {
  const TileText t = tileText(row);
  const QString unread = t.unread.isEmpty() ? QString() : zr::tr(QStringLiteral("a11y_unread")).replace(QStringLiteral("{n}"), t.unread);
  QStringList parts{t.name, t.groupPill, t.prefix + t.preview, t.time, unread};
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

void ConversationRows::accessiblePressRow(int row) {
  if (row >= 0 && row < _list.size() && onOpen) onOpen(_list[row]);
}

}  // namespace zr
