// This copy's application window on the X11 display.
#include "platform/qt/ApplicationWindow.h"

#include "platform/files/Paths.h"
#include "platform/qt/X11Connection.h"
#include "platform/settings/SettingsPath.h"

#include <QString>
#include <QSysInfo>

#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

void SetText(X11Display& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, std::uint32_t(text.size()),
                        text.data());
}

bool IsAscii(const std::string& text) {
    for (unsigned char byte : text)
        if (byte >= 0x80)
            return false;
    return true;
}

WindowHandle MakeApplicationWindow() {
    X11Display* x = TheX11Display();
    if (!x)
        return 0;
    const std::string title = ApplicationWindowTitle(RunningExecutablePath());
    const xcb_window_t window = xcb_generate_id(x->connection);
    xcb_create_window(x->connection, XCB_COPY_FROM_PARENT, window, x->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);

    std::string wmClass = title;
    wmClass += '\0';
    wmClass += kApplicationWindowClass;
    wmClass += '\0';
    SetText(*x, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    const xcb_atom_t utf8 = X11Atom(*x, "UTF8_STRING");
    SetText(*x, window, X11Atom(*x, "_NET_WM_NAME"), utf8, title);
    // WM_NAME as STRING means Latin-1, which a UTF-8 title is not unless it is plain ASCII.
    SetText(*x, window, XCB_ATOM_WM_NAME, IsAscii(title) ? xcb_atom_t(XCB_ATOM_STRING) : utf8, title);

    // The same marks Qt puts on the program's other windows, so they can be told to belong to it.
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, window, X11Atom(*x, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    SetText(*x, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING,
            QSysInfo::machineHostName().toLocal8Bit().toStdString());

    // Another copy may look for it right away.
    SyncX11(*x);
    return window;
}

}  // namespace

std::string ApplicationWindowTitle(const std::string& executablePath) {
    std::string name = ExtractFileName(executablePath);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = char(name[i] - 'A' + 'a');
    return name;
}

WindowHandle OwnApplicationWindow() {
    static const WindowHandle window = MakeApplicationWindow();
    return window;
}

QString ApplicationTitle() {
    return QString::fromStdString(ApplicationWindowTitle(RunningExecutablePath()));
}
