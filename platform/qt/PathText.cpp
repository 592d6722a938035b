// File names between byte strings and widget text.
#include "platform/qt/PathText.h"

#include <QByteArray>
#include <QFile>
#include <QListWidget>

namespace {
constexpr int kPathRole = Qt::UserRole;
}

QString PathDisplayText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromText(const QString& text) { return QFile::encodeName(text).toStdString(); }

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
