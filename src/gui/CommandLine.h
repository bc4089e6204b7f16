// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop program's few command-line answers. It reads no options of its
// own besides these two; the rest of the command line belongs to Qt.

#include <QString>

#include <optional>

namespace tolvex {

/// Answers --help (-h) and --version on stdout before anything of the GUI
/// exists, so that they work without a display. Returns the exit status when
/// one of them was given (0, or 1 when stdout cannot be written), nothing
/// otherwise. `settingsFile` is named in the help.
std::optional<int> answerInformationOptions(int argc, char** argv, const QString& settingsFile);

/// Called once Qt has taken its own options (-platform, -style, -display...)
/// out of argv: anything left is refused with one line on stderr and status 2.
std::optional<int> refuseOtherArguments(int argc, char** argv);

} // namespace tolvex
