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
    // a frame changed in place.
    const QWindow* window = m_window.windowHandle();
    return m_window.isVisible() && window ? window->frameMargins() : QMargins();
}

void EdgeDock::place()
{
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!docked() || (m_window.windowState() & large))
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
    // Asked of the window system by the frame's place, so that a window
    // manager that has not framed the window yet puts its frame there, not
    // the inside with the frame beyond the screen.
    m_window.move(place);
    if (QWindow* window = m_window.windowHandle(); window && m_window.isVisible())
        window->setFramePosition(place);
}

void EdgeDock::followFrame()
{
    if (docked() && frame() != m_placedFrame)
        place();
}

} // namespace tolvex
