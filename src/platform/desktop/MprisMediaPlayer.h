// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MediaPlayer.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QHash>
#include <QVariantMap>

namespace tolvex {

/// Media players that speak MPRIS 2 on the session bus stand in for the
/// player window. Every running player answers to whatever window class is
/// asked for: the program knows one kind of player only. The first name
/// "org.mpris.MediaPlayer2.*" on the bus that answers is the player, unless a
/// later one is playing while it is not.
///
/// Every call waits for its answer, so that a command has been carried out
/// when sendCommand() returns, but never longer than the time-out: a player
/// that hangs costs the program that much and no more. Such a player is
/// passed over for a few seconds afterwards, so that a burst of look-ups (the
/// board asks for the title with every line it shows) does not wait on it
/// again and again. Without a session bus there is never a player.
class MprisMediaPlayer final : public MediaPlayer {
public:
    static constexpr int DefaultTimeoutMs = 250;
    /// How long a player that did not answer is left alone.
    static constexpr int SilentPlayerPauseMs = 5000;

    /// On the user's session bus.
    explicit MprisMediaPlayer(int timeoutMs = DefaultTimeoutMs);
    /// On the given bus.
    explicit MprisMediaPlayer(const QDBusConnection& bus, int timeoutMs = DefaultTimeoutMs);

    QString findWindow(const QString& className) override;
    void sendCommand(const QString& window, int command) override;
    QString windowTitle(const QString& window) override;

    /// The ending of every title that names a song: the trimming of the
    /// board's "now playing" text takes off a hyphen, a blank and six letters.
    static constexpr const char* TitleTag = "Player";

    /// The window title for a player's metadata: "artist - title - Player"
    /// (several artists joined by ", "; without artists "title - Player").
    /// With no title the file name of the track's address stands in for it;
    /// with nothing loaded the player's own name, or "Player" for a player
    /// without one.
    static QString titleFromMetadata(const QVariantMap& metadata, const QString& identity);

private:
    QStringList playerNames();
    bool isSilent(const QString& name) const;
    void markSilent(const QString& name);

    QDBusConnection m_bus;
    int m_timeoutMs;
    QHash<QString, QDeadlineTimer> m_silentUntil;
};

} // namespace tolvex
