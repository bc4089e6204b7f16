// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystemVersion.h"

#include "PlatformWindowOpacity.h"
#include "X11Replies.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

// Last: Xlib's macros would trip over the headers above.
#include <X11/Xlib.h>

namespace tolvex {

namespace {

constexpr int NtPlatform = 2;
constexpr int TranslucentMajorVersion = 5;
constexpr int UnknownPlatform = -1;

constexpr char WestonWindowManager[] = "Weston WM";

/// The program's X connection and the number of its screen; no connection
/// off X11.
std::pair<xcb_connection_t*, int> x11Screen()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {nullptr, 0};
    return {connection, x11->display() ? XDefaultScreen(x11->display()) : 0};
}

xcb_atom_t existingAtom(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData());
    const x11::ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    if (!atom)
        return XCB_ATOM_NONE;
    return atom->atom;
}

/// The client window that owns the selection PREFIX + n of the program's
/// screen, as a manager of the screen does (ICCCM 2.8); none when no client
/// does.
xcb_window_t screenSelectionOwner(const QByteArray& prefix)
{
    const auto [connection, screen] = x11Screen();
    if (!connection)
        return XCB_WINDOW_NONE;
    // The atom exists once any manager has ever claimed it; without it there
    // has been none.
    const xcb_atom_t selection = existingAtom(connection, prefix + QByteArray::number(screen));
    if (selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, selection);
    const x11::ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    if (!owner)
        return XCB_WINDOW_NONE;
    return owner->owner;
}

/// The _NET_WM_NAME of an X window; empty when it has none.
QByteArray windowName(xcb_window_t window)
{
    xcb_connection_t* connection = x11Screen().first;
    if (!connection)
        return {};
    const xcb_atom_t name = existingAtom(connection, "_NET_WM_NAME");
    if (name == XCB_ATOM_NONE)
        return {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    const x11::ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

bool WindowSystemVersion::windowsCanBeTranslucent()
{
    const QString windowSystem = QGuiApplication::platformName();
    if (windowSystem.startsWith(QLatin1String("wayland")))
        return platformSetsWindowOpacity();
    if (windowSystem != QLatin1String("xcb"))
        return false;
    const xcb_window_t compositor = screenSelectionOwner(QByteArrayLiteral("_NET_WM_CM_S"));
    // Weston's window manager for XWayland (WSLg's too) claims the selection
    // but draws every X window opaque, whatever opacity it asks for.
    return compositor != XCB_WINDOW_NONE && windowName(compositor) != WestonWindowManager;
}

bool WindowSystemVersion::windowManagerRuns()
{
    const QString windowSystem = QGuiApplication::platformName();
    if (windowSystem.startsWith(QLatin1String("wayland")))
        return true;
    if (windowSystem == QLatin1String("xcb"))
        return screenSelectionOwner(QByteArrayLiteral("WM_S")) != XCB_WINDOW_NONE;
    return false;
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
