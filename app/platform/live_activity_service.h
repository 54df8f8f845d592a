// Bridge to a lock-screen live activity. The desktop build has none: the
// change counter stays 0 and the "zr.live" channel only accepts its calls.
#pragma once

#include "core/int_notifier.h"

#include <QObject>
#include <QString>

namespace zr {

class LiveActivityService : public QObject {
  Q_OBJECT

 public:
  static const QString kChannel;  // "zr.live"

  // Created, with its "zr.live" handler, on first use.
  static LiveActivityService& instance();

  // Screens that show a watch state rebuild on it.
  IntNotifier& changes() { return _changes; }

 private:
  LiveActivityService();
  IntNotifier _changes;
};

}  // namespace zr
