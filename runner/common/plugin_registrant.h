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
// hands out under the plug-in's name. Where the engine loads plug-in
// libraries itself (Linux), the plug-ins the first window does not need
// (media, calls, file picking, sharing, links) are loaded on the first call on
// their channel, so that their libraries (Qt Multimedia, GStreamer) stay out
// of start-up; the Windows host imports all 13 libraries by name.
#if defined(_WIN32)
#  define ZR_PLUGIN_ON_FIRST_CALL(engine, plugin, library, entry, channel) \
    entry(ZrEngineGetPluginRegistrar(engine, plugin))
#else
#  define ZR_PLUGIN_ON_FIRST_CALL(engine, plugin, library, entry, channel) \
    ZrEngineRegisterPluginOnFirstCall(engine, plugin, library, #entry, channel)
#endif

static inline void RegisterPlugins(ZrEngineRef engine) {
  ZrDeepLinksPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "DeepLinksPlugin"));
  ZR_PLUGIN_ON_FIRST_CALL(engine, "AudioPlayerPlugin", "zr_audio_player_plugin",
                          ZrAudioPlayerPluginRegisterWithRegistrar, "zr/audio_player");
  ZrConnectivityPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "ConnectivityPlugin"));
  ZR_PLUGIN_ON_FIRST_CALL(engine, "FileSelectorPlugin", "zr_file_selector_plugin",
                          ZrFileSelectorPluginRegisterWithRegistrar, "zr/file_selector");
  ZrSecureStoragePluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "SecureStoragePlugin"));
  ZR_PLUGIN_ON_FIRST_CALL(engine, "WebRtcPlugin", "zr_webrtc_plugin",
                          ZrWebRtcPluginRegisterWithRegistrar, "zr/webrtc");
  ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "LaunchAtLoginPlugin"));
  ZR_PLUGIN_ON_FIRST_CALL(engine, "AudioRecorderPlugin", "zr_audio_recorder_plugin",
                          ZrAudioRecorderPluginRegisterWithRegistrar, "zr/audio_recorder");
  ZrScreenInfoPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "ScreenInfoPlugin"));
  ZrTrayPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "TrayPlugin"));
  ZR_PLUGIN_ON_FIRST_CALL(engine, "UrlLauncherPlugin", "zr_url_launcher_plugin",
                          ZrUrlLauncherPluginRegisterWithRegistrar, "zr/url_launcher");
  ZR_PLUGIN_ON_FIRST_CALL(engine, "SharePlugin", "zr_share_plugin",
                          ZrSharePluginRegisterWithRegistrar, "zr/share");
  ZrWindowManagerPluginRegisterWithRegistrar(ZrEngineGetPluginRegistrar(engine, "WindowManagerPlugin"));
}

#endif  // RUNNER_PLUGIN_REGISTRANT_H_
