// Channel "zr/screen_info": the primary screen.
//
//   "primaryScreen" -> {"name", "width", "height" (logical pixels),
//       "availableWidth", "availableHeight" (without task bars and docks),
//       "scale" (device pixels per logical pixel), "dpi" (logical dots per
//       inch), "physicalDpi", "refreshRate"}; the error "no_screen" when the
//       machine has none.
//
// Qt reads these from the display server on Linux and from the monitor's
// DPI (GetDpiForMonitor) on Windows; the code is the same on both.
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

ZR_PLUGIN_EXPORT void ZrScreenInfoPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/screen_info"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        if (call.method != QLatin1String("primaryScreen")) {
          result.notImplemented();
          return;
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
          result.error(QStringLiteral("no_screen"), QStringLiteral("no screen is attached"));
          return;
        }
        const QRect geometry = screen->geometry();
        const QRect available = screen->availableGeometry();
        QVariantMap answer;
        answer.insert(QStringLiteral("name"), screen->name());
        answer.insert(QStringLiteral("width"), geometry.width());
        answer.insert(QStringLiteral("height"), geometry.height());
        answer.insert(QStringLiteral("availableWidth"), available.width());
        answer.insert(QStringLiteral("availableHeight"), available.height());
        answer.insert(QStringLiteral("scale"), screen->devicePixelRatio());
        answer.insert(QStringLiteral("dpi"), screen->logicalDotsPerInch());
        answer.insert(QStringLiteral("physicalDpi"), screen->physicalDotsPerInch());
        answer.insert(QStringLiteral("refreshRate"), screen->refreshRate());
        result.success(answer);
      });
}
