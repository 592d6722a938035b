// TBrowseDialog on Qt's own file dialog: folders only, a caption above the list, a status line under
// it, an OK button that the owner's handlers may switch, and an optional root the user cannot leave.
#include "components/BrowsDlg.h"

#include "platform/files/Paths.h"
#include "platform/qt/PathText.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

quint32 BrowseFlags(TBrowseOptions options) {
    static constexpr quint32 flagOfOrdinal[] = {
        kBrowseFlagBrowseForComputer, kBrowseFlagBrowseForPrinter, kBrowseFlagDontGoBelowDomain,
        kBrowseFlagReturnFSAncestors, kBrowseFlagReturnOnlyFSDirs, kBrowseFlagStatusText,
    };
    quint32 flags = 0;
    for (int ordinal = biBrowseForComputer; ordinal <= biStatusText; ++ordinal)
        if (options.Contains(TBrowseOption(ordinal)))
            flags |= flagOfOrdinal[ordinal];
    return flags;
}

QByteArray PreselectionPath(const QByteArray& directory) {
    if (directory.size() > 1 && directory.endsWith('/'))
        return directory.left(directory.size() - 1);
    return directory;
}

namespace {

QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// True when `path` is the folder `root` (already canonical) or lies below it.
bool IsWithin(const QString& path, const QString& root) {
    if (path.isEmpty())
        return false;
    const QString canonical = Canonical(path);
    return root == u"/" || canonical == root || canonical.startsWith(root + u'/');
}

// The folder the dialog can show for the existing folder `path`. The dialog works on the text of a
// path, and only a path whose text leads back to it (PathShowsExactly) can be opened from its text; a
// folder named otherwise is shown from the nearest folder above it that can.
QString ShowableFolder(const QByteArray& path) {
    std::error_code noCurrentFolder;
    std::string absolute = std::filesystem::absolute(path.toStdString(), noCurrentFolder).lexically_normal().string();
    if (absolute.empty())
        return QStringLiteral("/");
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    QByteArray folder = QByteArray::fromStdString(absolute);
    while (!PathShowsExactly(folder.toStdString())) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash <= 0)
            return QStringLiteral("/");
        folder.truncate(slash);
    }
    return PathDisplayText(folder.toStdString());
}

// Where the dialog opens when nothing is pre-selected: the user's home, where people start looking
// for their folders; the top of the file system when there is no home folder.
QString StartFolder() {
    const QByteArray home = QFile::encodeName(QDir::homePath());
    return DirectoryExists(home.toStdString()) ? ShowableFolder(home) : QStringLiteral("/");
}

// Puts `widget` across the whole grid at `row`, moving everything from that row on one row down.
void InsertGridRow(QGridLayout* grid, int row, QWidget* widget) {
    const int columns = grid->columnCount();
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> moved;
    for (int index = grid->count() - 1; index >= 0; --index) {
        Placed placed{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(index, &placed.row, &placed.column, &placed.rowSpan, &placed.columnSpan);
        if (placed.row >= row) {
            placed.item = grid->takeAt(index);
            moved.push_back(placed);
        }
    }
    for (const Placed& placed : moved)
        grid->addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan, placed.columnSpan);
    grid->addWidget(widget, row, 0, 1, columns);
}

}  // namespace

// One run of the folder browser: the dialog itself, the notifications it sends to its TBrowseDialog,
// and the first error raised by the owner's code while it was open. The selected folder is what OK
// would return: the folder picked in the list, else the folder whose contents are shown.
class FolderBrowser : public QFileDialog {
public:
    // `window` (may be none) is the window the browser is shown over, its transient parent.
    FolderBrowser(TBrowseDialog& owner, QWidget* window, const QString& root, quint32 flags)
        : QFileDialog(window), FOwner(owner), FRoot(root.isEmpty() ? QString() : Canonical(root)) {
        setOption(QFileDialog::DontUseNativeDialog);
        // The classic folder browser offers no way to create, rename or delete folders.
        setOption(QFileDialog::ReadOnly);
        setOption(QFileDialog::ShowDirsOnly);
        setFileMode(QFileDialog::Directory);
        setWindowModality(Qt::ApplicationModal);

        FCaption = new QLabel(owner.Caption(), this);
        FCaption->setObjectName("browseCaption");
        FCaption->setWordWrap(true);
        FCaption->setVisible(!owner.Caption().isEmpty());
        FStatus = new QLabel(this);
        FStatus->setObjectName("browseStatusText");
        FStatus->setVisible(flags & kBrowseFlagStatusText);
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            int statusRow = grid->rowCount();
            if (auto* list = findChild<QSplitter*>()) {
                int index = grid->indexOf(list), row = 0, column = 0, rowSpan = 1, columnSpan = 1;
                if (index >= 0) {
                    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
                    statusRow = row + rowSpan;
                }
            }
            InsertGridRow(grid, statusRow, FStatus);
            InsertGridRow(grid, 0, FCaption);
        }

