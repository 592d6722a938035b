// Event-loop probe for the window benchmark: sends _NET_WM_PING to a window every few
// milliseconds and times each answer, which a Qt window gives from its GUI thread's event loop.
// Prints the largest and the median answer time in ms and the number of pings once the file
// named by the second argument exists (or after the third argument's seconds).
//
//   event_probe WINDOW-ID STOP-FILE [MAX-SECONDS]
//
// Needs a display without a window manager (the answer goes to the root window, where a window
// manager would take it).
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

bool Exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: event_probe WINDOW-ID STOP-FILE [MAX-SECONDS]\n");
        return 2;
    }
    const xcb_window_t window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const double maxSeconds = argc > 3 ? std::atof(argv[3]) : 600;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<double> answers;
    for (uint32_t serial = 1; !Exists(argv[2]); ++serial) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > maxSeconds)
            break;
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;  // stands in for the timestamp; echoed back
        event.data.data32[2] = window;
        const auto sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        bool answered = false;
        while (!answered) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            // A frozen window answers late, never not at all: waiting on is what measures it.
            if (::poll(&fd, 1, 50) == 0) {
                if (std::chrono::duration<double>(Clock::now() - start).count() > maxSeconds)
                    break;
                continue;
            }
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (m->data.data32[0] == ping && m->data.data32[1] == serial)
                        answered = true;
                }
                std::free(e);
            }
            if (xcb_connection_has_error(c))
                return 1;
        }
        if (answered)
            answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (answers.empty()) {
        std::printf("max=- median=- pings=0\n");
        return 0;
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    std::printf("max=%.1f median=%.1f pings=%zu\n", sorted.back(), sorted[sorted.size() / 2], sorted.size());
    return 0;
}
