// The group-creation screen: a name and at least one friend, picked from the
// user's friends; it closes with the new group's conversation.
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zr {

class ZrLabel;

class GroupCreatePage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit GroupCreatePage(QWidget* parent = nullptr);

  const QList<ChatUser>& friends() const { return _friends; }
  bool loading() const { return _loading; }
  bool creating() const { return _creating; }
  // The selected ids in the order they were selected.
  const QList<qint64>& selected() const { return _selected; }
  QLineEdit* nameField() const { return _name; }
  QPushButton* createButton() const { return _createButton; }

 private:
  QCoro::Task<void> _load();
 public:
  void toggle(qint64 id);
 private:
  QCoro::Task<void> _create();

 signals:
  void rebuilt();

 private:
  void rebuild();
  void _buildList();
  void _refreshButton();
  void popScreenWith(const Conversation& created);

  QList<ChatUser> _friends;
  bool _loading = true;
  bool _creating = false;
  QList<qint64> _selected;
  QLineEdit* _name = nullptr;
  QPushButton* _createButton = nullptr;
  QWidget* _createSpinner = nullptr;
  ZrLabel* _count = nullptr;
  QVBoxLayout* _rows = nullptr;
};

}  // namespace zr
