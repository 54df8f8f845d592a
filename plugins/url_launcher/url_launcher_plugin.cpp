// Channel "zr/url_launcher".
//
// "launch" with an address as text hands it to the system's default handler
// and answers whether it was handed over. Which schemes may come here is the
// app's decision; an empty or malformed address answers false without
// reaching the system. Other methods answer "not implemented".
//
// On Windows the same call goes to the shell (QDesktopServices uses
// ShellExecute there); on Linux to the desktop's opener (portal or xdg-open).
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

#include <QDesktopServices>
#include <QUrl>

ZR_PLUGIN_EXPORT void ZrUrlLauncherPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/url_launcher"))
      .setMethodCallHandler([](const zr::MethodCall& call, zr::MethodResult result) {
        if (call.method != QLatin1String("launch")) {
          result.notImplemented();
          return;
        }
        const QString text = call.arguments.toString();
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid() || url.isRelative()) {
          result.success(false);
          return;
        }
        result.success(QDesktopServices::openUrl(url));
      });
}
