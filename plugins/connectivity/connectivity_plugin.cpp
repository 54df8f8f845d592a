// Channel "zr/connectivity". Nothing is served here yet: every method answers
// "not implemented".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

ZR_PLUGIN_EXPORT void ZrConnectivityPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/connectivity"))
      .setMethodCallHandler([](const zr::MethodCall&, zr::MethodResult result) {
        result.notImplemented();
      });
}
