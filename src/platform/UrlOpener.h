// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

namespace tolvex {

/// Opens a web address in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    /// Returns whether the desktop took the address; nothing is shown to the
    /// user when it did not.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace tolvex
