// The main window on the offscreen platform: its controls as stored, the command states, adding
// and deleting entries, and every road of a batch, with messages recorded instead of shown.
#include "app/BatchProgress.h"
#include "app/Main.h"
#include "app/WindowBatch.h"
#include "convert/SingleConversion.h"
#include "platform/qt/ApplicationWindow.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/OpenPictureDialog.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Texts the recorded messages must match character for character, half-width kana and full stops
// included. A change of wording in the window must be made here as well, or the comparisons in the
// batch tests fail.
const QString kNoFiles = QStringLiteral("変換するﾌｧｲﾙを指定して下さい。");
const QString kNoDestination = QStringLiteral("保存先を指定して下さい。");
const QString kSomeRefused = QStringLiteral("変換できないﾌｧｲﾙが存在しました。ｴﾗｰﾘｽﾄを参照して下さい。");
const QString kAllDone = QStringLiteral("処理は正常に終了しました。");
// A batch goes on past a missing file, and says so.
const QString kMissing = QStringLiteral("ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。");
// These four texts serve two places: the box shown while the batch runs puts the path on the line
// below (ErrorAbout), while a summary detail puts the path in front (Detail). kIncomplete and
// kProfileLinked appear only as details, because those files are converted and raise no box.
const QString kOnlyBitmaps = QStringLiteral("Bmp形式しか、サポートしていません。");
const QString kIsFolder = QStringLiteral("ﾌｫﾙﾀﾞです。ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙではありません。");
const QString kIncomplete = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟのﾃﾞｰﾀが途中で終わっています。足りない部分は黒で埋めました。");
const QString kProfileLinked =
    QStringLiteral("ｶﾗｰﾌﾟﾛﾌｧｲﾙは別のﾌｧｲﾙにあるとされていますが、そのﾌｧｲﾙは開かず、ﾌﾟﾛﾌｧｲﾙは埋め込みませんでした。");
// The %1 is filled with the number of JPEGs the cancel test finds in the destination, so the
// message is checked against the folder and not against a fixed number.
const QString kCancelled = QStringLiteral("処理を中止しました。%1 個のﾌｧｲﾙを変換し、残りは変換していません。");

// A path as the window shows it.
std::string Shown(const std::string& path) {
    // ErrorAbout takes its path as text to show and does not convert it, so tests with real paths
    // pass them through here first. Detail converts on its own and gets the raw path.
    return PathDisplayText(path).toStdString();
}

// A line of a summary's details.
QString Detail(const std::string& path, const QString& reason) {
    return PathDisplayText(path) + QStringLiteral(": ") + reason;
}
// The counts under a batch's headline, one line each, each file in one of them and the empty
// ones left out: converted under its own name, under another, kept, replacing, failed.
QStringList Counts(int converted, int renamed, int skipped, int replaced, int failed) {
    // Rows come out in the fixed order of the table below, with zero counts left out. Counts(1, 1,
    // 0, 2, 1) gives four rows: 変換 1 個, 名前を変えて保存 1 個, 上書き 2 個, 失敗 1 個.
    QStringList rows;
    const std::pair<const char*, int> counts[] = {
        {"変換", converted}, {"名前を変えて保存", renamed}, {"ｽｷｯﾌﾟ", skipped}, {"上書き", replaced}, {"失敗", failed}};
    for (const auto& [what, number] : counts)
        if (number > 0)
            rows << QStringLiteral("%1 %2 個").arg(QString::fromUtf8(what)).arg(number);
    return rows;
}

// The JPEG files in `folder`, by name, and no other entry (a hidden temporary file would show).
QStringList Outputs(const std::string& folder) {
    // Every entry of the folder is returned, whatever its ending, so a stray file makes a
    // comparison with the expected names fail. Callers rely on the names coming sorted.
    QStringList names;
    for (const std::string& name : FolderEntries(folder))
        names << QString::fromStdString(name);
    return names;
}

// A 24-bit bitmap of one colour, written by Qt's own BMP writer.
void WriteBitmap(const std::string& path, int width, int height, QColor colour) {
    // A failed QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test runs on and may then fail again for want of the file.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(QString::fromStdString(path), "BMP"));
}

QSize JpegSize(const std::string& path) {
    // The format is forced to JPEG, so a file that only bears the ending .jpg does not load. A
    // file that is absent or unreadable gives the invalid size -1x-1, which equals no size a table
    // asks for.
    QImage image;
    return image.load(QString::fromStdString(path), "JPEG") ? image.size() : QSize();
}

// The messages in the order shown, each as its kind and text: "error: ...", "info: ...",
// "report: ..." (the kind fixes the caption).
QStringList Texts(const RecordedMessages& recorded) {
    QStringList seen;
    for (const RecordedMessage& message : recorded.messages()) {
        // Error, Information and Question are named; whatever kind is left falls through to
        // "report: ". An unexpected kind therefore shows up as a differing prefix and does not
        // pass unnoticed.
        const char* kind = message.kind == MessageKind::Error         ? "error: "
                           : message.kind == MessageKind::Information ? "info: "
                           : message.kind == MessageKind::Question    ? "question: "
                                                                      : "report: ";
        seen << QString::fromLatin1(kind) + message.text;
    }
    return seen;
}
QString Error(const QString& text) {
    return QStringLiteral("error: ") + text;
}
// A message about one file: the text, and the file's path on the line below.
QString ErrorAbout(const QString& text, const std::string& path) {
    // The path is used as given. In the table of batches it still holds the "<dir>" mark at this
    // point, which the test replaces later with the display text of its real folder.
    return Error(text + QStringLiteral("\n") + QString::fromStdString(path));
}
QString Info(const QString& text) {
    return QStringLiteral("info: ") + text;
}
QString CreateQuestion(const std::string& folder) {
    // A folder name made of blanks is kept as it is, so CreateQuestion("   ") expects those three
    // blanks inside the sentence.
    return QStringLiteral("question: 保存先のﾌｫﾙﾀﾞ %1 がありません。\nﾌｫﾙﾀﾞを作成して変換しますか?")
        .arg(PathDisplayText(folder));
}
// `existing` counts files of the destination that stand in the way of the batch, not the files
// listed.
QString Question(int existing) {
    return QStringLiteral(
               "question: 保存先に同じ名前のﾌｧｲﾙが %1 個あります。上書きするか、ｽｷｯﾌﾟして残すかを選んで下さい。")
        .arg(existing);
}

// One window with its messages recorded and its open dialog answered by the test.
struct Window : MainWindowSession {
    // The base class is fully constructed before this initializer runs, so StartShown works on a
    // ready session. The reference is valid only as long as the session keeps its form; a test
    // must not use it after the form is destroyed.
    TMainForm& form = StartShown();

    // The user picks `path` in the open dialog of "追加".
    void Add(const std::string& path) {
        // The answer is a list of names, here with one entry, and must be set before the click
        // because the dialog is answered within it. An unset answer stands for a dialog the user
        // cancelled.
        dialogAnswer = std::vector<std::string>{path};
        form.AddButton->click();
    }

    void SetDestination(const std::string& folder) { form.QHistoryCombo->setEditText(PathDisplayText(folder)); }

    // The old messages are dropped first, so what a test reads afterwards belongs to this batch.
    // Answers and the onMessage hook set beforehand stay in force. The batch has ended when
    // click() returns, which is why callers check results at once without waiting.
    void Convert() {
        messages.clear();
        form.ChangeButton->click();
    }

