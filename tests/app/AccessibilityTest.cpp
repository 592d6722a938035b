// What a screen reader finds in the main window and the batch's progress window, through Qt's
// accessibility interface on the offscreen platform: every part's role and name (the listing is
// printed), descriptions for the controls, the labels linked to their controls, and values that
// follow the window.
#include "app/BatchProgress.h"
#include "app/Main.h"
#include "tests/support/qt/MainWindowSession.h"

#include <QAccessible>
#include <QLabel>
#include <QMetaEnum>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

struct Part {
    QString line;  // indented "role "name" (description)" as printed
    QAccessible::Role role;
    QString name;
    QString description;
    QObject* object;
};

QString RoleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

// Every visible part under `top`, depth first, in the order a screen reader walks it.
void Walk(QAccessibleInterface* part, int depth, QList<Part>& parts) {
    if (!part || part->state().invisible)
        return;
    const QString name = part->text(QAccessible::Name);
    const QString description = part->text(QAccessible::Description);
    QString line = QString(depth * 2, u' ') + RoleName(part->role()) + QStringLiteral(" \"") + name + u'"';
    if (!description.isEmpty())
        line += QStringLiteral(" (") + description + u')';
    if (QAccessibleValueInterface* value = part->valueInterface())
        line += QStringLiteral(" value=") + value->currentValue().toString();
    else if (const QString value = part->text(QAccessible::Value); !value.isEmpty() && value != name)
        line += QStringLiteral(" value=\"") + value + u'"';
    parts << Part{line, part->role(), name, description, part->object()};
    for (int i = 0; i < part->childCount(); ++i)
        Walk(part->child(i), depth + 1, parts);
}

QList<Part> Tree(QWidget& top) {
    QList<Part> parts;
    Walk(QAccessible::queryAccessibleInterface(&top), 0, parts);
    for (const Part& part : parts)
        qInfo().noquote() << part.line;
    return parts;
}

// The parts a screen reader reads out with nothing to call them by.
QStringList Unnamed(const QList<Part>& parts) {
    QStringList unnamed;
    for (const Part& part : parts)
        if (part.name.trimmed().isEmpty())
            unnamed << part.line;
    return unnamed;
}

const Part* Find(const QList<Part>& parts, const QObject* object) {
    for (const Part& part : parts)
        if (part.object == object)
            return &part;
    return nullptr;
}

// The labels that the accessibility interface of `control` names as its labels.
QList<QObject*> LabelsOf(QWidget* control) {
    QList<QObject*> labels;
    QAccessibleInterface* part = QAccessible::queryAccessibleInterface(control);
    for (const auto& [other, relation] : part->relations(QAccessible::Label))
        labels << other->object();
    return labels;
}

}  // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT

private slots:
    void mainWindowPartsAreNamed();
    void labelsNameTheirControls();
    void progressWindowPartsAreNamed();
};

// With two entries listed: every part has a name, every control that takes the focus a
// description; the list's says how many files it holds, the slider's its value.
void tst_Accessibility::mainWindowPartsAreNamed() {
    MainWindowSession window;
    TMainForm& form = window.StartShown();
    window.dialogAnswer = std::vector<std::string>{"/pics/a.bmp", "/pics/b.bmp"};
    form.AddButton->click();
    form.QHistoryCombo->setEditText(QStringLiteral("/home/hanako/写真"));
    const QList<Part> parts = Tree(form);
    QVERIFY2(Unnamed(parts).isEmpty(), qPrintable(Unnamed(parts).join(u'\n')));

    struct Expected {
        QWidget* control;
        QAccessible::Role role;
        QString name;
    };
    const QList<Expected> controls = {
        {form.FileListBoxScroll, QAccessible::List, QStringLiteral("Bmp指定先")},
        {form.QHistoryCombo, QAccessible::ComboBox, QStringLiteral("保存先")},
        {form.SaveButton, QAccessible::Button, QStringLiteral("保存先を選ぶ")},
        {form.TrackBar, QAccessible::Slider, QStringLiteral("Jpeg圧縮率")},
        {form.ChangeButton, QAccessible::Button, QStringLiteral("変換")},
        {form.AddButton, QAccessible::Button, QStringLiteral("追加")},
        {form.DeleteButton, QAccessible::Button, QStringLiteral("削除")},
        {form.ExitButton, QAccessible::Button, QStringLiteral("終了")},
    };
    for (const Expected& expected : controls) {
        const Part* part = Find(parts, expected.control);
        QVERIFY2(part, qPrintable(expected.control->objectName() + " is not in the tree"));
        QCOMPARE(RoleName(part->role), RoleName(expected.role));
        QCOMPARE(part->name, expected.name);
        QVERIFY2(!part->description.isEmpty(), qPrintable(part->line));
    }
    QCOMPARE(Find(parts, form.FileListBoxScroll)->description, QStringLiteral("2 個のﾌｧｲﾙ"));
    QCOMPARE(Find(parts, form.TrackBar)->description, QStringLiteral("80%"));

    // The slider's value and description follow it; the combo box keeps its name whatever it holds.
    QTest::keyClick(form.TrackBar, Qt::Key_End);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(form.TrackBar);
    QCOMPARE(slider->valueInterface()->currentValue().toInt(), 100);
    QCOMPARE(slider->text(QAccessible::Description), QStringLiteral("100%"));
    form.QHistoryCombo->setEditText(QStringLiteral("/elsewhere"));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form.QHistoryCombo);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("保存先"));
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("/elsewhere"));
}

