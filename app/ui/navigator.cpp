/*
 * Holds the global navigator pointer without owning it; installing null clears it.
 */
#include "ui/navigator.h"

namespace zr {
namespace {
Navigator* g_navigator = nullptr;
}

Navigator* Navigator::instance() { return g_navigator; }
void Navigator::install(Navigator* navigator) { g_navigator = navigator; }

}  // namespace zr