    // Clicks row `row` of the list, with Ctrl held when `adding`.
    void ClickRow(int row, bool adding) {
        // The row must exist and be in view: item(row) is used unchecked, and the rectangle is in
        // the viewport's coordinates, where the click is sent. A plain click makes the row the
        // whole selection; with Ctrl it toggles that row and leaves the others as they were.
        QListWidget* list = form.FileListBoxScroll;
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, adding ? Qt::ControlModifier : Qt::NoModifier,
                          rect.center());
    }
};

}  // namespace

// Holds no fields and has no init or cleanup slot. The tests build their own windows and temporary
// folders, so they can run singly and in any order. A slot whose name ends in _data fills the
// table for the slot of the same name, which Qt Test then runs once per row.
class tst_MainForm : public QObject {
    Q_OBJECT

private slots:
    void controlsSitWhereStored_data();
    void controlsSitWhereStored();
    void windowAsStored();
    void tabOrderFollowsStoredOrder();
    void commandsFollowTheList();
    void addTakesTheDialogsNameUnchanged_data();
    void addTakesTheDialogsNameUnchanged();
    void cancelledDialogChangesNothing();
    void deleteRemovesEverySelectedEntry_data();
    void deleteRemovesEverySelectedEntry();
    void popupMenuOffersDeleteAndAdd();
    void trackBarLabelFollowsEveryStep();
    void exitAndCloseBoxBothCloseTheWindow();

    void batchRefusesEmptyListOrDestination();
    void batchEndsAsExpected_data();
    void batchEndsAsExpected();
    void batchReportsRefusedFilesAsTheyComeAndListsThem();
    void batchSummaryOffersTheDestinationFolder();
    void batchShowsProgressOnlyWhenItTakesAWhile();
    void batchCancelStopsBeforeTheRest();
    void closeDuringABatchCancelsItThenCloses();
    void batchQualityReachesTheConversion_data();
    void batchQualityReachesTheConversion();
};

// Geometry is x, y, width, height within the window. The values of a row must follow the columns
// in order and type, since Qt Test checks the types as the rows are filled. The text column stays
// empty for controls that are neither labels nor buttons, and is not compared for them.
void tst_MainForm::controlsSitWhereStored_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    // Labels size themselves to their text, so only their place is fixed (width -1).
    QTest::newRow("Label5") << "Label5" << QRect(7, 4, -1, 12) << "Bmp指定先" << true;
    QTest::newRow("FileListBoxScroll") << "FileListBoxScroll" << QRect(6, 20, 323, 97) << "" << true;
    QTest::newRow("Label4") << "Label4" << QRect(7, 125, -1, 12) << "保存先" << true;
    QTest::newRow("QHistoryCombo") << "QHistoryCombo" << QRect(8, 139, 297, 20) << "" << true;
    QTest::newRow("SaveButton") << "SaveButton" << QRect(309, 138, 20, 23) << "..." << true;
    QTest::newRow("TrackBar") << "TrackBar" << QRect(0, 172, 258, 32) << "" << true;
    QTest::newRow("Label3") << "Label3" << QRect(264, 177, -1, 12) << "Jpeg圧縮率" << true;
    QTest::newRow("TrackBarPositionLabel") << "TrackBarPositionLabel" << QRect(284, 193, -1, 12) << "80" << true;
    QTest::newRow("Label2") << "Label2" << QRect(300, 193, -1, 12) << "%" << true;
    // With nothing listed, converting and deleting have nothing to work on, so these two commands
    // start disabled while adding and leaving are open from the start.
    QTest::newRow("ChangeButton") << "ChangeButton" << QRect(89, 210, 55, 41) << "変換" << false;
    QTest::newRow("AddButton") << "AddButton" << QRect(152, 210, 55, 41) << "追加" << true;
    QTest::newRow("DeleteButton") << "DeleteButton" << QRect(213, 210, 55, 41) << "削除" << false;
    QTest::newRow("ExitButton") << "ExitButton" << QRect(273, 210, 55, 41) << "終了" << true;
}

void tst_MainForm::controlsSitWhereStored() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Window window;
    // Found by object name, not through the form's members, so the names given to the controls are
    // checked along with their places.
    auto* control = window.form.findChild<QWidget*>(name);
    QVERIFY(control);
    // Geometry is relative to the parent widget. Without this check a control inside some inner
    // panel could have the right numbers and still sit elsewhere in the window.
    QCOMPARE(control->parentWidget(), &window.form);
    const QRect actual = control->geometry();
    QCOMPARE(actual.topLeft(), geometry.topLeft());
    QCOMPARE(actual.height(), geometry.height());
    // A label is as wide as its text in the font in use, which differs between machines, so its
    // width is measured here and the -1 of the table is never compared.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(actual.width(), label->fontMetrics().horizontalAdvance(text));
    } else {
        QCOMPARE(actual.width(), geometry.width());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    QCOMPARE(control->isEnabled(), enabled);
}

void tst_MainForm::windowAsStored() {
    Window window;
    TMainForm& form = window.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Pictovert - Ver0.06"));
    // Size, minimum and maximum being equal is what keeps the user from resizing the window; the
    // absent maximize button goes with it.
    QCOMPARE(form.size(), QSize(336, 254));
    QCOMPARE(form.minimumSize(), QSize(336, 254));
    QCOMPARE(form.maximumSize(), QSize(336, 254));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(16, 16)));

    // A Japanese proportional gothic answers the request, at 12 pixels; the list's rows keep their
    // 12 pixels with that font made as small as its glyphs need to fit them (WindowInputTest).
    const QFontInfo font(form.FileListBoxScroll->font());
    // QFont::family gives the name that was asked for, and QFontInfo the font that was found for
    // it. The form is checked for the request, the list for the font that answers, which must be
    // one of the families below and therefore be installed on the machine.
    QCOMPARE(form.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(QFontInfo(form.font()).pixelSize(), 12);
    QVERIFY(font.pixelSize() <= 12);
    QVERIFY2(QStringList({"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic", "IPAGothic"})
                 .contains(font.family()),
             qPrintable(font.family()));

    QCOMPARE(form.FileListBoxScroll->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.FileListBoxScroll->count(), 0);
    QVERIFY(form.QHistoryCombo->isEditable());
    QCOMPARE(form.QHistoryCombo->currentText(), QString());
    // The destination box is the history combo box with the window's settings for it.
    QCOMPARE(form.QHistoryCombo->metaObject()->className(), "QHistoryCombo");
    // Read by name through Qt's property system, so the settings must be declared as properties
    // under exactly these names. An undeclared MaxCount would read as 0 here, not 5.
    QCOMPARE(form.QHistoryCombo->property("MaxCount").toInt(), 5);
    QCOMPARE(form.QHistoryCombo->property("FileCheck").toBool(), false);
    QCOMPARE(form.QHistoryCombo->property("AutoComplete").toBool(), false);
    QCOMPARE(form.QHistoryCombo->property("ItemHeight").toInt(), 12);
    QCOMPARE(form.QHistoryCombo->property("Section").toString(), QStringLiteral("HistoryCombo"));
    QCOMPARE(form.QHistoryCombo->property("Entry").toString(), QStringLiteral("HistoryFile"));

    QSlider* track = form.TrackBar;
    QCOMPARE(track->orientation(), Qt::Horizontal);
    QCOMPARE(track->minimum(), 1);
    QCOMPARE(track->maximum(), 100);
    QCOMPARE(track->value(), 80);
    QCOMPARE(track->tickInterval(), 10);
    QCOMPARE(track->tickPosition(), QSlider::TicksBelow);
    // The expected numbers in trackBarLabelFollowsEveryStep rest on these two steps: an arrow key
    // moves by 1, a page key by 2.
    QCOMPARE(track->singleStep(), 1);
    QCOMPARE(track->pageStep(), 2);

    // Pictures above the captions, at their sizes; "追加" has a disabled look of its own.
    const std::pair<QToolButton*, int> pictures[] = {
        {form.ChangeButton, 20}, {form.AddButton, 20}, {form.DeleteButton, 17}, {form.ExitButton, 20}};
    // Three pictures are 20 pixels square and the one for deleting is 17, so the icon size is set
    // for each button. Asking for a pixmap at that size shows that a picture is really there.
    for (auto [button, side] : pictures) {
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(side, side));
        QVERIFY(!button->icon().pixmap(side, side).isNull());
    }
    const QImage addNormal = form.AddButton->icon().pixmap(20, 20, QIcon::Normal).toImage();
    const QImage addDisabled = form.AddButton->icon().pixmap(20, 20, QIcon::Disabled).toImage();
    QVERIFY(addNormal != addDisabled);

    QCOMPARE(form.OpenPictureDialog->Filter(), QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"));
}

