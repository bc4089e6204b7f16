// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the board shows of the media player: the song title cut out of the
// player's window title, and the board's caption. Pure rules; the shared
// resources form carries them out.

#include <QString>

#include <optional>

namespace tolvex {

/// The window class the media player's main window is found by.
inline constexpr const char* PlayerWindowClass = "Winamp v1.x";

/// The board's caption while no player runs.
inline constexpr const char* BoardCaption = "Public news board";

/// A window title as it is read into a buffer of 260 characters: at most 259
/// of them, up to the first zero character.
QString windowTitleAsRead(const QString& title);

/// The song in a player's window title: from the last "-" on, 8 characters
/// are taken off (fewer if the title ends sooner), which removes the player's
/// name after "artist - title " and keeps anything that follows it. A title
/// without "-" is the song whole.
QString songOfTitle(const QString& title);

/// What an update of the player's title changes.
struct NowPlayingUpdate {
    /// The board's new caption.
    QString caption;
    /// The new song, or nothing when no player runs and the last one stays.
    std::optional<QString> nowPlaying;

    friend bool operator==(const NowPlayingUpdate&, const NowPlayingUpdate&) = default;
};

/// The update for a player whose window has this title, or for no player
/// (nothing): "Public news board - " and the whole title as read, with the
/// song trimmed from it; without a player, only "Public news board".
NowPlayingUpdate decideNowPlaying(const std::optional<QString>& windowTitle);

/// The board's announcement of the current song.
QString listeningAnnouncement(const QString& nowPlaying);

} // namespace tolvex