        FName = findChild<QLineEdit*>("fileNameEdit");
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            FOK = buttons->button(QDialogButtonBox::Open);
            if (!FOK)
                FOK = buttons->button(QDialogButtonBox::Save);
        }
        if (FOK)
            FOK->installEventFilter(this);

        if (!FRoot.isEmpty())
            setSidebarUrls({QUrl::fromLocalFile(FRoot)});
        ShowFolder(FRoot.isEmpty() ? StartFolder() : FRoot);
        setHistory({});

        // Qt reports a new current item before it updates the selection, and a click or a typed name
        // may move both; look once things have settled.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            KeepInsideRoot(folder);
            ScheduleSelectionCheck();
        });
        connect(this, &QFileDialog::currentChanged, this, [this] { ScheduleSelectionCheck(); });
        if (auto* list = findChild<QAbstractItemView*>("listView"); list && list->selectionModel())
            connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this] { ScheduleSelectionCheck(); });
    }

    QString Selection() const { return selectedFiles().value(0); }

    // Shows the contents of the folder `path` names, which makes it the selection, when the user
    // may go there; otherwise nothing happens.
    void SelectFolder(const QByteArray& path) {
        if (!DirectoryExists(path.toStdString()))
            return;
        const QString folder = ShowableFolder(path);
        if (!FRoot.isEmpty() && !IsWithin(folder, FRoot))
            return;
        ShowFolder(folder);
        SelectionMayHaveChanged();
    }

    void SetStatusText(const QString& text) { FStatus->setText(text); }

    // The handlers' word on the OK button holds until the next notification, whatever Qt's own
    // rules would make of it in between.
    void EnableOK(bool enable) {
        FForcedOK = enable;
        ApplyOK(enable);
    }

    // Remembers the first error raised by the owner's code and closes the dialog, so that the
    // error leaves Execute instead of crossing Qt's event loop.
    void Fail(std::exception_ptr error) {
        if (!FError)
            FError = error;
        reject();
    }
    std::exception_ptr Error() const { return FError; }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (FShown)
            return;
        FShown = true;
        // Queued, so that the modal loop runs before the owner's code can close the dialog.
        QMetaObject::invokeMethod(
            this, [this] { NotifyInitialized(); }, Qt::QueuedConnection);
    }

    void accept() override {
        if (FOK && !FOK->isEnabled())
            return;
        if (!FRoot.isEmpty() && !IsWithin(Selection(), FRoot)) {
            ShowFolder(FRoot);
            return;
        }
        QFileDialog::accept();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FOK && event->type() == QEvent::EnabledChange && !FApplyingOK && FForcedOK &&
            FOK->isEnabled() != *FForcedOK)
            ApplyOK(*FForcedOK);
        return QFileDialog::eventFilter(watched, event);
    }

