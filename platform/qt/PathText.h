// File names between the program's byte strings and the text the widgets show. A name need
// not be valid UTF-8 (old archives carry Shift-JIS names), so a list entry keeps its exact bytes
// beside its readable text, and the bytes are what the program works with.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

// The one rule between a path's bytes and the text the list, the destination box and the folder
// dialog show for it. Bytes to text: each name of the path as UTF-8 when it is, else as Shift-JIS
// where its bytes read as such, else with replacement characters for what cannot be read. Text to
// bytes: UTF-8. A path whose text does not lead back to it (PathShowsExactly false) is kept beside
// its text wherever it is shown, and those kept bytes are what the program works with.
QString PathDisplayText(const std::string& path);

// `text` (a line of a report: a file name and what became of it) with each bidirectional control
// shown as a replacement character, as bytes that cannot be read are: in a line that is only read,
// a control would reorder the name so that it reads as another file's.
QString WithoutBidiControls(QString text);

// Whether PathFromText(PathDisplayText(path)) is `path` again.
bool PathShowsExactly(const std::string& path);

// The bytes of a name the user typed or a dialog returned.
std::string PathFromText(const QString& text);

// A list entry for `path`, showing its readable text and keeping its bytes.
QListWidgetItem* NewPathItem(const std::string& path);

// The bytes an entry stands for.
std::string ItemPath(const QListWidgetItem& item);

// Every entry's bytes, in list order.
std::vector<std::string> ListPaths(const QListWidget& list);
