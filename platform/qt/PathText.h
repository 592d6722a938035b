// File names between the program's byte strings and the text the widgets show. A name need
// not be valid UTF-8 (old archives carry Shift-JIS names), so a list entry keeps its exact bytes
// beside its readable text, and the bytes are what the program works with.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

// Readable text of a file name: UTF-8 as it is, else Shift-JIS where the bytes read as such,
// else with replacement characters for what cannot be read. For display only.
QString PathDisplayText(const std::string& path);

// The bytes of a name the user typed or a dialog returned.
std::string PathFromText(const QString& text);

// A list entry for `path`, showing its readable text and keeping its bytes.
QListWidgetItem* NewPathItem(const std::string& path);

// The bytes an entry stands for.
std::string ItemPath(const QListWidgetItem& item);

// Every entry's bytes, in list order.
std::vector<std::string> ListPaths(const QListWidget& list);
