// The native plug-ins of the app, registered by the host in this order.
#ifndef RUNNER_PLUGIN_REGISTRANT_H_
#define RUNNER_PLUGIN_REGISTRANT_H_

#include "engine/zr_engine.h"

#if defined(_WIN32)
#  define ZR_PLUGIN_IMPORT __declspec(dllimport)
#else
#  define ZR_PLUGIN_IMPORT
#endif

#if defined(__cplusplus)
extern "C" {
#endif

ZR_PLUGIN_IMPORT void ZrDeepLinksPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrConnectivityPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrFileSelectorPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrScreenInfoPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrTrayPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrUrlLauncherPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrSharePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
ZR_PLUGIN_IMPORT void ZrWindowManagerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

// Registers the 13 plug-ins, in order, each with the registrar the engine
// hands out under the plug-in's name.
static inline void RegisterPlugins(ZrEngineRef engine) {
  ZrDeepLinksPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "DeepLinksPlugin"));
  ZrAudioPlayerPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "AudioPlayerPlugin"));
  ZrConnectivityPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "ConnectivityPlugin"));
  ZrFileSelectorPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "FileSelectorPlugin"));
  ZrSecureStoragePluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "SecureStoragePlugin"));
  ZrWebRtcPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "WebRtcPlugin"));
  ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "LaunchAtLoginPlugin"));
  ZrAudioRecorderPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "AudioRecorderPlugin"));
  ZrScreenInfoPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "ScreenInfoPlugin"));
  ZrTrayPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "TrayPlugin"));
  ZrUrlLauncherPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "UrlLauncherPlugin"));
  ZrSharePluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "SharePlugin"));
  ZrWindowManagerPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "WindowManagerPlugin"));
}

#endif  // RUNNER_PLUGIN_REGISTRANT_H_
