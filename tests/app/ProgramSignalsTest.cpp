// The built program's window at the end of a session: SIGTERM or SIGHUP (logout, a polite kill)
// closes it as its exit command does, so its settings are saved and it exits normally.
#include "platform/desktop/DisplayScope.h"
#include "platform/desktop/SessionClaim.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/ProgramCopy.h"

#include <QtTest>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

class tst_ProgramSignals : public QObject {
    Q_OBJECT

private slots:
    void logoutClosesTheWindowAndSavesItsSettings_data();
    void logoutClosesTheWindowAndSavesItsSettings();
};

void tst_ProgramSignals::logoutClosesTheWindowAndSavesItsSettings_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_ProgramSignals::logoutClosesTheWindowAndSavesItsSettings() {
    QFETCH(int, signalNumber);
    TempDir home;
    fs::create_directories(home.path() / "bin");
    const std::string program = home.file("bin/pictovert");
    fs::copy_file(PICTOVERT_BINARY_DIR "/app/pictovert", program);
    // Root keeps its settings in its configuration folder (the test's own), anyone else beside the
    // program's copy.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.file("config")));
    const std::string settings =
        ::geteuid() == 0 ? home.file("config/pictovert/pictovert.ini") : home.file("bin/pictovert.ini");
    fs::create_directories(fs::path(settings).parent_path());
    std::ofstream(settings) << "[HISTORY]\nACTIVE=/somewhere\nTRACKBAR=40\n";
    struct stat before {};
    QCOMPARE(::stat(settings.c_str(), &before), 0);

    // A display of this test's own, so that the copy runs as a first copy.
    const std::string display = ":signals" + std::to_string(::getpid()) + "-" + std::to_string(signalNumber);
    qputenv("DISPLAY", QByteArray::fromStdString(display));
    qunsetenv("WAYLAND_DISPLAY");
    ProgramCopy copy(program, home.str(), {});
    QElapsedTimer clock;
    clock.start();
    while (SessionClaim::Claim(DisplayScopedName("Ident9775")).outcome() != SessionClaim::Outcome::HeldElsewhere &&
           clock.elapsed() < 30000)
        QTest::qWait(50);
    QVERIFY2(copy.Running(), "the program did not start");
    QTest::qWait(500);  // its window is up and its event loop runs

    ::kill(copy.Pid(), signalNumber);
    const std::optional<int> status = copy.WaitForEnd(20000);
    QVERIFY2(status, "the window did not close");
    QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 0, "the program did not end as by its exit command");
    struct stat after {};
    QCOMPARE(::stat(settings.c_str(), &after), 0);
    QVERIFY2(after.st_ino != before.st_ino, "the settings were not saved");
    const std::string text = ReadFile(settings);
    QVERIFY2(text.find("ACTIVE=/somewhere") != std::string::npos, text.c_str());
    QVERIFY2(text.find("TRACKBAR=40") != std::string::npos, text.c_str());
}

QTEST_MAIN(tst_ProgramSignals)
#include "ProgramSignalsTest.moc"
