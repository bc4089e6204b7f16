// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tolvex {

/// The operating system's version record as the translucency test reads it: a
/// platform identifier (0 Windows 3x, 1 Windows 95, 2 Windows NT, anything
/// else unknown) and a major version number. Window translucency is offered
/// exactly where this reads platform 2, major version 5.
class SystemVersion {
public:
    virtual ~SystemVersion() = default;

    virtual int platformId() const = 0;
    virtual int majorVersion() const = 0;
};

} // namespace tolvex
