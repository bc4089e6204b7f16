// SPDX-License-Identifier: GPL-3.0-or-later
#include "EdgeDock.h"

#include "platform/desktop/WindowFrame.h"
#include "platform/desktop/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace tolvex {

namespace {

// A window manager frames a window in its own time and does not always tell
// the window (Weston's for XWayland does not): the frame is looked at again
// this long after each placing.
constexpr std::chrono::milliseconds LookAgainAfter{300};

// Reservations change in bursts (a window shown anew, a frame that settles):
// their work area is looked at once the burst is over.
constexpr std::chrono::milliseconds ReservationsSettleAfter{50};

// States in which a window is left where the window system has it: large,
// or minimised (a window manager may move or reframe a window it minimises,
// and a window placed then would be asked back onto the screen).
const Qt::WindowStates LeftAlone = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

ScreenSide sideOf(EdgeDock::Edge edge)
{
    switch (edge) {
    case EdgeDock::Edge::Right:
        return ScreenSide::Right;
    case EdgeDock::Edge::Bottom:
        return ScreenSide::Bottom;
    case EdgeDock::Edge::Top:
    case EdgeDock::Edge::None:
        break;
    }
    return ScreenSide::Top;
}

} // namespace

EdgeDock::EdgeDock(QWidget& window)
    : m_window(window), m_resize([&window](const QSize& size) { window.resize(size); })
{
    window.installEventFilter(this);
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(LookAgainAfter);
    QObject::connect(&m_lookAgain, &QTimer::timeout, &window, [this] {
        if (m_window.isVisible())
            followFrame();
    });
    m_reservationsChanged.setSingleShot(true);
    m_reservationsChanged.setInterval(ReservationsSettleAfter);
    QObject::connect(&m_reservationsChanged, &QTimer::timeout, &window,
                     [this] { followReservations(); });
    m_watch = std::make_unique<ScreenReservationWatch>([this] { m_reservationsChanged.start(); });
    for (QScreen* each : QGuiApplication::screens())
        followWorkArea(each);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &window,
                     [this](QScreen* added) { followWorkArea(added); });
}

EdgeDock::~EdgeDock() = default;

void EdgeDock::setEdge(Edge edge)
{
    m_edge = edge;
    if (edge == Edge::None)
        release();
}

void EdgeDock::followWorkArea(QScreen* screen)
{
    // A panel that appears or goes, or a screen that changes, after the
    // window docked: it docks again in the work area that remains.
    const auto again = [this] { followReservations(); };
    QObject::connect(screen, &QScreen::availableGeometryChanged, &m_window, again);
    QObject::connect(screen, &QScreen::geometryChanged, &m_window, again);
}

void EdgeDock::followReservations()
{
    if (!m_window.isVisible() || !placeable())
        return;
    if (workArea() == m_placedArea) {
        m_placedSize = m_window.size();
        reserve();
        return;
    }
    place();
}

bool EdgeDock::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own handlers have not run yet; nothing here needs them.
    if (watched != &m_window)
        return false;
    // Hidden, minimised, maximised or full screen, it stands in no strip.
    if (event->type() == QEvent::Hide ||
        (event->type() == QEvent::WindowStateChange && (m_window.windowState() & LeftAlone)))
        release();
    // A native window made anew holds no reservation: the strip is reserved
    // again once it is shown and framed.
    if (event->type() == QEvent::WinIdChange) {
        m_reservedOn = 0;
        if (m_window.isVisible() && docked())
            m_lookAgain.start();
    }
    // Made taller by the user, say: its strip follows once the window
    // system is done (a window manager that maximises a window sizes it
    // before it tells the new state).
    if (event->type() == QEvent::Resize && m_window.isVisible() && docked())
        m_reservationsChanged.start();
    if (event->type() == QEvent::Move) {
        if (m_beforeFollowing)
            m_beforeFollowing();
        if (m_window.isVisible())
            followFrame();
    }
    return false;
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
    const QMargins frame = window->frameMargins();
    if (frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0)
        return frame;
    // Qt read the frame while the window manager was changing it (a side less
    // than nothing) and keeps that until the window moves again, which may
    // not happen: the window system knows better.
    return frameFromWindowSystem(*window).value_or(QMargins());
}

namespace {

// How often in a row a window is put back before the window system is taken
// to keep it elsewhere on purpose.
constexpr int MaxPutBacksInARow = 3;

} // namespace

