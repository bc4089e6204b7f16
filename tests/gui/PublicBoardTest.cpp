// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationDriving.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "LoopbackHub.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "gui/Looks.h"
#include "gui/TrackBar.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// The full screen the window stands on, space reserved for desktop panels included. The start-up
// width is compared with this rectangle, while the docked position is compared with workArea(),
// which leaves that space out.
QRect screenRect(const QWidget* window)
{
    return window->screen()->geometry();
}

QRect workArea(const QWidget* window)
{
    return window->screen()->availableGeometry();
}

/// The window with its frame, as the window system has it.
QRect outerFrame(const QWidget* window)
{
    // A widget has no windowHandle() until its native window exists, so call this only for a board
    // that has been shown. It reads the frame from the QWindow, so a test can tell where the
    // native window went even if the widget's own geometry says otherwise.
    return window->windowHandle()->frameGeometry();
}

/// Counts the times a window is hidden.
class HideCounter : public QObject {
public:
    // The counter starts with this call: hides before it are not counted. Qt drops the filter by
    // itself when the counter is destroyed, so it may live on the test's stack.
    explicit HideCounter(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        // Returning false passes the event on, so the window behaves as it would unwatched.
        return false;
    }
    int count = 0;
};

/// Chooses a placement entry as the user does, even the one already shown.
void choosePlacement(TFrmPublic* board, int index)
{
    board->cmbalign->setCurrentIndex(index);
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is sent by hand. This also covers choosing the entry already current, where
    // setCurrentIndex() changes nothing.
    Q_EMIT board->cmbalign->activated(index);
    // Handles the window events the new placement has posted, so that callers can check geometry
    // and flags straight away.
    QCoreApplication::processEvents();
}

// One user on a loopback hub, with a shortcut to that user's board. A test that needs the user
// built differently, or a parameter, makes its own hub and user instead of deriving from this.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        settle(hub);
        board = &ann.app().FrmPublic();
    }

    // Declared before the user, who is constructed with it. Members are destroyed in reverse
    // order, so the hub also outlives the user.
    LoopbackHub hub;
    TestUser ann{hub, QStringLiteral("ann")};
    // Not owned: it points at the form that ann's application hands out by reference, and is valid
    // as long as ann is.
    TFrmPublic* board = nullptr;
};

} // namespace

