// QHistoryCombo: an editable combo box whose drop-down list is a most-recently-used history of texts
// (index 0 the most recent), stored in a profile (INI) file, with optional file checking and path completion.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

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
    // a new non-empty text at the top; a new text into a list longer than MaxCount removes the entry
    // at index MaxCount - 1.
    void AddHistory(const QString& text);
    // Appends the values of Section's keys Entry[0], Entry[1], ... up to MaxCount of them, stopping at
    // the first missing or empty one; does nothing when IniFileName names no existing file.
    void LoadHistory();
    // Writes every entry to its key; never removes a key. EWriteError passes to the caller.
    void SaveHistory();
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
    void SetCompletedText(const QString& completed, int start);
    void SetTextColor(const QColor& color);
    QColor WindowTextColor() const;
    QString HistoryKey(int index) const;
    QByteArray EntryBytes(int index) const;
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
