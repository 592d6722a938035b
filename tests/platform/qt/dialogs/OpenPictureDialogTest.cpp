// The open-picture dialog as the user meets it: Qt's own file dialog with the bitmap filter, a
// preview of the selected picture, typed names taken as they are, and cancelling.
#include "platform/qt/dialogs/OpenPictureDialog.h"
#include "platform/qt/PathText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/ModalBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTreeView>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Runs `user` against the dialog once it is open, while `execute` waits for it.
bool WithDialog(TOpenPictureDialog& dialog, const std::function<void(QFileDialog&)>& user) {
    // Execute blocks until the dialog closes, so its result comes out through this captured
    // variable.
    bool chosen = false;
    WhenModalOpens<QFileDialog>(user, [&] { chosen = dialog.Execute(); });
    return chosen;
}

// Works through the widget that Qt's own dialog names "fileNameEdit", which a native dialog would
// not have. The return type has to be void, because QVERIFY leaves a function with a bare return.
void TypeName(QFileDialog& dialog, const QString& name) {
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameBox);
    nameBox->setFocus();
    // Whatever the dialog had put in the box goes first, or the typed characters would be added to
    // it.
    nameBox->clear();
    // One key event per character, with the character as its text (Japanese ones included).
    for (QChar character : name)
        QTest::sendKeyEvent(QTest::Click, nameBox, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Return in the name box accepts the dialog, which ends the Execute that WithDialog is waiting in.
// The folder has to be set before this call, since a bare name is taken relative to it.
void TypeNameAndAccept(QFileDialog& dialog, const QString& name) {
    TypeName(dialog, name);
    QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
}

// A text a Japanese user would read as English: letters, all of them ASCII, and not a name of
// the file system's. Numbers and units beside them ("12 KB") are no words.
bool ReadsAsEnglish(const QString& text) {
    // Stays false for an empty text or one made of digits and signs alone, so neither is reported
    // as English.
    bool letters = false;
    for (const QChar c : text) {
        // One character outside ASCII settles it: a mixed text such as "BMP ファイル" counts as
        // Japanese, whatever letters it also holds.
        if (c.unicode() > 0x7f)
            return false;
        letters = letters || c.isLetter();
    }
    // Two forms pass although they hold ASCII letters: a text that starts with a slash, and a
    // number followed by a unit. "12 KB" and "1.5 MiB" match and are let through, while "Date
    // Modified" does not match and is reported. Static, so the pattern is built once for the many
    // texts checked.
    static const QRegularExpression unitOrPath(QStringLiteral("^(/.*|[0-9.,]+ ?[KMGT]?i?B)$"));
    return letters && !unitOrPath.match(text).hasMatch();
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once per
// row.
class tst_OpenPictureDialog : public QObject {
    Q_OBJECT

private slots:
    void typedNamesAreTakenAsTheyAre_data();
    void typedNamesAreTakenAsTheyAre();
    void showsTheBitmapFilterAndAPreview();
    void cancelKeepsTheLastName();
    void severalFilesInTheOrderShown_data();
    void severalFilesInTheOrderShown();
    void oneFileAtATimeUnlessAllowed();
    void firstOpeningFitsItsColumnsInJapanese();
};

// Every row must be accepted alike. Of the four names only "pic.bmp" is on disk when the test
// runs, and "notes.txt" does not even match the filter, so neither existence nor the extension may
// decide.
void tst_OpenPictureDialog::typedNamesAreTakenAsTheyAre_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("existing bitmap") << "pic.bmp";
    QTest::newRow("no such file") << "ghost.bmp";
    QTest::newRow("not a bitmap") << "notes.txt";
    QTest::newRow("Japanese name") << "写真.bmp";
}

void tst_OpenPictureDialog::typedNamesAreTakenAsTheyAre() {
    QFETCH(QString, typed);
    TempDir dir;
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(dir.file("pic.bmp")), "BMP"));
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    dialog.SetFilter(QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"));
    const QString folder = QString::fromStdString(dir.str());
    const bool chosen = WithDialog(dialog, [&](QFileDialog& fileDialog) {
        // Set before typing, so that the bare name is resolved in the temporary folder and not in
        // whichever one the dialog opened with.
        fileDialog.setDirectory(folder);
        TypeNameAndAccept(fileDialog, typed);
    });
    QVERIFY(chosen);
    // The name must come back exactly as typed under the folder, with no extension added and
    // nothing replaced: "ghost.bmp" gives the folder, a slash and "ghost.bmp". PathFromText turns
    // the text into the same kind of path string that FileName returns.
    QCOMPARE(dialog.FileName(), PathFromText(folder + '/' + typed));
}

