// What the message list's layout and painting share: laid-out texts and a few measures.
#pragma once

#include "pages/chat/message_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"

#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace zr {

namespace message_rows {

inline const ZrTextStyle& smallSecondary() {
  static const ZrTextStyle s = ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12});
  return s;
}

// Seconds of a voice message as shown: 1 when unknown, within 1..60.
inline int shownVoiceSeconds(std::optional<qint64> duration) {
  const qint64 s = duration.value_or(1);
  return static_cast<int>(std::clamp<qint64>(s, 1, 60));
}

inline QString fmtDuration(qint64 seconds) {
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The largest bubble: 72 % of the window, within the list's room.
inline int maxBubbleWidth(int windowWidth, int listWidth) {
  const int room = listWidth - 2 * (MessageListView::kSide + MessageListView::kAvatar + MessageListView::kGap);
  return std::max(120, std::min(static_cast<int>(windowWidth * 0.72), room));
}

}  // namespace message_rows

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

}  // namespace zr
