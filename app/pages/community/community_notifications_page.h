// The user's latest community notifications: read and unread rows, one tap
// marks a row and opens the post or person it is about, and "mark all
// read" marks the rest.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace zr {

class CmBody;
class PullRefreshList;

class CommunityNotificationsPage : public QWidget {
  Q_OBJECT
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  explicit CommunityNotificationsPage(QWidget* parent = nullptr);
  const QJsonArray& items() const { return _items; }
  bool loading() const { return _loading; }
  QPushButton* markAllButton() const { return _markAllButton; }
  PullRefreshList* list() const;

 private:
  // The glyph of a notification type.
  static QString _icon(const QString& type);

  QCoro::Task<void> _load();
  // Marks the row (when unread), then opens what it is about.
  QCoro::Task<void> _open(int index);
  QCoro::Task<void> _markOne(qint64 id);
  QCoro::Task<void> _markAll();

 private:
  void redraw();
  QWidget* _row(int index);

  QJsonArray _items;
  bool _loading = true;
  CmBody* _body = nullptr;
  QPointer<PullRefreshList> _list;
  QPushButton* _markAllButton = nullptr;
};

void registerCommunityNotificationsPage();

}  // namespace zr
