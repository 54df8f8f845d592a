// What the first screen needs and other threads can prepare while start-up
// waits on the window, the stores and the event loop.
#pragma once

#include <QCoroTask>

namespace zr {

// Starts, on the shared thread pool, the filling of the font database (the
// system's font configuration parsed and its font list read, tens of
// milliseconds) and the TLS back-end's loading (the library and its
// initialisation); the returned task completes when both are done. Each is
// done once per process under its library's own lock, so a later use on
// the main thread finds it done. Also starts decoding the sidebar's logo,
// which the logo's first paint takes (the task does not wait for it).
QCoro::Task<void> warmUpFirstScreen();

}  // namespace zr
