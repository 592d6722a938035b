// The top-level windows of the screen as a program searches and activates them: a small interface
// (so that searches can be tested with a made-up list) and its X11 implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A top-level window, by its X11 id; 0 is no window.
using WindowHandle = std::uint32_t;

// What a text buffer of `capacity` characters (terminator included) receives of `text`: at most
// capacity - 1 characters. Titles are UTF-8, so a character is a byte below 0x80 or above 0xBF with
// the bytes from 0x80 to 0xBF that follow it; a cut never splits a character.
std::string CutToBuffer(const std::string& text, std::size_t capacity);

class TopLevelWindows {
public:
    virtual ~TopLevelWindows() = default;

    // Calls `visit` once for each top-level window, topmost first, hidden ones included, until
    // it answers false.
    virtual void Enumerate(const std::function<bool(WindowHandle)>& visit) = 0;

    // The window's class name and title as a buffer of `capacity` bytes takes them (CutToBuffer);
    // empty when the window has none.
    std::string ClassName(WindowHandle window, std::size_t capacity) {
        return CutToBuffer(WholeClassName(window), capacity);
    }
    std::string Title(WindowHandle window, std::size_t capacity) { return CutToBuffer(WholeTitle(window), capacity); }

    // The window of the same program as `window` that was active last (a dialog open over the
    // main window, say), or `window` itself when the program shows none.
    virtual WindowHandle LastActivePopup(WindowHandle window) = 0;

    // Brings `window` to the foreground and makes it the active window.
    virtual void Activate(WindowHandle window) = 0;

protected:
    virtual std::string WholeClassName(WindowHandle window) = 0;
    virtual std::string WholeTitle(WindowHandle window) = 0;
};

// The windows of the X11 display the program can reach. Without one the list is empty and
// activation does nothing.
//  - Top-level windows are the root window's children, in stacking order.
//  - The class name is the class half of WM_CLASS; the title is _NET_WM_NAME, else WM_NAME.
//  - "The same program" is the same _NET_WM_PID (and WM_CLIENT_MACHINE, when both windows have
//    one); the last active of its windows is the topmost shown one, by the window manager's
//    stacking list when one runs.
//  - Activation asks the window manager through _NET_ACTIVE_WINDOW; with none running, the window
//    is raised and given the input focus.
class X11TopLevelWindows final : public TopLevelWindows {
public:
    void Enumerate(const std::function<bool(WindowHandle)>& visit) override;
    WindowHandle LastActivePopup(WindowHandle window) override;
    void Activate(WindowHandle window) override;

protected:
    std::string WholeClassName(WindowHandle window) override;
    std::string WholeTitle(WindowHandle window) override;
};
