// The program's own connection to the X11 display.
#include "platform/qt/X11Connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Opens one XCB connection on the first TheX11Display call and shares it from then on; a failed
// attempt is kept as null and not retried. The helpers take that display and wait for the server's
// reply, except for atoms already cached. ReadX11Cardinals unpacks the bytes that ReadX11Property
// copied out of its reply.
X11Display* Connect() {
    if (!std::getenv("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, and that object still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return new X11Display{connection, screens.data->root};
}

}  // namespace

X11Display* TheX11Display() {
    // Deliberately leaked (see the header); also keeps it usable from static destructors.
    static X11Display* const display = Connect();
    return display;
}

xcb_atom_t X11Atom(X11Display& display, const char* name) {
    // Leaked like the connection, so that static destructors can still ask for atoms.
    static auto& atoms = *new std::map<std::string, xcb_atom_t>;
    const auto known = atoms.find(name);
    if (known != atoms.end())
        return known->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        display.connection, xcb_intern_atom(display.connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    // A failed lookup is not cached, so the next call asks the server again.
    if (atom != XCB_NONE)
        atoms.emplace(name, atom);
    return atom;
}

std::optional<X11Property> ReadX11Property(X11Display& display, xcb_window_t window, xcb_atom_t property,
                                           std::uint32_t maxBytes) {
    if (property == XCB_NONE)
        return std::nullopt;
    // The request counts in units of four bytes, rounded up: 5 bytes ask for 2 units, up to 8
    // bytes, which the min below cuts back to 5.
    const std::uint32_t longs = (maxBytes + 3) / 4;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        display.connection,
        xcb_get_property(display.connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs), &error);
    std::free(error);  // a window that has gone away meanwhile: simply no property
    if (!reply)
        return std::nullopt;
    std::optional<X11Property> result;
    // No type means the window lacks the property; one that exists but is empty still gives a
    // result, with empty bytes.
    if (reply->type != XCB_NONE) {
        const auto length = std::uint32_t(xcb_get_property_value_length(reply));
        const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
        result = X11Property{reply->type, reply->format, std::string(value, std::min(length, maxBytes))};
    }
    std::free(reply);
    return result;
}

std::vector<std::uint32_t> ReadX11Cardinals(X11Display& display, xcb_window_t window, xcb_atom_t property,
                                            std::uint32_t maxItems) {
    std::vector<std::uint32_t> items;
    const auto value = ReadX11Property(display, window, property, maxItems * 4);
    // Only 32-bit items can be copied out four bytes at a time; other formats give an empty list.
    if (!value || value->format != 32)
        return items;
    items.resize(value->bytes.size() / 4);
    std::memcpy(items.data(), value->bytes.data(), items.size() * 4);
    return items;
}

// The server handles a connection's requests in order, so once this unused reply arrives, the
// earlier ones have been sent and processed.
void SyncX11(X11Display& display) {
    std::free(xcb_get_input_focus_reply(display.connection, xcb_get_input_focus(display.connection), nullptr));
}
