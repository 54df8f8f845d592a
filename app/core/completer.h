// A one-shot result that a coroutine can await: the screen's result when it
// closes, a dialog's choice, and the like.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>
#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <utility>

namespace zr {

class Completer {
 public:
  Completer() : _state(std::make_shared<State>()) {}

  // The first value wins; the waiter resumes on a later turn of the loop.
  void complete(QVariant value = {}) const {
    if (_state->done) return;
    _state->done = true;
    _state->value = std::move(value);
    if (auto h = std::exchange(_state->waiter, {})) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); },
                                Qt::QueuedConnection);
    }
  }
  bool isCompleted() const { return _state->done; }

  QCoro::Task<QVariant> wait() const {
    // Named operands only (core/coro.h).
    Awaiter awaiter{_state};
    QVariant value = co_await awaiter;
    co_return value;
  }

 private:
  struct State {
    bool done = false;
    QVariant value;
    std::coroutine_handle<> waiter;
  };
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    QVariant await_resume() { return state->value; }
  };
  std::shared_ptr<State> _state;
};

}  // namespace zr
