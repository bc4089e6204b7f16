// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenReservations.h"

#include "X11Replies.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tolvex {

namespace {

using x11::ReplyPointer;

// The four property names as the X server numbers them. XCB_ATOM_NONE stands for a name that could
// not be obtained. The functions that read or write reservations ask complete() first, because a
// request naming atom 0 would be refused by the server.
struct Atoms {
    xcb_atom_t strutPartial = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    /// Marks a window that this program docked, for the other copies.
    xcb_atom_t dockedMark = XCB_ATOM_NONE;

    bool complete() const
    {
        return strutPartial != XCB_ATOM_NONE && strut != XCB_ATOM_NONE &&
               clientList != XCB_ATOM_NONE && dockedMark != XCB_ATOM_NONE;
    }
};

// The first call sends the four requests and waits for them; later calls return the kept numbers
// and ignore their argument.
const Atoms& atoms(xcb_connection_t* connection)
{
    // One connection per program: asked once.
    static const Atoms known = [connection] {
        const std::array<const char*, 4> names{"_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT",
                                               "_NET_CLIENT_LIST", "_TOLVEX_EDGE_DOCK"};
        // The requests go out together and are read in a second loop, so four names cost about one
        // round trip instead of four. The order of names decides the order of the fields in the
        // Atoms returned below.
        std::array<xcb_intern_atom_cookie_t, 4> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i)
            cookies[i] = xcb_intern_atom(
                connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t, 4> found{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ReplyPointer<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, cookies[i], nullptr));
            found[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        }
        return Atoms{found[0], found[1], found[2], found[3]};
    }();
    return known;
}

