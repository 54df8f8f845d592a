/*
 * Keeps two notification switches in memory, mirrors them in the preferences and makes the push
 * registration follow. Loading reads the stored values and signals without touching the
 * registration; a setter that changes a value goes on to upload or unregister.
 */
#include "services/account/notify_pref.h"

#include "core/prefs.h"
#include "services/account/push_service.h"

namespace zr {

namespace {
const QString kMarket = QStringLiteral("zr_notify_market");
const QString kNotice = QStringLiteral("zr_notify_notice");
}  // namespace

NotifyPref& NotifyPref::instance() {
  static NotifyPref* self = new NotifyPref;
  return *self;
}

QCoro::Task<void> NotifyPref::load() {
  _market = Prefs::getBool(kMarket, true);
  _notice = Prefs::getBool(kNotice, true);
  emit changed();
  co_return;
}

QCoro::Task<void> NotifyPref::setMarket(bool value) {
  if (value == _market) co_return;
  // Value, signal and storage come before the first suspension, so listeners do not wait for the
  // push request.
  _market = value;
  emit changed();
  Prefs::setBool(kMarket, value);
  co_await _syncPush();
}

QCoro::Task<void> NotifyPref::setNotice(bool value) {
  if (value == _notice) co_return;
  _notice = value;
  emit changed();
  Prefs::setBool(kNotice, value);
  co_await _syncPush();
}

QCoro::Task<void> NotifyPref::_syncPush() {
  if (_market || _notice)
    co_await PushService::instance().upload();
  else
    co_await PushService::instance().unregister();
}

}  // namespace zr
