// TMainForm: the program's one window (the source list, the destination folder, the quality and
// the commands) and the batch conversion behind "変換".
#pragma once

#include "ui_Main.h"

#include <QWidget>

#include <string>
#include <vector>

class MessageDialogs;
class TOpenPictureDialog;

// The controls of the stored description (Main.ui) are public members under their own names,
// as the window's parts; the non-visual components follow them.
class TMainForm : public QWidget, public Ui::TMainForm {
    Q_OBJECT

public:
    // Builds the window from its stored description, then runs FormCreate. Every message of the
    // window goes to `messages`, which must outlive the window.
    explicit TMainForm(MessageDialogs& messages, QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TMainForm() override;

    // Places the window at the centre of the screen and shows it.
    void ShowAtScreenCentre();

    // The event handlers, each bound to its control's event and run inside the error report's
    // wrapper; the sender is the control that raised the event.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void TrackBarChange(QObject* Sender);
    void ChangeButtonClick(QObject* Sender);
    void AddButtonClick(QObject* Sender);
    void DeleteButtonClick(QObject* Sender);
    void ExitButtonClick(QObject* Sender);

    // The paths that failed the acceptance test in the latest batch, in list order.
    const std::vector<std::string>& ErrorListPaths() const { return ErrorList; }

    TOpenPictureDialog* OpenPictureDialog = nullptr;

private:
    using Handler = void (TMainForm::*)(QObject*);
    void ConnectEvents();
    void Run(Handler handler, QObject* sender);

    // "変換", "削除" and the pop-up "削除" are usable exactly while the list has entries.
    void UpdateButtons();
    // The acceptance test of a source path; shows its own message when it refuses.
    bool CheckFile(const std::string& FileName);

    MessageDialogs& messages_;
    std::vector<std::string> ErrorList;
};
