// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tolvex {

/// Whether Qt's platform plugin applies a top-level window's opacity at all.
/// Tried once per process on a window that is never shown: a plugin that
/// cannot (Qt 6.4's Wayland plugin, for one) says so when asked.
bool platformSetsWindowOpacity();

} // namespace tolvex
