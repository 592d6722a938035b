// A stand-in for the program's start-up, driven by tests/e2e/single_instance.sh: a main window that
// holds the single-instance guard the way the program's main window does (created with the window's
// other parts, its stored values set, Loaded() once the window is set up, then the window's own
// start-up, shown, and the event loop), so two real copies can be started side by side.
#include "components/SysCtrls.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    int result = 0;
    {
        QWidget mainForm;
        mainForm.setWindowTitle(QStringLiteral("Pictovert - Ver0.06"));
        auto* layout = new QVBoxLayout(&mainForm);
        layout->addWidget(new QLabel(QStringLiteral("Bmp指定先"), &mainForm));

        auto* guard = new TSingleInstance(&mainForm);
        guard->setObjectName(QStringLiteral("SingleInstance1"));
        guard->SetDupInstAction(diActivateFirst);
        guard->SetErrorMessage(QStringLiteral("すでに起動されています"));
        guard->SetUniqueName(QStringLiteral("Ident9775"));
        guard->Loaded();

        // The window's own start-up (FormCreate) would run here, in a duplicate too.
        mainForm.resize(336, 254);
        mainForm.show();
        result = QApplication::exec();
    }
    // The guard's teardown runs after this, when the program's static objects go.
    return result;
}
