// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayProbes.h"

#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>

namespace tolvex {

namespace {

void discardLog(const char* /*format*/, va_list /*arguments*/) {}

// What libwayland does with its messages unless told otherwise.
void logToStandardError(const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
}

} // namespace

std::optional<QString> waylandDisplayProblem(const QByteArray& name)
{
    // The library says why it failed on stderr; the caller says it in one
    // line of its own.
    wl_log_set_handler_client(discardLog);
    wl_display* display = wl_display_connect(nullptr);
    wl_log_set_handler_client(logToStandardError);
    if (!display)
        return QStringLiteral("cannot connect to Wayland display %1")
            .arg(QString::fromLocal8Bit(name));
    wl_display_disconnect(display);
    return std::nullopt;
}

} // namespace tolvex
