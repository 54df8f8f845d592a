/*
 * Ties one top-level window to one Win32Window object. OpenFrame registers the shared window class
 * if needed, creates the window and runs the OnWindowCreated hook. Messages arrive at
 * RouteWindowMessage, which finds the object in the window's user data and calls its virtual
 * HandleMessage. Closing can start in CloseFrame or with WM_DESTROY, and each leads into the
 * other, so the handle is cleared along the way to end the cycle. A count of live objects decides
 * when the class is unregistered.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "engine/zr_engine.h"
#include "resource.h"

namespace {

// The window attribute of the immersive dark title bar (Windows 10 20H1 and
// later); older SDK headers don't name it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Sent by the desktop window manager when its colourisation colour changed,
// which is also when the user switched between light and dark app mode.
constexpr UINT kDwmColorizationColorChanged = 0x0320;

constexpr const wchar_t kWindowClassName[] = L"ZERANO_RUNNER_WINDOW";

constexpr const wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";

// Window objects alive in the process; the window class stays registered
// while there is one.
int g_live_window_count = 0;

using EnableNonClientDpiScalingFunction = BOOL(__stdcall*)(HWND window);

// |source| scaled by |scale| and truncated toward zero.
int Scale(int source, double scale) {
  // At 120 DPI the scale is 1.25, so 10 becomes 12.5 and then 12.
  return static_cast<int>(source * scale);
}

// Lets Windows scale the title bar and borders of |window| with its DPI,
// where Windows offers that.
void EnableFullDpiSupportIfAvailable(HWND window) {
  // Looked up at run time instead of linked, so the program still starts on a Windows version
  // whose User32 lacks the function.
  HMODULE user32_module = ::LoadLibraryA("User32.dll");
  if (user32_module == nullptr) {
    return;
  }
  auto enable_non_client_dpi_scaling =
      reinterpret_cast<EnableNonClientDpiScalingFunction>(
          reinterpret_cast<void*>(
              ::GetProcAddress(user32_module, "EnableNonClientDpiScaling")));
  if (enable_non_client_dpi_scaling != nullptr) {
    enable_non_client_dpi_scaling(window);
  }
  ::FreeLibrary(user32_module);
}

}  // namespace

// Registers the runner's window class on first use and unregisters it when
// asked. One instance, kept until the process ends.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar* GetInstance() {
    if (instance_ == nullptr) {
      instance_ = new WindowClassRegistrar();
    }
    return instance_;
  }

  // The name of the window class, registered first if it isn't yet.
  const wchar_t* GetWindowClass();

  void UnregisterWindowClass();

 private:
  WindowClassRegistrar() = default;

  static WindowClassRegistrar* instance_;

  bool class_registered_ = false;
};

WindowClassRegistrar* WindowClassRegistrar::instance_ = nullptr;

const wchar_t* WindowClassRegistrar::GetWindowClass() {
  if (!class_registered_) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    // A static routine, since Windows calls it without an object; it finds the object itself.
    window_class.lpfnWndProc = Win32Window::RouteWindowMessage;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hIcon =
        ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // Without a brush Windows doesn't erase the client area, which the hosted content is sized to
    // cover.
    window_class.hbrBackground = nullptr;
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = kWindowClassName;
    ::RegisterClassW(&window_class);
    // Set also when the registration failed: the window creation then fails
    // and reports it.
    class_registered_ = true;
  }
  return kWindowClassName;
}

void WindowClassRegistrar::UnregisterWindowClass() {
  ::UnregisterClassW(kWindowClassName, nullptr);
  // Cleared so that a window opened later registers the class again.
  class_registered_ = false;
}

Win32Window::Win32Window() {
  // Counts objects, not open windows: an object whose window is closed still keeps the class
  // registered.
  ++g_live_window_count;
}

Win32Window::~Win32Window() {
  // Lowered before CloseFrame, which compares the count with 0; in the other order the last object
  // would leave the class registered.
  --g_live_window_count;
  // Virtual calls made from here reach this class's versions, as the derived part is already gone.
  // A derived class must release its own resources in its own destructor.
  CloseFrame();
}

bool Win32Window::OpenFrame(const std::wstring& title, const Point& origin,
                            const Size& size) {
  // An object holds one window at most, so an earlier one is closed first.
  CloseFrame();

  const wchar_t* window_class =
      WindowClassRegistrar::GetInstance()->GetWindowClass();

  const POINT target_point = {static_cast<LONG>(origin.x),
                              static_cast<LONG>(origin.y)};
  // The nearest monitor is taken, so an origin outside every screen still yields a DPI.
  HMONITOR monitor = ::MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
  const UINT dpi = ZrDesktopGetDpiForMonitor(monitor);
  // 96 DPI is a scale of 1. At 144 DPI it is 1.5, and a 1280 x 720 window at (10, 10) is created
  // as 1920 x 1080 at (15, 15).
  const double scale = dpi / 96.0;

  // The last argument carries this object to WM_NCCREATE, which stores it and sets window_handle_
  // before this call returns. The style lacks WS_VISIBLE, so the window stays hidden until
  // RevealFrame.
  HWND window = ::CreateWindowExW(
      0, window_class, title.c_str(), WS_OVERLAPPEDWINDOW,
      Scale(static_cast<int>(origin.x), scale),
      Scale(static_cast<int>(origin.y), scale),
      Scale(static_cast<int>(size.width), scale),
      Scale(static_cast<int>(size.height), scale), nullptr, nullptr,
      ::GetModuleHandleW(nullptr), this);

  if (!window) {
    return false;
  }

  ApplyTitleBarTheme(window);

  // When the hook returns false the window still exists; CloseFrame or the destructor destroys it.
  return OnWindowCreated();
}

void Win32Window::CloseFrame() {
  // Runs before the window is destroyed, so that content can be released while its parent exists.
  // It can run twice in one close, because DestroyWindow sends WM_DESTROY, which calls CloseFrame
  // again; overrides must tolerate that.
  OnWindowDestroyed();

  if (window_handle_) {
    ::DestroyWindow(window_handle_);
    window_handle_ = nullptr;
  }
  if (g_live_window_count == 0) {
    WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
  }
}

bool Win32Window::RevealFrame() {
  // ShowWindow returns whether the window was visible before, so the first reveal gives false,
  // which is no failure.
  return ::ShowWindow(window_handle_, SW_SHOWNORMAL);
}

void Win32Window::AdoptContent(HWND content) {
  // Kept so that later size and activation messages can resize and focus the content.
  child_content_ = content;
  ::SetParent(content, window_handle_);
  RECT frame = ClientBounds();
  ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, true);
  ::SetFocus(child_content_);
}

void Win32Window::QuitWhenClosed(bool quit_on_close) {
  quit_on_close_ = quit_on_close;
}

RECT Win32Window::ClientBounds() {
  RECT frame{};
  ::GetClientRect(window_handle_, &frame);
  return frame;
}

LRESULT CALLBACK Win32Window::RouteWindowMessage(HWND const window,
                                                 UINT const message,
                                                 WPARAM const wparam,
                                                 LPARAM const lparam) noexcept {
  // WM_NCCREATE brings the object pointer. Messages sent before it find no bound object and get
  // the default handling.
  if (message == WM_NCCREATE) {
    auto create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));

    // Windows accepts this call only while WM_NCCREATE is being handled.
    EnableFullDpiSupportIfAvailable(window);

    auto that = static_cast<Win32Window*>(create_struct->lpCreateParams);
    that->window_handle_ = window;
  } else if (Win32Window* that = BoundObject(window)) {
    return that->HandleMessage(window, message, wparam, lparam);
  }

  // WM_NCCREATE ends up here too: the default handling must return true for the creation to go on.
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT const message,
                                   WPARAM const wparam,
                                   LPARAM const lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      // The window is already being destroyed, so the handle is cleared first to keep CloseFrame
      // from calling DestroyWindow on it again.
      window_handle_ = nullptr;
      CloseFrame();
      if (quit_on_close_) {
        ::PostQuitMessage(0);
      }
      return 0;

    case WM_DPICHANGED: {
      // Windows proposes a rectangle fitted to the new DPI. Applying it also changes the size, and
      // the resulting WM_SIZE refits the content.
      auto suggested = reinterpret_cast<RECT*>(lparam);
      const LONG new_width = suggested->right - suggested->left;
      const LONG new_height = suggested->bottom - suggested->top;
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     new_width, new_height, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_SIZE: {
      if (child_content_ != nullptr) {
        RECT frame = ClientBounds();
        ::MoveWindow(child_content_, frame.left, frame.top,
                     frame.right - frame.left, frame.bottom - frame.top,
                     TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      // Keyboard input goes to the focused window, so activation passes the focus on to the
      // content.
      if (child_content_ != nullptr) {
        ::SetFocus(child_content_);
      }
      return 0;

    case kDwmColorizationColorChanged:
      ApplyTitleBarTheme(window);
      return 0;
  }

  return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnWindowCreated() {
  return true;
}

void Win32Window::OnWindowDestroyed() {}

Win32Window* Win32Window::BoundObject(HWND const window) noexcept {
  // Null until WM_NCCREATE has stored the pointer, as a new window's user data starts at zero.
  return reinterpret_cast<Win32Window*>(
      ::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void ApplyTitleBarTheme(HWND window) {
  DWORD light_mode = 0;
  DWORD light_mode_size = sizeof(light_mode);
  // Only a DWORD is accepted. If the value is missing or of another type, the title bar keeps its
  // present look.
  const LSTATUS result =
      ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey,
                     kAppsUseLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                     &light_mode, &light_mode_size);

  if (result == ERROR_SUCCESS) {
    // The value says whether apps are light, so it is inverted: 0 turns the dark title bar on, 1
    // turns it off.
    BOOL enable_dark_mode = light_mode == 0;
    ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode,
                            &enable_dark_mode, sizeof(enable_dark_mode));
  }
}
