/*
 * Exports a plugin's entry function under its unmangled C name.
 */
#pragma once

#if defined(_WIN32)
#  define ZR_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
/* Keeps the symbol exported even under -fvisibility=hidden. */
#  define ZR_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
