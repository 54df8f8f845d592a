// A stand-in for the UI engine in the runner's tests. It implements the
// engine's C interface with a plain child window as the view, records every
// call as one line of "event key=value ... ms=TICKS" (texts as "x" and the
// hex of their UTF-8 bytes), and can be told to fail a step or to act like
// the app.
//
// Environment:
//   ZR_TEST_LOG      Windows path of the file the lines are appended to;
//                    standard output when unset.
//   ZR_TEST_FAIL     "engine", "controller" or "view": that step fails.
//   ZR_TEST_FRAME    "early": the first frame is drawn while the view
//                    controller is made, before a callback can be set.
//   ZR_TEST_CLAIM    messages the top-level handler claims, with the result
//                    it gives: "msg=result,msg=result" (numbers in C syntax).
//   ZR_TEST_ACTIONS  what the app does after the first frame, in order,
//                    comma-separated (default "destroy"):
//                      state             records the window state
//                      resize=WxH        resizes the top-level window
//                      dpichanged=L:T:R:B  sends WM_DPICHANGED suggesting it
//                      fontchange        sends WM_FONTCHANGE
//                      activate          takes the focus away, then sends
//                                        WM_ACTIVATE
//                      send=MSG          sends MSG, records the result
//                      theme=0|1|none    sets or deletes AppsUseLightTheme,
//                                        then sends the colourisation message
//                      destroy           destroys the top-level window
//
// The engine's DPI and output-stream functions are the product's own
// (engine_win32.cpp, built in under other names and wrapped here).
#include <windows.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_engine.h"

// Stands in for the engine by turning calls and posted messages into log lines, all sharing the
// global state below. Creating the engine notes the host window; creating the controller makes the
// view under a hidden parent, arms a watchdog and requests the first frame. Frames, actions and
// loop probes arrive as messages to a private driver window, so they run only while the host pumps
// messages, except a frame asked for early. The first frame that finds a callback runs it and then
// posts the scripted actions, which drive the host by messages and direct window calls. The import
// hook is set when the library loads and lasts for the process.
extern "C" unsigned int RealDpiForMonitor(void* monitor);
extern "C" void RealResyncOutputStreams(void);

struct ZrEngineOpaque {
  bool owned_by_controller = false;
};

struct ZrPluginRegistrarOpaque {
  std::string name;
};

struct ZrViewOpaque {
  HWND window = nullptr;
};

struct ZrViewControllerOpaque {
  ZrEngineOpaque* engine = nullptr;
  // Stays null when the view step is told to fail, so code that uses it has to check first.
  ZrViewOpaque* view = nullptr;
};

namespace {

// Private messages of the driver window, numbered from WM_APP so that they cannot collide with
// system messages.
constexpr UINT kDrawFrame = WM_APP + 1;
constexpr UINT kRunActions = WM_APP + 2;
constexpr UINT kLoopProbe = WM_APP + 3;
constexpr UINT_PTR kWatchdogTimer = 1;
constexpr UINT kWatchdogMilliseconds = 15000;
constexpr UINT kColorizationColorChanged = 0x0320;

constexpr wchar_t kViewClass[] = L"ZrTestEngineView";
constexpr wchar_t kDriverClass[] = L"ZrTestEngineDriver";
constexpr wchar_t kParkingClass[] = L"ZrTestEngineParking";
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

HINSTANCE g_module = nullptr;
HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_log_opened = false;

// The runner's top-level window once known, and its class name.
HWND g_host = nullptr;
// Kept as text because the class is looked up again after the window may be gone, when its name
// can no longer be read from the handle.
std::wstring g_host_class;

HWND g_driver = nullptr;   // message-only window: frames, actions, probes
HWND g_parking = nullptr;  // hidden parent of the view until it is adopted
ZrViewControllerOpaque* g_controller = nullptr;
ZrVoidCallback g_frame_callback = nullptr;
void* g_frame_data = nullptr;
// Set once and never reset, so the action list runs a single time however many frames follow.
bool g_actions_started = false;
// Held through pointers so that a registrar's address stays valid when the vector grows.
std::vector<std::unique_ptr<ZrPluginRegistrarOpaque>> g_registrars;

using DwmSetWindowAttributeFunction = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID,
                                                       DWORD);
