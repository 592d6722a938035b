// TSingleInstance and its unit's shared state, search and teardown.
#include "components/SysCtrls.h"

#include "components/ComponentTexts.h"

#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/SessionClaim.h"
#include "platform/files/Paths.h"
#include "platform/qt/ApplicationWindow.h"
#include "platform/qt/FileHandOver.h"
#include "platform/qt/ProgramEnd.h"
#include "platform/qt/WindowActivation.h"
#include "platform/settings/SettingsPath.h"

#include <chrono>
#include <random>

std::int32_t InstanceCount = 0;
WindowHandle FirstInstanceWindow = 0;

namespace {

// How long a later copy waits for the first copy to take its files; beyond it the files stay
// with the later copy, which then runs as a window of its own.
constexpr std::chrono::milliseconds kHandOverTimeout{5000};

// How long a copy that finds the name held gives the holder to answer before running on its own:
// a holder that has just taken the name needs a moment before it listens.
constexpr std::chrono::milliseconds kHolderPatience{2000};

class RunningProgram final : public TSingleInstanceSystem {
public:
    RunningProgram() { OwnApplicationWindow(); }

    // Copies on different displays are different programs to their users: each display has a
    // first copy of its own.
    TNameClaim ClaimName(const std::string& name) override {
        // A nameless claim is like an unnamed mutex: nobody else can ask for it, so it always
        // succeeds and binds no one.
        if (name.empty())
            return TNameClaim::Claimed;
        SessionClaim claim = SessionClaim::Claim(DisplayScopedName(name));
        switch (claim.outcome()) {
        case SessionClaim::Outcome::Claimed: FListening = claim.KeepUntilExit(); return TNameClaim::Claimed;
        case SessionClaim::Outcome::HeldElsewhere:
            // A holder that cannot be reached would take no files and bring no window forward:
            // this copy is then the user's window.
            return ClaimHolderAnswers(DisplayScopedName(name), kHolderPatience) ? TNameClaim::HeldElsewhere
                                                                                : TNameClaim::Unreachable;
        case SessionClaim::Outcome::Unavailable: break;
        }
        return TNameClaim::Failed;
    }
    std::string ExeName() override { return RunningExecutablePath(); }
    WindowHandle ApplicationWindow() override { return OwnApplicationWindow(); }
    TopLevelWindows& Windows() override { return FWindows; }
    void Terminate() override { RequestProgramEnd(); }
    void KeepRunning() override { CancelProgramEnd(); }

