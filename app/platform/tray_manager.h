// The tray icon through the tray plug-in: icon file, tool-tip, context menu,
// removal. Clicks on the icon and menu choices arrive as signals.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace zr {

struct TrayMenuItem {
  QString key;
  QString label;
  bool disabled = false;

  QVariantMap toMap() const;
};

class TrayManager : public QObject {
  Q_OBJECT

 public:
  static inline const QString channelName = QStringLiteral("zr/tray");
  static inline const QString eventChannelName = QStringLiteral("zr/tray/events");

  // The one facade; creating it starts listening for tray events.
  static TrayManager* instance();

  QCoro::Task<void> setIcon(QString filePath);
  QCoro::Task<void> setToolTip(QString text);
  QCoro::Task<void> setContextMenu(QList<TrayMenuItem> items);
  QCoro::Task<void> destroy();

 signals:
  // The icon was pressed with the main mouse button.
  void trayIconMouseDown();
  // The icon was pressed with the secondary button (the tray opens the menu).
  void trayIconRightMouseDown();
  // A menu item was chosen.
  void menuItemClicked(const QString& key);

 private:
  TrayManager();
  QCoro::Task<void> call(QString method, QVariant arguments);
};

}  // namespace zr
