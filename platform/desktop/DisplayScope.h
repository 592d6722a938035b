// Which display a copy of the program shows its windows on, as part of a name: copies on different
// displays (a second login, a remote session) never meet, so each may run as a first copy.
#pragma once

#include <string>

// A key for the display this process's windows go to: "wayland-<WAYLAND_DISPLAY>" or
// "x11-<DISPLAY>" (the X screen number left off, since the screens of one display are one
// session; "unix:N" is ":N"). Qt's platform choice in $QT_QPA_PLATFORM decides between the two
// where both are set; otherwise Wayland's comes first, as the session's own. Empty when the
// process has no display at all.
std::string DisplayKey();

// `name` scoped to DisplayKey(): "<name>@<key>", or `name` alone without a display.
std::string DisplayScopedName(const std::string& name);
