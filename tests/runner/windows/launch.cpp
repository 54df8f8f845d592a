// Starts a program for the runner's tests, the way Windows starts it from a
// shell, with a command line given exactly, unit by unit:
//
//   launch.exe [--dpi N] [--theme 0|1|none] [--timeout MS] [--cwd DIR]
//              [--tail-file FILE] PROGRAM
//
// --dpi writes the user's LogPixels, --theme the user's AppsUseLightTheme
// (none deletes it) before the start. The command line is PROGRAM in quotes,
// then, when FILE is given, a blank and the UTF-16LE units of FILE as they
// are (lone surrogates included). The program inherits the standard handles.
// The exit code is the program's, 124 when it had to be ended after MS
// milliseconds, 125 when it could not be started.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool SetDword(const wchar_t* key_name, const wchar_t* value_name,
              DWORD value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_name, 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool written =
      ::RegSetValueExW(key, value_name, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value),
                       sizeof(value)) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return written;
}

bool DeleteValue(const wchar_t* key_name, const wchar_t* value_name) {
  HKEY key = nullptr;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, key_name, 0,
                                   KEY_SET_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) {
    return true;
  }
  if (status != ERROR_SUCCESS) {
    return false;
  }
  status = ::RegDeleteValueW(key, value_name);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool ReadTail(const wchar_t* path, std::wstring* tail) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  ::CloseHandle(file);
  tail->assign(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < tail->size(); i++) {
    (*tail)[i] = static_cast<wchar_t>(
        static_cast<unsigned char>(bytes[2 * i]) |
        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return true;
}

int Fail(const char* message) {
  std::fprintf(stderr, "launch: %s\n", message);
  return 125;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD timeout = 30000;
  const wchar_t* cwd = nullptr;
  const wchar_t* program = nullptr;
  std::wstring tail;
  bool has_tail = false;
  for (int i = 1; i < argc; i++) {
    const std::wstring option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == L"--dpi" && has_value) {
      if (!SetDword(kDesktopKey, L"LogPixels", std::wcstoul(argv[++i], nullptr, 0))) {
        return Fail("cannot write LogPixels");
      }
    } else if (option == L"--theme" && has_value) {
      const std::wstring theme = argv[++i];
      const bool done =
          theme == L"none"
              ? DeleteValue(kPersonalizeKey, L"AppsUseLightTheme")
              : SetDword(kPersonalizeKey, L"AppsUseLightTheme",
                         std::wcstoul(theme.c_str(), nullptr, 0));
      if (!done) {
        return Fail("cannot write AppsUseLightTheme");
      }
    } else if (option == L"--timeout" && has_value) {
      timeout = std::wcstoul(argv[++i], nullptr, 0);
    } else if (option == L"--cwd" && has_value) {
      cwd = argv[++i];
    } else if (option == L"--tail-file" && has_value) {
      if (!ReadTail(argv[++i], &tail)) {
        return Fail("cannot read the tail file");
      }
      has_tail = true;
    } else if (program == nullptr) {
      program = argv[i];
    } else {
      return Fail("unexpected argument");
    }
  }
  if (program == nullptr) {
    return Fail("no program");
  }

  std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
  if (has_tail) {
    command_line += L" " + tail;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE,
                        0, nullptr, cwd, &startup, &process)) {
    std::fprintf(stderr, "launch: CreateProcessW failed with %lu\n",
                 ::GetLastError());
    return 125;
  }
  ::CloseHandle(process.hThread);
  if (::WaitForSingleObject(process.hProcess, timeout) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 124);
    ::WaitForSingleObject(process.hProcess, 5000);
    ::CloseHandle(process.hProcess);
    std::fprintf(stderr, "launch: timed out\n");
    return 124;
  }
  DWORD exit_code = 125;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}
