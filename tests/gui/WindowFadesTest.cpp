// SPDX-License-Identifier: GPL-3.0-or-later
// The windows fading as the user works with them: out as they close, the main
// window in and out as the program gains and loses activation, and the board
// at the opacity its slider gives. Time is the test's clock, so no fade waits.
#include "ConversationDriving.h"
#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/TrackBar.h"
#include "gui/lumtrans.h"
#include "messaging/WireFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// A fade out from the top by `step` down past `floor`, as the windows close:
/// each step lower, and the last one below the floor wraps round to the top.
QList<int> closingAlphas(int lowest, int step, int last)
{
    QList<int> alphas;
    for (int alpha = 254 - step; alpha >= lowest; alpha -= step)
        alphas << alpha;
    alphas << last;
    return alphas;
}

/// The main window fading in as the program becomes active: 125 up to 255.
QList<int> activationAlphas()
{
    QList<int> alphas;
    for (int alpha = 125; alpha <= 255; alpha += 5)
        alphas << alpha;
    return alphas;
}

/// The main window fading out as the program stops being active: 249 down to
/// 124.
QList<int> deactivationAlphas()
{
    QList<int> alphas;
    for (int alpha = 249; alpha >= 124; alpha -= 5)
        alphas << alpha;
    return alphas;
}

class WindowFades : public testing::Test {
protected:
    WindowFades()
        : ann(hub, QStringLiteral("ann"), {}, {}, FakeSystemVersion::translucent()),
          bob(hub, QStringLiteral("bob"))
    {
        settle(hub);
    }

    /// Lets the queued activation events and their fades run.
    void letFadesRun() { settle(hub); }

    LoopbackHub hub;
    TestUser ann;
    TestUser bob;
};

} // namespace

TEST_F(WindowFades, EveryClosingWindowFadesOutBeforeItHides)
{
    struct Case {
        const char* what;
        /// Opens the window, closes it as the user does and returns it.
        std::function<QWidget*(TestUser&)> openAndClose;
        QList<int> alphas;
    };
    const Case cases[] = {
        {"main window",
         [](TestUser& user) -> QWidget* {
             user.main().close();
             return &user.main();
         },
         closingAlphas(4, 5, 255)},
        {"conversation window",
         [](TestUser& user) -> QWidget* {
             doubleClickEntry(user.main().LstNetwork, QStringLiteral("bob"));
             TFrmChat* chat = user.main().ChatWindows().constLast();
             chat->close();
             return chat;
         },
         closingAlphas(4, 10, 250)},
        {"board",
         [](TestUser& user) -> QWidget* {
             user.main().CmdChatPublic->trigger();
             user.app().FrmPublic().close();
             return &user.app().FrmPublic();
         },
         closingAlphas(4, 10, 250)},
        {"options dialog, \"&Cancel\"",
         [](TestUser& user) -> QWidget* {
             withOptionsOpen(user, [](TFrmOptions& dialog) { dialog.CmdCancel->click(); });
             return &user.app().FrmOptions();
         },
         closingAlphas(4, 10, 250)},
        {"options dialog, \"&Ok\"",
         [](TestUser& user) -> QWidget* {
             withOptionsOpen(user, [](TFrmOptions& dialog) { dialog.CmdOk->click(); });
             return &user.app().FrmOptions();
         },
         closingAlphas(4, 10, 250)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        LoopbackHub subnet;
        TestUser user(subnet, QStringLiteral("ann"), {}, {}, FakeSystemVersion::translucent());
        TestUser other(subnet, QStringLiteral("bob"));
        settle(subnet);
        user.windows.changes.clear();
        // The quit goes out only once the main window's fade is over.
        bool quitDuringFade = false;
        user.clock.duringEvents = [&](int) {
            quitDuringFade = quitDuringFade || clearTexts(subnet).contains("quit://ann");
        };

        QWidget* window = testCase.openAndClose(user);
        user.clock.duringEvents = {};
        EXPECT_EQ(user.windows.alphasOf(window->objectName()), testCase.alphas);
        EXPECT_TRUE(user.windows.shownAtEveryChange(window->objectName()));
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(quitDuringFade);
        // The last step lands near the top: shown again, the window is
        // almost opaque.
        EXPECT_DOUBLE_EQ(window->windowOpacity(), testCase.alphas.constLast() / 255.0);
    }
}

TEST_F(WindowFades, TheMainWindowsCloseIsAFadeThenTheQuit)
{
    ann.main().close();
    settle(hub);
    EXPECT_TRUE(ann.finished);
    EXPECT_EQ(clearTexts(hub).filter(QStringLiteral("quit://")), QStringList{"quit://ann"});
    EXPECT_EQ(ann.app().lumtrans().WinHandle, ann.main().windowTitle());
    // Once closed, the window no longer fades as activation comes and goes.
    ann.windows.changes.clear();
    ASSERT_TRUE(activate(&bob.main()));
    letFadesRun();
    EXPECT_TRUE(ann.windows.changes.isEmpty());
}

TEST_F(WindowFades, OkFadesTheDialogOutAlsoWhenTheSettingsCannotBeWritten)
{
    // A folder where the file should be: the system refuses the write.
    ASSERT_TRUE(QDir().mkpath(ann.settingsFile));
    ann.windows.changes.clear();
    withOptionsOpen(ann, [](TFrmOptions& dialog) { dialog.CmdOk->click(); });
    settle(hub);
    EXPECT_EQ(ann.windows.alphasOf(QStringLiteral("FrmOptions")), closingAlphas(4, 10, 250));
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].text, "Unable to write to " + ann.settingsFile);
}

