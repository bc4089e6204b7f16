#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs a GUI test program on a virtual X display of its own with a window
# manager, for what only a real window system shows: a window manager frames a
# window in its own time, after the program has shown it.
#
# Usage: under_window_manager.sh PROGRAM [ARGUMENT...]
# Exit status: the program's; 77 (skipped) when Xvfb or openbox is missing.
exec bash "$(dirname "$0")/../desktop/on_virtual_display.sh" --window-manager "$@"
