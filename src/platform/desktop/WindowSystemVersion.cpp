// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystemVersion.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Last: Xlib's macros would trip over the headers above.
#include <X11/Xlib.h>

namespace tolvex {

namespace {

constexpr int NtPlatform = 2;
constexpr int TranslucentMajorVersion = 5;
constexpr int UnknownPlatform = -1;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

/// Whether some client owns the selection PREFIX + n of the program's screen,
/// as a manager of the screen does (ICCCM 2.8).
bool screenSelectionOwned(const QByteArray& prefix)
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const int screen = x11->display() ? XDefaultScreen(x11->display()) : 0;
    const QByteArray name = prefix + QByteArray::number(screen);

    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr));
    // The atom exists once any manager has ever claimed it; without it there
    // has been none.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, atom->atom);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool WindowSystemVersion::windowsCanBeTranslucent()
{
    const QString windowSystem = QGuiApplication::platformName();
    if (windowSystem.startsWith(QLatin1String("wayland")))
        return true;
    if (windowSystem == QLatin1String("xcb"))
        return screenSelectionOwned(QByteArrayLiteral("_NET_WM_CM_S"));
    return false;
}

bool WindowSystemVersion::windowManagerRuns()
{
    const QString windowSystem = QGuiApplication::platformName();
    if (windowSystem.startsWith(QLatin1String("wayland")))
        return true;
    if (windowSystem == QLatin1String("xcb"))
        return screenSelectionOwned(QByteArrayLiteral("WM_S"));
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
