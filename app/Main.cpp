// The main window: construction from Main.ui, the small handlers that keep it consistent, and the
// batch conversion with its acceptance test.
#include "app/Main.h"

#include "app/ControlInput.h"
#include "app/ControlNames.h"
#include "app/ListFeedback.h"
#include "app/Pictures.h"
#include "app/WindowBatch.h"
#include "app/WindowBatchSteps.h"
#include "app/WindowLook.h"
#include "app/WindowTexts.h"
#include "components/ComponentTexts.h"
#include "batch/SourceCheck.h"
#include "platform/Exceptions.h"
#include "platform/files/FolderBitmaps.h"
#include "platform/files/LongFileName.h"
#include "platform/files/Paths.h"
#include "platform/qt/AccessibleParts.h"
#include "platform/qt/FileDrops.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/MessageDialogs.h"
#include "platform/qt/dialogs/OpenPictureDialog.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/ProfileNumbers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// More unreadable folders than this are counted, not named: the box must fit on the screen.
constexpr int kUnreadableFoldersNamed = 10;

// Whether anything follows the name at `index` of `count` names taken together; after the last,
// whatever follows the whole group.
AfterRefusal AfterName(std::size_t index, std::size_t count, AfterRefusal afterLast = AfterRefusal::Stops) {
    return index + 1 < count ? AfterRefusal::GoesOn : afterLast;
}

// The settings file's own section; the history's section is the destination box's setting.
const char* const kSettingsSection = "HISTORY";
const char* const kDestinationKey = "ACTIVE";
const char* const kQualityKey = "TRACKBAR";

}  // namespace

TMainForm::TMainForm(MessageDialogs& messages, TSingleInstanceSystem& instances, SettingsPathSource settingsPath,
                     std::vector<std::string> commandLine, QWidget* parent)
    : QWidget(parent), messages_(messages), settingsPath_(std::move(settingsPath)),
      commandLine_(std::move(commandLine)) {
    // Every box of the program belongs to this window from the start.
    messages_.SetOwnerWindow(*this);
    UseWindowFont(*this);
    setupUi(this);
    SetUpControls();
    CreateComponents(instances);

    // Every part now exists with its stored settings: a component that must act once the whole
    // window is set up (its Loaded step) does so here, and only then does FormCreate run.
    // A duplicate copy's guard only asks for the end: this copy still starts up and shuts down.
    RunHandler(messages_, [this] { SingleInstance1->Loaded(); });
    ConnectEvents();
    Run(&TMainForm::FormCreate, this);
}

void TMainForm::SetUpControls() {
    // A fixed single border: title, system menu, minimise and close, never maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(WindowPicture());
    ChangeButton->setIcon(ConvertPicture());
    AddButton->setIcon(AddPicture());
    DeleteButton->setIcon(DeletePicture());
    ExitButton->setIcon(ExitPicture());
    ApplyStoredItemHeight(*FileListBoxScroll);
    // The quality's range and first-start value, shown beside it until the settings are read.
    TrackBar->setRange(kMinQuality, kMaxQuality);
    TrackBar->setValue(kDefaultQuality);
    TrackBarPositionLabel->setText(QString::number(TrackBar->value()));
    // The quality and its "%" stand side by side: the highest quality must not run into the sign.
    NarrowLabelToFit(*TrackBarPositionLabel, QString::number(TrackBar->maximum()),
                     Label2->x() - TrackBarPositionLabel->x());
    for (QLabel* label : {Label5, Label4, Label3, TrackBarPositionLabel, Label2})
        FitLabelToText(*label);
    ShowFocusOnFrame(*FileListBoxScroll);
    NameControlsAfterTheirLabels(*this);
    // A window of its own to screen readers, where a plain widget would be a filler; its quality
    // is one item, its number named with the sign that stands beside it.
    SetAccessibleRole(*this, QAccessible::Window);
    KeepFromScreenReaders(*Label2);
    TrackBarPositionLabel->setAccessibleName(TrackBarPositionLabel->text() + QLatin1Char(' ') + Label2->text());
    TellEntryCount(*FileListBoxScroll);
}

