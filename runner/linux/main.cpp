// The host program on Linux: the same start-up as the Windows host, in
// portable terms. Opens the app's window hidden at (10, 10) 1280 x 720,
// creates the engine with the app library, registers the plug-ins and shows
// the window at the engine's first frame.
#include "engine/zr_engine.h"
#include "plugin_registrant.h"

#include <malloc.h>

#include <string>
#include <vector>

namespace {

void RevealOnFirstFrame(void* view) { ZrViewShowTopLevel(static_cast<ZrViewRef>(view)); }

}  // namespace

int main(int argc, char** argv) {
  // Threads that allocate (start-up work, the network, media) share two
  // heaps instead of one each: a thread's own heap keeps what it allocated
  // and its free space for the rest of the process (about 1 MB at start).
  mallopt(M_ARENA_MAX, 2);
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

  ZrEngineProperties project{};
  project.assets_path = L"data/assets";
  project.icu_data_path = L"data/icudtl.dat";
  project.app_library_path = L"data/app.so";
  project.entrypoint = "";
  project.entrypoint_argc = static_cast<int>(args.size());
  project.entrypoint_argv = args.empty() ? nullptr : args.data();

  ZrEngineRef engine = ZrEngineCreate(&project);
  if (!engine) return 1;
  ZrViewControllerRef controller = ZrViewControllerCreate(1280, 720, engine);
  if (!controller) return 1;
  engine = ZrViewControllerGetEngine(controller);
  ZrViewRef view = ZrViewControllerGetView(controller);
  if (!engine || !view) {
    ZrViewControllerDestroy(controller);
    return 1;
  }
  RegisterPlugins(engine);
  ZrViewMakeTopLevel(view, "zerano", 10, 10, 1280, 720);
  ZrEngineSetNextFrameCallback(engine, &RevealOnFirstFrame, view);
  ZrViewControllerForceRedraw(controller);

  const int code = ZrEngineRunLoop(engine);
  ZrViewControllerDestroy(controller);
  return code;
}