DwmSetWindowAttributeFunction g_original_dwm_set_window_attribute = nullptr;

// Reads a variable as text. Unset, empty and too long all give an empty string, so callers cannot
// tell them apart.
std::string Environment(const char* name) {
  char buffer[4096];
  DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  // On a buffer that is too small the call returns the size it needs, which is at least the
  // buffer's size, and the buffer must then not be read.
  if (length == 0 || length >= sizeof(buffer)) {
    return std::string();
  }
  return std::string(buffer, length);
}

// Every log line ends up here. The file is opened by the first line and the handle is kept, so
// changing ZR_TEST_LOG later has no effect.
void WriteLine(const std::string& line) {
  if (!g_log_opened) {
    // Set before the attempt, so a failed open is not tried again and all lines go to standard
    // output.
    g_log_opened = true;
    wchar_t path[MAX_PATH];
    DWORD length = ::GetEnvironmentVariableW(L"ZR_TEST_LOG", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      // With append access alone each write lands at the end of the file, and the sharing flags
      // let a test read it, or another process append, while it is open.
      g_log = ::CreateFileW(path, FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  }
  // The whole line is put together first and handed over in one write, so its parts are not
  // separate writes that others could come between.
  const std::string text =
      line + " ms=" + std::to_string(::GetTickCount64()) + "\n";
  DWORD written = 0;
  if (g_log != INVALID_HANDLE_VALUE) {
    ::WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
  } else {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

void Log(const char* format, ...) {
  // Holds 2047 bytes and the terminator; vsnprintf cuts what is longer. Lines with several
  // free-length texts are therefore built as strings and given to WriteLine directly.
  char buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  WriteLine(buffer);
}

// Spaces, equals signs and line breaks in a text cannot break the key=value format once it is hex.
// "A b" becomes "x412062", and an empty text is just "x".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex = "x";  // never empty, so a field always has a value
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr || *text == 0) {
    return std::string();
  }
  // A length of -1 makes the count include the terminator: "é" gives size 3, two bytes and the
  // zero.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr,
                                   nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr,
                        nullptr);
  // Drops the terminator that was converted along with the text, so "é" ends as two bytes.
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

// Keeps a null pointer ("null") apart from an empty string ("x").
std::string HexOfWide(const wchar_t* text) {
  return text == nullptr ? "null" : Hex(Utf8(text));
}

std::string WindowTitle(HWND window) {
  wchar_t title[512] = {};
  ::GetWindowTextW(window, title, 512);
  return Hex(Utf8(title));
}

std::string RectText(const RECT& rect) {
  char buffer[96];
  std::snprintf(buffer, sizeof(buffer), "%ld,%ld,%ld,%ld", rect.left, rect.top,
                rect.right, rect.bottom);
  return buffer;
}

// Null while there is no controller, and also when the controller was made without a view.
HWND ViewWindow() {
  return g_controller && g_controller->view ? g_controller->view->window
                                            : nullptr;
}

// The runner's window: a top-level window of this thread made by the
// program's own module.
HWND FindHostWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM found_window) -> BOOL {
        // Windows the system or another library adds to the thread carry a different module
        // handle. This library's own windows are made with g_module, so the parking window is
        // passed over too.
        auto module = reinterpret_cast<HINSTANCE>(
            ::GetWindowLongPtrW(window, GWLP_HINSTANCE));
        if (module == ::GetModuleHandleW(nullptr)) {
          *reinterpret_cast<HWND*>(found_window) = window;
          // Returning FALSE ends the enumeration, so the first match is the one used.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Remembers the host and its class name. A null or already known window changes nothing; a
// different one replaces both.
void NoteHost(HWND window) {
  if (window == nullptr || g_host == window) {
    return;
  }
  g_host = window;
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  g_host_class = name;
}

// Asks whether the host's class is still registered to the program, which shows if it was
// unregistered by the time of the call. It is also false when no host was ever seen.
bool HostClassRegistered() {
  if (g_host_class.empty()) {
    return false;
  }
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return ::GetClassInfoExW(::GetModuleHandleW(nullptr), g_host_class.c_str(),
                           &info) != FALSE;
}

// Names the COM apartment of the calling thread; a failed query, as on a thread where COM is not
// initialised, is reported as "none".
const char* ApartmentText() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  HRESULT result = ::CoGetApartmentType(&type, &qualifier);
  if (FAILED(result)) {
    return "none";
  }
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "sta";
    case APTTYPE_MTA:
      return "mta";
    default:
      return "other";
  }
}

// One line with what a test needs to know of the window and its content.
void LogState(const char* event) {
  HWND view = ViewWindow();
  // A host that was not found earlier can be learned from the view, once the view has been moved
  // out of the parking window to a real parent.
  if (g_host == nullptr && view != nullptr) {
    HWND parent = ::GetParent(view);
    if (parent != nullptr && parent != g_parking) {
      NoteHost(parent);
    }
  }
  std::string line = event;
  // The handle outlives the window, so it is tested before use; a destroyed host is logged as
  // host=0.
  if (g_host != nullptr && ::IsWindow(g_host)) {
    RECT window_rect{};
    RECT client{};
    ::GetWindowRect(g_host, &window_rect);
    ::GetClientRect(g_host, &client);
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the structure's length to be filled in beforehand.
    placement.length = sizeof(placement);
    ::GetWindowPlacement(g_host, &placement);
    // WS_OVERLAPPEDWINDOW is several style bits, so the masked value is compared with the full
    // set: a window that lacks just one of them, such as the maximise box, gives overlapped=0.
    const LONG_PTR style = ::GetWindowLongPtrW(g_host, GWL_STYLE);
    char buffer[512];
    std::snprintf(
        buffer, sizeof(buffer),
        " host=1 visible=%d rect=%s client=%s showcmd=%u overlapped=%d "
        "class_icon=%d title=%s",
        ::IsWindowVisible(g_host) ? 1 : 0, RectText(window_rect).c_str(),
        RectText(client).c_str(), placement.showCmd,
        (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? 1 : 0,
        ::GetClassLongPtrW(g_host, GCLP_HICON) != 0 ? 1 : 0,
        WindowTitle(g_host).c_str());
    line += buffer;
  } else {
    line += " host=0";
  }
  if (view != nullptr && ::IsWindow(view)) {
    // Read in screen coordinates, then converted in place to the parent's client area as two
    // points. With that area's origin at 100,50, a view at 100,50,900,650 is logged as
    // 0,0,800,600.
    RECT view_rect{};
    ::GetWindowRect(view, &view_rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(view),
                      reinterpret_cast<POINT*>(&view_rect), 2);
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer),
                  " view_parent_is_host=%d view_rect=%s view_focused=%d",
                  g_host != nullptr && ::GetParent(view) == g_host ? 1 : 0,
                  RectText(view_rect).c_str(), ::GetFocus() == view ? 1 : 0);
    line += buffer;
  }
  WriteLine(line);
}

