// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageList.h"

#include <QFont>
#include <QWidget>

class QAction;
class QMenu;

namespace tolvex {

class Dialogs;
class TPopupMenu;
class TolvexApp;

/// The font dialog that the windows share: it keeps the font last confirmed
/// in it, from whichever window.
class TFontDialog : public QObject {
    Q_OBJECT
public:
    TFontDialog(Dialogs& dialogs, QObject* parent);
    /// Runs the dialog on Font; a confirmed choice becomes the new Font.
    /// Returns whether the user confirmed.
    bool Execute(QObject* owner);
    QFont Font;

private:
    Dialogs& m_dialogs;
};

/// The shared open-file dialog: it keeps the file name last chosen in it.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    TOpenDialog(Dialogs& dialogs, QObject* parent);
    bool Execute(QObject* owner);
    QString FileName;

private:
    Dialogs& m_dialogs;
};

/// A form that is never shown: the dialogs, pictures, popup menus and actions
/// the other windows share, and the commands of the peer list's menu and of
/// the tray menu.
class TFrmStuff : public QWidget {
    Q_OBJECT
public:
    explicit TFrmStuff(TolvexApp& app);
    ~TFrmStuff() override;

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
    void UpdateNowPlaying();

private:
    void sendPlayerCommand(int command);

    TolvexApp& m_app;
};

} // namespace tolvex
