// The AI back-end: access record, membership purchase, the streamed market
// chat and the candle-chart analysis.
#pragma once

#include <QByteArrayView>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

namespace zr {

// Stops one streamed answer. Made by the caller, one per question; its flag
// stays readable after the call.
class AiChatCancel {
 public:
  bool cancelled() const { return _cancelled; }
  // Sets the flag and aborts the bound request's connection at once.
  void cancel();
  // Used by AiApi::chatStream only.
  void _bind(QNetworkReply* reply);

 private:
  bool _cancelled = false;
  QPointer<QNetworkReply> _reply;
};

// Splits a streamed answer ("data: {...}" lines) into its pieces. Bytes may
// be cut anywhere, inside lines and inside UTF-8 sequences; malformed bytes
// become U+FFFD.
class AiStreamSplitter {
 public:
  struct Result {
    QStringList deltas;  // the non-empty pieces of the chunk, in order
    bool done = false;   // "[DONE]" was read: nothing after it counts
  };
  Result feed(QByteArrayView chunk);
  bool done() const { return _done; }

 private:
  QStringDecoder _decoder{QStringDecoder::Utf8};
  QString _pending;  // a line not yet ended
  bool _done = false;
};

class AiApi {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  struct HistoryItem {
    QString role;  // "user" or "assistant"
    QString content;
  };
  using DeltaCallback = std::function<void(const QString& piece)>;

  static QCoro::Task<QJsonObject> access(QString token);
  // POST /api/ai/membership/purchase {"idempotency_key", ["confirm_renew": true]}.
  static QCoro::Task<QJsonObject> buyMembership(QString token, QString idempotencyKey, bool renew);
  // Streams the answer to `question`; completes with the whole answer (the
  // pieces joined). Refusals fail with ApiException; no head within
  // the head time limit (15 s) with TimeoutException; a broken connection with
  // NetworkException. After `cancel` it completes with the text so far.
  static QCoro::Task<QString> chatStream(std::shared_ptr<AiChatCancel> cancel,
                                         QList<HistoryItem> history, QString lang,
                                         QString question, DeltaCallback onDelta, QString token);
  // GET /api/ai/kline-analysis?inst_id=..&bar=.. with a 60-second limit.
  static QCoro::Task<QJsonObject> klineAnalysis(QString token, QString instId, QString bar);
  static QString klineAnalysisPath(const QString& instId, const QString& bar);

 private:
  // Longest wait for the stream's response head (status and headers); the
  // body has no limit. Tests shorten it.
  static std::chrono::milliseconds _chatHeadTimeout;
};

}  // namespace zr
