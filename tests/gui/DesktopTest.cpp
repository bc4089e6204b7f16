// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationDriving.h"
#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "gui/PopupMenu.h"
#include "gui/TrayIcon.h"
#include "messaging/WireFormat.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// Drives one simulated user, ann, on a loopback hub and checks how the program meets the desktop:
// the tray icon, minimising and coming back, the media player's commands and the board's caption.
// The tests act through fakes (tray shell, media player, clock) and then read back the windows,
// the fakes' records or the public lines on the hub. Records in the fakes add up over a test, so
// some tests clear them before a step that expects an exact list. Where a test needs another
// setup, it builds its own hub and user, because the setup is handed over when the user is
// constructed.
class Desktop : public testing::Test {
protected:
    Desktop() : ann(hub, QStringLiteral("ann")) { settle(hub); }

    TFrmStuff& stuff() { return ann.app().FrmStuff(); }
    TFrmPublic& board() { return ann.app().FrmPublic(); }

    /// The public lines on the subnet, in clear text.
    QStringList publicLines() const
    {
        return clearTexts(hub).filter(QRegularExpression(QStringLiteral("^public://")));
    }

    /// Clicks a button of the board as the user does.
    void click(QToolButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle(hub);
    }

    // Declared before ann, so it exists when her constructor takes it and is destroyed only after
    // her.
    LoopbackHub hub;
    TestUser ann;
};

/// The main window is a tool window, without an entry in the desktop's task
/// list, unless no notification area can bring it back.
bool listedInTaskList(const QWidget& window)
{
    // Compared for equality, not as a bit: Qt::Tool contains the Qt::Window bit, so a bit test
    // would count a tool window as listed too.
    return window.windowType() == Qt::Window;
}

/// A desktop without a notification area.
TestUser::Setup withoutNotificationArea()
{
    TestUser::Setup setup;
    // Replaces the factory, not a finished shell, so the shell is already unavailable when the
    // program first receives it.
    setup.platform = [](Platform& platform) {
        platform.createTrayShell = [] {
            auto shell = std::make_unique<FakeTrayShell>();
            shell->available = false;
            return shell;
        };
    };
    return setup;
}

} // namespace

TEST_F(Desktop, TheTrayIconShowsTheProgramsPictureAndTipOnceTheMainWindowExists)
{
    ASSERT_NE(ann.trayShell, nullptr);
    EXPECT_TRUE(ann.trayShell->present);
    EXPECT_EQ(ann.trayShell->shown.tip, QStringLiteral("Tolvex!"));
    EXPECT_FALSE(ann.trayShell->shown.icon.isNull());
    // Stored invisible: the removal when loaded is refused, then the window's
    // creation adds the icon with its picture.
    ASSERT_EQ(ann.trayShell->requests.size(), 2);
    EXPECT_EQ(ann.trayShell->requests[0].kind, FakeTrayShell::Kind::Delete);
    EXPECT_EQ(ann.trayShell->requests[1].kind, FakeTrayShell::Kind::Add);
    EXPECT_TRUE(ann.trayShell->requests[1].hasPicture);
}

TEST_F(Desktop, TheTrayMenuOpensOnTheRightButtonAndADoubleClickBringsTheProgramBack)
{
    // Set before the message, since the menu is expected to open where the cursor stands at that
    // moment.
    ann.trayShell->cursor = QPoint(1000, 5);
    ann.trayShell->inject(0x204);
    ASSERT_EQ(ann.trayShell->popups.size(), 1);
    EXPECT_EQ(ann.trayShell->popups[0].menu, stuff().traypopup);
    EXPECT_EQ(ann.trayShell->popups[0].at, QPoint(1000, 5));
    // The left button opens nothing.
    ann.trayShell->inject(0x201);
    ann.trayShell->inject(0x202);
    // Still the one popup from the first message: the list is not cleared in between.
    EXPECT_EQ(ann.trayShell->popups.size(), 1);

    // This action hides the main window altogether, while the main window's own Minimize1 leaves
    // it minimised. The double click has to undo either state.
    stuff().Minimize1->trigger();
    ASSERT_FALSE(ann.main().isVisible());
    ann.trayShell->inject(0x203);
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_FALSE(ann.main().isMinimized());
}