void tst_OpenPictureDialog::showsTheBitmapFilterAndAPreview() {
    TempDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = QString::fromStdString(dir.file("wide.bmp"));
    QVERIFY(picture.save(path, "BMP"));
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    dialog.SetFilter(QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"));

    QStringList filters;
    // These start at values the checks below reject (Directory, native, an empty text, an invalid
    // size), so a callback that never ran or found no preview cannot pass.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    bool native = true;
    QString sizeShown;
    QSize previewSize;
    const bool chosen = WithDialog(dialog, [&](QFileDialog& fileDialog) {
        filters = fileDialog.nameFilters();
        mode = fileDialog.fileMode();
        native = !fileDialog.testOption(QFileDialog::DontUseNativeDialog);
        fileDialog.setDirectory(QString::fromStdString(dir.str()));
        // Typed but not accepted: naming the file is enough to bring up its preview, which is read
        // while the dialog is still open.
        TypeName(fileDialog, QStringLiteral("wide.bmp"));
        auto* preview = fileDialog.findChild<QWidget*>(QStringLiteral("PicturePreview"));
        auto* shown = fileDialog.findChild<QLabel*>(QStringLiteral("PreviewPicture"));
        if (preview && shown) {
            // The size caption is found as the label in the preview that has a text and is not the
            // picture itself. If several had one, the last would win, so a further text label in
            // the preview would disturb this test.
            for (auto* label : preview->findChildren<QLabel*>())
                if (label != shown && !label->text().isEmpty())
                    sizeShown = label->text();
            // The picture is 40 by 20 and the pixmap must be as well: a small picture is shown at
            // its own size, not enlarged to fill the preview.
            previewSize = shown->pixmap().size();
        }
        // Ends Execute with false. The values were copied to locals first, because the checks run
        // after the dialog has closed.
        fileDialog.reject();
    });
    QVERIFY(!chosen);
    QCOMPARE(filters, QStringList{"ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"});
    // AnyFile is the mode in which Qt accepts a name that does not exist, which the typed-names
    // test relies on.
    QCOMPARE(mode, QFileDialog::AnyFile);
    QVERIFY(!native);
    QCOMPARE(sizeShown, QStringLiteral("(40 x 20)"));
    QCOMPARE(previewSize, QSize(40, 20));
}

void tst_OpenPictureDialog::cancelKeepsTheLastName() {
    TempDir dir;
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    // The first round is accepted and gives the dialog object a name to keep; the file itself need
    // not exist.
    QVERIFY(WithDialog(dialog, [&](QFileDialog& fileDialog) {
        fileDialog.setDirectory(QString::fromStdString(dir.str()));
        TypeNameAndAccept(fileDialog, QStringLiteral("first.bmp"));
    }));
    const std::string first = dialog.FileName();
    // The same object is opened again and rejected, so Execute must return false and leave the
    // earlier result alone.
    QVERIFY(!WithDialog(dialog, [](QFileDialog& fileDialog) { fileDialog.reject(); }));
    QCOMPARE(dialog.FileName(), first);
}

// "how" picks the branch of clicks and keys in the test, and "chosen" lists the names expected
// back in the order of the list, not the order of the clicks. In the second row c.bmp is clicked
// before a.bmp, yet a.bmp comes first.
void tst_OpenPictureDialog::severalFilesInTheOrderShown_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("Ctrl+A") << "ctrl+a" << QStringList{"a.bmp", "b.bmp", "c.bmp", "写真.bmp"};
    QTest::newRow("Ctrl+click, last first") << "ctrl+click" << QStringList{"a.bmp", "c.bmp"};
    QTest::newRow("Shift+click") << "shift+click" << QStringList{"b.bmp", "c.bmp", "写真.bmp"};
}

