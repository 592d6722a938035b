// Pictovert: converts Windows bitmaps into JPEG files in batches, from one window.
#include "app/Main.h"
#include "platform/InFlightTemporaries.h"
#include "platform/StandardDescriptors.h"
#include "platform/qt/MessageDialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    OpenNullOnClosedStandardDescriptors();
    RemoveTemporariesOnTermination();

    // The executable's path is taken now, while it still names this program: an update that replaces
    // the file later must not move the settings file or change the program's title.
    RunningExecutablePath();
    // Every argument is a file name: the bytes as handed over, copied before Qt takes out what it
    // reads as options of its own. (Qt's text copy of the arguments would spoil names that are not
    // UTF-8.)
    const std::vector<std::string> commandLine(argv + std::min(argc, 1), argv + argc);
    QApplication application(argc, argv);

    // Qt's own dialogs (the open dialog, the details of a message) speak the window's language.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    MessageBoxDialogs messages;
    TMainForm mainForm(messages, RunningProgramSystem(), [] { return SettingsFilePath(); }, commandLine);
    mainForm.ShowAtScreenCentre();
    return QApplication::exec();
}
