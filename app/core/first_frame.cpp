#include "core/first_frame.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace zr::firstFrame {

namespace {

struct Waiting {
  QPointer<QObject> context;
  std::function<void()> work;
};

int& holds() {
  static int count = 0;
  return count;
}

std::vector<Waiting>& waiting() {
  static std::vector<Waiting> list;
  return list;
}

}  // namespace

void hold() { ++holds(); }

void release() {
  if (holds() == 0 || --holds() > 0) return;
  // Work may hand on more work: it runs at once, the gate being open.
  std::vector<Waiting> due = std::exchange(waiting(), {});
  for (Waiting& w : due)
    if (w.context) w.work();
}

bool held() { return holds() > 0; }

void whenDrawn(QObject* context, std::function<void()> work) {
  if (!held()) {
    work();
    return;
  }
  waiting().push_back({context, std::move(work)});
}

}  // namespace zr::firstFrame
