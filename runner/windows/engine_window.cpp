#include "engine_window.h"

#include "plugin_registrant.h"

namespace {

// The engine's next-frame routine: shows the window the first frame was
// drawn for.
void RevealOnFrame(void* window) {
  static_cast<Win32Window*>(window)->RevealFrame();
}

// Creates the engine of |project|, then a view controller of |width| x
// |height| physical pixels over it. The engine layer reports a failure on
// standard error.
ZrViewControllerRef CreateViewController(int width, int height,
                                         const EngineProject& project) {
  std::vector<const char*> argv;
  argv.reserve(project.entrypoint_arguments.size());
  for (const std::string& argument : project.entrypoint_arguments) {
    argv.push_back(argument.c_str());
  }
  ZrEngineProperties properties{};
  properties.assets_path = project.assets_path.c_str();
  properties.icu_data_path = project.icu_data_path.c_str();
  properties.app_library_path = project.app_library_path.c_str();
  properties.entrypoint = project.entrypoint.c_str();
  properties.entrypoint_argc = static_cast<int>(argv.size());
  properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();

  ZrEngineRef engine = ZrEngineCreate(&properties);
  // The controller takes over the engine; with no engine it fails and says so.
  return ZrViewControllerCreate(width, height, engine);
}

}  // namespace

EngineProject::EngineProject(const std::wstring& data_folder)
    : assets_path(data_folder + L"\\assets"),
      icu_data_path(data_folder + L"\\icudtl.dat"),
      app_library_path(data_folder + L"\\app.so") {}

EngineWindow::EngineWindow(const EngineProject& project) : project_(project) {}

EngineWindow::~EngineWindow() {
  // Emptied before the controller goes, so that messages its view sends
  // while it is destroyed don't reach it.
  view_controller_.reset();
}

bool EngineWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) {
    return false;
  }

  RECT frame = ClientBounds();

  // A controller held before is replaced, then destroyed.
  view_controller_.reset(CreateViewController(
      frame.right - frame.left, frame.bottom - frame.top, project_));
  if (!view_controller_) {
    return false;
  }
  ZrEngineRef engine = ZrViewControllerGetEngine(view_controller_.get());
  ZrViewRef view = ZrViewControllerGetView(view_controller_.get());
  if (engine == nullptr || view == nullptr) {
    return false;
  }
  RegisterPlugins(engine);
  AdoptContent(static_cast<HWND>(ZrViewGetNativeWindow(view)));

  ZrEngineSetNextFrameCallback(engine, &RevealOnFrame, this);

  // A frame drawn before the callback was in place would never show the
  // window: ask for one more.
  ZrViewControllerForceRedraw(view_controller_.get());

  return true;
}

void EngineWindow::OnWindowDestroyed() {
  if (view_controller_) {
    // reset() empties the field before it destroys the controller.
    view_controller_.reset();
  }

  Win32Window::OnWindowDestroyed();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT const message,
                                    WPARAM const wparam,
                                    LPARAM const lparam) noexcept {
  // The engine sees every message of the window first.
  if (view_controller_) {
    intptr_t result = 0;
    if (ZrViewControllerHandleTopLevelWindowProc(
            view_controller_.get(), window, message, wparam, lparam,
            &result)) {
      return result;
    }
  }

  switch (message) {
    case WM_FONTCHANGE:
      if (view_controller_) {
        ZrEngineReloadSystemFonts(
            ZrViewControllerGetEngine(view_controller_.get()));
      }
      break;
  }

  return Win32Window::HandleMessage(window, message, wparam, lparam);
}
