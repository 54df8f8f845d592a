// zerano.exe: opens the app's window, runs the engine with the app library
// in it and pumps the window's messages until the window is destroyed.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "engine_window.h"
#include "plugin_loader.h"
#include "utils.h"

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE previous_instance,
                      wchar_t* command_line, int show_command) {
  // None of the four is used: the arguments are read from the process, and
  // the window shows in the normal way at the engine's first frame.
  (void)instance;
  (void)previous_instance;
  (void)command_line;
  (void)show_command;

  // Libraries loaded by name from here on come from the program's folder or
  // the system folder only, never from the current folder or along PATH.
  RestrictLibrarySearch();

  // Started from a console, print to it; under a debugger without one, open
  // a console of our own.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
    OpenDebugConsole();
  }

  // Plug-ins use COM on this thread.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project(L"data");

  std::vector<std::string> command_line_arguments = CollectArguments();

  project.entrypoint_arguments = std::move(command_line_arguments);

  int exit_code = 1;
  {
    EngineWindow window(project);
    Win32Window::Point origin(10, 10);
    Win32Window::Size size(1280, 720);
    if (window.OpenFrame(L"zerano", origin, size)) {
      window.QuitWhenClosed(true);

      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) != 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }

      ::CoUninitialize();
      exit_code = 0;
    }
  }
  return exit_code;
}
