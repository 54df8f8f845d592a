#include "platform/image_picker.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace zr {

const QString ImagePicker::kChannel = QStringLiteral("zr/file_selector");

QCoro::Task<std::optional<PickedImage>> ImagePicker::pickImage(int maxWidth, int maxHeight) {
  QVariantMap args;
  args.insert(QStringLiteral("source"), QStringLiteral("gallery"));
  args.insert(QStringLiteral("maxWidth"), maxWidth);
  args.insert(QStringLiteral("maxHeight"), maxHeight);
  const QVariant argument(args);
  const QString method = QStringLiteral("pickImage");
  MethodChannel channel(kChannel);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  const QVariantMap map = answer.toMap();
  const QString path = map.value(QStringLiteral("path")).toString();
  if (path.isEmpty()) co_return std::nullopt;
  co_return PickedImage{path, map.value(QStringLiteral("name")).toString()};
}

}  // namespace zr
