// TSingleInstance: a non-visual component that keeps a second copy of a program from running beside
// the first, with the state and routines its unit shares among all guards of a program.
//
// The first copy claims the guard's UniqueName; a copy that finds the name claimed is a duplicate
// and does what DupInstAction says. The owner creates the guard, sets its properties, and calls
// Loaded() once its whole form is set up; that is where the guard decides.
#pragma once

#include "platform/Exceptions.h"
#include "platform/qt/WindowSearch.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a duplicate copy does.
enum TDupInstAction : quint8 {
    diActivateFirst = 0,  // bring the first copy's window forward as this copy ends, and end
    diException = 1,      // raise EMultiAppInstance with ErrorMessage
    diTerminate = 2,      // just end
};

// A handler bound to an object, called with the sender; an empty one is skipped.
using TNotifyEvent = std::function<void(QObject* Sender)>;
// Called in the first copy with the file names a later copy handed over, byte for byte.
using THandOverEvent = std::function<void(QObject* Sender, const std::vector<std::string>& Names)>;

// A second guard in one program.
class EMultiSingleInstance : public Exception {
    using Exception::Exception;
};
// A duplicate copy under diException.
class EMultiAppInstance : public Exception {
    using Exception::Exception;
};

// The answer to a claim on a name.
enum class TNameClaim {
    Claimed,        // this copy holds the name now
    HeldElsewhere,  // another copy holds it
    Unreachable,    // another copy holds it but does not answer: this copy runs as a first copy
    Failed,         // nothing could be claimed
};

// What a guard takes from its program and from the system. RunningProgramSystem() is the real one;
// tests hand in their own.
class TSingleInstanceSystem {
public:
    virtual ~TSingleInstanceSystem() = default;
    // Tests whether `name` is claimed and claims it if not, in one step. A claim lasts until the
    // process ends, whatever becomes of the guard that made it.
    virtual TNameClaim ClaimName(const std::string& name) = 0;
    // The running executable's full path.
    virtual std::string ExeName() = 0;
    // This copy's own application window (0 when it has none).
    virtual WindowHandle ApplicationWindow() = 0;
    // The screen's top-level windows.
    virtual TopLevelWindows& Windows() = 0;
    // Asks the program to end: start-up goes on, and the main event loop ends when it takes the
    // request.
    virtual void Terminate() = 0;

    // What a later copy hands over: its file names and its launcher's activation token (empty
    // when it had none).
    using HandOverReceiver =
        std::function<void(const std::vector<std::string>& names, const std::string& activationToken)>;
    // In the copy that holds `name`: takes what later copies hand over, each hand-over passed to
    // `receive` from the event loop, for as long as the returned object lives (none: nothing can
    // be handed to this copy). `taking` is asked before a hand-over is answered: while it says
    // false the later copy is told its files are not taken, and keeps them.
    virtual std::unique_ptr<QObject> ListenForHandOvers(const std::string& name, HandOverReceiver receive,
                                                        std::function<bool()> taking) {
        (void)name;
        (void)receive;
        (void)taking;
        return nullptr;
    }
    // In a copy that found `name` held: hands `names` (maybe none) to the holder, with the
    // activation token this copy's launcher gave it. True once the holder has them, or when there
    // was nothing to hand over (no name, no token); false when it cannot be reached within a short
    // time or does not take them.
    virtual bool HandOver(const std::string& name, const std::vector<std::string>& names) {
        (void)name;
        (void)names;
        return false;
    }
    // In the copy that holds the name: brings this copy's window forward with the activation token
    // a later copy handed over, where the display takes one (Wayland); elsewhere the later copy
    // brings it forward itself.
    virtual void BringForward(const std::string& activationToken) { (void)activationToken; }
    // Takes back an earlier Terminate: the program runs on.
    virtual void KeepRunning() {}
};

// The running program's system: claims in a folder of the user's own (SessionClaim), scoped to the
// display the program shows on, the X11 display, the program's event loop, the claim's socket for
// the hand-over; a claim whose holder does not answer leaves this copy a first copy. Made on first use, which also puts
// up this copy's application window so that later copies can find this one.
TSingleInstanceSystem& RunningProgramSystem();

// The number of guards in existence in this program.
extern std::int32_t InstanceCount;
// The first copy's window that this duplicate brings forward when it ends; set only by the search.
extern WindowHandle FirstInstanceWindow;

// The capacity a search reads a window's class name or title with (an 80-byte buffer offered as
// 79): at most 78 characters arrive.
inline constexpr std::size_t kAppWindowTextCapacity = 79;