bool EdgeDock::placeable() const
{
    // Where the program cannot move a window, it does not size it to an edge
    // either: it would only stand tall somewhere in the middle.
    return docked() && programPlacesWindows() && !(m_window.windowState() & LeftAlone);
}

QRect EdgeDock::workArea() const
{
    QScreen* on = screen();
    if (docked()) {
        if (const auto others = reservationsOfOtherWindows(m_window.windowHandle()))
            return dockingArea(on->geometry(), on->virtualGeometry(), sideOf(m_edge), *others);
    }
    return on->availableGeometry();
}

void EdgeDock::reserve()
{
    const QWindow* window = m_window.windowHandle();
    if (!window || !window->handle() || !m_window.isVisible() || !placeable())
        return;
    // The strip at the place the window was given, not where the window
    // system has it for the moment: a reservation never follows the window
    // manager's own moves, which follow the reservation.
    const QRect placed(m_placedAt, m_placedSize.grownBy(m_placedFrame));
    const std::optional<ScreenStrip> strip = stripOfDockedWindow(
        sideOf(m_edge), placed, screen()->geometry(), screen()->virtualGeometry());
    if (strip == m_reserved && window->winId() == m_reservedOn)
        return;
    m_reserved = strip;
    m_reservedOn = window->winId();
    reserveScreenStrip(*window, strip);
}

void EdgeDock::release()
{
    if (!m_reserved && m_reservedOn == 0)
        return;
    m_reserved.reset();
    m_reservedOn = 0;
    if (const QWindow* window = m_window.windowHandle(); window && window->handle())
        reserveScreenStrip(*window, std::nullopt);
}

std::pair<QSize, QPoint> EdgeDock::placeAtEdge(const QMargins& frame, const QRect& area) const
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QSize size = m_window.size();
    switch (m_edge) {
    case Edge::Right:
        size.setHeight(area.height() - frameHeight);
        return {size, QPoint(area.right() + 1 - (size.width() + frameWidth), area.top())};
    case Edge::Top:
        size.setWidth(area.width() - frameWidth);
        return {size, area.topLeft()};
    case Edge::Bottom:
        size.setWidth(area.width() - frameWidth);
        return {size, QPoint(area.left(), area.bottom() + 1 - (size.height() + frameHeight))};
    case Edge::None:
        break;
    }
    return {size, m_window.pos()};
}

void EdgeDock::place()
{
    if (!placeable()) {
        release();
        return;
    }
    m_placedFrame = frame();
    m_placedArea = workArea();
    const auto [size, place] = placeAtEdge(m_placedFrame, m_placedArea);
    m_placedAt = place;
    m_placedSize = size;
    // Reserved before the window asks for its place: a window manager keeps
    // a window that reserves no strip of its own out of the others' strips,
    // its own old one included.
    reserve();
    m_resize(size);
    QWindow* window = m_window.windowHandle();
    const bool shown = window && m_window.isVisible();
    if (shown && !m_placedFrame.isNull() && place == screen()->virtualGeometry().topLeft()) {
        // A framed window in the desktop's top left corner is asked there
        // by its inside's place: a window manager may take a window that
        // asks for that corner by its frame for one that ignores the strips
        // reserved there (openbox moves it below them, its own included).
        window->setPosition(place + QPoint(m_placedFrame.left(), m_placedFrame.top()));
    } else {
        // Asked of the window system by the frame's place, so that a window
        // manager that has not framed the window yet puts its frame there,
        // not the inside with the frame beyond the screen.
        m_window.move(place);
        if (shown)
            window->setFramePosition(place);
    }
    if (shown)
        m_lookAgain.start();
}

void EdgeDock::placeBeforeShowing()
{
    if (!placeable() || m_window.isVisible())
        return;
    // Only moved: the size changes once the window is shown, and that change
    // is what makes such a window manager tell the window about its frame.
    m_window.move(placeAtEdge({}, workArea()).second);
}

void EdgeDock::followFrame()
{
    if (!docked() || !programPlacesWindows() || (m_window.windowState() & LeftAlone))
        return;
    const bool frameChanged = frame() != m_placedFrame;
    const bool movedAway = m_window.frameGeometry().topLeft() != m_placedAt;
    if (!frameChanged && !movedAway) {
        m_putBacksInARow = 0;
        // Where it was placed: a window shown anew takes its strip again.
        reserve();
        return;
    }
    // A docked window dragged away goes back to its edge; but a window system
    // that keeps putting it elsewhere is not fought without end.
    if (!frameChanged && ++m_putBacksInARow > MaxPutBacksInARow)
        return;
    place();
}

} // namespace tolvex
