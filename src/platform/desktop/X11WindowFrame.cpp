// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFrame.h"

#include "X11Replies.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tolvex {

namespace {

using x11::ReplyPointer;

// A window manager's frames nest a few windows deep at most.
constexpr int MaxDepth = 8;

} // namespace

// No value means that the X server could not be asked about this window; empty margins mean that
// it has no frame or that its frame could not be measured.
std::optional<QMargins> frameFromWindowSystem(const QWindow& window)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window.handle())
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window.winId());

    // The frame is the outermost window below the root that holds the client.
    xcb_window_t frame = client;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return QMargins();
        // For a client inside a decoration inside a frame, the climb moves up twice and stops at
        // the window whose parent is the root.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    // The client sits directly below the root, so no window manager has put it into a frame.
    if (frame == client)
        return QMargins();

    const ReplyPointer<xcb_get_geometry_reply_t> inside(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    const ReplyPointer<xcb_get_geometry_reply_t> outside(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const ReplyPointer<xcb_translate_coordinates_reply_t> offset(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, client, frame, 0, 0), nullptr));
    if (!inside || !outside || !offset)
        return QMargins();
    const int border = outside->border_width;
    // X sizes leave out the border, and offsets count from inside it. A client of 800x600 at (4,
    // 24) in a frame of 808x628 with border 1 gives left 5, top 25, right 808 + 1 - 4 - 800 = 5
    // and bottom 5.
    const QMargins margins(offset->dst_x + border, offset->dst_y + border,
                           outside->width + border - offset->dst_x - inside->width,
                           outside->height + border - offset->dst_y - inside->height);
    // The answers come from separate requests, so a resize in between can make them disagree.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return QMargins();
    return margins;
}

} // namespace tolvex
