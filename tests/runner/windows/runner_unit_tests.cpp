// Direct tests of the runner's routines and of Win32Window, run under wine.
// Prints one line per failed check and "passed N" / "failed N" at the end;
// the exit code is the number of failures (capped at 100).
//
//   runner_unit_tests.exe               all tests
//   runner_unit_tests.exe --console     (internal) OpenDebugConsole in a
//                                       process started without a console
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "utils.h"
#include "win32_window.h"

namespace {

// Both counters are shared by every test through Check. The summary line and the exit code in
// wmain come from them alone. The --console child has its own copies, which it leaves untouched,
// so its result travels back only as an exit code.
int g_checks = 0;
int g_failures = 0;

// Renders bytes as hex so that invalid or non-ASCII text can be read in a failure line: "a\xC3"
// gives "61c3 (2 bytes)". Output stops after 24 bytes, which keeps the 32767-unit cases to one
// short line, while the full size is still printed.
std::string Printable(const std::string& bytes) {
  std::string out;
  const size_t shown = bytes.size() < 24 ? bytes.size() : 24;
  char buffer[8];
  for (size_t i = 0; i < shown; i++) {
    // Without the cast a negative char would be sign-extended: 0xC3 would print as ffffffc3 and be
    // cut to seven digits by the buffer.
    std::snprintf(buffer, sizeof(buffer), "%02x",
                  static_cast<unsigned char>(bytes[i]));
    out += buffer;
  }
  if (shown < bytes.size()) {
    out += "...";
  }
  return out + " (" + std::to_string(bytes.size()) + " bytes)";
}

// A failed check only counts and prints; it does not leave the calling test. Code after a check
// therefore still runs and must cope with the condition having been false.
void Check(bool ok, const std::string& test, const std::string& detail) {
  g_checks++;
  if (!ok) {
    g_failures++;
    std::printf("FAIL %s: %s\n", test.c_str(), detail.c_str());
  }
}

void CheckBytes(const std::string& actual, const std::string& expected,
                const std::string& test) {
  Check(actual == expected, test,
        "got " + Printable(actual) + ", want " + Printable(expected));
}

// ---- NarrowToUtf8 ----------------------------------------------------------

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; i++) {
    out += piece;
  }
  return out;
}

// Wide counterpart of Repeat, used to build input whose units each become more than one byte in
// UTF-8.
std::wstring RepeatWide(const std::wstring& piece, size_t count) {
  std::wstring out;
  for (size_t i = 0; i < count; i++) {
    out += piece;
  }
  return out;
}

void TestNarrowToUtf8() {
  struct Case {
    const char* name;
    std::wstring input;
    std::string expected;
  };
  const std::wstring smile = L"\xD83D\xDE00";      // U+1F600
  const std::string smile_utf8 = "\xF0\x9F\x98\x80";
  // Two rules are covered: input is cut to 32767 UTF-16 units before conversion, and input that is
  // not valid UTF-16 gives an empty string, not a partial one. So 40000 two-byte characters give
  // 32767 * 2 = 65534 bytes, and 32765 units plus a pair just fit, giving 32765 + 4 bytes. The
  // literal in the lone low surrogate case is split because "b" would otherwise be read as another
  // hex digit of the escape.
  const std::vector<Case> cases = {
      {"empty", L"", ""},
      {"ascii", L"a", "a"},
      {"blank inside", L"b c", "b c"},
      {"two-byte", L"\x00E9t\x00E9", "\xC3\xA9t\xC3\xA9"},
      {"three-byte", L"\x4E2D\x6587", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"surrogate pair", L"x" + smile, "x" + smile_utf8},
      {"lone high surrogate", L"a\xD800", ""},
      {"lone low surrogate", L"\xDC00" L"b", ""},
      {"pair in the wrong order", L"\xDE00\xD83D", ""},
      {"exactly 32767 units", std::wstring(32767, L'x'),
       std::string(32767, 'x')},
      {"32768 units are cut", std::wstring(32768, L'x'),
       std::string(32767, 'x')},
      {"100000 units are cut", std::wstring(100000, L'y'),
       std::string(32767, 'y')},
      {"cut counts units, not bytes", RepeatWide(L"\x00E9", 40000),
       Repeat("\xC3\xA9", 32767)},
      {"pair ending at unit 32767", std::wstring(32765, L'z') + smile,
       std::string(32765, 'z') + smile_utf8},
      // The cut falls between the halves of a pair, which leaves a lone
      // surrogate: not valid UTF-16.
      {"cut through a pair", std::wstring(32766, L'z') + smile, ""},
  };
  for (const Case& c : cases) {
    CheckBytes(NarrowToUtf8(c.input.c_str()), c.expected,
               std::string("NarrowToUtf8 ") + c.name);
  }
  CheckBytes(NarrowToUtf8(nullptr), "", "NarrowToUtf8 null");
  const wchar_t embedded_nul[] = {L'a', L'b', 0, L'c', L'd', 0};
  CheckBytes(NarrowToUtf8(embedded_nul), "ab",
             "NarrowToUtf8 stops at the first NUL");
}

