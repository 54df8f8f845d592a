/*
 * Sends a request to the back-end and turns its answer into JSON values or exceptions. The verb
 * methods share one path: `_request` adds the token and content type, `send` picks the call,
 * `answerOf` collects the body under a time limit, and the 401 check runs before decoding. HTTP
 * error statuses travel as ordinary answers up to the decoders, which turn them into ApiException.
 * Reads made through `_read` parse long successes on a single worker thread while their coroutine
 * waits, so answer and result stay in that coroutine's frame. The one state shared between
 * requests is the `onUnauthorized` slot and the worker pool.
 */
#include "services/net/api.h"
#include "services/net/list_limit.h"

#include "core/format.h"
#include "core/pooled.h"
#include "core/settings.h"
#include "core/tr.h"
#include "services/net/http.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QThreadPool>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <qcoro/qcorofuture.h>

#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zr {

ApiException::ApiException(int status, QString msg, std::optional<QJsonObject> d)
    : statusCode(status), message(std::move(msg)), detail(std::move(d)) {
  // Built once from the member, since `msg` is already moved from; `what()` hands out a pointer
  // into these bytes. "Not found" with 404 gives "Not found (404)".
  _what = QStringLiteral("%1 (%2)").arg(message).arg(statusCode).toUtf8();
}

NetworkException::NetworkException(QNetworkReply::NetworkError c, QString msg)
    : code(c), message(std::move(msg)) {
  _what = message.toUtf8();
}

DecodeException::DecodeException(QString msg, int st) : message(std::move(msg)), status(st) {
  _what = message.toUtf8();
}

// The first match wins, and case is ignored as HTTP header names require. A missing header and an
// empty one both come back empty.
QByteArray RawAnswer::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

std::function<void(const QString&)> ZrApi::onUnauthorized;

QString requestFailedText(int status) {
  return zr::tr(QStringLiteral("request_failed")) + QStringLiteral(" (%1)").arg(status);
}

// Base and path are joined as plain text, so data values in `path` must be percent-encoded
// already: strict mode refuses a malformed URL rather than mending it.
QUrl ZrApi::url(const QString& path) {
  return QUrl(Settings::backendBaseUrl() + path, QUrl::StrictMode);
}

// A 401 to a request without a token, such as a refused login, concerns no session and only
// surfaces as the caller's exception.
void ZrApi::_checkUnauthorized(int status, const QString& token) {
  if (status == 401 && !token.isEmpty() && onUnauthorized) {
    // Copy: the callback may replace the slot.
    auto callback = onUnauthorized;
    callback(token);
  }
}

namespace {

// The status goes along with the failure: an HTML page sent with 502 ends as a DecodeException
// whose status is 502.
QJsonDocument parseBody(const RawAnswer& answer) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
  if (error.error != QJsonParseError::NoError)
    throw DecodeException(QStringLiteral("the answer is not JSON: %1").arg(error.errorString()),
                          answer.status);
  return doc;
}

// A 204 counts as empty whatever its body holds. White space alone is content, and fails in
// `parseBody`.
bool hasNoContent(const RawAnswer& a) { return a.status == 204 || a.body.isEmpty(); }

}  // namespace

// Returns only for a status below 400; from there on every path throws. An empty success gives an
// empty object, so callers can't tell it from "{}".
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
  // The whole object goes into the exception, so a caller can read its other fields. Without a
  // usable "message" the text is the generic one, here without the status.
  if (detail.isObject()) {
    const QJsonObject d = detail.toObject();
    const QJsonValue m = d.value(QStringLiteral("message"));
    const QString message = (m.isUndefined() || m.isNull())
                                ? zr::tr(QStringLiteral("request_failed"))
                                : jsonValueText(m);
    throw ApiException(answer.status, message, d);
  }
  // Only the first entry is shown: 422 with [{"msg":"field required"}, ...] gives "field
  // required". An entry that is no object reads as an empty one and so falls to the generic text.
  if (detail.isArray() && !detail.toArray().isEmpty()) {
    const QJsonValue msg = detail.toArray().first().toObject().value(QStringLiteral("msg"));
    throw ApiException(answer.status, (msg.isUndefined() || msg.isNull())
                                          ? zr::tr(QStringLiteral("request_failed"))
                                          : jsonValueText(msg));
  }
  throw ApiException(answer.status, requestFailedText(answer.status));
}

