// This copy's application window: a hidden top-level window that stands for the running program as
// a whole, so that another copy can find it among the screen's windows.
#pragma once

#include "platform/qt/WindowSearch.h"

#include <QString>

#include <string>

// The class name every program's application window carries.
inline constexpr const char* kApplicationWindowClass = "TApplication";

// The title a program's application window carries, derived from its executable's path: the file
// name up to its first '.', with the ASCII letters after its first character in lower case
// ("/opt/TOOL.EXE" gives "Tool", "my.tool.exe" gives "my").
std::string ApplicationWindowTitle(const std::string& executablePath);

// This copy's application window, made on the first call: never shown, class kApplicationWindowClass,
// title ApplicationWindowTitle(RunningExecutablePath()), marked with this process's id (_NET_WM_PID and
// WM_CLIENT_MACHINE, as the program's other windows are) so that the search can go from it to them.
// It lasts until the process ends, then the display removes it. 0 without an X11 display.
WindowHandle OwnApplicationWindow();

// The name the program calls itself by (caption of the default error report): the title its
// application window carries, so that error boxes and the window search agree on it.
QString ApplicationTitle();
