// Taking a view off the screen while the screen goes on.
#pragma once

class QWidget;

namespace zr {

// Takes a view out at once (hidden, no longer among its parent's children,
// so finders and readers stop seeing it) and deletes it on the next turn of
// the event loop (the change may come from one of its own buttons). Null is
// left alone.
void discard(QWidget* w);

}  // namespace zr
