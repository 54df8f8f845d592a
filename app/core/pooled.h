// Work handed to the shared thread pool, awaited on the UI thread. Only for
// work that touches nothing but its own values (reading a long answer,
// decoding a picture): everything else stays on the UI thread.
#pragma once

#include <QFuture>

#include <functional>

class QThreadPool;

namespace zr {

// Runs `work` on `pool` (the shared thread pool by default); the future
// finishes with it (a coroutine awaits it through QCoro). The pool waits for
// its threads when the application ends.
QFuture<void> runPooled(std::function<void()> work, QThreadPool* pool = nullptr);

}  // namespace zr
