// The desktop window through the window-management plug-in: size, minimum
// size, background, title, show, hide, focus, close interception, destroy.
// The plug-in's window events arrive as signals.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zr {

struct WindowOptions {
  QSize size;
  QSize minimumSize;
  QColor backgroundColor;
  QString title;

  // The map handed to the plug-in; unset options are left out.
  QVariantMap toMap() const;
};

class WindowManager : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/window_manager");
  static inline const QString eventChannelName = QStringLiteral("zr/window_manager/events");

  // The one facade; creating it starts listening for window events.
  static WindowManager* instance();

  QCoro::Task<void> ensureInitialized();
  // Applies the options once the window can be shown, then starts
  // `callback` without waiting for it.
  QCoro::Task<void> waitUntilReadyToShow(WindowOptions options,
                                         std::function<QCoro::Task<void>()> callback);
  // While on, the window's close button only raises closeRequested.
  QCoro::Task<void> setPreventClose(bool prevent);
  QCoro::Task<void> show();
  QCoro::Task<void> hide();
  QCoro::Task<void> focus();
  QCoro::Task<void> destroy();

 signals:
  // Every window event by name.
  void windowEvent(const QString& name);
  // The user asked to close the window while close interception is on.
  void closeRequested();

 private:
  WindowManager();
  QCoro::Task<void> call(QString method, QVariant arguments);
};

}  // namespace zr
