// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "app/FrmMain.h"
#include "conversations/FrmPublic.h"
#include "desktop/FrmStuff.h"
#include "desktop/PopupMenu.h"
#include "desktop/TrayIcon.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

class Desktop : public testing::Test {
protected:
    Desktop() : ann(hub, QStringLiteral("ann")) { settle(hub); }

    TFrmStuff& stuff() { return ann.app().FrmStuff(); }

    LoopbackHub hub;
    TestUser ann;
};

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
    ann.trayShell->cursor = QPoint(1000, 5);
    ann.trayShell->inject(0x204);
    ASSERT_EQ(ann.trayShell->popups.size(), 1);
    EXPECT_EQ(ann.trayShell->popups[0].menu, stuff().traypopup);
    EXPECT_EQ(ann.trayShell->popups[0].at, QPoint(1000, 5));
    // The left button opens nothing.
    ann.trayShell->inject(0x201);
    ann.trayShell->inject(0x202);
    EXPECT_EQ(ann.trayShell->popups.size(), 1);

    stuff().Minimize1->trigger();
    ASSERT_FALSE(ann.main().isVisible());
    ann.trayShell->inject(0x203);
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_FALSE(ann.main().isMinimized());
}

TEST_F(Desktop, WithoutNotificationAreaMinimizeLeavesTheMainWindowWhereItCanBeFound)
{
    ann.trayShell->available = false;
    stuff().Minimize1->trigger();
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_TRUE(ann.main().isMinimized());
    ann.app().restore();
    EXPECT_FALSE(ann.main().isMinimized());
}

TEST_F(Desktop, ThePlayerActionsSendTheirCommandsToThePlayerWindow)
{
    struct Case {
        QAction* action;
        const char* caption;
        int command;
    };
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
        ann.mediaPlayer.running = false;
        testCase.action->trigger();
        EXPECT_TRUE(ann.mediaPlayer.commands.isEmpty()) << "no player, no command";

        ann.mediaPlayer.running = true;
        testCase.action->trigger();
        EXPECT_EQ(ann.mediaPlayer.commands, (QList<FakeMediaPlayer::Command>{
                                                {FakeMediaPlayer::WindowName, testCase.command}}));
    }
    EXPECT_EQ(ann.mediaPlayer.lookups.constFirst(), QStringLiteral("Winamp v1.x"));
    EXPECT_EQ(stuff().actWplay->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));

    // A player of another kind is not the player.
    ann.mediaPlayer.commands.clear();
    ann.mediaPlayer.windowClass = QStringLiteral("SomethingElse");
    stuff().actWnext->trigger();
    EXPECT_TRUE(ann.mediaPlayer.commands.isEmpty());
}

TEST_F(Desktop, CtrlBReachesNoPlayerAction)
{
    ann.mediaPlayer.running = true;
    TFrmPublic& board = ann.app().FrmPublic();
    board.show();
    board.activateWindow();
    QTest::keyClick(board.txtsend, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&ann.main(), Qt::Key_B, Qt::ControlModifier);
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
    EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Quiet Tone "));

    ann.mediaPlayer.running = false;
    stuff().UpdateNowPlaying();
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
    EXPECT_EQ(stuff().NowPlaying, QStringLiteral("The Testers - Quiet Tone "));
}