TEST(DesktopWithoutTray, MinimizeLeavesTheProgramInTheTaskListAndItComesBackFromThere)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"), {}, {}, {}, withoutNotificationArea());
    settle(hub);
    TFrmPublic& board = ann.app().FrmPublic();
    // Found in the task list from the start, since no tray icon can bring it
    // back.
    EXPECT_TRUE(listedInTaskList(ann.main()));
    // Opens the board first, so that both windows have a state to lose and to regain.
    ann.main().CmdChatPublic->trigger();
    // Two separate actions that must behave alike here. The second round starts from the restored
    // windows the first one leaves, and the trace names the action's parent to tell the rounds
    // apart.
    QAction* const minimizes[] = {ann.main().Minimize1, ann.app().FrmStuff().Minimize1};
    for (QAction* minimize : minimizes) {
        SCOPED_TRACE(minimize->parent()->objectName().toStdString());
        minimize->trigger();
        settle(hub);
        EXPECT_TRUE(ann.main().isVisible());
        EXPECT_TRUE(ann.main().isMinimized());
        EXPECT_TRUE(board.isMinimized());

        // The user brings the main window back from the task list: the board,
        // which has no entry there, comes back with it.
        ann.main().showNormal();
        settle(hub);
        EXPECT_FALSE(ann.main().isMinimized());
        EXPECT_TRUE(board.isVisible());
        EXPECT_FALSE(board.isMinimized());
    }
}

TEST_F(Desktop, MinimizeLeavesTheMainWindowShownWhenTheNotificationAreaHasGone)
{
    ann.main().CmdChatPublic->trigger();
    EXPECT_FALSE(listedInTaskList(ann.main()));
    // The area goes only after the main window was made as a tool window, so neither the icon nor
    // the task list could bring it back.
    ann.trayShell->available = false;
    ann.main().Minimize1->trigger();
    settle(hub);
    // Minimised, a window without an entry in the task list would be lost.
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_FALSE(ann.main().isMinimized());
    EXPECT_TRUE(board().isMinimized());
    // Called directly, not through an injected message as elsewhere, since the shell is now
    // unavailable. The board did minimise, and this has to restore it.
    ann.main().TrayIcon1DblClick();
    EXPECT_FALSE(board().isMinimized());
}

TEST_F(Desktop, WithANotificationAreaMinimizeKeepsTheToolWindowAndTheIconBringsItBack)
{
    EXPECT_FALSE(listedInTaskList(ann.main()));
    ann.main().Minimize1->trigger();
    settle(hub);
    EXPECT_TRUE(ann.main().isMinimized());
    ann.trayShell->inject(0x203);
    settle(hub);
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_FALSE(ann.main().isMinimized());
}

TEST(DesktopStart, StartingMinimizedShowsNoMainWindowWhereTheTrayIconCanBringItBack)
{
    for (const bool trayThere : {true, false}) {
        SCOPED_TRACE(trayThere ? "with a notification area" : "without one");
        LoopbackHub hub;
        TestUser::Setup setup = trayThere ? TestUser::Setup() : withoutNotificationArea();
        // Sets only this hook, so the platform chosen by withoutNotificationArea() stays in force
        // in the second round.
        setup.beforeStart = [](TolvexApp& app) {
            // As if the icon had been stored to start minimised: loading it
            // applies that.
            TTrayIcon* tray = &app.TrayIcon1();
            tray->SetStartMinimized(true);
            tray->Loaded();
        };
        TestUser ann(hub, QStringLiteral("ann"), {}, {}, {}, setup);
        settle(hub);
        // False in both rounds: it holds the stored wish to start hidden, not what became of the
        // window, which the next check looks at.
        EXPECT_FALSE(ann.app().TrayIcon1().ShowMainForm());
        // Without an icon to bring it back, the window shows all the same.
        EXPECT_EQ(ann.main().isVisible(), !trayThere);
        // Online all the same: the others see the user.
        EXPECT_TRUE(ann.peers().contains(QStringLiteral("ann=1")));
        if (trayThere) {
            ann.trayShell->inject(0x203);
            EXPECT_TRUE(ann.main().isVisible());
        }
    }
}

