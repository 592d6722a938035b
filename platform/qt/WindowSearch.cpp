// The top-level windows of the X11 display: list, read, find a program's active window, activate.
#include "platform/qt/WindowSearch.h"

#include "platform/qt/X11Connection.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Longest text read from a window; far more than any buffer of a search takes.
constexpr std::uint32_t kMaxTextBytes = 4096;
// Longest window list read from the window manager.
constexpr std::uint32_t kMaxClients = 65536;

bool ContinuesCharacter(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    for (unsigned char byte : latin1) {
        if (byte < 0x80) {
            utf8 += char(byte);
        } else {
            utf8 += char(0xC0 | (byte >> 6));
            utf8 += char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Text properties end at their first zero byte, as a window text does.
std::string UpToZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::vector<xcb_window_t> RootChildrenTopFirst(X11Display& x) {
    std::vector<xcb_window_t> windows;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, x.root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // The server lists them bottom to top.
    windows.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return {windows.rbegin(), windows.rend()};
}

// A window the user can see and activate: mapped, and not a menu or tooltip that bypasses the
// window manager.
bool ShownNormally(X11Display& x, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x.connection, xcb_get_window_attributes(x.connection, window), nullptr);
    if (!attributes)
        return false;
    const bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect;
    std::free(attributes);
    return shown;
}

// The windows the user can activate, topmost first: the window manager's stacking list when one
// keeps it (its managed windows sit inside frames, so the root's children would be the frames),
// else the root's shown children.
std::vector<xcb_window_t> ClientsTopFirst(X11Display& x) {
    const std::vector<std::uint32_t> stacking =
        ReadX11Cardinals(x, x.root, X11Atom(x, "_NET_CLIENT_LIST_STACKING"), kMaxClients);
    if (!stacking.empty())
        return {stacking.rbegin(), stacking.rend()};
    std::vector<xcb_window_t> shown;
    for (xcb_window_t window : RootChildrenTopFirst(x))
        if (ShownNormally(x, window))
            shown.push_back(window);
    return shown;
}

// The running window manager's check window points to itself; a stale property left by one that
// has ended does not.
bool WindowManagerRunning(X11Display& x) {
    const xcb_atom_t check = X11Atom(x, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> fromRoot = ReadX11Cardinals(x, x.root, check, 1);
    if (fromRoot.empty())
        return false;
    const std::vector<std::uint32_t> fromItself = ReadX11Cardinals(x, fromRoot[0], check, 1);
    return !fromItself.empty() && fromItself[0] == fromRoot[0];
}

struct Origin {
    std::optional<std::uint32_t> pid;
    std::optional<std::string> machine;

    bool SameProgram(const Origin& other) const {
        if (!pid || pid != other.pid)
            return false;
        return !machine || !other.machine || machine == other.machine;
    }
};

Origin OriginOf(X11Display& x, xcb_window_t window) {
    Origin origin;
    const std::vector<std::uint32_t> pid = ReadX11Cardinals(x, window, X11Atom(x, "_NET_WM_PID"), 1);
    if (!pid.empty())
        origin.pid = pid[0];
    if (const auto machine = ReadX11Property(x, window, XCB_ATOM_WM_CLIENT_MACHINE, kMaxTextBytes))
        origin.machine = UpToZero(machine->bytes);
    return origin;
}

}  // namespace

std::string CutToBuffer(const std::string& text, std::size_t capacity) {
    if (capacity == 0)
        return {};
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && ContinuesCharacter(static_cast<unsigned char>(text[i])))
            continue;
        if (characters == capacity - 1)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

void X11TopLevelWindows::Enumerate(const std::function<bool(WindowHandle)>& visit) {
    X11Display* x = TheX11Display();
    if (!x)
        return;
    for (xcb_window_t window : RootChildrenTopFirst(*x))
        if (!visit(window))
            return;
}

std::string X11TopLevelWindows::WholeClassName(WindowHandle window) {
    X11Display* x = TheX11Display();
    if (!x)
        return {};
    const auto wmClass = ReadX11Property(*x, window, XCB_ATOM_WM_CLASS, kMaxTextBytes);
    if (!wmClass)
        return {};
    // WM_CLASS holds the instance name and then the class name, each ended by a zero byte.
    const std::string& both = wmClass->bytes;
    const auto instanceEnd = both.find('\0');
    if (instanceEnd == std::string::npos)
        return {};
    return UpToZero(both.substr(instanceEnd + 1));
}

std::string X11TopLevelWindows::WholeTitle(WindowHandle window) {
    X11Display* x = TheX11Display();
    if (!x)
        return {};
    if (const auto name = ReadX11Property(*x, window, X11Atom(*x, "_NET_WM_NAME"), kMaxTextBytes))
        return UpToZero(name->bytes);
    const auto name = ReadX11Property(*x, window, XCB_ATOM_WM_NAME, kMaxTextBytes);
    if (!name)
        return {};
    // Plain STRING is Latin-1; other encodings (UTF8_STRING as some programs write) pass as they are.
    if (name->type == XCB_ATOM_STRING)
        return Latin1ToUtf8(UpToZero(name->bytes));
    return UpToZero(name->bytes);
}

WindowHandle X11TopLevelWindows::LastActivePopup(WindowHandle window) {
    X11Display* x = TheX11Display();
    if (!x)
        return window;
    const Origin program = OriginOf(*x, window);
    if (!program.pid)
        return window;
    for (xcb_window_t candidate : ClientsTopFirst(*x))
        if (candidate != window && OriginOf(*x, candidate).SameProgram(program))
            return candidate;
    return window;
}

void X11TopLevelWindows::Activate(WindowHandle window) {
    X11Display* x = TheX11Display();
    if (!x || window == 0)
        return;
    if (WindowManagerRunning(*x)) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = X11Atom(*x, "_NET_ACTIVE_WINDOW");
        // Source 2 speaks for the user (as a taskbar does): the user started this copy to get
        // the first one, so focus-stealing prevention should not hold the request back.
        request.data.data32[0] = 2;
        request.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x->connection, 0, x->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x->connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Only a shown window can take the focus; asking for it otherwise is an error.
        if (ShownNormally(*x, window))
            xcb_set_input_focus(x->connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    SyncX11(*x);
}
