// What the stand-in engine offers the runner's tests beyond the engine's C
// interface.
#ifndef TESTS_RUNNER_TEST_ENGINE_H_
#define TESTS_RUNNER_TEST_ENGINE_H_

#include "engine/zr_engine.h"

#if defined(__cplusplus)
extern "C" {
#endif

// Records that the plug-in registration entry |entry_name| was called with
// |registrar|.
ZR_ENGINE_EXPORT void ZrTestRecordRegistration(const char* entry_name,
                                               ZrPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // TESTS_RUNNER_TEST_ENGINE_H_
