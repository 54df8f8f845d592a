/*
 * Runs a function on a pool thread and finishes a future once it returns.
 */
#include "core/pooled.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace zr {

QFuture<void> runPooled(std::function<void()> work, QThreadPool* pool) {
  // QPromise can't be copied; sharing it keeps the closure copyable.
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> done = promise->future();
  promise->start();
  (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work)] {
    work();
    promise->finish();
  });
  return done;
}

}  // namespace zr
