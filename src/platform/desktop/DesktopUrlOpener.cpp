// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopUrlOpener.h"

#include <QDesktopServices>

namespace tolvex {

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    // A handler registered with QDesktopServices for the URL's scheme takes precedence over the
    // desktop.
    return QDesktopServices::openUrl(url);
}

} // namespace tolvex
