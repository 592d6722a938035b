// Pictovert: converts Windows bitmaps into JPEG files in batches, from one window.
#include "app/Main.h"
#include "app/WindowLook.h"
#include "platform/files/Descriptors.h"
#include "platform/files/InFlightTemporaries.h"
#include "platform/qt/ProgramEnd.h"
#include "platform/qt/dialogs/MessageDialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    OpenNullOnClosedStandardDescriptors();
    RaiseDescriptorLimit();
    RemoveTemporariesOnTermination();

    // The executable's path is taken now, while it still names this program: an update that replaces
    // the file later must not move the settings file or change the program's title.
    RunningExecutablePath();
    // Every argument is a file name, the bytes as handed over (Qt's text copy of the arguments
    // would spoil names that are not UTF-8). Qt is shown none of them, or it would take some for
    // options of its own ("-reverse", "-stylesheet F", "-platform X"); its platform is still
    // chosen through QT_QPA_PLATFORM.
    const std::vector<std::string> commandLine(argv + std::min(argc, 1), argv + argc);
    char programName[] = "pictovert";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);

    // Qt's own dialogs (the open dialog, the details of a message) speak the window's language.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // A batch's summary is set in the window's font, which holds its digits as well as its words.
    MessageBoxDialogs messages(WindowFont());
    TMainForm mainForm(
        messages, RunningProgramSystem(), [] { return SettingsFilePath(); }, commandLine);
    // Logout (SIGHUP) or a polite kill (SIGTERM) closes the window as its exit command does, so its
    // settings are saved; a second one ends the program at once. A box that waits for an answer
    // (the question about files already there, a message) gets the one Escape gives, "ｷｬﾝｾﾙ" or
    // "OK": at logout nobody is left to answer it, and the session would kill the program unsaved.
    TerminationRequests termination([&mainForm] {
        AnswerBoxesFromNowOn();
        mainForm.close();
    });
    mainForm.ShowAtScreenCentre();
    return QApplication::exec();
}