    std::unique_ptr<QObject> ListenForHandOvers(const std::string&, HandOverReceiver receive,
                                                std::function<bool()> taking) override {
        if (FListening < 0)
            return nullptr;
        return std::make_unique<FileHandOverServer>(FListening, std::move(receive), std::move(taking));
    }
    bool HandOver(const std::string& name, const std::vector<std::string>& names) override {
        const std::string token = LauncherActivationToken();
        if (names.empty() && token.empty())
            return true;
        return HandFilesOver(DisplayScopedName(name), names, token, kHandOverTimeout) == HandOverAnswer::Taken;
    }
    void BringForward(const std::string& activationToken) override { BringForwardWithToken(activationToken); }

private:
    X11TopLevelWindows FWindows;
    int FListening = -1;  // the claim's socket, open until the process ends
};

// Runs the unit's teardown when the program's static objects go, after main() has returned: by then
// the program has destroyed its windows, so the first copy comes forward as the duplicate's last act.
struct TeardownAtExit {
    ~TeardownAtExit() {
        X11TopLevelWindows windows;
        SysCtrlsTeardown(windows);
    }
} teardownAtExit;

unsigned char AsciiUpper(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
}

// "Ident" and a number from 0 to 9999 drawn from a generator seeded by the clock.
QString DesignTimeName() {
    std::mt19937 generator(std::uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> number(0, 9999);
    return QStringLiteral("Ident") + QString::number(number(generator));
}

}  // namespace

TSingleInstanceSystem& RunningProgramSystem() {
    static RunningProgram system;
    return system;
}

std::string AppWindowKey(const std::string& exeName) {
    return ChangeFileExt(ExtractFileName(exeName), "");
}

bool SameAppWindowText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(static_cast<unsigned char>(a[i])) != AsciiUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool FindAppWindowProc(WindowHandle window, TFindAppWindowRecord& search) {
    const std::string className = search.Windows->ClassName(window, kAppWindowTextCapacity);
    if (!SameAppWindowText(className, kApplicationWindowClass) || window == search.OwnWindow)
        return true;
    if (!SameAppWindowText(search.Windows->Title(window, kAppWindowTextCapacity), search.Key))
        return true;
    search.Found = window;
    return false;
}

void ActivateFirstInstance(TSingleInstanceSystem& system) {
    TopLevelWindows& windows = system.Windows();
    TFindAppWindowRecord search{AppWindowKey(system.ExeName()), 0, &windows, system.ApplicationWindow()};
    windows.Enumerate([&search](WindowHandle window) { return FindAppWindowProc(window, search); });
    if (search.Found != 0)
        FirstInstanceWindow = windows.LastActivePopup(search.Found);
}

void SysCtrlsTeardown(TopLevelWindows& windows) {
    if (FirstInstanceWindow != 0)
        windows.Activate(FirstInstanceWindow);
}

TSingleInstance::TSingleInstance(QObject* owner) : TSingleInstance(owner, RunningProgramSystem(), false) {
}

TSingleInstance::TSingleInstance(QObject* owner, TSingleInstanceSystem& system, bool designing)
    : QObject(owner), FSystem(system), FDesigning(designing), FErrorMessage(QString::fromUtf8(kAlreadyRunningMessage)) {
    if (++InstanceCount > 1) {
        // A constructor that fails runs no destructor, so the count is taken back here: the guard
        // that already exists stays the only one counted.
        --InstanceCount;
        throw EMultiSingleInstance(kOnlyOneGuardMessage);
    }
    if (FDesigning)
        FUniqueName = DesignTimeName();
}

TSingleInstance::~TSingleInstance() {
    // A claim this guard made is not given back here: the name stays claimed until the process
    // ends, so a copy started while this one shuts down still finds it.
    --InstanceCount;
}

void TSingleInstance::Loaded() {
    if (FDesigning)
        return;
    switch (FSystem.ClaimName(FUniqueName.toStdString())) {
    case TNameClaim::Claimed:
        FMutex = true;
        FHandOvers = FSystem.ListenForHandOvers(
            FUniqueName.toStdString(),
            [this](const std::vector<std::string>& names, const std::string& activationToken) {
                // Forward first, so that the messages the names may bring come up over the window.
                if (!activationToken.empty())
                    FSystem.BringForward(activationToken);
                if (FOnHandOver && !names.empty())
                    FOnHandOver(this, names);
            },
            [this] { return FTakingHandOvers; });
        return;
    case TNameClaim::Failed:
        // This copy runs on without a claim, as the first copy would; the user hears of it once,
        // since later copies will run beside it.
        qWarning("%s", kNoClaimLine);
        return;
    case TNameClaim::Unreachable:
        // The same: a copy never ends without a window of its own or one it brings forward.
        qWarning("%s", kHolderUnreachableLine);
        return;
    case TNameClaim::HeldElsewhere: FDuplicate = true; break;
    }

    if (FOnDuplicate)
        FOnDuplicate(this);
    switch (FDupInstAction) {
    case diActivateFirst:
        ActivateFirstInstance(FSystem);
        FSystem.Terminate();
        break;
    case diException: throw EMultiAppInstance(FErrorMessage.toStdString());
    case diTerminate: FSystem.Terminate(); break;
    }
}

bool TSingleInstance::HandOver(const std::vector<std::string>& names) {
    return FDuplicate && !FRunsAlone && FSystem.HandOver(FUniqueName.toStdString(), names);
}

void TSingleInstance::RunOnAlone() {
    if (!FDuplicate || FRunsAlone)
        return;
    FRunsAlone = true;
    FSystem.KeepRunning();
    FirstInstanceWindow = 0;
}
