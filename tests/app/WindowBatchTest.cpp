// The window's batch with conversions held back by the test: the progress window's delay, its
// count, that it never covers an open box, and an event loop that goes on while files convert.
#include "app/BatchProgress.h"
#include "app/WindowBatch.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/HeldConversions.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

BatchRequest Request(const TempDir& dir, int files) {
    BatchRequest request;
    request.destination = dir.str();
    request.workers = 2;
    for (int i = 0; i < files; ++i) {
        request.sources.push_back(dir.file("p" + std::to_string(i) + ".bmp"));
        bmp::WritePatternBitmap(request.sources.back(), 2, 2);
    }
    return request;
}

QString CountShown(const BatchProgress& progress) {
    return progress.findChildren<QLabel*>().front()->text();
}

}  // namespace

class tst_WindowBatch : public QObject {
    Q_OBJECT

private slots:
    void progressComesAfterTheDelayAndTheLoopGoesOn();
    void progressWaitsForAnOpenBox();
    void aRunOfBoxesCanBeStoppedBetweenTwoBoxes();
};

void tst_WindowBatch::progressComesAfterTheDelayAndTheLoopGoesOn() {
    TempDir dir;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HeldConversions held;
    WindowBatch batch(Request(dir, 5), window, held.Step());

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    bool early = true, late = false;
    int ticksBeforeRelease = 0;
    QString count;
    QTimer::singleShot(WindowBatch::kProgressDelayMs / 3, [&] { early = batch.Progress()->isVisible(); });
    QTimer::singleShot(WindowBatch::kProgressDelayMs * 2, [&] {
        late = batch.Progress()->isVisible();
        count = CountShown(*batch.Progress());
        ticksBeforeRelease = ticks;
        held.released = true;
    });
    int delivered = 0;
    const BatchSummary summary = batch.Run([&](const FileResult&) {
        ++delivered;
        return false;
    });

    QVERIFY(!early);
    QVERIFY(late);
    QVERIFY(batch.Progress()->windowModality() != Qt::NonModal);
    QCOMPARE(count, QStringLiteral("0 / 5 個のﾌｧｲﾙ"));
    // The timer kept firing while every conversion was held (a frozen loop would show none).
    QVERIFY2(ticksBeforeRelease >= 20, qPrintable(QString::number(ticksBeforeRelease)));
    QCOMPARE(delivered, 5);
    QCOMPARE(summary.converted, std::size_t(5));
    QVERIFY(!batch.Progress()->isVisible());
}

void tst_WindowBatch::progressWaitsForAnOpenBox() {
    TempDir dir;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HeldConversions held;
    BatchRequest request = Request(dir, 4);
    request.sources.insert(request.sources.begin(), dir.file("gone.bmp"));  // refused at once
    WindowBatch batch(std::move(request), window, held.Step());

    bool visibleWhileOpen = true, visibleAfter = false;
    QTimer::singleShot(3 * WindowBatch::kProgressDelayMs, [&] {
        visibleAfter = batch.Progress()->isVisible();
        held.released = true;
    });
    batch.Run([&](const FileResult& result) {
        if (result.status != FileStatus::Refused)
            return false;
        // What a message box does: its own event loop, here for longer than the delay.
        QTest::qWait(WindowBatch::kProgressDelayMs + WindowBatch::kProgressDelayMs / 5);
        visibleWhileOpen = batch.Progress()->isVisible();
        return true;
    });
    QVERIFY(!visibleWhileOpen);
    // Answered, with the batch still running: now it shows.
    QVERIFY(visibleAfter);
}

void tst_WindowBatch::aRunOfBoxesCanBeStoppedBetweenTwoBoxes() {
    // Eight listed files that are gone, each refused with a box the user answers after 300 ms.
    // The batch's own work is over at once; the boxes are what takes the time.
    TempDir dir;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BatchRequest request;
    request.destination = dir.str();
    request.workers = 2;
    for (int i = 0; i < 8; ++i)
        request.sources.push_back(dir.file("gone" + std::to_string(i) + ".bmp"));
    WindowBatch batch(std::move(request), window);

    bool inBox = false, clicked = false;
    int boxes = 0, boxesWithProgressUp = 0;
    // The user, between two boxes, presses "中止" as soon as the progress window is there.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!inBox && !clicked && batch.Progress()->isVisible() && batch.Progress()->CancelButton()->isEnabled()) {
            clicked = true;
            QTest::mouseClick(batch.Progress()->CancelButton(), Qt::LeftButton);
        }
    });
    user.start(20);
    int delivered = 0;
    const BatchSummary summary = batch.Run([&](const FileResult& result) {
        ++delivered;
        if (result.status != FileStatus::Refused || batch.CancelRequested())
            return false;
        ++boxes;
        boxesWithProgressUp += batch.Progress()->isVisible();
        inBox = true;
        QTest::qWait(300);
        inBox = false;
        return true;
    });

    QVERIFY(clicked);
    // The first boxes come within the delay, back to back; once it has passed, the progress
    // window is up between them, and the click stops the rest: no further box.
    QVERIFY2(boxes >= 2 && boxes < 8, qPrintable(QString::number(boxes)));
    QVERIFY(boxesWithProgressUp < boxes);
    QCOMPARE(delivered, 8);  // every result still reaches the window, for the error list
    QCOMPARE(summary.refused, std::size_t(8));
    QVERIFY(summary.cancelled);
    QVERIFY(!batch.Progress()->isVisible());
}

QTEST_MAIN(tst_WindowBatch)
#include "WindowBatchTest.moc"
