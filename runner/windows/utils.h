#ifndef RUNNER_UTILS_H_
#define RUNNER_UTILS_H_

#include <string>
#include <vector>

// Opens a console of the process's own and points standard output and error
// at it. Does nothing when no console can be made.
void OpenDebugConsole();

// The command-line arguments of the process as UTF-8, without the program
// path. An empty list when the command line can't be split.
std::vector<std::string> CollectArguments();

// The UTF-8 form of a NUL-terminated UTF-16 string, of which at most the first
// 32,767 units are taken. Null, empty and invalid UTF-16 input (an unpaired
// surrogate) give the empty string.
std::string NarrowToUtf8(const wchar_t* utf16_string);

#endif  // RUNNER_UTILS_H_