// The non-visual components, in the window's declaration order.
void TMainForm::CreateComponents(TSingleInstanceSystem& instances) {
    OpenPictureDialog = new TOpenPictureDialog(this);
    OpenPictureDialog->setObjectName(QStringLiteral("OpenPictureDialog"));
    OpenPictureDialog->SetFilter(kBitmapFilter);
    OpenPictureDialog->SetAllowMultiSelect(true);
    SingleInstance1 = new TSingleInstance(this, instances);
    SingleInstance1->setObjectName(QStringLiteral("SingleInstance1"));
    SingleInstance1->SetDupInstAction(diActivateFirst);
    SingleInstance1->SetErrorMessage(QString::fromUtf8(kAlreadyRunningMessage));
    SingleInstance1->SetUniqueName(QStringLiteral("Ident9775"));
    SingleInstance1->SetOnHandOver([this](QObject*, const std::vector<std::string>& names) {
        RunHandler(messages_, [&] { AddHandedOverFiles(names); });
    });
    BrowseDialog = new TBrowseDialog(this);
    BrowseDialog->setObjectName(QStringLiteral("BrowseDialog"));
}

TMainForm::~TMainForm() {
    Run(&TMainForm::FormDestroy, this);
    // The hook goes with the window: no event of the teardown is offered to a half-destroyed one.
    QCoreApplication::instance()->removeEventFilter(this);
}

void TMainForm::ShowAtScreenCentre() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), frameGeometry().size());
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    show();
}

void TMainForm::Run(Handler handler, QObject* sender) {
    RunHandler(messages_, [&] { (this->*handler)(sender); });
}

