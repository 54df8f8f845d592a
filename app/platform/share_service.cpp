/*
 * Packs a file path or a text into a map, sends it over the share channel and returns the
 * plug-in's answer as text. Channel errors reach the awaiting caller as exceptions.
 */
#include "platform/share_service.h"

#include "core/file_name.h"
#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

QCoro::Task<QString> ShareService::shareFile(QString path, QString suggestedName) {
  QVariantMap args;
  args.insert(QStringLiteral("path"), path);
  // Only the suggested name is adjusted; the path goes out unchanged, since it must still find the
  // file to share.
  args.insert(QStringLiteral("name"), safeFileName(suggestedName, FileNameRule::shared()));
  const QVariant argument(args);
  const QString method = QStringLiteral("shareFile");
  const MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  co_return answer.toString();
}

QCoro::Task<QString> ShareService::shareText(QString text) {
  QVariantMap args;
  args.insert(QStringLiteral("text"), text);
  const QVariant argument(args);
  const QString method = QStringLiteral("shareText");
  const MethodChannel channel(channelName);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  co_return answer.toString();
}

}  // namespace zr
