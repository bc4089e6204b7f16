// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QElapsedTimer>

namespace tolvex {

class SystemClock final : public Clock {
public:
    SystemClock();
    std::uint32_t tickCount() const override;
    void pause(int milliseconds) override;
    void processEvents() override;

private:
    QElapsedTimer m_started;
};

} // namespace tolvex
