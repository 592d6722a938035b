// TOpenPictureDialog: the open dialog for one picture file, with a preview of the selected
// bitmap beside the file list.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

class TOpenPictureDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)

public:
    explicit TOpenPictureDialog(QWidget* owner);

    // One filter in Qt's form, "description (*.ext)"; empty lists every file.
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

    // Shows the dialog modally over its owner. True when the user chose a name, which is then in
    // FileName; false when cancelled, and FileName keeps what it held. The name is taken as typed
    // (made absolute against the folder shown): it need not exist nor match the filter.
    bool Execute();
    const std::string& FileName() const { return fileName_; }

    // What stands in for the on-screen dialog: returns the chosen name, or nothing for a cancel.
    // Tests script the user with it; by default it is the real dialog.
    using Chooser = std::function<std::optional<std::string>()>;
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

private:
    std::optional<std::string> ShowFileDialog();

    QWidget* owner_;
    QString filter_;
    std::string fileName_;
    Chooser chooser_;
};
