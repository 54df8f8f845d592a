// The chat client: operations below "/api/chat" with the session token, and
// the three badge counters. Models read the back-end's JSON leniently: a
// missing or wrongly typed value gives its default.
#pragma once

#include "core/int_notifier.h"
#include "core/json_writer.h"
#include "services/chat/chat_models.h"
#include "services/net/list_limit.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace zr {

struct FriendRequest {
  qint64 id = 0;
  QString username;

  static FriendRequest fromJson(const QJsonObject& json);
};

struct FriendRequests {
  QList<FriendRequest> incoming;
  QList<FriendRequest> outgoing;

  // A missing list, or an answer that is not an object, gives empty lists.
  static FriendRequests fromJson(const QJsonValue& json);
};

class ChatApi {
 public:
  // Badge counters, 0 at start; they notify only on a real change.
  // Sum of unread messages over all conversations.
  static IntNotifier& unreadCount();
  // Pending incoming friend requests.
  static IntNotifier& friendRequestCount();
  // Missed calls not yet seen.
  static IntNotifier& missedCalls();

  // GET /api/chat/friends/requests; sets friendRequestCount to the number of
  // incoming requests. Failures reach the caller and leave the count alone.
  static QCoro::Task<FriendRequests> friendRequests();

  // Reads and actions of the chat screens. Failures (ApiException, network,
  // time-out) reach the caller unless said otherwise.
  // The conversations in the server's order; sets unreadCount to their sum.
  static QCoro::Task<QList<Conversation>> conversations();
  // Conversations waiting for the user's acceptance.
  static QCoro::Task<QList<Conversation>> messageRequests();
  static constexpr int kPageSize = 50;
  // The newest page, or the page before `beforeId`, in the server's order.
  // One page: at most kPageSize messages, however many the answer held (the
  // older ones are the next page's).
  static QCoro::Task<QList<ChatMessage>> messages(qint64 conversationId,
                                                  std::optional<qint64> beforeId = std::nullopt);
  static QCoro::Task<QJsonObject> markRead(qint64 conversationId, qint64 messageId);
  // The other party's read mark, none when the answer has none.
  static QCoro::Task<std::optional<qint64>> peerReadState(qint64 conversationId);
  // Deletes a direct conversation, or leaves a group.
  static QCoro::Task<QJsonObject> deleteConversation(qint64 conversationId);
  // The answer's "muted" / "pinned" is the new state.
  static QCoro::Task<QJsonObject> toggleMute(qint64 conversationId);
  static QCoro::Task<QJsonObject> togglePin(qint64 conversationId);
  static QCoro::Task<QList<GroupMember>> members(qint64 conversationId);
  // The request objects as received.
  static QCoro::Task<QJsonArray> joinRequests(qint64 conversationId);
  // At most kMaxListRows friends (services/net/list_limit.h).
  static QCoro::Task<QList<ChatUser>> friends();
  // The same, with how many the answer held.
  static QCoro::Task<KeptItems<ChatUser>> friendsKept();
  // The ids in "online_ids"; never fails (any error gives the empty set).
  static QCoro::Task<QSet<qint64>> friendsOnline();
  // Strict: one bad item fails the whole list (DecodeException).
  static QCoro::Task<QList<BlockedUser>> blockedUsers();
  static QCoro::Task<QJsonObject> unblockUser(qint64 userId);

  // Writes of the messenger screens: one request each, nothing cached or
  // retried. Identifiers go into paths in decimal and into bodies as numbers.
  // Messages.
  static QCoro::Task<ChatMessage> sendMessage(qint64 conversationId, QString content,
                                              std::optional<qint64> replyToId,
                                              std::optional<QString> msgType = std::nullopt,
                                              std::optional<QString> fileUrl = std::nullopt,
                                              std::optional<qint64> duration = std::nullopt);
  // A multipart POST of one "file" part; the stored file's path. Its own
  // request: only the bearer header, a 60-second limit on sending and the
  // answer's head, no log-out on 401.
  static constexpr int kUploadTimeoutMs = 60000;
  static QCoro::Task<QString> uploadFile(QByteArray bytes, QString fileName);
  static QCoro::Task<QList<Reaction>> toggleReaction(qint64 messageId, QString emoji);
  static QCoro::Task<QJsonObject> recallMessage(qint64 messageId);
  static QCoro::Task<QJsonArray> searchMessages(QString query);
  // Message requests.
  static QCoro::Task<QJsonObject> acceptRequest(qint64 conversationId);
  static QCoro::Task<QJsonObject> rejectRequest(qint64 conversationId);
  // Reports and blocks.
  static QCoro::Task<QJsonObject> report(qint64 conversationId, QString reason, qint64 targetUserId,
                                         std::optional<qint64> messageId = std::nullopt);
  static QCoro::Task<QJsonObject> blockUser(qint64 userId);
  // Friends and users.
  static QCoro::Task<QJsonObject> sendFriendRequest(qint64 userId);
  static QCoro::Task<QJsonObject> acceptFriend(qint64 fromUserId);
  static QCoro::Task<QJsonObject> rejectFriend(qint64 fromUserId);
  static QCoro::Task<QJsonObject> deleteFriend(qint64 userId);
  static QCoro::Task<QList<ChatUser>> searchUsers(QString query);
  static QCoro::Task<Conversation> openDirect(qint64 otherUserId);
  // Groups.
  static QCoro::Task<Conversation> createGroup(QString name, QList<qint64> memberIds);
  static QCoro::Task<Conversation> renameConversation(qint64 conversationId, QString name);
  static QCoro::Task<QJsonObject> updateGroup(qint64 conversationId, OrderedJson fields);
  static QCoro::Task<QJsonObject> dissolveGroup(qint64 conversationId);
  static QCoro::Task<QJsonObject> transferGroup(qint64 conversationId, qint64 userId);
  static QCoro::Task<QJsonObject> createInviteLink(qint64 conversationId);
  // The new member count ("member_count", 0 when absent; a value that is
  // neither a number nor null fails with DecodeException).
  static QCoro::Task<int> addGroupMember(qint64 conversationId, qint64 userId);
  static QCoro::Task<QJsonObject> removeMember(qint64 conversationId, qint64 userId);
  static QCoro::Task<QJsonObject> setMemberRole(qint64 conversationId, qint64 userId, QString role);
  static QCoro::Task<QJsonObject> muteMember(qint64 conversationId, qint64 userId, int minutes);
  static QCoro::Task<QJsonObject> decideJoinRequest(qint64 conversationId, qint64 requestId,
                                                    QString action);

  // Sums the conversations' unread counts into unreadCount.
  static void _syncUnread(const QList<Conversation>& list);
  // "/api/chat/conversations/<id>".
  static QString _conversationPath(qint64 conversationId);

  // The session token, empty while logged out.
  static QString _token();
};

// The call records and the missed-call count (ChatApi::missedCalls).
class CallApi {
 public:
  static constexpr int kLimit = 50;
  // The latest 50 calls in the server's order (an answer holding more is cut
  // to 50; `total` says how many it held); an item that is not an object, or
  // whose "peer" is not an object, fails the whole read.
  static QCoro::Task<KeptItems<CallRecord>> calls();
  // Marks the calls seen and sets missedCalls to 0; never fails.
  static QCoro::Task<void> markCallsSeen();
  // Reads the count of unseen missed calls into missedCalls and gives it;
  // on any failure the counter stays and its value is given.
  static QCoro::Task<int> callsUnread();
};

}  // namespace zr
