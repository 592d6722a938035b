// TMainForm: the program's one window (the source list, the destination folder, the quality and
// the commands) and the batch conversion behind "変換".
#pragma once

#include "ui_Main.h"

#include "batch/SourceCheck.h"
#include "convert/Quality.h"
#include "components/BrowsDlg.h"
#include "components/SysCtrls.h"
#include "platform/settings/SettingsPath.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class IniFile;
class MessageDialogs;
class TOpenPictureDialog;
class WindowBatch;

// Where the window finds its settings file; asked anew each time the file is needed.
using SettingsPathSource = std::function<std::string()>;

// The controls of the stored description (Main.ui) are public members under their own names,
// as the window's parts; the non-visual components follow them.
class TMainForm : public QWidget, public Ui::TMainForm {
    Q_OBJECT

public:
    // Builds the window from its stored description, then runs FormCreate. Every message of the
    // window goes to `messages`, which must outlive the window. The single-instance guard works on
    // `instances` and the settings file is the one `settingsPath` names: the running program's own
    // unless a test hands in others. Raises EMultiSingleInstance while another window's guard exists.
    // `commandLine` holds the arguments the program was started with (its own path not among
    // them), byte for byte: FormCreate takes the files they name into the list.
    explicit TMainForm(
        MessageDialogs& messages, TSingleInstanceSystem& instances = RunningProgramSystem(),
        SettingsPathSource settingsPath = [] { return SettingsFilePath(); }, std::vector<std::string> commandLine = {},
        QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TMainForm() override;

    // Places the window at the centre of the screen and shows it.
    void ShowAtScreenCentre();

    // The event handlers, each bound to its control's event and run inside the error report's
    // wrapper; the sender is the control that raised the event.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void TrackBarChange(QObject* Sender);
    void SaveButtonClick(QObject* Sender);
    void ChangeButtonClick(QObject* Sender);
    void AddButtonClick(QObject* Sender);
    void DeleteButtonClick(QObject* Sender);
    void ExitButtonClick(QObject* Sender);

    // The paths that failed the acceptance test in the latest batch, in list order.
    const std::vector<std::string>& ErrorListPaths() const { return ErrorList; }

    TOpenPictureDialog* OpenPictureDialog = nullptr;
    TSingleInstance* SingleInstance1 = nullptr;
    TBrowseDialog* BrowseDialog = nullptr;

protected:
    // The application's message hook, installed by FormCreate, sees every event of the program.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A close during a batch stops the batch first; the window closes once it has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (TMainForm::*)(QObject*);
    // The constructor's steps: the controls' looks and values beyond the stored description, and
    // the non-visual components.
    void SetUpControls();
    void CreateComponents(TSingleInstanceSystem& instances);
    void ConnectEvents();
    void Run(Handler handler, QObject* sender);

    // "変換", "削除" and the pop-up "削除" are usable exactly while the list has entries.
    void UpdateButtons();
    // The acceptance test of a source path; shows its own message, naming the file, when it
    // refuses. `after` says whether more names follow it in the intake.
    bool CheckFile(const std::string& FileName, AfterRefusal after);

    // Takes files dropped onto the list; every other event goes on as if there were no hook.
    void AppMessage(QEvent& Msg, bool& Handled);
    // The last step of FormCreate: the files named on the command line, or, in a copy that found
    // another one running, handed over to that one.
    void AddCommandLineFiles();
    // Takes `names` as command-line names: existing files in long form through the check, folders
    // in long form for the bitmaps they hold, names of nothing passed over without a word.
    void AddCommandLineNames(const std::vector<std::string>& names);
    // Adds the bitmaps of `folder` and its subfolders through the check, and says so when there
    // are none or when some subfolder could not be read. `after` says whether more names follow.
    void AddFolderBitmaps(const std::string& folder, AfterRefusal after);
    // Names another copy handed over: taken as command-line names, after the intake under way.
    void AddHandedOverFiles(const std::vector<std::string>& names);
    void TakeWaitingHandOvers();

    // The destination and the quality, read from the settings file at start and written into the
    // exit's edit of it; SaveSettings returns false when the destination could not be held.
    void LoadSettings(const IniFile& settings);
    bool SaveSettings(IniFile& settings);
    // The destination box's text as a file name: the bytes of the path it shows.
    std::string DestinationPath() const;
    // The quality the slider is set to.
    Quality SliderQuality() const;

    // Marks the batch under way for the time of its click.
    class RunningBatch {
    public:
        RunningBatch(WindowBatch*& running, WindowBatch& batch);
        ~RunningBatch();
        RunningBatch(const RunningBatch&) = delete;
        RunningBatch& operator=(const RunningBatch&) = delete;

    private:
        WindowBatch*& running_;
    };
    // After a step of the batch: true when the program is ending or the window was asked to close
    // meanwhile (which it then does); the click goes no further.
    bool EndedByClose(const WindowBatch& batch);

    MessageDialogs& messages_;
    SettingsPathSource settingsPath_;
    std::vector<std::string> commandLine_;
    std::vector<std::string> ErrorList;
    // Hand-overs waiting for the intake under way (whose message box let them in) to finish.
    std::deque<std::vector<std::string>> handedOver_;
    // Set while command-line names are being taken.
    bool takingCommandLineNames_ = false;
    // The batch under way, if any, and whether the window was asked to close meanwhile.
    WindowBatch* runningBatch_ = nullptr;
    bool closeAfterBatch_ = false;
};