void tst_MainForm::tabOrderFollowsStoredOrder() {
    Window window;
    const QStringList expected = {"FileListBoxScroll", "QHistoryCombo", "SaveButton",   "TrackBar",
                                  "ChangeButton",      "AddButton",     "DeleteButton", "ExitButton"};
    QStringList order;
    QWidget* widget = window.form.FileListBoxScroll;
    // The focus chain is a ring through the window's widgets, including labels and the inner parts
    // of the list and the combo box. Names that are not expected are passed over, a name is noted
    // once, and the walk ends on coming back to the list where it began.
    do {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != window.form.FileListBoxScroll);
    QCOMPARE(order, expected);
    // Labels are part of the ring as well, so it is their focus policy that keeps the Tab key from
    // stopping at them.
    for (const char* name : {"Label2", "Label3", "Label4", "Label5", "TrackBarPositionLabel"})
        QCOMPARE(window.form.findChild<QWidget*>(name)->focusPolicy(), Qt::NoFocus);
}

void tst_MainForm::commandsFollowTheList() {
    Window window;
    TMainForm& form = window.form;
    QVERIFY(!window.AnyCommandEnabled());
    for (QWidget* always : std::initializer_list<QWidget*>{form.AddButton, form.ExitButton, form.SaveButton})
        QVERIFY(always->isEnabled());
    QVERIFY(form.PopBmpAdd->isEnabled());

    // Neither path exists. Adding looks at no file, so the entry is taken, the commands wake up
    // and no message appears; the file is checked when a batch reaches it.
    window.Add("/nowhere/a.bmp");
    QVERIFY(window.CommandsEnabled());
    window.Add("/nowhere/b.bmp");
    QVERIFY(window.CommandsEnabled());

    // Two entries are deleted one at a time. After the first, one entry is left and the commands
    // must stay enabled; it moves up to row 0, hence the same row is clicked again. Only the empty
    // list turns the commands off.
    window.ClickRow(0, false);
    form.DeleteButton->click();
    QVERIFY(window.CommandsEnabled());
    window.ClickRow(0, false);
    form.DeleteButton->click();
    QCOMPARE(form.FileListBoxScroll->count(), 0);
    QVERIFY(!window.AnyCommandEnabled());
    QVERIFY(form.AddButton->isEnabled() && form.PopBmpAdd->isEnabled());
    QVERIFY(window.messages.messages().empty());
}

void tst_MainForm::addTakesTheDialogsNameUnchanged_data() {
    // The column holds bytes, not QString, because a name that is not UTF-8 would not survive the
    // way through QString and back.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("existing bitmap") << QByteArray("HERE/pic.bmp");
    QTest::newRow("no such file") << QByteArray("/no/such/folder/ghost.bmp");
    QTest::newRow("not a bitmap name") << QByteArray("HERE/notes.txt");
    QTest::newRow("name that is not UTF-8") << QByteArray("HERE/\x83\x5c\x83\x74\x83\x67.bmp");
}

void tst_MainForm::addTakesTheDialogsNameUnchanged() {
    QFETCH(QByteArray, name);
    TempDir dir;
    WriteBitmap(dir.file("pic.bmp"), 2, 2, Qt::red);
    // HERE stands for the test's folder, which is not known when the table is filled. replace()
    // changes the fetched copy in place and leaves names without the mark untouched.
    const std::string path = name.replace("HERE", QByteArray::fromStdString(dir.str())).toStdString();
    Window window;
    // Adding the same path twice must give two entries: the list does not drop duplicates.
    window.Add(path);
    window.Add(path);
    // The entries must give back the exact bytes of the path, while the row shows its display
    // text. For a name that is not UTF-8 the two differ, so the path cannot be read back from the
    // row's text.
    QCOMPARE(Printable(window.Entries()), Printable({path, path}));
    QCOMPARE(window.form.FileListBoxScroll->item(0)->text(), PathDisplayText(path));
    QVERIFY(window.messages.messages().empty());
}

void tst_MainForm::cancelledDialogChangesNothing() {
    Window window;
    window.Add("/nowhere/a.bmp");
    // With no answer set the dialog counts as cancelled. The three runs are the one inside Add,
    // the button and the menu entry; the last two must open the dialog and leave the list as it
    // was.
    window.dialogAnswer.reset();
    window.form.AddButton->click();
    window.form.PopBmpAdd->trigger();
    QCOMPARE(window.dialogRuns, 3);
    QCOMPARE(Printable(window.Entries()), Printable({"/nowhere/a.bmp"}));
    QVERIFY(window.CommandsEnabled());
}

void tst_MainForm::deleteRemovesEverySelectedEntry_data() {
    // Clicks are rows counted from 0, while the entries are named from 1. Clicks 1, 2 and 4 select
    // the entries 2, 3 and 5, leaving 1 and 4. Neighbouring rows matter: a deletion that walks
    // forward over shifting rows would miss the second of them.
    QTest::addColumn<QList<int>>("clicks");  // first a plain click, then Ctrl+clicks
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("2, 3 and 5 of 5") << QList<int>{1, 2, 4} << QStringList{"1", "4"};
    QTest::newRow("first and last") << QList<int>{0, 4} << QStringList{"2", "3", "4"};
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QStringList{};
    // The second click is made with Ctrl and takes row 2 out of the selection again. Deleting with
    // nothing selected must leave all five entries.
    QTest::newRow("one selected, then unselected") << QList<int>{2, 2} << QStringList{"1", "2", "3", "4", "5"};
}