// "msg=result,..." of ZR_TEST_CLAIM: whether |message| is claimed, and with
// which result.
bool ClaimedResult(unsigned int message, intptr_t* result) {
  // Read anew for each message. For "0x10=0,0x1c=5" and message 0x1c, the first item is 16 and
  // does not match, the search goes on at offset 9, and the second matches 28 and gives 5. The
  // first match wins.
  const std::string claims = Environment("ZR_TEST_CLAIM");
  size_t start = 0;
  while (start < claims.size()) {
    size_t end = claims.find(',', start);
    if (end == std::string::npos) {
      end = claims.size();
    }
    const std::string item = claims.substr(start, end - start);
    const size_t equals = item.find('=');
    // An item without an equals sign is skipped rather than read as a claim with result 0.
    if (equals != std::string::npos &&
        std::strtoul(item.substr(0, equals).c_str(), nullptr, 0) == message) {
      *result = static_cast<intptr_t>(
          std::strtoll(item.substr(equals + 1).c_str(), nullptr, 0));
      return true;
    }
    start = end + 1;
  }
  return false;
}

void DrawFrame() {
  // Logged even without a callback, so a frame drawn too early shows up as callback=0. Such a
  // frame does not start the actions either.
  const bool has_callback = g_frame_callback != nullptr;
  Log("frame callback=%d visible=%d", has_callback ? 1 : 0,
      g_host != nullptr && ::IsWindowVisible(g_host) ? 1 : 0);
  if (!has_callback) {
    return;
  }
  // The callback is taken out of its slot before it runs, which makes it one-shot and lets it set
  // a new one for the next frame without that being wiped afterwards.
  ZrVoidCallback callback = g_frame_callback;
  void* data = g_frame_data;
  g_frame_callback = nullptr;
  g_frame_data = nullptr;
  callback(data);
  LogState("after_frame_callback");
  if (!g_actions_started) {
    // The actions are posted, not called, so that they start from the message loop after this
    // frame has been left, even when the frame was drawn inside another call.
    g_actions_started = true;
    ::PostMessageW(g_driver, kRunActions, 0, 0);
  }
}