TEST_F(WindowFades, ASecondClickOnOkOrCancelDuringTheFadeIsIgnored)
{
    for (const char* button : {"CmdOk", "CmdCancel"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(QDir().mkpath(ann.settingsFile)); // every write fails and says so
        ann.dialogs.boxes.clear();
        ann.windows.changes.clear();
        withOptionsOpen(ann, [&](TFrmOptions& dialog) {
            auto* pressed = dialog.findChild<QToolButton*>(QString::fromLatin1(button));
            int round = 0;
            ann.clock.duringEvents = [&](int) {
                if (++round == 5)
                    pressed->click();
            };
            pressed->click();
            ann.clock.duringEvents = {};
        });
        settle(hub);
        EXPECT_EQ(ann.windows.alphasOf(QStringLiteral("FrmOptions")), closingAlphas(4, 10, 250));
        EXPECT_EQ(ann.dialogs.boxes.size(), QString::fromLatin1(button) == "CmdOk" ? 1 : 0);
    }
}

TEST_F(WindowFades, TheMainWindowFadesWithTheProgramsActivationWhicheverWindowHasIt)
{
    TFrmPublic& board = ann.app().FrmPublic();
    ASSERT_TRUE(activate(&ann.main()));
    letFadesRun();
    ann.windows.changes.clear();

    // To another copy of the program: this one is no longer active.
    ASSERT_TRUE(activate(&bob.main()));
    letFadesRun();
    EXPECT_EQ(ann.windows.alphasOf(QStringLiteral("FrmMain")), deactivationAlphas());
    EXPECT_EQ(ann.windows.changes.size(), deactivationAlphas().size()) << "the main window only";

    // Back through the board: the main window fades in, the board does not.
    ann.windows.changes.clear();
    ASSERT_TRUE(activate(&board));
    letFadesRun();
    EXPECT_EQ(ann.windows.alphasOf(QStringLiteral("FrmMain")), activationAlphas());
    EXPECT_EQ(ann.windows.changes.size(), activationAlphas().size());

    // Between its own windows, and to a box that is no copy's, nothing fades.
    ann.windows.changes.clear();
    ASSERT_TRUE(activate(&ann.main()));
    QWidget box;
    box.setWindowTitle(QStringLiteral("Tolvex"));
    ASSERT_TRUE(activate(&box));
    ASSERT_TRUE(activate(&board));
    letFadesRun();
    EXPECT_TRUE(ann.windows.changes.isEmpty());
}

TEST_F(WindowFades, LosingActivationDuringTheFadeInRunsTheWholeFadeOutInsideIt)
{
    ASSERT_TRUE(activate(&bob.main()));
    letFadesRun();
    ann.windows.changes.clear();
    int round = 0;
    ann.clock.duringEvents = [&](int) {
        if (++round == 6)
            bob.main().activateWindow();
    };
    ann.main().activateWindow();
    ASSERT_TRUE(waitUntil([&] { return ann.windows.changes.size() >= 27 + 26; }));
    ann.clock.duringEvents = {};
    EXPECT_EQ(QApplication::activeWindow(), &bob.main());

    // The fade-out runs inside one wait of the fade-in, which then goes on
    // from where it was.
    const QList<int> alphas = ann.windows.alphasOf(QStringLiteral("FrmMain"));
    const qsizetype outStart = alphas.indexOf(249);
    ASSERT_GT(outStart, 0) << ::testing::PrintToString(alphas);
    const QList<int> fadeIn = activationAlphas();
    const QList<int> fadeOut = deactivationAlphas();
    EXPECT_EQ(alphas.mid(0, outStart), fadeIn.mid(0, outStart));
    EXPECT_EQ(alphas.mid(outStart, fadeOut.size()), fadeOut);
    EXPECT_EQ(alphas.mid(outStart + fadeOut.size()), fadeIn.mid(outStart));
}

TEST_F(WindowFades, TheSliderSetsTheBoardsOpacityWhereWindowsCanBeTranslucent)
{
    TFrmPublic& board = ann.app().FrmPublic();
    ann.main().CmdChatPublic->trigger();
    EXPECT_TRUE(board.TrackBar1->sliderVisible());
    ann.windows.changes.clear();
    board.TrackBar1->setValue(100);
    board.TrackBar1->setValue(50);
    EXPECT_EQ(ann.windows.alphasOf(QStringLiteral("FrmPublic")), (QList<int>{100, 50}));
    EXPECT_DOUBLE_EQ(board.windowOpacity(), 50 / 255.0);

    // Elsewhere the slider has no thumb and moving it changes nothing.
    TFrmPublic& bobsBoard = bob.app().FrmPublic();
    bob.main().CmdChatPublic->trigger();
    EXPECT_FALSE(bobsBoard.TrackBar1->sliderVisible());
    bobsBoard.TrackBar1->setValue(80);
    EXPECT_TRUE(bob.windows.changes.isEmpty());
    EXPECT_DOUBLE_EQ(bobsBoard.windowOpacity(), 1.0);
}

TEST_F(WindowFades, ABoardClosedAfterItsFadeComesBackAtTheOpacityTheFadeLeft)
{
    TFrmPublic& board = ann.app().FrmPublic();
    ann.main().CmdChatPublic->trigger();
    board.TrackBar1->setValue(120);
    board.close();
    ann.main().CmdChatPublic->trigger();
    EXPECT_TRUE(board.isVisible());
    EXPECT_DOUBLE_EQ(board.windowOpacity(), 250 / 255.0);
    EXPECT_EQ(board.TrackBar1->value(), 120);
}