void tst_MainForm::deleteRemovesEverySelectedEntry() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, remaining);
    // Button and menu entry are two roads to the same deletion, each tried on a new window so that
    // neither starts from what the other left.
    for (bool fromMenu : {false, true}) {
        Window window;
        for (const char* name : {"1", "2", "3", "4", "5"})
            window.Add(name);
        // The first click is plain and sets the selection; the later ones hold Ctrl and change it
        // row by row.
        for (qsizetype i = 0; i < clicks.size(); ++i)
            window.ClickRow(clicks[i], i > 0);
        if (fromMenu)
            window.form.PopDelete->trigger();
        else
            window.form.DeleteButton->click();
        std::vector<std::string> expected;
        for (const QString& name : remaining)
            expected.push_back(name.toStdString());
        QCOMPARE(Printable(window.Entries()), Printable(expected));
        // Checked from both sides: with entries left the commands are on, and with none left not a
        // single one may remain enabled.
        QCOMPARE(window.CommandsEnabled(), !remaining.isEmpty());
        QCOMPARE(window.AnyCommandEnabled(), !remaining.isEmpty());
    }
}

void tst_MainForm::popupMenuOffersDeleteAndAdd() {
    Window window;
    QMenu* menu = window.form.PopupMenu;
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0], window.form.PopDelete);
    QCOMPARE(menu->actions()[1], window.form.PopBmpAdd);
    QCOMPARE(window.form.PopDelete->text(), QStringLiteral("削除"));
    QCOMPARE(window.form.PopBmpAdd->text(), QStringLiteral("Bmp追加"));

    QWidget* viewport = window.form.FileListBoxScroll->viewport();
    // The event goes to the viewport, as a real right click on the rows does, with the position in
    // both local and global coordinates. sendEvent returns when the handlers have run, so a menu
    // opened by a blocking call would hold the test here; it must pop up and return.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &rightClick);
    QTRY_VERIFY(menu->isVisible());
    menu->close();

    window.dialogAnswer = std::vector<std::string>{"/nowhere/a.bmp"};
    window.form.PopBmpAdd->trigger();
    QCOMPARE(Printable(window.Entries()), Printable({"/nowhere/a.bmp"}));
}

void tst_MainForm::trackBarLabelFollowsEveryStep() {
    Window window;
    QSlider* track = window.form.TrackBar;
    QLabel* label = window.form.TrackBarPositionLabel;
    // Keys reach the slider as they would from the user, so it is given the focus first.
    track->setFocus();
    // Counted on from the starting value 80: right 81, page up 83, left 82, page down 80. Home and
    // End then go to the ends of the range, 1 and 100, which cover the narrowest and the widest
    // number.
    const std::pair<Qt::Key, QString> steps[] = {{Qt::Key_Right, "81"}, {Qt::Key_PageUp, "83"},
                                                 {Qt::Key_Left, "82"},  {Qt::Key_PageDown, "80"},
                                                 {Qt::Key_Home, "1"},   {Qt::Key_End, "100"}};
    for (auto [key, shown] : steps) {
        QTest::keyClick(track, key);
        QCOMPARE(label->text(), shown);
        // The label must change its width with its text. It starts at x 284 and the "%" at 300, so
        // the check below leaves 16 pixels for the number, and 100 has to fit in them.
        QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(shown));
        // The number never runs into the "%" beside it.
        QVERIFY2(label->geometry().right() < window.form.Label2->x(), qPrintable(shown));
    }
}

void tst_MainForm::exitAndCloseBoxBothCloseTheWindow() {
    // A separate window for each way, since the first one is closed afterwards. Both ways must
    // close without a message.
    for (bool closeBox : {false, true}) {
        Window window;
        QVERIFY(window.form.isVisible());
        if (closeBox)
            window.form.close();
        else
            window.form.ExitButton->click();
        QVERIFY(!window.form.isVisible());
        QVERIFY(window.messages.messages().empty());
    }
}

void tst_MainForm::batchRefusesEmptyListOrDestination() {
    TempDir dir;
    WriteBitmap(dir.file("a.bmp"), 3, 3, Qt::blue);
    Window window;
    // Named but never written, so the first batch ends with exactly one refusal, and its path in
    // the error list marks whether a later refused batch touched that list.
    const std::string missing = dir.file("gone.bmp");

    // A batch with a refusal leaves a list of errors that the refused batches below must keep.
    window.Add(missing);
    window.SetDestination(dir.str());
    window.Convert();
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable({missing}));

    // The list still has its entry here, so the missing destination alone stops the batch. No box
    // about the missing file follows: the destination is checked before any file is looked at.
    window.SetDestination("");
    window.Convert();
    QCOMPARE(Texts(window.messages), QStringList({Error(kNoDestination)}));
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable({missing}));

    window.ClickRow(0, false);
    window.form.DeleteButton->click();
    // With the list empty, the message about the files must come whether or not there is a
    // destination. The round with an empty one fixes the order: the list is checked first, and
    // only one message is shown.
    for (const std::string& destination : {std::string(), dir.str()}) {
        window.SetDestination(destination);
        window.messages.clear();
        // The button is disabled now; the handler refuses on its own all the same.
        window.form.ChangeButtonClick(window.form.ChangeButton);
        QCOMPARE(Texts(window.messages), QStringList({Error(kNoFiles)}));
        QCOMPARE(Printable(window.form.ErrorListPaths()), Printable({missing}));
    }

    // Blanks are a destination: the batch gets past the check and asks about that folder.
    window.Add(missing);
    // Guards against a trimmed destination: three blanks must not count as empty. Answering no to
    // the question ends the batch before it starts, so no such folder is made and the old error
    // list stays.
    window.SetDestination("   ");
    window.messages.createFolderAnswer = false;
    // Taken against the current folder, which must not hold a folder of that name.
    const QString current = QDir::currentPath();
    // The current folder belongs to the whole process. It is put back before the comparisons,
    // because a failing one returns from the test at once and would leave the later tests running
    // in this folder.
    QDir::setCurrent(QString::fromStdString(dir.str()));
    window.Convert();
    QDir::setCurrent(current);
    QCOMPARE(Texts(window.messages), QStringList({CreateQuestion("   ")}));
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable({missing}));
}

