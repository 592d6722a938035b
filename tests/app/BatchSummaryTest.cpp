// The summary that ends a batch of 300 files, of each shape a large batch takes (every file
// numbered, every file kept, failures among them): its texts as the window gives them, and the box
// that shows them, on the offscreen platform: each count whole on a line of its own, in one font
// that holds every character of it, and the details of all 300 files there to scroll and copy.
#include "app/Main.h"
#include "app/WindowLook.h"
#include "platform/qt/PathText.h"
#include "platform/qt/dialogs/BatchSummaryBox.h"
#include "platform/qt/dialogs/MessageDialogs.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MainWindowSession.h"
#include "tests/support/qt/RecordedMessages.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 300;

const QString kSomeRefused = QStringLiteral("変換できないﾌｧｲﾙが存在しました。ｴﾗｰﾘｽﾄを参照して下さい。");
const QString kAllDone = QStringLiteral("処理は正常に終了しました。");
const QString kMissing = QStringLiteral("ﾌｧｲﾙが存在しません。このﾌｧｲﾙは飛ばして、残りを続けます。");

QString Numbered(int i) {
    return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
}

// The characters of `text` that `font` itself lacks: each of them would be drawn by a fallback.
QString MissingCharacters(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    QString missing;
    for (const QChar c : text)
        if (!c.isSpace() && !raw.supportsCharacter(c))
            missing += c;
    return missing;
}

}  // namespace

class tst_BatchSummary : public QObject {
    Q_OBJECT

private slots:
    void summaryOfThreeHundredFiles_data();
    void summaryOfThreeHundredFiles();
};

void tst_BatchSummary::summaryOfThreeHundredFiles_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<int>("detailLines");
    QTest::addColumn<int>("refusalBoxes");
    // 300 new scans of their own names: nothing else to say.
    QTest::newRow("all new") << "new" << kAllDone << QStringList{"変換 300 個"} << 0 << 0;
    // 300 scans of one name from 300 folders: the first keeps its name, the others are numbered.
    QTest::newRow("all renamed") << "renamed" << kAllDone << QStringList{"変換 1 個", "名前を変えて保存 299 個"}
                                 << kFiles - 1 << 0;
    // Every JPEG there already, and the user keeps them.
    QTest::newRow("all skipped") << "skipped" << kAllDone << QStringList{"ｽｷｯﾌﾟ 300 個"} << kFiles << 0;
    // A third converted, a third gone since they were listed, a third no bitmaps at all.
    QTest::newRow("with failures") << "failures" << kSomeRefused << QStringList{"変換 100 個", "失敗 200 個"} << 200
                                   << 100;
    // Every other entry a second name (a hard link) of the one before it.
    QTest::newRow("repeats") << "repeats" << kAllDone << QStringList{"変換 150 個", "重複 150 個"} << kFiles / 2 << 0;
}

