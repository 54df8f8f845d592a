#ifndef RUNNER_ENGINE_WINDOW_H_
#define RUNNER_ENGINE_WINDOW_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/zr_engine.h"
#include "win32_window.h"

// What the engine is to run: the app's files inside a data folder beside the
// program, the entry to run and its arguments. The paths stay relative; the
// engine resolves them against the program's folder.
struct EngineProject {
  // The project of the files in |data_folder|.
  explicit EngineProject(const std::wstring& data_folder);

  std::wstring assets_path;
  std::wstring icu_data_path;
  std::wstring app_library_path;
  // Empty: the engine runs the app's entry "main".
  std::string entrypoint;
  std::vector<std::string> entrypoint_arguments;
};

// The app's top-level window: hosts the engine's view as its content, lets
// the engine see every message first, registers the plug-ins and shows the
// window at the engine's first frame.
class EngineWindow : public Win32Window {
 public:
  explicit EngineWindow(const EngineProject& project);
  virtual ~EngineWindow();

 protected:
  LRESULT HandleMessage(HWND window, UINT const message, WPARAM const wparam,
                        LPARAM const lparam) noexcept override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  struct ViewControllerDeleter {
    void operator()(ZrViewControllerOpaque* controller) const {
      ZrViewControllerDestroy(controller);
    }
  };
  using ViewControllerPtr =
      std::unique_ptr<ZrViewControllerOpaque, ViewControllerDeleter>;

  EngineProject project_;
  // Owns the engine and its view; empty until the window was created.
  ViewControllerPtr view_controller_;
};

#endif  // RUNNER_ENGINE_WINDOW_H_
