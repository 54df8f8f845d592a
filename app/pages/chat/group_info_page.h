// The group information screen: the group's name, announcement and members,
// with what the user's role allows: adding friends (everyone), muting and
// removing members (admins and the owner), promoting, demoting and renaming
// (the owner), the group settings, join requests and invite link (admins),
// and the transfer and dissolution of the group (the owner).
#pragma once

#include "services/chat/chat_api.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace zr {

// Tells the screens that hold a conversation that its group settings were
// saved, so that what they pass on next starts from the saved values.
class GroupSettingsSaved : public QObject {
  Q_OBJECT

 public:
  static GroupSettingsSaved& instance();
  void raise(const Conversation& conversation) { emit saved(conversation); }

 signals:
  // The conversation with its saved announcement, join mode and mute-all.
  void saved(const zr::Conversation& conversation);

 private:
  GroupSettingsSaved() = default;
};

class GroupInfoPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  static constexpr int kColumns = 5;
  static constexpr int kNameLimit = 30;
  static constexpr int kAnnouncementLimit = 500;

  explicit GroupInfoPage(Conversation conversation, QWidget* parent = nullptr);

  const Conversation& conversation() const { return _conversation; }
  const QList<GroupMember>& members() const { return _members; }
  const QJsonArray& joinRequests() const { return _joinRequests; }
  bool loading() const { return _loading; }
  bool error() const { return _error; }
  const QString& name() const { return _name; }
  // The settings dialog is open or its save is under way.
  bool savingSettings() const { return _savingSettings; }

 private:
  QCoro::Task<void> _load();
  QCoro::Task<void> _loadJoinRequests();
  // Some member has the user's id and the role "owner" or "admin".
  bool _isAdmin() const;
  // Some member has the user's id and the role "owner".
  bool _isOwner() const;
 public:
  // The removal badge shows on this member's cell.
  bool canRemove(const GroupMember& member) const;
  // A long press on this member's cell opens the member menu.
  bool canOpenMenu(const GroupMember& member) const;
  // The member menu's entries for a member, in order: "mute_10", "mute_60",
  // "promote" or "demote", "remove"; empty when the menu does not open.
  QStringList menuEntries(const GroupMember& member) const;
  // The app bar menu's entries: "invite_link", then "transfer" and "dissolve".
  QStringList barMenuEntries() const;
  // A join request's name: the user's nickname, else its user name; "用户"
  // without a user.
  static QString joinRequestName(const QJsonValue& request);

 private:
  QCoro::Task<void> _memberMenu(GroupMember member);
  QCoro::Task<void> _memberAction(GroupMember member, QString entry);
  QCoro::Task<void> _confirmRemove(GroupMember member);
  QCoro::Task<void> _addMember();
  QCoro::Task<void> _editName();
  QCoro::Task<void> _groupSettings();
  QCoro::Task<void> _decideJoinRequest(qint64 requestId, QString action);
  QCoro::Task<void> _barMenu();
  QCoro::Task<void> _showInviteLink();
  QCoro::Task<void> _transferOwner();
  QCoro::Task<void> _dissolve();

 signals:
  void rebuilt();

 private:
  void rebuild();
  void _buildBarActions();
  QWidget* _nameCard();
  QWidget* _joinRequestCard();
  QWidget* _memberGrid();
  QWidget* _memberCell(const GroupMember& member);
  QWidget* _addCell();

  Conversation _conversation;
  QList<GroupMember> _members;
  bool _loading = true;
  bool _error = false;
  bool _savingSettings = false;
  QString _name;
  QJsonArray _joinRequests;
  QWidget* _barActions = nullptr;
  QVBoxLayout* _rows = nullptr;
};

void registerGroupInfoPage();

}  // namespace zr
