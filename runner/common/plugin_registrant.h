// The native plug-ins of the app, registered by the host in this order.
#ifndef RUNNER_PLUGIN_REGISTRANT_H_
#define RUNNER_PLUGIN_REGISTRANT_H_

#include "engine/zr_engine.h"

#if defined(_WIN32)

#include "plugin_loader.h"

// The Windows host loads every plug-in library itself, by its full path in
// the program's folder: none is imported by name, so none can be picked up
// from the current folder or along PATH.
#  define ZR_PLUGIN_AT_START(engine, plugin, library, entry) \
    RegisterPluginFromProgramFolder(engine, plugin, library, #entry)
#  define ZR_PLUGIN_ON_FIRST_CALL(engine, plugin, library, entry, channel) \
    RegisterPluginFromProgramFolder(engine, plugin, library, #entry)

#else

#if defined(__cplusplus)
extern "C" {
#endif

void ZrDeepLinksPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrAudioPlayerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrConnectivityPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrFileSelectorPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrWebRtcPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrLaunchAtLoginPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrAudioRecorderPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrScreenInfoPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrTrayPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrUrlLauncherPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrSharePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);
void ZrWindowManagerPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

// The plug-ins the first window needs are linked in; the engine loads the
// others (media, calls, file picking, sharing, links) on the first call on
// their channel, so that their libraries (Qt Multimedia, GStreamer) stay out
// of start-up.
#  define ZR_PLUGIN_AT_START(engine, plugin, library, entry) \
    entry(ZrEngineGetPluginRegistrar(engine, plugin))
#  define ZR_PLUGIN_ON_FIRST_CALL(engine, plugin, library, entry, channel) \
    ZrEngineRegisterPluginOnFirstCall(engine, plugin, library, #entry, channel)

#endif

// Registers the 13 plug-ins, in order, each with the registrar the engine
// hands out under the plug-in's name.
static inline void RegisterPlugins(ZrEngineRef engine) {
  ZR_PLUGIN_AT_START(engine, "DeepLinksPlugin", "zr_deep_links_plugin",
                     ZrDeepLinksPluginRegisterWithRegistrar);
  ZR_PLUGIN_ON_FIRST_CALL(engine, "AudioPlayerPlugin", "zr_audio_player_plugin",
                          ZrAudioPlayerPluginRegisterWithRegistrar, "zr/audio_player");
  ZR_PLUGIN_AT_START(engine, "ConnectivityPlugin", "zr_connectivity_plugin",
                     ZrConnectivityPluginRegisterWithRegistrar);
  ZR_PLUGIN_ON_FIRST_CALL(engine, "FileSelectorPlugin", "zr_file_selector_plugin",
                          ZrFileSelectorPluginRegisterWithRegistrar, "zr/file_selector");
  ZR_PLUGIN_AT_START(engine, "SecureStoragePlugin", "zr_secure_storage_plugin",
                     ZrSecureStoragePluginRegisterWithRegistrar);
  ZR_PLUGIN_ON_FIRST_CALL(engine, "WebRtcPlugin", "zr_webrtc_plugin",
                          ZrWebRtcPluginRegisterWithRegistrar, "zr/webrtc");
  ZR_PLUGIN_AT_START(engine, "LaunchAtLoginPlugin", "zr_launch_at_login_plugin",
                     ZrLaunchAtLoginPluginRegisterWithRegistrar);
  ZR_PLUGIN_ON_FIRST_CALL(engine, "AudioRecorderPlugin", "zr_audio_recorder_plugin",
                          ZrAudioRecorderPluginRegisterWithRegistrar, "zr/audio_recorder");
  ZR_PLUGIN_AT_START(engine, "ScreenInfoPlugin", "zr_screen_info_plugin",
                     ZrScreenInfoPluginRegisterWithRegistrar);
  ZR_PLUGIN_AT_START(engine, "TrayPlugin", "zr_tray_plugin",
                     ZrTrayPluginRegisterWithRegistrar);
  ZR_PLUGIN_ON_FIRST_CALL(engine, "UrlLauncherPlugin", "zr_url_launcher_plugin",
                          ZrUrlLauncherPluginRegisterWithRegistrar, "zr/url_launcher");
  ZR_PLUGIN_ON_FIRST_CALL(engine, "SharePlugin", "zr_share_plugin",
                          ZrSharePluginRegisterWithRegistrar, "zr/share");
  ZR_PLUGIN_AT_START(engine, "WindowManagerPlugin", "zr_window_manager_plugin",
                     ZrWindowManagerPluginRegisterWithRegistrar);
}

#endif  // RUNNER_PLUGIN_REGISTRANT_H_