void TMainForm::ConnectEvents() {
    connect(TrackBar, &QSlider::valueChanged, this, [this] { Run(&TMainForm::TrackBarChange, TrackBar); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { Run(&TMainForm::SaveButtonClick, SaveButton); });
    connect(ChangeButton, &QToolButton::clicked, this, [this] { Run(&TMainForm::ChangeButtonClick, ChangeButton); });
    connect(AddButton, &QToolButton::clicked, this, [this] { Run(&TMainForm::AddButtonClick, AddButton); });
    connect(PopBmpAdd, &QAction::triggered, this, [this] { Run(&TMainForm::AddButtonClick, PopBmpAdd); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { Run(&TMainForm::DeleteButtonClick, DeleteButton); });
    connect(PopDelete, &QAction::triggered, this, [this] { Run(&TMainForm::DeleteButtonClick, PopDelete); });
    connect(ExitButton, &QToolButton::clicked, this, [this] { Run(&TMainForm::ExitButtonClick, ExitButton); });
    connect(FileListBoxScroll, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(FileListBoxScroll->viewport()->mapToGlobal(at)); });
    // The pop-up menu acts on the selection as it stands: a right click must not change it.
    KeepSelectionOnRightClick(*FileListBoxScroll);
    RemoveOnDeleteKey(*FileListBoxScroll, [this] { Run(&TMainForm::DeleteButtonClick, FileListBoxScroll); });
    const std::initializer_list<QAbstractButton*> buttons = {SaveButton, ChangeButton, AddButton, DeleteButton,
                                                             ExitButton};
    for (QAbstractButton* button : buttons)
        ClickOnEnter(*button);
}

void TMainForm::FormCreate(QObject*) {
    QCoreApplication::instance()->installEventFilter(this);
    DragAcceptFiles(*FileListBoxScroll->viewport(), true);
    ErrorList.clear();
    const std::string settingsPath = settingsPath_();
    QHistoryCombo->setIniFileName(QByteArray::fromStdString(settingsPath));
    // The file is read once; the history and the window's own values come from that one reading.
    const IniFile settings = ReadSettingsFile(settingsPath);
    QHistoryCombo->LoadHistory(settings);
    LoadSettings(settings);
    // Setting the track bar from code raises no change of its own; the label is brought in line here.
    TrackBarChange(TrackBar);
    AddCommandLineFiles();
}

// A copy that found another one running hands its files over and keeps none; should the other
// copy not take them (it does not answer, or it is closing), this copy says so, stays, and takes
// them as any first copy does. Names of nothing are passed over without a word; a refused file's
// message shows before the window does. A copy with no files still hands over (none), so that
// the other copy gets its activation token and comes forward on Wayland.
void TMainForm::AddCommandLineFiles() {
    if (SingleInstance1->IsDuplicate()) {
        std::vector<std::string> longNames;
        for (const std::string& argument : commandLine_)
            if (FileExists(argument) || DirectoryExists(argument))
                longNames.push_back(GetLongFileName(argument));
        if (SingleInstance1->HandOver(longNames) || longNames.empty())
            return;
        SingleInstance1->RunOnAlone();
        messages_.Error(kNotHandedOverMessage);
    }
    if (commandLine_.empty())
        return;
    AddCommandLineNames(commandLine_);
    TakeWaitingHandOvers();
}

void TMainForm::AddHandedOverFiles(const std::vector<std::string>& names) {
    handedOver_.push_back(names);
    // An intake whose message box let this one in takes it when it is done.
    if (!takingCommandLineNames_)
        TakeWaitingHandOvers();
}

void TMainForm::TakeWaitingHandOvers() {
    while (!handedOver_.empty()) {
        const std::vector<std::string> names = std::move(handedOver_.front());
        handedOver_.pop_front();
        AddCommandLineNames(names);
    }
}

void TMainForm::AddCommandLineNames(const std::vector<std::string>& names) {
    // Never nested: hand-overs that come in meanwhile wait for this intake to end.
    takingCommandLineNames_ = true;
    struct Taking {
        bool& flag;
        ~Taking() { flag = false; }
    } taking{takingCommandLineNames_};
    const int firstNew = FileListBoxScroll->count();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (FileExists(name)) {
            const std::string longName = GetLongFileName(name);
            if (CheckFile(longName, AfterName(i, names.size())))
                FileListBoxScroll->AddItem(NewPathItem(longName));
        } else if (DirectoryExists(name)) {
            AddFolderBitmaps(GetLongFileName(name), AfterName(i, names.size()));
        }
    }
    UpdateButtons();
    ShowNewEntries(*FileListBoxScroll, firstNew);
}

void TMainForm::AddFolderBitmaps(const std::string& folder, AfterRefusal after) {
    const FolderBitmaps found = FindFolderBitmaps(folder);
    for (std::size_t i = 0; i < found.files.size(); ++i)
        if (CheckFile(found.files[i], AfterName(i, found.files.size(), after)))
            FileListBoxScroll->AddItem(NewPathItem(found.files[i]));
    if (!found.unreadable.empty()) {
        QString text = kUnreadableFoldersMessage;
        const int count = int(found.unreadable.size());
        for (int i = 0; i < std::min(count, kUnreadableFoldersNamed); ++i)
            text += QStringLiteral("\n") + PathDisplayText(found.unreadable[std::size_t(i)]);
        if (count > kUnreadableFoldersNamed)
            text += QStringLiteral("\n") + kMoreFoldersLine.arg(count - kUnreadableFoldersNamed);
        messages_.Error(text);
    } else if (found.files.empty()) {
        messages_.Error(kNoBitmapsInFolderMessage + QStringLiteral("\n") + PathDisplayText(folder));
    }
}

bool TMainForm::eventFilter(QObject*, QEvent* event) {
    bool handled = false;
    AppMessage(*event, handled);
    return handled;
}

