// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenReservations.h"

#include <algorithm>

namespace tolvex {

namespace {

// Converts docked window frames into strips measured from the desktop's edges, and strips back
// into the room they leave on a screen. stripOfDockedWindow does the first; dockingArea does the
// second, passing over docked windows' strips that givesWayTo rejects, placing the rest with
// stripArea and trimming the screen's matching edge. Nothing is kept between calls. QRect's
// right() and bottom() are the last pixels inside, hence the + 1 and - 1.
bool acrossTheSides(ScreenSide side)
{
    return side == ScreenSide::Left || side == ScreenSide::Right;
}

/// The strip as a rectangle of the desktop.
QRect stripArea(const ScreenStrip& strip, const QRect& desktop)
{
    // Both ends are covered pixels: first 0 and last 1079 make 1080.
    const int length = strip.last - strip.first + 1;
    switch (strip.side) {
    case ScreenSide::Left:
        return {desktop.left(), strip.first, strip.thickness, length};
    case ScreenSide::Right:
        return {desktop.right() + 1 - strip.thickness, strip.first, strip.thickness, length};
    case ScreenSide::Top:
        return {strip.first, desktop.top(), length, strip.thickness};
    case ScreenSide::Bottom:
        return {strip.first, desktop.bottom() + 1 - strip.thickness, length, strip.thickness};
    }
    return {};
}

/// Whether a window docked at `side` leaves room for this strip of another
/// docked window of the program.
bool givesWayTo(ScreenSide side, const ScreenStrip& strip)
{
    if (strip.side == side)
        return false;
    // Only a side window facing a top or bottom strip refuses; the reverse yields, so of two such
    // windows exactly one makes room.
    return !(acrossTheSides(side) && !acrossTheSides(strip.side));
}

} // namespace

std::optional<ScreenStrip> stripOfDockedWindow(ScreenSide side, const QRect& frame,
                                               const QRect& screen, const QRect& desktop)
{
    switch (side) {
    case ScreenSide::Left:
        if (screen.left() != desktop.left())
            return std::nullopt;
        return ScreenStrip{side, frame.right() + 1 - desktop.left(), frame.top(), frame.bottom()};
    case ScreenSide::Right:
        if (screen.right() != desktop.right())
            return std::nullopt;
        // With desktop.right() at 1919 and a frame starting at 1820, the thickness is 1919 + 1 -
        // 1820 = 100.
        return ScreenStrip{side, desktop.right() + 1 - frame.left(), frame.top(), frame.bottom()};
    case ScreenSide::Top:
        if (screen.top() != desktop.top())
            return std::nullopt;
        return ScreenStrip{side, frame.bottom() + 1 - desktop.top(), frame.left(), frame.right()};
    case ScreenSide::Bottom:
        if (screen.bottom() != desktop.bottom())
            return std::nullopt;
        return ScreenStrip{side, desktop.bottom() + 1 - frame.top(), frame.left(), frame.right()};
    }
    return std::nullopt;
}

QRect dockingArea(const QRect& screen, const QRect& desktop, ScreenSide side,
                  const QList<ReservingWindow>& others)
{
    QRect area = screen;
    for (const ReservingWindow& other : others) {
        for (const ScreenStrip& strip : other.strips) {
            if (strip.thickness <= 0 || strip.last < strip.first)
                continue;
            // Panels skip this rule: their strips count at whichever edge they lie.
            if (other.dockedWindow && !givesWayTo(side, strip))
                continue;
            const QRect taken = stripArea(strip, desktop);
            // Tested against the whole screen, not the area trimmed so far, so the order of the
            // strips cannot change the result.
            if (!taken.intersects(screen))
                continue;
            switch (strip.side) {
            case ScreenSide::Left:
                // The deepest strip wins, they do not add up: from a left edge of 0, strips 30 and
                // 50 thick leave 50.
                area.setLeft(std::max(area.left(), taken.right() + 1));
                break;
            case ScreenSide::Right:
                area.setRight(std::min(area.right(), taken.left() - 1));
                break;
            case ScreenSide::Top:
                area.setTop(std::max(area.top(), taken.bottom() + 1));
                break;
            case ScreenSide::Bottom:
                area.setBottom(std::min(area.bottom(), taken.top() - 1));
                break;
            }
        }
    }
    // Reservations that leave nothing are not a place to stand in.
    return area.isValid() ? area : screen;
}

} // namespace tolvex