// ---- Win32Window -----------------------------------------------------------

// A window that records what reaches its virtual operations.
class ProbeWindow : public Win32Window {
 public:
  // The argument is what OnWindowCreated will answer, so passing false plays a subclass that
  // refuses its window.
  explicit ProbeWindow(bool accept_creation = true)
      : accept_creation_(accept_creation) {}

  HWND window() const { return window_; }
  int created_calls() const { return created_calls_; }
  int destroyed_calls() const { return destroyed_calls_; }
  int destroy_messages() const { return destroy_messages_; }

 protected:
  LRESULT HandleMessage(HWND window, UINT const message, WPARAM const wparam,
                        LPARAM const lparam) noexcept override {
    // Remembers the handle from the messages themselves. It is never cleared, so a test can still
    // ask IsWindow about a destroyed window. When OpenFrame replaces the window, the first message
    // of the new one switches the handle over; WM_NCDESTROY is left out so that a dying window
    // cannot become the recorded one.
    if (window_ != window && message != WM_NCDESTROY) {
      window_ = window;
    }
    if (message == WM_DESTROY) {
      destroy_messages_++;
    }
    // The base class still gets every message after it has been recorded, so the probe observes
    // the real behaviour without replacing it.
    return Win32Window::HandleMessage(window, message, wparam, lparam);
  }
  bool OnWindowCreated() override {
    created_calls_++;
    return accept_creation_;
  }
  void OnWindowDestroyed() override { destroyed_calls_++; }

 private:
  bool accept_creation_;
  HWND window_ = nullptr;
  int created_calls_ = 0;
  int destroyed_calls_ = 0;
  int destroy_messages_ = 0;
};

// The zeroed buffer makes the result empty when the handle is no longer valid, which callers check
// before they trust the name.
std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

// Looks the class up under this executable's module handle. cbSize has to be filled in before the
// call.
bool ClassRegistered(const std::wstring& name) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return ::GetClassInfoExW(::GetModuleHandleW(nullptr), name.c_str(), &info) !=
         FALSE;
}

std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  return title;
}

// Takes the quit message off the queue, if one is there; its code in |code|.
bool TakeQuitMessage(WPARAM* code) {
  MSG message;
  // Other pending messages are dispatched on the way, so the queue is drained up to the quit
  // message, or entirely if there is none. In that case the caller's code value stays as it was.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      *code = message.wParam;
      return true;
    }
    ::DispatchMessageW(&message);
  }
  return false;
}

const Win32Window::Point kOrigin(10, 10);
const Win32Window::Size kSize(640, 480);

void TestOpenFrameStartsHidden() {
  const std::string test = "OpenFrame hidden, RevealFrame";
  ProbeWindow window;
  Check(window.OpenFrame(L"probe title", kOrigin, kSize), test,
        "OpenFrame failed");
  HWND handle = window.window();
  Check(handle != nullptr && ::IsWindow(handle), test, "no window");
  Check(!::IsWindowVisible(handle), test, "visible before RevealFrame");
  Check(TitleOf(handle) == L"probe title", test, "title differs");
  Check(window.created_calls() == 1, test, "OnWindowCreated not run once");
  // RevealFrame returns whether the window was visible before the call, hence false the first time
  // and true the second.
  Check(!window.RevealFrame(), test,
        "RevealFrame reported a visible window the first time");
  Check(::IsWindowVisible(handle), test, "hidden after RevealFrame");
  Check(window.RevealFrame(), test,
        "RevealFrame did not report the window as visible the second time");
}

