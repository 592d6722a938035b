// The main window's single-instance guard on a made-up system: its stored settings, its decision
// before FormCreate, and a duplicate that still starts up and shuts down before it ends.
#include "app/Main.h"
#include "platform/settings/IniFile.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QtTest>

#include <fstream>
#include <memory>

class tst_MainFormGuard : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void guardAsStored();
    void decidesBeforeFormCreate_data();
    void decidesBeforeFormCreate();
};

void tst_MainFormGuard::cleanup() {
    // The unit's teardown would bring this window forward at the program's end.
    FirstInstanceWindow = 0;
}

void tst_MainFormGuard::guardAsStored() {
    MainWindowSession window;
    TMainForm& form = window.Start();
    QVERIFY(form.SingleInstance1);
    QCOMPARE(form.SingleInstance1->parent(), &form);
    QCOMPARE(form.SingleInstance1->objectName(), QStringLiteral("SingleInstance1"));
    QCOMPARE(form.SingleInstance1->DupInstAction(), diActivateFirst);
    QCOMPARE(form.SingleInstance1->ErrorMessage(), QStringLiteral("すでに起動されています"));
    QCOMPARE(form.SingleInstance1->UniqueName(), QStringLiteral("Ident9775"));
    QVERIFY(!form.SingleInstance1->Designing());
    QCOMPARE(InstanceCount, 1);
    // The folder browser sits beside it with every setting at its default.
    QVERIFY(form.BrowseDialog);
    QCOMPARE(form.BrowseDialog->parent(), &form);
    QCOMPARE(form.BrowseDialog->Caption(), QString());
    QCOMPARE(form.BrowseDialog->Root(), QByteArray());
    QCOMPARE(form.BrowseDialog->Options(), TBrowseOptions{biReturnOnlyFSDirs});
    QVERIFY(!form.BrowseDialog->OnInitialized());
    QVERIFY(!form.BrowseDialog->OnSelectionChanged());
}

void tst_MainFormGuard::decidesBeforeFormCreate_data() {
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("first copy") << false;
    QTest::newRow("duplicate") << true;
}

// The claim comes first; then FormCreate loads the settings in either copy, the duplicate having
// asked for the end and found the other copy's window. The first copy's exit saves; the
// duplicate's leaves the settings to the copy that runs on.
void tst_MainFormGuard::decidesBeforeFormCreate() {
    QFETCH(bool, duplicate);
    MainWindowSession window(duplicate ? MainWindowSession::Role::Duplicate : MainWindowSession::Role::FirstCopy);
    WindowServices& services = window.services;
    std::ofstream(window.settingsFile) << "[HISTORY]\nACTIVE=/out\nTRACKBAR=40\n";
    QStringList order;
    window.settingsPath = [&] {
        order << QStringLiteral("settings after %1 claim(s)").arg(services.instances.claims.size());
        return window.settingsFile;
    };
    window.Start();
    std::unique_ptr<TMainForm>& form = window.form;
    QCOMPARE(services.instances.claims, std::vector<std::string>{"Ident9775"});
    QCOMPARE(order.value(0), QStringLiteral("settings after 1 claim(s)"));
    QCOMPARE(services.instances.terminations, duplicate ? 1 : 0);
    QCOMPARE(FirstInstanceWindow, duplicate ? OtherCopyScreen::kOtherCopy : 0);
    QVERIFY(services.instances.screen.activated.empty());
    QCOMPARE(form->QHistoryCombo->currentText(), QStringLiteral("/out"));
    QCOMPARE(form->TrackBarPositionLabel->text(), QStringLiteral("40"));
    QCOMPARE(form->SingleInstance1->HoldsName(), !duplicate);

    form->TrackBar->setValue(60);
    form.reset();
    QCOMPARE(IniFile(services.SettingsFile()).ReadString("HISTORY", "TRACKBAR", ""),
             std::string(duplicate ? "40" : "60"));
    QCOMPARE(InstanceCount, 0);
    QVERIFY(window.messages.messages().empty());
}

QTEST_MAIN(tst_MainFormGuard)
#include "MainFormGuardTest.moc"