// Dropped names are taken as the file manager gave them, not in a long form; a dropped folder
// stands for the bitmaps in it. The drop is finished whatever happens while its names are taken;
// an error ends the intake and is reported.
void TMainForm::AppMessage(QEvent& Msg, bool& Handled) {
    if (Msg.type() != DropFilesEvent::Type()) {
        Handled = false;
        return;
    }
    Handled = true;
    RunHandler(messages_, [&] {
        const int firstNew = FileListBoxScroll->count();
        const std::vector<std::string>& names = static_cast<const DropFilesEvent&>(Msg).Names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (DirectoryExists(names[i]))
                AddFolderBitmaps(names[i], AfterName(i, names.size()));
            else if (CheckFile(names[i], AfterName(i, names.size())))
                FileListBoxScroll->AddItem(NewPathItem(names[i]));
        }
        UpdateButtons();
        ShowNewEntries(*FileListBoxScroll, firstNew);
    });
}

// The history and the window's values go into one edit of the file, written in one replacement: a
// save cut short (a kill, a full disk, a read-only file) leaves the old settings whole, never a part.
// A value the file cannot hold (a line break pasted into the destination box) is left out, the rest
// is saved, and then the write error is reported.
void TMainForm::FormDestroy(QObject*) {
    ErrorList = {};
    // A copy that only handed its files on was never the user's window: the settings are the
    // running copy's to write.
    if (SingleInstance1->EndsAsDuplicate())
        return;
    const std::string path = settingsPath_();
    // A first save into the user's configuration folder needs that folder first.
    CreateSettingsFolder(path);
    IniFile settings = ReadSettingsFile(path);
    bool everyValueHeld = QHistoryCombo->SaveHistory(settings);
    everyValueHeld = SaveSettings(settings) && everyValueHeld;
    settings.UpdateFile();
    if (!everyValueHeld)
        throw EWriteError(SettingsNotWrittenMessage(path));
}

void TMainForm::LoadSettings(const IniFile& settings) {
    QHistoryCombo->SetEditPath(QByteArray::fromStdString(settings.ReadString(kSettingsSection, kDestinationKey, "")));
    // A number outside the range is brought into it. A position set from code is no change of the
    // user's: FormCreate brings the label in line afterwards.
    const Quality quality = Quality::Clamped(ReadWholeNumber(settings, kSettingsSection, kQualityKey, kDefaultQuality));
    const QSignalBlocker quiet(TrackBar);
    TrackBar->setValue(quality.Value());
}

// The section is written anew, whole, at its place: nothing of an earlier run's settings stays
// behind. A destination the file cannot hold keeps the one saved before; false then.
bool TMainForm::SaveSettings(IniFile& settings) {
    const std::string previous = settings.ReadString(kSettingsSection, kDestinationKey, "");
    std::string destination = DestinationPath();
    const bool held = settings.CanHold(destination);
    if (!held)
        destination = previous;
    settings.EraseSection(kSettingsSection);
    settings.WriteString(kSettingsSection, kDestinationKey, destination);
    WriteWholeNumber(settings, kSettingsSection, kQualityKey, TrackBar->value());
    return held;
}

std::string TMainForm::DestinationPath() const {
    return QHistoryCombo->EditPath().toStdString();
}

void TMainForm::SaveButtonClick(QObject*) {
    BrowseDialog->SetDirectory(QByteArray::fromStdString(DestinationPath()));
    if (!BrowseDialog->Execute())
        return;
    // A choice without a file-system path empties the box; an empty text never enters the history.
    // The box's text stands for the folder's own bytes, also where the text cannot show them.
    QHistoryCombo->SetEditPath(BrowseDialog->Directory());
    QHistoryCombo->AddHistory(QHistoryCombo->currentText());
}

void TMainForm::TrackBarChange(QObject*) {
    TrackBarPositionLabel->setText(QString::number(TrackBar->value()));
    FitLabelToText(*TrackBarPositionLabel);
    // Read with the track bar as the window shows it beside it: "80%".
    TrackBar->setAccessibleDescription(TrackBarPositionLabel->text() + Label2->text());
    TrackBarPositionLabel->setAccessibleName(TrackBarPositionLabel->text() + QLatin1Char(' ') + Label2->text());
}

