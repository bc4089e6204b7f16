// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace tolvex {

class Clock;
class SystemVersion;
class TopLevelWindows;
struct Platform;

/// The system's name and major version as "%s %d": "Windows 3x", "Windows 95"
/// or "Windows NT" for platforms 0, 1 and 2, an empty name for any other, so
/// a system that offers translucency reads "Windows NT 5". No record at all
/// reads as an unknown platform of version 0.
QString GetWindowsVersionName(const SystemVersion* version);

/// The test every translucency feature makes: the lowered version name is
/// exactly "windows nt 5".
bool translucencySupported(const SystemVersion* version);

/// Makes top-level windows translucent and fades them in and out. Opacity is
/// changed only where the system offers translucency (asked anew every time)
/// and while Active; elsewhere a fade still takes its time, step by step.
///
/// A fade waits after each step until the clock's tick counter has moved on,
/// letting pending events run meanwhile: other handlers, further fades
/// included, may run inside a fade.
class Tlumtrans : public QObject {
    Q_OBJECT
public:
    /// Uses the platform's clock, version record and windows. Active starts
    /// true exactly where the system offers translucency.
    Tlumtrans(QObject* owner, const Platform& platform);

    /// The title of the window that SetAlpha() looks up when it is given none.
    QString WinHandle;
    /// Opacity changes are made only while this is true.
    bool Active = false;

    /// Raised by Loaded().
    std::function<void()> OnStarted;
    /// Raised when a window's opacity cannot be set.
    std::function<void(const QString& errormsg)> OnError;

    /// The stored properties are set: raises OnStarted.
    void Loaded();

    QString GetWindowsVersionName() const;

    /// Raises the window's opacity from start towards ceiling (255 counts as
    /// 254) by step; the last step may overshoot the ceiling. A step of 0
    /// does nothing.
    void FadeIn(QWidget* window, std::uint8_t ceiling, std::uint8_t start, std::uint8_t step);
    /// Lowers the window's opacity from ceiling (255 counts as 254) towards
    /// floor by step; the last step may pass below the floor, and then the
    /// opacity wraps round to the top (a fade to 0 by 10 ends at 250). A step
    /// of 0 does nothing.
    void FadeOut(QWidget* window, std::uint8_t ceiling, std::uint8_t floor, std::uint8_t step);
    /// Sets the window's opacity once; a null window stands for the window
    /// titled WinHandle.
    void SetAlpha(QWidget* window, std::uint8_t alpha);

    /// What OnError reports.
    static inline const QString AlphaLayerError = QStringLiteral("unable to make Alpha layer");

private:
    bool translucent() const;
    void waitForNextTick();

    Clock& m_clock;
    const SystemVersion* m_version;
    TopLevelWindows& m_windows;
};

} // namespace tolvex