void TestOpenFrameReplacesWindow() {
  const std::string test = "OpenFrame twice";
  ProbeWindow window;
  window.OpenFrame(L"first", kOrigin, kSize);
  HWND first = window.window();
  // Taken after the first OpenFrame, so that only calls made while the window is being replaced
  // count. The check below asks for an increase, not for exactly one call.
  const int destroyed_before = window.destroyed_calls();
  Check(window.OpenFrame(L"second", kOrigin, kSize), test,
        "second OpenFrame failed");
  HWND second = window.window();
  Check(first != nullptr && !::IsWindow(first), test,
        "the first window still exists");
  Check(second != first && ::IsWindow(second), test, "no second window");
  Check(TitleOf(second) == L"second", test, "second title differs");
  Check(window.destroyed_calls() > destroyed_before, test,
        "OnWindowDestroyed did not run for the first window");
}

void TestRefusedCreation() {
  const std::string test = "OnWindowCreated false";
  std::wstring class_name;
  HWND handle = nullptr;
  {
    ProbeWindow window(false);
    Check(!window.OpenFrame(L"refused", kOrigin, kSize), test,
          "OpenFrame succeeded");
    handle = window.window();
    // The class name has to be read while the window exists; both it and the handle are kept
    // outside the block to be checked after the object is gone.
    class_name = ClassOf(handle);
    Check(handle != nullptr && ::IsWindow(handle), test,
          "the window went with the refusal");
    Check(!::IsWindowVisible(handle), test, "the refused window is visible");
  }
  Check(!::IsWindow(handle), test,
        "the window outlived its object");
  Check(!class_name.empty() && !ClassRegistered(class_name), test,
        "the class is still registered after the last object");
}

void TestClassLifetime() {
  const std::string test = "window class lifetime";
  // Allocated on the heap so that the test decides when each object ends. The class is expected to
  // follow the number of living objects, not of windows. This, like the refusal test, needs every
  // earlier window object to be gone already.
  auto first = new ProbeWindow();
  auto second = new ProbeWindow();
  first->OpenFrame(L"one", kOrigin, kSize);
  second->OpenFrame(L"two", kOrigin, kSize);
  const std::wstring class_name = ClassOf(first->window());
  Check(!class_name.empty() && ClassRegistered(class_name), test,
        "class not registered while windows exist");

  ::DestroyWindow(first->window());
  ::DestroyWindow(second->window());
  Check(ClassRegistered(class_name), test,
        "class unregistered with the windows, while their objects live");
  delete first;
  Check(ClassRegistered(class_name), test,
        "class unregistered while a window object is left");
  delete second;
  Check(!ClassRegistered(class_name), test,
        "class still registered after the last window object");

  // Registered again for the next window.
  ProbeWindow third;
  Check(third.OpenFrame(L"three", kOrigin, kSize) &&
            ClassRegistered(class_name),
        test, "class not registered again for a new window");
}

void TestDestroyAndQuit() {
  for (bool quit_on_close : {true, false}) {
    const std::string test = std::string("destroying the window, quit ") +
                             (quit_on_close ? "on" : "off");
    // 99 is a marker: a later 0 can only have come from a quit message.
    WPARAM code = 99;
    TakeQuitMessage(&code);  // a clean queue
    ProbeWindow window;
    window.OpenFrame(L"closing", kOrigin, kSize);
    window.QuitWhenClosed(quit_on_close);
    HWND handle = window.window();
    const int destroyed_before = window.destroyed_calls();
    ::DestroyWindow(handle);
    Check(window.destroy_messages() == 1, test, "WM_DESTROY not seen once");
    Check(window.destroyed_calls() == destroyed_before + 1, test,
          "OnWindowDestroyed did not run once");
    code = 99;
    const bool quit = TakeQuitMessage(&code);
    Check(quit == quit_on_close, test,
          quit ? "unexpected quit message" : "no quit message");
    if (quit) {
      Check(code == 0, test, "quit code is not 0");
    }
    // The object no longer holds a window: closing again destroys nothing.
    window.CloseFrame();
    Check(window.destroy_messages() == 1, test,
          "CloseFrame touched the destroyed window");
  }
}

