/*
 * Starts the main window against made-up services and lets a test read its state. The role is
 * turned into service flags first, then Start builds the window and StartShown also scripts its
 * open dialog and shows it. The query methods read the live widgets, so they need a started window
 * and must not be called after End.
 */
#include "tests/support/qt/MainWindowSession.h"

#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/OpenPictureDialog.h"

#include <QtTest>

MainWindowSession::MainWindowSession(Role role) {
    // FirstCopy gives false and true, Duplicate true and true, UnreachableDuplicate true and
    // false.
    services.instances.heldElsewhere = role != Role::FirstCopy;
    services.instances.firstCopyAnswers = role != Role::UnreachableDuplicate;
}

MainWindowSession::~MainWindowSession() = default;

TMainForm& MainWindowSession::Start(const std::vector<std::string>& commandLine) {
    form = std::make_unique<TMainForm>(messages, *instanceSystem, settingsPath, commandLine);
    return *form;
}

TMainForm& MainWindowSession::StartShown(const std::vector<std::string>& commandLine) {
    Start(commandLine);
    // The answer is read each time the dialog is asked for, so a test can change dialogAnswer
    // between two runs.
    form->OpenPictureDialog->SetChooser([this] {
        ++dialogRuns;
        return dialogAnswer;
    });
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        QTest::qFail("the main window was never shown", __FILE__, __LINE__);
    return *form;
}

void MainWindowSession::End() {
    form.reset();
}

std::vector<std::string> MainWindowSession::Entries() const {
    return ListPaths(*form->FileListBoxScroll);
}

bool MainWindowSession::CommandsEnabled() const {
    const bool change = form->ChangeButton->isEnabled();
    if (form->DeleteButton->isEnabled() != change || form->PopDelete->isEnabled() != change)
        qWarning("the three list commands disagree");
    // True only when all three are enabled. A mixed state gives false here but true from
    // AnyCommandEnabled, so a check that everything is disabled needs the latter.
    return change && form->DeleteButton->isEnabled() && form->PopDelete->isEnabled();
}

bool MainWindowSession::AnyCommandEnabled() const {
    return form->ChangeButton->isEnabled() || form->DeleteButton->isEnabled() || form->PopDelete->isEnabled();
}

QStringList Printable(const std::vector<std::string>& paths) {
    QStringList list;
    // Latin-1 maps each byte to one character, so names that are not valid UTF-8 stay
    // distinguishable: byte 0x83 becomes U+0083.
    for (const std::string& path : paths)
        list << QString::fromLatin1(path.data(), qsizetype(path.size()));
    return list;
}
