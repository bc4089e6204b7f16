// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageList.h"
#include "SharedDialogs.h"
#include "SharedResources.h"

#include <QWidget>

class QAction;
class QMenu;

namespace tolvex {

class TPopupMenu;
class FormHost;

/// A form that is never shown: the dialogs, pictures, popup menus and actions
/// the other windows share, and the commands of the peer list's menu and of
/// the tray menu.
class TFrmStuff : public QWidget, public SharedResources {
    Q_OBJECT
public:
    explicit TFrmStuff(FormHost& app);
    ~TFrmStuff() override;

    TFontDialog& fontDialog() override { return *FontDialog1; }
    TOpenDialog& openDialog() override { return *OpenDialog1; }
    const ImageList& statePictures() const override { return ImgNcq; }
    const ImageList& menuPictures() const override { return ImageList2; }
    QMenu* peerMenu() override { return PopupMenu1; }
    TPopupMenu* trayMenu() override { return traypopup; }
    QAction* playerAction(PlayerCommand command) override;
    QString nowPlaying() const override { return NowPlaying; }

    TFontDialog* FontDialog1 = nullptr;
    /// The peer states' pictures: offline, online, away, unread.
    const ImageList ImgNcq;
    /// The main menu's pictures: online, public, clean up, minimise, options.
    const ImageList ImageList2;

    QMenu* PopupMenu2 = nullptr;
    QAction* popquerylist = nullptr;
    QAction* MenuItem1 = nullptr;
    QAction* MenuItem2 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* SendMessage1 = nullptr;
    QAction* gotoshares1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Minimize1 = nullptr;

    /// Holds the media player's actions. No window shows them, so their
    /// shortcuts never reach them; they run when the board executes them.
    QObject* ActionList1 = nullptr;
    QAction* actWplay = nullptr; ///< "Winamp_play", Ctrl+B
    QAction* actWstop = nullptr;
    QAction* actWnext = nullptr;
    QAction* actWprev = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;

    TPopupMenu* traypopup = nullptr;
    QMenu* MyStatus1 = nullptr;
    QAction* Online1 = nullptr;
    QAction* Away1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Exit1 = nullptr;

    /// The song title last read from the media player.
    QString NowPlaying;

    void gotoshares1Click();
    void SendMessage1Click();
    void Minimize1Click();
    void Online1Click();
    void Away1Click();
    void popquerylistClick();
    void Exit1Click();

    // The media player.
    void actWplayExecute();
    void actWstopExecute();
    void actWprevExecute();
    void actWnextExecute();
    /// Reads the player's title: the board's caption shows it whole, and
    /// NowPlaying takes the song from it. Without a player the caption is the
    /// board's own and NowPlaying keeps the last song.
    void UpdateNowPlaying() override;

Q_SIGNALS:
    /// The caption the board shows, read from the player anew.
    void boardCaptionRead(const QString& caption);

private:
    void sendPlayerCommand(int command);

    FormHost& m_app;
};

} // namespace tolvex