namespace {

// Declared ahead because `_decodeList` stands before the definition; unnamed namespaces of one
// source file are the same namespace, so the two match.
KeptList decodeKept(const RawAnswer& answer, int keep);

}  // namespace

QJsonArray ZrApi::_decodeList(const RawAnswer& answer) { return decodeKept(answer, kMaxListRows).items; }

namespace {

// Differs from `_decode` on success: JSON that is not an array gives an empty list with total 0
// instead of a DecodeException.
KeptList decodeKept(const RawAnswer& answer, int keep) {
  if (hasNoContent(answer)) {
    if (answer.status >= 400 && answer.status != 204)
      throw ApiException(answer.status, requestFailedText(answer.status));
    return {};
  }
  const QJsonDocument doc = parseBody(answer);
  if (answer.status < 400) {
    if (!doc.isArray()) return {};
    const QJsonArray list = doc.array();
    // The total is taken before the cut: with `keep` 500 and 620 items, 500 are kept, the total is
    // 620 and `leftOut()` is 120.
    if (list.size() <= keep) return {list, list.size()};
    QJsonArray kept;
    for (int n = 0; n < keep; ++n) kept.append(list.at(n));
    return {kept, list.size()};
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

}  // namespace

namespace {

// Room for a body is made ahead, from its announced length, up to this size.
constexpr qint64 kReserveLimit = qint64(64) << 20;
// The most of a body taken in one piece.
constexpr qint64 kReadPiece = 256 << 10;

// Long answers are read one at a time, on a thread of their own: the memory
// of their parses does not pile up. Ends with the application.
QThreadPool* readers() {
  // The application owns the pool, and the QPointer turns null when it goes, so a later
  // application object gets a new pool. Creation takes no lock: calls must come from one thread.
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
  }
  return pool;
}

}  // namespace

// The exception is caught where `work` runs and carried back by pointer, so both routes fail
// alike. `answer` is a reference and `work` holds references too: callers must await this at once
// and keep their locals until it ends.
QCoro::Task<void> ZrApi::_read(const RawAnswer& answer, std::function<void()> work) {
  std::exception_ptr error;
  const std::function<void()> guarded = [&work, &error] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  };
  // A failure's texts are looked up on the UI thread.
  if (answer.status < 400 && answer.body.size() > kPooledReadBytes) {
    const std::function<void()> pooled = [&guarded] {
      guarded();
#if defined(__GLIBC__)
      // The parse of a long answer leaves megabytes free in this thread's
      // heap, which the allocator would keep resident: hand them back.
      malloc_trim(0);
#endif
    };
    QFuture<void> done = runPooled(pooled, readers());
    co_await done;
  } else {
    guarded();
  }
  if (error) std::rethrow_exception(error);
}

QCoro::Task<RawAnswer> ZrApi::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                   Duration timeout) {
  QNetworkReply* reply = nullptr;
  // GET and DELETE without a body go out with none at all, while an empty POST or PUT still passes
  // its zero-length body.
  if (body.isEmpty() && (verb == "GET" || verb == "DELETE"))
    reply = http().sendCustomRequest(request, verb);
  else
    reply = http().sendCustomRequest(request, verb, body);
  RawAnswer answer = co_await answerOf(reply, timeout);
  co_return answer;
}

