/*
 * Sends the AI requests: plain JSON calls go through the shared client, while the chat drives its
 * own network reply to deliver text as it arrives. For a chat, readyRead passes bytes to the
 * splitter, whose pieces are appended to the answer and given to the callback. The coroutine
 * sleeps until the reply finishes, then decides from the shared state, the cancel flag and the
 * status whether to return text or throw. Timeout, cancel and end marker can each abort the reply,
 * so those causes are tested before its error.
 */
#include "services/ai/ai_api.h"

#include "core/json_writer.h"
#include "core/url_encode.h"
#include "services/net/api.h"
#include "services/net/http.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zr {

std::chrono::milliseconds AiApi::_chatHeadTimeout{15000};

void AiChatCancel::cancel() {
  // Set before the abort, because abort() emits finished at once and the code it wakes must
  // already see the flag.
  _cancelled = true;
  if (_reply && _reply->isRunning()) _reply->abort();
}

void AiChatCancel::_bind(QNetworkReply* reply) { _reply = reply; }

// Takes the next bytes of one stream, so chunks must come in order and each stream needs its own
// splitter. Feeding data: {"delta":"Hi"} with its newline and then "da" gives the piece "Hi" and
// keeps "da" for the next call.
AiStreamSplitter::Result AiStreamSplitter::feed(QByteArrayView chunk) {
  Result result;
  if (_done) {
    result.done = true;
    return result;
  }
  // The decoder itself holds back a UTF-8 sequence cut at the end of the chunk and completes it on
  // the next call.
  _pending += _decoder.decode(chunk);
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = _pending.indexOf(QLatin1Char('\n'), start);
    if (end < 0) break;
    // Trimming also removes the carriage return of a CRLF line end.
    const QString line = QStringView(_pending).mid(start, end - start).trimmed().toString();
    start = end + 1;
    if (!line.startsWith(QLatin1String("data:"))) continue;
    const QString payload = QStringView(line).mid(5).trimmed().toString();
    if (payload == QLatin1String("[DONE]")) {
      _done = true;
      result.done = true;
      _pending.clear();
      return result;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject()) continue;
    const QJsonValue delta = doc.object().value(QStringLiteral("delta"));
    if (!delta.isString()) continue;
    const QString piece = delta.toString();
    if (!piece.isEmpty()) result.deltas << piece;
  }
  // Drops the lines already handled; the unfinished tail stays. A last line without a newline is
  // therefore never parsed.
  _pending.remove(0, start);
  return result;
}

QCoro::Task<QJsonObject> AiApi::access(QString token) {
  const QString path = QStringLiteral("/api/ai/access");
  const QJsonObject answer = co_await ZrApi::get(path, token);
  co_return answer;
}

QCoro::Task<QJsonObject> AiApi::buyMembership(QString token, QString idempotencyKey, bool renew) {
  OrderedJson body{{QStringLiteral("idempotency_key"), idempotencyKey}};
  // The key is left out, not sent as false, when this is no renewal.
  if (renew) body.add(QStringLiteral("confirm_renew"), true);
  const QString path = QStringLiteral("/api/ai/membership/purchase");
  const QJsonObject answer = co_await ZrApi::post(path, body, token);
  co_return answer;
}

QString AiApi::klineAnalysisPath(const QString& instId, const QString& bar) {
  // Both values are encoded so that a character such as & inside them cannot split the query.
  return QStringLiteral("/api/ai/kline-analysis?inst_id=") + encComponent(instId) +
         QStringLiteral("&bar=") + encComponent(bar);
}

QCoro::Task<QJsonObject> AiApi::klineAnalysis(QString token, QString instId, QString bar) {
  const QString path = klineAnalysisPath(instId, bar);
  const ZrApi::Duration timeout{60000};
  const QJsonObject answer = co_await ZrApi::get(path, token, timeout);
  co_return answer;
}

namespace {

// What one streamed call shares with its signal handlers.
struct StreamState {
  AiStreamSplitter splitter;
  QString answer;
  bool headSeen = false;
  // Tells an abort by the head timer apart from a broken connection, since both leave an error on
  // the reply.
  bool timedOut = false;
  bool stopped = false;  // "[DONE]" read or cancelled: the rest is not read
  std::shared_ptr<AiChatCancel> cancel;
  AiApi::DeltaCallback onDelta;
};

int statusOf(QNetworkReply* reply) {
  const QVariant s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // 0 means that no response head has arrived.
  return s.isValid() ? s.toInt() : 0;
}

// Reads what has arrived of a successful answer.
void readPieces(const std::shared_ptr<StreamState>& state, QNetworkReply* reply) {
  while (!state->stopped && reply->bytesAvailable() > 0) {
    if (state->cancel && state->cancel->cancelled()) {
      state->stopped = true;
      break;
    }
    const QByteArray chunk = reply->read(64 * 1024);
    const AiStreamSplitter::Result r = state->splitter.feed(chunk);
    for (const QString& piece : r.deltas) {
      state->answer += piece;
      if (state->onDelta) state->onDelta(piece);
      // Leaves only the inner loop, so pieces after a cancel made by the callback are dropped. The
      // outer loop then sees the flag if bytes are left; otherwise chatStream tests it itself.
      if (state->cancel && state->cancel->cancelled()) break;
    }
    if (r.done) state->stopped = true;
  }
}

}  // namespace

