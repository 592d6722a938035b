// TSingleInstance and its unit's shared state, search and teardown.
#include "components/SysCtrls.h"

#include "platform/DisplayScope.h"
#include "platform/NamedLock.h"
#include "platform/Paths.h"
#include "platform/SettingsPath.h"
#include "platform/qt/ApplicationWindow.h"
#include "platform/qt/FileHandOver.h"
#include "platform/qt/ProgramEnd.h"

#include <chrono>
#include <random>

std::int32_t InstanceCount = 0;
WindowHandle FirstInstanceWindow = 0;

namespace {

const char* const kDefaultErrorMessage = "すでに起動されています";
const char* const kOnlyOneGuard = "Only single component allowed";
// How long a later copy waits for the first copy to take its files; beyond it the files stay
// with the later copy, as if there were no hand-over.
constexpr std::chrono::milliseconds kHandOverTimeout{3000};

class RunningProgram final : public TSingleInstanceSystem {
public:
    RunningProgram() { OwnApplicationWindow(); }

    // Copies on different displays are different programs to their users: each display has a
    // first copy of its own.
    TNameClaim ClaimName(const std::string& name) override {
        NamedLock lock = NamedLock::Claim(DisplayScopedName(name));
        FClaimFolder = lock.folder();
        switch (lock.outcome()) {
        case NamedLock::Outcome::Claimed:
            lock.KeepUntilExit();
            return TNameClaim::Claimed;
        case NamedLock::Outcome::HeldElsewhere:
            return TNameClaim::HeldElsewhere;
        case NamedLock::Outcome::Unavailable:
            break;
        }
        return TNameClaim::Failed;
    }
    std::string ExeName() override { return RunningExecutablePath(); }
    WindowHandle ApplicationWindow() override { return OwnApplicationWindow(); }
    TopLevelWindows& Windows() override { return FWindows; }
    void Terminate() override { RequestProgramEnd(); }

    std::unique_ptr<QObject> ListenForHandOvers(const std::string& name,
                                                std::function<void(const std::vector<std::string>&)> receive) override {
        const std::string socket = SocketPath(name);
        if (socket.empty())
            return nullptr;
        auto server = std::make_unique<FileHandOverServer>(socket, std::move(receive));
        if (!server->Listening())
            return nullptr;
        return server;
    }
    bool HandOver(const std::string& name, const std::vector<std::string>& names) override {
        const std::string socket = SocketPath(name);
        return !socket.empty() && HandFilesOver(socket, names, kHandOverTimeout);
    }

private:
    // The hand-over socket lies beside the claim's lock file, in the same private folder.
    std::string SocketPath(const std::string& name) const {
        if (FClaimFolder.empty() || name.empty())
            return {};
        return FClaimFolder + "/" + NamedLock::EscapedName(DisplayScopedName(name)) + ".socket";
    }

    X11TopLevelWindows FWindows;
    std::string FClaimFolder;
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

TSingleInstance::TSingleInstance(QObject* owner) : TSingleInstance(owner, RunningProgramSystem(), false) {}

TSingleInstance::TSingleInstance(QObject* owner, TSingleInstanceSystem& system, bool designing)
    : QObject(owner), FSystem(system), FDesigning(designing), FErrorMessage(QString::fromUtf8(kDefaultErrorMessage)) {
    if (++InstanceCount > 1) {
        // A constructor that fails runs no destructor, so the count is taken back here: the guard
        // that already exists stays the only one counted.
        --InstanceCount;
        throw EMultiSingleInstance(kOnlyOneGuard);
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
        FHandOvers = FSystem.ListenForHandOvers(FUniqueName.toStdString(), [this](const std::vector<std::string>& names) {
            if (FOnHandOver)
                FOnHandOver(this, names);
        });
        return;
    case TNameClaim::Failed:
        // Not reported: this copy runs on without a claim, as the first copy would.
        return;
    case TNameClaim::HeldElsewhere:
        FDuplicate = true;
        break;
    }

    if (FOnDuplicate)
        FOnDuplicate(this);
    switch (FDupInstAction) {
    case diActivateFirst:
        ActivateFirstInstance(FSystem);
        FSystem.Terminate();
        break;
    case diException:
        throw EMultiAppInstance(FErrorMessage.toStdString());
    case diTerminate:
        FSystem.Terminate();
        break;
    }
}

bool TSingleInstance::HandOver(const std::vector<std::string>& names) {
    return FDuplicate && FSystem.HandOver(FUniqueName.toStdString(), names);
}
