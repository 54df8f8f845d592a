// How much of a list answer a reader keeps.
#pragma once

namespace zr {

// The most rows a reader keeps of a list the back-end answers whole (without
// paging and without a limit of its own): the rest of an over-long answer is
// dropped, so that no answer grows memory or a screen without bound.
inline constexpr int kMaxListRows = 2000;

}  // namespace zr
