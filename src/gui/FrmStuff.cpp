// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmStuff.h"

#include "FormHost.h"
#include "Looks.h"
#include "PeerListView.h"
#include "PopupMenu.h"
#include "TrayIcon.h"
#include "core/Core.h"
#include "core/NowPlaying.h"
#include "core/PeerDirectory.h"
#include "core/Session.h"
#include "core/TextBounds.h"
#include "core/WebShare.h"
#include "messaging/BaseNcq.h"
#include "platform/MediaPlayer.h"
#include "platform/desktop/Dialogs.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

namespace tolvex {

namespace {

// Both picture lists of the form are built with this size, in the constructor's initialiser list.
const QSize PictureSize(22, 22);

// Turns bare picture names into Qt resource paths, keeping their order: "menu-online" becomes
// ":/pictures/menu-online.png". The names are plain Latin-1 literals without folder or extension.
QStringList pictures(std::initializer_list<const char*> names)
{
    QStringList files;
    for (const char* name : names)
        files << QStringLiteral(":/pictures/") + QString::fromLatin1(name) + QStringLiteral(".png");
    return files;
}

} // namespace

// Builds every shared object once, so the pointers handed out by the SharedResources getters are
// set when construction ends. The picture lists are const and can only be filled in the
// initialiser list. Members are initialised in the order the header declares them, which puts
// m_app last, so the lists must not be built from m_app. The order of the names matters too, since
// icons are later fetched by position constants such as StateOnline.
TFrmStuff::TFrmStuff(FormHost& app)
    : ImgNcq(PictureSize,
             pictures({"state-offline", "state-online", "state-away", "state-unread"})),
      ImageList2(PictureSize, pictures({"menu-online", "menu-public", "menu-clean", "menu-minimize",
                                        "menu-options"})),
      m_app(app)
{
    setObjectName(QStringLiteral("FrmStuff"));
    // The pointer is dereferenced unchecked and the reference goes to both dialog objects, so the
    // platform needs its dialogs before this form is constructed.
    Dialogs& dialogs = *m_app.platform().dialogs;

    FontDialog1 = new TFontDialog(dialogs, this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));

    // A menu no control refers to; it is never shown.
    PopupMenu2 = newNamedMenu(this, "PopupMenu2");
    popquerylist = addNamedAction(PopupMenu2, "popquerylist", QStringLiteral("Free this query"));
    PopupMenu2->addSeparator();
    MenuItem1 = addNamedAction(PopupMenu2, "MenuItem1", QStringLiteral("S&end Message"));
    MenuItem2 = addNamedAction(PopupMenu2, "MenuItem2", QStringLiteral("S&hared resources"));
    PopupMenu2->setDefaultAction(MenuItem1);
    // The message and shares entries of this menu run the same handlers as those of PopupMenu1, so
    // they too act on the peer list's current row.
    connect(popquerylist, &QAction::triggered, this, m_app.guard([this] { popquerylistClick(); }));
    connect(MenuItem1, &QAction::triggered, this, m_app.guard([this] { SendMessage1Click(); }));
    connect(MenuItem2, &QAction::triggered, this, m_app.guard([this] { gotoshares1Click(); }));

    PopupMenu1 = newNamedMenu(this, "PopupMenu1");
    SendMessage1 = addNamedAction(PopupMenu1, "SendMessage1", QStringLiteral("S&end Message"));
    gotoshares1 = addNamedAction(PopupMenu1, "gotoshares1", QStringLiteral("S&hared resources"));
    N2 = addNamedSeparator(PopupMenu1, "N2");
    Minimize1 = addNamedAction(PopupMenu1, "Minimize1", QStringLiteral("Minimize"));
    PopupMenu1->setDefaultAction(SendMessage1);
    connect(SendMessage1, &QAction::triggered, this, m_app.guard([this] { SendMessage1Click(); }));
    connect(gotoshares1, &QAction::triggered, this, m_app.guard([this] { gotoshares1Click(); }));
    connect(Minimize1, &QAction::triggered, this, m_app.guard([this] { Minimize1Click(); }));

