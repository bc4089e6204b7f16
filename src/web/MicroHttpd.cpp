// SPDX-License-Identifier: GPL-3.0-or-later
#include "MicroHttpd.h"

#include <dlfcn.h>

#include <mutex>

namespace tolvex::web {

namespace {

template <typename Function> bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

const MicroHttpd* loadMicroHttpd(QString* error)
{
    static std::mutex loading;
    static MicroHttpd functions{};
    static bool loaded = false;
    const std::lock_guard lock(loading);
    if (loaded)
        return &functions;
    // The library's name with its interface version (TOLVEX_MICROHTTPD_SONAME,
    // found when the program was built): a library with another interface
    // would not match the header this was compiled with.
    void* library = ::dlopen(TOLVEX_MICROHTTPD_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    const bool complete =
        find(library, "MHD_start_daemon", functions.start_daemon) &&
        find(library, "MHD_stop_daemon", functions.stop_daemon) &&
        find(library, "MHD_get_connection_info", functions.get_connection_info) &&
        find(library, "MHD_lookup_connection_value", functions.lookup_connection_value) &&
        find(library, "MHD_create_response_from_buffer", functions.create_response_from_buffer) &&
        find(library, "MHD_create_response_from_fd_at_offset64",
             functions.create_response_from_fd_at_offset64) &&
        find(library, "MHD_add_response_header", functions.add_response_header) &&
        find(library, "MHD_queue_response", functions.queue_response) &&
        find(library, "MHD_destroy_response", functions.destroy_response);
    if (!complete) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        ::dlclose(library);
        functions = {};
        return nullptr;
    }
    // Kept loaded: the serving threads of any server call into it.
    loaded = true;
    return &functions;
}

} // namespace tolvex::web
