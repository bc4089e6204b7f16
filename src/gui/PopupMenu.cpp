// SPDX-License-Identifier: GPL-3.0-or-later
#include "PopupMenu.h"

namespace tolvex {

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

} // namespace tolvex
