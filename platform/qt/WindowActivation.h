// Bringing this copy's window forward for a later copy of the program that handed its files over.
// On X11 the later copy does it (the window search); on Wayland a program can raise only its own
// windows, and only with an activation token from a launcher, so this copy does it with the token the
// later copy was started with.
#pragma once

#include <string>

class QWindow;

// The window a later copy brings forward: the program's open modal box if there is one (the window
// the user must answer first), else its first shown top-level window; none when nothing is shown.
QWindow* WindowToBringForward();

// Brings WindowToBringForward() forward with `activationToken` when the program shows on Wayland
// and there is a token; does nothing elsewhere. The compositor decides whether the token still
// holds. True when the request was made.
bool BringForwardWithToken(const std::string& activationToken);
