// Small helpers for tests that drive coroutines.
#pragma once

#include <QChildEvent>
#include <QCoreApplication>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace zr::test {

// Runs the event loop until the task is done; returns its value or rethrows
// what it failed with.
template <typename T>
T await(QCoro::Task<T>&& task) {
  QEventLoop loop;
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
    try {
      value.emplace(co_await std::move(t));
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  }(std::move(task));
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

inline void await(QCoro::Task<void>&& task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  auto runner = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  }(std::move(task));
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
}

// Runs the task and returns the exception of type E it failed with, or
// nothing when it succeeded or failed otherwise (the other failure is
// reported through `other`).
template <typename E, typename T>
std::optional<E> awaitFailure(QCoro::Task<T>&& task, std::exception_ptr* other = nullptr) {
  try {
    if constexpr (std::is_void_v<T>)
      await(std::move(task));
    else
      (void)await(std::move(task));
  } catch (const E& e) {
    return e;
  } catch (...) {
    if (other) *other = std::current_exception();
  }
  return std::nullopt;
}

// Processes events until `done` holds or `timeoutMs` passed.
// The first child of `root` of type T named `name` that shows (or will once
// root shows), null for none: of widgets made for several states, the one in use.
template <typename T = QWidget>
T* shownChild(QWidget* root, const QString& name) {
  for (T* w : root->findChildren<T*>(name))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// Counts the widgets created anywhere in the application while it lives
// (each new widget with a parent announces itself to that parent).
class WidgetBirths : public QObject {
 public:
  WidgetBirths() { QCoreApplication::instance()->installEventFilter(this); }
  ~WidgetBirths() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count() const { return _count; }
  void reset() { _count = 0; }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType()) ++_count;
    return false;
  }

 private:
  int _count = 0;
};

// The widgets under a root, watched from now: a view updated in place
// keeps every one of them and adds none.
class TreeWatch {
 public:
  explicit TreeWatch(QWidget* root) : _root(root) {
    for (QWidget* w : root->findChildren<QWidget*>()) _before << w;
  }
  // Watched widgets deleted since (widgets waiting for deletion count).
  int deleted() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (const QPointer<QWidget>& w : _before)
      if (!w) ++n;
    return n;
  }
  // Widgets under the root now that were not there before.
  int made() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSet<QWidget*> known;
    for (const QPointer<QWidget>& w : _before)
      if (w) known.insert(w.data());
    int n = 0;
    for (QWidget* w : _root->findChildren<QWidget*>())
      if (!known.contains(w)) ++n;
    return n;
  }

 private:
  QPointer<QWidget> _root;
  QList<QPointer<QWidget>> _before;
};

}  // namespace zr::test
