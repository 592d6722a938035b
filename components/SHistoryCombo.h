// QHistoryCombo: an editable combo box whose drop-down list is a most-recently-used history of texts
// (index 0 the most recent), stored in a profile (INI) file, with optional file checking and path completion.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

#include <utility>
#include <vector>

class IniFile;

// The box's edit text is independent of its list, as in a classic drop-down combo box: adding or
// removing entries never changes the text, and the box never inserts or completes on its own beyond
// what is described here (Qt's own insertion on Enter and inline completer are switched off). The box
// stays editable with its own line edit and item model; replacing either is not supported. Setting
// the current index shows that entry's text, which counts as a change of the text.
//
// Notifications: changed() is the change handling's OnChange. The change handling runs once for every
// change of the edit text (typed or assigned; assigning the current text again changes nothing), a
// second time after an entry is chosen from the list, at the end of LoadHistory and when FileCheck
// is switched.
//
// The property setters are named as uic names them, so a .ui file that promotes a combo box to this
// class sets the stored properties directly. Note that setMaxCount is this class's history bound and
// hides QComboBox::setMaxCount, which would cap the list instead.
class QHistoryCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QByteArray IniFileName READ IniFileName WRITE setIniFileName)
    Q_PROPERTY(quint8 MaxCount READ MaxCount WRITE setMaxCount)
    Q_PROPERTY(bool FileCheck READ FileCheck WRITE setFileCheck)
    Q_PROPERTY(QString Section READ Section WRITE setSection)
    Q_PROPERTY(QString Entry READ Entry WRITE setEntry)
    Q_PROPERTY(QColor UnexistColor READ UnexistColor WRITE setUnexistColor)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE setAutoComplete)
    Q_PROPERTY(QString CompleteExt READ CompleteExt WRITE setCompleteExt)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit QHistoryCombo(QWidget* parent = nullptr);

    // The settings file's path, as bytes: it is a file name.
    QByteArray IniFileName() const { return FIniFileName; }
    void setIniFileName(const QByteArray& fileName) { FIniFileName = fileName; }
    quint8 MaxCount() const { return FMaxCount; }
    void setMaxCount(quint8 count) { FMaxCount = count; }
    bool FileCheck() const { return FFileCheck; }
    void setFileCheck(bool check);
    QString Section() const { return FSection; }
    void setSection(const QString& section) { FSection = section; }
    QString Entry() const { return FEntry; }
    void setEntry(const QString& entry) { FEntry = entry; }
    QColor UnexistColor() const { return FUnexistColor; }
    void setUnexistColor(const QColor& color);
    bool AutoComplete() const { return FAutoComplete; }
    void setAutoComplete(bool enabled) { FAutoComplete = enabled; }
    QString CompleteExt() const { return FCompleteExt; }
    void setCompleteExt(const QString& extension) { FCompleteExt = extension; }
    // Height of the drop-down list's rows in pixels; 0 leaves it to the style.
    int ItemHeight() const;
    void setItemHeight(int height);

    // Moves `text` to the top of the history (in the letter case given here) and shows it, or inserts
    // a new non-empty text at the top; a new text into a full list drops the oldest entries, so that
    // at most MaxCount remain (MaxCount 0 sets no bound). The entry stands for the path that the text
    // stands for (EditPath's rule).
    void AddHistory(const QString& text);
    // Appends the values of Section's keys Entry[0], Entry[1], ... up to MaxCount of them, stopping at
    // the first missing or empty one; does nothing when IniFileName names no existing file. The first
    // form reads the file itself, the second takes the values from `profile`, the owner's copy of it.
    void LoadHistory();
    void LoadHistory(const IniFile& profile);
    // Writes entry i to key Entry[i] for every entry, and removes the keys Entry[n] and above that the
    // entries no longer fill, so that nothing dropped from the list comes back. An entry the file cannot
    // hold (a line break in it) is left out and the entries after it move up. The first form writes
    // the file IniFileName in one replacement and raises EWriteError when that fails or when an entry
    // was left out (after writing the others); the second only edits `profile` and returns false when
    // an entry was left out. Neither does anything without an IniFileName.
    void SaveHistory();
    bool SaveHistory(IniFile& profile);

    // The path the edit text stands for. A name that is not UTF-8 shows as its readable form
    // (PathDisplayText), which does not lead back to its bytes; so the text of an entry, or a text set
    // with SetEditPath or by completion, stands for the bytes it was shown for, and any other text for
    // its UTF-8 bytes (PathFromText).
    QByteArray EditPath() const;
    // Shows `path` as the edit text, standing for these very bytes.
    void SetEditPath(const QByteArray& path);

    // Completes the edit text from the file system and selects the completed tail.
    virtual void CompleteText();

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Change();
    void TextChanged();
    void SelectEntry(int index);
    void SetCompletedText(const QByteArray& completed, int start);
    void SetTextColor(const QColor& color);
    QColor WindowTextColor() const;
    QString HistoryKey(int index) const;
    QByteArray EntryBytes(int index) const;
    QByteArray PathOfText(const QString& text) const;
    void RememberPath(const QString& text, const QByteArray& path);
    bool TextNamesFile() const;
    void ListAboutToChange();
    void ListChanged();

    QByteArray FIniFileName;
    quint8 FMaxCount = 5;
    bool FFileCheck = false;
    QString FSection = QStringLiteral("History");
    QString FEntry = QStringLiteral("HistoryFile");
    QColor FUnexistColor = QColor(255, 0, 0);
    bool FAutoComplete = false;
    QString FCompleteExt;
    bool FSkipComplete = false;

    // Texts shown for paths (most recent first) that do not lead back to those paths on their own.
    std::vector<std::pair<QString, QByteArray>> shownPaths_;

    // Qt's combo box rewrites the edit text when rows come and go; these keep it as it was, and keep
    // those internal rewrites (and the showing of a selected entry) from counting as text changes.
    int listChangeDepth_ = 0;
    int quietTextChanges_ = 0;
    QString textBeforeListChange_;
    int cursorBeforeListChange_ = 0;
    int selectionStartBeforeListChange_ = -1;
    int selectionLengthBeforeListChange_ = 0;
    // The J key's state, as the Ctrl+J completion asks for it while other keys arrive.
    bool keyJDown_ = false;
    class ItemHeightDelegate;
    ItemHeightDelegate* itemHeight_ = nullptr;
};
