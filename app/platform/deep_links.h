// Links of the app's URL scheme through the deep-link plug-in: the link the
// program was started with, and the links delivered later (as a signal).
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace zr {

class DeepLinks : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/deep_links");
  static inline const QString eventChannelName = QStringLiteral("zr/deep_links/events");

  // The one facade; creating it starts listening for later links.
  static DeepLinks* instance();

  // The link the program was started with, if any.
  QCoro::Task<std::optional<QString>> initialLink();

 signals:
  // A link delivered while the program runs.
  void linkReceived(const QString& link);

 private:
  DeepLinks();
};

}  // namespace zr
