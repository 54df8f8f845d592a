// What the first screen needs and other threads can prepare while start-up
// waits on the window, the stores and the event loop.
#pragma once

#include <QCoroTask>

namespace zr {

// Starts, on the shared thread pool, the font configuration's loading (its
// files parsed and the font list read, tens of milliseconds) and the TLS
// back-end's loading (the library and its initialisation); the returned
// task completes when both are done. Each step is idempotent and guarded
// by its own library, so a later use on the main thread only finds it done.
QCoro::Task<void> warmUpFirstScreen();

}  // namespace zr
