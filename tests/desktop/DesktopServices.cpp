// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopServices.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tolvex::test {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free rather than
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Borrows the connection Qt itself uses, so callers must not disconnect it. Null when there is no
// application object or Qt is not running on X11, which is why the probes test it first.
xcb_connection_t* connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Costs a round trip to the server. The 0 means the atom is created when the name is not yet
// known, so NONE comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

bool X11Probe::available()
{
    return connection() != nullptr;
}

std::optional<std::uint32_t> X11Probe::cardinalProperty(WId window, const char* name)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    // The length is counted in 32-bit units, so the 1 asks for four bytes.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window),
                                                atom(c, name), XCB_ATOM_CARDINAL, 0, 1),
                               nullptr));
    // A missing property arrives as a reply with format 0, and one of another type as a reply
    // without value bytes; both end up as no value here.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The root window has no parent, so 0 means either that the top was reached or that the query
// failed.
WId X11Probe::parentOf(WId window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(window)), nullptr));
    return reply ? reply->parent : 0;
}

WId X11Probe::rootWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    // Takes the first screen of the display.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

namespace {

/// The 32-bit items of a list property of the given type.
QList<std::uint32_t> listProperty(WId window, const char* name, xcb_atom_t type)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    // At most 1024 items are fetched; a longer list is cut there.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), atom(c, name), type, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return QList<std::uint32_t>(items, items + count);
}

} // namespace

QStringList X11Probe::atomNames(WId window, const char* name)
{
    xcb_connection_t* c = connection();
    QStringList names;
    const QList<std::uint32_t> atoms = listProperty(window, name, XCB_ATOM_ATOM);
    // Without a connection the list is empty, so the loop body never runs with a null one.
    for (const std::uint32_t item : atoms) {
        const Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, item), nullptr));
        // An atom whose name cannot be fetched is skipped, so the result can be shorter than the
        // property. The name has no terminating NUL, hence the explicit length.
        if (reply)
            names << QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                         xcb_get_atom_name_name_length(reply.get()));
    }
    return names;
}

QList<WId> X11Probe::windows(WId window, const char* name)
{
    QList<WId> result;
    const QList<std::uint32_t> items = listProperty(window, name, XCB_ATOM_WINDOW);
    for (const std::uint32_t item : items)
        result << item;
    return result;
}

void X11Probe::askToActivate(WId window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom(c, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // from a pager or task bar, on the user's behalf
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens; the window meant travels inside the message.
    xcb_send_event(c, 0, static_cast<xcb_window_t>(rootWindow()),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited, so the request would otherwise sit in the output buffer. The activation
    // itself may come later or be refused.
    xcb_flush(c);
}

struct ForeignWindow::Connection {
    xcb_connection_t* c;
};

ForeignWindow::ForeignWindow()
{
    // A connection of its own makes the window belong to a different X client than Qt's windows.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(c);
        return;
    }
    m_connection = new Connection{c};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel};
    // A 50 by 50 square in the lower left corner: on a screen 1080 high its top is at 1030.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0,
                      screen->height_in_pixels - 50, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c, window);
    // Mapped once the server has answered a request made after it.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_window = window;
}

ForeignWindow::~ForeignWindow()
{
    if (!m_connection)
        return;
    // Closing the connection also makes the server destroy the window.
    xcb_disconnect(m_connection->c);
    delete m_connection;
}

void ForeignWindow::takeFocus()
{
    if (!m_window)
        return;
    xcb_connection_t* c = m_connection->c;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    // The answer is thrown away; waiting for it ensures the server has processed the focus request
    // before this returns.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

ServiceProcess::ServiceProcess(const QString& program, const QStringList& arguments,
                               const QStringList& environment)
{
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c". Entries replace inherited
        // variables of the same name.
        const qsizetype equals = variable.indexOf(u'=');
        processEnvironment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    m_process.setProcessEnvironment(processEnvironment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    // Tells only that the program was launched within ten seconds, not that it is ready to serve.
    m_started = m_process.waitForStarted(10000);
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

// Asks politely first and kills after five seconds. Calling it again once the process has ended
// does nothing, so the destructor can follow an explicit stop.
void ServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

// Reading drains the buffer, so each call returns only what has arrived since the last, with
// standard error mixed in.
QString ServiceProcess::output()
{
    return QString::fromLocal8Bit(m_process.readAll());
}

bool installed(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

int runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // Also false when the program could not be started, so that case, a timeout and a crash all
    // give -1.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace tolvex::test