// The dock and the width lock are checked before the board is first shown, so they are its
// starting state and not a result of showing it. No placement entry is selected at that point, as
// the tool bar test confirms with index -1.
TEST_F(Board, StartsHiddenAsAToolStripDockedToTheTopAtTheScreensWidth)
{
    EXPECT_FALSE(board->isVisible());
    EXPECT_EQ(board->windowTitle(), "Public news board");
    EXPECT_TRUE(board->windowFlags() & Qt::Tool);
    EXPECT_FALSE(board->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(board->minimumHeight(), 122);
    EXPECT_EQ(board->dock(), TFrmPublic::Dock::Top);
    EXPECT_TRUE(board->widthLocked());

    ann.main().CmdChatPublicClick();
    ASSERT_TRUE(board->isVisible());
    // Width and position are those of the frame, but the height checked below is that of the
    // client area, which opens at its minimum of 122.
    EXPECT_EQ(board->frameGeometry().width(), screenRect(board).width());
    EXPECT_EQ(board->frameGeometry().top(), workArea(board).top());
    EXPECT_EQ(board->frameGeometry().left(), workArea(board).left());
    EXPECT_EQ(board->height(), 122);
}

TEST_F(Board, ToolBarHoldsEveryItemInOrder)
{
    QStringList items;
    // Builds one string per tool bar item, so a single comparison covers order, names and
    // captions. A tool button gives "name=caption", as in "ToolButton2=&Clear"; an entry without
    // "=" is a separator or another kind of widget.
    for (QAction* action : board->ToolBar1->actions()) {
        QWidget* widget = board->ToolBar1->widgetForAction(action);
        // A separator is known by the object name of its action, the other items by the name of
        // the widget placed in the bar.
        const QObject* named = action->isSeparator() ? static_cast<QObject*>(action) : widget;
        QString item = named->objectName();
        if (auto* button = qobject_cast<QToolButton*>(widget); button && !action->isSeparator())
            item += u'=' + button->text();
        items << item;
    }
    EXPECT_EQ(items,
              (QStringList{"ToolButton2=&Clear", "ToolButton1=&Fonts", "ToolButton4", "cmbalign",
                           "ToolButton3", "chkontop", "ToolButton6", "ToolButton5=&Play",
                           "ToolButton7=&Stop", "ToolButton8=&Prev", "ToolButton9=&Next",
                           "ToolButton10=&Describe", "ToolButton11", "TrackBar1"}));
    EXPECT_EQ(board->ToolBar1->height(), 25);
    EXPECT_EQ(board->ToolButton2->size(), QSize(55, 21));
    EXPECT_TRUE(board->ToolButton10->isEnabled());

    QStringList entries;
    for (int i = 0; i < board->cmbalign->count(); ++i)
        entries << board->cmbalign->itemText(i);
    EXPECT_EQ(entries, (QStringList{"top", "bottom", "Floating", "Fullscreen + on top", ""}));
    // Index -1 means nothing has been chosen yet. That is not the same as the last entry, index 4,
    // which also shows an empty caption but is a placement of its own.
    EXPECT_EQ(board->cmbalign->currentIndex(), -1);
    EXPECT_FALSE(board->cmbalign->isEditable());
    EXPECT_EQ(board->cmbalign->width(), 145);
    EXPECT_EQ(board->cmbalign->palette().color(QPalette::Button), QColor(60, 70, 87));
    EXPECT_EQ(board->cmbalign->palette().color(QPalette::ButtonText), QColor(170, 181, 198));

    EXPECT_EQ(board->chkontop->text(), "On top");
    EXPECT_FALSE(board->chkontop->isChecked());

    // The opacity is the slider's value divided by 255, as the OpacitySlider test checks, so the
    // lowest position still leaves the board about 20 % opaque (50 / 255).
    EXPECT_EQ(board->TrackBar1->minimum(), 50);
    EXPECT_EQ(board->TrackBar1->maximum(), 254);
    EXPECT_EQ(board->TrackBar1->value(), 254);
    EXPECT_EQ(board->TrackBar1->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(board->TrackBar1->tickInterval(), 1);
    EXPECT_EQ(board->TrackBar1->width(), 150);
}

TEST_F(Board, BoardListAndInputLineHaveTheirColoursAndPlaces)
{
    ann.main().CmdChatPublicClick();
    EXPECT_TRUE(board->txtpublic->isReadOnly());
    EXPECT_EQ(board->txtpublic->palette().color(QPalette::Base), QColor(113, 131, 159));
    EXPECT_EQ(board->txtsend->palette().color(QPalette::Base), QColor(156, 169, 188));
    EXPECT_EQ(board->lstusers->palette().color(QPalette::Base), QColor(83, 99, 123));
    EXPECT_EQ(board->txtsend->height(), 16);
    EXPECT_EQ(board->lstusers->width(), 121);

    // The input line runs under both the board and the list, which stands at
    // the right edge.
    const QRect panel = board->Panel1->rect();
    EXPECT_EQ(board->txtsend->geometry(), QRect(0, panel.height() - 16, panel.width(), 16));
    EXPECT_EQ(board->lstusers->geometry().right(), panel.right());
    // QRect::bottom() and right() name the last pixel inside, hence the + 1 for neighbours that
    // touch. In a panel 100 high the input line starts at 84 and the list's last row is 83.
    EXPECT_EQ(board->lstusers->geometry().bottom() + 1, board->txtsend->geometry().top());
    EXPECT_EQ(board->txtpublic->geometry().right() + 1, board->lstusers->geometry().left());
    EXPECT_EQ(board->Panel1->geometry().top(), board->ToolBar1->geometry().bottom() + 1);

    // The timer is looked up by object name, so renaming it makes this null; the assertion then
    // ends the test before the pointer is used.
    auto* timer = board->findChild<QTimer*>(QStringLiteral("FloodTime"));
    ASSERT_NE(timer, nullptr);
    // Two minutes, run once per start. The timer must be idle here, as nothing has been sent yet.
    EXPECT_EQ(timer->interval(), 120000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(TestUser::entries(board->lstusers), QStringList{"ann"});
}

// A faked system version and what it should lead to. The flag stands for two results at once: the
// slider shows its thumb, and moving it changes the board's opacity.
struct ThumbCase {
    int platform;
    int major;
    bool thumb;
};

// Both numbers go into the name because neither is unique alone: 5 and 2 each occur in several
// cases, and gtest requires distinct names.
std::string thumbCaseName(const ThumbCase& tested)
{
    return "platform_" + testNameOf(tested.platform) + "_major_" + testNameOf(tested.major);
}

class OpacitySlider : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(OpacitySlider, ShowsItsThumbOnlyWhereWindowsCanBeTranslucent)
{
    LoopbackHub hub;
    // The version is handed over when the user is constructed, which is why this test cannot use
    // the ready-made user of Board.
    TestUser ann(hub, QStringLiteral("ann"), {}, {},
                 FakeSystemVersion(GetParam().platform, GetParam().major));
    TrackBar* slider = ann.app().FrmPublic().TrackBar1;
    EXPECT_EQ(slider->sliderVisible(), GetParam().thumb);

    // Without translucency the slider still moves, and nothing else changes;
    // with it, the board takes the slider's opacity.
    slider->setValue(100);
    EXPECT_EQ(slider->value(), 100);
    // With translucency, 100 gives 100 / 255, about 0.39. Without it the value is accepted but the
    // window stays at 1.0.
    EXPECT_EQ(ann.app().FrmPublic().windowOpacity(), GetParam().thumb ? 100 / 255.0 : 1.0);
}

// The thumb is expected for platform 2 with major 5 alone. The other cases change one of the two
// numbers at a time, so a check such as "major 5 or later" would fail on {2, 6}.
INSTANTIATE_TEST_SUITE_P(PublicBoard, OpacitySlider,
                         ::testing::Values(ThumbCase{2, 5, true}, ThumbCase{2, 6, false},
                                           ThumbCase{2, 4, false}, ThumbCase{1, 5, false},
                                           ThumbCase{0, 5, false}, ThumbCase{-1, 5, false}),
                         tolvex::test::NamedWith(thumbCaseName));

TEST_F(Board, ShowsEveryPublicLineWhetherShownOrNotAndNeverShowsItself)
{
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    bob.app().core().ncq1->SendPublic(QStringLiteral("hello all"));
    // Injected as a raw datagram, so the nickname and text can hold markup. The board must show
    // both literally: the nickname "<eve>" inside the usual brackets becomes "<<eve>>", and the
    // tags stay readable text.
    hub.inject(
        wire::toDatagram(wire::publicText(QStringLiteral("<eve>"), QStringLiteral("<b>x</b>"))));
    settle(hub);

    EXPECT_FALSE(board->isVisible());
    EXPECT_EQ(transcript(board->txtpublic), (QStringList{"<bob> hello all", "<<eve>> <b>x</b>"}));
    // The sender's own board shows the same two lines, so bob's message appears there once and not
    // twice.
    EXPECT_EQ(transcript(bob.app().FrmPublic().txtpublic),
              (QStringList{"<bob> hello all", "<<eve>> <b>x</b>"}));

    ann.main().CmdChatPublicClick();
    EXPECT_TRUE(board->isVisible());
    // The same command shows a hidden board and hides a shown one, so a test that calls it twice
    // ends up with a hidden board.
    ann.main().CmdChatPublicClick();
    EXPECT_FALSE(board->isVisible());
    EXPECT_EQ(transcript(board->txtpublic).size(), 2) << "hiding keeps the board's lines";
}

struct PlacementCase {
    int index;
    TFrmPublic::Dock dock;
    // Whether the board refuses a new width. This is separate from the dock: entries 3 and 4
    // report the top edge but leave the width free.
    bool locked;
    // Expected together: maximized, no frame, the "On top" box ticked and the window kept on top.
    bool fullScreen;
};

/// The entry chosen, by its caption: the last one has none.
std::string placementCaseName(const PlacementCase& tested)
{
    // Must keep the order of the combo box, since the entry's index picks the name. An index
    // outside 0 to 4 would read past the array.
    const char* const entries[] = {"top", "bottom", "Floating", "Fullscreen + on top",
                                   "no caption"};
    return testNameOf(entries[tested.index]);
}

class BoardPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BoardPlacement, FollowsTheChosenEntry)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    TFrmPublic* board = &ann.app().FrmPublic();
    ann.main().CmdChatPublicClick();
    const PlacementCase& expected = GetParam();

    choosePlacement(board, expected.index);

    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(board->dock(), expected.dock);
    EXPECT_EQ(board->widthLocked(), expected.locked);
    EXPECT_EQ(bool(board->windowState() & Qt::WindowMaximized), expected.fullScreen);
    EXPECT_EQ(bool(board->windowFlags() & Qt::FramelessWindowHint), expected.fullScreen);
    EXPECT_EQ(board->chkontop->isChecked(), expected.fullScreen);
    EXPECT_EQ(bool(board->windowFlags() & Qt::WindowStaysOnTopHint), expected.fullScreen);
    EXPECT_TRUE(board->windowFlags() & Qt::Tool);

    const QRect frame = board->frameGeometry();
    const QRect area = workArea(board);
    // The full-screen entry also reports Dock::Top, but a maximized board is not placed by its
    // docking edge, so it is left out here and in the width check.
    if (expected.dock == TFrmPublic::Dock::Top && !expected.fullScreen) {
        EXPECT_EQ(frame.topLeft(), area.topLeft());
    }
    if (expected.dock == TFrmPublic::Dock::Bottom) {
        EXPECT_EQ(frame.bottom(), area.bottom());
        EXPECT_EQ(frame.left(), area.left());
    }
    // This includes entry 4, which has no width lock: docking still stretches the board across the
    // work area once, and only later resizes are free.
    if (expected.dock != TFrmPublic::Dock::None && !expected.fullScreen) {
        EXPECT_EQ(frame.width(), area.width());
    }
}

INSTANTIATE_TEST_SUITE_P(PublicBoard, BoardPlacement,
                         ::testing::Values(PlacementCase{0, TFrmPublic::Dock::Top, true, false},
                                           PlacementCase{1, TFrmPublic::Dock::Bottom, true, false},
                                           PlacementCase{2, TFrmPublic::Dock::None, false, false},
                                           PlacementCase{3, TFrmPublic::Dock::Top, false, true},
                                           PlacementCase{4, TFrmPublic::Dock::Top, false, false}),
                         tolvex::test::NamedWith(placementCaseName));

TEST_F(Board, FloatingKeepsPlaceAndSizeAndReleasesTheWidthLock)
{
    ann.main().CmdChatPublicClick();
    const int screenWidth = screenRect(board).width();

    // Docked with no entry chosen yet: the width stays the screen's.
    board->resize(500, 200);
    // The lock overrides the width of the resize but lets the height through: 500 x 200 becomes
    // the screen's width by 200.
    EXPECT_EQ(board->frameGeometry().width(), screenWidth);
    EXPECT_EQ(board->height(), 200);

    choosePlacement(board, 1); // bottom
    board->resize(400, 150);
    EXPECT_EQ(board->frameGeometry().width(), screenWidth);
    // Taken after the resize, so it holds the locked width and a height of 150. Choosing
    // "Floating" must leave exactly this rectangle, and the next resize shows that the width is
    // free.
    const QRect before = board->geometry();

    choosePlacement(board, 2); // Floating
    EXPECT_EQ(board->geometry(), before);
    board->resize(400, 150);
    EXPECT_EQ(board->width(), 400);
    board->resize(200, 150);
    EXPECT_EQ(board->width(), 340) << "no narrower than its minimum";

    // The empty entry docks to the top again without locking the width.
    choosePlacement(board, 4);
    EXPECT_EQ(board->frameGeometry().topLeft(), workArea(board).topLeft());
    board->resize(600, 150);
    EXPECT_EQ(board->width(), 600);
}

TEST_F(Board, ADockedBoardDraggedAwayGoesBackToItsEdgeAFloatingOneStays)
{
    ann.main().CmdChatPublicClick();
    const QRect area = workArea(board);

    choosePlacement(board, 1); // bottom
    // Stands in for the user dragging the board. The result is read after the events have run, and
    // from the native window, so it shows where the board really came to rest.
    board->move(120, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(outerFrame(board).bottom(), area.bottom());
    EXPECT_EQ(outerFrame(board).left(), area.left());

    choosePlacement(board, 0); // top
    board->move(80, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(outerFrame(board).topLeft(), area.topLeft());

    choosePlacement(board, 2); // Floating
    board->move(80, 300);
    QCoreApplication::processEvents();
    // pos() of a window includes its frame, so it can be compared directly with the point given to
    // move().
    EXPECT_EQ(board->pos(), QPoint(80, 300));
}

TEST_F(Board, LeavingFullScreenRestoresTheFrameButNeitherTheStateNorOnTop)
{
    ann.main().CmdChatPublicClick();
    // The board stays on screen throughout: hidden for a moment, it would
    // have to win its state and stacking back from the window manager.
    HideCounter hides(board);
    choosePlacement(board, 3);
    ASSERT_TRUE(board->windowFlags() & Qt::FramelessWindowHint);
    // The flags are checked on the widget and on the native window, because one can change without
    // the other and the native ones decide what the user sees.
    EXPECT_TRUE(board->windowHandle()->flags() & Qt::FramelessWindowHint);

    choosePlacement(board, 0);
    EXPECT_TRUE(board->isVisible());
    EXPECT_FALSE(board->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(board->windowHandle()->flags() & Qt::FramelessWindowHint);
    // Choosing "top" gives back the frame only. The board stays maximized and on top until the
    // user undoes each: the box is cleared below, and the maximized state outlasts that too.
    EXPECT_TRUE(board->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(board->chkontop->isChecked());
    EXPECT_TRUE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(board->windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    QTest::mouseClick(board->chkontop, Qt::LeftButton);
    EXPECT_FALSE(board->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(board->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(hides.count, 0);
}

struct RestoreCase {
    const char* name;
    int placementBefore; ///< entry chosen before "Fullscreen + on top", or -1
    int placementAfter;  ///< entry chosen after it
    // The placement expected at the end. It also decides how the test sizes the board before going
    // full screen.
    TFrmPublic::Dock dock;
};

// gtest finds this by its name and argument type. Without it a failing case would be printed as
// the raw bytes of the struct, pointer included.
void PrintTo(const RestoreCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class BoardRestoredAfterFullScreen : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(BoardRestoredAfterFullScreen, TakesBackItsSizeAndItsPlace)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    TFrmPublic* board = &ann.app().FrmPublic();
    ann.main().CmdChatPublicClick();
    const RestoreCase& tested = GetParam();
    // With -1 no entry is chosen, so the board goes full screen from its starting dock, a path
    // that a selected "top" entry would not cover.
    if (tested.placementBefore >= 0)
        choosePlacement(board, tested.placementBefore);
    // A case that ends floating gets a position and size of its own, all of which must come back.
    // The others change just the height, to 170, because docking sets position and width anew.
    if (tested.dock == TFrmPublic::Dock::None)
        board->setGeometry(200, 150, 400, 160);
    else
        board->resize(board->width(), 170);
    const QRect before = board->geometry();

    choosePlacement(board, 3);
    choosePlacement(board, tested.placementAfter);
    // Choosing an entry after full screen leaves the board maximized. If it did not, the restore
    // below would have nothing to undo and the test would prove nothing.
    ASSERT_TRUE(board->windowState() & Qt::WindowMaximized);
    // The user restores the board with its frame's button.
    board->setWindowState(board->windowState() & ~Qt::WindowMaximized);
    QCoreApplication::processEvents();

    const QRect frame = outerFrame(board);
    const QRect area = workArea(board);
    // A floating board must return to its whole old rectangle. A docked one takes its edge and
    // width from the dock and only its height, 170, from before.
    switch (tested.dock) {
    case TFrmPublic::Dock::None:
        EXPECT_EQ(board->geometry(), before);
        break;
    case TFrmPublic::Dock::Top:
        EXPECT_EQ(frame.topLeft(), area.topLeft());
        EXPECT_EQ(frame.width(), screenRect(board).width());
        EXPECT_EQ(board->height(), before.height());
        break;
    case TFrmPublic::Dock::Bottom:
        EXPECT_EQ(frame.bottom(), area.bottom());
        EXPECT_EQ(frame.left(), area.left());
        EXPECT_EQ(frame.width(), screenRect(board).width());
        EXPECT_EQ(board->height(), before.height());
        break;
    // No case expects this edge; it is listed so the switch names the value, and a case that used
    // it would fail.
    case TFrmPublic::Dock::Right:
        ADD_FAILURE() << "the board never docks at the right edge";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PublicBoard, BoardRestoredAfterFullScreen,
    ::testing::Values(RestoreCase{"DockedAtTheStartThenTop", -1, 0, TFrmPublic::Dock::Top},
                      RestoreCase{"FloatingThenTop", 2, 0, TFrmPublic::Dock::Top},
                      RestoreCase{"TopThenBottom", 0, 1, TFrmPublic::Dock::Bottom},
                      RestoreCase{"FloatingThenFloating", 2, 2, TFrmPublic::Dock::None}),
    [](const ::testing::TestParamInfo<RestoreCase>& tested) { return tested.param.name; });

TEST_F(Board, OnTopSwitchesTheStayOnTopStyle)
{
    ann.main().CmdChatPublicClick();
    QTest::mouseClick(board->chkontop, Qt::LeftButton);
    EXPECT_TRUE(board->chkontop->isChecked());
    EXPECT_TRUE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(board->isVisible());
    // Changing the window's style must not move it off its docked corner.
    EXPECT_EQ(board->frameGeometry().topLeft(), workArea(board).topLeft());

    QTest::mouseClick(board->chkontop, Qt::LeftButton);
    EXPECT_FALSE(board->chkontop->isChecked());
    EXPECT_FALSE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(board->isVisible());
}

TEST_F(Board, ACharacterTypedOnTheBoardMovesTheFocusWithoutTheCharacter)
{
    // Keyboard focus can be checked through QApplication only while the window is active, so the
    // test stops here if activation fails.
    ASSERT_TRUE(activate(board));
    board->txtpublic->setFocus();

    QTest::keyClick(board->txtpublic, Qt::Key_X);
    EXPECT_EQ(QApplication::focusWidget(), board->txtsend);
    // The key that moves the focus is used up: the user has to type that first character again in
    // the input line.
    EXPECT_EQ(board->txtsend->text(), "");

    // Copying from the board keeps the focus where it is.
    board->txtpublic->setFocus();
    QTest::keyClick(board->txtpublic, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), board->txtpublic);
}

TEST_F(Board, ClearEmptiesTheBoardAndFontsChangesOnlyTheBoard)
{
    ann.app().core().ncq1->SendPublic(QStringLiteral("one"));
    settle(hub);
    ASSERT_EQ(transcript(board->txtpublic), QStringList{"<ann> one"});
    QTest::mouseClick(board->ToolButton2, Qt::LeftButton);
    EXPECT_EQ(transcript(board->txtpublic), QStringList{});

    // A second line, so that F1 in the input line has something to clear, just as the Clear button
    // did above.
    ann.app().core().ncq1->SendPublic(QStringLiteral("two"));
    settle(hub);
    ASSERT_TRUE(activate(board));
    QTest::keyClick(board->txtsend, Qt::Key_F1);
    EXPECT_EQ(transcript(board->txtpublic), QStringList{});

    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(19);
    // One answer is queued and the button uses it up. The action triggered later finds none left,
    // which counts as a cancel.
    ann.dialogs.fontAnswers.enqueue(chosen);
    QTest::mouseClick(board->ToolButton1, Qt::LeftButton);
    EXPECT_EQ(board->txtpublic->font().pixelSize(), 19);
    EXPECT_EQ(board->txtsend->font().pixelSize(), 11);

    // A cancel applies the font last confirmed in the shared dialog.
    board->txtpublic->setFont(formFont(11));
    board->Font->trigger();
    EXPECT_EQ(board->txtpublic->font().pixelSize(), 19);
    // Both requests reached the dialog, so the second 19 came from a cancelled dialog and not from
    // skipping it.
    EXPECT_EQ(ann.dialogs.boxes.size(), 2);
}

TEST_F(Board, ClosingOnlyHidesIt)
{
    ann.app().core().ncq1->SendPublic(QStringLiteral("one"));
    settle(hub);
    ann.main().CmdChatPublicClick();
    EXPECT_TRUE(board->close());
    EXPECT_FALSE(board->isVisible());
    // Still the same object after closing, so pointers to the board stay valid, and its lines are
    // there when it is shown again.
    EXPECT_EQ(&ann.app().FrmPublic(), board);
    ann.main().CmdChatPublicClick();
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(transcript(board->txtpublic), QStringList{"<ann> one"});
}
