// Local notifications behind the channel "zr/local_notifications". The
// desktop build registers no plug-in for it, so nothing is shown there; a
// handler on the channel (a platform that has them, or a test) receives
// "show" with the title and the body.
#pragma once

#include <QCoroTask>
#include <QString>

namespace zr {

struct LocalNotifications {
  static inline const QString channelName = QStringLiteral("zr/local_notifications");

  // Hands one notification to the platform; never fails.
  static QCoro::Task<void> show(QString title, QString body);
};

}  // namespace zr