QCoro::Task<RawAnswer> ZrApi::answerOf(QNetworkReply* reply, Duration timeout, Deadline covers) {
  // Lets the lambdas below notice a reply that was destroyed in the meantime.
  QPointer<QNetworkReply> guard(reply);
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  // A coarse timer may fire up to 5 % early: the deadline is exact.
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, guard] {
    // Set before the abort, because `abort()` emits `finished` and the waiting coroutine may
    // resume inside that call.
    timedOut = true;
    if (guard) guard->abort();
  });
  if (covers == Deadline::untilHead)
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &deadline, [&deadline] { deadline.stop(); });
  // The body is taken piece by piece as it arrives: a long answer is never
  // copied out in one go on the UI thread.
  QByteArray body;
  // A length of 10 MiB is reserved once, sparing the regrowth of `body`. A missing header reads as
  // 0 and reserves nothing; above 64 MiB the body simply grows as pieces arrive.
  const QMetaObject::Connection sized = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&body, guard] {
    const qint64 length = guard ? guard->header(QNetworkRequest::ContentLengthHeader).toLongLong() : 0;
    if (length > body.size() && length <= kReserveLimit) body.reserve(length);
  });
  // The network thread hands over at most this much at a time, so that each
  // piece is quick to take.
  reply->setReadBufferSize(kReadPiece);
  const QMetaObject::Connection arriving = QObject::connect(reply, &QIODevice::readyRead, reply, [&body, guard] {
    if (guard) body.append(guard->readAll());
  });
  deadline.start(timeout);
  if (!reply->isFinished()) co_await reply;
  deadline.stop();
  // Both lambdas write into this frame's `body`, and the reply outlives the frame, so they are cut
  // off before the body is moved out.
  QObject::disconnect(sized);
  QObject::disconnect(arriving);
  // Deferred, since this code may be running inside the reply's own `finished` signal and still
  // reads from the reply below.
  reply->deleteLater();

  // Tested first: a reply aborted after its head has a valid status, and its partial body would
  // otherwise pass as an answer.
  if (timedOut) throw TimeoutException();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The status decides, not `error()`: Qt reports an error for a 404 as well, yet that is an
  // answer for the decoders.
  if (!status.isValid()) throw NetworkException(reply->error(), reply->errorString());

  RawAnswer answer;
  answer.status = status.toInt();
  // Takes what arrived after the last `readyRead`; it must follow the pieces already appended and
  // precede the move.
  body.append(reply->readAll());
  answer.body = std::move(body);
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
  // Before any decoding, so the session hears of a 401 even when its body is unreadable and the
  // decoder throws.
  _checkUnauthorized(answer.status, token);
  co_return answer;
}

// `getRead` with a reader that hands the object through, which gives plain reads the worker thread
// for long answers too.
QCoro::Task<QJsonObject> ZrApi::get(QString path, QString token, Duration timeout) {
  const std::function<QJsonObject(const QJsonObject&)> whole = [](const QJsonObject& o) { return o; };
  QJsonObject answer = co_await getRead(path, whole, token, timeout);
  co_return answer;
}

QCoro::Task<JsonNode> ZrApi::getOrdered(QString path, QString token, Duration timeout) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, timeout);
  // Failures, and answers without content, take the same road as `get`.
  if (answer.status >= 400 || hasNoContent(answer)) {
    // Called for its exceptions: it throws for each status from 400 up, so the empty node below is
    // reached only by a success without content.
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
  const int keep = kMaxListRows;
  KeptList answer = co_await getKept(path, keep, token);
  co_return answer.items;
}

// `kept` is filled inside `work`, possibly on the worker, and read only after the await. The 401
// check has run by then, in `_request`.
QCoro::Task<KeptList> ZrApi::getKept(QString path, int keep, QString token) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, kDefaultTimeout);
  KeptList kept;
  // Cut where it is parsed: the items left out are let go there too.
  const std::function<void()> work = [&answer, &kept, keep] { kept = decodeKept(answer, keep); };
  co_await _read(answer, work);
  co_return kept;
}

QCoro::Task<QJsonObject> ZrApi::post(QString path, OrderedJson body, QString token) {
  const QByteArray verb("POST");
  // Always holds a value, so the JSON content type is set on each POST. The answer is decoded in
  // place, whatever its length.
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

// Sends neither body nor content type. A 204, a common answer to a deletion, comes back as an
// empty object.
QCoro::Task<QJsonObject> ZrApi::del(QString path, QString token) {
  const QByteArray verb("DELETE");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, kDefaultTimeout);
  co_return _decode(answer);
}

}  // namespace zr
