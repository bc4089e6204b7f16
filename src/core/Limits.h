// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much of what the network sends a copy keeps: every bound on a store
// that outside input fills, in one place.

namespace tolvex::limits {

/// The lines a transcript keeps: the newest, like a terminal's scrollback.
inline constexpr int TranscriptLines = 10000;

} // namespace tolvex::limits
