// SPDX-License-Identifier: GPL-3.0-or-later
#include "EdgeDock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tolvex {

EdgeDock::EdgeDock(QWidget& window)
    : m_window(window), m_resize([&window](const QSize& size) { window.resize(size); })
{
}

QScreen* EdgeDock::screen() const
{
    QScreen* screen = m_window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

QMargins EdgeDock::frame() const
{
    // Asked of the native window: the widget's idea of its frame lags behind
    // a frame changed in place. A window without a frame has none, whatever
    // the window manager last said of the frame it had.
    const QWindow* window = m_window.windowHandle();
    if (!m_window.isVisible() || !window || (m_window.windowFlags() & Qt::FramelessWindowHint))
        return {};
    return window->frameMargins();
}

namespace {

// States in which a window is left where the window system has it: large,
// or minimised (a window manager may move or reframe a window it minimises,
// and a window placed then would be asked back onto the screen).
const Qt::WindowStates LeftAlone = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// How often in a row a window is put back before the window system is taken
// to keep it elsewhere on purpose.
constexpr int MaxPutBacksInARow = 3;

} // namespace

void EdgeDock::place()
{
    if (!docked() || (m_window.windowState() & LeftAlone))
        return;
    const QRect area = screen()->availableGeometry();
    m_placedFrame = frame();
    const int frameWidth = m_placedFrame.left() + m_placedFrame.right();
    const int frameHeight = m_placedFrame.top() + m_placedFrame.bottom();

    QSize size = m_window.size();
    QPoint place;
    switch (m_edge) {
    case Edge::Right:
        size.setHeight(area.height() - frameHeight);
        place = QPoint(area.right() + 1 - (size.width() + frameWidth), area.top());
        break;
    case Edge::Top:
        size.setWidth(area.width() - frameWidth);
        place = area.topLeft();
        break;
    case Edge::Bottom:
        size.setWidth(area.width() - frameWidth);
        place = QPoint(area.left(), area.bottom() + 1 - (size.height() + frameHeight));
        break;
    case Edge::None:
        return;
    }
    m_resize(size);
    m_placedAt = place;
    m_placedSize = size;
    // Asked of the window system by the frame's place, so that a window
    // manager that has not framed the window yet puts its frame there, not
    // the inside with the frame beyond the screen.
    m_window.move(place);
    if (QWindow* window = m_window.windowHandle(); window && m_window.isVisible())
        window->setFramePosition(place);
}

void EdgeDock::followFrame()
{
    if (!docked() || (m_window.windowState() & LeftAlone))
        return;
    const bool frameChanged = frame() != m_placedFrame;
    const bool movedAway = m_window.frameGeometry().topLeft() != m_placedAt;
    if (!frameChanged && !movedAway) {
        m_putBacksInARow = 0;
        return;
    }
    // A docked window dragged away goes back to its edge; but a window system
    // that keeps putting it elsewhere is not fought without end.
    if (!frameChanged && ++m_putBacksInARow > MaxPutBacksInARow)
        return;
    place();
}

} // namespace tolvex