QCoro::Task<QString> AiApi::chatStream(std::shared_ptr<AiChatCancel> cancel,
                                       QList<HistoryItem> history, QString lang, QString question,
                                       DeltaCallback onDelta, QString token) {
  QList<OrderedJson> items;
  for (const HistoryItem& h : history)
    items << OrderedJson{{QStringLiteral("role"), h.role}, {QStringLiteral("content"), h.content}};
  OrderedJson body{{QStringLiteral("message"), question}};
  body.add(QStringLiteral("history"), items);
  body.add(QStringLiteral("lang"), lang);

  QNetworkRequest request(ZrApi::url(QStringLiteral("/api/ai/market-chat")));
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/json; charset=utf-8"));
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  auto state = std::make_shared<StreamState>();
  state->cancel = cancel;
  state->onDelta = std::move(onDelta);

  QNetworkReply* reply = http().post(request, body.toJson());
  QPointer<QNetworkReply> guard(reply);
  // Binding does not look at the flag, so a cancel made before this point is acted on further
  // down.
  if (cancel) cancel->_bind(reply);

  // The limit covers the response head only: an answer that pauses longer
  // between pieces goes on.
  QTimer head;
  head.setSingleShot(true);
  head.setTimerType(Qt::PreciseTimer);
  QObject::connect(&head, &QTimer::timeout, reply, [state, guard] {
    if (state->headSeen) return;
    state->timedOut = true;
    if (guard) guard->abort();
  });
  auto headArrived = [state, &head] {
    state->headSeen = true;
    head.stop();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, headArrived);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, guard, headArrived] {
    headArrived();
    if (!guard || state->stopped) return;
    const int status = statusOf(guard);
    // Reading here would take bytes away from the error message built after the reply has
    // finished.
    if (status >= 400 || status == 0) return;  // an error body is read whole at the end
    readPieces(state, guard);
    // After the end marker the connection is closed without waiting for the server to do so.
    if (state->stopped && guard->isRunning()) guard->abort();
  });
  head.start(_chatHeadTimeout);
  // Catches a cancel that came before the reply was bound. The abort finishes the reply at once,
  // hence the test before waiting.
  if (cancel && cancel->cancelled()) reply->abort();
  if (!reply->isFinished()) co_await reply;
  head.stop();
  reply->deleteLater();

  // First of the outcomes: the timer's abort would otherwise be reported as a network error.
  if (state->timedOut) throw TimeoutException();
  // Comes before the status and error tests because a deliberate abort leaves an error on the
  // reply, yet the text so far is a valid result.
  if ((cancel && cancel->cancelled()) || state->stopped) co_return state->answer;

  const int status = statusOf(reply);
  if (status == 0) throw NetworkException(reply->error(), reply->errorString());
  if (status >= 400) {
    if (status == 401 && ZrApi::onUnauthorized) {
      auto hook = ZrApi::onUnauthorized;  // the hook may replace the slot
      hook(token);
    }
    const QByteArray text = reply->readAll();
    // Used when the body has no readable detail, so a bare 503 gives "请求失败 (503)". A text detail
    // replaces it, and so does the message inside an object detail.
    QString message = QStringLiteral("请求失败 (%1)").arg(status);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
      const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
      if (detail.isString()) {
        message = detail.toString();
      } else if (detail.isObject()) {
        const QJsonValue m = detail.toObject().value(QStringLiteral("message"));
        if (m.isString()) message = m.toString();
      }
    }
    throw ApiException(status, message);
  }
  // Picks up bytes that were still unread when the reply finished.
  readPieces(state, reply);
  if (state->stopped || (cancel && cancel->cancelled())) co_return state->answer;
  // A connection lost midway throws even though the callback has already received the earlier
  // pieces.
  if (reply->error() != QNetworkReply::NoError)
    throw NetworkException(reply->error(), reply->errorString());
  co_return state->answer;
}

}  // namespace zr
