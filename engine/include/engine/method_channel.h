// Named message channels between the app and the native plug-ins.
//
// Both sides meet on a channel name: a plug-in (or a test) installs a handler,
// the app invokes methods on it and awaits the answer. Calls and answers are
// delivered on the UI thread through the event loop, never re-entrantly.
#pragma once

#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace zr {

struct MethodCall {
  QString method;
  QVariant arguments;
};

// The handler answered with an error.
class PlatformException : public std::exception {
 public:
  PlatformException(QString code, QString message = {}, QVariant details = {});
  const QString& code() const { return _code; }
  const QString& message() const { return _message; }
  const QVariant& details() const { return _details; }
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QString _code;
  QString _message;
  QVariant _details;
  QByteArray _what;
};

// Nobody handles the channel, or the handler does not implement the method.
class MissingPluginException : public std::exception {
 public:
  MissingPluginException(QString channel, QString method);
  const QString& channel() const { return _channel; }
  const QString& method() const { return _method; }
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QString _channel;
  QString _method;
  QByteArray _what;
};

// The answer to one call: exactly one of success, error or notImplemented.
// Copies share one answer; later answers are ignored. A call whose result is
// dropped unanswered fails with PlatformException "no_reply".
class MethodResult {
 public:
  struct State;
  explicit MethodResult(std::shared_ptr<State> state);
  ~MethodResult();
  MethodResult(const MethodResult&) = default;
  MethodResult& operator=(const MethodResult&) = default;

  void success(const QVariant& value = {}) const;
  void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;
  void notImplemented() const;
  bool answered() const;

 private:
  std::shared_ptr<State> _state;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

class MethodChannel {
 public:
  explicit MethodChannel(QString name);
  const QString& name() const { return _name; }

  // Calls `method` on whoever handles the channel. Throws PlatformException
  // or MissingPluginException.
  QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

  // Installs the handler of this channel (an empty one removes it). The last
  // installed handler wins, so a test can take a plug-in's place.
  void setMethodCallHandler(MethodCallHandler handler) const;
  bool hasHandler() const;
  // The installed handler (empty if none).
  MethodCallHandler handler() const;

 private:
  QString _name;
};

}  // namespace zr