// Bitmaps and a text file that the filter hides; the user selects in the file list and presses
// the dialog's accept button.
void tst_OpenPictureDialog::severalFilesInTheOrderShown() {
    QFETCH(QString, how);
    QFETCH(QStringList, chosen);
    TempDir dir;
    // Created out of order, so that a result in creation order would differ from the sorted one
    // the list shows.
    for (const char* name : {"c.bmp", "a.bmp", "写真.bmp", "b.bmp"})
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(dir.file(name)), "BMP"));
    std::ofstream(dir.file("notes.txt")) << "text";
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    dialog.SetFilter(QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"));
    dialog.SetAllowMultiSelect(true);
    const QString folder = QString::fromStdString(dir.str());
    const bool accepted = WithDialog(dialog, [&](QFileDialog& fileDialog) {
        fileDialog.setDirectory(folder);
        auto* view = fileDialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read, and sorted, in the background: the rows are clicked once in place.
        auto shown = [&] {
            // Reads the rows under the current root anew at each call, so it follows the model
            // while the folder is still loading.
            QStringList names;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            return names;
        };
        // Retries while the event loop runs, until the list matches or the time is up. An exact
        // match also shows that notes.txt is filtered out, and it makes the row numbers below
        // reliable: 0 is a.bmp, 3 is 写真.bmp.
        QTRY_COMPARE(shown(), (QStringList{"a.bmp", "b.bmp", "c.bmp", "写真.bmp"}));
        view->setFocus();
        auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            // visualRect gives viewport coordinates, so the click has to go to the viewport and
            // not to the view around it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
        };
        if (how == "ctrl+a") {
            click(0, Qt::NoModifier);
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        } else if (how == "ctrl+click") {
            // A plain click selects c.bmp alone, then the Ctrl click adds a.bmp to it.
            click(2, Qt::NoModifier);
            click(0, Qt::ControlModifier);
        } else {
            // The plain click on row 1 sets the anchor and the Shift click on row 3 extends to it,
            // which selects rows 1, 2 and 3: b.bmp, c.bmp and 写真.bmp.
            click(1, Qt::NoModifier);
            click(3, Qt::ShiftModifier);
        }
        auto* buttons = fileDialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        QVERIFY(open && open->isEnabled());
        open->click();
    });
    QVERIFY(accepted);
    std::vector<std::string> expected;
    for (const QString& name : chosen)
        expected.push_back(PathFromText(folder + '/' + name));
    QCOMPARE(dialog.Files(), expected);
    // With several files chosen, FileName stands for the first of Files. Each row expects at least
    // two names, so front() has something to return.
    QCOMPARE(dialog.FileName(), expected.front());
}

// The dialog the program's other users get stays as it was: one file.
void tst_OpenPictureDialog::oneFileAtATimeUnlessAllowed() {
    TempDir dir;
    for (const char* name : {"a.bmp", "b.bmp"})
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(dir.file(name)), "BMP"));
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    QVERIFY(!dialog.AllowMultiSelect());
    // Starts at the mode the check must not find, so the value has to come from the open dialog.
    QAbstractItemView::SelectionMode mode = QAbstractItemView::ExtendedSelection;
    QVERIFY(WithDialog(dialog, [&](QFileDialog& fileDialog) {
        mode = fileDialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))->selectionMode();
        fileDialog.setDirectory(QString::fromStdString(dir.str()));
        TypeNameAndAccept(fileDialog, QStringLiteral("b.bmp"));
    }));
    QCOMPARE(mode, QAbstractItemView::SingleSelection);
    // Files also works for a single choice and then holds just that one path.
    QCOMPARE(dialog.Files(), std::vector<std::string>{dir.file("b.bmp")});
}

