// An app library whose entry does nothing but leave a mark in the
// environment (ZR_NULL_APP_ENTRY_RAN=1): the engine runs it where a test
// drives the plug-ins alone, or checks when the entry runs.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int ZrAppEntry_main(int, const char**) {
  setenv("ZR_NULL_APP_ENTRY_RAN", "1", 1);
  return 0;
}
