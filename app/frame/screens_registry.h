#pragma once

namespace zr {

// Installs the factory of every screen that can be opened by name
// (Routes::registerScreen). Start-up calls it once, before the root view.
void registerScreens();

}  // namespace zr
