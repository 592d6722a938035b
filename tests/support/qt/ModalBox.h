// Playing the user's hand in a modal box: the box runs its own event loop, so the test can only
// act on it from inside that loop.
#pragma once

#include <QWidget>
#include <QtTest>

#include <functional>

// How long a box may take to open before the test fails instead of waiting for ever.
constexpr int kModalBoxTimeoutMs = 10000;

// Runs `open`, which opens a modal box and waits until it closes, and plays `act` on the box once
// it is the active modal widget. Whatever `act` leaves open (a failed check returns early) is
// closed, so that a failure never hangs the test. Fails the test, naming `open`'s box as missing,
// when none opened within the timeout or before `open` returned. True when `act` ran.
bool WhenModalOpens(const std::function<void(QWidget&)>& act, const std::function<void()>& open,
                    int timeoutMs = kModalBoxTimeoutMs);

// The same for a box of a known class; a modal widget of another class fails the test.
template <class Box, class Act>
bool WhenModalOpens(Act&& act, const std::function<void()>& open, int timeoutMs = kModalBoxTimeoutMs) {
    bool rightKind = true;
    const bool acted = WhenModalOpens(
        [&](QWidget& widget) {
            auto* box = qobject_cast<Box*>(&widget);
            if (!box) {
                rightKind = false;
                return;
            }
            act(*box);
        },
        open, timeoutMs);
    if (!rightKind)
        QTest::qFail(qPrintable(QStringLiteral("the modal box is not a %1").arg(Box::staticMetaObject.className())),
                     __FILE__, __LINE__);
    return acted && rightKind;
}
