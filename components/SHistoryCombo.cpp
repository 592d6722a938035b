// QHistoryCombo: the history list, its profile-file keys, the change, exit and key handling, and the
// path completion.
#include "components/SHistoryCombo.h"

#include "platform/Exceptions.h"
#include "platform/files/DirSearch.h"
#include "platform/files/Paths.h"
#include "platform/qt/PathText.h"
#include "platform/settings/IniFile.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QFile>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>

// Gives the drop-down rows a fixed height while leaving their drawing to the delegate the style chose.
class QHistoryCombo::ItemHeightDelegate : public QAbstractItemDelegate {
public:
    ItemHeightDelegate(QAbstractItemDelegate* drawing, QObject* parent)
        : QAbstractItemDelegate(parent), drawing_(drawing) {}

    int height = 0;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (drawing_)
            drawing_->paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = drawing_ ? drawing_->sizeHint(option, index) : QSize();
        if (height > 0)
            size.setHeight(height);
        return size;
    }

private:
    QPointer<QAbstractItemDelegate> drawing_;
};

namespace {

constexpr int kNoCharacter = -1;

// Entries read from the settings file keep their bytes here (the role of addItem's user data): a
// name that is not valid UTF-8 shows with replacement characters but is written back unchanged.
constexpr int kPathBytesRole = Qt::UserRole;

// The character a key press types, with the codes the classic character message carries (Backspace
// 8, Enter 13, Ctrl+letter 1 to 26), or kNoCharacter for keys that type nothing (arrows, modifiers,
// Tab, which moves the focus). Ctrl+Alt is AltGr on many keyboards and types the key's text.
int CharacterCode(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    switch (event.key()) {
    case Qt::Key_Backspace: return control ? 127 : 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return control ? 10 : 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kNoCharacter;
    default: break;
    }
    if (control)
        return (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) ? event.key() - Qt::Key_A + 1 : kNoCharacter;
    const QString text = event.text();
    return text.isEmpty() ? kNoCharacter : text.at(0).unicode();
}

std::string Bytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Enough for the destinations one session shows; older ones are forgotten first.
constexpr std::size_t kShownPathsKept = 16;

// The index i of a key named Entry[i] (i in decimal without leading zeros), or -1.
long long HistoryIndex(const std::string& key, const std::string& entry) {
    const std::string prefix = entry + "[";
    if (key.size() < prefix.size() + 2 || key.back() != ']')
        return -1;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (QChar::toLower(char32_t(uchar(key[i]))) != QChar::toLower(char32_t(uchar(prefix[i]))))
            return -1;
    const std::string digits = key.substr(prefix.size(), key.size() - prefix.size() - 1);
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    for (char c : digits)
        if (c < '0' || c > '9')
            return -1;
    return std::stoll(digits);
}

}  // namespace

QHistoryCombo::QHistoryCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Enter adds to the history by this class's own rule, and the text changes only as described here.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Qt would otherwise look the finished text up in the list and swap in the entry's letter case.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);

    connect(lineEdit(), &QLineEdit::textChanged, this, &QHistoryCombo::TextChanged);
    // An entry chosen from the list (by mouse, arrow keys or wheel): its text was assigned first, and
    // the change handling follows once more, as the selection notification does in a classic combo box.
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The chosen entry's bytes win over another path shown with the same text earlier.
        if (index >= 0 && index < count())
            RememberPath(itemText(index), EntryBytes(index));
        Change();
    });

    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsAboutToBeInserted, this, &QHistoryCombo::ListAboutToChange);
    connect(items, &QAbstractItemModel::rowsInserted, this, &QHistoryCombo::ListChanged);
    connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, this, &QHistoryCombo::ListAboutToChange);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &QHistoryCombo::ListChanged);
    connect(items, &QAbstractItemModel::modelAboutToBeReset, this, &QHistoryCombo::ListAboutToChange);
    connect(items, &QAbstractItemModel::modelReset, this, &QHistoryCombo::ListChanged);
}

void QHistoryCombo::setFileCheck(bool check) {
    if (check == FFileCheck)
        return;
    FFileCheck = check;
    Change();
}

void QHistoryCombo::setUnexistColor(const QColor& color) {
    if (color == FUnexistColor)
        return;
    FUnexistColor = color;
    // The text keeps its colour until the next change handling; only the control is redrawn.
    update();
    lineEdit()->update();
}

int QHistoryCombo::ItemHeight() const {
    return itemHeight_ ? itemHeight_->height : 0;
}

