// The user's two notification switches (market, notices), stored as
// `zr_notify_market` and `zr_notify_notice`, both on when absent. The push
// registration follows them: kept while either is on, removed when both are
// off.
#pragma once

#include <QCoroTask>
#include <QObject>

namespace zr {

class NotifyPref : public QObject {
  Q_OBJECT

 public:
  static NotifyPref& instance();

  bool market() const { return _market; }
  bool notice() const { return _notice; }

  QCoro::Task<void> load();
  // Nothing when unchanged; otherwise set, notify, store, then sync the push
  // registration.
  QCoro::Task<void> setMarket(bool value);
  QCoro::Task<void> setNotice(bool value);

  QCoro::Task<void> _syncPush();

 signals:
  void changed();

 private:
  NotifyPref() = default;
  bool _market = true;
  bool _notice = true;
};

}  // namespace zr
