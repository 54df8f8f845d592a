// Channel "zr/launch_at_login". Nothing is served here yet: every method answers
// "not implemented".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

ZR_PLUGIN_EXPORT void ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/launch_at_login"))
      .setMethodCallHandler([](const zr::MethodCall&, zr::MethodResult result) {
        result.notImplemented();
      });
}
