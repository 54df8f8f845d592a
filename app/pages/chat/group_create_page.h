// The group-creation screen's state: the friends to pick members from.
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace zr {

class GroupCreatePage : public QWidget {
  Q_OBJECT

 public:
  explicit GroupCreatePage(QWidget* parent = nullptr);

  const QList<ChatUser>& friends() const { return _friends; }
  bool loading() const { return _loading; }
  bool creating() const { return _creating; }
  const QSet<qint64>& selected() const { return _selected; }

  QCoro::Task<void> _load();

 signals:
  void rebuilt();

 private:
  void rebuild();

  QList<ChatUser> _friends;
  bool _loading = true;
  bool _creating = false;
  QSet<qint64> _selected;
  QVBoxLayout* _rows = nullptr;
};

}  // namespace zr