void tst_BatchSummary::summaryOfThreeHundredFiles() {
    QFETCH(QString, shape);
    QFETCH(QString, headline);
    QFETCH(QStringList, counts);
    QFETCH(int, detailLines);
    QFETCH(int, refusalBoxes);

    TempDir dir;
    fs::create_directory(dir.path() / "out");
    std::vector<std::string> listed;
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = Numbered(i).toStdString();
        if (shape == "renamed") {
            fs::create_directory(dir.path() / ("scans" + n));
            listed.push_back(dir.file("scans" + n + "/scan.bmp"));
            bmp::WritePatternBitmap(listed.back(), 4, 3);
        } else if (shape == "new") {
            listed.push_back(dir.file("scan" + n + ".bmp"));
            bmp::WritePatternBitmap(listed.back(), 4, 3);
        } else if (shape == "repeats") {
            listed.push_back(dir.file("scan" + n + ".bmp"));
            if (i % 2 == 0)
                bmp::WritePatternBitmap(listed.back(), 4, 3);
            else
                fs::create_hard_link(listed[std::size_t(i - 1)], listed.back());
        } else if (shape == "skipped") {
            listed.push_back(dir.file("scan" + n + ".bmp"));
            bmp::WritePatternBitmap(listed.back(), 4, 3);
            WriteFile(dir.file("out/scan" + n + ".jpg"), "kept");
        } else {
            listed.push_back(dir.file("scan" + n + ".bmp"));
            if (i % 3 == 0)
                bmp::WritePatternBitmap(listed.back(), 4, 3);
            else if (i % 3 == 2)
                WriteFile(listed.back(), "no bitmap at all");
        }
    }

    MainWindowSession window;
    TMainForm& form = window.StartShown();
    window.dialogAnswer = listed;
    form.AddButton->click();
    QCOMPARE(form.FileListBoxScroll->count(), kFiles);
    form.QHistoryCombo->setEditText(PathDisplayText(dir.file("out")));
    window.messages.existingFilesAnswer = ExistingFilesAnswer::Skip;
    window.messages.clear();
    form.ChangeButton->click();

    // The texts: a box for each file gone since it was listed, naming it, then the summary.
    const std::vector<RecordedMessage>& shown = window.messages.messages();
    int refusals = 0;
    for (const RecordedMessage& message : shown) {
        if (message.kind != MessageKind::Error)
            continue;
        QCOMPARE(message.text, kMissing + "\n" + PathDisplayText(listed[std::size_t(3 * refusals + 1)]));
        ++refusals;
    }
    QCOMPARE(refusals, refusalBoxes);
    const RecordedMessage& summary = shown.back();
    QCOMPARE(summary.kind, MessageKind::Information);
    QVERIFY(summary.offersFolder);
    QCOMPARE(summary.text, headline);
    QCOMPARE(summary.counts, counts);
    // Each listed file in exactly one row, and no row of none.
    qulonglong counted = 0;
    for (const SummaryCount& count : summary.countParts) {
        QVERIFY2(count.number > 0, qPrintable(SummaryCountText(count)));
        counted += count.number;
    }
    QCOMPARE(counted, qulonglong(kFiles));
    QCOMPARE(summary.details.size(), detailLines);

    // The box the user sees, in the window's font.
    BatchSummaryBox box(summary.text, summary.details, summary.countParts, OpenFolderButtonText(), WindowFont());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), QStringLiteral("情報"));
    QCOMPARE(box.Headline()->text(), headline);
    QCOMPARE(box.CountRows().size(), counts.size());
    const QString family = QFontInfo(box.Headline()->font()).family();
    for (int row = 0; row < box.CountRows().size(); ++row) {
        const QList<QLabel*>& parts = box.CountRows()[row];
        QCOMPARE(parts[0]->text() + " " + parts[1]->text() + " " + parts[2]->text(), counts[row]);
        for (QLabel* part : parts) {
            // Whole: on the row's one line, never wrapped, as wide as its text.
            QVERIFY(!part->wordWrap());
            QCOMPARE(part->geometry().center().y(), parts[0]->geometry().center().y());
            QVERIFY2(part->contentsRect().width() >= part->fontMetrics().horizontalAdvance(part->text()),
                     qPrintable(part->text()));
            QVERIFY2(part->height() < 2 * part->fontMetrics().lineSpacing(), qPrintable(part->text()));
            // One font, which itself holds every character: no digit from a fallback.
            QCOMPARE(QFontInfo(part->font()).family(), family);
            QVERIFY2(MissingCharacters(part->font(), part->text()).isEmpty(),
                     qPrintable(family + ": " + MissingCharacters(part->font(), part->text())));
        }
        // The numbers stand under each other, right-aligned.
        QCOMPARE(parts[1]->geometry().right(), box.CountRows()[0][1]->geometry().right());
    }
    QVERIFY(MissingCharacters(box.Headline()->font(), headline).isEmpty());

    // The details: every file's line, a good many at once, the box larger on demand, all copyable.
    if (detailLines == 0) {
        QVERIFY(!box.DetailsButton());
        return;
    }
    QVERIFY(box.DetailsButton());
    QVERIFY(!box.Details()->isVisible());
    box.DetailsButton()->click();
    QVERIFY(box.Details()->isVisible());
    QPlainTextEdit& details = *box.Details();
    QCOMPARE(details.blockCount(), detailLines);
    const int linesInView = details.viewport()->height() / details.fontMetrics().lineSpacing();
    QVERIFY2(linesInView >= 12, qPrintable(QString::number(linesInView)));
    QVERIFY(details.verticalScrollBar()->maximum() > 0);
    details.verticalScrollBar()->setValue(details.verticalScrollBar()->maximum());
    QCOMPARE(details.cursorForPosition(QPoint(2, details.viewport()->height() - 2)).block().text(),
             summary.details.back());
    const QSize before = details.size();
    box.resize(box.size() + QSize(200, 200));
    QTRY_COMPARE(details.size(), before + QSize(200, 200));
    details.setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&details, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&details, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), summary.details.join('\n'));

    // Enter still answers "OK", wherever the focus is.
    box.DetailsButton()->setFocus();
    QTest::keyClick(box.DetailsButton(), Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.OpenFolderChosen());
}

QTEST_MAIN(tst_BatchSummary)
#include "BatchSummaryTest.moc"
