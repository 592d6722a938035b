// The X11 window search and the application window, on a private Xvfb display: what a search reads
// of a window, which window of a program counts as its last active one, and how one is activated
// with and without a window manager.
#include "platform/settings/SettingsPath.h"
#include "platform/qt/ApplicationWindow.h"
#include "platform/qt/WindowSearch.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server of the test's own, so the test needs no display and disturbs none.
class PrivateXvfb {
public:
    // Forks Xvfb and blocks until the display number has come through the pipe, so clients can
    // connect as soon as this returns. The result is false when the pipe cannot be made, or when
    // it closes without a number because the fork or the server failed.
    bool Start() {
        int report[2];
        if (pipe(report) != 0)
            return false;
        FPid = fork();
        if (FPid == 0) {
            close(report[0]);
            // With -displayfd the server picks a free display number itself and writes it to this
            // descriptor, which stays open across the exec.
            const std::string fd = std::to_string(report[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            // Reached only if Xvfb cannot be run. The exit closes the child's write end, which
            // ends the parent's read with no number.
            _exit(127);
        }
        // The parent must drop its own copy of the write end, or the read below would wait forever
        // when the child dies without writing.
        close(report[1]);
        std::string number;
        char c;
        while (read(report[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(report[0]);
        if (number.empty())
            return false;
        // Clients that name no display, as Connect does, take it from this variable. A reported
        // "99" becomes ":99".
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    // FPid is -1 before Start and after a failed fork, so kill never gets a negative id, which
    // would address many processes. The wait reaps the child.
    ~PrivateXvfb() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }

private:
    pid_t FPid = -1;
};

// The test's own client of the display: it plays the other programs whose windows are searched.
struct Client {
    // Set by Connect and released by an explicit xcb_disconnect in the tests, since the struct has
    // no destructor.
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    void Connect() {
        c = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    xcb_atom_t Atom(const char* name) {
        // The 0 asks the server to create the atom if the name is still unknown, so a test may use
        // a property before any other program has.
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }
    xcb_window_t Window(bool overrideRedirect = false) {
        const xcb_window_t w = xcb_generate_id(c);
        // Override-redirect windows, such as tooltips, bypass the window manager; one of them
        // serves below as a window the search must pass over.
        const uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 10, 10, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        // The window is not mapped yet, and xcb may still hold the request in its buffer: Sync
        // must come before another connection looks at it.
        return w;
    }
    void Text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
        // Format 8 with an explicit length, so zero bytes inside the text, as WM_CLASS has them,
        // are sent too.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()), text.data());
    }
    void Cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::vector<uint32_t> values) {
        // Format 32: the length counts values, not bytes. The type is a parameter because the same
        // call writes CARDINAL and WINDOW lists.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, uint32_t(values.size()), values.data());
    }
    // A window of the process with id `pid` on machine `machine`, as a toolkit marks its windows.
    xcb_window_t ProgramWindow(uint32_t pid, const std::string& machine, bool overrideRedirect = false) {
        const xcb_window_t w = Window(overrideRedirect);
        // A process id means something only on its own machine, so the id and WM_CLIENT_MACHINE
        // are set as a pair.
        Cardinals(w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {pid});
        Text(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, machine);
        return w;
    }
    // The server handles one connection's requests in order, so once this reply is back,
    // everything asked for earlier has been carried out and other connections can see it. The
    // answer itself is thrown away.
    void Sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    xcb_window_t Focus() {
        auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t focus = reply->focus;
        free(reply);
        return focus;
    }
    xcb_window_t Topmost() {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const int n = xcb_query_tree_children_length(tree);
        // The server lists children from bottom to top, so the last one is the topmost; 0 stands
        // for a root without children.
        const xcb_window_t top = n ? xcb_query_tree_children(tree)[n - 1] : 0;
        free(tree);
        return top;
    }
};

std::string MachineName() {
    // Zeroed, with one byte held back in the call, so the name is terminated even if it is cut.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace

// The tests share one server and one client connection, so windows left by one test are still
// there in the next; properties set on the root are deleted again for that reason. FServer is
// declared first and so destroyed last, after FWindows.
class tst_WindowSearch : public QObject {
    Q_OBJECT

    PrivateXvfb FServer;
    Client FOther;
    X11TopLevelWindows FWindows;

private slots:
    void initTestCase() {
        // Before anything of the program's connects: the connection is made once per process.
        QVERIFY2(FServer.Start(), "Xvfb could not be started");
        FOther.Connect();
        QVERIFY(!xcb_connection_has_error(FOther.c));
    }

    void cleanupTestCase() { xcb_disconnect(FOther.c); }

    // The capacity counts characters, not bytes, and includes the terminator: 79 keeps 78
    // characters, and both 1 and 0 keep nothing.
    void cutToBuffer_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("short text whole") << QByteArray("TApplication") << 79 << QByteArray("TApplication");
        QTest::newRow("78 characters fit in 79") << QByteArray(78, 'a') << 79 << QByteArray(78, 'a');
        QTest::newRow("79th character cut") << QByteArray(79, 'a') << 79 << QByteArray(78, 'a');
        QTest::newRow("UTF-8 counted by character") << QByteArray("日本語") << 3 << QByteArray("日本");
        QTest::newRow("no character split") << QByteArray("a日") << 2 << QByteArray("a");
        QTest::newRow("room for the terminator only") << QByteArray("abc") << 1 << QByteArray();
        QTest::newRow("no room at all") << QByteArray("abc") << 0 << QByteArray();
        // The two stray bytes together fill the one character that capacity 2 leaves room for, so
        // "z" is cut.
        QTest::newRow("stray continuation byte first") << QByteArray("\x80\x80z") << 2 << QByteArray("\x80\x80");
    }

    void cutToBuffer() {
        QFETCH(QByteArray, text);
        QFETCH(int, capacity);
        QFETCH(QByteArray, kept);
        QCOMPARE(QByteArray::fromStdString(CutToBuffer(text.toStdString(), std::size_t(capacity))), kept);
    }

    // The name is cut at its first dot, unlike ChangeFileExt, which looks for the last. The first
    // character stays as it is and the letters after it become lower case, so "TOOL.EXE" gives
    // "Tool" but "pictovert" gets no capital.
    void applicationWindowTitle_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("upper-case name") << QByteArray("/opt/TOOL.EXE") << QByteArray("Tool");
        QTest::newRow("stops at the first dot") << QByteArray("/opt/my.tool.exe") << QByteArray("my");
        QTest::newRow("no dot") << QByteArray("/usr/bin/pictovert") << QByteArray("pictovert");
        QTest::newRow("dot in the folder") << QByteArray("/opt/v1.2/Tool") << QByteArray("Tool");
        QTest::newRow("non-ASCII kept") << QByteArray("/opt/変換X.exe") << QByteArray("変換x");
    }

    void applicationWindowTitle() {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, title);
        QCOMPARE(QByteArray::fromStdString(ApplicationWindowTitle(exe.toStdString())), title);
    }

    void applicationWindowIsAHiddenTopLevelWindowWithClassAndTitle() {
        const WindowHandle own = OwnApplicationWindow();
        QVERIFY(own != 0);
        // Asking again must give the same window, not create a second one.
        QCOMPARE(OwnApplicationWindow(), own);

        bool listed = false;
        // The callback answers false at the match to end the search there, so a later window
        // cannot set `listed` back to false.
        FWindows.Enumerate([&](WindowHandle w) { return !(listed = w == own); });
        QVERIFY(listed);
        QCOMPARE(FWindows.ClassName(own, 79), std::string("TApplication"));
        QCOMPARE(FWindows.Title(own, 79), ApplicationWindowTitle(RunningExecutablePath()));
        // The line above compares two results of the program's own code; this literal pins the
        // text itself, and so depends on the test executable's file name.
        QCOMPARE(FWindows.Title(own, 79), std::string("Windowsearchtest"));

        // Asked over the other connection, as a foreign program would see the window.
        auto* attributes = xcb_get_window_attributes_reply(FOther.c, xcb_get_window_attributes(FOther.c, own), nullptr);
        QVERIFY(attributes);
        QCOMPARE(int(attributes->map_state), int(XCB_MAP_STATE_UNMAPPED));
        free(attributes);
        // The program shows nothing yet: the application window stands for itself.
        QCOMPARE(FWindows.LastActivePopup(own), own);
    }

    void classAndTitleAsWindowsCarryThem() {
        const xcb_window_t latin1 = FOther.Window(), both = FOther.Window(), bare = FOther.Window();
        FOther.Text(latin1, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Caf\xE9");
        // WM_CLASS holds the instance and then the class, each ended by a zero byte. The length 9
        // is 5 + 4; without it the string would stop after "inst".
        FOther.Text(latin1, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("inst\0Cls\0", 9));
        // With both names set the UTF-8 one must win; a search that preferred WM_NAME would return
        // "x".
        FOther.Text(both, FOther.Atom("_NET_WM_NAME"), FOther.Atom("UTF8_STRING"), "日本");
        FOther.Text(both, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "x");
        // One part without a zero byte: the class must come back empty instead of showing the
        // instance.
        FOther.Text(both, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("onlyinstance", 12));
        FOther.Sync();

        // Text of type STRING is Latin-1, so the single byte 0xE9 has to come back as the two
        // UTF-8 bytes of "é".
        QCOMPARE(FWindows.Title(latin1, 79), std::string("Café"));
        QCOMPARE(FWindows.ClassName(latin1, 79), std::string("Cls"));
        QCOMPARE(FWindows.Title(both, 79), std::string("日本"));
        QCOMPARE(FWindows.ClassName(both, 79), std::string());
        QCOMPARE(FWindows.Title(bare, 79), std::string());
        QCOMPARE(FWindows.ClassName(bare, 79), std::string());
        QCOMPARE(FWindows.Title(0x7fffffff, 79), std::string());  // no such window
    }

    void lastActivePopupIsTheProgramsTopmostShownWindow() {
        // Only a number written into window properties; no process with this id needs to exist.
        const uint32_t pid = 4242;
        const std::string machine = MachineName();
        const xcb_window_t app = FOther.ProgramWindow(pid, machine);  // never shown, like an application window
        const xcb_window_t main = FOther.ProgramWindow(pid, machine);
        const xcb_window_t dialog = FOther.ProgramWindow(pid, machine);
        const xcb_window_t stranger = FOther.ProgramWindow(pid + 1, machine);
        const xcb_window_t remote = FOther.ProgramWindow(pid, "elsewhere");
        const xcb_window_t tooltip = FOther.ProgramWindow(pid, machine, true);
        for (xcb_window_t w : {main, dialog, stranger, remote, tooltip})
            xcb_map_window(FOther.c, w);  // each mapped window goes on top of the ones before
        FOther.Sync();
        // Three windows lie above dialog, and each fails on one point: stranger has another
        // process id, remote another machine, and tooltip is override-redirect.
        QCOMPARE(FWindows.LastActivePopup(app), dialog);

        xcb_unmap_window(FOther.c, dialog);
        FOther.Sync();
        QCOMPARE(FWindows.LastActivePopup(app), main);

        // A window manager's stacking list (bottom to top) takes the place of the root's children.
        const xcb_atom_t stacking = FOther.Atom("_NET_CLIENT_LIST_STACKING");
        // The list puts dialog over main although dialog is unmapped by now, so getting dialog
        // back proves that the list was used and not the root's children, which would give main.
        FOther.Cardinals(FOther.root, stacking, XCB_ATOM_WINDOW, {main, dialog, stranger});
        FOther.Sync();
        QCOMPARE(FWindows.LastActivePopup(app), dialog);
        xcb_delete_property(FOther.c, FOther.root, stacking);

        for (xcb_window_t w : {main, dialog, remote, tooltip})
            xcb_destroy_window(FOther.c, w);
        FOther.Sync();
        // With no shown window of the program left, the window asked about is itself the answer.
        QCOMPARE(FWindows.LastActivePopup(app), app);
        QCOMPARE(FWindows.LastActivePopup(stranger), stranger);
    }

    void activationWithoutWindowManagerRaisesAndFocuses() {
        const xcb_window_t target = FOther.Window(), cover = FOther.Window();
        xcb_map_window(FOther.c, target);
        xcb_map_window(FOther.c, cover);
        FOther.Sync();
        QVERIFY(FOther.Focus() != target);
        // The cover was mapped last and lies on top, so the raise checked below is a real change.
        QCOMPARE(FOther.Topmost(), cover);

        FWindows.Activate(target);
        QCOMPARE(FOther.Focus(), target);
        QCOMPARE(FOther.Topmost(), target);

        // A window that is not shown cannot take the focus; asking must not break anything.
        const xcb_window_t hidden = FOther.Window();
        FOther.Sync();
        FWindows.Activate(hidden);
        QCOMPARE(FOther.Focus(), target);
    }

    void activationAsksTheWindowManagerWhenOneRuns() {
        // A stand-in window manager: the check window of the convention, and the redirect of the
        // root's children, which is how a window manager receives such requests.
        Client manager;
        manager.Connect();
        const xcb_window_t check = manager.Window();
        const xcb_atom_t checkAtom = manager.Atom("_NET_SUPPORTING_WM_CHECK");
        // By the convention the property stands on the root and on the check window itself, both
        // naming the check window. That lets a reader tell a running window manager from a
        // leftover root property.
        manager.Cardinals(check, checkAtom, XCB_ATOM_WINDOW, {check});
        manager.Cardinals(manager.root, checkAtom, XCB_ATOM_WINDOW, {check});
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        // The server grants this mask on a window to one client at a time, and the grant ends with
        // the connection.
        xcb_change_window_attributes(manager.c, manager.root, XCB_CW_EVENT_MASK, &mask);
        manager.Sync();

        const xcb_window_t target = FOther.Window();
        FOther.Sync();
        FWindows.Activate(target);

        bool asked = false;
        pollfd wait{xcb_get_file_descriptor(manager.c), POLLIN, 0};
        // Waits at most 50 times 100 ms, about five seconds. The queue is emptied before each poll
        // because xcb may already have read the event from the socket, where poll would no longer
        // see it.
        for (int tries = 0; tries < 50 && !asked; ++tries) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(manager.c)) {
                // The top bit marks an event sent by another client, as these messages are, and
                // must be masked off before comparing.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    QCOMPARE(message->type, manager.Atom("_NET_ACTIVE_WINDOW"));
                    QCOMPARE(message->window, target);
                    // The first value is the convention's source indication; 2 stands for a
                    // request made on the user's behalf by a pager or similar tool, 1 for an
                    // ordinary application.
                    QCOMPARE(message->data.data32[0], 2u);
                    asked = true;
                }
                free(event);
            }
            if (!asked)
                poll(&wait, 1, 100);
        }
        QVERIFY(asked);

        // A check property left behind by a window manager that has ended counts for nothing.
        xcb_destroy_window(manager.c, check);
        manager.Sync();
        const xcb_window_t shown = FOther.Window();
        xcb_disconnect(manager.c);  // ends the redirect, so the map below is not held back
        xcb_map_window(FOther.c, shown);
        FOther.Sync();
        FWindows.Activate(shown);
        QCOMPARE(FOther.Focus(), shown);
        // The root outlives this test, so the leftover property is taken away here.
        xcb_delete_property(FOther.c, FOther.root, checkAtom);
        FOther.Sync();
    }
};

// No GUI application is made: it would connect to a display before initTestCase has started the
// private server and set DISPLAY.
QTEST_GUILESS_MAIN(tst_WindowSearch)
#include "WindowSearchTest.moc"
