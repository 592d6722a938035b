// Event-loop probe for the window benchmark: asks for the PRIMARY selection every few
// milliseconds and times each answer. The program whose text is selected answers from its GUI
// thread's event loop (Qt serves selection requests there), so an answer that is late is a
// pause of that loop. Prints the largest and the median answer time in ms and the number of
// requests once the file named by the first argument exists (or after the second argument's
// seconds).
//
//   event_probe STOP-FILE [MAX-SECONDS]
//
// Select text in the window first (for instance Ctrl+A in a line edit).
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: event_probe STOP-FILE [MAX-SECONDS]\n");
        return 2;
    }
    const char* stopFile = argv[1];
    const double maxSeconds = argc > 2 ? std::atof(argv[2]) : 600;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // An unmapped window of our own receives the answers.
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t target = Atom(c, "UTF8_STRING");
    const xcb_atom_t property = Atom(c, "PICTOVERT_PROBE");

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<double> answers;
    while (!Exists(stopFile) && elapsed() < maxSeconds) {
        const auto sent = Clock::now();
        xcb_convert_selection(c, own, XCB_ATOM_PRIMARY, target, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        bool answered = false;
        // A frozen window answers late, never not at all: waiting on is what measures it.
        while (!answered && elapsed() < maxSeconds) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            if (::poll(&fd, 1, 50) == 0)
                continue;
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                    if (notify->property == XCB_NONE) {
                        std::fprintf(stderr, "event_probe: no text is selected\n");
                        return 1;
                    }
                    answered = true;
                }
                std::free(e);
            }
            if (xcb_connection_has_error(c))
                return 1;
        }
        if (answered)
            answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        xcb_delete_property(c, own, property);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (answers.empty()) {
        std::printf("max=- median=- requests=0\n");
        return 0;
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    std::printf("max=%.1f median=%.1f requests=%zu\n", sorted.back(), sorted[sorted.size() / 2], sorted.size());
    return 0;
}
