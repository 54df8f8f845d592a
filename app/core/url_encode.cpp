#include "core/url_encode.h"

#include <QUrl>

namespace zr {

QString enc(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString encComponent(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value, "!'()*"));
}

QString onBase(const QString& base, const QString& address) {
  QUrl url(base, QUrl::StrictMode);
  QString path = address;
  const qsizetype hash = path.indexOf(QLatin1Char('#'));
  if (hash >= 0) path.truncate(hash);
  QString query;
  const qsizetype question = path.indexOf(QLatin1Char('?'));
  if (question >= 0) {
    query = path.mid(question + 1);
    path.truncate(question);
  }
  QString full = url.path(QUrl::FullyEncoded) + path;
  if (!full.startsWith(QLatin1Char('/'))) full.prepend(QLatin1Char('/'));
  url.setPath(full, QUrl::TolerantMode);
  url.setQuery(question >= 0 ? query : QString(), QUrl::TolerantMode);
  url.setFragment(QString());
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace zr
