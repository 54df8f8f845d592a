// Channel "zr/file_selector": the image picker.
//
// "pickImage" {"source", "maxWidth", "maxHeight"} opens a file dialog for one
// image and answers null when nothing was chosen, else {"path", "name"}. An
// image larger than the bound is scaled down (aspect kept) into a temporary
// file of the same format; a smaller one is handed over as it is.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariantMap>

namespace {

QString scaledCopy(const QString& path, int maxW, int maxH) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  const bool tooLarge = size.isValid() && ((maxW > 0 && size.width() > maxW) ||
                                           (maxH > 0 && size.height() > maxH));
  if (!tooLarge) return path;
  QImage image = reader.read();
  if (image.isNull()) return path;
  const QSize bound(maxW > 0 ? maxW : image.width(), maxH > 0 ? maxH : image.height());
  image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QString suffix = QFileInfo(path).suffix();
  QTemporaryFile out(QDir::tempPath() + QStringLiteral("/zr_pick_XXXXXX.") +
                     (suffix.isEmpty() ? QStringLiteral("png") : suffix));
  out.setAutoRemove(false);
  if (!out.open()) return path;
  const QByteArray format = QImageReader::imageFormat(path);
  if (!image.save(&out, format.isEmpty() ? "PNG" : format.constData())) return path;
  return out.fileName();
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrFileSelectorPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/file_selector"))
      .setMethodCallHandler([registrar](const zr::MethodCall& call, zr::MethodResult result) {
        if (call.method != QLatin1String("pickImage")) {
          result.notImplemented();
          return;
        }
        const QVariantMap args = call.arguments.toMap();
        const int maxW = args.value(QStringLiteral("maxWidth")).toInt();
        const int maxH = args.value(QStringLiteral("maxHeight")).toInt();
        QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString path = QFileDialog::getOpenFileName(
            registrar->view(), QString(), start,
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
        if (path.isEmpty()) {
          result.success();
          return;
        }
        QVariantMap answer;
        answer.insert(QStringLiteral("path"), scaledCopy(path, maxW, maxH));
        answer.insert(QStringLiteral("name"), QFileInfo(path).fileName());
        result.success(answer);
      });
}
