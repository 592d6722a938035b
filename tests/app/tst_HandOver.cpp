// The hand-over between real copies of the program: this test is the first copy (the program's own
// single-instance system, in a runtime folder of its own, without a display), and starts the
// built program as a second copy with files on its command line (names with blanks and bytes that
// are not UTF-8). Also: a copy on another display runs as a first copy of its own.
#include "app/Main.h"
#include "platform/NamedLock.h"
#include "platform/qt/FileHandOver.h"
#include "platform/qt/PathText.h"
#include "platform/qt/RecordedMessages.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

#include <QLocalSocket>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kOnlyBitmaps = QStringLiteral("Bmp形式しか、サポートしていません。");
const std::string kShiftJisName = "\x83\x65\x83X\x83g.bmp";

// A copy of the built program, started in `folder` with `arguments` byte for byte and `environment`
// added to this process's.
class ProgramCopy {
public:
    ProgramCopy(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
        std::vector<std::string> strings = {program};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) == 0)
                execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
    }
    ~ProgramCopy() {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Running() {
        if (status_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return false;
        }
        return true;
    }
    // Lets this process's event loop run (the first copy must answer) until the copy has ended.
    std::optional<int> WaitForEnd(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (Running() && clock.elapsed() < milliseconds)
            QTest::qWait(20);
        return status_;
    }
    void Terminate() {
        if (Running())
            kill(pid_, SIGTERM);
        WaitForEnd(20000);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace

class tst_HandOver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondCopyHandsItsFilesOver();
    void secondCopyOnAnotherDisplayRunsAsAFirstCopy();
    void malformedHandOversAreRefused();

private:
    std::unique_ptr<TempDir> home_;
    std::string program_;
    std::string lockFolder_;
    std::unique_ptr<MainWindowSession> window_;
};

void tst_HandOver::initTestCase() {
    home_ = std::make_unique<TempDir>();
    fs::create_directories(home_->path() / "run");
    fs::permissions(home_->path() / "run", fs::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home_->file("run")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_->file("config")));
    // Neither copy has a display: both are the copies of one "no display".
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    lockFolder_ = NamedLock::DefaultFolder();
    QCOMPARE(lockFolder_, home_->file("run/pictovert-locks"));
    // The program keeps its settings beside itself: it runs from a folder of the test's.
    fs::create_directories(home_->path() / "bin");
    program_ = home_->file("bin/pictovert");
    fs::copy_file(PICTOVERT_BINARY_DIR "/app/pictovert", program_);

    window_ = std::make_unique<MainWindowSession>();
    window_->instanceSystem = &RunningProgramSystem();
    window_->settingsFile = home_->file("pictovert.ini");
    QVERIFY(window_->Start().SingleInstance1->HoldsName());
    // The socket is this user's alone.
    const fs::path socket = lockFolder_ + "/Ident9775.socket";
    QVERIFY(fs::is_socket(socket));
    QCOMPARE(fs::status(socket).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

void tst_HandOver::cleanupTestCase() {
    if (window_)
        window_->End();
    // The window's end closes the socket: a later copy finds no one to hand over to.
    QVERIFY(!fs::exists(lockFolder_ + "/Ident9775.socket"));
    home_.reset();
}

void tst_HandOver::secondCopyHandsItsFilesOver() {
    TempDir work;
    fs::create_directories(work.path() / "my pictures");
    for (const std::string& name : {std::string("my pictures/summer trip.bmp"), kShiftJisName, std::string("c.bmp")})
        bmp::WriteFile(work.file(name), bmp::Build(bmp::Bitmap24(bmp::Pattern(3, 2))));
    std::ofstream(work.file("notes.txt")) << "text";
    window_->messages.clear();
    window_->form->FileListBoxScroll->clear();

    ProgramCopy second(program_, work.str(), {"my pictures/summer trip.bmp", "gone.bmp", "notes.txt", kShiftJisName, "c.bmp"});
    const std::optional<int> status = second.WaitForEnd(30000);
    QVERIFY2(status, "the second copy did not end");
    QVERIFY(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Taken here, with the check's message for the text file shown here.
    const std::string here = fs::canonical(work.path()).string();
    QTRY_COMPARE(Printable(ListPaths(*window_->form->FileListBoxScroll)),
                 Printable({here + "/my pictures/summer trip.bmp", here + "/" + kShiftJisName, here + "/c.bmp"}));
    QCOMPARE(window_->messages.messages().size(), std::size_t(1));
    QCOMPARE(window_->messages.messages().front().text, kOnlyBitmaps);
    QVERIFY(window_->form->ChangeButton->isEnabled());
}

void tst_HandOver::secondCopyOnAnotherDisplayRunsAsAFirstCopy() {
    TempDir work;
    bmp::WriteFile(work.file("a.bmp"), bmp::Build(bmp::Bitmap24(bmp::Pattern(3, 2))));
    window_->form->FileListBoxScroll->clear();
    // A display no server answers on: the copy's window goes to the offscreen platform all the same.
    ProgramCopy other(program_, work.str(), {"a.bmp"}, {"DISPLAY=:4711", "QT_QPA_PLATFORM=offscreen"});
    // A first copy listens for the later copies of its own display.
    const fs::path itsSocket = lockFolder_ + "/" + NamedLock::EscapedName("Ident9775@x11-:4711") + ".socket";
    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(itsSocket) && other.Running() && clock.elapsed() < 30000)
        QTest::qWait(50);
    QVERIFY2(fs::is_socket(itsSocket), "the copy on the other display did not run as a first copy");
    QVERIFY(other.Running());
    QCOMPARE(window_->form->FileListBoxScroll->count(), 0);
    other.Terminate();
}

// Only whole, well-formed messages are taken; a caller that breaks off or sends something else is
// dropped and the next one is served.
void tst_HandOver::malformedHandOversAreRefused() {
    TempDir sockets;
    const std::string path = sockets.file("s.socket");
    std::vector<std::vector<std::string>> received;
    FileHandOverServer server(path, [&](const std::vector<std::string>& names) { received.push_back(names); });
    QVERIFY(server.Listening());

    const QByteArray bad[] = {QByteArrayLiteral("HELLO"), QByteArrayLiteral("PVF1\x00\x00\x00\x01\xff\xff\xff\xff"),
                              QByteArrayLiteral("PVF1\x00\x00\x00\x00trailing")};
    for (const QByteArray& message : bad) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(path));
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message);
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    }
    QVERIFY(received.empty());

    // The caller blocks, so it runs beside the event loop that serves it.
    const std::vector<std::string> names = {"/a b/c.bmp", "/x/\x83\x65.bmp", ""};
    std::future<bool> handedOver =
        std::async(std::launch::async, [&] { return HandFilesOver(path, names, std::chrono::milliseconds(10000)); });
    QTRY_VERIFY(handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QVERIFY(handedOver.get());
    QTRY_COMPARE(received.size(), std::size_t(1));
    QCOMPARE(Printable(received.front()), Printable(names));

    // No one listening: the caller gives up at once.
    QVERIFY(!HandFilesOver(sockets.file("nobody.socket"), names, std::chrono::milliseconds(2000)));
}

QTEST_MAIN(tst_HandOver)
#include "tst_HandOver.moc"
