// Files dropped from a file manager: the widget that takes them, and the event that brings the
// dropped names to the program. The event is posted, so the program takes it from the queue once
// the drag is over and the file manager is no longer waiting for an answer.
#pragma once

#include <QEvent>

#include <string>
#include <vector>

class QMimeData;
class QWidget;

// Posted to a widget registered with DragAcceptFiles when something is dropped onto it. The names
// come in the order the file manager gave them, each whole and byte for byte; anything dropped
// that names no local file (a web address, text) is an empty name, which names no file.
class DropFilesEvent : public QEvent {
public:
    static QEvent::Type Type();

    explicit DropFilesEvent(std::vector<std::string> names);

    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// With `accept`, `target` takes drops: a drag over it is accepted as a copy, or as a link where the
// source offers no copy (never as a move, for which a file manager would remove its files), and a
// drop posts a DropFilesEvent to it. Without, it takes none. Nothing of the drag reaches the
// widget's own handling while it is registered.
void DragAcceptFiles(QWidget& target, bool accept);

// The names dropped data stands for, as DropFilesEvent carries them: one for each address of a
// uri-list, or else one empty name for whatever else was dropped.
std::vector<std::string> DroppedNames(const QMimeData& data);
