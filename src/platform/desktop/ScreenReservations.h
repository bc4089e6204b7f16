// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>

class QWindow;

namespace tolvex {

/// An edge of the whole desktop.
enum class ScreenSide { Left, Right, Top, Bottom };

/// A strip along an edge of the whole desktop that a window keeps for itself,
/// the way panels do: its thickness from the desktop's edge, and the first and
/// last pixel along that edge it covers, in the desktop's coordinates.
struct ScreenStrip {
    ScreenSide side = ScreenSide::Top;
    int thickness = 0;
    int first = 0;
    int last = 0;

    bool operator==(const ScreenStrip&) const = default;
};

/// What one window reserves of the desktop.
struct ReservingWindow {
    /// A window docked by this program (by any copy of it), not a panel.
    bool dockedWindow = false;
    QList<ScreenStrip> strips;
};

/// The strip a window docked at `side` of `screen` stands in, framed as
/// `frame`; none where the screen's edge is not the desktop's (a reservation
/// counts from the desktop's edge and would cover the screens beyond).
std::optional<ScreenStrip> stripOfDockedWindow(ScreenSide side, const QRect& frame,
                                               const QRect& screen, const QRect& desktop);

/// Where on `screen` a window docked at `side` stands: the screen less what
/// the other windows reserve (each strip that reaches the screen takes its
/// edge), its own reservation not counted. Docked windows of this program
/// give way by rule, so that none chases another: those at the same edge
/// stand over each other, and a window at the left or right edge runs from
/// top to bottom past those at the top or the bottom, which end beside it.
QRect dockingArea(const QRect& screen, const QRect& desktop, ScreenSide side,
                  const QList<ReservingWindow>& others);

/// Reserves the strip for a docked window (`_NET_WM_STRUT_PARTIAL` and
/// `_NET_WM_STRUT` on X11, and a mark that it is a docked window of this
/// program), so that the window manager shrinks the work area by it and other
/// windows, maximised ones included, stop at it; none gives it up. Nothing
/// happens where the window system has no such reservations (off X11).
void reserveScreenStrip(const QWindow& window, const std::optional<ScreenStrip>& strip);

/// What every window on the desktop but `own` (none before it is first
/// shown) reserves, as the window manager lists them; none where the window
/// system cannot tell (off X11).
std::optional<QList<ReservingWindow>> reservationsOfOtherWindows(const QWindow* own);

/// Calls back whenever a window's reservation or the list of windows may
/// have changed (reading the reservations watches the windows they name).
/// Watches nothing off X11.
class ScreenReservationWatch : public QAbstractNativeEventFilter {
public:
    explicit ScreenReservationWatch(std::function<void()> changed);
    ~ScreenReservationWatch() override;
    ScreenReservationWatch(const ScreenReservationWatch&) = delete;
    ScreenReservationWatch& operator=(const ScreenReservationWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_changed;
    bool m_installed = false;
};

} // namespace tolvex
