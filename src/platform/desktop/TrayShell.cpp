// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayShell.h"

namespace tolvex {

TrayShell::~TrayShell() = default;

} // namespace tolvex
