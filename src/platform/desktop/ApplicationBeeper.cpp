// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationBeeper.h"

#include <QApplication>

namespace tolvex {

void ApplicationBeeper::beep()
{
    QApplication::beep();
}

} // namespace tolvex
