// The back-end client: every JSON request to the back-end goes through ZrApi.
#pragma once

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/json_writer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace zr {

// A back-end call that the server refused: shown to the user as `message`.
class ApiException : public std::exception {
 public:
  ApiException(int statusCode, QString message, std::optional<QJsonObject> detail = std::nullopt);
  int statusCode;
  QString message;
  std::optional<QJsonObject> detail;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

// No complete answer within the time-out.
class TimeoutException : public std::exception {
 public:
  const char* what() const noexcept override { return "request timed out"; }
};

// Connection or TLS failure: no HTTP answer at all.
class NetworkException : public std::exception {
 public:
  NetworkException(QNetworkReply::NetworkError code, QString message);
  QNetworkReply::NetworkError code;
  QString message;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

// The answer was not what the client can read (not UTF-8 JSON, wrong shape).
class DecodeException : public std::exception {
 public:
  explicit DecodeException(QString message, int status = 0);
  QString message;
  // The HTTP status of the answer that could not be read; 0 when unknown.
  int status = 0;
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QByteArray _what;
};

// A complete HTTP answer.
struct RawAnswer {
  int status = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray header(const QByteArray& name) const;
};

// A list answer as its reader keeps it: the first items, at most the
// reader's cap, and how many the answer held.
struct KeptList {
  QJsonArray items;
  qsizetype total = 0;
  qsizetype leftOut() const { return total - items.size(); }
};

class ZrApi {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultTimeout{10000};
  // An answer body longer than this is parsed and read on the shared thread
  // pool, so that a long answer does not hold up the UI thread.
  static constexpr qsizetype kPooledReadBytes = 64 * 1024;

  static QCoro::Task<QJsonObject> get(QString path, QString token = {},
                                      Duration timeout = kDefaultTimeout);
  // The list answer's first kMaxListRows items (services/net/list_limit.h).
  static QCoro::Task<QJsonArray> getList(QString path, QString token = {});
  // The list answer's first `keep` items and how many it held.
  static QCoro::Task<KeptList> getKept(QString path, int keep, QString token = {});
  // `get` whose answer `read` turns into the caller's value. A long answer
  // is parsed and read on the shared thread pool: `read` touches nothing but
  // its argument. What `read` throws reaches the caller, as `get`'s failures do.
  template <typename R>
  static QCoro::Task<R> getRead(QString path, std::function<R(const QJsonObject&)> read, QString token = {},
                                Duration timeout = kDefaultTimeout);
  // `get` for answers whose member order matters: the object as received.
  // Fails as `get` does.
  static QCoro::Task<JsonNode> getOrdered(QString path, QString token = {},
                                          Duration timeout = kDefaultTimeout);
  static QCoro::Task<QJsonObject> post(QString path, OrderedJson body, QString token = {});
  static QCoro::Task<QJsonObject> put(QString path, OrderedJson body, QString token = {});
  static QCoro::Task<QJsonObject> del(QString path, QString token = {});

  // Started (not awaited) when a request that carried a token is answered
  // 401, with that token: the session decides whether the token is still its
  // own (an answer to a request of an earlier session logs nobody out).
  static std::function<void(const QString& token)> onUnauthorized;

  static void _checkUnauthorized(int status, const QString& token);
  static QJsonObject _decode(const RawAnswer& answer);
  static QJsonArray _decodeList(const RawAnswer& answer);

  // The full URL of a back-end path.
  static QUrl url(const QString& path);

  // Sends one request and waits for its complete answer, at most `timeout`
  // in total. Throws TimeoutException or NetworkException. Used by ZrApi and
  // by the few requests that build their own (uploads, streams, documents).
  static QCoro::Task<RawAnswer> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                     Duration timeout);

  // What a reply's time limit covers: the whole answer, or sending and the
  // answer's head only (an upload's answer may then take longer).
  enum class Deadline { wholeAnswer, untilHead };
  // Waits for a sent reply's answer within `timeout`, aborting it when the
  // time is up. Takes the reply over (it is deleted later). Throws
  // TimeoutException or NetworkException.
  static QCoro::Task<RawAnswer> answerOf(QNetworkReply* reply, Duration timeout,
                                         Deadline covers = Deadline::wholeAnswer);

 private:
  // Runs `work` (the reading of `answer`) now, or on the shared thread pool
  // when the answer is a long success, and rethrows what it threw.
  static QCoro::Task<void> _read(const RawAnswer& answer, std::function<void()> work);
  static QCoro::Task<RawAnswer> _request(QByteArray verb, QString path, QString token,
                                         std::optional<QByteArray> jsonBody, Duration timeout);
};

template <typename R>
QCoro::Task<R> ZrApi::getRead(QString path, std::function<R(const QJsonObject&)> read, QString token,
                              Duration timeout) {
  const QByteArray verb("GET");
  const RawAnswer answer = co_await _request(verb, path, token, std::nullopt, timeout);
  std::optional<R> value;
  // The whole answer is parsed, read and let go inside `work`, wherever it runs.
  const std::function<void()> work = [&answer, &read, &value] { value.emplace(read(_decode(answer))); };
  co_await _read(answer, work);
  co_return std::move(*value);
}

// The generic failure text: "<request_failed> (<status>)".
QString requestFailedText(int status);

}  // namespace zr
