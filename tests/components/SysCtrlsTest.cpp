// TSingleInstance: the decision of a first copy and a duplicate, the search for the first copy's
// window and the teardown, on a made-up system (claim answer, executable, window list) that logs
// every call; and the running program's claim and end request.
#include "components/SysCtrls.h"

#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/SessionClaim.h"
#include "platform/qt/ProgramEnd.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Log = QStringList;

// A screen of made-up top-level windows, topmost first.
class FakeWindows final : public TopLevelWindows {
public:
    struct Window {
        WindowHandle handle;
        std::string className;
        std::string title;
    };

    explicit FakeWindows(Log& log) : FLog(log) {}

    std::vector<Window> List;
    std::map<WindowHandle, WindowHandle> Popups;  // a window's last active window, when not itself
    std::vector<WindowHandle> Visited;
    std::vector<WindowHandle> Activated;

    void Enumerate(const std::function<bool(WindowHandle)>& visit) override {
        FLog << "enumerate";
        for (const Window& window : List) {
            Visited.push_back(window.handle);
            if (!visit(window.handle))
                return;
        }
    }
    WindowHandle LastActivePopup(WindowHandle window) override {
        const auto popup = Popups.find(window);
        return popup == Popups.end() ? window : popup->second;
    }
    void Activate(WindowHandle window) override {
        FLog << QStringLiteral("activate %1").arg(window);
        Activated.push_back(window);
    }

protected:
    std::string WholeClassName(WindowHandle window) override { return Find(window).className; }
    std::string WholeTitle(WindowHandle window) override { return Find(window).title; }

private:
    const Window& Find(WindowHandle handle) const {
        for (const Window& window : List)
            if (window.handle == handle)
                return window;
        throw std::logic_error("no such window");
    }
    Log& FLog;
};

class FakeSystem final : public TSingleInstanceSystem {
public:
    Log Calls;
    TNameClaim Answer = TNameClaim::Claimed;
    std::string Exe = "/usr/bin/pictovert";
    WindowHandle Own = 0;
    FakeWindows Screen{Calls};

    TNameClaim ClaimName(const std::string& name) override {
        Calls << QStringLiteral("claim ") + QString::fromStdString(name);
        return Answer;
    }
    std::string ExeName() override { return Exe; }
    WindowHandle ApplicationWindow() override { return Own; }
    TopLevelWindows& Windows() override { return Screen; }
    void Terminate() override { Calls << "terminate"; }
    void KeepRunning() override { Calls << "keep running"; }
    void BringForward(const std::string& token) override {
        Calls << QStringLiteral("bring forward with ") + QString::fromStdString(token);
    }

    // The hand-over: what a listening first copy is given, and whether a duplicate's first copy answers.
    HandOverReceiver LaterCopy;
    std::function<bool()> Taking;  // whether the first copy would take a hand-over now
    std::string Listened;          // the name a first copy listens under
    QPointer<QObject> Listener;
    bool FirstCopyAnswers = true;
    std::unique_ptr<QObject> ListenForHandOvers(const std::string& name, HandOverReceiver receive,
                                                std::function<bool()> taking) override {
        Listened = name;
        LaterCopy = std::move(receive);
        Taking = std::move(taking);
        auto listener = std::make_unique<QObject>();
        Listener = listener.get();
        return listener;
    }
    bool HandOver(const std::string& name, const std::vector<std::string>& names) override {
        Calls << QStringLiteral("hand over %1 names to ").arg(names.size()) + QString::fromStdString(name);
        return FirstCopyAnswers;
    }
};

// A guard set up the way the main window sets up its own.
std::unique_ptr<TSingleInstance> MainWindowGuard(FakeSystem& system, QObject* owner = nullptr) {
    auto guard = std::make_unique<TSingleInstance>(owner, system);
    guard->SetDupInstAction(diActivateFirst);
    guard->SetErrorMessage(QStringLiteral("すでに起動されています"));
    guard->SetUniqueName(QStringLiteral("Ident9775"));
    return guard;
}

}  // namespace

