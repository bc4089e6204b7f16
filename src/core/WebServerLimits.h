// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Limits.h"
#include "web/HttpServer.h"

namespace tolvex {

/// The bounds the web share serves within (Limits.h), as its web server takes
/// them.
inline THttpServer::Limits webServerLimits()
{
    THttpServer::Limits bounds{};
    bounds.connections = limits::WebConnections;
    bounds.connectionsPerClient = limits::WebConnectionsPerClient;
    bounds.requestMemoryBytes = limits::WebRequestBytes;
    bounds.eventsWaiting = limits::WebEventsWaiting;
    return bounds;
}

} // namespace tolvex