// The state of one search for another copy's application window.
struct TFindAppWindowRecord {
    std::string Key;             // the executable's file name without its extension
    WindowHandle Found = 0;      // the matching window, 0 until one is found
    TopLevelWindows* Windows;    // where class names and titles are read
    WindowHandle OwnWindow = 0;  // this copy's application window, never chosen
};

// The search key for an executable: what follows the last '/', less the part from its last '.' on
// ("/opt/my.tool.exe" gives "my.tool"; a name without '.' stays whole).
std::string AppWindowKey(const std::string& exeName);

// Texts compare equal byte for byte, the ASCII letters a to z taken as their capitals.
bool SameAppWindowText(const std::string& a, const std::string& b);

// One window of the search: true = go on, false = stop (this window matched and is in Found).
bool FindAppWindowProc(WindowHandle window, TFindAppWindowRecord& search);

// Looks for another copy's application window and, when one is found, remembers that copy's last
// active window in FirstInstanceWindow.
void ActivateFirstInstance(TSingleInstanceSystem& system);

// The unit's teardown: brings FirstInstanceWindow, if any, to the foreground. In the running program
// it runs by itself once, after main() has returned (the window is destroyed by then).
void SysCtrlsTeardown(TopLevelWindows& windows);

class TSingleInstance : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDupInstAction DupInstAction READ DupInstAction WRITE SetDupInstAction)
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage WRITE SetErrorMessage)
    Q_PROPERTY(QString UniqueName READ UniqueName WRITE SetUniqueName)

public:
    // A guard of the running program.
    explicit TSingleInstance(QObject* owner = nullptr);
    // A guard on `system`; `designing` is design mode (the guard sits in a form designer, not in a
    // running program). Raises EMultiSingleInstance when another guard exists in this program.
    TSingleInstance(QObject* owner, TSingleInstanceSystem& system, bool designing = false);
    ~TSingleInstance() override;

    // The form holding the guard has been set up: claim the name, or act as a duplicate.
    virtual void Loaded();

    bool Designing() const { return FDesigning; }
    // True once this guard has claimed its name as the first copy.
    bool HoldsName() const { return FMutex; }
    // True once Loaded has found the name held by another copy.
    bool IsDuplicate() const { return FDuplicate; }

    // In a duplicate: hands `names` to the first copy, whose OnHandOver gets them, with this copy's
    // activation token, with which the first copy comes forward. True when the first copy has them
    // (or there was nothing to hand over); false in a first copy, or when the first copy cannot be
    // reached or is closing.
    bool HandOver(const std::vector<std::string>& names);
    // In a duplicate whose files the first copy did not take: the end it asked for is taken back
    // and nothing is brought forward; this copy runs on as a window of its own.
    void RunOnAlone();
    // True in a copy that ends as a duplicate: Loaded found the name held by another copy, and
    // RunOnAlone was not called.
    bool EndsAsDuplicate() const { return FDuplicate && !FRunsAlone; }
    // In the first copy: from now on later copies are told their files are not taken (the window
    // is closing and would not show them); they keep them.
    void RefuseHandOvers() { FTakingHandOvers = false; }

    TDupInstAction DupInstAction() const { return FDupInstAction; }
    void SetDupInstAction(TDupInstAction action) { FDupInstAction = action; }
    // The message of the error raised under diException.
    const QString& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString& message) { FErrorMessage = message; }
    // The name the first copy claims.
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& name) { FUniqueName = name; }
    // Called in a duplicate, before its action.
    const TNotifyEvent& OnDuplicate() const { return FOnDuplicate; }
    void SetOnDuplicate(TNotifyEvent handler) { FOnDuplicate = std::move(handler); }
    // Called in the first copy, from the event loop, with the names a later copy handed over (not
    // for a hand-over of none), after the window came forward; set it before Loaded. Hand-overs
    // are taken from Loaded until the guard is destroyed.
    const THandOverEvent& OnHandOver() const { return FOnHandOver; }
    void SetOnHandOver(THandOverEvent handler) { FOnHandOver = std::move(handler); }

private:
    TSingleInstanceSystem& FSystem;
    const bool FDesigning;
    bool FMutex = false;  // this guard made the claim (which then lasts until the process ends)
    bool FDuplicate = false;
    bool FRunsAlone = false;
    bool FTakingHandOvers = true;
    std::unique_ptr<QObject> FHandOvers;  // takes later copies' files while this guard lives
    TDupInstAction FDupInstAction = diActivateFirst;
    QString FErrorMessage;
    QString FUniqueName;
    TNotifyEvent FOnDuplicate;
    THandOverEvent FOnHandOver;
};

Q_DECLARE_METATYPE(TDupInstAction)
