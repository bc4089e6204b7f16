// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the desktop layer's talks with the X server share: the program's own
// connection, and replies that free themselves.

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tolvex::x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

/// A reply of the X server, given back with free() as xcb wants.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

/// The program's X connection; none off X11.
inline xcb_connection_t* connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace tolvex::x11
