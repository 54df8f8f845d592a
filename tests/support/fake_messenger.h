// A stateful stand-in for the back-end's messenger, served by a FakeBackend:
// users with session tokens, direct and group conversations, messages paged
// by "before_id", read marks, pins, mutes, delete or leave, friends and
// friend requests, online ids, members and roles, join requests, blocks and
// call records. It answers every request below "/api/chat/" (an exact script
// on the FakeBackend still wins, so a test can make one request fail) and
// serves the event sockets at "/api/chat/ws", routing events to each user's
// sockets by the token in the address.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class QWebSocket;

namespace zr::test {

class FakeBackend;
struct RecordedRequest;
struct Answer;

class FakeMessenger : public QObject {
  Q_OBJECT

 public:
  struct User {
    qint64 id = 0;
    QString username;
    QString nickname;
    QString token;
    QString avatarUrl;
  };

  explicit FakeMessenger(QObject* parent = nullptr);
  ~FakeMessenger() override;

  // Serves the back-end's "/api/chat/" requests and event sockets.
  void attach(FakeBackend& backend);
  // Every answer waits this long (a load still running while a test acts).
  int answerDelayMs = 0;

  // People. A user without a token can't log in but can take part.
  void addUser(qint64 id, const QString& username, const QString& nickname = {},
               const QString& token = {});
  const User* user(qint64 id) const;
  const User* userByToken(const QString& token) const;
  void makeFriends(qint64 a, qint64 b);
  void addFriendRequest(qint64 from, qint64 to);
  void setOnline(qint64 id, bool online);
  void block(qint64 blocker, qint64 blocked);
  // The user's id in the login answer's shape ("user" object).
  QJsonObject userJson(qint64 id) const;

  // Conversations; ids count up from 1.
  qint64 createDirect(qint64 a, qint64 b);
  qint64 createGroup(const QString& name, qint64 ownerId, const QList<qint64>& members);
  void setRole(qint64 conversationId, qint64 userId, const QString& role);
  void addJoinRequest(qint64 conversationId, qint64 userId);
  // Offers a conversation to a user as a message request (not listed).
  void addMessageRequest(qint64 userId, qint64 conversationId);
  bool hasConversation(qint64 conversationId) const;
  QList<qint64> membersOf(qint64 conversationId) const;

  // Stores a message and sends the "message" event to every member's
  // sockets (the sender's own too: other devices see it). Returns it.
  QJsonObject postMessage(qint64 conversationId, qint64 senderId, const QString& content,
                          const QString& msgType = QStringLiteral("text"),
                          const QString& fileUrl = {});
  // Stores a message without any event, at a given time (seeding).
  QJsonObject seedMessage(qint64 conversationId, qint64 senderId, const QString& content,
                          const QDateTime& createdAt, const QString& msgType = QStringLiteral("text"),
                          const QString& fileUrl = {});
  int messageCount(qint64 conversationId) const;
  // Takes a message back as its sender's recall does, without the time
  // limit, and tells the members' open sockets ("message_recalled").
  void recallMessage(qint64 conversationId, qint64 messageId);
  // Newest first, as the back-end lists them.
  QList<QJsonObject> messages(qint64 conversationId) const;
  void setReadMark(qint64 conversationId, qint64 userId, qint64 messageId);
  qint64 readMark(qint64 conversationId, qint64 userId) const;
  // Unread messages of a user in a conversation (others' messages above its mark).
  int unreadFor(qint64 conversationId, qint64 userId) const;
  bool pinned(qint64 conversationId, qint64 userId) const;
  bool muted(qint64 conversationId, qint64 userId) const;
  // Removes a member from a group and tells the remaining members and the
  // removed one ("member_removed").
  void removeMember(qint64 conversationId, qint64 userId);
  void addMember(qint64 conversationId, qint64 userId);

  // Call records, newest first; a missed received call stays unseen until
  // the user marks the calls seen.
  void addCall(qint64 userId, qint64 peerId, const QString& direction, const QString& status,
               int durationSec, const QDateTime& at);
  int unseenMissedCalls(qint64 userId) const;

  // Calls relayed between users' sockets. "call_invite" goes to the callee
  // with "from_user" {"id", "username"} (and "conversation_id" when given),
  // or back to the caller as {"type": "call_error", "reason": "not_friend"}
  // when they are not friends, or {"type": "call_unavailable"} when the
  // callee has no open socket; it makes a call record for both ("ringing",
  // then "answered", "rejected", "canceled" or "missed"). "call_accept",
  // "call_reject", "call_cancel", "call_end" and "call_signal" go to their
  // "to_user_id" with "from_user" {"id"} added.
  struct CallFrame {
    qint64 from = 0;
    QString text;  // exactly as received
    QJsonObject json() const;
  };
  // Every call frame received from a socket, in order.
  QList<CallFrame> callFrames;
  // The answer of GET "/api/chat/turn-servers".
  QJsonValue turnServers = QJsonObject{{QStringLiteral("servers"), QJsonArray()}};
  int turnServersStatus = 200;  // anything else: that status with an error body
  struct QualityReport {
    qint64 userId = 0;
    QString callId;  // decoded from the path
    QByteArray body;
  };
  QList<QualityReport> qualityReports;
  // Drops every "candidate" signal of a call until its second offer (the
  // first session never finds a path; a relay-only retry does).
  bool dropFirstSessionCandidates = false;
  // Presence as the demo shows it: a user with an open event socket is
  // online too (the only users a call can reach), besides setOnline().
  bool presenceFromSockets = false;
  int droppedCandidates = 0;
  // The status of a call's record ("" when there is none).
  QString callStatus(const QString& callId) const;
  // Friends, user search, message search and group administration (the
  // chat home, friends and group screens' writes).
  bool areFriends(qint64 a, qint64 b) const;
  bool hasFriendRequest(qint64 from, qint64 to) const;
  void setGroupSettings(qint64 conversationId, const QString& announcement, const QString& joinMode,
                        bool muteAll);
  QString announcement(qint64 conversationId) const;
  QString joinMode(qint64 conversationId) const;
  bool muteAll(qint64 conversationId) const;
  QString roleOf(qint64 conversationId, qint64 userId) const;
  // Minutes of the last mute of a member, 0 for none.
  int mutedMinutes(qint64 conversationId, qint64 userId) const;
  QString groupName(qint64 conversationId) const;
  int pendingJoinRequests(qint64 conversationId) const;
  int inviteLinksMade(qint64 conversationId) const;
  QList<qint64> messageRequestsOf(qint64 userId) const;
  void setAvatar(qint64 userId, const QString& avatarUrl);

