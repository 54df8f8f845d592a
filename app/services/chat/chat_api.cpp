#include "services/chat/chat_api.h"

#include "core/json_number.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"

#include <QJsonArray>

#include <cmath>

namespace zr {

qint64 _asInt(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Double:
      // Not finite or outside qint64: missing.
      return truncToInt64(value.toDouble()).value_or(0);
    case QJsonValue::String: {
      bool ok = false;
      const qint64 v = value.toString().trimmed().toLongLong(&ok, 10);
      return ok ? v : 0;
    }
    default:
      return 0;
  }
}

FriendRequest FriendRequest::fromJson(const QJsonObject& json) {
  FriendRequest r;
  r.id = _asInt(json.value(QStringLiteral("id")));
  const QJsonValue name = json.value(QStringLiteral("username"));
  if (!name.isNull() && !name.isUndefined()) r.username = jsonValueText(name);
  return r;
}

FriendRequests FriendRequests::fromJson(const QJsonValue& json) {
  FriendRequests out;
  const QJsonObject obj = json.toObject();
  auto readList = [&obj](const QString& key) {
    QList<FriendRequest> list;
    for (const QJsonValue& item : obj.value(key).toArray())
      list << FriendRequest::fromJson(item.toObject());
    return list;
  };
  out.incoming = readList(QStringLiteral("incoming"));
  out.outgoing = readList(QStringLiteral("outgoing"));
  return out;
}

IntNotifier& ChatApi::unreadCount() {
  static IntNotifier* n = new IntNotifier;
  return *n;
}

IntNotifier& ChatApi::friendRequestCount() {
  static IntNotifier* n = new IntNotifier;
  return *n;
}

IntNotifier& ChatApi::missedCalls() {
  static IntNotifier* n = new IntNotifier;
  return *n;
}

QString ChatApi::_token() { return AuthStore::instance().token().value_or(QString()); }

QCoro::Task<FriendRequests> ChatApi::friendRequests() {
  const QString path = QStringLiteral("/api/chat/friends/requests");
  const QString token = _token();
  const QJsonObject answer = co_await ZrApi::get(path, token);
  const FriendRequests requests = FriendRequests::fromJson(answer);
  friendRequestCount().setValue(static_cast<int>(requests.incoming.size()));
  co_return requests;
}

}  // namespace zr