class tst_SysCtrls : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // Left set, the real teardown would try to bring a made-up window forward at exit.
        FirstInstanceWindow = 0;
        QCOMPARE(InstanceCount, 0);
    }

    void firstCopyClaimsTheNameAndBringsNothingForward() {
        FakeSystem system;
        system.Screen.List = {{7, "TApplication", "pictovert"}};
        auto guard = MainWindowGuard(system);
        guard->Loaded();

        QCOMPARE(system.Calls, Log{"claim Ident9775"});
        QVERIFY(guard->HoldsName());
        guard.reset();
        QCOMPARE(FirstInstanceWindow, WindowHandle(0));
        SysCtrlsTeardown(system.Screen);
        QVERIFY(system.Screen.Activated.empty());
    }

    void claimThatFailsLetsTheCopyRunOnSilently() {
        FakeSystem system;
        system.Answer = TNameClaim::Failed;
        auto guard = MainWindowGuard(system);
        guard->Loaded();
        QCOMPARE(system.Calls, Log{"claim Ident9775"});
        QVERIFY(!guard->HoldsName());
    }

    void duplicateActs_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<Log>("calls");
        QTest::addColumn<WindowHandle>("broughtForward");
        QTest::addColumn<bool>("raises");

        // The first copy's application window is 20; its last active window is 21.
        QTest::newRow("activate first, handler before the search")
            << int(diActivateFirst) << true << Log{"claim Ident9775", "OnDuplicate", "enumerate", "terminate"}
            << WindowHandle(21) << false;
        QTest::newRow("activate first, no handler")
            << int(diActivateFirst) << false << Log{"claim Ident9775", "enumerate", "terminate"} << WindowHandle(21)
            << false;
        QTest::newRow("exception, no end requested")
            << int(diException) << true << Log{"claim Ident9775", "OnDuplicate"} << WindowHandle(0) << true;
        QTest::newRow("terminate, no search")
            << int(diTerminate) << true << Log{"claim Ident9775", "OnDuplicate", "terminate"} << WindowHandle(0)
            << false;
        QTest::newRow("unknown action does nothing more")
            << 3 << true << Log{"claim Ident9775", "OnDuplicate"} << WindowHandle(0) << false;
    }

    void duplicateActs() {
        QFETCH(int, action);
        QFETCH(bool, withHandler);
        QFETCH(Log, calls);
        QFETCH(WindowHandle, broughtForward);
        QFETCH(bool, raises);

        FakeSystem system;
        system.Answer = TNameClaim::HeldElsewhere;
        system.Own = 10;
        system.Screen.List = {{10, "TApplication", "pictovert"}, {20, "TApplication", "pictovert"}};
        system.Screen.Popups = {{20, 21}};
        auto guard = MainWindowGuard(system);
        guard->SetDupInstAction(TDupInstAction(action));
        guard->SetErrorMessage(QStringLiteral("二つ目です"));
        QObject* sender = nullptr;
        if (withHandler)
            guard->SetOnDuplicate([&](QObject* s) {
                sender = s;
                system.Calls << "OnDuplicate";
            });

        bool raised = false;
        try {
            guard->Loaded();
        } catch (const EMultiAppInstance& error) {
            raised = true;
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("二つ目です"));
        }

        QCOMPARE(raised, raises);
        QCOMPARE(system.Calls, calls);
        QVERIFY(!guard->HoldsName());
        if (withHandler)
            QCOMPARE(sender, guard.get());
        QCOMPARE(FirstInstanceWindow, broughtForward);

        // The window comes forward only at the teardown, after the guard and its window are gone.
        QVERIFY(system.Screen.Activated.empty());
        guard.reset();
        SysCtrlsTeardown(system.Screen);
        if (broughtForward)
            QCOMPARE(system.Screen.Activated, std::vector<WindowHandle>{broughtForward});
        else
            QVERIFY(system.Screen.Activated.empty());
    }

    void duplicateWhoseFirstCopyHasNoWindowStillEnds() {
        FakeSystem system;
        system.Answer = TNameClaim::HeldElsewhere;
        system.Screen.List = {{5, "QWidget", "pictovert"}};
        auto guard = MainWindowGuard(system);
        guard->Loaded();
        QCOMPARE(system.Calls, (Log{"claim Ident9775", "enumerate", "terminate"}));
        QCOMPARE(FirstInstanceWindow, WindowHandle(0));
    }

    void errorMessageStartsAsTheProgramsOwn() {
        FakeSystem system;
        system.Answer = TNameClaim::HeldElsewhere;
        TSingleInstance guard(nullptr, system);
        QCOMPARE(guard.ErrorMessage(), QStringLiteral("すでに起動されています"));
        QCOMPARE(guard.DupInstAction(), diActivateFirst);
        QCOMPARE(guard.UniqueName(), QString());
        guard.SetDupInstAction(diException);
        QVERIFY_THROWS_EXCEPTION(EMultiAppInstance, guard.Loaded());
        try {
            guard.Loaded();
        } catch (const EMultiAppInstance& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("すでに起動されています"));
        }
    }

    void propertiesAreReachableByName() {
        FakeSystem system;
        TSingleInstance guard(nullptr, system);
        QVERIFY(guard.setProperty("DupInstAction", QVariant::fromValue(diTerminate)));
        QVERIFY(guard.setProperty("UniqueName", QStringLiteral("Ident9775")));
        QVERIFY(guard.setProperty("ErrorMessage", QStringLiteral("x")));
        QCOMPARE(guard.DupInstAction(), diTerminate);
        QCOMPARE(guard.UniqueName(), QStringLiteral("Ident9775"));
        QCOMPARE(guard.ErrorMessage(), QStringLiteral("x"));
    }

    void secondGuardIsRefusedAndTheFirstStaysInForce() {
        FakeSystem system;
        QObject owner;
        auto first = MainWindowGuard(system, &owner);
        QCOMPARE(InstanceCount, 1);

        bool refused = false;
        try {
            TSingleInstance second(&owner, system);
        } catch (const EMultiSingleInstance& error) {
            refused = true;
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Only single component allowed"));
        }
        QVERIFY(refused);
        QCOMPARE(InstanceCount, 1);
        QCOMPARE(owner.findChildren<TSingleInstance*>().size(), 1);

        first->Loaded();
        QCOMPARE(system.Calls, Log{"claim Ident9775"});
        QVERIFY(first->HoldsName());
        first.reset();
        QCOMPARE(InstanceCount, 0);
    }

    void guardNeverLoadedClaimsNothing() {
        FakeSystem system;
        MainWindowGuard(system).reset();
        QVERIFY(system.Calls.isEmpty());
    }

    void designModeNamesTheGuardAndTouchesNoClaim() {
        FakeSystem system;
        for (int i = 0; i < 20; ++i) {
            TSingleInstance guard(nullptr, system, true);
            QVERIFY(guard.Designing());
            const QRegularExpression form(QStringLiteral("^Ident(0|[1-9][0-9]{0,3})$"));
            QVERIFY2(form.match(guard.UniqueName()).hasMatch(), qPrintable(guard.UniqueName()));
            system.Answer = TNameClaim::HeldElsewhere;
            guard.Loaded();
        }
        QVERIFY(system.Calls.isEmpty());
        QCOMPARE(FirstInstanceWindow, WindowHandle(0));
    }

    void searchKeyAndMatch_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<bool>("found");

        const QByteArray a78(78, 'a'), a79(79, 'a');
        QTest::newRow("TOOL.EXE matches its window's title Tool")
            << QByteArray("/opt/TOOL.EXE") << QByteArray("Tool") << QByteArray("TApplication") << true;
        QTest::newRow("my.tool.exe: key my.tool, title my")
            << QByteArray("/opt/my.tool.exe") << QByteArray("my") << QByteArray("TApplication") << false;
        QTest::newRow("my.tool.exe would match a title my.tool")
            << QByteArray("/opt/my.tool.exe") << QByteArray("MY.TOOL") << QByteArray("TApplication") << true;
        QTest::newRow("name without extension stays whole")
            << QByteArray("/usr/bin/pictovert") << QByteArray("pictovert") << QByteArray("TApplication") << true;
        QTest::newRow("a dot in the folder is no extension")
            << QByteArray("/opt/v1.2/tool") << QByteArray("tool") << QByteArray("TApplication") << true;
        QTest::newRow("78-character key still matches")
            << QByteArray("/opt/" + a78 + ".exe") << a78 << QByteArray("TApplication") << true;
        QTest::newRow("79-character key never matches")
            << QByteArray("/opt/" + a79 + ".exe") << a79 << QByteArray("TApplication") << false;
        QTest::newRow("non-ASCII bytes must be equal")
            << QByteArray("/opt/\xC3\xA9t\xC3\xA9.exe") << QByteArray("\xC3\x89T\xC3\x89") << QByteArray("TApplication")
            << false;
        QTest::newRow("non-ASCII equal, ASCII in other case")
            << QByteArray("/opt/\xE5\xA4\x89x.exe") << QByteArray("\xE5\xA4\x89X") << QByteArray("TApplication")
            << true;
        QTest::newRow("class compared without case")
            << QByteArray("/usr/bin/pictovert") << QByteArray("pictovert") << QByteArray("TAPPLICATION") << true;
        QTest::newRow("other class") << QByteArray("/usr/bin/pictovert") << QByteArray("pictovert")
                                     << QByteArray("TApplicationX") << false;
        QTest::newRow("title with more behind it")
            << QByteArray("/usr/bin/pictovert") << QByteArray("Pictovert - Ver0.06") << QByteArray("TApplication")
            << false;
    }

    void searchKeyAndMatch() {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, className);
        QFETCH(bool, found);

        FakeSystem system;
        system.Exe = exe.toStdString();
        system.Screen.List = {{30, className.toStdString(), title.toStdString()}};
        system.Screen.Popups = {{30, 31}};
        ActivateFirstInstance(system);
        QCOMPARE(FirstInstanceWindow, found ? WindowHandle(31) : WindowHandle(0));
    }

    void searchSkipsItsOwnWindowAndTakesTheFirstMatch() {
        FakeSystem system;
        system.Own = 1;
        system.Screen.List = {{1, "TApplication", "pictovert"},
                              {2, "TApplication", "other"},
                              {3, "TApplication", "Pictovert"},
                              {4, "TApplication", "pictovert"},
                              {5, "TApplication", "pictovert"}};
        ActivateFirstInstance(system);
        QCOMPARE(FirstInstanceWindow, WindowHandle(3));
        QCOMPARE(system.Screen.Visited, (std::vector<WindowHandle>{1, 2, 3}));
    }

    void searchWithOnlyItsOwnWindowFindsNothing() {
        FakeSystem system;
        system.Own = 1;
        system.Screen.List = {{1, "TApplication", "pictovert"}};
        ActivateFirstInstance(system);
        QCOMPARE(FirstInstanceWindow, WindowHandle(0));
    }

    // A first copy takes hand-overs from its claim on, as long as its guard lives; a duplicate
    // hands its names to the holder of the same name and learns whether they were taken.
    void handOverBetweenTheCopies() {
        FakeSystem first;
        std::vector<std::vector<std::string>> received;
        {
            auto guard = MainWindowGuard(first);
            guard->SetOnHandOver([&](QObject* sender, const std::vector<std::string>& names) {
                QCOMPARE(sender, guard.get());
                received.push_back(names);
                first.Calls << "OnHandOver";
            });
            QVERIFY(!first.LaterCopy);
            guard->Loaded();
            QCOMPARE(first.Calls, Log{"claim Ident9775"});
            QCOMPARE(first.Listened, std::string("Ident9775"));
            QVERIFY(first.LaterCopy);
            QVERIFY(first.Taking && first.Taking());
            first.LaterCopy({"/a b/c.bmp", "/d"}, "");
            QCOMPARE(received, (std::vector<std::vector<std::string>>{{"/a b/c.bmp", "/d"}}));
            // With the later copy's token this copy comes forward, before its files are taken; a
            // hand-over of the token alone brings it forward and takes nothing.
            first.Calls.clear();
            first.LaterCopy({"/e.bmp"}, "token-1");
            first.LaterCopy({}, "token-2");
            first.LaterCopy({}, "");
            QCOMPARE(first.Calls, (Log{"bring forward with token-1", "OnHandOver", "bring forward with token-2"}));
            QCOMPARE(received.size(), std::size_t(2));
            // A closing first copy takes nothing more.
            guard->RefuseHandOvers();
            QVERIFY(!first.Taking());
            // A first copy has no one to hand over to.
            QVERIFY(!guard->HandOver({"/x.bmp"}));
            QVERIFY(!guard->IsDuplicate());
            QVERIFY(first.Listener);
        }
        QVERIFY2(!first.Listener, "the first copy still listens after its guard went");

        for (bool answers : {true, false}) {
            FakeSystem duplicate;
            duplicate.Answer = TNameClaim::HeldElsewhere;
            duplicate.Screen.List = {{7, "TApplication", "pictovert"}};
            duplicate.FirstCopyAnswers = answers;
            auto guard = MainWindowGuard(duplicate);
            guard->Loaded();
            QVERIFY(guard->IsDuplicate());
            QCOMPARE(guard->HandOver({"/x.bmp", "/y.bmp"}), answers);
            QVERIFY(duplicate.Calls.contains("hand over 2 names to Ident9775"));
            QVERIFY(duplicate.Listened.empty());
            QVERIFY(guard->EndsAsDuplicate());
            QCOMPARE(FirstInstanceWindow, WindowHandle(7));
            // Files the first copy did not take keep this copy running, as a window of its own
            // that brings no other forward and hands nothing over any more.
            guard->RunOnAlone();
            QCOMPARE(duplicate.Calls.back(), QStringLiteral("keep running"));
            QVERIFY(!guard->EndsAsDuplicate());
            QCOMPARE(FirstInstanceWindow, WindowHandle(0));
            QVERIFY(!guard->HandOver({"/x.bmp"}));
            QCOMPARE(duplicate.Calls.count(QStringLiteral("hand over 2 names to Ident9775")), 1);
        }

        // A copy whose claim failed, or whose name's holder does not answer, runs on alone as a
        // first copy with its window: it neither listens, nor hands over, nor ends.
        const std::pair<TNameClaim, const char*> alones[] = {{TNameClaim::Failed, "印を置けません"},
                                                             {TNameClaim::Unreachable, "応答がありません"}};
        for (const auto& [answer, says] : alones) {
            FakeSystem alone;
            alone.Answer = answer;
            auto guard = MainWindowGuard(alone);
            // Said once, on one line, where a terminal or the session's log shows it.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^pictovert: [^\\n]*") + QString::fromUtf8(says) +
                                                    QStringLiteral("[^\\n]*$")));
            guard->Loaded();
            QVERIFY(!guard->IsDuplicate());
            QVERIFY(!guard->EndsAsDuplicate());
            QVERIFY(!guard->HandOver({"/x.bmp"}));
            QCOMPARE(alone.Calls, Log{"claim Ident9775"});
            QVERIFY(alone.Listened.empty());
        }
    }

    // A process of this user holds the name's lock but never listens (a copy hung before it could,
    // or anything else that took the lock): the running program finds the holder unreachable, and
    // runs as a first copy instead of ending without a window.
    void runningProgramFindsAHolderThatDoesNotAnswer() {
        const std::string name = "IdentSilent" + std::to_string(::getpid());
        const std::string scoped = DisplayScopedName(name);
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int folder = SessionClaim::OpenFolder();
            const int lock = ::openat(folder, (SessionClaim::FileStem(scoped) + ".lock").c_str(),
                                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char taken = lock >= 0 && ::flock(lock, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        QCOMPARE(::read(ready[0], &taken, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(taken, 'y');
        QCOMPARE(SessionClaim::Claim(scoped).outcome(), SessionClaim::Outcome::HeldElsewhere);
        QCOMPARE(RunningProgramSystem().ClaimName(name), TNameClaim::Unreachable);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        // Once that process is gone, the name is free again.
        QCOMPARE(RunningProgramSystem().ClaimName(name), TNameClaim::Claimed);
    }

    // The claim outlives the guard, and it is one per user and name whatever the environment says
    // about folders: a copy started with another runtime folder, or none, still finds it.
    void runningProgramKeepsItsClaimBeyondTheGuard() {
        const std::string name = "IdentTest" + std::to_string(::getpid());
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        {
            TSingleInstance first;
            first.SetDupInstAction(diTerminate);
            first.SetUniqueName(QString::fromStdString(name));
            first.Loaded();
            QVERIFY(first.HoldsName());
        }
        TempDir runtime;
        const std::string runtimeFolder = runtime.str();
        for (const char* folder : {runtimeFolder.c_str(), static_cast<const char*>(nullptr)}) {
            if (folder)
                qputenv("XDG_RUNTIME_DIR", folder);
            else
                qunsetenv("XDG_RUNTIME_DIR");
            // Like a copy started while the first shuts down: the name is still claimed.
            QCOMPARE(RunningProgramSystem().ClaimName(name), TNameClaim::HeldElsewhere);
        }
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        QCOMPARE(RunningProgramSystem().ClaimName(name + "Other"), TNameClaim::Claimed);
    }

    // Another end request taken back before the main loop runs: the loop runs until it is ended.
    void endRequestCanBeTakenBack() {
        RequestProgramEnd();
        RequestProgramEnd();
        CancelProgramEnd();
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 7);
    }

    void endRequestOutlivesALoopBeforeTheMainOne() {
        RequestProgramEnd();
        // A message box during start-up: a nested loop that runs before the main one.
        QEventLoop startupBox;
        QTimer::singleShot(300, &startupBox, &QEventLoop::quit);
        startupBox.exec();

        QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
        QElapsedTimer clock;
        clock.start();
        const int result = QCoreApplication::exec();
        QCOMPARE(result, 0);
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_MAIN(tst_SysCtrls)
#include "SysCtrlsTest.moc"