void QHistoryCombo::setItemHeight(int height) {
    if (!itemHeight_ || itemDelegate() != itemHeight_) {
        itemHeight_ = new ItemHeightDelegate(itemDelegate(), this);
        setItemDelegate(itemHeight_);
    }
    itemHeight_->height = height > 0 ? height : 0;
}

void QHistoryCombo::AddHistory(const QString& text) {
    const QByteArray path = PathOfText(text);
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            found = i;
    if (found >= 0) {
        removeItem(found);
        insertItem(0, text, path);
        SelectEntry(0);
        return;
    }
    if (text.isEmpty())
        return;
    insertItem(0, text, path);
    // The oldest entries go; with MaxCount 0 nothing is removed.
    while (FMaxCount > 0 && count() > FMaxCount)
        removeItem(count() - 1);
}

void QHistoryCombo::LoadHistory() {
    if (!FileExists(Bytes(FIniFileName)))
        return;
    LoadHistory(IniFile(Bytes(FIniFileName)));
}

void QHistoryCombo::LoadHistory(const IniFile& profile) {
    if (!FileExists(profile.FileName()))
        return;
    const std::string section = FSection.toStdString();
    for (int i = 0; i < FMaxCount; ++i) {
        const std::string value = profile.ReadString(section, HistoryKey(i).toStdString(), "");
        if (value.empty())
            break;
        const QByteArray bytes = QByteArray::fromStdString(value);
        addItem(PathDisplayText(value), bytes);
    }
    Change();
}

void QHistoryCombo::SaveHistory() {
    if (FIniFileName.isEmpty())
        return;
    IniFile profile(Bytes(FIniFileName));
    const bool whole = SaveHistory(profile);
    if (profile.Changed())
        profile.UpdateFile();
    if (!whole)
        throw EWriteError(SettingsNotWrittenMessage(profile.FileName()));
}

bool QHistoryCombo::SaveHistory(IniFile& profile) {
    if (FIniFileName.isEmpty())
        return true;
    const std::string section = FSection.toStdString();
    int saved = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string path = Bytes(EntryBytes(i));
        if (!profile.CanHold(path))
            continue;
        profile.WriteString(section, HistoryKey(saved).toStdString(), path);
        ++saved;
    }
    // Keys above the saved ones would bring dropped entries back at the next start.
    const std::string entry = FEntry.toStdString();
    for (const std::string& key : profile.KeyNames(section))
        if (HistoryIndex(key, entry) >= saved)
            profile.DeleteKey(section, key);
    return saved == count();
}

QByteArray QHistoryCombo::EditPath() const {
    return PathOfText(lineEdit()->text());
}

void QHistoryCombo::SetEditPath(const QByteArray& path) {
    const QString text = PathDisplayText(Bytes(path));
    RememberPath(text, path);
    setEditText(text);
}

void QHistoryCombo::CompleteText() {
    const QString text = lineEdit()->text();
    const int start = static_cast<int>(text.size());
    if (start <= 2)
        return;
    const QByteArray typed = PathOfText(text);
    const QByteArray folderPart = typed.left(typed.lastIndexOf('/') + 1);

    // Each search is closed before the text is set: setting it may complete again, nested.
    DirEntry entry;
    bool found = false;
    {
        DirSearch anyEntry(Bytes(typed + '*' + QFile::encodeName(FCompleteExt)), HiddenEntries::Include);
        found = anyEntry.Next(entry);
    }
    if (found) {
        SetTextColor(WindowTextColor());
        SetCompletedText(folderPart + QByteArray::fromStdString(entry.name), start);
        return;
    }
    {
        DirSearch visibleEntry(Bytes(typed + '*'), HiddenEntries::Skip);
        found = visibleEntry.Next(entry);
    }
    // Only the first visible entry counts: a file there means no completion, even if a folder follows.
    if (found && entry.isDirectory && entry.name != "." && entry.name != "..")
        SetCompletedText(folderPart + QByteArray::fromStdString(entry.name) + '/', start);
}

void QHistoryCombo::SetCompletedText(const QByteArray& completed, int start) {
    SetEditPath(completed);
    // Nested completions have run by now; the selection spans from where this call began to the end
    // of the final text.
    const int length = static_cast<int>(lineEdit()->text().size());
    const int from = std::min(start, length);
    lineEdit()->setSelection(from, length - from);
}

void QHistoryCombo::Change() {
    emit changed();
    if (!FFileCheck)
        return;
    if (TextNamesFile()) {
        SetTextColor(WindowTextColor());
        return;
    }
    SetTextColor(FUnexistColor);
    if (FAutoComplete && !FSkipComplete)
        CompleteText();
}

