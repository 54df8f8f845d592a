// Channel "zr/tray": the app's icon in the system tray, with its tool-tip and
// context menu (Qt's system tray icon, on Linux and Windows alike).
//
// Methods (arguments -> answer):
//   setIcon (file path)        -> null; fails "icon_unreadable" when the file
//       is not an image; the icon is shown from then on
//   setToolTip (text)          -> null
//   setContextMenu (items)     -> null; items is a list of maps with "key",
//       "label", optional "disabled" (bool) and "type" ("normal" or
//       "separator"); the menu replaces the earlier one
//   destroy ()                 -> null; the icon and its menu are removed
// Events are sent to the app on "zr/tray/events":
//   "onTrayIconMouseDown" (the icon was clicked with the main button),
//   "onTrayIconRightMouseDown" (the icon's context was asked for),
//   "onTrayMenuItemClick" with the item's map {"key", "label"}.
// The context menu itself is opened by the tray.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {

const QString kChannel = QStringLiteral("zr/tray");
const QString kEventChannel = QStringLiteral("zr/tray/events");

void sendEvent(const QString& method, const QVariant& arguments = {}) {
  zr::MethodChannel events(kEventChannel);
  auto ignored = events.invokeMethod(method, arguments);
  Q_UNUSED(ignored);
}

struct Tray {
  QPointer<QSystemTrayIcon> icon;
  QPointer<QMenu> menu;

  QSystemTrayIcon* ensureIcon() {
    if (icon) return icon;
    icon = new QSystemTrayIcon(QCoreApplication::instance());
    icon->setObjectName(QStringLiteral("zr_tray_icon"));
    QObject::connect(icon, &QSystemTrayIcon::activated,
                     [](QSystemTrayIcon::ActivationReason reason) {
                       if (reason == QSystemTrayIcon::Trigger)
                         sendEvent(QStringLiteral("onTrayIconMouseDown"));
                       else if (reason == QSystemTrayIcon::Context)
                         sendEvent(QStringLiteral("onTrayIconRightMouseDown"));
                     });
    return icon;
  }

  void setIcon(const QString& path, const zr::MethodResult& result) {
    // The file must hold an image that actually decodes, not just its header.
    QImageReader reader(path);
    if (path.isEmpty() || !reader.canRead() || reader.read().isNull()) {
      result.error(QStringLiteral("icon_unreadable"),
                   QStringLiteral("%1: %2").arg(path, reader.errorString()));
      return;
    }
    QSystemTrayIcon* tray = ensureIcon();
    tray->setIcon(QIcon(path));
    tray->show();
    result.success();
  }

  void setContextMenu(const QVariantList& items) {
    auto* next = new QMenu;
    next->setObjectName(QStringLiteral("zr_tray_menu"));
    for (const QVariant& v : items) {
      const QVariantMap item = v.toMap();
      if (item.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
        next->addSeparator();
        continue;
      }
      const QString key = item.value(QStringLiteral("key")).toString();
      const QString label = item.value(QStringLiteral("label")).toString();
      QAction* action = next->addAction(label);
      action->setData(key);
      action->setEnabled(!item.value(QStringLiteral("disabled")).toBool());
      QObject::connect(action, &QAction::triggered, [key, label] {
        QVariantMap clicked;
        clicked.insert(QStringLiteral("key"), key);
        clicked.insert(QStringLiteral("label"), label);
        sendEvent(QStringLiteral("onTrayMenuItemClick"), clicked);
      });
    }
    ensureIcon()->setContextMenu(next);
    if (menu) menu->deleteLater();
    menu = next;
  }

  void destroy() {
    if (icon) {
      icon->hide();
      icon->deleteLater();
    }
    if (menu) menu->deleteLater();
    icon = nullptr;
    menu = nullptr;
  }
};

Tray& tray() {
  static Tray t;
  return t;
}

}  // namespace

ZR_PLUGIN_EXPORT void ZrTrayPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(kChannel).setMethodCallHandler(
      [](const zr::MethodCall& call, zr::MethodResult result) {
        const QString& m = call.method;
        if (m == QLatin1String("setIcon")) {
          tray().setIcon(call.arguments.toString(), result);
        } else if (m == QLatin1String("setToolTip")) {
          tray().ensureIcon()->setToolTip(call.arguments.toString());
          result.success();
        } else if (m == QLatin1String("setContextMenu")) {
          tray().setContextMenu(call.arguments.toList());
          result.success();
        } else if (m == QLatin1String("destroy")) {
          tray().destroy();
          result.success();
        } else {
          result.notImplemented();
        }
      });
}
