// Work the app's first screen does not need (opening the quote feed, which
// loads the TLS backend) waits until that screen is on the display, so it
// does not delay it. Nothing waits while no start-up is under way.
#pragma once

#include <QObject>

#include <functional>

namespace zr::firstFrame {

// A root view is starting: work handed to whenDrawn() waits. Holds nest.
void hold();
// One hold ends (its first frame is drawn, or it was closed before that);
// the waiting work runs once the last hold is gone.
void release();
bool held();

// Runs `work` now when nothing is held, otherwise once the holds are gone;
// never after `context` is deleted.
void whenDrawn(QObject* context, std::function<void()> work);

}  // namespace zr::firstFrame
