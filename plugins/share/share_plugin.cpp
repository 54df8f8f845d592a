// Channel "zr/share". Nothing is served here yet: every method answers
// "not implemented".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

ZR_PLUGIN_EXPORT void ZrSharePluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/share"))
      .setMethodCallHandler([](const zr::MethodCall&, zr::MethodResult result) {
        result.notImplemented();
      });
}
