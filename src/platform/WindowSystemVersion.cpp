// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystemVersion.h"

#include <QGuiApplication>
#include <QString>

namespace tolvex {

namespace {

// Both methods decide by the same test, so the record never mixes the two cases: on "xcb" or
// "wayland" it reads 2 and 5, on any other platform plugin -1 and 0.
constexpr int NtPlatform = 2;
constexpr int TranslucentMajorVersion = 5;
constexpr int UnknownPlatform = -1;

} // namespace

bool WindowSystemVersion::windowsCanBeTranslucent()
{
    const QString windowSystem = QGuiApplication::platformName();
    return windowSystem == QLatin1String("xcb") || windowSystem == QLatin1String("wayland");
}

int WindowSystemVersion::platformId() const
{
    return windowsCanBeTranslucent() ? NtPlatform : UnknownPlatform;
}

int WindowSystemVersion::majorVersion() const
{
    return windowsCanBeTranslucent() ? TranslucentMajorVersion : 0;
}

} // namespace tolvex
