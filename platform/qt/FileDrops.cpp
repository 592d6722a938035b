// Dropped files: the drop target and the posted event.
#include "platform/qt/FileDrops.h"

#include "platform/desktop/UriList.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <utility>

namespace {

const QString kUriListType = QStringLiteral("text/uri-list");
const char* const kDropTargetName = "pictovert-file-drop-target";

// Copy where the source allows it, else a link; an offer of a move alone is refused.
Qt::DropAction AcceptedAction(Qt::DropActions offered) {
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Answers the drag over its widget; a drop posts the names. Lives as the widget's child.
class FileDropTarget : public QObject {
public:
    explicit FileDropTarget(QWidget& target) : QObject(&target), target_(target) {
        setObjectName(QString::fromLatin1(kDropTargetName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &target_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: Answer(*static_cast<QDropEvent*>(event)); return true;
        case QEvent::DragLeave: return true;
        case QEvent::Drop: {
            auto& drop = *static_cast<QDropEvent*>(event);
            if (Answer(drop))
                QCoreApplication::postEvent(&target_, new DropFilesEvent(DroppedNames(*drop.mimeData())));
            return true;
        }
        default: return false;
        }
    }

private:
    static bool Answer(QDropEvent& event) {
        const Qt::DropAction action = AcceptedAction(event.possibleActions());
        if (action == Qt::IgnoreAction || !event.mimeData()) {
            event.ignore();
            return false;
        }
        event.setDropAction(action);
        event.accept();
        return true;
    }

    QWidget& target_;
};

}  // namespace

QEvent::Type DropFilesEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

DropFilesEvent::DropFilesEvent(std::vector<std::string> names) : QEvent(Type()), names_(std::move(names)) {
}

std::vector<std::string> DroppedNames(const QMimeData& data) {
    if (!data.hasFormat(kUriListType))
        return {std::string()};
    // The raw bytes: decoding the addresses as text would lose names that are not UTF-8.
    return DroppedFileNames(data.data(kUriListType).toStdString(), LocalHostName());
}

void DragAcceptFiles(QWidget& target, bool accept) {
    QObject* registered = target.findChild<QObject*>(QString::fromLatin1(kDropTargetName), Qt::FindDirectChildrenOnly);
    if (accept && !registered)
        target.installEventFilter(new FileDropTarget(target));
    if (!accept && registered)
        delete registered;
    target.setAcceptDrops(accept);
}