    // A plain QObject serves as the parent of the four player actions, so Qt deletes them along
    // with the form.
    ActionList1 = named(new QObject(this), "ActionList1");
    actWplay = named(new QAction(QStringLiteral("Winamp_play"), ActionList1), "actWplay");
    actWplay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    actWstop = named(new QAction(QStringLiteral("actWstop"), ActionList1), "actWstop");
    actWnext = named(new QAction(QStringLiteral("actWnext"), ActionList1), "actWnext");
    actWprev = named(new QAction(QStringLiteral("actWprev"), ActionList1), "actWprev");
    connect(actWplay, &QAction::triggered, this, m_app.guard([this] { actWplayExecute(); }));
    connect(actWstop, &QAction::triggered, this, m_app.guard([this] { actWstopExecute(); }));
    connect(actWnext, &QAction::triggered, this, m_app.guard([this] { actWnextExecute(); }));
    connect(actWprev, &QAction::triggered, this, m_app.guard([this] { actWprevExecute(); }));

    OpenDialog1 = new TOpenDialog(dialogs, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));

    traypopup = named(new TPopupMenu(this), "traypopup");
    MyStatus1 = newNamedMenu(traypopup, "MyStatus1", QStringLiteral("My Status"));
    Online1 = addNamedAction(MyStatus1, "Online1", QStringLiteral("Online"));
    Online1->setIcon(ImgNcq.icon(StateOnline));
    // Both marks show the user's own state, as the main window's do; the
    // session sets them once the forms are wired.
    Online1->setCheckable(true);
    Away1 = addNamedAction(MyStatus1, "Away1", QStringLiteral("Away"));
    Away1->setCheckable(true);
    MyStatus1->setDefaultAction(Online1);
    // Being the menu's parent does not make MyStatus1 an entry of it; this call does, and its
    // place here puts the submenu above the separator and Exit.
    traypopup->addMenu(MyStatus1);
    N3 = addNamedSeparator(traypopup, "N3");
    Exit1 = addNamedAction(traypopup, "Exit1", QStringLiteral("Exit"));
    // The marks are the main window's to set; a click only asks it.
    connect(Online1, &QAction::triggered, this, m_app.guard([this](bool checked) {
        // Qt flips a checkable action before it emits triggered, so the flip is undone first: a
        // click on an unmarked Online arrives with checked true, and the mark goes back to false.
        // Undoing it before the request keeps a mark set during Online1Click from being
        // overwritten. setChecked does not emit triggered, so the handler does not run again.
        Online1->setChecked(!checked);
        Online1Click();
    }));
    connect(Away1, &QAction::triggered, this, m_app.guard([this](bool checked) {
        Away1->setChecked(!checked);
        Away1Click();
    }));
    connect(Exit1, &QAction::triggered, this, m_app.guard([this] { Exit1Click(); }));
}

TFrmStuff::~TFrmStuff() = default;

// Works on the selected row, whereas SendMessage1Click works on the focused one; the two can
// differ. Without a selection nothing happens.
void TFrmStuff::gotoshares1Click()
{
    Core& core = m_app.core();
    const std::optional<int> row = m_app.peerList().selectedRow();
    if (!row)
        return;
    const QString peer = core.peers().nickAt(*row);
    // A cut nickname cannot be used to reach the peer, so the user gets the error box and no
    // address is asked for.
    if (isCutNickname(peer)) {
        m_app.platform().dialogs->errorBox(unreachableNicknameText());
        return;
    }
    core.webShare().askAddress(peer);
}

