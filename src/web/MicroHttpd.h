// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libmicrohttpd, loaded when the first web server starts rather than with the
// program: a copy that never shares a folder never loads it, nor the TLS
// libraries it brings along and initialises as they load (some megabytes of
// every copy's memory, and time at each start).

#include <QString>

#include <microhttpd.h>

namespace tolvex::web {

/// The library's functions that the web server calls, with the library's own
/// signatures.
struct MicroHttpd {
    decltype(&::MHD_start_daemon) start_daemon;
    decltype(&::MHD_stop_daemon) stop_daemon;
    decltype(&::MHD_get_connection_info) get_connection_info;
    decltype(&::MHD_lookup_connection_value) lookup_connection_value;
    decltype(&::MHD_create_response_from_buffer) create_response_from_buffer;
    decltype(&::MHD_create_response_from_fd_at_offset64) create_response_from_fd_at_offset64;
    decltype(&::MHD_add_response_header) add_response_header;
    decltype(&::MHD_queue_response) queue_response;
    decltype(&::MHD_destroy_response) destroy_response;
};

/// The library, loaded at the first call (from any thread) and kept for the
/// rest of the run. Null when it cannot be loaded, with the reason in *error;
/// the next call tries again.
const MicroHttpd* loadMicroHttpd(QString* error);

} // namespace tolvex::web