namespace {

// Batches that run to their end, one table: the files made first ("name/" a folder, "name WxH" a
// bitmap, "name WxH cut" one whose pixel data stops halfway, "name WxH linked" one whose colour
// profile is said to be in another file, "name =text" a file of that text), the list in order, the
// destination and the answers to its questions; then the messages as shown, the details and counts
// of the last one, the destination's entries ("name WxH" a JPEG of that size, "name =text" a file
// left as it was), the error list and what must not exist. "<dir>" in a text stands for the test's
// folder; kOwnReason for what converting the `unconvertible` file alone says.
const QString kDir = QStringLiteral("<dir>");
const QString kOwnReason = QStringLiteral("<its own reason>");

// Builds the path with the mark in place of the folder, because the rows are made before the test
// has a folder. The inDir lambda of the test puts the real one in.
std::string InDir(const char* name) {
    return kDir.toStdString() + "/" + name;
}

// "WxH" as a size.
QSize SizeOf(const QString& text) {
    return QSize(text.section(QLatin1Char('x'), 0, 0).toInt(), text.section(QLatin1Char('x'), 1).toInt());
}

// Works through the list in order. A folder must stand before the files in it, because writing a
// file does not create its folder.
void MakeFiles(const TempDir& dir, const QStringList& files) {
    for (const QString& file : files) {
        if (file.endsWith(QLatin1Char('/'))) {
            fs::create_directories(dir.file(file.toStdString()));
            continue;
        }
        // The name ends at the first blank, so names in this column cannot hold blanks. The
        // outputs column can, as OutputName looks for the last one.
        const qsizetype blank = file.indexOf(QLatin1Char(' '));
        const std::string path = dir.file(file.left(blank).toStdString());
        const QString what = file.mid(blank + 1);
        if (what.startsWith(QLatin1Char('='))) {
            WriteFile(path, what.mid(1).toStdString());
            continue;
        }
        // The size is the first word after the name, which leaves out " cut" or " linked".
        const QSize size = SizeOf(what.section(QLatin1Char(' '), 0, 0));
        if (what.endsWith(QStringLiteral(" linked"))) {
            // Built by hand because the profile needs a V5 header, which names its colour space as
            // linked. The profile data is then the name of another file, and the + 1 keeps its
            // closing zero byte.
            bmp::Fields linked = bmp::Bitmap24(bmp::Picture(size.width(), size.height(), {255, 0, 0}));
            linked.header = bmp::Header::V5;
            linked.colourSpace = bmp::kProfileLinked;
            const std::string profileName = "C:\\color\\scanner.icc";
            linked.profile.assign(profileName.c_str(), profileName.c_str() + profileName.size() + 1);
            bmp::WriteFile(path, bmp::Build(linked));
            continue;
        }
        // Halving takes away pixel data but not the header. A 30x30 picture has 54 bytes of
        // headers and 30 rows of 92 bytes (90 padded to a multiple of 4), 2814 in all; the 1407
        // kept hold the headers and 14 whole rows.
        WriteBitmap(path, size.width(), size.height(), Qt::red);
        if (what.endsWith(QStringLiteral(" cut")))
            fs::resize_file(path, fs::file_size(path) / 2);
    }
}

// The name in an entry of the destination: what stands before " =text" or the last " WxH".
QString OutputName(const QString& output) {
    // Text is looked for first, since it may hold blanks itself. "a (2).jpg 4x4" is cut at its
    // last blank and gives "a (2).jpg"; "unrelated.jpg =not this batch's" is cut at " =" and gives
    // "unrelated.jpg".
    const qsizetype text = output.indexOf(QStringLiteral(" ="));
    return output.left(text >= 0 ? text : output.lastIndexOf(QLatin1Char(' ')));
}

}  // namespace

void tst_MainForm::batchEndsAsExpected_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("destination");
    // The answer travels as an int and is turned back into ExistingFilesAnswer in the test.
    QTest::addColumn<int>("existingAnswer");
    QTest::addColumn<bool>("createAnswer");
    QTest::addColumn<QString>("unconvertible");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("errorList");
    QTest::addColumn<QStringList>("absent");
    // Also the answer in rows that expect no question about existing files: should one be asked
    // after all, the batch would stop there and the row would fail for want of its outputs.
    const int cancel = int(ExistingFilesAnswer::Cancel);

    // Two sources of one name keep both outputs: the later one is numbered, and the details say so.
    QTest::newRow("every file in order")
        << QStringList{"in/",
                       "other/",
                       "out/",
                       "in/a.bmp 4x3",
                       "in/UPPER.BMP 5x2",
                       "in/same.bmp 6x6",
                       "other/same.bmp 7x1"}
        << QStringList{"in/a.bmp", "in/UPPER.BMP", "in/same.bmp", "other/same.bmp"} << "out" << cancel << true << ""
        << QStringList{Info(kAllDone)}
        << QStringList{Detail(InDir("other/same.bmp"),
                              QStringLiteral("同じ名前のﾌｧｲﾙが先にあるため、same (2).jpg に保存しました。"))}
        << QStringList{} << QStringList{"a.jpg 4x3", "UPPER.jpg 5x2", "same.jpg 6x6", "same (2).jpg 7x1"}
        << QStringList{} << QStringList{};
    // No error report: the bad file is one line of the error list, and the others are converted.
    QTest::newRow("past a file that cannot be converted")
        << QStringList{"out/", "1.bmp 3x3", "2.bmp 3x3", "3.bmp =this is no bitmap at all", "4.bmp 3x3", "5.bmp 3x3"}
        << QStringList{"gone.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"} << "out" << cancel << true << "3.bmp"
        << QStringList{ErrorAbout(kMissing, InDir("gone.bmp")), Info(kSomeRefused)}
        << QStringList{Detail(InDir("gone.bmp"), kMissing), Detail(InDir("3.bmp"), kOwnReason)} << QStringList{}
        << QStringList{"1.jpg 3x3", "2.jpg 3x3", "4.jpg 3x3", "5.jpg 3x3"} << QStringList{"gone.bmp", "3.bmp"}
        << QStringList{};
    // Converted, so the batch ended well, but the damage is named.
    QTest::newRow("picture whose data ended early")
        << QStringList{"out/", "whole.bmp 30x30", "cut.bmp 30x30 cut"} << QStringList{"whole.bmp", "cut.bmp"} << "out"
        << cancel << true << "" << QStringList{Info(kAllDone)} << QStringList{Detail(InDir("cut.bmp"), kIncomplete)}
        << QStringList{} << QStringList{"cut.jpg 30x30", "whole.jpg 30x30"} << QStringList{} << QStringList{};
    // A colour profile left out is named beside its file, which is converted all the same.
    QTest::newRow("colour profile in another file")
        << QStringList{"out/", "plain.bmp 8x8", "scan.bmp 8x8 linked"} << QStringList{"plain.bmp", "scan.bmp"} << "out"
        << cancel << true << "" << QStringList{Info(kAllDone)} << QStringList{Detail(InDir("scan.bmp"), kProfileLinked)}
        << QStringList{} << QStringList{"plain.jpg 8x8", "scan.jpg 8x8"} << QStringList{} << QStringList{};
    // Among failures, it is named too, in list order.
    QTest::newRow("picture whose data ended early, among failures")
        << QStringList{"out/", "whole.bmp 30x30", "cut.bmp 30x30 cut"}
        << QStringList{"whole.bmp", "cut.bmp", "gone.bmp"} << "out" << cancel << true << ""
        << QStringList{ErrorAbout(kMissing, InDir("gone.bmp")), Info(kSomeRefused)}
        << QStringList{Detail(InDir("cut.bmp"), kIncomplete), Detail(InDir("gone.bmp"), kMissing)} << QStringList{}
        << QStringList{"cut.jpg 30x30", "whole.jpg 30x30"} << QStringList{"gone.bmp"} << QStringList{};

    // Files already there: one question for all of them, whatever else the batch meets.
    const QStringList there = {"out/",
                               "more/",
                               "a.bmp 4x4",
                               "b.bmp 4x4",
                               "c.bmp 4x4",
                               "more/a.bmp 4x4",
                               "out/a.jpg =earlier a",
                               "out/c.jpg =earlier c",
                               "out/unrelated.jpg =not this batch's"};
    // Five entries, of which a.bmp and c.bmp meet a file already in the destination, hence
    // Question(2). more/a.bmp wants a name this batch already has from a.bmp, so it is numbered
    // and not counted in the question; unrelated.jpg is nobody's output and must be left as it is.
    const QStringList thereListed = {"a.bmp", "b.bmp", "c.bmp", "more/a.bmp", "gone.bmp"};
    const QString numbered = QStringLiteral("同じ名前のﾌｧｲﾙが先にあるため、a (2).jpg に保存しました。");
    // The detail names the file kept in the destination, not the source, which Detail puts in
    // front.
    const auto kept = [](const char* name) {
        return QStringLiteral("保存先に同じ名前のﾌｧｲﾙ %1 があるため、変換しませんでした。").arg(QLatin1String(name));
    };
    // Every file that did not simply land under its own name, overwrites included.
    QTest::newRow("files already there, 上書き")
        << there << thereListed << "out" << int(ExistingFilesAnswer::Replace) << true << ""
        << QStringList{Question(2), ErrorAbout(kMissing, InDir("gone.bmp")), Info(kSomeRefused)}
        << QStringList{Detail(InDir("a.bmp"), QStringLiteral("保存先にあった a.jpg を上書きしました。")),
                       Detail(InDir("c.bmp"), QStringLiteral("保存先にあった c.jpg を上書きしました。")),
                       Detail(InDir("more/a.bmp"), numbered), Detail(InDir("gone.bmp"), kMissing)}
        << Counts(1, 1, 0, 2, 1)
        << QStringList{"a.jpg 4x4", "a (2).jpg 4x4", "b.jpg 4x4", "c.jpg 4x4", "unrelated.jpg =not this batch's"}
        << QStringList{"gone.bmp"} << QStringList{};
    // Skipping changes only the two files in the way, which move from replaced to skipped. In both
    // rows the counts add up to the five entries: b.bmp converted, more/a.bmp renamed, two skipped
    // or replaced, gone.bmp failed. more/a.bmp is numbered even though a.bmp itself was skipped,
    // since a.jpg is still there.
    QTest::newRow("files already there, ｽｷｯﾌﾟ")
        << there << thereListed << "out" << int(ExistingFilesAnswer::Skip) << true << ""
        << QStringList{Question(2), ErrorAbout(kMissing, InDir("gone.bmp")), Info(kSomeRefused)}
        << QStringList{Detail(InDir("a.bmp"), kept("a.jpg")), Detail(InDir("c.bmp"), kept("c.jpg")),
                       Detail(InDir("more/a.bmp"), numbered), Detail(InDir("gone.bmp"), kMissing)}
        << Counts(1, 1, 2, 0, 1)
        << QStringList{"a.jpg =earlier a", "a (2).jpg 4x4", "b.jpg 4x4", "c.jpg =earlier c",
                       "unrelated.jpg =not this batch's"}
        << QStringList{"gone.bmp"} << QStringList{};
    // Nothing converted, nothing checked, no summary.
    QTest::newRow("files already there, ｷｬﾝｾﾙ")
        << there << thereListed << "out" << int(ExistingFilesAnswer::Cancel) << true << "" << QStringList{Question(2)}
        << QStringList{} << QStringList{}
        << QStringList{"a.jpg =earlier a", "c.jpg =earlier c", "unrelated.jpg =not this batch's"} << QStringList{}
        << QStringList{};

    // A folder two levels below the last one there.
    const QStringList twoBitmaps = {"a.bmp 2x2", "b.bmp 2x2"};
    // gone.bmp shows when the files are looked at. With the folder created its error follows the
    // question; with the question refused it is never mentioned.
    const QStringList twoAndGone = {"a.bmp", "b.bmp", "gone.bmp"};
    // Two levels are to be made, so creating has to make the parent as well. After a refusal the
    // upper one is checked as absent, which shows that nothing was made before the answer.
    const QString missing = QStringLiteral("no such folder/below");
    const QString question = CreateQuestion(InDir("no such folder/below"));
    QTest::newRow("missing destination, 作成")
        << twoBitmaps << twoAndGone << missing << cancel << true << ""
        << QStringList{question, ErrorAbout(kMissing, InDir("gone.bmp")), Info(kSomeRefused)}
        << QStringList{Detail(InDir("gone.bmp"), kMissing)} << Counts(2, 0, 0, 0, 1)
        << QStringList{"a.jpg 2x2", "b.jpg 2x2"} << QStringList{"gone.bmp"} << QStringList{};
    // Nothing made, nothing converted, nothing checked.
    QTest::newRow("missing destination, ｷｬﾝｾﾙ")
        << twoBitmaps << twoAndGone << missing << cancel << false << "" << QStringList{question} << QStringList{}
        << QStringList{} << QStringList{} << QStringList{} << QStringList{"no such folder"};
    // One message, and the batch never starts.
    QTest::newRow("destination that is no folder")
        << QStringList{"a.bmp 2x2", "file.jpg =a file"} << QStringList{"a.bmp"} << "file.jpg" << cancel << true << ""
        << QStringList{Error(
               QStringLiteral("保存先 %1 はﾌｫﾙﾀﾞではありません。").arg(PathDisplayText(InDir("file.jpg"))))}
        << QStringList{} << QStringList{} << QStringList{} << QStringList{} << QStringList{"a.jpg"};
}

