// The main window as the tests start it: its messages recorded instead of shown, its settings file
// in a folder of its own, and a made-up single-instance system in which it plays the first copy or
// a duplicate.
#pragma once

#include "app/Main.h"
#include "tests/support/qt/RecordedMessages.h"
#include "tests/support/qt/WindowServices.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MainWindowSession {
public:
    enum class Role {
        FirstCopy,
        Duplicate,             // another copy holds the name and takes what is handed over
        UnreachableDuplicate,  // another copy holds the name but does not answer
    };

    explicit MainWindowSession(Role role = Role::FirstCopy);
    virtual ~MainWindowSession();

    RecordedMessages messages;
    WindowServices services;
    // The single-instance system the window runs on: the made-up one unless a test wants the
    // program's own (real sockets and locks).
    TSingleInstanceSystem* instanceSystem = &services.instances;
    // Read by the window when it starts; a test may point it elsewhere before.
    std::string settingsFile = services.SettingsFile();
    // Where the window asks for its settings file; by default `settingsFile` as it is then.
    SettingsPathSource settingsPath = [this] { return settingsFile; };
    std::unique_ptr<TMainForm> form;

    // What the open dialog of "追加" answers (nothing: cancelled), and how often it was asked.
    std::optional<std::vector<std::string>> dialogAnswer;
    int dialogRuns = 0;

    // Creates the window as the program starts it, with `commandLine` as its arguments.
    TMainForm& Start(const std::vector<std::string>& commandLine = {});
    // Starts it, answers its open dialog from `dialogAnswer`, shows it and waits until it is seen.
    TMainForm& StartShown(const std::vector<std::string>& commandLine = {});
    // Ends the window, which saves; the messages it showed stay readable.
    void End();

    std::vector<std::string> Entries() const;
    // "変換", "削除" and the popup's "削除" enabled together (a warning when they disagree).
    bool CommandsEnabled() const;
    bool AnyCommandEnabled() const;
};

// Paths byte for byte, in a form QCOMPARE can print.
QStringList Printable(const std::vector<std::string>& paths);
