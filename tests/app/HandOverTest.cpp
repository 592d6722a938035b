// The hand-over between real copies of the program. This test is the first copy (the program's own
// single-instance system, on a made-up display of its own) and starts the built program as later
// copies with files on their command line; or it is the later copy of a built first copy. Nothing
// a later copy names is ever in neither copy: not when the first copy is stopped, has run out of
// descriptors, is closing, or when the runtime folder is long or missing.
#include "app/Main.h"
#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/SessionClaim.h"
#include "platform/qt/FileHandOver.h"
#include "platform/qt/PathText.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/ProgramCopy.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kOnlyBitmaps = QStringLiteral("Bmp形式しか、サポートしていません。");
const QString kNotHandedOver = QStringLiteral("起動中のPictovertにﾌｧｲﾙを渡せませんでした。このｳｨﾝﾄﾞｳに読み込みます。");

// Uses `display` as the display key of this process and of the copies it starts from now on: claims
// of one scenario never meet those of another, nor of other test runs on the machine.
void UseDisplay(const std::string& display) {
    qputenv("DISPLAY", QByteArray::fromStdString(display));
}

// Waits until some copy holds the program's name on the current display.
bool WaitForHolder(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (SessionClaim::Claim(DisplayScopedName("Ident9775")).outcome() == SessionClaim::Outcome::HeldElsewhere)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Hands `names` over from a thread, so that this process's event loop can serve as the holder.
HandOverAnswer HandOverFromThread(const std::vector<std::string>& names) {
    std::future<HandOverAnswer> answer = std::async(std::launch::async, [names] {
        return HandFilesOver(DisplayScopedName("Ident9775"), names, "", std::chrono::milliseconds(10000));
    });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(20);
    return answer.get();
}

}  // namespace

class tst_HandOver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondCopyHandsItsFilesOver();
    void secondCopyOnAnotherDisplayRunsAsAFirstCopy();
    void firstCopyListensOnAfterRunningOutOfDescriptors();
    void malformedHandOversAreRefused();
    void closingFirstCopyTakesNothing();
    // Last: it ends this process's first copy, to be a later copy itself.
    void stoppedFirstCopyLeavesTheFilesWithTheSecond();

private:
    std::unique_ptr<TempDir> home_;
    std::string program_;
    std::string display_;
    std::unique_ptr<MainWindowSession> window_;
};

void tst_HandOver::initTestCase() {
    home_ = std::make_unique<TempDir>();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_->file("config")));
    // Offscreen windows, on a display name no other run uses.
    qunsetenv("WAYLAND_DISPLAY");
    display_ = ":handover" + std::to_string(getpid());
    UseDisplay(display_);
    // The program keeps its settings beside itself: it runs from a folder of the test's.
    fs::create_directories(home_->path() / "bin");
    program_ = home_->file("bin/pictovert");
    fs::copy_file(PICTOVERT_BINARY_DIR "/app/pictovert", program_);

    window_ = std::make_unique<MainWindowSession>();
    window_->instanceSystem = &RunningProgramSystem();
    window_->settingsFile = home_->file("pictovert.ini");
    QVERIFY(window_->Start().SingleInstance1->HoldsName());
}

void tst_HandOver::cleanupTestCase() {
    if (window_)
        window_->End();
    home_.reset();
}

