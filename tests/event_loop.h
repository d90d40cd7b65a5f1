#pragma once

// Waiting in a real event loop for something the loop brings about.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace quarvo::testing_support {

// Runs the event loop until the condition holds; false when it still fails after the timeout.
// The loop sleeps in the dispatcher between checks, as the window's does, so a line is read as
// fast as characters come (QTest::qWaitFor naps 10 ms between rounds and would throttle it).
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    check.start(1);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeout_ms);
    loop.exec();
    return condition();
}

}  // namespace quarvo::testing_support