private:
    void ShowFolder(const QString& folder) {
        setDirectory(folder);
        // A name left in the name box would otherwise be taken as a folder inside the new one.
        if (FName)
            FName->clear();
    }

    void NotifyInitialized() {
        if (FError || !isVisible())
            return;
        FInitialized = true;
        try {
            ReleaseOK();
            FOwner.BrowseCallback(*this, TBrowseDialog::Notification::Initialized, {});
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        // Without a pre-selection the start folder is the selection; report it like any other.
        SelectionMayHaveChanged();
    }

    void ScheduleSelectionCheck() {
        if (FCheckPending)
            return;
        FCheckPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FCheckPending = false;
                SelectionMayHaveChanged();
            },
            Qt::QueuedConnection);
    }

    void SelectionMayHaveChanged() {
        if (!FInitialized || FError || !isVisible())
            return;
        const QString selection = Selection();
        if (!FRoot.isEmpty() && !IsWithin(selection, FRoot))
            return;  // on its way back inside
        if (FReported == selection)
            return;
        FReported = selection;
        try {
            ReleaseOK();
            FOwner.BrowseCallback(*this, TBrowseDialog::Notification::SelectionChanged,
                                  QByteArray::fromStdString(PathFromText(selection)));
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    void KeepInsideRoot(const QString& folder) {
        if (FRoot.isEmpty() || IsWithin(folder, FRoot))
            return;
        QMetaObject::invokeMethod(
            this, [this] { ShowFolder(FRoot); }, Qt::QueuedConnection);
    }

    // Hands the OK button back to the dialog's own rule: enabled for an existing folder.
    void ReleaseOK() {
        if (!FForcedOK)
            return;
        FForcedOK.reset();
        ApplyOK(DirectoryExists(PathFromText(Selection())));
    }

    void ApplyOK(bool enable) {
        if (!FOK)
            return;
        FApplyingOK = true;
        FOK->setEnabled(enable);
        FApplyingOK = false;
    }

    TBrowseDialog& FOwner;
    const QString FRoot;  // canonical; empty: the whole file system
    QLabel* FCaption = nullptr;
    QLabel* FStatus = nullptr;
    QPointer<QLineEdit> FName;
    QPointer<QPushButton> FOK;
    std::optional<bool> FForcedOK;
    bool FApplyingOK = false;
    bool FShown = false;
    bool FInitialized = false;
    bool FCheckPending = false;
    std::optional<QString> FReported;
    std::exception_ptr FError;
};

namespace {

// Offers every event of the application to MainWindowHook for as long as it lives.
class ApplicationHook : public QObject {
public:
    ApplicationHook(TBrowseDialog& dialog, FolderBrowser& browser) : FDialog(dialog), FBrowser(browser) {
        qApp->installEventFilter(this);
    }
    ~ApplicationHook() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        try {
            return FDialog.MainWindowHook(receiver, event);
        } catch (...) {
            FBrowser.Fail(std::current_exception());
            return false;
        }
    }

private:
    TBrowseDialog& FDialog;
    FolderBrowser& FBrowser;
};

QString ShownName(const QString& path) {
    if (path.isEmpty() || path == u"/")
        return path;
    return QFileInfo(path).fileName();
}

}  // namespace

TBrowseDialog::TBrowseDialog(QObject* owner) : QObject(owner) {
}

bool TBrowseDialog::MainWindowHook(QObject*, QEvent*) {
    return false;
}

bool TBrowseDialog::Execute() {
    // A root that names no folder, or one that Qt cannot open (a name that is not UTF-8), is no
    // restriction: the dialog then starts at the user's home, as without a root.
    const QString shownRoot = PathDisplayText(FRoot.toStdString());
    const bool rootUsable = DirectoryExists(FRoot.toStdString()) && PathShowsExactly(FRoot.toStdString());
    const QString root = rootUsable ? shownRoot : QString();
    QPointer<QWidget> previouslyActive = QApplication::activeWindow();

    // The browser belongs to the window of the component's owner, as the shell's browser belongs to
    // its owner window: it is shown over that window, wherever a compositor puts windows.
    auto* ownerWidget = qobject_cast<QWidget*>(parent());
    FolderBrowser browser(*this, ownerWidget ? ownerWidget->window() : nullptr, root, BrowseFlags(FOptions));
    bool confirmed = false;
    {
        ApplicationHook hook(*this, browser);
        confirmed = browser.exec() == QDialog::Accepted;
    }
    if (previouslyActive)
        previouslyActive->activateWindow();

    if (std::exception_ptr error = browser.Error())
        std::rethrow_exception(error);
    if (!confirmed)
        return false;
    const QString chosen = browser.Selection();
    FDirectory = chosen.isEmpty() ? QByteArray() : QByteArray::fromStdString(PathFromText(chosen));
    DisplayName = ShownName(chosen);
    return true;
}

void TBrowseDialog::BrowseCallback(FolderBrowser& browser, Notification notification, const QByteArray& selected) {
    QByteArray path;
    QString showText;
    TOKButtonState okButtonState = obsNoChange;
    if (notification == Notification::SelectionChanged) {
        path = selected;
        if (FOnSelectionChanged)
            FOnSelectionChanged(this, &browser, path, showText, okButtonState);
    } else {
        if (!FDirectory.isEmpty()) {
            path = PreselectionPath(FDirectory);
            browser.SelectFolder(path);
            if (browser.Error())
                return;  // the new selection's handler failed; the dialog is closing
        }
        if (FOnInitialized)
            FOnInitialized(this, &browser, path, showText, okButtonState);
    }
    // Sent also when empty, so that a handler that says nothing clears an earlier text.
    browser.SetStatusText(showText);
    switch (okButtonState) {
    case obsEnable: browser.EnableOK(true); break;
    case obsDisable: browser.EnableOK(false); break;
    default: break;
    }
}