TEST_F(Desktop, ThePlayerActionsSendTheirCommandsToThePlayerWindow)
{
    struct Case {
        QAction* action;
        const char* caption;
        int command;
    };
    // The first action's text follows another pattern than the other three. The texts are compared
    // exactly, so changing one in the form fails here.
    const Case cases[] = {
        {stuff().actWplay, "Winamp_play", 40045},
        {stuff().actWstop, "actWstop", 40047},
        {stuff().actWprev, "actWprev", 40044},
        {stuff().actWnext, "actWnext", 40048},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.caption);
        ASSERT_NE(testCase.action, nullptr);
        EXPECT_EQ(testCase.action->text(), QString::fromLatin1(testCase.caption));
        EXPECT_EQ(testCase.action->parent(), stuff().ActionList1);

        ann.mediaPlayer.commands.clear();
        // Without a player the trigger must leave no trace. The same trigger with one running must
        // then give exactly one command, so a command held back from the first trigger would show
        // up as a second entry.
        ann.mediaPlayer.running = false;
        testCase.action->trigger();
        EXPECT_TRUE(ann.mediaPlayer.commands.isEmpty()) << "no player, no command";

        ann.mediaPlayer.running = true;
        testCase.action->trigger();
        EXPECT_EQ(ann.mediaPlayer.commands, (QList<FakeMediaPlayer::Command>{
                                                {FakeMediaPlayer::WindowName, testCase.command}}));
    }
    // The lookups are not cleared in this test, so this is the earliest one recorded.
    EXPECT_EQ(ann.mediaPlayer.lookups.constFirst(), QStringLiteral("Winamp v1.x"));
    // The action carries the shortcut, yet pressing the keys must not fire it;
    // CtrlBReachesNoPlayerAction checks that.
    EXPECT_EQ(stuff().actWplay->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));

    // A player of another kind is not the player.
    ann.mediaPlayer.commands.clear();
    // The player still counts as running, so the window class alone makes the difference.
    ann.mediaPlayer.windowClass = QStringLiteral("SomethingElse");
    stuff().actWnext->trigger();
    EXPECT_TRUE(ann.mediaPlayer.commands.isEmpty());
}

TEST_F(Desktop, CtrlBReachesNoPlayerAction)
{
    // With no player running the list would stay empty even if the shortcut fired, and the test
    // would prove nothing.
    ann.mediaPlayer.running = true;
    TFrmPublic& board = ann.app().FrmPublic();
    board.show();
    board.activateWindow();
    QTest::keyClick(board.txtsend, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&ann.main(), Qt::Key_B, Qt::ControlModifier);
    // Lets anything the key presses have queued run before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ann.mediaPlayer.commands.isEmpty());
}

TEST_F(Desktop, UpdateNowPlayingShowsTheTitleInTheBoardsCaptionAndKeepsTheLastSong)
{
    TFrmPublic& board = ann.app().FrmPublic();
    EXPECT_EQ(stuff().NowPlaying, QString());

    ann.mediaPlayer.running = true;
    ann.mediaPlayer.title = QStringLiteral("The Testers - Quiet Tone - Player");
    stuff().UpdateNowPlaying();
    EXPECT_EQ(board.windowTitle(),
              QStringLiteral("Public news board - The Testers - Quiet Tone - Player"));
    // The caption takes the whole title, but NowPlaying keeps only what stands before the last
    // dash, including the blank in front of it: "The Testers - Quiet Tone - Player" becomes "The
    // Testers - Quiet Tone ".
    EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Quiet Tone "));

    ann.mediaPlayer.running = false;
    stuff().UpdateNowPlaying();
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
    EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Quiet Tone "));
}

TEST_F(Desktop, EachPlayerButtonSendsItsCommandThenPausesThenShowsTheTitleAndAllowsDescribe)
{
    struct Case {
        const char* button;
        int command;
    };
    const Case cases[] = {
        {"ToolButton5", 40045}, // "&Play"
        {"ToolButton7", 40047}, // "&Stop"
        {"ToolButton8", 40044}, // "&Prev"
        {"ToolButton9", 40048}, // "&Next"
    };
    ann.main().CmdChatPublic->trigger();
    ann.mediaPlayer.running = true;
    int song = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button);
        auto* button = ann.find<QToolButton>(QString::fromLatin1(testCase.button));
        ASSERT_NE(button, nullptr);
        // Disabled by hand, so that finding it enabled after the click shows that this very button
        // enabled it.
        board().ToolButton10->setEnabled(false);
        ann.mediaPlayer.commands.clear();
        ann.clock.pauses.clear();
        // The player takes the command, then its title changes.
        const QString before = QStringLiteral("The Testers - Tone %1 - Player").arg(song);
        // The increment makes each round's title new. In the first round the title goes from "Tone
        // 0" to "Tone 1" and song is then 1, which the NowPlaying check below uses; the second
        // round goes from "Tone 1" to "Tone 2".
        const QString after = QStringLiteral("The Testers - Tone %1 - Player").arg(++song);
        ann.mediaPlayer.title = before;
        QList<FakeMediaPlayer::Command> commandsAtPause;
        QString captionAtPause;
        // Runs inside the pause and records what has happened by then: the command must already be
        // sent and the caption must not yet show the new title. Reading the title before the pause
        // would show the old song.
        ann.clock.duringPause = [&](int) {
            commandsAtPause = ann.mediaPlayer.commands;
            captionAtPause = board().windowTitle();
            ann.mediaPlayer.title = after;
        };

        click(button);
        // The callback refers to locals of this round, so it is dropped before they go out of
        // scope.
        ann.clock.duringPause = {};
        EXPECT_EQ(commandsAtPause, (QList<FakeMediaPlayer::Command>{
                                       {FakeMediaPlayer::WindowName, testCase.command}}));
        EXPECT_NE(captionAtPause, "Public news board - " + after);
        EXPECT_EQ(ann.clock.pauses, QList<int>{30});
        EXPECT_EQ(board().windowTitle(), "Public news board - " + after);
        EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Tone %1 ").arg(song));
        EXPECT_TRUE(board().ToolButton10->isEnabled());
    }
}

