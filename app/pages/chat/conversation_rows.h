// The chat home's conversation list, painted row by row.
#pragma once

#include "core/clock.h"
#include "services/chat/chat_models.h"
#include "ui/zr_accessible.h"
#include "ui/zr_row_keys.h"

#include <QList>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace zr {

// The conversation tiles of the list, painted row by row: only the rows in
// view are drawn, so a list of thousands filters and reorders at once. Tab
// reaches the list; the arrows, Home and End move the keyboard's row, Return
// or Space opens it and the menu key (or Shift+F10) offers its actions, as a
// long press does.
class ConversationRows : public QWidget, public ZrAccessibleRows {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 72;

  explicit ConversationRows(QWidget* parent = nullptr);
  void setConversations(QList<Conversation> list, const QSet<qint64>& online);
  const QList<Conversation>& shown() const { return _list; }
  // The row under a point, -1 for none.
  int rowAt(const QPoint& at) const;
  // What a tile shows, for checks and the accessible text.
  struct TileText {
    QString name, groupPill, prefix, preview, time, unread;
    QString receipt;  // "read", "sent" or ""
    bool online = false;
  };
  TileText tileText(int row) const;
  // The clock the tiles' time labels read "now" from (the system clock by default).
  void setClock(Clock clock) { _clock = std::move(clock); }

  // Each row reads as its name, group size, last message, time and unread count.
  int accessibleRowCount() const override { return int(_list.size()); }
  QString accessibleRowText(int row) const override;
  QRect accessibleRowRect(int row) const override { return QRect(0, row * kRowHeight, width(), kRowHeight); }
  void accessiblePressRow(int row) override;
  int accessibleFocusedRow() const override { return _keys.focusedRow(); }

  // The keyboard's row (-1 before the list is first focused); it stays on
  // its conversation when the list is filtered or reordered.
  int currentRow() const { return _keys.current(); }
  void setCurrentRow(int row) { _keys.setCurrent(row); }

  std::function<void(const Conversation&)> onOpen;
  std::function<void(const Conversation&)> onActions;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void paintRow(QPainter& p, int row, const QRect& box);

  Clock _clock;
  QList<Conversation> _list;
  QSet<qint64> _online;
  QTimer _hold;
  int _pressedRow = -1;
  bool _held = false;
  ZrRowKeys _keys{this, this};
};

}  // namespace zr
