// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"

#include "LoopbackHub.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tolvex::test {

void settle(const LoopbackHub& hub)
{
    // Bounded: a handler that answers every datagram with another would
    // otherwise keep a test spinning for ever.
    for (int round = 0; round < 1000 && !hub.idle(); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace tolvex::test
