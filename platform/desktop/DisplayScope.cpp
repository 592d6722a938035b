// The display key, from the environment a Qt program finds its display by.
#include "platform/desktop/DisplayScope.h"

#include <cstdlib>

namespace {

std::string Environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// Cuts the display down to what its screens share: "my.host:1.0" becomes "my.host:1" and
// "unix:0.0" becomes ":0". A text without a colon comes back unchanged.
std::string X11Display(std::string display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return display;
    // Searched from the colon on, since a host name may hold dots of its own.
    const std::size_t dot = display.find('.', colon);
    if (dot != std::string::npos)
        display.erase(dot);
    if (display.compare(0, colon, "unix") == 0)
        display.erase(0, colon);
    return display;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string DisplayKey() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    const std::string x11 = X11Display(Environment("DISPLAY"));
    const bool wantsX11 = StartsWith(platform, "xcb");
    // With "wayland-0" and ":0" both set, the key is "wayland-wayland-0", or "x11-:0" when the
    // platform starts with "xcb"; that choice without an X display leaves no key.
    if (!wayland.empty() && !wantsX11)
        return "wayland-" + wayland;
    if (!x11.empty())
        return "x11-" + x11;
    return {};
}

std::string DisplayScopedName(const std::string& name) {
    const std::string key = DisplayKey();
    return key.empty() ? name : name + "@" + key;
}
