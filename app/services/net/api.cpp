#include "services/net/api.h"
#include "services/net/list_limit.h"

#include "core/format.h"
#include "core/settings.h"
#include "core/tr.h"
#include "services/net/http.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zr {

ApiException::ApiException(int status, QString msg, std::optional<QJsonObject> d)
    : statusCode(status), message(std::move(msg)), detail(std::move(d)) {
  _what = QStringLiteral("%1 (%2)").arg(message).arg(statusCode).toUtf8();
}

NetworkException::NetworkException(QNetworkReply::NetworkError c, QString msg)
    : code(c), message(std::move(msg)) {
  _what = message.toUtf8();
}

DecodeException::DecodeException(QString msg, int st) : message(std::move(msg)), status(st) {
  _what = message.toUtf8();
}

QByteArray RawAnswer::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

std::function<void(const QString&)> ZrApi::onUnauthorized;

QString requestFailedText(int status) {
  return zr::tr(QStringLiteral("request_failed")) + QStringLiteral(" (%1)").arg(status);
}

QUrl ZrApi::url(const QString& path) {
  return QUrl(Settings::backendBaseUrl() + path, QUrl::StrictMode);
}

void ZrApi::_checkUnauthorized(int status, const QString& token) {
  if (status == 401 && !token.isEmpty() && onUnauthorized) {
    // Copy: the callback may replace the slot.
    auto callback = onUnauthorized;
    callback(token);
  }
}

namespace {

QJsonDocument parseBody(const RawAnswer& answer) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
  if (error.error != QJsonParseError::NoError)
    throw DecodeException(QStringLiteral("the answer is not JSON: %1").arg(error.errorString()),
                          answer.status);
  return doc;
}

bool hasNoContent(const RawAnswer& a) { return a.status == 204 || a.body.isEmpty(); }

}  // namespace

QJsonObject ZrApi::_decode(const RawAnswer& answer) {
  if (hasNoContent(answer)) {
    // An error status with nothing in the body is still a failure.
    if (answer.status >= 400 && answer.status != 204)
      throw ApiException(answer.status, requestFailedText(answer.status));
    return {};
  }
  const QJsonDocument doc = parseBody(answer);
  if (!doc.isObject())
    throw DecodeException(QStringLiteral("the answer is not a JSON object"), answer.status);
  const QJsonObject obj = doc.object();
  if (answer.status < 400) return obj;

  const QJsonValue detail = obj.value(QStringLiteral("detail"));
  if (detail.isString()) throw ApiException(answer.status, detail.toString());
  if (detail.isObject()) {
    const QJsonObject d = detail.toObject();
    const QJsonValue m = d.value(QStringLiteral("message"));
    const QString message = (m.isUndefined() || m.isNull())
                                ? zr::tr(QStringLiteral("request_failed"))
                                : jsonValueText(m);
    throw ApiException(answer.status, message, d);
  }
  if (detail.isArray() && !detail.toArray().isEmpty()) {
    const QJsonValue msg = detail.toArray().first().toObject().value(QStringLiteral("msg"));
    throw ApiException(answer.status, (msg.isUndefined() || msg.isNull())
                                          ? zr::tr(QStringLiteral("request_failed"))
                                          : jsonValueText(msg));
  }
  throw ApiException(answer.status, requestFailedText(answer.status));
}

QJsonArray ZrApi::_decodeList(const RawAnswer& answer) {
  if (hasNoContent(answer)) {
    if (answer.status >= 400 && answer.status != 204)
      throw ApiException(answer.status, requestFailedText(answer.status));
    return {};
  }
  const QJsonDocument doc = parseBody(answer);
  if (answer.status < 400) {
    if (!doc.isArray()) return {};
    QJsonArray list = doc.array();
    if (list.size() <= kMaxListRows) return list;
    QJsonArray kept;
    for (int n = 0; n < kMaxListRows; ++n) kept.append(list.at(n));
    return kept;
  }

  if (doc.isObject()) {
    const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
    if (detail.isString()) throw ApiException(answer.status, detail.toString());
    if (detail.isArray() && !detail.toArray().isEmpty()) {
      const QJsonValue msg = detail.toArray().first().toObject().value(QStringLiteral("msg"));
      throw ApiException(answer.status, (msg.isUndefined() || msg.isNull())
                                            ? zr::tr(QStringLiteral("request_failed"))
                                            : jsonValueText(msg));
    }
  }
  throw ApiException(answer.status, requestFailedText(answer.status));
}

