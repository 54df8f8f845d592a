#include "screens_registry.h"

namespace zr {

// Each screen file offers its own registerXxx(); one line per screen here.
void registerScreens() {}

}  // namespace zr
