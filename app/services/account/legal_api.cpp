/*
 * Downloads one legal page with a plain GET and turns its bytes into text. The request coroutine
 * waits for the reply, accepts nothing but an error-free 200, then hands body and content type to
 * the decoding step, which touches no network and can run alone.
 */
#include "services/account/legal_api.h"

#include "core/settings.h"
#include "core/url_encode.h"
#include "services/net/http.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringConverter>

namespace zr {

namespace {

// The charset the content type names, or "" when it names none.
QByteArray charsetOf(const QByteArray& contentType) {
  // The quotes are optional and the name ends at a quote, a semicolon or white space: text/html;
  // charset="gbk" gives gbk.
  static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(contentType));
  return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

}  // namespace

std::optional<QString> LegalApi::decodeBody(const QByteArray& body, const QByteArray& contentType) {
  const QByteArray charset = charsetOf(contentType);
  if (charset.isEmpty()) return QString::fromLatin1(body);
  // Stateless makes a multi-byte character cut off at the end of the body count as an error
  // instead of being held back for a next call.
  QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(body);
  // The error flag means something only after the conversion above has run.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QCoro::Task<std::optional<QString>> LegalApi::fetch(QString name) {
  const QUrl url(Settings::backendBaseUrl() + QStringLiteral("/api/legal/") + encComponent(name));
  QNetworkRequest request(url);
  QNetworkReply* reply = http().get(request);
  co_await reply;
  // Released on the next turn of the event loop, never inside its own
  // finished signal.
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status != 200) co_return std::nullopt;
  co_return decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
}

}  // namespace zr
