#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace TestSupport {

// Runs the event loop until condition holds or the time is up; returns whether
// it held. Queued results of background threads arrive meanwhile.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000) {
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

} // namespace TestSupport
