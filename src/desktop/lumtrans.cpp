// SPDX-License-Identifier: GPL-3.0-or-later
#include "lumtrans.h"

#include "platform/SystemVersion.h"

namespace tolvex {

// Turns a platform number and major version into a text, on which the translucency test then
// rests.
QString GetWindowsVersionName(const SystemVersion* version)
{
    // -1 matches no case below, so a null record gives an empty name and version 0.
    const int platformId = version ? version->platformId() : -1;
    const int majorVersion = version ? version->majorVersion() : 0;
    QString platformText;
    switch (platformId) {
    case 0:
        platformText = QStringLiteral("Windows 3x");
        break;
    case 1:
        platformText = QStringLiteral("Windows 95");
        break;
    case 2:
        platformText = QStringLiteral("Windows NT");
        break;
    default:
        break;
    }
    return QStringLiteral("%1 %2").arg(platformText).arg(majorVersion);
}

bool translucencySupported(const SystemVersion* version)
{
    // Platform 2 with major version 5 passes; major version 6 gives "windows nt 6" and fails.
    return GetWindowsVersionName(version).toLower() == QLatin1String("windows nt 5");
}

} // namespace tolvex
