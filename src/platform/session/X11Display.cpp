// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayProbes.h"

#include <xcb/xcb.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace tolvex {

namespace {

constexpr qsizetype MaxReasonLength = 200;

/// Runs `connect` with stderr going elsewhere and returns what was written
/// there: libxcb writes the reason a server gives for refusing a client
/// straight onto stderr.
template <typename Connect> QByteArray withStandardErrorCaught(Connect connect)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int caught = ::memfd_create("tolvex-x11-refusal", MFD_CLOEXEC);
    if (saved < 0 || caught < 0 || ::dup2(caught, STDERR_FILENO) < 0) {
        if (saved >= 0)
            ::close(saved);
        if (caught >= 0)
            ::close(caught);
        connect();
        return {};
    }
    connect();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    QByteArray text(MaxReasonLength, '\0');
    const ssize_t length = ::pread(caught, text.data(), static_cast<size_t>(text.size()), 0);
    ::close(caught);
    text.truncate(length > 0 ? length : 0);
    return text;
}

/// The server's words, as one line of plain characters.
QString oneLine(const QByteArray& text)
{
    QByteArray line = text.simplified();
    for (char& character : line) {
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f)
            character = '?';
    }
    return QString::fromLocal8Bit(line);
}

} // namespace

std::optional<QString> x11DisplayProblem(const QByteArray& name)
{
    // Qt's X11 platform opens the display the same way: the server's address
    // and the user's authority from the same name and XAUTHORITY.
    bool failed = false;
    const QByteArray said = withStandardErrorCaught([&name, &failed] {
        xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
        failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
    });
    if (!failed)
        return std::nullopt;
    QString problem =
        QStringLiteral("cannot connect to display %1").arg(QString::fromLocal8Bit(name));
    if (const QString reason = oneLine(said); !reason.isEmpty())
        problem += QStringLiteral(" (%1)").arg(reason);
    return problem;
}

} // namespace tolvex
