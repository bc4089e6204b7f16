// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAction;
class QMenu;

namespace tolvex {

class ImageList;
class TFontDialog;
class TOpenDialog;
class TPopupMenu;

/// What the windows share: the dialogs that remember the last choice, the
/// pictures, the menus and the media player's commands. The never-shown form
/// holds them; the other windows reach them through the application object.
class SharedResources {
public:
    enum class PlayerCommand { Play, Stop, Previous, Next };

    virtual TFontDialog& fontDialog() = 0;
    virtual TOpenDialog& openDialog() = 0;
    /// The peer states' pictures: offline, online, away, unread.
    virtual const ImageList& statePictures() const = 0;
    /// The main menu's pictures: online, public, clean up, minimise, options.
    virtual const ImageList& menuPictures() const = 0;
    /// The peer list's popup menu.
    virtual QMenu* peerMenu() = 0;
    /// The notification area icon's menu.
    virtual TPopupMenu* trayMenu() = 0;
    /// The media player's command; executing it sends the command.
    virtual QAction* playerAction(PlayerCommand command) = 0;
    /// Reads the player's title, for the board's caption and the song.
    virtual void UpdateNowPlaying() = 0;
    /// The song title last read from the media player.
    virtual QString nowPlaying() const = 0;

protected:
    ~SharedResources() = default;
};

} // namespace tolvex
