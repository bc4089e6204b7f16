// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/ScreenReservations.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <qwindowdefs.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QScreen;
class QWidget;

namespace tolvex {

/// Holds a top-level window against an edge of the screen's work area (the
/// screen less the desktop's panels), the window system's frame included: at
/// the right edge from top to bottom keeping its width, or at the top or the
/// bottom edge across the whole width keeping its height.
///
/// While docked and shown, the window reserves its strip of the screen the
/// way panels do, so that the window manager keeps other windows out of it.
/// The work area it stands in is the screen less what other windows reserve,
/// its own reservation not counted; it is placed again whenever that changes
/// (a panel comes or goes, the other docked window moves, a screen changes).
///
/// A window manager frames a window in its own time, after it is shown, and
/// may change the frame later; the window is placed again whenever the frame
/// it was placed with is no longer the one around it.
class EdgeDock : public QObject {
public:
    enum class Edge { None, Top, Bottom, Right };

    /// Watches the window's moves: whenever it moved while shown, the frame is
    /// followed (see followFrame).
    explicit EdgeDock(QWidget& window);
    ~EdgeDock() override;

    Edge edge() const { return m_edge; }
    /// Changes the edge; the window is placed when place() is next called.
    /// Leaving every edge gives the reserved strip up at once.
    void setEdge(Edge edge);
    bool docked() const { return m_edge != Edge::None; }

    /// How the window takes its new size; the window's own resize by default.
    /// A window with size limits lifts and sets them here.
    void setResizer(std::function<void(const QSize&)> resizer) { m_resize = std::move(resizer); }

    /// What the window does on each of its moves before the frame is followed
    /// (a window whose size follows its frame adjusts it here).
    void setBeforeFollowing(std::function<void()> before) { m_beforeFollowing = std::move(before); }

    /// Places a docked window that is neither maximised nor minimised against
    /// its edge; a hidden one as if it had no frame.
    void place();

    /// Moves a hidden docked window to where it will stand at its edge, for a
    /// window manager that takes a window's place only when the window first
    /// appears and ignores its moves after that (Weston's, for XWayland).
    void placeBeforeShowing();

    /// Called whenever the window moved: places a docked window again when
    /// its frame changed since it was placed, or when it was moved away from
    /// its edge (dragged by its title bar): a docked window stays docked.
    void followFrame();

    /// The size the window was last placed with at its edge, or was given
    /// there since (none before).
    QSize placedSize() const { return m_placedSize; }

    /// The frame around the window (none before the window system framed it).
    QMargins frame() const;

    /// The screen the window is on.
    QScreen* screen() const;

    /// The part of the screen a docked window stands in: the screen less what
    /// the panels and the other docked windows reserve (not the window's own
    /// strip); the screen's work area for a window that is not docked.
    QRect workArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool placeable() const;
    void followWorkArea(QScreen* screen);
    /// Places a shown docked window again when its work area changed; else
    /// takes its size as it is now and reserves its strip anew.
    void followReservations();
    /// Reserves the strip the window was placed in, unless it holds it.
    void reserve();
    void release();
    /// The size and the frame's place that put the window at its edge.
    std::pair<QSize, QPoint> placeAtEdge(const QMargins& frame, const QRect& area) const;

    QWidget& m_window;
    Edge m_edge = Edge::None;
    std::function<void(const QSize&)> m_resize;
    std::function<void()> m_beforeFollowing;
    /// The frame around the window when it was last placed, and where.
    QMargins m_placedFrame;
    QPoint m_placedAt;
    QSize m_placedSize;
    QRect m_placedArea;
    int m_putBacksInARow = 0;
    QTimer m_lookAgain;
    /// The strip reserved, and on which native window (a window made anew
    /// holds none).
    std::optional<ScreenStrip> m_reserved;
    WId m_reservedOn = 0;
    QTimer m_reservationsChanged;
    std::unique_ptr<ScreenReservationWatch> m_watch;
};

} // namespace tolvex
