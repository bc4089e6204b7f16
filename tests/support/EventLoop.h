// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace tolvex {
class LoopbackHub;
}

namespace tolvex::test {

/// Runs the event loop until no datagram is on its way on the hub any more
/// (answers to answers included), then once more for whatever that posted.
void settle(const LoopbackHub& hub);

/// Runs the event loop until the condition holds or the time is up; returns
/// whether it holds.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace tolvex::test
