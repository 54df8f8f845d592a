/*
 * Carries a method call from a coroutine to the handler registered under the channel's name, and
 * the answer back. The call is queued on the event loop, and the handler answers through a
 * MethodResult that writes into a Reply shared with the waiting coroutine. The first answer
 * counts, and the coroutine resumes in a later turn of the loop. Handlers sit in one table keyed
 * by name and without a lock, so registration belongs on the UI thread, where calls are
 * dispatched.
 */
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>

namespace zr {

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : _code(std::move(code)), _message(std::move(message)), _details(std::move(details)) {
  _what = (_code + QStringLiteral(": ") + _message).toUtf8();
}

MissingPluginException::MissingPluginException(QString channel, QString method)
    : _channel(std::move(channel)), _method(std::move(method)) {
  // Both values go in with one arg() call, so a "%2" inside the method name is not replaced by the
  // channel.
  _what = QStringLiteral("No implementation found for method %1 on channel %2")
              .arg(_method, _channel)
              .toUtf8();
}

namespace {

// Runs `fn` on the next turn of the UI thread's event loop.
template <typename Fn>
void post(Fn&& fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Fn>(fn),
                            Qt::QueuedConnection);
}

QHash<QString, MethodCallHandler>& handlers() {
  // Built on first use, so a handler set during static initialization still finds a constructed
  // table.
  static QHash<QString, MethodCallHandler> table;
  return table;
}

}  // namespace

// Shared between the caller's awaiter and the handler's MethodResult.
struct Reply {
  bool done = false;
  QVariant value;
  std::exception_ptr error;
  // Null until the caller suspends; an answer that comes earlier only sets `done`, and
  // await_ready() then skips the suspension.
  std::coroutine_handle<> waiter;

  void finish(QVariant v, std::exception_ptr e) {
    // A handler that answers and then throws keeps its first answer.
    if (done) return;
    done = true;
    value = std::move(v);
    error = std::move(e);
    if (waiter) {
      // Resuming through the queue keeps the caller's code from running inside the handler that is
      // still answering.
      auto h = std::exchange(waiter, {});
      post([h] { h.resume(); });
    }
  }
};

struct MethodResult::State {
  std::shared_ptr<Reply> reply;
  QString channel;
  QString method;
  // Runs when the last copy of the MethodResult goes. A handler may keep a copy and answer later;
  // one that returns with neither ends the caller's wait with "no_reply".
  ~State() {
    if (!reply->done) {
      reply->finish({}, std::make_exception_ptr(PlatformException(
                            QStringLiteral("no_reply"),
                            QStringLiteral("the handler of %1 dropped the call").arg(channel))));
    }
  }
};

MethodResult::MethodResult(std::shared_ptr<State> state) : _state(std::move(state)) {}
MethodResult::~MethodResult() = default;

void MethodResult::success(const QVariant& value) const { _state->reply->finish(value, nullptr); }

void MethodResult::error(const QString& code, const QString& message,
                         const QVariant& details) const {
  _state->reply->finish({}, std::make_exception_ptr(PlatformException(code, message, details)));
}

void MethodResult::notImplemented() const {
  _state->reply->finish(
      {}, std::make_exception_ptr(MissingPluginException(_state->channel, _state->method)));
}

bool MethodResult::answered() const { return _state->reply->done; }

namespace {

struct ReplyAwaiter {
  std::shared_ptr<Reply> reply;
  bool await_ready() const noexcept { return reply->done; }
  void await_suspend(std::coroutine_handle<> h) noexcept { reply->waiter = h; }
  QVariant await_resume() {
    if (reply->error) std::rethrow_exception(reply->error);
    return reply->value;
  }
};

}  // namespace

MethodChannel::MethodChannel(QString name) : _name(std::move(name)) {}

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method,
                                                  const QVariant& arguments) const {
  auto reply = std::make_shared<Reply>();
  const QString channel = _name;
  // Captures by value, since the referenced parameters may be gone when the queued call runs.
  post([reply, channel, call = MethodCall{method, arguments}] {
    auto state = std::make_shared<MethodResult::State>();
    state->reply = reply;
    state->channel = channel;
    state->method = call.method;
    MethodResult result(std::move(state));
    const auto it = handlers().constFind(channel);
    if (it == handlers().constEnd() || !*it) {
      result.notImplemented();
      return;
    }
    // Copy: the handler may replace itself while running.
    const MethodCallHandler handler = *it;
    try {
      handler(call, result);
    } catch (const std::exception& e) {
      result.error(QStringLiteral("exception"), QString::fromUtf8(e.what()));
    }
  });
  // A named awaiter: g++ 12 destroys a temporary inside co_await twice.
  ReplyAwaiter awaiter{reply};
  QVariant value = co_await awaiter;
  co_return value;
}

// Channels of the same name share one entry: a new handler replaces the old, and an empty one
// removes it.
void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  if (handler)
    handlers().insert(_name, std::move(handler));
  else
    handlers().remove(_name);
}

bool MethodChannel::hasHandler() const { return handlers().contains(_name); }

MethodCallHandler MethodChannel::handler() const { return handlers().value(_name); }

}  // namespace zr