const xcb_screen_t* firstScreen(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

/// A window made by this program's own connection.
bool ownWindow(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The server gives each client a base and a mask for the ids it makes. With base 0x04000000
    // and mask 0x001fffff, window 0x04000007 reduces to the base and is ours; 0x04200007 reduces
    // to 0x04200000 and belongs to another client.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply)
{
    // A missing property comes back as a reply of type None, so it gives an empty list just as a
    // failed request does. Format 32 is what makes reading the bytes as 32-bit numbers valid.
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 48 bytes are 12 values.
    const int count = xcb_get_property_value_length(reply) / 4;
    return {values, values + count};
}

/// Asks for property changes of a window of another program, in addition to
/// whatever this program's connection already asks of it.
void watchProperties(xcb_connection_t* connection, xcb_window_t window,
                     const xcb_get_window_attributes_reply_t* attributes)
{
    // your_event_mask is what this connection itself has selected on the window, so a window
    // already watched costs no further request.
    if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return;
    // Selecting events replaces this connection's earlier selection on that window. The old bits
    // are carried along; without them Qt would stop receiving the events it had asked for, above
    // all on the root window.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A window that went in the meantime is no error worth a word.
    xcb_discard_reply(connection, xcb_change_window_attributes_checked(connection, window,
                                                                       XCB_CW_EVENT_MASK, &mask)
                                      .sequence);
}

/// A reply, or none for a window that went in the meantime (the error is
/// dropped rather than reported as an event).
template <typename Reply, typename Cookie>
ReplyPointer<Reply> replyOf(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                            xcb_connection_t* connection, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    ReplyPointer<Reply> reply(read(connection, cookie, &error));
    // xcb allocates the error and leaves it to the caller to free. It stays null when a reply
    // came, which free() accepts.
    std::free(error);
    return reply;
}

} // namespace

// Writes the strip as properties on the window, or removes them when there is no strip.
// reservationsOfOtherWindows() in another copy of the program reads the same three properties
// back.
void reserveScreenStrip(const QWindow& window, const std::optional<ScreenStrip>& strip)
{
    xcb_connection_t* connection = x11::connection();
    // A window without a platform window has nothing to carry the properties. The test stands
    // before winId(), which would otherwise create the native window as a side effect.
    if (!connection || !window.handle())
        return;
    const Atoms& known = atoms(connection);
    if (!known.complete())
        return;
    const auto client = static_cast<xcb_window_t>(window.winId());
    // An absent strip and one without thickness both withdraw the reservation. The mark goes with
    // it, so that the window no longer counts as docked.
    if (!strip || strip->thickness <= 0) {
        xcb_delete_property(connection, client, known.strutPartial);
        xcb_delete_property(connection, client, known.strut);
        xcb_delete_property(connection, client, known.dockedMark);
        // No reply is awaited here, so nothing else would push the requests out of xcb's buffer at
        // once.
        xcb_flush(connection);
        return;
    }
    // In device pixels, as the window system counts.
    const qreal ratio = window.devicePixelRatio();
    // Negative values are raised to 0 before the conversion, since as unsigned numbers they would
    // become enormous.
    const auto px = [ratio](int value) {
        return static_cast<std::uint32_t>(std::max(0, qRound(value * ratio)));
    };
    const std::uint32_t thickness = px(strip->thickness);
    const std::uint32_t first = px(strip->first);
    // The last pixel is inclusive, so the end after it is scaled and then stepped back by one. At
    // ratio 2 a strip from 0 to 99 ends at 200 - 1 = 199; scaling 99 itself would give 198 and
    // lose a pixel. The maximum keeps the end from falling before the start.
    const std::uint32_t last = std::max(first, px(strip->last + 1) - 1);
    // left, right, top, bottom; then where each starts and ends along its edge.
    std::array<std::uint32_t, 12> values{};
    // The enumerator's number is used as an index, so ScreenSide must keep the order left, right,
    // top, bottom. For top, number 2, the thickness goes to values[2] and the range to values[8]
    // and values[9].
    const auto side = static_cast<std::size_t>(strip->side);
    values[side] = thickness;
    values[4 + 2 * side] = first;
    values[5 + 2 * side] = last;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, client, known.strutPartial,
                        XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(values.size()),
                        values.data());
    // The older property holds just the four thicknesses, which are the first four entries of the
    // same array.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, client, known.strut, XCB_ATOM_CARDINAL,
                        32, 4, values.data());
    // The value itself carries no meaning: the reader tests whether the property holds a number at
    // all.
    const std::uint32_t mark = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, client, known.dockedMark,
                        XCB_ATOM_CARDINAL, 32, 1, &mark);
    xcb_flush(connection);
}

