// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tolvex {

class SystemVersion;

/// The system's name and major version as "%s %d": "Windows 3x", "Windows 95"
/// or "Windows NT" for platforms 0, 1 and 2, an empty name for any other, so
/// a system that offers translucency reads "Windows NT 5". No record at all
/// reads as an unknown platform of version 0.
QString GetWindowsVersionName(const SystemVersion* version);

/// The test every translucency feature makes: the lowered version name is
/// exactly "windows nt 5".
bool translucencySupported(const SystemVersion* version);

} // namespace tolvex
