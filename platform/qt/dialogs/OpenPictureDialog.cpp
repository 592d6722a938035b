// The open-picture dialog on Qt's own file dialog, with a preview pane.
#include "platform/qt/dialogs/OpenPictureDialog.h"

#include "platform/PlatformTexts.h"
#include "platform/qt/PathText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPreviewSide = 150;

// The pane beside the file list: the picture scaled to fit, and its size in pixels.
class PicturePreview : public QWidget {
public:
    explicit PicturePreview(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PicturePreview"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 0, 0, 0);
        sizeText_ = new QLabel(this);
        sizeText_->setAlignment(Qt::AlignCenter);
        picture_ = new QLabel(this);
        picture_->setObjectName(QStringLiteral("PreviewPicture"));
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setFixedSize(kPreviewSide, kPreviewSide);
        picture_->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(sizeText_);
        layout->addWidget(picture_);
        layout->addStretch();
    }

    void ShowFile(const QString& path) {
        picture_->clear();
        sizeText_->clear();
        if (!QFileInfo(path).isFile())
            return;
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            return;
        sizeText_->setText(QString::fromUtf8(kPreviewSize).arg(image.width()).arg(image.height()));
        QPixmap pixmap = QPixmap::fromImage(image);
        if (pixmap.width() > kPreviewSide || pixmap.height() > kPreviewSide)
            pixmap = pixmap.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture_->setPixmap(pixmap);
    }

private:
    QLabel* sizeText_;
    QLabel* picture_;
};

// The view of the folder the user works in: the list or the detail view, whichever shows.
QAbstractItemView* ShownFileView(const QFileDialog& dialog) {
    const char* name = dialog.viewMode() == QFileDialog::Detail ? "treeView" : "listView";
    return dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name));
}

// The chosen files in the order the view shows them (a selection keeps the order of the clicks).
QStringList SelectedInViewOrder(const QFileDialog& dialog) {
    const QAbstractItemView* view = ShownFileView(dialog);
    if (!view || !view->selectionModel())
        return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList files;
    for (const QModelIndex& row : rows)
        if (!row.data(QFileSystemModel::FilePathRole).toString().isEmpty())
            files << row.data(QFileSystemModel::FilePathRole).toString();
    return files;
}

}  // namespace

TOpenPictureDialog::TOpenPictureDialog(QWidget* owner) : QObject(owner), owner_(owner) {
}

bool TOpenPictureDialog::Execute() {
    std::optional<std::vector<std::string>> chosen = chooser_ ? chooser_() : ShowFileDialog();
    if (!chosen || chosen->empty())
        return false;
    files_ = std::move(*chosen);
    fileName_ = files_.front();
    return true;
}

std::optional<std::vector<std::string>> TOpenPictureDialog::ShowFileDialog() {
    QFileDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
    // Qt's own dialog: the preview pane cannot be put into a desktop's native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile, not ExistingFile: a typed name is accepted even when no such file exists.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt offers several files only for existing ones (ExistingFiles), which refuses typed names;
    // so the views of AnyFile are opened to a wider selection instead.
    if (allowMultiSelect_)
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (!filter_.isEmpty())
        dialog.setNameFilter(filter_);

    auto* preview = new PicturePreview(&dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::ShowFile);
    // The dialog marks a file it completes from a typed name without making it current; the
    // name box follows both, so the preview follows the name box as well.
    if (auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(nameBox, &QLineEdit::textChanged, preview,
                         [&dialog, preview] { preview->ShowFile(dialog.selectedFiles().value(0)); });

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files = allowMultiSelect_ ? SelectedInViewOrder(dialog) : QStringList();
    // A typed name (or a single choice) is the dialog's own answer.
    if (files.size() < 2)
        files = dialog.selectedFiles().mid(0, allowMultiSelect_ ? -1 : 1);
    if (files.isEmpty())
        return std::nullopt;
    std::vector<std::string> chosen;
    for (const QString& file : files)
        chosen.push_back(PathFromText(file));
    return chosen;
}
