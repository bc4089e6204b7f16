// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemClock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tolvex {

SystemClock::SystemClock()
{
    m_started.start();
}

std::uint32_t SystemClock::tickCount() const
{
    const auto elapsed = static_cast<std::uint64_t>(m_started.elapsed());
    return static_cast<std::uint32_t>(elapsed - elapsed % FrameMs);
}

void SystemClock::pause(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void SystemClock::runLater(int milliseconds, QObject* context, std::function<void()> action)
{
    QTimer::singleShot(std::max(milliseconds, 0), Qt::PreciseTimer, context, std::move(action));
}

void SystemClock::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tolvex
