// How much of a list answer a reader keeps.
#pragma once

#include <QList>

namespace zr {

// The most rows a reader keeps of a list the back-end answers whole (without
// paging and without a limit of its own): the rest of an over-long answer is
// dropped, so that no answer grows memory or a screen without bound.
inline constexpr int kMaxListRows = 2000;

// A list as its reader keeps it: the first items of the answer and how many
// the answer held, so that a screen can say that some were left out.
template <typename T>
struct KeptItems {
  QList<T> items;
  qsizetype total = 0;
  qsizetype leftOut() const { return total - items.size(); }
};

}  // namespace zr
