// TOpenPictureDialog: the open dialog for picture files, with a preview of the selected bitmap
// beside the file list.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class TOpenPictureDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool AllowMultiSelect READ AllowMultiSelect WRITE SetAllowMultiSelect)

public:
    explicit TOpenPictureDialog(QWidget* owner);

    // One filter in Qt's form, "description (*.ext)"; empty lists every file.
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

    // With it, several files can be chosen at once (Ctrl and Shift with a click, Ctrl+A); off by
    // default, one file at a time.
    bool AllowMultiSelect() const { return allowMultiSelect_; }
    void SetAllowMultiSelect(bool allow) { allowMultiSelect_ = allow; }

    // Shows the dialog modally over its owner. True when the user chose at least one name: they
    // are then in Files, in the order the dialog shows them, the first also in FileName; false
    // when cancelled, and both keep what they held. A name is taken as typed (made absolute
    // against the folder shown): it need not exist nor match the filter.
    bool Execute();
    const std::string& FileName() const { return fileName_; }
    const std::vector<std::string>& Files() const { return files_; }

    // What stands in for the on-screen dialog: returns the chosen names, or nothing for a cancel.
    // Tests script the user with it; by default it is the real dialog.
    using Chooser = std::function<std::optional<std::vector<std::string>>()>;
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

private:
    std::optional<std::vector<std::string>> ShowFileDialog();

    QWidget* owner_;
    QString filter_;
    bool allowMultiSelect_ = false;
    std::string fileName_;
    std::vector<std::string> files_;
    Chooser chooser_;
};
