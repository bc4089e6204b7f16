// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tolvex {

/// Whether the program can place its own top-level windows. Not on Wayland:
/// the compositor alone decides where a window goes, and a window asked to
/// move stays where it is.
bool programPlacesWindows();

} // namespace tolvex
