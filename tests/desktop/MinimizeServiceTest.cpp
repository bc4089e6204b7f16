// SPDX-License-Identifier: GPL-3.0-or-later
// Minimising the program where the desktop has no notification area, under a
// real window manager: the main window, elsewhere a tool window that no task
// list shows, has an entry there, and the program comes back when the user
// activates that entry.
#include "DesktopServices.h"
#include "EventLoop.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/TrayIcon.h"
#include "platform/desktop/QtTrayShell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

QStringList typeOf(const QWidget& window)
{
    return X11Probe::atomNames(window.winId(), "_NET_WM_WINDOW_TYPE");
}

/// What a task list goes by: the window manager lists the window among its
/// clients, and it is neither transient for another window nor asks to be
/// left out.
bool inTaskList(const QWidget& window)
{
    return X11Probe::windows(X11Probe::rootWindow(), "_NET_CLIENT_LIST").contains(window.winId()) &&
           X11Probe::windows(window.winId(), "WM_TRANSIENT_FOR").isEmpty() &&
           !X11Probe::atomNames(window.winId(), "_NET_WM_STATE")
                .contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")) &&
           typeOf(window).value(0) == QLatin1String("_NET_WM_WINDOW_TYPE_NORMAL");
}

bool hiddenByWindowManager(const QWidget& window)
{
    return X11Probe::atomNames(window.winId(), "_NET_WM_STATE")
        .contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
}

} // namespace

TEST(MinimizeUnderAWindowManager, WithoutANotificationAreaTheProgramIsFoundInTheTaskList)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager (on_virtual_display.sh)";
    LoopbackHub hub;
    TestUser::Setup setup;
    // The real notification area, which this display does not have.
    setup.platform = [](Platform& platform) {
        platform.createTrayShell = [] { return std::make_unique<QtTrayShell>(); };
    };
    TestUser ann(hub, QStringLiteral("ann"), {}, {}, {}, setup);
    settle(hub);
    TFrmMain& main = ann.main();
    TFrmPublic& board = ann.app().FrmPublic();
    EXPECT_FALSE(ann.app().TrayIcon1().InNotificationArea());
    main.CmdChatPublic->trigger();
    ASSERT_TRUE(waitUntil([&] { return inTaskList(main); }))
        << typeOf(main).join(u' ').toStdString();
    // Both windows are the window manager's before the user minimises them.
    ASSERT_TRUE(waitUntil([&] {
        return X11Probe::windows(X11Probe::rootWindow(), "_NET_CLIENT_LIST")
            .contains(board.winId());
    }));

    // The window manager and the program agree on the active window: what
    // showing the board set off has settled before the user minimises.
    ASSERT_TRUE(waitUntil([&] {
        const QWidget* active = QApplication::activeWindow();
        return active && X11Probe::windows(X11Probe::rootWindow(), "_NET_ACTIVE_WINDOW").value(0) ==
                             active->winId();
    }));
    main.Minimize1->trigger();
    ASSERT_TRUE(waitUntil([&] { return hiddenByWindowManager(main) && main.isMinimized(); }))
        << "minimised: " << main.isMinimized() << ", state: "
        << X11Probe::atomNames(main.winId(), "_NET_WM_STATE").join(u' ').toStdString();
    EXPECT_TRUE(inTaskList(main));
    // The board went first; Qt may still hand it a state the window manager
    // reported before the minimising, so its own state may lag a moment.
    EXPECT_TRUE(waitUntil([&] { return board.isMinimized(); }));
    // Gone from the screen as far as the program knows too, as it is long
    // before a user clicks the entry: Qt learns of the window manager's
    // state only after the fact, and a restore that came before that would
    // leave it nothing to compare.
    ASSERT_TRUE(waitUntil([&] { return !main.windowHandle()->isExposed(); }))
        << "state: " << X11Probe::atomNames(main.winId(), "_NET_WM_STATE").join(u' ').toStdString()
        << ", WM_STATE " << X11Probe::cardinalProperty(main.winId(), "WM_STATE").value_or(99)
        << ", minimised " << main.isMinimized() << ", active "
        << X11Probe::windows(X11Probe::rootWindow(), "_NET_ACTIVE_WINDOW").value(0) << " main "
        << main.winId();
    QTest::qWait(100);

    // The user clicks the entry: the board, which has none, comes back too.
    X11Probe::askToActivate(main.winId());
    EXPECT_TRUE(waitUntil([&] { return !hiddenByWindowManager(main) && !main.isMinimized(); }))
        << "minimised: " << main.isMinimized() << ", state: "
        << X11Probe::atomNames(main.winId(), "_NET_WM_STATE").join(u' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return board.isVisible() && !board.isMinimized(); }));
    EXPECT_TRUE(waitUntil([&] { return !hiddenByWindowManager(board); }));
}