void TFrmStuff::SendMessage1Click()
{
    // Nothing typed for a partner whom nothing can reach.
    const auto unreachable = [this] {
        // The focused row is read afresh on each call, because the test runs both before and after
        // the prompt. No focused row counts as false here, so the prompt still opens then; the
        // caller tests for a missing row itself before sending.
        const std::optional<int> focused = m_app.peerList().focusedRow();
        if (!focused || !isCutNickname(m_app.core().peers().nickAt(*focused)))
            return false;
        m_app.platform().dialogs->errorBox(unreachableNicknameText());
        return true;
    };
    if (unreachable())
        return;
    const std::optional<QString> text = m_app.platform().dialogs->inputBox(
        &m_app.mainWindow(), QStringLiteral("Send a private message!"), QStringLiteral("Message:"),
        QString());
    // A missing text and an empty one end the same way, with nothing sent.
    if (!text || text->isEmpty())
        return;
    // The item with the keyboard focus, which need not be the selected one.
    const std::optional<int> focused = m_app.peerList().focusedRow();
    // Focus or the peer list may have changed while the prompt was open, so the partner is tested
    // again. With no focused row the typed text is dropped silently; with a cut nickname
    // unreachable() has already shown its error.
    if (!focused || unreachable())
        return;
    Core& core = m_app.core();
    core.ncq1->SendPrivMsg(core.peers().nickAt(*focused), *text);
}

void TFrmStuff::Minimize1Click()
{
    m_app.minimize();
    // Hidden, the main window comes back through the tray icon; where there
    // is no icon to bring it back it stays minimised only.
    if (m_app.TrayIcon1().InNotificationArea())
        m_app.mainWindow().hide();
}

void TFrmStuff::Online1Click()
{
    m_app.clickMainMenu(FormHost::MainMenuItem::Online);
}

void TFrmStuff::Away1Click()
{
    m_app.clickMainMenu(FormHost::MainMenuItem::Away);
}

void TFrmStuff::popquerylistClick() {}

void TFrmStuff::Exit1Click()
{
    // Exit in the tray menu ends the program as the main window's Exit does.
    m_app.clickMainMenu(FormHost::MainMenuItem::Exit);
}

// Maps the board's command to the shared action, whose trigger then runs the matching Execute
// handler and sendPlayerCommand. The switch has no default, so compilers that check enum switches
// can warn when a command is added without a case. A value outside the four gives nullptr.
QAction* TFrmStuff::playerAction(PlayerCommand command)
{
    switch (command) {
    case PlayerCommand::Play:
        return actWplay;
    case PlayerCommand::Stop:
        return actWstop;
    case PlayerCommand::Previous:
        return actWprev;
    case PlayerCommand::Next:
        return actWnext;
    }
    return nullptr;
}

// Takes MediaPlayer's own command numbers, not the PlayerCommand values that playerAction takes.
// The window is looked up for each command instead of being remembered, so a player that was
// closed and reopened is found again. Without a media player or a window the command is dropped
// silently.
void TFrmStuff::sendPlayerCommand(int command)
{
    MediaPlayer* player = m_app.platform().mediaPlayer;
    if (!player)
        return;
    const QString window = player->findWindow(QString::fromLatin1(PlayerWindowClass));
    if (!window.isEmpty())
        player->sendCommand(window, command);
}

void TFrmStuff::actWplayExecute()
{
    sendPlayerCommand(MediaPlayer::Play);
}

void TFrmStuff::actWstopExecute()
{
    sendPlayerCommand(MediaPlayer::Stop);
}

void TFrmStuff::actWprevExecute()
{
    sendPlayerCommand(MediaPlayer::Previous);
}

void TFrmStuff::actWnextExecute()
{
    sendPlayerCommand(MediaPlayer::Next);
}

void TFrmStuff::UpdateNowPlaying()
{
    MediaPlayer* player = m_app.platform().mediaPlayer;
    // Stays unset both when the platform has no media player and when no player window is found; a
    // window with an empty title still gives a set value.
    std::optional<QString> title;
    if (player) {
        const QString window = player->findWindow(QString::fromLatin1(PlayerWindowClass));
        if (!window.isEmpty())
            title = player->windowTitle(window);
    }
    const NowPlayingUpdate update = decideNowPlaying(title);
    // The song is replaced only when the decision carries one; otherwise the previous one stays.
    // It is stored before the signal goes out, so a directly connected slot that calls
    // nowPlaying() sees the new song.
    if (update.nowPlaying)
        NowPlaying = *update.nowPlaying;
    // Emitted on every call, with or without a player, so the board's caption also changes back
    // once the player is gone.
    Q_EMIT boardCaptionRead(update.caption);
}

} // namespace tolvex