// As the program opens it, with Qt's Japanese texts: at its first size, every column of the file
// list shows its heading and the longest of its entries whole beside the preview, and no word
// in it is English.
void tst_OpenPictureDialog::firstOpeningFitsItsColumnsInJapanese() {
    QTranslator qtTexts;
    QVERIFY(qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Installed before the dialog is made, so that its texts are looked up in Japanese from the
    // start.
    QCoreApplication::installTranslator(&qtTexts);
    TempDir dir;
    // A folder and a picture, both with long names, make the name column ask for real width and
    // give the type column two different entries to translate.
    std::filesystem::create_directory(dir.path() / "scans of the year");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(QString::fromStdString(dir.file("a picture with a long name.bmp")), "BMP"));
    QWidget owner;
    TOpenPictureDialog dialog(&owner);
    dialog.SetFilter(QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"));

    // Findings are collected and judged after the dialog has closed, so a failure names every
    // English text and every cut column at once.
    QStringList english;
    QStringList cut;
    int rows = 0;
    WithDialog(dialog, [&](QFileDialog& fileDialog) {
        auto* view = fileDialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        fileDialog.setDirectory(QString::fromStdString(dir.str()));
        const QModelIndex root = view->rootIndex();
        // The folder loads in the background, so the widths are measured only when both entries
        // are there.
        QTRY_COMPARE(view->model()->rowCount(root), 2);
        rows = view->model()->rowCount(root);
        QHeaderView* header = view->header();
        int used = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString heading = view->model()->headerData(column, Qt::Horizontal).toString();
            if (ReadsAsEnglish(heading))
                english << heading;
            // The width a column needs is the larger of its heading's hint and the hints of its
            // cells: a heading of 60 over cells of 90 and 140 needs 140.
            int needed = header->sectionSizeHint(column);
            for (int row = 0; row < rows; ++row) {
                const QModelIndex cell = view->model()->index(row, column, root);
                const QString text = cell.data().toString();
                // Only column 2, the type in Qt's file model, is checked for language. The names
                // in column 0 are this test's own ASCII ones and would be reported wrongly.
                if (column == 2 && ReadsAsEnglish(text))
                    english << text;
                needed = std::max(needed, view->sizeHintForIndex(cell).width());
            }
            if (header->sectionSize(column) < needed)
                cut << QStringLiteral("%1: %2 < %3").arg(heading).arg(header->sectionSize(column)).arg(needed);
            used += header->sectionSize(column);
        }
        // Each column may be wide enough while together they run past the visible list, so the sum
        // is held against the viewport too.
        if (used > view->viewport()->width())
            cut << QStringLiteral("columns %1 > list %2").arg(used).arg(view->viewport()->width());
        for (const QWidget* widget : fileDialog.findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            if (auto* label = qobject_cast<const QLabel*>(widget); label && ReadsAsEnglish(label->text()))
                english << label->text();
            if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && ReadsAsEnglish(button->text()))
                english << button->text();
            if (!widget->toolTip().isEmpty() && ReadsAsEnglish(widget->toolTip()))
                english << widget->toolTip();
        }
        fileDialog.reject();
    });
    // Removed before the checks, because a failing check leaves the test at once.
    QCoreApplication::removeTranslator(&qtTexts);
    // Guards the two checks below: had the callback stopped early, both lists would be empty and
    // would pass without anything having been measured.
    QCOMPARE(rows, 2);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// On the offscreen platform, a screen of 1280 x 1024 as a desktop's smallest in use today, not
// the platform's 800 x 600, so that the dialog has the room a user's screen gives it.
int main(int argc, char** argv) {
    // Declared before the application, so the folder and the configuration in it are removed only
    // after the application is gone.
    QTemporaryDir screens;
    // Only the bare value is replaced; a platform string that already carries options of its own
    // is left alone.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.isValid()) {
        const QString config = screens.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        // Has to be set before QApplication is constructed, since that is when Qt picks the
        // platform and reads its options.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    tst_OpenPictureDialog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "OpenPictureDialogTest.moc"
