/*
 * Turns text into percent-encoded URL pieces and puts a server path on a base address. Both kinds
 * of work end in plain ASCII text that can go straight into a request.
 */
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
  // The fragment is cut before the query is looked for, so a "?" behind the "#" is not taken for a
  // query.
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

namespace zr {

QString encQueryPlus(const QString& value) {
  static const char hex[] = "0123456789ABCDEF";
  const QByteArray bytes = value.toUtf8();
  QString out;
  // Three characters per byte is the longest case, "%XX".
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    // As a signed char, a byte above 0x7F would index hex with a negative number.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += QLatin1Char(char(c));
    } else if (c == ' ') {
      out += QLatin1Char('+');
    } else {
      out += QLatin1Char('%');
      // High half first: byte 0x2F gives "%2F".
      out += QLatin1Char(hex[c >> 4]);
      out += QLatin1Char(hex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace zr
