/*
 * Recognises an image by its leading signature bytes and derives a MIME type and a matching file
 * name from the short type word that imageTypeOf() returns.
 */
#include "core/media_type.h"

namespace zr {

QString imageTypeOf(const QByteArray& head) {
  if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) return QStringLiteral("png");
  if (head.startsWith(QByteArrayLiteral("\xff\xd8\xff"))) return QStringLiteral("jpeg");
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return QStringLiteral("gif");
  // Bytes 4 to 7 hold the RIFF chunk size, which varies, so the form name is compared at offset 8;
  // 12 bytes are needed to reach its end.
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return QStringLiteral("webp");
  if (head.startsWith("BM")) return QStringLiteral("bmp");
  return {};
}

QString imageMimeOf(const QString& type) {
  if (type.isEmpty()) return {};
  if (type == QLatin1String("png") || type == QLatin1String("jpeg") || type == QLatin1String("gif") ||
      type == QLatin1String("webp") || type == QLatin1String("bmp"))
    return QStringLiteral("image/") + type;
  return {};
}

QString nameForImageType(const QString& name, const QString& type) {
  if (type.isEmpty()) return name;
  const QString ext = type == QLatin1String("jpeg") ? QStringLiteral("jpg") : type;
  if (name.isEmpty()) return QStringLiteral("image.") + ext;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (suffix == ext || (type == QLatin1String("jpeg") && suffix == QLatin1String("jpeg"))) return name;
  // A leading dot starts a hidden name, not an extension: ".photo" becomes ".photo.png", while
  // "photo.PNG" with type "jpeg" becomes "photo.jpg".
  const QString base = dot <= 0 ? name : name.left(dot);
  return base + QLatin1Char('.') + ext;
}

}  // namespace zr