// Changes the current user's setting. "none" deletes the value; other text is read as a number and
// stored as a DWORD. If the key cannot be opened or created, nothing happens.
void SetAppsUseLightTheme(const std::string& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  if (value == "none") {
    ::RegDeleteValueW(key, L"AppsUseLightTheme");
  } else {
    DWORD data = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0));
    ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&data), sizeof(data));
  }
  ::RegCloseKey(key);
}

void RunAction(const std::string& action) {
  // Without an equals sign the position is npos, and the name is then the whole action.
  // "resize=800x600" splits into "resize" and "800x600".
  const size_t equals = action.find('=');
  const std::string name = action.substr(0, equals);
  const std::string argument =
      equals == std::string::npos ? std::string() : action.substr(equals + 1);
  Log("action name=%s", Hex(action).c_str());
  // Actions listed after a "destroy" arrive here with the window gone; each is logged as skipped
  // instead of being sent to a dead handle.
  if (g_host == nullptr || !::IsWindow(g_host)) {
    Log("action_skipped reason=no_host");
    return;
  }
  if (name == "state") {
    LogState("state");
  } else if (name == "resize") {
    int width = 0;
    int height = 0;
    std::sscanf(argument.c_str(), "%dx%d", &width, &height);
    ::SetWindowPos(g_host, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LogState("state");
  } else if (name == "dpichanged") {
    RECT suggested{};
    std::sscanf(argument.c_str(), "%ld:%ld:%ld:%ld", &suggested.left,
                &suggested.top, &suggested.right, &suggested.bottom);
    // Both halves of wParam carry the new DPI, here 144, which is 150% of the standard 96. The
    // rectangle lives on the stack, which is enough because SendMessage returns only after the
    // handler has finished.
    LRESULT result = ::SendMessageW(g_host, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                    reinterpret_cast<LPARAM>(&suggested));
    Log("sent msg=0x%04x result=%lld", WM_DPICHANGED,
        static_cast<long long>(result));
    LogState("state");
  } else if (name == "fontchange") {
    LRESULT result = ::SendMessageW(g_host, WM_FONTCHANGE, 0, 0);
    Log("sent msg=0x%04x result=%lld", WM_FONTCHANGE,
        static_cast<long long>(result));
  } else if (name == "activate") {
    ::SetFocus(nullptr);
    // Taken between dropping the focus and WM_ACTIVATE, so comparing view_focused here with the
    // state logged afterwards shows whether the host gave the focus back to the view.
    LogState("state");
    LRESULT result =
        ::SendMessageW(g_host, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    Log("sent msg=0x%04x result=%lld", WM_ACTIVATE,
        static_cast<long long>(result));
    LogState("state");
  } else if (name == "send") {
    const UINT message =
        static_cast<UINT>(std::strtoul(argument.c_str(), nullptr, 0));
    LRESULT result = ::SendMessageW(g_host, message, 0, 0);
    Log("sent msg=0x%04x result=%lld", message,
        static_cast<long long>(result));
  } else if (name == "theme") {
    SetAppsUseLightTheme(argument);
    // Sent after the registry value is written, so a host that reads the setting while handling
    // the message finds the new one.
    LRESULT result = ::SendMessageW(g_host, kColorizationColorChanged, 0, 0);
    Log("sent msg=0x%04x result=%lld", kColorizationColorChanged,
        static_cast<long long>(result));
  } else if (name == "destroy") {
    ::DestroyWindow(g_host);
    // DestroyWindow works synchronously, so this shows at once whether the window is gone; the
    // host's own teardown may already have logged lines before it.
    Log("destroyed host_exists=%d", ::IsWindow(g_host) ? 1 : 0);
  } else {
    Log("action_unknown");
  }
}

void RunActions() {
  std::string actions = Environment("ZR_TEST_ACTIONS");
  if (actions.empty()) {
    actions = "destroy";
  }
  size_t start = 0;
  // For "state,destroy" the comma at 5 gives "state" and the next start is 6; the second search
  // finds none, so the end is 13 and the start becomes 14, which ends the loop. All actions run
  // within one driver message.
  while (start < actions.size()) {
    size_t end = actions.find(',', start);
    if (end == std::string::npos) {
      end = actions.size();
    }
    RunAction(actions.substr(start, end - start));
    start = end + 1;
  }
}

LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case kDrawFrame:
      DrawFrame();
      return 0;
    case kRunActions:
      RunActions();
      return 0;
    case kLoopProbe:
      Log("loop_turn");
      return 0;
    // Ends a run that hangs. The timer is stopped first so that it fires once. A living host is
    // destroyed so that it can close down its usual way; without one, the loop is told to quit
    // with code 3.
    case WM_TIMER:
      if (wparam == kWatchdogTimer) {
        ::KillTimer(window, kWatchdogTimer);
        Log("watchdog");
        if (g_host != nullptr && ::IsWindow(g_host)) {
          ::DestroyWindow(g_host);
        } else {
          ::PostQuitMessage(3);
        }
      }
      return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      HDC dc = ::BeginPaint(window, &paint);
      ::FillRect(dc, &paint.rcPaint,
                 static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_SIZE:
      // The client width is in the low word and the height in the high word: 0x02580320 is 800 by
      // 600.
      Log("view_size width=%d height=%d", LOWORD(lparam), HIWORD(lparam));
      return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void RegisterClasses() {
  // Both the driver and the view need the classes, whichever is made first, so later calls return
  // at once.
  static bool registered = false;
  if (registered) {
    return;
  }
  registered = true;
  WNDCLASSW window_class{};
  window_class.hInstance = g_module;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpfnWndProc = ViewProc;
  window_class.lpszClassName = kViewClass;
  ::RegisterClassW(&window_class);
  // The same structure is filled in again for each class, so the module and cursor set above carry
  // over.
  window_class.lpfnWndProc = DriverProc;
  window_class.lpszClassName = kDriverClass;
  ::RegisterClassW(&window_class);
  window_class.lpfnWndProc = ::DefWindowProcW;
  window_class.lpszClassName = kParkingClass;
  ::RegisterClassW(&window_class);
}

// Creates the driver on first use. A window's messages are dispatched by the thread that created
// it, so the first call must come from the thread that runs the host's loop.
HWND Driver() {
  if (g_driver == nullptr) {
    RegisterClasses();
    g_driver = ::CreateWindowExW(0, kDriverClass, L"", 0, 0, 0, 0, 0,
                                 HWND_MESSAGE, nullptr, g_module, nullptr);
  }
  return g_driver;
}

// Points the program's import of DwmSetWindowAttribute at a recorder.
HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute,
                                           LPCVOID data, DWORD size) {
  // Remains -1 when the data is null or not the size of a BOOL, so other kinds of attribute are
  // logged without being misread.
  long value = -1;
  if (data != nullptr && size == sizeof(BOOL)) {
    value = *static_cast<const BOOL*>(data);
  }
  Log("dwm_set_attribute attribute=%lu size=%lu value=%ld own_window=%d "
      "title=%s",
      attribute, size, value,
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(
          window, GWLP_HINSTANCE)) == ::GetModuleHandleW(nullptr)
          ? 1
          : 0,
      WindowTitle(window).c_str());
  // Passes the call on, so the real attribute is still set and the caller gets the real result.
  return g_original_dwm_set_window_attribute
             ? g_original_dwm_set_window_attribute(window, attribute, data,
                                                   size)
             : E_NOTIMPL;
}

// Replaces one function in the import table of the program itself, not of other modules. It
// returns false and leaves the original untouched when the program does not import the function by
// name from that library.
bool HookProgramImport(const char* dll_name, const char* function_name,
                       void* replacement, void** original) {
  auto base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  auto dos_header = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt_headers =
      reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos_header->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt_headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return false;
  }
  for (auto descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
           base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    if (_stricmp(reinterpret_cast<char*>(base + descriptor->Name), dll_name) !=
        0) {
      continue;
    }
    // The loader overwrites the FirstThunk entries with function addresses, so the names are read
    // from OriginalFirstThunk where there is one. Both arrays run in parallel: the third name
    // belongs to the third slot.
    auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk
                                               : descriptor->FirstThunk));
    auto slots =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare, and its value must not be followed as an
      // offset.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      auto by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char*>(by_name->Name), function_name) !=
          0) {
        continue;
      }
      // The slot's page may be read-only, so it is made writable for the change, and the old
      // protection kept here is put back afterwards.
      DWORD protection = 0;
      ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function),
                       PAGE_READWRITE, &protection);
      *original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function),
                       protection, &protection);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Set first because the window classes and windows made later need this module's handle.
    g_module = module;
    void* original = nullptr;
    const bool hooked = HookProgramImport(
        "dwmapi.dll", "DwmSetWindowAttribute",
        reinterpret_cast<void*>(&RecordDwmSetWindowAttribute), &original);
    g_original_dwm_set_window_attribute =
        reinterpret_cast<DwmSetWindowAttributeFunction>(original);
    Log("attach dwm_hook=%d", hooked ? 1 : 0);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Written as the library goes away, so it shows what the runner has left behind by then: its
    // window class, its window and its COM apartment.
    Log("detach host_class_registered=%d host_exists=%d apartment=%s",
        HostClassRegistered() ? 1 : 0,
        g_host != nullptr && ::IsWindow(g_host) ? 1 : 0, ApartmentText());
  }
  return TRUE;
}

