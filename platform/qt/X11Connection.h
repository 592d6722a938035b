// The program's own connection to the X11 display, shared by the window search and the
// application window: opened on first use from $DISPLAY and kept until the process ends.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct X11Display {
    xcb_connection_t* connection;
    xcb_window_t root;
};

// The display, or nullptr when there is none (no $DISPLAY, a Wayland-only session, a refused
// connection). The connection is never closed: windows made on it, such as the application
// window, must live exactly as long as the process, and the system closes it at exit.
X11Display* TheX11Display();

// The atom of `name`, interned once per process.
xcb_atom_t X11Atom(X11Display& display, const char* name);

struct X11Property {
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 0;  // 8, 16 or 32 bits per item
    std::string bytes;        // the items as the server sent them
};

// A property of `window`, at most `maxBytes` of it; nothing when the window or the property
// does not exist.
std::optional<X11Property> ReadX11Property(X11Display& display, xcb_window_t window, xcb_atom_t property,
                                           std::uint32_t maxBytes);

// A property of 32-bit items (CARDINAL, WINDOW) as numbers; empty when it is absent or of
// another format.
std::vector<std::uint32_t> ReadX11Cardinals(X11Display& display, xcb_window_t window, xcb_atom_t property,
                                            std::uint32_t maxItems);

// Waits until the server has handled every request sent so far, so that other clients see
// their effect (and a program about to end has really delivered them).
void SyncX11(X11Display& display);
