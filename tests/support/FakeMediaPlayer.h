// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MediaPlayer.h"

#include <QList>
#include <QStringList>

namespace tolvex::test {

/// A player the test starts, stops and names. Its window answers to one
/// window class only, so a look-up by any other class finds nothing.
class FakeMediaPlayer final : public MediaPlayer {
public:
    struct Command {
        QString window;
        int number;

        friend bool operator==(const Command&, const Command&) = default;
    };

    QString findWindow(const QString& className) override
    {
        lookups << className;
        return running && className == windowClass ? WindowName : QString();
    }
    void sendCommand(const QString& window, int command) override
    {
        commands << Command{window, command};
    }
    QString windowTitle(const QString& window) override
    {
        return window == WindowName && running ? title : QString();
    }

    static inline const QString WindowName = QStringLiteral("player-window");

    bool running = false;
    QString windowClass = QStringLiteral("Winamp v1.x");
    QString title;
    /// Every class name looked up, in order.
    QStringList lookups;
    QList<Command> commands;
};

} // namespace tolvex::test
