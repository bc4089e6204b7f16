// SPDX-License-Identifier: GPL-3.0-or-later
#include "lumtrans.h"

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/SystemVersion.h"
#include "platform/desktop/TopLevelWindows.h"

namespace tolvex {

namespace {

/// The highest opacity a fade aims at: a fade never asks for full opacity by
/// itself (though its last step may land there).
constexpr int FadeCeiling = 254;

int fadeCeiling(std::uint8_t ceiling)
{
    return ceiling == 255 ? FadeCeiling : ceiling;
}

/// The running value of a fade as an opacity: its low eight bits.
std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

} // namespace

QString GetWindowsVersionName(const SystemVersion* version)
{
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
    return GetWindowsVersionName(version).toLower() == QLatin1String("windows nt 5");
}

Tlumtrans::Tlumtrans(QObject* owner, const Platform& platform)
    : QObject(owner), m_clock(*platform.clock), m_version(platform.systemVersion),
      m_windows(*platform.windows)
{
    if (translucent())
        Active = true;
}

void Tlumtrans::Loaded()
{
    if (OnStarted)
        OnStarted();
}

QString Tlumtrans::GetWindowsVersionName() const
{
    return tolvex::GetWindowsVersionName(m_version);
}

bool Tlumtrans::translucent() const
{
    return translucencySupported(m_version);
}

void Tlumtrans::SetAlpha(QWidget* window, std::uint8_t alpha)
{
    if (!translucent() || !Active)
        return;
    if (!window)
        window = m_windows.findWindow(WinHandle);
    try {
        m_windows.setOpacity(window, alpha);
    } catch (...) {
        if (OnError)
            OnError(AlphaLayerError);
    }
}

void Tlumtrans::waitForNextTick()
{
    // The counter wraps like a 32-bit one: the mark is taken as a signed
    // 32-bit number and the reading as an unsigned one, so that when the mark
    // lands at 2^31 or above (as unsigned) the first reading ends the wait
    // rather than none ever doing so.
    const auto mark = static_cast<std::int32_t>(m_clock.tickCount() + 1u);
    std::uint32_t now = 0;
    do {
        m_clock.processEvents();
        now = m_clock.tickCount();
    } while (static_cast<std::int64_t>(now) <= static_cast<std::int64_t>(mark));
}

void Tlumtrans::FadeIn(QWidget* window, std::uint8_t ceiling, std::uint8_t start, std::uint8_t step)
{
    const int top = fadeCeiling(ceiling);
    if (top <= start)
        return;
    // Without a step the fade would never get anywhere, and never end.
    if (step == 0)
        return;
    std::int32_t value = start;
    while (value <= top) {
        value += step;
        SetAlpha(window, lowByte(value));
        waitForNextTick();
        if (value == top)
            break;
    }
}

void Tlumtrans::FadeOut(QWidget* window, std::uint8_t ceiling, std::uint8_t floor,
                        std::uint8_t step)
{
    const int top = fadeCeiling(ceiling);
    if (top <= floor)
        return;
    // Without a step the fade would never get anywhere, and never end.
    if (step == 0)
        return;
    std::int32_t value = top;
    while (value >= floor) {
        value -= step;
        SetAlpha(window, lowByte(value));
        waitForNextTick();
        if (value == floor)
            break;
    }
}

} // namespace tolvex