// ---- OpenDebugConsole ------------------------------------------------------

bool IsConsoleHandle(HANDLE handle) {
  // GetConsoleMode succeeds only on console handles, so a file or pipe is told apart from a
  // console; the mode itself is not used.
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetConsoleMode(handle, &mode) != FALSE;
}

// Runs in a process of its own, started without a console. (Whether the
// standard streams then print to the console can't be told under wine, whose
// C runtime doesn't reopen a stream that had no file.)
int ConsoleChild() {
  // Has to be sampled before OpenDebugConsole, or a console it creates would look like one that
  // was there from the start.
  const bool had_console = ::GetConsoleWindow() != nullptr ||
                           IsConsoleHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
  OpenDebugConsole();
  // CONOUT$ names the console of the process itself, whatever the standard handles point to, and
  // cannot be opened when there is none.
  HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  const bool has_console = IsConsoleHandle(console);
  if (console != INVALID_HANDLE_VALUE) {
    ::CloseHandle(console);
  }
  int code = 0;
  // The two findings are separate bits: 0 is success and 3 means both went wrong.
  if (had_console) code |= 1;
  if (!has_console) code |= 2;
  return code;
}

// How often |event| starts a line of the stand-in engine's log.
int CountLogEvents(const std::string& event) {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetEnvironmentVariableW(L"ZR_TEST_LOG", path, MAX_PATH);
  // A length of 0 means the variable is missing or empty; MAX_PATH or more means the path did not
  // fit. Both give -1, which keeps an unreadable log distinct from one without the event.
  if (length == 0 || length >= MAX_PATH) {
    return -1;
  }
  FILE* log = _wfopen(path, L"rb");
  if (log == nullptr) {
    return -1;
  }
  int count = 0;
  char line[4096];
  while (std::fgets(line, sizeof(line), log)) {
    // rfind with position 0 can match only at the start of the line, so the event's name further
    // along is not counted.
    if (std::string(line).rfind(event, 0) == 0) {
      count++;
    }
  }
  std::fclose(log);
  return count;
}

void TestOpenDebugConsole() {
  const std::string test = "OpenDebugConsole";
  // The log may already hold such lines, so the test compares counts from before and after. The
  // child inherits the environment and with it the same log path.
  const int resyncs_before = CountLogEvents("resync_output_streams");
  Check(resyncs_before >= 0, test, "ZR_TEST_LOG is not readable");
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // Kept in a std::wstring because CreateProcessW requires a writable command line buffer.
  std::wstring command_line = L"\"" + std::wstring(path) + L"\" --console";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(path, command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
    Check(false, test, "cannot start the child");
    return;
  }
  ::CloseHandle(process.hThread);
  // 100 lies outside the child's own results of 0 to 3, so a child that is ended after 20 seconds
  // cannot pass for a success.
  DWORD code = 100;
  if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 100);
  }
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  Check(code == 0, test,
        "child reported " + std::to_string(code) +
            " (1 had a console before, 2 has none after)");
  Check(CountLogEvents("resync_output_streams") == resyncs_before + 1, test,
        "the engine was not asked once to resynchronise its streams");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Must come before the tests: the child would otherwise run the whole suite and start a child of
  // its own.
  if (argc > 1 && std::wstring(argv[1]) == L"--console") {
    return ConsoleChild();
  }
  TestNarrowToUtf8();
  TestOpenFrameStartsHidden();
  TestOpenFrameReplacesWindow();
  TestRefusedCreation();
  TestClassLifetime();
  TestDestroyAndQuit();
  TestOpenDebugConsole();
  // With failures this prints, for example, "failed 3 of 90 checks"; without any, both numbers are
  // the total.
  std::printf("%s %d of %d checks\n", g_failures ? "failed" : "passed",
              g_failures ? g_failures : g_checks, g_checks);
  return g_failures > 100 ? 100 : g_failures;
}
