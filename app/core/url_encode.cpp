#include "core/url_encode.h"

#include <QUrl>

namespace zr {

QString enc(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString encComponent(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value, "!'()*"));
}

}  // namespace zr
