// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Beeper.h"
#include "platform/UrlOpener.h"

#include <QList>

namespace tolvex::test {

/// Beeps counted instead of heard.
class RecordingBeeper final : public Beeper {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

/// Web addresses written down instead of opened.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return accepts;
    }
    QList<QUrl> opened;
    /// What the desktop answers.
    bool accepts = true;
};

} // namespace tolvex::test
