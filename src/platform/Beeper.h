// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tolvex {

/// The desktop's short warning sound.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

} // namespace tolvex
