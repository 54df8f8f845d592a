/*
 * Console and text helpers for start-up. CollectArguments splits the process's command line and
 * passes each item through NarrowToUtf8, giving the narrow strings that the engine's entry
 * arguments need.
 */
#include "utils.h"

#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "engine/zr_engine.h"

namespace {

// The longest input NarrowToUtf8 converts, in UTF-16 units.
constexpr size_t kMaxNarrowedUnits = 0x7FFF;

}  // namespace

void OpenDebugConsole() {
  // Fails when the process already has a console; the streams then stay as they are.
  if (!::AllocConsole()) {
    return;
  }
  FILE* unused;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) {
    _dup2(_fileno(stdout), 2);
  }
  std::ios::sync_with_stdio(true);
  ZrDesktopResyncOutputStreams();
}

std::vector<std::string> CollectArguments() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) {
    return std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  // Item 0 is the program's own path.
  for (int i = 1; i < argc; i++) {
    // Each argument is copied into its own string, because the array is released below.
    arguments.push_back(NarrowToUtf8(argv[i]));
  }
  ::LocalFree(argv);
  return arguments;
}

std::string NarrowToUtf8(const wchar_t* utf16_string) {
  if (utf16_string == nullptr) {
    return std::string();
  }
  // With an explicit length, the converted size counts no terminator. An empty input gives length
  // 0, for which the call returns 0.
  const int input_length =
      static_cast<int>(wcsnlen(utf16_string, kMaxNarrowedUnits));
  // The first call only measures: one unit U+00E9 needs two bytes. The second call fills a string
  // of exactly that size.
  const int target_length =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string,
                            input_length, nullptr, 0, nullptr, nullptr);
  std::string utf8_string;
  if (target_length <= 0) {
    return utf8_string;
  }
  utf8_string.resize(static_cast<size_t>(target_length));
  const int converted_length = ::WideCharToMultiByte(
      CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
      utf8_string.data(), target_length, nullptr, nullptr);
  if (converted_length == 0) {
    return std::string();
  }
  return utf8_string;
}