// The captions over the list, the destination and the quality are linked to their controls
// (buddies; Qt's list reports no relations, its name is the caption's text), and the window's
// texts are as they were.
void tst_Accessibility::labelsNameTheirControls() {
    MainWindowSession window;
    TMainForm& form = window.StartShown();
    QCOMPARE(form.Label5->buddy(), form.FileListBoxScroll);
    QCOMPARE(form.Label4->buddy(), static_cast<QWidget*>(form.QHistoryCombo));
    QCOMPARE(form.Label3->buddy(), form.TrackBar);
    QVERIFY(LabelsOf(form.QHistoryCombo).contains(form.Label4));
    QVERIFY(LabelsOf(form.TrackBar).contains(form.Label3));
    QCOMPARE(form.Label5->text(), QStringLiteral("Bmp指定先"));
    QCOMPARE(form.Label4->text(), QStringLiteral("保存先"));
    QCOMPARE(form.Label3->text(), QStringLiteral("Jpeg圧縮率"));
    QCOMPARE(form.SaveButton->text(), QStringLiteral("..."));
    QVERIFY(form.FileListBoxScroll->toolTip() == QStringLiteral("0 個のﾌｧｲﾙ"));
}

// The progress window mid-batch: the count, the file (its whole path for the reader, however the
// label shortens it), the bar with its value and "中止".
void tst_Accessibility::progressWindowPartsAreNamed() {
    MainWindowSession window;
    TMainForm& form = window.StartShown();
    BatchProgress progress(form, 5);
    const QString path = QStringLiteral("/home/hanako/写真/") + QString(80, u'x') + QStringLiteral("/海辺.bmp");
    progress.Update(2, path.toStdString());
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    const QList<Part> parts = Tree(progress);
    QVERIFY2(Unnamed(parts).isEmpty(), qPrintable(Unnamed(parts).join(u'\n')));

    auto* bar = progress.findChild<QProgressBar*>();
    QVERIFY(bar);
    const Part* barPart = Find(parts, bar);
    QVERIFY(barPart);
    QCOMPARE(barPart->name, QStringLiteral("変換の進み具合"));
    QCOMPARE(barPart->description, QStringLiteral("2 / 5 個のﾌｧｲﾙ"));
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->valueInterface()->currentValue().toInt(), 2);

    const Part* filePart = nullptr;
    for (const Part& part : parts)
        if (part.name == QStringLiteral("変換中のﾌｧｲﾙ"))
            filePart = &part;
    QVERIFY(filePart);
    QCOMPARE(filePart->description, path);
    QVERIFY(qobject_cast<QLabel*>(filePart->object)->text() != path);  // shortened on screen

    const Part* cancel = Find(parts, progress.CancelButton());
    QVERIFY(cancel);
    QCOMPARE(cancel->name, QStringLiteral("中止"));
    QVERIFY(!cancel->description.isEmpty());

    progress.CancelButton()->click();
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Description),
             QStringLiteral("中止しています..."));
}

QTEST_MAIN(tst_Accessibility)
#include "AccessibilityTest.moc"
