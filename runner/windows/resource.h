// Resource identifiers of zerano.exe.
#ifndef RUNNER_RESOURCE_H_
#define RUNNER_RESOURCE_H_

// The program's icon, also the icon of its window class.
#define IDI_APP_ICON 101

#endif  // RUNNER_RESOURCE_H_
