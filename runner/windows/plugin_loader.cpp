/*
 * Registers plug-ins from DLLs that sit beside the program. RegisterPluginFromProgramFolder builds
 * a full path from ProgramFolder and Widen, loads the library, looks up its entry by name and
 * passes that entry the engine's registrar. Each failed step prints a line and returns, so the
 * caller goes on with its next plug-in.
 */
#include "plugin_loader.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The folder of the running program, with a trailing backslash; empty when
// it can't be read.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  // A result that fills the buffer means the path was cut off. A 300-unit path returns 260 at
  // first, so the buffer doubles to 520 and the second call returns 300, which fits.
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::wstring();
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII names only. The cast through
// unsigned char keeps bytes from 0x80 up from being sign-extended.
std::wstring Widen(const char* text) {
  std::wstring out;
  for (const char* c = text; *c != '\0'; ++c) {
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
  }
  return out;
}

using RegistrationEntry = void (*)(ZrPluginRegistrarRef registrar);

}  // namespace

void RestrictLibrarySearch() {
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                             LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void RegisterPluginFromProgramFolder(ZrEngineRef engine, const char* plugin,
                                     const char* library, const char* entry) {
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "%s: the program's folder is unknown\n", library);
    return;
  }
  const std::wstring path = folder + Widen(library) + L".dll";
  HMODULE module = ::LoadLibraryExW(
      path.c_str(), nullptr,
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    std::fprintf(stderr, "%s.dll: not loaded from the program's folder (error %lu)\n",
                 library, ::GetLastError());
    return;
  }
  // Kept loaded for the life of the process.
  const auto registration = reinterpret_cast<RegistrationEntry>(
      reinterpret_cast<void*>(::GetProcAddress(module, entry)));
  if (registration == nullptr) {
    std::fprintf(stderr, "%s.dll: no entry %s\n", library, entry);
    return;
  }
  // The registrar is requested only once the entry is known, so a plug-in that failed to load
  // never asks the engine for one.
  registration(ZrEngineGetPluginRegistrar(engine, plugin));
}
