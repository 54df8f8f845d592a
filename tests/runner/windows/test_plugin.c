/* A stand-in plug-in library: its one registration entry records the call
 * with the engine. The build names the entry through ZR_TEST_PLUGIN_ENTRY. */
#include "test_engine.h"

#define ZR_STRINGIFY_(name) #name
#define ZR_STRINGIFY(name) ZR_STRINGIFY_(name)

__declspec(dllexport) void ZR_TEST_PLUGIN_ENTRY(ZrPluginRegistrarRef registrar) {
  ZrTestRecordRegistration(ZR_STRINGIFY(ZR_TEST_PLUGIN_ENTRY), registrar);
}