void tst_MainForm::batchEndsAsExpected() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QFETCH(QString, destination);
    QFETCH(int, existingAnswer);
    QFETCH(bool, createAnswer);
    QFETCH(QString, unconvertible);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, details);
    QFETCH(QStringList, counts);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, errorList);
    QFETCH(QStringList, absent);
    TempDir dir;
    MakeFiles(dir, files);
    const std::string target = dir.file(destination.toStdString());
    QString ownReason;
    // The reason is taken from a conversion of the same file on its own, so the wording of the
    // converter is not repeated here. It runs into a scratch folder, so that nothing it might
    // leave can appear among the batch's outputs.
    if (!unconvertible.isEmpty()) {
        TempDir scratch;
        ownReason = QString::fromStdString(
            ConvertBmpToJpeg(dir.file(unconvertible.toStdString()), scratch.str(), 80).message.In(Language::Japanese));
        // An empty reason would turn the expected detail into a path with nothing after it, so the
        // test stops here.
        QVERIFY(!ownReason.isEmpty());
    }
    // Works on a copy of the list and puts in the folder as the window displays it, then the
    // reason. Texts without a mark pass through unchanged, so it can be used for messages and
    // details alike.
    const auto inDir = [&](QStringList texts) {
        for (QString& text : texts)
            text.replace(kDir, PathDisplayText(dir.str())).replace(kOwnReason, ownReason);
        return texts;
    };

    Window window;
    std::vector<std::string> paths;
    for (const QString& name : listed) {
        paths.push_back(dir.file(name.toStdString()));
        window.Add(paths.back());
    }
    window.SetDestination(target);
    window.messages.existingFilesAnswer = ExistingFilesAnswer(existingAnswer);
    window.messages.createFolderAnswer = createAnswer;
    window.Convert();

    // Compares number, order, kind and text together. It also guards the next line: every row
    // expects at least one message, so when this passes back() has something to return.
    QCOMPARE(Texts(window.messages), inDir(messages));
    QCOMPARE(window.messages.messages().back().details, inDir(details));
    // Rows that leave the counts empty do not check them; the rows about existing files and the
    // created folder do.
    if (!counts.isEmpty())
        QCOMPARE(window.messages.messages().back().counts, counts);
    // Questions are passed over, as the captions fixed here are those of errors and information
    // only.
    for (const RecordedMessage& message : window.messages.messages()) {
        if (message.kind == MessageKind::Error || message.kind == MessageKind::Information)
            QCOMPARE(message.caption,
                     message.kind == MessageKind::Error ? QStringLiteral("ｴﾗｰ") : QStringLiteral("情報"));
    }

    QStringList names;
    for (const QString& output : outputs)
        names << OutputName(output);
    // Sorted to match the folder listing, so the rows may give their outputs in any order. A
    // destination that was never made, or is a plain file, counts as having no entries.
    names.sort();
    QCOMPARE(fs::is_directory(target) ? Outputs(target) : QStringList(), names);
    for (const QString& output : outputs) {
        const std::string path = target + "/" + OutputName(output).toStdString();
        // What follows the name and one blank: a size for a new JPEG, or the text of a file that
        // must be unchanged. Comparing the contents shows that a kept file was not written over.
        const QString what = output.mid(OutputName(output).size() + 1);
        if (what.startsWith(QLatin1Char('=')))
            QCOMPARE(QString::fromStdString(ReadFile(path)), what.mid(1));
        else
            QCOMPARE(JpegSize(path), SizeOf(what));
    }
    std::vector<std::string> refused;
    for (const QString& name : errorList)
        refused.push_back(dir.file(name.toStdString()));
    // The error list holds what was refused or failed, in list order. A picture with damaged data
    // or a profile left out is converted and must not appear in it.
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable(refused));
    for (const QString& name : absent)
        QVERIFY2(!fs::exists(dir.file(name.toStdString())), qPrintable(name));
    // The list stays as it was, and the window ready for the next batch.
    QCOMPARE(Printable(window.Entries()), Printable(paths));
    QVERIFY(window.form.isVisible() && window.form.ChangeButton->isEnabled());
}

