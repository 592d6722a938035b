// TBrowseDialog: a non-visual component that lets the user pick a folder in a modal folder browser
// (Qt's own file dialog, folders only) and lets its owner comment on every selection while it is open.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QEvent;
class QFileDialog;

enum TBrowseOption : quint8 {
    biBrowseForComputer,
    biBrowseForPrinter,
    biDontGoBelowDomain,
    biReturnFSAncestors,
    biReturnOnlyFSDirs,
    biStatusText,
};

// A set of TBrowseOption held in one byte: bit n stands for the option with ordinal n.
class TBrowseOptions {
public:
    constexpr TBrowseOptions() = default;
    constexpr TBrowseOptions(std::initializer_list<TBrowseOption> options) {
        for (TBrowseOption option : options)
            Include(option);
    }
    static constexpr TBrowseOptions FromBits(quint8 bits) {
        TBrowseOptions options;
        options.FBits = bits;
        return options;
    }

    constexpr quint8 Bits() const { return FBits; }
    constexpr bool Contains(TBrowseOption option) const { return (FBits >> option) & 1u; }
    constexpr TBrowseOptions& Include(TBrowseOption option) {
        FBits = quint8(FBits | (1u << option));
        return *this;
    }
    constexpr TBrowseOptions& Exclude(TBrowseOption option) {
        FBits = quint8(FBits & ~(1u << option));
        return *this;
    }
    friend constexpr bool operator==(TBrowseOptions, TBrowseOptions) = default;

private:
    quint8 FBits = 0;
};

enum TOKButtonState : quint8 {
    obsNoChange = 0,  // leave the OK button as the dialog has it
    obsEnable = 1,
    obsDisable = 2,
};

// Called with the component, the open dialog, the selected folder (empty when the selection has no
// file-system path), and two in/out values: the status line's text (enters empty) and the OK
// button's state (enters obsNoChange).
using TBrowseDialogEvent = std::function<void(QObject* Sender, QFileDialog* Wnd, QByteArray Path, QString& ShowText,
                                              TOKButtonState& OKButtonState)>;

// The folder browser's flags, one per option; a dialog shows and returns what its flags allow.
inline constexpr quint32 kBrowseFlagReturnOnlyFSDirs = 0x0001;
inline constexpr quint32 kBrowseFlagDontGoBelowDomain = 0x0002;
inline constexpr quint32 kBrowseFlagStatusText = 0x0004;
inline constexpr quint32 kBrowseFlagReturnFSAncestors = 0x0008;
inline constexpr quint32 kBrowseFlagBrowseForComputer = 0x1000;
inline constexpr quint32 kBrowseFlagBrowseForPrinter = 0x2000;

// The flags that `options` ask for, ORed together in ordinal order; no other flag is ever set.
quint32 BrowseFlags(TBrowseOptions options);

// The text sent to the dialog to pre-select `directory`: one trailing separator is dropped, except
// from the file system's root "/", whose name is the separator itself.
QByteArray PreselectionPath(const QByteArray& directory);

class FolderBrowser;

class TBrowseDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray Directory READ Directory WRITE SetDirectory)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QByteArray Root READ Root WRITE SetRoot)
    Q_PROPERTY(TBrowseOptions Options READ Options WRITE SetOptions)

public:
    explicit TBrowseDialog(QObject* owner = nullptr);

    // Shows the folder browser, modal to the whole program and over the window of its owner (when
    // the owner is a widget), and returns when it closes. True: the user confirmed a choice, now in
    // Directory and DisplayName. False: cancelled; both unchanged.
    // An exception raised by a handler or by MainWindowHook closes the dialog and leaves here.
    virtual bool Execute();

    // Offered every event of the application while the dialog is open; true would swallow it.
    // The base swallows nothing.
    virtual bool MainWindowHook(QObject* receiver, QEvent* event);

    // The name of the item chosen in the last confirmed Execute, as the dialog shows it.
    QString DisplayName;

    // Before Execute: the folder to pre-select (when it names none, the dialog opens at the Root, or
    // else at the user's home); after a confirmed Execute: the chosen folder.
    const QByteArray& Directory() const { return FDirectory; }
    void SetDirectory(const QByteArray& directory) { FDirectory = directory; }
    // The text shown above the folder list.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    // When it names a folder, the dialog starts there and the user cannot leave it.
    const QByteArray& Root() const { return FRoot; }
    void SetRoot(const QByteArray& root) { FRoot = root; }
    TBrowseOptions Options() const { return FOptions; }
    void SetOptions(TBrowseOptions options) { FOptions = options; }

    // Called once when the dialog is up, after the pre-selection.
    const TBrowseDialogEvent& OnInitialized() const { return FOnInitialized; }
    void SetOnInitialized(TBrowseDialogEvent handler) { FOnInitialized = std::move(handler); }
    // Called each time the selected folder changes.
    const TBrowseDialogEvent& OnSelectionChanged() const { return FOnSelectionChanged; }
    void SetOnSelectionChanged(TBrowseDialogEvent handler) { FOnSelectionChanged = std::move(handler); }

private:
    friend class FolderBrowser;
    enum class Notification { Initialized, SelectionChanged };
    void BrowseCallback(FolderBrowser& browser, Notification notification, const QByteArray& selected);

    QByteArray FDirectory;
    QString FCaption;
    QByteArray FRoot;
    TBrowseOptions FOptions{biReturnOnlyFSDirs};
    TBrowseDialogEvent FOnInitialized;
    TBrowseDialogEvent FOnSelectionChanged;
};

Q_DECLARE_METATYPE(TBrowseOptions)
