// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

#include <QStringList>

namespace tolvex::test {

/// Notifications written down instead of shown.
class RecordingNotifier final : public Notifier {
public:
    void notify(const QString& summary, const QString& body) override
    {
        notifications << summary + QStringLiteral(": ") + body;
    }

    /// Every notification as "summary: body", oldest first.
    QStringList notifications;
};

} // namespace tolvex::test