QCoro::Task<RawAnswer> ZrApi::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                   Duration timeout) {
  QNetworkReply* reply = nullptr;
  if (body.isEmpty() && (verb == "GET" || verb == "DELETE"))
    reply = http().sendCustomRequest(request, verb);
  else
    reply = http().sendCustomRequest(request, verb, body);
  RawAnswer answer = co_await answerOf(reply, timeout);
  co_return answer;
}

QCoro::Task<RawAnswer> ZrApi::answerOf(QNetworkReply* reply, Duration timeout, Deadline covers) {
  QPointer<QNetworkReply> guard(reply);
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  // A coarse timer may fire up to 5 % early: the deadline is exact.
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, guard] {
    timedOut = true;
    if (guard) guard->abort();
  });
  if (covers == Deadline::untilHead)
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &deadline, [&deadline] { deadline.stop(); });
  deadline.start(timeout);
  if (!reply->isFinished()) co_await reply;
  deadline.stop();
  reply->deleteLater();

  if (timedOut) throw TimeoutException();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw NetworkException(reply->error(), reply->errorString());

  RawAnswer answer;
  answer.status = status.toInt();
  answer.body = reply->readAll();
  answer.headers = reply->rawHeaderPairs();
  co_return answer;
}

QCoro::Task<RawAnswer> ZrApi::_request(QByteArray verb, QString path, QString token,
                                       std::optional<QByteArray> jsonBody, Duration timeout) {
  QNetworkRequest request(url(path));
  if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  if (jsonBody)
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Named operands only (core/coro.h).
  QByteArray body;
  if (jsonBody) body = *jsonBody;
  const RawAnswer answer = co_await send(request, verb, body, timeout);
  _checkUnauthorized(answer.status, token);
  co_return answer;
}

QCoro::Task<QJsonObject> ZrApi::get(QString path, QString token, Duration timeout) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, timeout);
  co_return _decode(answer);
}

QCoro::Task<JsonNode> ZrApi::getOrdered(QString path, QString token, Duration timeout) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, timeout);
  // Failures, and answers without content, take the same road as `get`.
  if (answer.status >= 400 || hasNoContent(answer)) {
    _decode(answer);
    co_return JsonNode();
  }
  const std::optional<JsonNode> node = JsonNode::parse(answer.body);
  if (!node) throw DecodeException(QStringLiteral("the answer is not JSON"), answer.status);
  if (!node->isObject())
    throw DecodeException(QStringLiteral("the answer is not a JSON object"), answer.status);
  co_return *node;
}

QCoro::Task<QJsonArray> ZrApi::getList(QString path, QString token) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, kDefaultTimeout);
  co_return _decodeList(answer);
}

QCoro::Task<QJsonObject> ZrApi::post(QString path, OrderedJson body, QString token) {
  const QByteArray verb("POST");
  const std::optional<QByteArray> json = body.toJson();
  const RawAnswer answer = co_await _request(verb, path, token, json, kDefaultTimeout);
  co_return _decode(answer);
}

QCoro::Task<QJsonObject> ZrApi::put(QString path, OrderedJson body, QString token) {
  const QByteArray verb("PUT");
  const std::optional<QByteArray> json = body.toJson();
  const RawAnswer answer = co_await _request(verb, path, token, json, kDefaultTimeout);
  co_return _decode(answer);
}

QCoro::Task<QJsonObject> ZrApi::del(QString path, QString token) {
  const QByteArray verb("DELETE");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, kDefaultTimeout);
  co_return _decode(answer);
}

}  // namespace zr
