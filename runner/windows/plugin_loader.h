// Loading of the plug-in libraries by the Windows host.
#ifndef RUNNER_PLUGIN_LOADER_H_
#define RUNNER_PLUGIN_LOADER_H_

#include "engine/zr_engine.h"

// Loads the plug-in library |library| (its file name without ".dll") from
// the program's own folder, by its full path, and calls its registration
// entry |entry| with the registrar the engine hands out under |plugin|. The
// library is never looked for anywhere else (not in the current folder, not
// along PATH); its own dependencies come from its folder and the system
// folder. A library or entry that is missing is reported on standard error
// and the host goes on without that plug-in.
void RegisterPluginFromProgramFolder(ZrEngineRef engine, const char* plugin,
                                     const char* library, const char* entry);

// Restricts the process's library search to the program's folder and the
// system folder, for every later load by name (the engine's, the toolkit's,
// the plug-ins' own). Called first thing at start.
void RestrictLibrarySearch();

#endif  // RUNNER_PLUGIN_LOADER_H_