// Names with blanks and bytes that are not UTF-8, from copies whose runtime folder is long, or
// missing: all reach the one first copy.
void tst_HandOver::secondCopyHandsItsFilesOver() {
    UseDisplay(display_);
    TempDir work;
    fs::create_directories(work.path() / "my pictures");
    for (const std::string& name : {std::string("my pictures/summer trip.bmp"), kShiftJisName, std::string("c.bmp")})
        bmp::WritePatternBitmap(work.file(name), 3, 2);
    std::ofstream(work.file("notes.txt")) << "text";
    window_->messages.clear();
    window_->form->FileListBoxScroll->clear();
    const std::string here = fs::canonical(work.path()).string();

    std::string longRuntime = work.str();
    while (longRuntime.size() < 200)
        longRuntime += "/runtime-folder-of-some-length";
    fs::create_directories(longRuntime);
    ProgramCopy second(program_, work.str(), {"my pictures/summer trip.bmp", "gone.bmp", "notes.txt", kShiftJisName},
                       {"XDG_RUNTIME_DIR=" + longRuntime});
    std::optional<int> status = second.WaitForEnd(30000);
    QVERIFY2(status, "the second copy did not end");
    QVERIFY(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Taken here, with the check's message for the text file shown here.
    QTRY_COMPARE(Printable(ListPaths(*window_->form->FileListBoxScroll)),
                 Printable({here + "/my pictures/summer trip.bmp", here + "/" + kShiftJisName}));
    QCOMPARE(window_->messages.messages().size(), std::size_t(1));
    QCOMPARE(window_->messages.messages().front().text,
             kOnlyBitmaps + "\n" + QString::fromStdString(here) + "/notes.txt");
    QVERIFY(window_->form->ChangeButton->isEnabled());

    qunsetenv("XDG_RUNTIME_DIR");
    ProgramCopy third(program_, work.str(), {"c.bmp"});
    status = third.WaitForEnd(30000);
    QVERIFY2(status, "the copy without a runtime folder did not end");
    QVERIFY(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    QTRY_COMPARE(window_->form->FileListBoxScroll->count(), 3);
    QVERIFY(!fs::exists(work.path() / "pictovert.ini"));
    // The copies that only handed over wrote no settings, beside them or in the configuration folder.
    QVERIFY(!fs::exists(home_->path() / "bin/pictovert.ini"));
    QVERIFY(!fs::exists(home_->path() / "config/pictovert/pictovert.ini"));
}

void tst_HandOver::secondCopyOnAnotherDisplayRunsAsAFirstCopy() {
    TempDir work;
    bmp::WritePatternBitmap(work.file("a.bmp"), 3, 2);
    window_->form->FileListBoxScroll->clear();
    const std::string other = display_ + "other";
    ProgramCopy copy(program_, work.str(), {"a.bmp"}, {"DISPLAY=" + other});
    UseDisplay(other);
    QVERIFY2(WaitForHolder(30000), "the copy on the other display did not run as a first copy");
    UseDisplay(display_);
    QTest::qWait(300);
    QVERIFY(copy.Running());
    QCOMPARE(window_->form->FileListBoxScroll->count(), 0);
    copy.Terminate();
}

// A built first copy stopped (SIGSTOP) while a later copy hands it 5,000 names: the later copy
// gives up at its deadline, says so, and lists all of them itself; it does not end, and the first
// copy, once it runs again, has not taken them too.
void tst_HandOver::stoppedFirstCopyLeavesTheFilesWithTheSecond() {
    window_.reset();
    const std::string display = display_ + "stopped";
    UseDisplay(display);
    TempDir work;
    std::vector<std::string> names;
    const std::vector<std::uint8_t> picture = bmp::Build(bmp::Bitmap24(bmp::Pattern(1, 1)));
    for (int i = 0; i < 5000; ++i) {
        names.push_back(work.file("picture-" + std::to_string(i) + ".bmp"));
        bmp::WriteFile(names.back(), picture);
    }
    ProgramCopy first(program_, work.str(), {});
    QVERIFY2(WaitForHolder(30000), "the built first copy did not claim the name");
    QTest::qWait(500);
    kill(first.Pid(), SIGSTOP);

    MainWindowSession second;
    second.instanceSystem = &RunningProgramSystem();
    second.settingsFile = work.file("second.ini");
    TMainForm& form = second.Start(names);
    kill(first.Pid(), SIGCONT);
    QVERIFY(!form.SingleInstance1->EndsAsDuplicate());
    QCOMPARE(second.messages.messages().size(), std::size_t(1));
    QCOMPARE(second.messages.messages().front().text, kNotHandedOver);
    QCOMPARE(form.FileListBoxScroll->count(), 5000);
    QCOMPARE(Printable(ListPaths(*form.FileListBoxScroll)), Printable(names));
    // No end is pending: an event loop run now is not ended by the request this copy took back.
    QTimer::singleShot(700, [] { QCoreApplication::exit(3); });
    QCOMPARE(QCoreApplication::exec(), 3);
    // Its own window saves its settings when it closes.
    second.End();
    QVERIFY(fs::exists(work.file("second.ini")));

    // The first copy runs again and still takes what it is given; the stale message it found when
    // it woke is not counted as taken (its answer could not reach anyone).
    QTest::qWait(500);
    QVERIFY(first.Running());
    QCOMPARE(HandOverFromThread({names.front()}), HandOverAnswer::Taken);
    first.Terminate();
    UseDisplay(display_);
}

// The first copy runs out of descriptors while callers queue (a flood of connections): it pauses,
// then serves again. The built later copy's file arrives once descriptors are free.
void tst_HandOver::firstCopyListensOnAfterRunningOutOfDescriptors() {
    UseDisplay(display_);
    TempDir work;
    bmp::WritePatternBitmap(work.file("after.bmp"), 2, 2);
    window_->form->FileListBoxScroll->clear();
    window_->messages.clear();

    int ready[2];
    QVERIFY(pipe(ready) == 0);
    const pid_t flood = fork();
    if (flood == 0) {
        close(ready[0]);
        std::vector<int> held;
        for (int i = 0; i < 40; ++i) {
            const int fd = ConnectToClaimHolder(DisplayScopedName("Ident9775"));
            if (fd >= 0)
                held.push_back(fd);
        }
        const char count = char(held.size());
        if (write(ready[1], &count, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char connected = 0;
    QCOMPARE(read(ready[0], &connected, 1), ssize_t(1));
    close(ready[0]);
    QCOMPARE(int(connected), 40);

    // Room for two more descriptors only: the third accept fails.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    limit.rlim_cur = rlim_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{})) + 1;
    setrlimit(RLIMIT_NOFILE, &limit);
    QTest::qWait(1000);
    setrlimit(RLIMIT_NOFILE, &saved);
    // Counted with one more descriptor, for the listing itself.
    const int openNow = int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
    kill(flood, SIGKILL);
    waitpid(flood, nullptr, 0);
    QVERIFY2(rlim_t(openNow) > limit.rlim_cur, "the first copy never reached its descriptor limit");

    ProgramCopy later(program_, work.str(), {"after.bmp"});
    const std::optional<int> status = later.WaitForEnd(30000);
    QVERIFY2(status, "the later copy did not end");
    QVERIFY(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    QTRY_COMPARE(Printable(ListPaths(*window_->form->FileListBoxScroll)),
                 Printable({fs::canonical(work.path()).string() + "/after.bmp"}));
}

// Once the first copy's window is closing, a later copy is told at once that its files are not
// taken: the built later copy stays, as a window of its own, and this window lists nothing new.
void tst_HandOver::closingFirstCopyTakesNothing() {
    UseDisplay(display_);
    TempDir work;
    bmp::WritePatternBitmap(work.file("late.bmp"), 2, 2);
    window_->form->FileListBoxScroll->clear();
    QCOMPARE(HandOverFromThread({work.file("late.bmp")}), HandOverAnswer::Taken);
    QTRY_COMPARE(window_->form->FileListBoxScroll->count(), 1);

    window_->form->close();
    QCOMPARE(HandOverFromThread({work.file("late.bmp")}), HandOverAnswer::Refused);
    ProgramCopy later(program_, work.str(), {"late.bmp"});
    QVERIFY2(!later.WaitForEnd(8000), "the later copy ended although its file was not taken");
    later.Terminate();
    QCOMPARE(window_->form->FileListBoxScroll->count(), 1);
}

// Only whole, well-formed messages are taken; a caller that breaks off or sends something else is
// dropped and the next one is served.
void tst_HandOver::malformedHandOversAreRefused() {
    const std::string name = "malformed-" + std::to_string(getpid());
    SessionClaim claim = SessionClaim::Claim(name);
    QCOMPARE(claim.outcome(), SessionClaim::Outcome::Claimed);
    std::vector<std::vector<std::string>> received;
    std::vector<std::string> tokens;
    FileHandOverServer server(
        claim.listeningSocket(),
        [&](const std::vector<std::string>& names, const std::string& token) {
            received.push_back(names);
            tokens.push_back(token);
        },
        [] { return true; });

    const QByteArray bad[] = {
        QByteArrayLiteral("HELLO"), QByteArrayLiteral("PVF3\x00\x00\x00\x00\x00\x00\x00\x01\xff\xff\xff\xff"),
        QByteArrayLiteral("PVF3\x00\x00\x00\x00\x00\x00\x00\x00trailing"), QByteArrayLiteral("PVF3\x00\x00")};
    for (const QByteArray& message : bad) {
        const int fd = ConnectToClaimHolder(name);
        QVERIFY(fd >= 0);
        QVERIFY(send(fd, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL) == message.size());
        // A message cut short ends when its caller gives up.
        if (message.size() == 6)
            shutdown(fd, SHUT_WR);
        pollfd ready{fd, POLLIN, 0};
        char byte = 0;
        QTRY_VERIFY(poll(&ready, 1, 0) == 1);
        QCOMPARE(recv(fd, &byte, 1, MSG_DONTWAIT), ssize_t(0));  // dropped without an answer
        close(fd);
    }
    QVERIFY(received.empty());

    const std::vector<std::string> names = {"/a b/c.bmp", "/x/\x83\x65.bmp", ""};
    std::future<HandOverAnswer> handedOver = std::async(
        std::launch::async, [&] { return HandFilesOver(name, names, "token-1", std::chrono::milliseconds(10000)); });
    QTRY_VERIFY(handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(handedOver.get(), HandOverAnswer::Taken);
    QCOMPARE(received.size(), std::size_t(1));
    QCOMPARE(Printable(received.front()), Printable(names));
    QCOMPARE(tokens, std::vector<std::string>{"token-1"});
}

QTEST_MAIN(tst_HandOver)
#include "HandOverTest.moc"