void QHistoryCombo::TextChanged() {
    if (listChangeDepth_ > 0 || quietTextChanges_ > 0)
        return;
    Change();
}

void QHistoryCombo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_J)
        keyJDown_ = true;
    int key = CharacterCode(*event);
    if (key == kNoCharacter) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Ctrl+J asks only whether both keys are held, whatever character the press produced.
    if (FAutoComplete && (event->modifiers() & Qt::ControlModifier) && keyJDown_) {
        key = 0;
        CompleteText();
    }
    if (key == 8 || key == '.')
        FSkipComplete = true;  // deleting or starting an extension must not be completed over
    else if (key == 13)
        AddHistory(lineEdit()->text());
    else
        FSkipComplete = false;
    if (key == 0) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void QHistoryCombo::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_J && !event->isAutoRepeat())
        keyJDown_ = false;
    QComboBox::keyReleaseEvent(event);
}

void QHistoryCombo::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed by an input method arrives as characters too; the last one decides.
    const QString committed = event->commitString();
    if (!committed.isEmpty())
        FSkipComplete = committed.back() == u'.';
    QComboBox::inputMethodEvent(event);
}

void QHistoryCombo::focusOutEvent(QFocusEvent* event) {
    keyJDown_ = false;  // its release goes elsewhere now
    QComboBox::focusOutEvent(event);
    // Only the focus moving to another control of the window is leaving the box; another window
    // becoming active, a menu or this box's own drop-down is not.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return;
    if (FFileCheck && TextNamesFile())
        AddHistory(lineEdit()->text());
}

void QHistoryCombo::SelectEntry(int index) {
    // Showing a selected entry is no text change of its own, as in a classic combo box.
    ++quietTextChanges_;
    setCurrentIndex(index);
    if (lineEdit()->text() != itemText(index))
        lineEdit()->setText(itemText(index));
    --quietTextChanges_;
}

void QHistoryCombo::ListAboutToChange() {
    if (listChangeDepth_++ > 0)
        return;
    textBeforeListChange_ = lineEdit()->text();
    cursorBeforeListChange_ = lineEdit()->cursorPosition();
    selectionStartBeforeListChange_ = lineEdit()->selectionStart();
    selectionLengthBeforeListChange_ = lineEdit()->selectionLength();
}

void QHistoryCombo::ListChanged() {
    if (--listChangeDepth_ > 0)
        return;
    if (lineEdit()->text() == textBeforeListChange_)
        return;
    ++quietTextChanges_;
    lineEdit()->setText(textBeforeListChange_);
    if (selectionStartBeforeListChange_ >= 0 && selectionLengthBeforeListChange_ > 0) {
        const int start = selectionStartBeforeListChange_, length = selectionLengthBeforeListChange_;
        if (cursorBeforeListChange_ == start)
            lineEdit()->setSelection(start + length, -length);
        else
            lineEdit()->setSelection(start, length);
    } else {
        lineEdit()->setCursorPosition(cursorBeforeListChange_);
    }
    --quietTextChanges_;
}

void QHistoryCombo::SetTextColor(const QColor& color) {
    QPalette colours = lineEdit()->palette();
    colours.setColor(QPalette::Text, color);
    lineEdit()->setPalette(colours);
}

QColor QHistoryCombo::WindowTextColor() const {
    return palette().color(QPalette::Text);
}

QByteArray QHistoryCombo::EntryBytes(int index) const {
    const QVariant stored = itemData(index, kPathBytesRole);
    return stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                    : QByteArray::fromStdString(PathFromText(itemText(index)));
}

QByteArray QHistoryCombo::PathOfText(const QString& text) const {
    for (const auto& [shown, path] : shownPaths_)
        if (shown == text)
            return path;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text)
            return EntryBytes(i);
    return QByteArray::fromStdString(PathFromText(text));
}

void QHistoryCombo::RememberPath(const QString& text, const QByteArray& path) {
    std::erase_if(shownPaths_, [&](const auto& known) { return known.first == text; });
    shownPaths_.insert(shownPaths_.begin(), {text, path});
    if (shownPaths_.size() > kShownPathsKept)
        shownPaths_.pop_back();
}

QString QHistoryCombo::HistoryKey(int index) const {
    return FEntry + u'[' + QString::number(index) + u']';
}

bool QHistoryCombo::TextNamesFile() const {
    return FileExists(Bytes(PathOfText(lineEdit()->text())));
}
