// The readable text of file names that are UTF-8, Shift-JIS, or neither, and that a list entry
// keeps the exact bytes whatever it shows.
#include "platform/qt/PathText.h"

#include <QListWidget>
#include <QtTest>

class tst_PathText : public QObject {
    Q_OBJECT
private slots:
    void displayText_data();
    void displayText();
    void entryKeepsBytes();
    void reportLinesShowNoBidiControls();
};

void tst_PathText::displayText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("exact");
    QTest::newRow("ascii") << QByteArray("/tmp/a.bmp") << QStringLiteral("/tmp/a.bmp") << true;
    QTest::newRow("utf-8 japanese") << QByteArray("/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.bmp")
                                    << QStringLiteral("/tmp/テスト.bmp") << true;
    // "テスト" in Shift-JIS: not UTF-8, read as the Japanese it is.
    QTest::newRow("shift-jis") << QByteArray("/tmp/\x83\x65\x83\x58\x83\x67.bmp") << QStringLiteral("/tmp/テスト.bmp")
                               << false;
    // A lone lead byte at the end is neither: the readable part stays, the rest is marked.
    QTest::newRow("neither") << QByteArray("/tmp/x\x83") << QStringLiteral("/tmp/x\uFFFD") << false;
    // Each name is read on its own: an old archive's Shift-JIS folder inside a UTF-8 one.
    QTest::newRow("shift-jis name in a utf-8 folder")
        << QByteArray("/\xe5\x87\xba\xe5\x8a\x9b/\x83\x65\x83\x58\x83\x67/a.bmp")
        << QStringLiteral("/出力/テスト/a.bmp") << false;
}

void tst_PathText::displayText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, exact);
    QCOMPARE(PathDisplayText(bytes.toStdString()), shown);
    // Only a text that leads back to its bytes may stand for them on its own.
    QCOMPARE(PathShowsExactly(bytes.toStdString()), exact);
}

void tst_PathText::entryKeepsBytes() {
    QListWidget list;
    const std::string shiftJis = "/tmp/\x83\x65\x83\x58\x83\x67.bmp";
    list.addItem(NewPathItem(shiftJis));
    QCOMPARE(list.item(0)->text(), QStringLiteral("/tmp/テスト.bmp"));
    QCOMPARE(ItemPath(*list.item(0)), shiftJis);
    QCOMPARE(ListPaths(list), std::vector<std::string>{shiftJis});
}

// A line of a report is only read: an override in a name would make it read as another file's, so
// each bidirectional control is marked as an unreadable byte is; other text stays as it is.
void tst_PathText::reportLinesShowNoBidiControls() {
    QCOMPARE(WithoutBidiControls(QStringLiteral("photo\u202Egpj.exe: 変換しました")),
             QStringLiteral("photo\uFFFDgpj.exe: 変換しました"));
    QCOMPARE(WithoutBidiControls(QStringLiteral("a\u2066b\u2069c\u200Ed\u200Fe\u061Cf\u202Ag")),
             QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"));
    QCOMPARE(WithoutBidiControls(QStringLiteral("ﾌｫﾙﾀﾞ/写真\u200D.bmp")), QStringLiteral("ﾌｫﾙﾀﾞ/写真\u200D.bmp"));
}

QTEST_MAIN(tst_PathText)
#include "PathTextTest.moc"