void tst_MainForm::batchReportsRefusedFilesAsTheyComeAndListsThem() {
    TempDir dir;
    // One entry for each kind of refusal, between two good bitmaps: absent, wrong ending (twice)
    // and a folder whose name ends in .bmp. The good ones at both ends show that the batch starts
    // before the refusals and goes on after them.
    fs::create_directory(dir.path() / "out");
    fs::create_directory(dir.path() / "folder.bmp");
    WriteBitmap(dir.file("first.bmp"), 2, 2, Qt::red);
    WriteBitmap(dir.file("last.bmp"), 2, 2, Qt::red);
    WriteFile(dir.file("photo.jpg"), "not looked at");
    WriteFile(dir.file("notes.txt"), "not looked at");
    const std::vector<std::string> listed = {dir.file("first.bmp"),  dir.file("gone.bmp"),  dir.file("photo.jpg"),
                                             dir.file("folder.bmp"), dir.file("notes.txt"), dir.file("last.bmp")};
    Window window;
    for (const std::string& path : listed)
        window.Add(path);
    window.SetDestination(dir.file("out"));

    // Each refusal is shown when its file is reached in list order: after the first output.
    QStringList outputsWhileShown;
    // Runs while a box counts as open, in the middle of the batch, so it sees the destination as
    // the user would at that moment.
    window.messages.onMessage = [&](const RecordedMessage& message) {
        if (message.kind == MessageKind::Error)
            outputsWhileShown
                << QStringLiteral("first %1").arg(fs::exists(dir.file("out/first.jpg")) ? "written" : "not yet");
    };
    window.Convert();

    // Each box names its file.
    QCOMPARE(Texts(window.messages),
             QStringList({ErrorAbout(kMissing, Shown(listed[1])), ErrorAbout(kOnlyBitmaps, Shown(listed[2])),
                          ErrorAbout(kIsFolder, Shown(listed[3])), ErrorAbout(kOnlyBitmaps, Shown(listed[4])),
                          Info(kSomeRefused)}));
    // One entry per refusal. All four read "written", so first.bmp was finished before the box for
    // the entry after it came up; checking every file ahead of converting would give "not yet".
    QCOMPARE(outputsWhileShown, QStringList(4, QStringLiteral("first written")));
    QVERIFY(fs::exists(dir.file("out/last.jpg")));
    const std::vector<std::string> refused = {listed[1], listed[2], listed[3], listed[4]};
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable(refused));
    // The summary offers the error list: the refused paths with their reasons, in list order.
    QCOMPARE(window.messages.messages().back().details,
             QStringList({Detail(listed[1], kMissing), Detail(listed[2], kOnlyBitmaps), Detail(listed[3], kIsFolder),
                          Detail(listed[4], kOnlyBitmaps)}));
    for (const RecordedMessage& message : window.messages.messages())
        QCOMPARE(message.caption, message.kind == MessageKind::Error ? QStringLiteral("ｴﾗｰ") : QStringLiteral("情報"));

    // The next batch starts a new list.
    window.ClickRow(4, false);
    window.form.DeleteButton->click();
    // gone.bmp exists this time and notes.txt, row 4, has left the list, so two of the four
    // refusals fall away. The error list must then hold the other two alone, not the earlier ones
    // added to them.
    WriteBitmap(dir.file("gone.bmp"), 2, 2, Qt::red);
    window.messages.existingFilesAnswer = ExistingFilesAnswer::Replace;
    window.Convert();
    // The first batch left first.jpg and last.jpg in the destination, which makes two. gone.jpg is
    // new and not counted.
    QCOMPARE(Texts(window.messages).front(), Question(2));
    QCOMPARE(Printable(window.form.ErrorListPaths()), Printable({listed[2], listed[3]}));
}

void tst_MainForm::batchSummaryOffersTheDestinationFolder() {
    TempDir dir;
    WriteBitmap(dir.file("a.bmp"), 2, 2, Qt::red);
    Window window;
    window.Add(dir.file("a.bmp"));
    window.SetDestination(dir.str());
    window.messages.existingFilesAnswer = ExistingFilesAnswer::Replace;
    for (bool answer : {false, true}) {
        window.messages.openFolderAnswer = answer;
        // Takes away the output of the round before, so no question about existing files comes
        // ahead of the summary. In the first round there is nothing to remove, which fs::remove
        // accepts.
        fs::remove(dir.file("a.jpg"));
        window.Convert();
        QCOMPARE(Texts(window.messages), QStringList({Info(kAllDone)}));
        // The offer is made in both rounds; the answer decides only whether the folder is opened,
        // exactly once.
        QVERIFY(window.messages.messages().back().offersFolder);
        QCOMPARE(window.messages.openedFolders,
                 answer ? std::vector<std::string>{dir.str()} : std::vector<std::string>{});
        window.messages.openedFolders.clear();
    }
    // No program takes the folder: the user hears so.
    window.messages.openFolderWorks = false;
    // openFolderAnswer is still true from the last round, so the folder is asked for again and the
    // failure has something to report. The error comes after the summary.
    fs::remove(dir.file("a.jpg"));
    window.Convert();
    QCOMPARE(Texts(window.messages),
             QStringList({Info(kAllDone),
                          Error(QStringLiteral("保存先のﾌｫﾙﾀﾞを開けません。\n") + PathDisplayText(dir.str()))}));
}

// Many pictures large enough that converting them takes a while on any machine.
std::vector<std::string> WriteManyBitmaps(const TempDir& dir, int count) {
    // Numbered from 1000 so that the names have four digits and sort in list order, which the
    // tests that look for an unbroken run of outputs need. That holds for up to 9000 files.
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(dir.file("p" + std::to_string(1000 + i) + ".bmp"));
        WriteBitmap(paths.back(), 640, 480, QColor::fromHsv(i * 7 % 360, 200, 200));
    }
    return paths;
}

BatchProgress* ProgressOf(TMainForm& form) {
    // Null while the form has no progress window as a child, which most callers have to check for
    // before using it.
    return form.findChild<BatchProgress*>();
}

