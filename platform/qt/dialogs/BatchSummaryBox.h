// The box that ends a batch: the headline, each count whole on a line of its own, the details in a
// list that can be enlarged, scrolled and copied, and a button that opens the destination folder.
#pragma once

#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// One count under a batch's headline: what was counted, how many, and the unit ("変換" 120 "個").
struct SummaryCount {
    QString what;
    qulonglong number = 0;
    QString unit;
};
using SummaryCounts = QList<SummaryCount>;

// A count as one text, as a screen reader says it and a test reads it: "変換 120 個".
QString SummaryCountText(const SummaryCount& count);

class BatchSummaryBox : public QDialog {
    Q_OBJECT

public:
    // The caption, the icon and "OK" (the default and the answer to Escape) are those of an
    // information message; `openFolder` is the caption of the button beside it. Without details
    // there is no button to show them. `textFont`, when given, is the one font of every text of
    // the box: it must hold every character shown, so that no digit comes from a fallback font.
    BatchSummaryBox(const QString& text, const QStringList& details, const SummaryCounts& counts,
                    const QString& openFolder, const std::optional<QFont>& textFont = std::nullopt);

    // True once the box was closed with the button that opens the folder.
    bool OpenFolderChosen() const { return openFolderChosen_; }

    QLabel* Headline() const { return headline_; }
    // Per count, its three parts in one row: what, number, unit.
    const QList<QList<QLabel*>>& CountRows() const { return countRows_; }
    QPlainTextEdit* Details() const { return details_; }
    // Null without details.
    QPushButton* DetailsButton() const { return detailsButton_; }
    QPushButton* OpenFolderButton() const { return openFolderButton_; }
    QPushButton* OkButton() const { return okButton_; }
    // The buttons from left to right as the box shows them.
    QList<QAbstractButton*> ButtonsInOrder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowDetails(bool show);

    QLabel* headline_ = nullptr;
    QList<QList<QLabel*>> countRows_;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QPushButton* openFolderButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    bool openFolderChosen_ = false;
    bool placed_ = false;
};
