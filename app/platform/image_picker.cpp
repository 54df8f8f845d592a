/*
 * Sends pick requests to the platform's picker and converts the answers to paths with names. Each
 * request builds its argument map, goes through one helper and has its answer read by fromAnswer.
 * The caller owns the outcome: after reading the bytes it passes the picked file to release, which
 * deletes the picker's own copies.
 */
#include "platform/image_picker.h"

#include "engine/method_channel.h"

#include <QFile>
#include <QVariantList>
#include <QVariantMap>

namespace zr {

const QString ImagePicker::kChannel = QStringLiteral("zr/file_selector");

namespace {

QString sourceName(PickSource source) {
  return source == PickSource::Camera ? QStringLiteral("camera") : QStringLiteral("gallery");
}

std::optional<PickedImage> fromAnswer(const QVariant& answer) {
  const QVariantMap map = answer.toMap();
  const QString path = map.value(QStringLiteral("path")).toString();
  // A null answer turns into an empty map and so ends here too, as nothing picked.
  if (path.isEmpty()) return std::nullopt;
  return PickedImage{path, map.value(QStringLiteral("name")).toString(),
                     map.value(QStringLiteral("temporary")).toBool()};
}

QCoro::Task<QVariant> callPicker(QString method, QVariantMap args) {
  const QVariant argument(args);
  const MethodChannel channel(ImagePicker::kChannel);
  const QVariant answer = co_await channel.invokeMethod(method, argument);
  co_return answer;
}

}  // namespace

QCoro::Task<std::optional<PickedImage>> ImagePicker::pickImage(int maxWidth, int maxHeight) {
  QVariantMap args;
  // No quality is sent from this overload, so the picked format is kept.
  args.insert(QStringLiteral("source"), QStringLiteral("gallery"));
  args.insert(QStringLiteral("maxWidth"), maxWidth);
  args.insert(QStringLiteral("maxHeight"), maxHeight);
  const QString method = QStringLiteral("pickImage");
  const QVariant answer = co_await callPicker(method, args);
  co_return fromAnswer(answer);
}

QCoro::Task<std::optional<PickedImage>> ImagePicker::pickImage(PickSource source, int maxWidth,
                                                               int quality) {
  QVariantMap args;
  args.insert(QStringLiteral("source"), sourceName(source));
  args.insert(QStringLiteral("maxWidth"), maxWidth);
  // A height of 0 leaves that side free: with maxWidth 1000, a picture of 4000 x 3000 comes back
  // as 1000 x 750.
  args.insert(QStringLiteral("maxHeight"), 0);
  args.insert(QStringLiteral("quality"), quality);
  const QString method = QStringLiteral("pickImage");
  const QVariant answer = co_await callPicker(method, args);
  co_return fromAnswer(answer);
}

QCoro::Task<QList<PickedImage>> ImagePicker::pickImages(int maxWidth, int quality, int limit) {
  QVariantMap args;
  args.insert(QStringLiteral("maxWidth"), maxWidth);
  args.insert(QStringLiteral("maxHeight"), 0);
  args.insert(QStringLiteral("quality"), quality);
  args.insert(QStringLiteral("limit"), limit);
  const QString method = QStringLiteral("pickImages");
  const QVariant answer = co_await callPicker(method, args);
  QList<PickedImage> images;
  // An answer that is no list counts as empty, and entries without a path are skipped, so the
  // result can be shorter than the answer.
  for (const QVariant& item : answer.toList())
    if (auto image = fromAnswer(item)) images.append(*image);
  co_return images;
}

QCoro::Task<std::optional<PickedMedia>> ImagePicker::pickVideo(PickSource source) {
  QVariantMap args;
  // No bounds or quality go along, as they apply to images.
  args.insert(QStringLiteral("source"), sourceName(source));
  const QString method = QStringLiteral("pickVideo");
  const QVariant answer = co_await callPicker(method, args);
  co_return fromAnswer(answer);
}

void ImagePicker::release(const PickedImage& picked) {
  // The result of the removal is ignored, so a file that is already gone causes no error.
  if (picked.temporary && !picked.path.isEmpty()) QFile::remove(picked.path);
}

}  // namespace zr
