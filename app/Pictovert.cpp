// Pictovert: converts Windows bitmaps into JPEG files in batches, from one window.
#include "app/Main.h"
#include "platform/qt/MessageDialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    // Qt's own dialogs (the open dialog, the details of a message) speak the window's language.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    MessageBoxDialogs messages;
    TMainForm mainForm(messages);
    mainForm.ShowAtScreenCentre();
    return QApplication::exec();
}