// No value means that the question cannot be asked here, as off X11; an empty list means that it
// was asked and no other window reserves anything. The call also puts the root and the listed
// windows of other programs under watch, which ScreenReservationWatch depends on.
std::optional<QList<ReservingWindow>> reservationsOfOtherWindows(const QWindow* own)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return std::nullopt;
    const Atoms& known = atoms(connection);
    const xcb_screen_t* screen = firstScreen(connection);
    if (!known.complete() || !screen)
        return std::nullopt;
    // The list changes as windows come and go: watched as well.
    const ReplyPointer<xcb_get_window_attributes_reply_t> rootAttributes(
        xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, screen->root), nullptr));
    // The watch is set before the list is read, so a change that comes after the reading is still
    // announced.
    watchProperties(connection, screen->root, rootAttributes.get());

    const ReplyPointer<xcb_get_property_reply_t> list(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, known.clientList, XCB_ATOM_WINDOW, 0, 8192),
        nullptr));
    QList<ReservingWindow> others;
    if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32)
        return others;
    const auto* listed = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    // Window id 0 is never a real window, so without an own native window nothing in the list is
    // skipped.
    const xcb_window_t self = own && own->handle() ? static_cast<xcb_window_t>(own->winId()) : 0;

    // Asked all at once, then read: one round trip for the whole desktop.
    struct Asked {
        xcb_window_t window;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t whole;
        xcb_get_property_cookie_t mark;
        std::optional<xcb_get_window_attributes_cookie_t> attributes;
    };
    std::vector<Asked> asked;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = listed[i];
        if (window == self)
            continue;
        Asked each{
            window,
            xcb_get_property(connection, 0, window, known.strutPartial, XCB_ATOM_CARDINAL, 0, 12),
            xcb_get_property(connection, 0, window, known.strut, XCB_ATOM_CARDINAL, 0, 4),
            xcb_get_property(connection, 0, window, known.dockedMark, XCB_ATOM_CARDINAL, 0, 1),
            std::nullopt};
        // The attributes serve only to extend the event selection, which is done for windows of
        // other programs. Other windows of this program are still asked for their reservations.
        if (!ownWindow(connection, window))
            each.attributes = xcb_get_window_attributes(connection, window);
        asked.push_back(each);
    }

    const qreal ratio = own ? own->devicePixelRatio() : qGuiApp->devicePixelRatio();
    const auto logical = [ratio](std::uint32_t value) {
        return ratio > 0 ? qRound(value / ratio) : static_cast<int>(value);
    };
    // The screen's size stays in device pixels, because the ranges built from it below pass
    // through logical() like those read from a window.
    const std::uint32_t wide = screen->width_in_pixels;
    const std::uint32_t high = screen->height_in_pixels;
    for (const Asked& each : asked) {
        // All replies for a window are collected before the loop can skip it; an uncollected one
        // would stay stored in the connection.
        const auto partial = replyOf(xcb_get_property_reply, connection, each.partial);
        const auto whole = replyOf(xcb_get_property_reply, connection, each.whole);
        const auto mark = replyOf(xcb_get_property_reply, connection, each.mark);
        if (each.attributes) {
            const auto attributes =
                replyOf(xcb_get_window_attributes_reply, connection, *each.attributes);
            watchProperties(connection, each.window, attributes.get());
        }
        std::vector<std::uint32_t> values = cardinals(partial.get());
        if (values.size() < 12) {
            // Only the older whole-edge form: each strip runs the whole edge.
            values = cardinals(whole.get());
            if (values.size() < 4)
                continue;
            values.resize(4);
            // On a 1920x1080 screen this adds 0 to 1079 for left and right and 0 to 1919 for top
            // and bottom, which gives the same twelve values as the newer form.
            values.insert(values.end(), {0, high - 1, 0, high - 1, 0, wide - 1, 0, wide - 1});
        }
        ReservingWindow reserving;
        reserving.dockedWindow = !cardinals(mark.get()).empty();
        for (std::size_t side = 0; side < 4; ++side) {
            if (values[side] == 0)
                continue;
            // The reverse of the scaling in reserveScreenStrip(): at ratio 2 a range from 0 to 199
            // becomes 0 to 200 / 2 - 1 = 99.
            reserving.strips.append(
                ScreenStrip{static_cast<ScreenSide>(side), logical(values[side]),
                            logical(values[4 + 2 * side]), logical(values[5 + 2 * side] + 1) - 1});
        }
        // A window without any strip is left out, even when it bears the mark.
        if (!reserving.strips.isEmpty())
            others.append(reserving);
    }
    return others;
}

ScreenReservationWatch::ScreenReservationWatch(std::function<void()> changed)
    : m_changed(std::move(changed))
{
    // Without an X connection or an application object there is nothing to filter, and the
    // callback is then never called.
    if (x11::connection() && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }
}

ScreenReservationWatch::~ScreenReservationWatch()
{
    // The application may be gone before this object, so its existence is tested again.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ScreenReservationWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client rather than by the server; it is cleared
    // so that both kinds match.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return false;
    const Atoms& known = atoms(connection);
    const xcb_atom_t atom = reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom;
    // The window is not compared, and each changed property brings its own event. One reservation
    // writes three properties, so the callback can run several times for it.
    if (atom == known.strutPartial || atom == known.strut || atom == known.clientList ||
        atom == known.dockedMark)
        m_changed();
    // Qt handles the event as before.
    return false;
}

} // namespace tolvex
