// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Beeper.h"

namespace tolvex {

/// The bell of the desktop the program runs on.
class ApplicationBeeper final : public Beeper {
public:
    void beep() override;
};

} // namespace tolvex
