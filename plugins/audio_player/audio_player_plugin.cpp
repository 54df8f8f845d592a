// Channel "zr/audio_player". Nothing is served here yet: every method answers
// "not implemented".
#include "engine/plugin_registrar.h"
#include "plugin_export.h"

ZR_PLUGIN_EXPORT void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef ref) {
  auto* registrar = zr::PluginRegistrar::fromRef(ref);
  if (!registrar) return;
  registrar->channel(QStringLiteral("zr/audio_player"))
      .setMethodCallHandler([](const zr::MethodCall&, zr::MethodResult result) {
        result.notImplemented();
      });
}