void TMainForm::UpdateButtons() {
    const bool hasEntries = FileListBoxScroll->count() > 0;
    ChangeButton->setEnabled(hasEntries);
    DeleteButton->setEnabled(hasEntries);
    PopDelete->setEnabled(hasEntries);
}

void TMainForm::AddButtonClick(QObject*) {
    if (!OpenPictureDialog->Execute())
        return;
    // Taken unchecked: a name that is no bitmap is refused when a batch meets it.
    const int firstNew = FileListBoxScroll->count();
    for (const std::string& name : OpenPictureDialog->Files())
        FileListBoxScroll->addItem(NewPathItem(name));
    UpdateButtons();
    ShowNewEntries(*FileListBoxScroll, firstNew);
}

void TMainForm::DeleteButtonClick(QObject*) {
    if (FileListBoxScroll->currentRow() < 0)
        return;
    const int count = FileListBoxScroll->count();
    int removed = 0;
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = FileListBoxScroll->item(i - removed);
        if (item->isSelected()) {
            delete FileListBoxScroll->takeItem(i - removed);
            ++removed;
        }
    }
    UpdateButtons();
}

void TMainForm::ExitButtonClick(QObject*) {
    close();
}

bool TMainForm::CheckFile(const std::string& FileName, AfterRefusal after) {
    const SourceCheck result = CheckSourcePath(FileName);
    if (result == SourceCheck::Accepted)
        return true;
    messages_.Error(FileMessage(SourceCheckMessage(result, after), FileName));
    return false;
}

void TMainForm::ChangeButtonClick(QObject*) {
    // A click that reached the window while its batch runs (before the progress window covers it)
    // starts nothing.
    if (runningBatch_)
        return;
    const std::string destination = DestinationPath();
    if (!CheckBatchStart(messages_, FileListBoxScroll->count(), destination))
        return;
    ErrorList.clear();
    WindowBatch batch(WindowBatchRequest(*FileListBoxScroll, destination, SliderQuality()), *this);
    const RunningBatch running(runningBatch_, batch);
    batch.Plan();
    if (EndedByClose(batch))
        return;
    // Asked to close while the question was up (the end of the session answers it "ｷｬﾝｾﾙ"): the
    // window goes, whatever the answer.
    const bool goOn = AskAboutExistingTargets(messages_, batch);
    if (EndedByClose(batch) || !goOn)
        return;
    WindowBatchReport report(messages_, ErrorList);
    // No box once the user has stopped the batch or is closing the window.
    const BatchSummary summary = batch.Run(
        [&](const FileResult& result) { return report.Take(result, !closeAfterBatch_ && !batch.CancelRequested()); });
    // Over: a close from now on (from the summary's box) closes the window at once.
    runningBatch_ = nullptr;
    if (EndedByClose(batch))
        return;
    report.ShowSummary(summary, destination);
}

TMainForm::RunningBatch::RunningBatch(WindowBatch*& running, WindowBatch& batch) : running_(running) {
    running_ = &batch;
}

TMainForm::RunningBatch::~RunningBatch() {
    running_ = nullptr;
}

// The program is ending, or the window was asked to close meanwhile: no later step holds it up.
bool TMainForm::EndedByClose(const WindowBatch& batch) {
    if (batch.LeftEarly())
        return true;
    if (!closeAfterBatch_)
        return false;
    // The batch is over: the window may go.
    runningBatch_ = nullptr;
    close();
    return true;
}

Quality TMainForm::SliderQuality() const {
    // The slider holds its value within the quality's range.
    return Quality::Clamped(TrackBar->value());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A window on its way out would not show what later copies hand over: they keep their files.
    SingleInstance1->RefuseHandOvers();
    if (runningBatch_) {
        closeAfterBatch_ = true;
        runningBatch_->Cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
