// File names between byte strings and widget text.
#include "platform/qt/PathText.h"

#include "platform/settings/TextEncoding.h"

#include <QByteArray>
#include <QFile>
#include <QListWidget>
#include <QStringDecoder>

namespace {
constexpr int kPathRole = Qt::UserRole;
}

namespace {

QString NameDisplayText(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end counts as an error, not as input still to come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Names that are not UTF-8 mostly come from old Japanese archives: show them as Shift-JIS
    // when they read as such, so the user sees the name rather than a row of replacement marks.
    QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (shiftJis.isValid()) {
        const QString japanese = shiftJis(bytes);
        if (!shiftJis.hasError())
            return japanese;
    }
    return QFile::decodeName(bytes);
}

}  // namespace

QString PathDisplayText(const std::string& path) {
    // Each name on its own: an old archive's folder often lies in a folder whose name is UTF-8. A
    // slash is never part of a Shift-JIS character, so the names part the same way in either reading.
    const QByteArray bytes = QByteArray::fromStdString(path);
    QString text;
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = bytes.indexOf('/', start);
        text += NameDisplayText(bytes.mid(start, slash < 0 ? -1 : slash - start));
        if (slash < 0)
            return text;
        text += u'/';
        start = slash + 1;
    }
}

std::string PathFromText(const QString& text) {
    return text.toStdString();
}

QString WithoutBidiControls(QString text) {
    for (QChar& character : text)
        if (IsBidiControl(character.unicode()))
            character = QChar::ReplacementCharacter;
    return text;
}

bool PathShowsExactly(const std::string& path) {
    return PathFromText(PathDisplayText(path)) == path;
}

QListWidgetItem* NewPathItem(const std::string& path) {
    auto* item = new QListWidgetItem(PathDisplayText(path));
    item->setData(kPathRole, QByteArray::fromStdString(path));
    return item;
}

std::string ItemPath(const QListWidgetItem& item) {
    const QVariant bytes = item.data(kPathRole);
    // An entry put in by other code without its bytes stands for the name it shows.
    if (bytes.typeId() != QMetaType::QByteArray)
        return PathFromText(item.text());
    return bytes.toByteArray().toStdString();
}

std::vector<std::string> ListPaths(const QListWidget& list) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        paths.push_back(ItemPath(*list.item(i)));
    return paths;
}
