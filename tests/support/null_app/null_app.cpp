// An app library whose entry does nothing: the engine runs it where a test
// drives the plug-ins alone.
extern "C" __attribute__((visibility("default"))) int ZrAppEntry_main(int, const char**) {
  return 0;
}