extern "C" {

unsigned int ZrDesktopGetDpiForMonitor(void* monitor) {
  const unsigned int dpi = RealDpiForMonitor(monitor);
  Log("dpi_for_monitor monitor=%d dpi=%u", monitor != nullptr ? 1 : 0, dpi);
  return dpi;
}

void ZrDesktopResyncOutputStreams(void) {
  // Logged before the real call, so that when the log goes to standard output this line still uses
  // the stream as it was.
  Log("resync_output_streams");
  RealResyncOutputStreams();
}

ZrEngineRef ZrEngineCreate(const ZrEngineProperties* properties) {
  std::string line = "engine_create";
  if (properties != nullptr) {
    line += " assets=" + HexOfWide(properties->assets_path);
    line += " icu=" + HexOfWide(properties->icu_data_path);
    line += " app=" + HexOfWide(properties->app_library_path);
    line += " entry=" + (properties->entrypoint
                             ? Hex(properties->entrypoint)
                             : std::string("null"));
    line += " argc=" + std::to_string(properties->entrypoint_argc);
    // A null argument vector with a positive count is logged as "null" for each argument instead
    // of being followed.
    for (int i = 0; i < properties->entrypoint_argc; i++) {
      const char* argument = properties->entrypoint_argv
                                 ? properties->entrypoint_argv[i]
                                 : nullptr;
      line += " arg" + std::to_string(i) + "=" +
              (argument ? Hex(argument) : std::string("null"));
    }
  }
  line += std::string(" apartment=") + ApartmentText();
  line += " console=" + std::to_string(::GetConsoleWindow() != nullptr);
  WriteLine(line);

  // The window being made for the engine, as it is before the engine touches
  // it.
  NoteHost(FindHostWindow());
  LogState("host_at_engine_create");

  // A posted message is only dispatched once the host runs its message loop.
  ::PostMessageW(Driver(), kLoopProbe, 0, 0);

  // Fails only after the call, the window state and the loop probe are taken care of, so a failure
  // test gets those lines as well.
  if (Environment("ZR_TEST_FAIL") == "engine") {
    Log("engine_create_failed");
    return nullptr;
  }
  // Belongs to the caller until it is passed to ZrViewControllerCreate.
  return new ZrEngineOpaque();
}

// Only for an engine that was not handed to a controller, because the controller deletes its own;
// using both would free it twice.
bool ZrEngineDestroy(ZrEngineRef engine) {
  Log("engine_destroy");
  delete engine;
  return true;
}

ZrViewControllerRef ZrViewControllerCreate(int width, int height,
                                           ZrEngineRef engine) {
  Log("controller_create width=%d height=%d engine=%d", width, height,
      engine != nullptr ? 1 : 0);
  const std::string fail = Environment("ZR_TEST_FAIL");
  if (engine == nullptr || fail == "controller") {
    // The engine is taken over even on failure, so after a null result the caller must not destroy
    // it. Deleting a null engine does nothing.
    delete engine;
    std::fputs("Failed to create view controller.\n", stderr);
    std::fflush(stderr);
    Log("controller_create_failed");
    return nullptr;
  }
  auto controller = new ZrViewControllerOpaque();
  controller->engine = engine;
  engine->owned_by_controller = true;
  g_controller = controller;
  ::SetTimer(Driver(), kWatchdogTimer, kWatchdogMilliseconds, nullptr);
  // With "view" the controller is still made and returned, but asking it for its view gives null.
  if (fail != "view") {
    RegisterClasses();
    // A child window needs a parent when it is created, and the host is not passed in. This popup
    // is never shown, so the view, though created visible, stays unseen until it is moved to
    // another parent.
    g_parking = ::CreateWindowExW(0, kParkingClass, L"", WS_POPUP, 0, 0, 1, 1,
                                  nullptr, nullptr, g_module, nullptr);
    controller->view = new ZrViewOpaque();
    controller->view->window = ::CreateWindowExW(
        0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
        width, height, g_parking, nullptr, g_module, nullptr);
  }
  // The early frame is drawn in this call and none is posted, so a further frame comes only from
  // ZrViewControllerForceRedraw.
  if (Environment("ZR_TEST_FRAME") == "early") {
    DrawFrame();
  } else {
    ::PostMessageW(Driver(), kDrawFrame, 0, 0);
  }
  return controller;
}

void ZrViewControllerDestroy(ZrViewControllerRef controller) {
  // Logged before anything is freed, so a test can see whether the host window and its class still
  // exist at this point.
  Log("controller_destroy host_class_registered=%d host_exists=%d",
      HostClassRegistered() ? 1 : 0,
      g_host != nullptr && ::IsWindow(g_host) ? 1 : 0);
  if (controller == nullptr) {
    return;
  }
  if (controller->view != nullptr) {
    // Destroying a window destroys its children too, so an adopted view may already be gone along
    // with the host.
    if (::IsWindow(controller->view->window)) {
      ::DestroyWindow(controller->view->window);
    }
    delete controller->view;
  }
  if (g_parking != nullptr) {
    ::DestroyWindow(g_parking);
    g_parking = nullptr;
  }
  ::KillTimer(Driver(), kWatchdogTimer);
  delete controller->engine;
  if (g_controller == controller) {
    g_controller = nullptr;
  }
  // The driver window lives on, so a frame message may still be waiting; with the slot empty it
  // only logs callback=0 and does not call into data that may be gone.
  g_frame_callback = nullptr;
  delete controller;
}

ZrEngineRef ZrViewControllerGetEngine(ZrViewControllerRef controller) {
  Log("controller_get_engine");
  return controller ? controller->engine : nullptr;
}

ZrViewRef ZrViewControllerGetView(ZrViewControllerRef controller) {
  Log("controller_get_view view=%d",
      controller && controller->view ? 1 : 0);
  // The view still belongs to the controller, so the pointer is good only until the controller is
  // destroyed.
  return controller ? controller->view : nullptr;
}

// Asks for a frame without drawing it: DrawFrame runs when the host's loop gets to the posted
// message, and each call posts one more.
void ZrViewControllerForceRedraw(ZrViewControllerRef controller) {
  LogState("force_redraw");
  ::PostMessageW(Driver(), kDrawFrame, 0, 0);
}

bool ZrViewControllerHandleTopLevelWindowProc(ZrViewControllerRef controller,
                                              ZrNativeWindow hwnd,
                                              unsigned int message,
                                              uintptr_t wparam, intptr_t lparam,
                                              intptr_t* result) {
  NoteHost(static_cast<HWND>(hwnd));
  intptr_t claimed_result = 0;
  const bool claimed = ClaimedResult(message, &claimed_result);
  Log("toplevel msg=0x%04x claimed=%d", message, claimed ? 1 : 0);
  // The caller's result is written only for a claimed message and is left as it was otherwise.
  if (claimed && result != nullptr) {
    *result = claimed_result;
  }
  return claimed;
}

ZrNativeWindow ZrViewGetNativeWindow(ZrViewRef view) {
  Log("view_get_native_window");
  return view ? view->window : nullptr;
}

void ZrEngineReloadSystemFonts(ZrEngineRef engine) {
  Log("reload_system_fonts engine=%d", engine != nullptr ? 1 : 0);
}

void ZrEngineSetNextFrameCallback(ZrEngineRef engine, ZrVoidCallback callback,
                                  void* user_data) {
  Log("set_next_frame_callback callback=%d", callback != nullptr ? 1 : 0);
  // There is one slot for all engines: a later call replaces a callback that has not run yet, and
  // null clears it.
  g_frame_callback = callback;
  g_frame_data = user_data;
}

ZrPluginRegistrarRef ZrEngineGetPluginRegistrar(ZrEngineRef engine,
                                                const char* plugin_name) {
  const std::string name = plugin_name ? plugin_name : "";
  // Each call makes a new registrar, even for a name seen before. They remain owned by the list,
  // so the caller must not free them.
  g_registrars.push_back(std::make_unique<ZrPluginRegistrarOpaque>());
  g_registrars.back()->name = name;
  Log("get_registrar name=%s", Hex(name).c_str());
  return g_registrars.back().get();
}

void ZrTestRecordRegistration(const char* entry_name,
                              ZrPluginRegistrarRef registrar) {
  std::string registrar_name = "unknown";
  for (const auto& known : g_registrars) {
    // Only addresses are compared and the passed pointer is never followed, so one that did not
    // come from ZrEngineGetPluginRegistrar is logged as "unknown". A known name starts with "x",
    // so the two cannot be confused.
    if (known.get() == registrar) {
      registrar_name = Hex(known->name);
    }
  }
  Log("plugin_registered entry=%s registrar=%s",
      Hex(entry_name ? entry_name : "").c_str(), registrar_name.c_str());
}

void ZrViewMakeTopLevel(ZrViewRef view, const char* title, int x, int y,
                        int width, int height) {
  Log("view_make_top_level");
}

bool ZrViewShowTopLevel(ZrViewRef view) {
  Log("view_show_top_level");
  // Reports failure without touching a window; the call is only recorded.
  return false;
}

int ZrEngineRunLoop(ZrEngineRef engine) {
  // Returns 0 at once without pumping messages, so frames and actions depend on the host's own
  // loop.
  Log("engine_run_loop");
  return 0;
}

}  // extern "C"
