// Call media (the media engine, its elements, a DTLS certificate) is made
// ready ahead of the first call, but not while the app starts: for a
// logged-in user, once the window has drawn a frame and the event loop then
// has nothing left to do. A start logged out waits for the log-in; a hidden
// window, until it is shown.
#pragma once

class QWidget;

namespace zr {

// Watches the session and the frames of `view`'s window; asks for the call
// media once per process.
void prepareCallMediaWhenIdle(QWidget* view);

}  // namespace zr
