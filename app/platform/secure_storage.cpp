/*
 * Each operation sends the key in a map over the channel and suspends until the plug-in answers.
 * Nothing is cached here, so each read asks the plug-in again, and channel exceptions pass to the
 * awaiting caller.
 */
#include "platform/secure_storage.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

const QString SecureStorage::kChannel = QStringLiteral("zr/secure_storage");

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) {
  const MethodChannel channel(kChannel);
  QVariantMap args;
  args.insert(QStringLiteral("key"), key);
  const QString method = QStringLiteral("read");
  const QVariant value = co_await channel.invokeMethod(method, args);
  // An invalid or null answer means no value, which keeps an absent key apart from a stored empty
  // text.
  if (!value.isValid() || value.isNull()) co_return std::nullopt;
  co_return value.toString();
}

QCoro::Task<void> SecureStorage::write(QString key, QString value) {
  const MethodChannel channel(kChannel);
  QVariantMap args;
  args.insert(QStringLiteral("key"), key);
  args.insert(QStringLiteral("value"), value);
  const QString method = QStringLiteral("write");
  co_await channel.invokeMethod(method, args);
}

QCoro::Task<void> SecureStorage::remove(QString key) {
  const MethodChannel channel(kChannel);
  QVariantMap args;
  args.insert(QStringLiteral("key"), key);
  // The channel's name is "delete", a word C++ reserves and no method can bear.
  const QString method = QStringLiteral("delete");
  co_await channel.invokeMethod(method, args);
}

}  // namespace zr
