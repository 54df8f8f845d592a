// Windows side of the engine's C interface: the window handle of the view,
// the messages of the host's top-level window, the DPI of a monitor and the
// standard streams after the host opened a console.
//
// The last two need nothing of Qt; the runner's tests build them into their
// stand-in engine, which is built without Qt (no QT_WIDGETS_LIB).
#if defined(_WIN32)

#include "engine/zr_engine.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#if defined(QT_WIDGETS_LIB)
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#endif

namespace {

constexpr unsigned int kDefaultDpi = 96;

// GetDpiForMonitor of shcore.dll (Windows 8.1 and later) with
// MDT_EFFECTIVE_DPI.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR monitor,
                                                  int dpi_type, UINT* dpi_x,
                                                  UINT* dpi_y);
constexpr int kEffectiveDpi = 0;

GetDpiForMonitorFunction LoadGetDpiForMonitor() {
  // From the system folder only. Kept loaded for the life of the process.
  HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shcore == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<GetDpiForMonitorFunction>(
      reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
}

// Whether |stream| of this module's C runtime has no file behind it, as in a
// program without a console.
bool LeadsNowhere(FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) {
    return true;
  }
  const intptr_t handle = _get_osfhandle(descriptor);
  return handle == -1 || handle == -2;
}

}  // namespace

extern "C" {

unsigned int ZrDesktopGetDpiForMonitor(void* monitor) {
  static const GetDpiForMonitorFunction get_dpi_for_monitor =
      LoadGetDpiForMonitor();
  if (get_dpi_for_monitor != nullptr) {
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    if (SUCCEEDED(get_dpi_for_monitor(static_cast<HMONITOR>(monitor),
                                      kEffectiveDpi, &dpi_x, &dpi_y)) &&
        dpi_x > 0) {
      return dpi_x;
    }
  }
  // Without per-monitor DPI: the system's.
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) {
    ::ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<unsigned int>(dpi) : kDefaultDpi;
}

void ZrDesktopResyncOutputStreams(void) {
  // The engine may run on a C runtime of its own, whose standard streams
  // still lead nowhere after the host reopened its own on the console.
  FILE* unused = nullptr;
  if (LeadsNowhere(stdout)) {
    freopen_s(&unused, "CONOUT$", "w", stdout);
  }
  if (LeadsNowhere(stderr)) {
    freopen_s(&unused, "CONOUT$", "w", stderr);
  }
  std::ios::sync_with_stdio(true);
  // Writes made while there was no console left the C++ streams failed.
  std::cout.clear();
  std::cerr.clear();
  std::clog.clear();
  std::wcout.clear();
  std::wcerr.clear();
  std::wclog.clear();
}

#if defined(QT_WIDGETS_LIB)

bool ZrViewControllerHandleTopLevelWindowProc(ZrViewControllerRef controller,
                                              ZrNativeWindow hwnd,
                                              unsigned int message,
                                              uintptr_t wparam, intptr_t lparam,
                                              intptr_t* result) {
  // The view lives inside the host's window, so Qt sees none of that
  // window's own messages.
  auto* view = reinterpret_cast<QWidget*>(ZrViewControllerGetView(controller));
  if (view == nullptr) {
    return false;
  }
  switch (message) {
    case WM_SHOWWINDOW:
      // The view's window was made hidden; it shows with the host's window,
      // after the first frame was drawn off-screen.
      if (wparam != 0 && !view->isVisible()) {
        view->show();
      }
      return false;
    case WM_CLOSE: {
      // A request to close the window reaches the app as the close event of
      // the view's window, which the app may refuse (to close to the tray);
      // an accepted close goes on to the default processing, which destroys
      // the window.
      QCloseEvent close_event;
      QCoreApplication::sendEvent(view->window(), &close_event);
      if (close_event.isAccepted()) {
        return false;
      }
      if (result != nullptr) {
        *result = 0;
      }
      return true;
    }
  }
  return false;
}

ZrNativeWindow ZrViewGetNativeWindow(ZrViewRef view) {
  auto* widget = reinterpret_cast<QWidget*>(view);
  if (widget == nullptr) {
    return nullptr;
  }
  HWND window = reinterpret_cast<HWND>(widget->winId());
  // The host makes this window a child of its own with SetParent, which
  // wants WS_CHILD set and WS_POPUP and the frame cleared first.
  LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_OVERLAPPEDWINDOW);
  style |= WS_CHILD;
  ::SetWindowLongPtrW(window, GWL_STYLE, style);
  return window;
}

#endif  // defined(QT_WIDGETS_LIB)

}  // extern "C"

#endif  // defined(_WIN32)
