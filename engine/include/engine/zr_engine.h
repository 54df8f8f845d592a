/*
 * C interface of the UI engine library, used by the host programs.
 *
 * The host builds a project (three paths and the entry arguments), creates an
 * engine from it, wraps the engine in a view controller of a physical size,
 * makes the controller's view the content of its top-level window, registers
 * the native plug-ins and runs its message loop.  The engine loads the app
 * library named by the project and runs the app's entry once the host is back
 * in its loop.
 *
 * Relative paths in the project are resolved against the folder of the
 * executable, never against the current directory.
 */
#ifndef ZR_ENGINE_H_
#define ZR_ENGINE_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZR_ENGINE_BUILD)
#    define ZR_ENGINE_EXPORT __declspec(dllexport)
#  else
#    define ZR_ENGINE_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZR_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct ZrEngineOpaque* ZrEngineRef;
typedef struct ZrViewControllerOpaque* ZrViewControllerRef;
typedef struct ZrViewOpaque* ZrViewRef;
typedef struct ZrPluginRegistrarOpaque* ZrPluginRegistrarRef;

/* A native window handle: an HWND on Windows, the X11/Wayland window id
 * (or 0 off-screen) elsewhere. */
typedef void* ZrNativeWindow;

typedef struct {
  /* The folder of the app's bundled files (fonts, images, sounds), e.g.
   * L"data\\assets". */
  const wchar_t* assets_path;
  /* The Unicode data file the text engine reads, e.g. L"data\\icudtl.dat". */
  const wchar_t* icu_data_path;
  /* The app library the engine loads, e.g. L"data\\app.so". */
  const wchar_t* app_library_path;
  /* The name of the app's entry function; NULL or "" runs "main". UTF-8. */
  const char* entrypoint;
  /* The arguments handed to the entry function, UTF-8. */
  int entrypoint_argc;
  const char** entrypoint_argv;
} ZrEngineProperties;

/* Creates an engine for the project, or returns NULL. The engine keeps
 * copies of the paths and arguments. */
ZR_ENGINE_EXPORT ZrEngineRef ZrEngineCreate(const ZrEngineProperties* properties);

/* Destroys an engine that was never handed to a view controller. */
ZR_ENGINE_EXPORT bool ZrEngineDestroy(ZrEngineRef engine);

/* Creates a view controller of width x height physical pixels over the
 * engine, which passes into the controller's ownership (also on failure).
 * Starts the engine: the app library is loaded and its entry is queued to
 * run on the next turn of the event loop. Writes
 * "Failed to create view controller." to standard error and returns NULL
 * when the engine can't be started. */
ZR_ENGINE_EXPORT ZrViewControllerRef ZrViewControllerCreate(int width, int height,
                                                            ZrEngineRef engine);

/* Destroys the controller, its view and its engine. */
ZR_ENGINE_EXPORT void ZrViewControllerDestroy(ZrViewControllerRef controller);

ZR_ENGINE_EXPORT ZrEngineRef ZrViewControllerGetEngine(ZrViewControllerRef controller);
ZR_ENGINE_EXPORT ZrViewRef ZrViewControllerGetView(ZrViewControllerRef controller);

/* Schedules a new frame of the view. */
ZR_ENGINE_EXPORT void ZrViewControllerForceRedraw(ZrViewControllerRef controller);

/* Gives the engine the first look at a message of the top-level window.
 * Returns true when the engine handled it; *result then holds its answer. */
ZR_ENGINE_EXPORT bool ZrViewControllerHandleTopLevelWindowProc(
    ZrViewControllerRef controller, ZrNativeWindow hwnd, unsigned int message,
    uintptr_t wparam, intptr_t lparam, intptr_t* result);

/* The native window of the view, to be made a child of the host's window. */
ZR_ENGINE_EXPORT ZrNativeWindow ZrViewGetNativeWindow(ZrViewRef view);

/* Picks up fonts that were added to or removed from the system. */
ZR_ENGINE_EXPORT void ZrEngineReloadSystemFonts(ZrEngineRef engine);

typedef void (*ZrVoidCallback)(void* user_data);

/* The callback runs once, after the next frame of the view was drawn. */
ZR_ENGINE_EXPORT void ZrEngineSetNextFrameCallback(ZrEngineRef engine,
                                                   ZrVoidCallback callback,
                                                   void* user_data);

/* A registrar for the named plug-in, owned by the engine. */
ZR_ENGINE_EXPORT ZrPluginRegistrarRef ZrEngineGetPluginRegistrar(ZrEngineRef engine,
                                                                 const char* plugin_name);

/* Registers the named plug-in on the first call on its method channel: the
 * engine hands out the plug-in's registrar now (so the registration order
 * stays the host's), and loads the library, runs its entry and passes the
 * call on to the channel's new handler only when the app first calls on
 * `channel`. `library` is the library's base name (no prefix or suffix),
 * looked for beside the program, then by the system's loader. A library or
 * entry that cannot be loaded leaves the channel without a handler (calls
 * fail as on a missing plug-in). For plug-ins with one method channel that
 * send nothing before their first call. */
ZR_ENGINE_EXPORT void ZrEngineRegisterPluginOnFirstCall(ZrEngineRef engine,
                                                        const char* plugin_name,
                                                        const char* library,
                                                        const char* entry,
                                                        const char* channel);

/* Dots per inch of a monitor (an HMONITOR on Windows; ignored elsewhere,
 * where the primary screen's logical DPI is answered). 96 is 100 %. */
ZR_ENGINE_EXPORT unsigned int ZrDesktopGetDpiForMonitor(void* monitor);

/* Makes the engine's own output follow standard output and error after the
 * host reopened them on a console. */
ZR_ENGINE_EXPORT void ZrDesktopResyncOutputStreams(void);

/* ---- Hosts without a native window system of their own (Linux) ---- */

/* Makes the view a top-level window of its own, hidden, with the title
 * (UTF-8) and the geometry in logical pixels. */
ZR_ENGINE_EXPORT void ZrViewMakeTopLevel(ZrViewRef view, const char* title, int x, int y,
                                         int width, int height);

/* Shows the view's top-level window; returns whether it was visible before. */
ZR_ENGINE_EXPORT bool ZrViewShowTopLevel(ZrViewRef view);

/* Runs the engine's event loop until the view's top-level window has been
 * destroyed or the loop was told to quit. Returns the loop's exit code. */
ZR_ENGINE_EXPORT int ZrEngineRunLoop(ZrEngineRef engine);

/* Each plug-in library exports one entry of this form. */
typedef void (*ZrPluginRegisterFunction)(ZrPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // ZR_ENGINE_H_
