// What a main window under test is handed in place of the running program's services: a settings
// file in a folder of its own, and a single-instance system that records the guard's calls and can
// play a first copy or a duplicate, with one other copy's window on its made-up screen.
#pragma once

#include "app/Main.h"
#include "components/SysCtrls.h"
#include "tests/support/TestSupport.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One application window of another copy of the program, handle 7, under the program's key.
class OtherCopyScreen final : public TopLevelWindows {
public:
    static constexpr WindowHandle kOtherCopy = 7;
    std::vector<WindowHandle> activated;

    void Enumerate(const std::function<bool(WindowHandle)>& visit) override { visit(kOtherCopy); }
    WindowHandle LastActivePopup(WindowHandle window) override { return window; }
    void Activate(WindowHandle window) override { activated.push_back(window); }

protected:
    std::string WholeClassName(WindowHandle) override { return "TApplication"; }
    std::string WholeTitle(WindowHandle) override { return "pictovert"; }
};

class TestInstanceSystem final : public TSingleInstanceSystem {
public:
    bool heldElsewhere = false;    // a duplicate: another copy holds the name
    bool firstCopyAnswers = true;  // in a duplicate: the first copy takes what is handed over
    std::vector<std::string> claims;
    int terminations = 0;
    OtherCopyScreen screen;
    // What this copy handed over, one list per hand-over.
    std::vector<std::vector<std::string>> handedOver;
    // In a first copy: hands `names` to it as a later copy would (empty until it listens).
    std::function<void(const std::vector<std::string>&)> laterCopy;
    // The same with the later copy's activation token.
    HandOverReceiver laterCopyWithToken;
    // The tokens this first copy was brought forward with, in order.
    std::vector<std::string> broughtForward;

    // In a first copy: whether it would take a hand-over now.
    std::function<bool()> taking;
    int keptRunning = 0;

    std::unique_ptr<QObject> ListenForHandOvers(const std::string&, HandOverReceiver receive,
                                                std::function<bool()> takingNow) override {
        laterCopyWithToken = std::move(receive);
        laterCopy = [this](const std::vector<std::string>& names) { laterCopyWithToken(names, {}); };
        taking = std::move(takingNow);
        return std::make_unique<QObject>();
    }
    void KeepRunning() override { ++keptRunning; }
    void BringForward(const std::string& activationToken) override { broughtForward.push_back(activationToken); }
    bool HandOver(const std::string&, const std::vector<std::string>& names) override {
        handedOver.push_back(names);
        return firstCopyAnswers;
    }

    TNameClaim ClaimName(const std::string& name) override {
        claims.push_back(name);
        return heldElsewhere ? TNameClaim::HeldElsewhere : TNameClaim::Claimed;
    }
    std::string ExeName() override { return "/opt/pictovert/pictovert"; }
    WindowHandle ApplicationWindow() override { return 0; }
    TopLevelWindows& Windows() override { return screen; }
    void Terminate() override { ++terminations; }
};

struct WindowServices {
    TempDir settingsFolder;
    TestInstanceSystem instances;

    std::string SettingsFile() const { return settingsFolder.file("pictovert.ini"); }
    SettingsPathSource SettingsPath() const {
        return [file = SettingsFile()] { return file; };
    }
};
