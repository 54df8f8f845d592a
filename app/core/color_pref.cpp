/*
 * Keeps the choice in memory, backed by Prefs, and emits changed() so that listeners can read the
 * colours again.
 */
#include "core/color_pref.h"

#include "core/prefs.h"

namespace zr {

namespace {
const QString kKey = QStringLiteral("zr_price_color");
}

ColorPref& ColorPref::instance() {
  // Never deleted, so no destructor runs at exit.
  static ColorPref* self = new ColorPref;
  return *self;
}

QCoro::Task<void> ColorPref::load() {
  _redUp = Prefs::getBool(kKey, false);
  emit changed();
  co_return;
}

QCoro::Task<void> ColorPref::setRedUp(bool value) {
  if (value == _redUp) co_return;
  _redUp = value;
  emit changed();
  Prefs::setBool(kKey, value);
}

}  // namespace zr
