// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tolvex {

// Measures time from construction and offers waits that either block the thread or keep an event
// loop running.
SystemClock::SystemClock()
{
    m_started.start();
}

std::uint32_t SystemClock::tickCount() const
{
    const auto elapsed = static_cast<std::uint64_t>(m_started.elapsed());
    // With 16 ms frames, 50 ms elapsed gives 50 - 2 = 48; the cast then wraps the count at 32
    // bits.
    return static_cast<std::uint32_t>(elapsed - elapsed % FrameMs);
}

void SystemClock::pause(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void SystemClock::pauseWhileDrawing(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    // Queued before exec(), since the timer is what ends the loop.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SystemClock::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tolvex