TEST_F(Desktop, DescribeAnnouncesTheSongOncePerPlayerCommandPastTheFloodStop)
{
    // Needs this->, because the new local already hides the member function of the same name in
    // its own initialiser.
    TFrmPublic& board = this->board();
    ann.main().CmdChatPublic->trigger();
    EXPECT_TRUE(board.ToolButton10->isEnabled()) << "it starts enabled";
    ann.mediaPlayer.running = true;
    ann.mediaPlayer.title = QStringLiteral("The Testers - Quiet Tone - Player");

    click(board.ToolButton10);
    const QString announcement =
        QStringLiteral("public://ann:I am now listening to: The Testers - Quiet Tone ");
    EXPECT_EQ(publicLines(), QStringList{announcement});
    EXPECT_FALSE(board.ToolButton10->isEnabled());
    // Like every public line, it reaches the board with everybody's copy.
    EXPECT_TRUE(board.txtpublic->toPlainText().endsWith(
        QStringLiteral("<ann> I am now listening to: The Testers - Quiet Tone ")));

    // The second press finds the button disabled.
    click(board.ToolButton10);
    EXPECT_EQ(publicLines().size(), 1);

    // After each player command, once more; the same line three times in a
    // row is no flood here.
    for (int i = 0; i < 2; ++i) {
        // Any of the player buttons enables Describe again, and each announcement disables it. One
        // announcement before the loop and two in it make the three expected below.
        click(board.ToolButton9);
        click(board.ToolButton10);
    }
    EXPECT_EQ(publicLines(), QStringList(3, announcement));
    // The flood stop would show in the input line being disabled.
    EXPECT_TRUE(board.txtsend->isEnabled());
}

TEST_F(Desktop, WithoutAPlayerTheCaptionIsTheBoardsOwnAndDescribeAnnouncesTheLastSong)
{
    TFrmPublic& board = this->board();
    ann.main().CmdChatPublic->trigger();
    click(board.ToolButton5);
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
    click(board.ToolButton10);
    // No song has been seen yet, so the announcement ends right after the colon and its blank.
    EXPECT_EQ(publicLines(), QStringList{"public://ann:I am now listening to: "});

    ann.mediaPlayer.running = true;
    ann.mediaPlayer.title = QStringLiteral("The Testers - Quiet Tone - Player");
    click(board.ToolButton5);
    EXPECT_EQ(board.windowTitle(),
              QStringLiteral("Public news board - The Testers - Quiet Tone - Player"));

    // The player goes away; the caption falls back, the song stays.
    ann.mediaPlayer.running = false;
    // Even with no player to take the command, the press refreshes the caption and enables
    // Describe for the next click.
    click(board.ToolButton7);
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
    click(board.ToolButton10);
    // Only the last line is compared, since the earlier announcement without a song is still in
    // the list.
    EXPECT_EQ(publicLines().constLast(),
              QStringLiteral("public://ann:I am now listening to: The Testers - Quiet Tone "));
}

TEST_F(Desktop, TheBoardsCaptionFollowsThePlayerAsLinesArrive)
{
    TFrmPublic& board = this->board();
    ann.mediaPlayer.running = true;
    ann.mediaPlayer.title = QStringLiteral("The Testers - Quiet Tone - Player");
    hub.inject(wire::toDatagram(wire::publicText(QStringLiteral("bob"), QStringLiteral("hi"))));
    settle(hub);
    // Hidden or not, the board reads the title with every line.
    EXPECT_FALSE(board.isVisible());
    EXPECT_EQ(board.windowTitle(),
              QStringLiteral("Public news board - The Testers - Quiet Tone - Player"));
    EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Quiet Tone "));

    ann.mediaPlayer.title = QStringLiteral("The Testers - Second Tone - Player");
    // The board is hidden, so the button is clicked in code, not with the mouse. The caption is
    // checked without settling the hub: it has to change within the click itself.
    board.ToolButton2->click(); // "&Clear" changes the text too
    EXPECT_EQ(board.windowTitle(),
              QStringLiteral("Public news board - The Testers - Second Tone - Player"));

    // Stopping the player changes nothing by itself here; bob's next line makes the board look
    // again and fall back to its own caption.
    ann.mediaPlayer.running = false;
    hub.inject(wire::toDatagram(wire::publicText(QStringLiteral("bob"), QStringLiteral("bye"))));
    settle(hub);
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
}
