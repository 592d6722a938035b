// The open-picture dialog on Qt's own file dialog, with a preview pane.
#include "platform/qt/dialogs/OpenPictureDialog.h"

#include "platform/PlatformTexts.h"
#include "platform/qt/PathText.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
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

// The kind of an entry in the file list, in the program's words: Qt's Japanese texts leave a
// folder's kind in English.
class JapaneseKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QString::fromUtf8(kFolderKind);
        if (info.isFile() && !info.suffix().isEmpty())
            return QString::fromUtf8(kFileKind).arg(info.suffix());
        return QFileIconProvider::type(info);
    }
};

// The file list's columns, left to right, as Qt's file dialog has them.
enum Column { NameColumn, SizeColumn, KindColumn, DateColumn };
// The name column has room for about this many characters before it cuts a name.
constexpr int kNameCharacters = 32;

// The widest text each column of the detail view may show, for widths set before the folder is
// read: a name of kNameCharacters, the largest size under a unit, a folder's or a file's kind and
// the latest date and time of a day.
QString WidestSample(Column column, const QFontMetrics& metrics) {
    switch (column) {
    case NameColumn: return QString(kNameCharacters, QLatin1Char('n'));
    case SizeColumn: return QLocale::system().formattedDataSize(Q_INT64_C(1023) * 1024 - 1);
    case KindColumn: {
        const QString file = QString::fromUtf8(kFileKind).arg(QStringLiteral("jpeg"));
        const QString folder = QString::fromUtf8(kFolderKind);
        return metrics.horizontalAdvance(file) > metrics.horizontalAdvance(folder) ? file : folder;
    }
    case DateColumn:
        return QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    }
    return {};
}

// Sets the detail view's columns to their headings and widest entries; returns their sum, 0
// without a detail view.
int FitColumns(QTreeView& view) {
    QHeaderView* header = view.header();
    const QFontMetrics metrics(view.font());
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    const int padding =
        2 * view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2 * metrics.averageCharWidth();
    int columns = 0;
    for (const Column column : {NameColumn, SizeColumn, KindColumn, DateColumn}) {
        if (column >= header->count() || header->isSectionHidden(column))
            continue;
        const int entry = metrics.horizontalAdvance(WidestSample(column, metrics)) + padding +
                          (column == NameColumn ? icon + metrics.averageCharWidth() : 0);
        const int width = std::max(header->sectionSizeHint(column), entry);
        header->resizeSection(column, width);
        columns += width;
    }
    return columns;
}

// Grows the dialog, as it is first shown, by what its list's columns need beyond the room its
// first size leaves them beside the sidebar and the preview, within the screen. Only then are its
// parts laid out, and still before it reaches the screen.
class GrowForColumns : public QObject {
public:
    GrowForColumns(QFileDialog& dialog, QTreeView& view, int columns)
        : QObject(&dialog), dialog_(dialog), view_(view), columns_(columns) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_ || event->type() != QEvent::Show || done_)
            return false;
        done_ = true;
        const int list = view_.width() - 2 * view_.frameWidth() - view_.verticalScrollBar()->sizeHint().width();
        if (columns_ <= list)
            return false;
        const QScreen* screen = dialog_.screen() ? dialog_.screen() : QGuiApplication::primaryScreen();
        const int wanted = dialog_.width() + columns_ - list;
        const int widest = screen ? screen->availableGeometry().width() : wanted;
        dialog_.resize(std::min(wanted, widest), dialog_.height());
        return false;
    }

private:
    QFileDialog& dialog_;
    QTreeView& view_;
    const int columns_;
    bool done_ = false;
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
    // Outlives the dialog, which only borrows it.
    JapaneseKinds kinds;
    QFileDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
    // Qt's own dialog: the preview pane cannot be put into a desktop's native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&kinds);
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

    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        new GrowForColumns(dialog, *view, FitColumns(*view));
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
