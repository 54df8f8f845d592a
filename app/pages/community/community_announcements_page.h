// The operator's announcements to the community, newest as the back-end
// orders them.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

namespace zr {

class CmBody;
class PullRefreshList;

class CommunityAnnouncementsPage : public QWidget {
  Q_OBJECT
 public:
  explicit CommunityAnnouncementsPage(QWidget* parent = nullptr);
  const QJsonArray& announcements() const { return _announcements; }
  bool loading() const { return _loading; }
  // The list while it shows announcements; null otherwise.
  PullRefreshList* list() const;

  QCoro::Task<void> _load();

 private:
  void redraw();

  QJsonArray _announcements;
  bool _loading = true;
  CmBody* _body = nullptr;
  QPointer<PullRefreshList> _list;
};

void registerCommunityAnnouncementsPage();

}  // namespace zr