  // Sends an event to every open event socket of a user.
  void pushTo(qint64 userId, const QJsonObject& event);
  int openSockets(qint64 userId) const;

  // Uploaded files, served without a token at the path the upload answered
  // ("/media/chat/<n>/<name>") with a content type from the name.
  struct Upload {
    QString name;
    QByteArray bytes;
    QByteArray contentType;
  };
  QHash<QString, Upload> uploads;
  // Stores a file as if uploaded and gives its path (seeding).
  QString storeUpload(const QString& name, const QByteArray& bytes);
  // Report bodies as received, oldest first.
  QList<QJsonObject> reports;
  // Stores a message with a voice duration or a reply (seeding), no event.
  QJsonObject seedRich(qint64 conversationId, qint64 senderId, const QJsonObject& fields,
                       const QDateTime& createdAt);
  bool blocked(qint64 blocker, qint64 blocked) const { return _blocks.value(blocker).contains(blocked); }
  bool friends(qint64 a, qint64 b) const;
  // A recall older than this is refused, as the back-end does.
  int recallWindowSec = 120;

 signals:
  void socketOpened(qint64 userId);
  void callFrameReceived(qint64 from, const QJsonObject& frame);

 private:
  struct Member {
    qint64 userId = 0;
    QString role = QStringLiteral("member");
  };
  struct Conv {
    qint64 id = 0;
    QString type;
    QString name;
    qint64 ownerId = 0;
    QList<Member> members;
    QList<QJsonObject> messages;  // oldest first
    QHash<qint64, qint64> readMarks;
    QSet<qint64> pinnedBy, mutedBy, hiddenFor;
    QList<qint64> joinRequests;
    // Group settings and administration.
    QString announcement;
    QString joinMode = QStringLiteral("open");
    bool muteAll = false;
    QHash<qint64, int> mutedMinutes;
    QList<QPair<qint64, qint64>> pendingJoins;  // (request id, user id)
    int inviteLinks = 0;
  };
  struct Call {
    qint64 peerId;
    QString direction, status;
    int durationSec;
    QDateTime at;
    bool seen;
    qint64 id;
    QString callId = {};
  };
  struct Relay {
    qint64 caller = 0, callee = 0;
    int offers = 0;
    QDateTime acceptedAt;
  };

  Answer handle(const RecordedRequest& request);
  // The social and group writes; none for a request they do not serve.
  std::optional<Answer> handleSocial(const User& me, const RecordedRequest& request,
                                     const QStringList& parts);
  std::optional<Answer> handleGroupAdmin(const User& me, const RecordedRequest& request, Conv& c,
                                         const QStringList& parts);
  QString relationOf(qint64 other, qint64 me) const;
  // The writes (sending, uploads, reactions, recalls, reports, blocks,
  // friends, groups); none when the request is not one of them.
  std::optional<Answer> handleWrite(const User& me, const RecordedRequest& request,
                                    const QStringList& parts);
  // A stored message as one user sees it (its reactions marked "mine").
  QJsonObject messageFor(const QJsonObject& stored, qint64 me) const;
  void pushToMembers(qint64 conversationId, const QJsonObject& event);
  QHash<qint64, QList<QPair<QString, QList<qint64>>>> _reactions;  // by message id
  int _nextUpload = 1;
  Answer handleConversation(const User& me, const RecordedRequest& request,
                            const QStringList& parts);
  QJsonObject conversationJson(const Conv& c, qint64 me) const;
  QJsonObject chatUserJson(qint64 id, qint64 me) const;
  QJsonObject messageJson(qint64 id, const Conv& c, qint64 senderId, const QString& content,
                          const QString& type, const QString& fileUrl, const QDateTime& at);
  Conv* conv(qint64 id);
  const Conv* conv(qint64 id) const;
  const Member* memberOf(const Conv& c, qint64 userId) const;
  void adopt(QWebSocket* socket, const QString& token);
  void relayCall(qint64 from, const QString& text);
  void setCallStatus(const QString& callId, const QString& status);

  QHash<qint64, User> _users;
  QList<qint64> _userOrder;
  QSet<QPair<qint64, qint64>> _friends;    // (smaller, larger)
  QList<QPair<qint64, qint64>> _requests;  // (from, to)
  QSet<qint64> _online;
  QHash<qint64, QList<qint64>> _blocks;
  QHash<qint64, QList<qint64>> _messageRequests;
  QList<Conv> _convs;
  QHash<qint64, QList<Call>> _calls;
  QHash<QString, Relay> _relays;
  QHash<qint64, QList<QPointer<QWebSocket>>> _sockets;
  qint64 _nextConv = 1;
  qint64 _nextMessage = 1;
  qint64 _nextCall = 1;
  qint64 _nextJoin = 1;
};

}  // namespace zr::test