void tst_MainForm::batchShowsProgressOnlyWhenItTakesAWhile() {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    WriteBitmap(dir.file("a.bmp"), 2, 2, Qt::red);
    Window window;
    window.Add(dir.file("gone.bmp"));
    window.Add(dir.file("a.bmp"));
    window.SetDestination(dir.file("out"));

    // While a box is open the window's events go on; within the first moment no progress shows.
    bool shownAtOnce = true;
    // The flag starts as true and is set only inside the box for gone.bmp, so the check after the
    // batch also fails if that box never came.
    window.messages.onMessage = [&](const RecordedMessage& message) {
        if (message.kind == MessageKind::Error)
            shownAtOnce = ProgressOf(window.form) && ProgressOf(window.form)->isVisible();
    };
    window.Convert();
    QVERIFY(!shownAtOnce);

    // A refusal kept open longer than the delay: the progress window does not cover the box.
    window.SetDestination(dir.str());
    // Starts as true for the same reason. The destination was changed to a folder without an
    // a.jpg, or a question about the earlier output would come up first.
    bool visibleOverBox = true;
    window.messages.onMessage = [&](const RecordedMessage& message) {
        if (message.kind != MessageKind::Error)
            return;
        // Twice the delay, with events running, so the moment at which the progress window would
        // appear has surely passed while the box is open.
        QTest::qWait(2 * WindowBatch::kProgressDelayMs);
        visibleOverBox = ProgressOf(window.form) && ProgressOf(window.form)->isVisible();
    };
    window.Convert();
    QVERIFY(!visibleOverBox);
    // Whether the progress window is destroyed or merely hidden after the batch is left open; it
    // must not be on the screen.
    QVERIFY(!ProgressOf(window.form) || !ProgressOf(window.form)->isVisible());
    QCOMPARE(Texts(window.messages),
             QStringList({ErrorAbout(kMissing, Shown(dir.file("gone.bmp"))), Info(kSomeRefused)}));
}

void tst_MainForm::batchCancelStopsBeforeTheRest() {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    const std::vector<std::string> paths = WriteManyBitmaps(dir, 80);
    Window window;
    // The absent file stands second, so one picture comes before the cancel and 79 after it.
    window.Add(paths[0]);
    window.Add(dir.file("gone.bmp"));
    for (std::size_t i = 1; i < paths.size(); ++i)
        window.Add(paths[i]);
    window.SetDestination(dir.file("out"));
    // "中止" while the message for the second entry is open.
    window.messages.onMessage = [&](const RecordedMessage& message) {
        // The pointer is not checked, so the batch must have made its progress window before the
        // first message, even if it is not visible yet.
        if (message.kind == MessageKind::Error)
            QTest::mouseClick(ProgressOf(window.form)->CancelButton(), Qt::LeftButton);
    };
    window.Convert();

    // At least the first picture is there, as it stands before the entry whose box brought the
    // cancel, and fewer than 80 show that the batch did stop early. The exact number depends on
    // how many conversions were under way, so it is read from the folder.
    const QStringList written = Outputs(dir.file("out"));
    // The files in flight at the cancel finished; the rest were never started.
    QVERIFY2(written.size() >= 1 && written.size() < int(paths.size()), qPrintable(QString::number(written.size())));
    for (int i = 0; i < written.size(); ++i)
        QCOMPARE(written[i], QStringLiteral("p%1.jpg").arg(1000 + i));  // a run from the start, nothing skipped
    // The cancel message must give the same number as the files found: one converted but not
    // counted, or the reverse, fails here.
    QCOMPARE(Texts(window.messages),
             QStringList({ErrorAbout(kMissing, Shown(dir.file("gone.bmp"))), Info(kCancelled.arg(written.size()))}));
    // The refusal met before the cancel is still listed, although the summary is the one for a
    // cancelled batch. The pictures never started are not listed as failures.
    QCOMPARE(window.messages.messages().back().details, QStringList({Detail(dir.file("gone.bmp"), kMissing)}));
}

void tst_MainForm::closeDuringABatchCancelsItThenCloses() {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    const std::vector<std::string> paths = WriteManyBitmaps(dir, 80);
    Window window;
    // The absent file comes first here, so the close arrives before any output is certain; the
    // number written therefore has no lower bound below.
    window.Add(dir.file("gone.bmp"));
    for (const std::string& path : paths)
        window.Add(path);
    window.SetDestination(dir.file("out"));
    // The close request falls in the middle of the batch, while its box is open. The window must
    // first let the batch stop and then close by itself, with no second request.
    window.messages.onMessage = [&](const RecordedMessage& message) {
        if (message.kind == MessageKind::Error)
            window.form.close();
    };
    window.Convert();
    // No summary: the window closed once the batch had stopped.
    QCOMPARE(Texts(window.messages), QStringList({ErrorAbout(kMissing, Shown(dir.file("gone.bmp")))}));
    QVERIFY(!window.form.isVisible());
    const QStringList written = Outputs(dir.file("out"));
    QVERIFY2(written.size() < int(paths.size()), qPrintable(QString::number(written.size())));
    // Whatever had been converted must be the first pictures of the list without a gap, as in the
    // cancel test.
    for (int i = 0; i < written.size(); ++i)
        QCOMPARE(written[i], QStringLiteral("p%1.jpg").arg(1000 + i));
}

void tst_MainForm::batchQualityReachesTheConversion_data() {
    QTest::addColumn<int>("quality");
    QTest::newRow("lowest") << 1;
    QTest::newRow("start") << 80;
    QTest::newRow("highest") << 100;
}

void tst_MainForm::batchQualityReachesTheConversion() {
    QFETCH(int, quality);
    TempDir dir;
    fs::create_directory(dir.path() / "batch");
    fs::create_directory(dir.path() / "direct");
    QImage picture(16, 16, QImage::Format_RGB32);
    // Colours change from pixel to pixel, so the quality has detail to act on. The values stay
    // within a colour's range: the last pixel, 15 and 15, has red 240, green 240 and blue 225.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixelColor(x, y, QColor(x * 16, y * 16, (x * y) % 256));
    QVERIFY(picture.save(QString::fromStdString(dir.file("p.bmp")), "BMP"));

    Window window;
    window.Add(dir.file("p.bmp"));
    // Set on the slider, as the user would, so the number travels the whole way from the control
    // through the batch to the converter.
    window.form.TrackBar->setValue(quality);
    window.SetDestination(dir.file("batch"));
    window.Convert();
    // The same bitmap converted without the window, at the same quality. The values 1, 80 and 100
    // fit the 8-bit parameter, so the cast loses nothing.
    QVERIFY(ConvertBmpToJpeg(dir.file("p.bmp"), dir.file("direct"), static_cast<std::uint8_t>(quality)).outcome ==
            ConversionOutcome::Converted);
    const std::string batch = ReadFile(dir.file("batch/p.jpg"));
    // Two empty results would be equal to each other, so the batch's file must be shown to have
    // contents before the byte for byte comparison means anything.
    QVERIFY(!batch.empty());
    QVERIFY(batch == ReadFile(dir.file("direct/p.jpg")));
}

// Supplies main() with the application object the widgets need. The .moc file has to be included
// after the class because Q_OBJECT is used in a source file, not a header.
QTEST_MAIN(tst_MainForm)
#include "MainFormTest.moc"
