// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "core/Conversations.h"
#include "core/PeerDirectory.h"
#include "core/QueryList.h"
#include "gui/ConversationRouter.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "gui/PeerListView.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"

#include <QAccessible>
#include <QIcon>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

QStringList clearTexts(const LoopbackHub& hub)
{
    QStringList texts;
    for (const QByteArray& datagram : hub.traffic())
        texts << wire::fromDatagram(datagram);
    return texts;
}

} // namespace

TEST(StartUp, ACopyAloneListsItselfAndCountsOneComputer)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    // The panel's text before an item has entered the peer list; the count replaces it once the
    // copy hears its own join.
    EXPECT_EQ(ann.main().statusPanelText(0), "9000 Computers");
    EXPECT_EQ(ann.main().statusPanelText(1), "ann");
    settle(hub);
    // Entries read "nickname=state": 0 is offline, 1 online and 2 away.
    EXPECT_EQ(ann.peers(), QStringList{"ann=1"});
    EXPECT_EQ(ann.main().statusPanelText(0), "1 Computer");
    // The copy asks who is there and then announces itself. The number after the nickname in a
    // join is 0 for present and 1 for away.
    EXPECT_EQ(clearTexts(hub), (QStringList{"probe://", "join://ann:0"}));
}

// The users are created in the order ann, Cid, bob, so the expected order also shows that sorting
// ignores case: with plain character codes "Cid" would come first.
TEST(StartUp, ThreeCopiesListEveryNicknameIncludingTheirOwn)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser cid(hub, QStringLiteral("Cid"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    for (TestUser* user : {&ann, &bob, &cid}) {
        EXPECT_EQ(user->peers(), (QStringList{"ann=1", "bob=1", "Cid=1"}));
        EXPECT_EQ(user->main().statusPanelText(0), "3 Computers");
        EXPECT_EQ(TestUser::entries(user->app().FrmPublic().lstusers),
                  (QStringList{"ann", "bob", "Cid"}));
    }
    EXPECT_EQ(bob.main().statusPanelText(1), "bob");
}

TEST(StartUp, TheStatusBarShowsTheCountWhole)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    auto* panel = ann.find<QLabel>(QStringLiteral("StatCompPanel0"));
    ASSERT_NE(panel, nullptr);
    // As large as the label needs to be to show all of its text.
    const auto shownWhole = [panel] {
        // Compared with the size hint at the time of the call, since the text and with it the
        // needed size change during the test.
        const QSize needed = panel->sizeHint();
        return panel->width() >= needed.width() && panel->height() >= needed.height();
    };
    EXPECT_EQ(ann.main().statusPanelText(0), "9000 Computers");
    EXPECT_TRUE(shownWhole()) << panel->width() << " of " << panel->sizeHint().width();
    settle(hub);
    EXPECT_EQ(ann.main().statusPanelText(0), "1 Computer");
    EXPECT_TRUE(shownWhole()) << panel->width() << " of " << panel->sizeHint().width();
    // Eleven made-up peers join one by one, "peer1" to "peer11"; with ann that makes 12, so the
    // text grows from one digit to two and from "Computer" to "Computers".
    for (int i = 1; i < 12; ++i) {
        hub.inject(
            wire::toDatagram(wire::joinText(QStringLiteral("peer") + QString::number(i), 0)));
        // Settled after each join so that the bar can lay itself out for the new text before the
        // width is measured.
        settle(hub);
    }
    EXPECT_EQ(ann.main().statusPanelText(0), "12 Computers");
    EXPECT_TRUE(shownWhole()) << panel->width() << " of " << panel->sizeHint().width();
}

TEST(StartUp, TheStatusBarShowsATypedNicknameWhole)
{
    // Twelve characters, the most the options dialog lets a user type.
    for (const char* nickname : {"Maximilian_K", "christoph_42", "anna-lena_b."}) {
        SCOPED_TRACE(nickname);
        LoopbackHub hub;
        // The nickname comes from the settings text, not from the "pc" given as the user's name,
        // just as one saved from the options dialog would.
        TestUser user(hub, QStringLiteral("pc"), {},
                      QStringLiteral("[Common]\nNickname=") + QString::fromUtf8(nickname) + u'\n');
        settle(hub);
        auto* panel = user.find<QLabel>(QStringLiteral("StatCompPanel1"));
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->text(), QString::fromUtf8(nickname));
        const QMargins margins = panel->contentsMargins();
        // The width of the text alone is not enough: the label's margins and its frame on both
        // sides take room as well.
        const int needed = QFontMetrics(panel->font()).horizontalAdvance(panel->text()) +
                           margins.left() + margins.right() + 2 * panel->frameWidth();
        EXPECT_GE(panel->width(), needed);
    }
}

TEST(StartUp, TheStatusBarShowsTheNicknameAsItIsWritten)
{
    // Nicknames are plain text; none is taken for markup.
    for (const char* nickname : {"<b>ann</b>", "tom&lt;3", "x<i>y</i>", "<!DOCTYPE>"}) {
        SCOPED_TRACE(nickname);
        LoopbackHub hub;
        TestUser user(hub, QStringLiteral("pc"), {},
                      QStringLiteral("[Common]\nNickname=") + QString::fromUtf8(nickname) + u'\n');
        settle(hub);
        auto* panel = user.find<QLabel>(QStringLiteral("StatCompPanel1"));
        ASSERT_NE(panel, nullptr);
        // What is read out is what is shown.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(panel);
        ASSERT_NE(shown, nullptr);
        // A label's text() returns the string it was given even when it draws it as markup, so it
        // would prove nothing. The accessible name follows what is displayed: taken for markup,
        // "<b>ann</b>" would be read as "ann".
        EXPECT_EQ(shown->text(QAccessible::Name), QString::fromUtf8(nickname));
    }
}

namespace {

/// Three users on one subnet, everything settled.
struct Subnet : ::testing::Test {
    // Plays a datagram from a computer that has no copy in the test. It settles before returning,
    // so the effects can be checked on the next line.
    void inject(const QString& clearText)
    {
        hub.inject(wire::toDatagram(clearText));
        settle(hub);
    }

    // The users are locals of each test and not members, so every test picks its own set and they
    // are destroyed before the hub they use.
    LoopbackHub hub;
};

} // namespace

TEST_F(Subnet, GoingOfflineAndOnlineSendsQuitThenJoinAndOthersFollow)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Drops the start-up probes and joins, so that the last check sees just the two changes.
    hub.clearTraffic();

    ann.main().CmdOnline->trigger();
    settle(hub);
    // The main window's item and the tray's must agree after every change, whichever of them was
    // used.
    EXPECT_FALSE(ann.main().CmdOnline->isChecked());
    EXPECT_FALSE(ann.app().FrmStuff().Online1->isChecked());
    // An offline peer keeps its entry in the peer list, with state 0.
    EXPECT_EQ(bob.peers(), (QStringList{"ann=0", "bob=1"}));
    // Offline, the board's user list drops ann.
    EXPECT_EQ(TestUser::entries(bob.app().FrmPublic().lstusers), QStringList{"bob"});

    ann.main().CmdOnline->trigger();
    settle(hub);
    EXPECT_TRUE(ann.main().CmdOnline->isChecked());
    EXPECT_TRUE(ann.app().FrmStuff().Online1->isChecked());
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "bob=1"}));
    EXPECT_EQ(clearTexts(hub), (QStringList{"quit://ann", "join://ann:0"}));
}

TEST_F(Subnet, AnOfflineCopyDoesNotAnswerProbes)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    ann.main().CmdOnline->trigger();
    settle(hub);
    // Cleaning up empties bob's list and probes the subnet, so the list afterwards holds those who
    // answered. ann is missing altogether, not shown as offline, which proves that she stayed
    // silent.
    bob.main().CmdClean->trigger();
    settle(hub);
    EXPECT_EQ(bob.peers(), QStringList{"bob=1"});
}

TEST_F(Subnet, AwayHidesTheOnlineItemsAndAnswersProbesAsAway)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    hub.clearTraffic();

    ann.main().Away1->trigger();
    settle(hub);
    EXPECT_TRUE(ann.main().Away1->isChecked());
    EXPECT_TRUE(ann.app().core().ncq1->UserAway());
    // While away, both "Online" items are hidden, in the main window and in the tray menu; they
    // return when the away state ends.
    EXPECT_FALSE(ann.main().CmdOnline->isVisible());
    EXPECT_FALSE(ann.app().FrmStuff().Online1->isVisible());
    EXPECT_EQ(bob.peers(), (QStringList{"ann=2", "bob=1"}));

    // Rebuilds bob's list from the answers, so the 2 afterwards comes from ann's reply to the
    // probe and not from her earlier announcement.
    bob.main().CmdClean->trigger();
    settle(hub);
    EXPECT_EQ(bob.peers(), (QStringList{"ann=2", "bob=1"}));

    // The tray's "Away" asks the main window, which ends the away state.
    ann.app().FrmStuff().Away1->trigger();
    settle(hub);
    EXPECT_FALSE(ann.main().Away1->isChecked());
    EXPECT_FALSE(ann.app().core().ncq1->UserAway());
    EXPECT_TRUE(ann.main().CmdOnline->isVisible());
    EXPECT_TRUE(ann.app().FrmStuff().Online1->isVisible());
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "bob=1"}));
    // Going away, answering the probe as away, coming back.
    EXPECT_EQ(clearTexts(hub).filter(QStringLiteral("join://ann")),
              (QStringList{"join://ann:1", "join://ann:1", "join://ann:0"}));
}

TEST_F(Subnet, AwayEnteredWhileOfflineAnnouncesItButOnlineStaysUnmarked)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    ann.main().CmdOnline->trigger(); // offline
    settle(hub);
    hub.clearTraffic();
    // Two triggers in a row enter and leave the away state. Both are announced even though the
    // copy is offline, and leaving does not mark "Online" again.
    ann.main().Away1->trigger();
    ann.main().Away1->trigger();
    settle(hub);
    EXPECT_EQ(clearTexts(hub), (QStringList{"join://ann:1", "join://ann:0"}));
    EXPECT_FALSE(ann.main().CmdOnline->isChecked());
    EXPECT_TRUE(ann.main().CmdOnline->isVisible());
}

TEST_F(Subnet, TheTrayMenusOnlineTogglesTheMainWindowsOnline)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    hub.clearTraffic();
    // A single quit in the traffic shows that the two items follow one another without toggling
    // the state a second time.
    ann.app().FrmStuff().Online1->trigger();
    settle(hub);
    EXPECT_FALSE(ann.main().CmdOnline->isChecked());
    EXPECT_FALSE(ann.app().FrmStuff().Online1->isChecked());
    EXPECT_EQ(clearTexts(hub), QStringList{"quit://ann"});
}

TEST_F(Subnet, KillEndsOnlyTheCopyWithExactlyThatNickname)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // Shown first, so that finding the window hidden afterwards means that the kill hid it.
    ann.main().show();
    hub.clearTraffic();

    // Nicknames are compared with their letter case here: "ANN" neither ends ann's copy nor opens
    // a box.
    inject(QStringLiteral("kill://ANN"));
    EXPECT_FALSE(ann.finished);
    EXPECT_TRUE(ann.dialogs.boxes.isEmpty());

    inject(QStringLiteral("kill://ann"));
    EXPECT_TRUE(ann.finished);
    EXPECT_FALSE(ann.main().isVisible());
    EXPECT_EQ(ann.dialogs.messages(),
              QStringList{"Killed: You have been terminated from the network."});
    // One quit before the box, a second one as the window closes.
    EXPECT_EQ(clearTexts(hub),
              (QStringList{"kill://ANN", "kill://ann", "quit://ann", "quit://ann"}));
}

TEST_F(Subnet, AFloodOfKillsOpensOneBoxAndEndsTheCopyOnce)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    hub.clearTraffic();
    // More kills arrive while the box waits for the user.
    ann.dialogs.whileOpen = [&](const ScriptedDialogs::Box&) {
        for (int i = 0; i < 20; ++i)
            hub.inject(wire::toDatagram(QStringLiteral("kill://ann")));
        settle(hub);
    };
    inject(QStringLiteral("kill://ann"));
    EXPECT_TRUE(ann.finished);
    EXPECT_EQ(ann.dialogs.messages(),
              QStringList{"Killed: You have been terminated from the network."});
    // The same two quits as for a single kill: the twenty that came in during the box added none.
    EXPECT_EQ(clearTexts(hub).count(QStringLiteral("quit://ann")), 2);
}

TEST_F(Subnet, ExitSendsAQuitEvenWhileOffline)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    ann.main().CmdOnline->trigger();
    settle(hub);
    hub.clearTraffic();
    ann.main().Exit1->trigger();
    EXPECT_TRUE(ann.finished);
    // The quit for going offline was cleared from the traffic, so this one was sent by the exit
    // itself.
    EXPECT_EQ(clearTexts(hub), QStringList{"quit://ann"});
}

TEST_F(Subnet, AnAwayAnnouncementForTheOwnNicknameMakesTheCopyAnswerAsAway)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);

    inject(QStringLiteral("saway://Ann")); // not the exact nickname: the flag stays
    EXPECT_FALSE(ann.app().core().ncq1->UserAway());

    inject(QStringLiteral("saway://ann"));
    EXPECT_TRUE(ann.app().core().ncq1->UserAway());
    // The announcement sets the flag and leaves the menus alone: "Online" stays marked and visible
    // and "Away" unmarked, though the copy now answers as away.
    EXPECT_TRUE(ann.main().CmdOnline->isChecked());
    EXPECT_TRUE(ann.main().CmdOnline->isVisible());
    EXPECT_FALSE(ann.main().Away1->isChecked());

    hub.clearTraffic();
    bob.main().CmdClean->trigger();
    settle(hub);
    // Searched for and not compared as a whole, since bob's probe and his own join are in the
    // traffic too.
    EXPECT_TRUE(clearTexts(hub).contains(QStringLiteral("join://ann:1")));
    EXPECT_EQ(bob.peers(), (QStringList{"ann=2", "bob=1"}));
}

TEST_F(Subnet, ANicknameChangeRenamesListAndQueryEntries)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Two queries that differ in letter case alone. The rename from "bob" to "eve" must touch the
    // exact match and leave "Bob" as it is.
    ann.app().core().conversations().queries().add(QStringLiteral("bob"));
    ann.app().core().conversations().queries().add(QStringLiteral("Bob"));

    // A change takes both calls: SendNick tells the subnet, and SetUserNick changes the copy's own
    // nickname. bob's status bar is checked for the second, ann's lists for the first.
    bob.app().core().ncq1->SendNick(QStringLiteral("eve"));
    bob.app().core().ncq1->SetUserNick(QStringLiteral("eve"));
    settle(hub);
    EXPECT_EQ(ann.peers(), (QStringList{"ann=1", "eve=1"}));
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "eve=1"}));
    EXPECT_EQ(TestUser::entries(ann.main().LstChats), (QStringList{"Bob", "eve"}));
    EXPECT_EQ(bob.main().statusPanelText(1), "eve");
    // Another user's change must not reach ann's own panel.
    EXPECT_EQ(ann.main().statusPanelText(1), "ann");
    EXPECT_EQ(TestUser::entries(ann.app().FrmPublic().lstusers), (QStringList{"ann", "eve"}));
}

TEST_F(Subnet, CleanUpEmptiesTheListPausesDisabledAndRefills)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Both marked offline here, though both still answer probes.
    inject(QStringLiteral("quit://bob"));
    inject(QStringLiteral("quit://ann"));
    ASSERT_TRUE(TestUser::entries(ann.app().FrmPublic().lstusers).isEmpty());

    bool disabledDuringPause = false;
    // A value no list can have, so the check below fails if the hook did not run.
    int itemsDuringPause = -1;
    // Pauses from the start are dropped, so that the clean-up's own 500 ms is the one entry left.
    ann.clock.pauses.clear();
    // Runs in the middle of the clean-up, between the emptying and the refilling. Once trigger()
    // returns the item is enabled again, so the disabled state can be seen only from here.
    ann.clock.duringPause = [&](int) {
        disabledDuringPause = !ann.main().CmdClean->isEnabled();
        itemsDuringPause = ann.app().core().peers().count();
    };
    ann.main().CmdClean->trigger();
    EXPECT_EQ(ann.clock.pauses, QList<int>{500});
    EXPECT_TRUE(disabledDuringPause);
    EXPECT_EQ(itemsDuringPause, 0);
    EXPECT_TRUE(ann.main().CmdClean->isEnabled());
    // The count keeps its old value until an item is inserted again.
    EXPECT_EQ(ann.main().statusPanelText(0), "2 Computers");
    settle(hub);
    // Both were offline before and are online now: clean-up forgets the old states and takes them
    // anew from the answers.
    EXPECT_EQ(ann.peers(), (QStringList{"ann=1", "bob=1"}));
    EXPECT_EQ(ann.main().statusPanelText(0), "2 Computers");
    EXPECT_EQ(TestUser::entries(ann.app().FrmPublic().lstusers), (QStringList{"ann", "bob"}));
}

TEST_F(Subnet, CleanUpAloneLeavesTheOwnItemAndTheOldCount)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // bob and cid exist only as injected joins, with no copy behind them to answer a probe, so
    // they cannot come back after a clean-up.
    inject(QStringLiteral("join://bob:0"));
    inject(QStringLiteral("join://cid:0"));
    ann.main().CmdClean->trigger();
    // Right after the clean-up the board still lists all three, although the peer list was
    // emptied; it catches up when ann's own answer arrives.
    EXPECT_EQ(TestUser::entries(ann.app().FrmPublic().lstusers),
              (QStringList{"ann", "bob", "cid"}));
    settle(hub);
    EXPECT_EQ(ann.peers(), QStringList{"ann=1"});
    EXPECT_EQ(ann.main().statusPanelText(0), "1 Computer");
    EXPECT_EQ(TestUser::entries(ann.app().FrmPublic().lstusers), QStringList{"ann"});
}

TEST_F(Subnet, TheListSortsCaptionsIgnoringCaseAndTheBoardListKeepsThemWhole)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // Joined in an order that is not the sorted one and with mixed case. The comma in "Al, the
    // 2nd" would split a caption wherever names were passed on as comma-separated text.
    for (const char* nick : {"Zoe", "bob", "Al, the 2nd", "carl"})
        inject(QStringLiteral("join://") + QString::fromLatin1(nick) + QStringLiteral(":0"));
    EXPECT_EQ(ann.peers(), (QStringList{"Al, the 2nd=1", "ann=1", "bob=1", "carl=1", "Zoe=1"}));
    EXPECT_EQ(TestUser::entries(ann.app().FrmPublic().lstusers),
              (QStringList{"Al, the 2nd", "ann", "bob", "carl", "Zoe"}));
    EXPECT_EQ(ann.main().statusPanelText(0), "5 Computers");
}

// The four peers sort as ann, bob, cid, dan, which is the order of the expected rows. ann is made
// away on purpose: being the own item wins over the state, so she is white and bold, where dan,
// also away, is black.
TEST_F(Subnet, ItemsAreDrawnByStateAndTheOwnOneInWhiteBold)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    inject(QStringLiteral("join://bob:0"));
    inject(QStringLiteral("join://cid:0"));
    inject(QStringLiteral("quit://cid"));
    inject(QStringLiteral("join://dan:1"));
    ann.app().core().ncq1->SetAway(true);
    settle(hub);

    struct Expected {
        QColor color;
        bool bold;
    };
    const Expected expected[] = {
        {Qt::white, true},          // ann, own, away
        {QColor(0, 255, 0), false}, // bob, online
        {Qt::black, false},         // cid, offline
        {Qt::black, false},         // dan, away
    };
    // Stops here if a peer is missing, since the rows would then no longer match the table.
    ASSERT_EQ(ann.app().core().peers().count(), 4);
    for (int i = 0; i < 4; ++i) {
        QColor color = Qt::black;
        QFont font = ann.main().LstNetwork->font();
        // Colour and font are passed in with starting values and changed in place. Each row starts
        // from black and the list's own font, so that nothing carries over from the row before.
        ann.main().LstNetworkCustomDrawItem(i, color, font);
        EXPECT_EQ(color, expected[i].color) << i;
        EXPECT_EQ(font.bold(), expected[i].bold) << i;
    }
}

namespace {

/// The item at the row as the list draws it in the room the list gives it,
/// and as it would draw it with all the room it wants: the same picture
/// unless the list cut the caption.
struct ItemPictures {
    QImage inItsRoom;
    QImage withRoomToSpare;
};

ItemPictures itemPictures(PeerListView& list, int row)
{
    const QModelIndex index = list.model()->index(row, 0);
    // The rectangle the list gives the item in its current style; its width is what decides
    // whether the caption is cut.
    const QRect room = list.visualRect(index);
    const auto draw = [&](int width) {
        // Three times the room wide for both drawings, whatever width the item gets, so that the
        // two images have the same size and can be compared pixel by pixel.
        QImage image(room.width() * 3, room.height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        // A focus frame would follow the item's width and make the two pictures differ without any
        // cut.
        option.state &= ~QStyle::State_HasFocus;
        option.font = list.font();
        option.fontMetrics = list.fontMetrics();
        option.decorationSize = list.iconSize();
        // The single difference between the two drawings. If the caption fits the narrow width,
        // both come out the same; if not, the narrow one is shortened and the comparison fails.
        option.rect = QRect(0, 0, width, room.height());
        list.itemDelegate()->paint(&painter, option, index);
        return image;
    };
    return {draw(room.width()), draw(room.width() * 3)};
}

} // namespace

TEST_F(Subnet, TheOwnNicknameIsShownWholeInThePeerListAndTheStatusBar)
{
    // Up to twelve characters, the most a user can type, wide letters too;
    // alone and among others, in both styles of the list.
    const char* nicknames[] = {"alpha", "charlie", "Wolfgang_Ama", "MMMMMMMMMMMM", "WWWWWWWWWWWW"};
    for (const char* nickname : nicknames) {
        // With the two styles this makes four rounds for each nickname, twenty in all.
        for (const bool alone : {true, false}) {
            for (const bool listStyle : {true, false}) {
                SCOPED_TRACE(std::string(nickname) + (alone ? " alone" : " among others") +
                             (listStyle ? ", list style" : ", small icons"));
                // A new hub for each round, in place of the fixture's, so that no peers of an
                // earlier round are listed and "alone" really is alone.
                LoopbackHub subnet;
                TestUser user(subnet, QString::fromUtf8(nickname));
                if (!alone) {
                    for (const char* other : {"a", "bo", "zed"})
                        subnet.inject(wire::toDatagram(QStringLiteral("join://") +
                                                       QString::fromUtf8(other) +
                                                       QStringLiteral(":0")));
                }
                settle(subnet);
                // The checkbox works in reverse: unchecked is the list style, checked the small
                // icons.
                user.app().FrmOptions().chklist->setChecked(!listStyle);
                user.main().show();
                // Settled after showing, so that the list has laid out its items before they are
                // measured.
                settle(subnet);
                PeerListView& list = *user.main().LstNetwork;
                const PeerDirectory& peers = user.app().core().peers();
                // The own row depends on who else is there: "charlie" is row 0 alone, but row 2
                // after "a" and "bo". If the nickname is not found, the search ends at count() and
                // the assertion stops the round.
                int ownRow = 0;
                while (ownRow < peers.count() && peers.nickAt(ownRow) != nickname)
                    ++ownRow;
                ASSERT_LT(ownRow, peers.count());
                const ItemPictures own = itemPictures(list, ownRow);
                EXPECT_EQ(own.inItsRoom, own.withRoomToSpare) << "the own nickname is cut";

                auto* panel = user.find<QLabel>(QStringLiteral("StatCompPanel1"));
                ASSERT_NE(panel, nullptr);
                // The contents rectangle already excludes the frame and margins, so the text's
                // width alone is compared with it.
                EXPECT_GE(panel->contentsRect().width(),
                          QFontMetrics(panel->font()).horizontalAdvance(panel->text()));
            }
        }
    }
}

TEST_F(Subnet, ThePeerMenuSendsToTheFocusedItemAndAsksTheSelectedOne)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    TFrmStuff& stuff = ann.app().FrmStuff();
    QItemSelectionModel* list = ann.main().LstNetwork->selectionModel();
    const QAbstractItemModel& peers = ann.app().core().peers();
    hub.clearTraffic();

    // Nothing focused or selected: nothing goes out.
    ann.dialogs.inputAnswers.enqueue(QStringLiteral("hello"));
    // The box opens even without a focused item and takes the queued "hello", which then goes
    // nowhere. Asking for the web address opens no box, so exactly one is recorded.
    stuff.SendMessage1->trigger();
    stuff.gotoshares1->trigger();
    EXPECT_TRUE(hub.traffic().isEmpty());
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].caption, "Send a private message!");
    EXPECT_EQ(ann.dialogs.boxes[0].text, "Message:");

    // Focus on bob, selection on ann: the message goes to bob, the web
    // address request to ann.
    list->setCurrentIndex(peers.index(1, 0), QItemSelectionModel::NoUpdate);
    list->select(peers.index(0, 0), QItemSelectionModel::Select);
    // Three answers for the three triggers below, taken in this order: a text, an empty text and a
    // cancelled box. Just the first leads to a datagram.
    ann.dialogs.inputAnswers.enqueue(QStringLiteral("hi: there"));
    ann.dialogs.inputAnswers.enqueue(QStringLiteral(""));
    ann.dialogs.inputAnswers.enqueue(std::nullopt);
    stuff.SendMessage1->trigger();
    stuff.SendMessage1->trigger(); // empty text
    stuff.SendMessage1->trigger(); // cancelled
    stuff.gotoshares1->trigger();
    // The colon inside "hi: there" is sent as typed. The second datagram names the selected ann
    // and not the focused bob.
    EXPECT_EQ(clearTexts(hub), (QStringList{"privmsg://ann+bob:hi: there", "http://ann:ann"}));
}

TEST_F(Subnet, MinimizeFromThePeerMenuHidesTheMainWindow)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    ASSERT_TRUE(ann.main().isVisible());
    // Hides the window instead of minimizing it, so restore() has to show it again; the last check
    // makes sure that it does not come back minimized.
    ann.app().FrmStuff().Minimize1->trigger();
    EXPECT_FALSE(ann.main().isVisible());
    ann.app().restore();
    EXPECT_TRUE(ann.main().isVisible());
    EXPECT_FALSE(ann.main().isMinimized());
}

TEST_F(Subnet, TheMenusHoldEveryItemWithItsCaptionAndPicture)
{
    TestUser ann(hub, QStringLiteral("ann"));
    struct Item {
        const char* name;
        const char* caption;
        int picture; // index in ImageList2, -1 for none
    };
    const Item items[] = {
        {"Standard1", "S&tandard", -1},
        {"Options2", "&Options", -1},
        {"Options1", "Options", 4},
        {"CmdClean", "Clean up list", 2},
        {"Minimize1", "Minimize", 3},
        {"Exit1", "Exit", -1},
        {"Status1", "&Status", -1},
        {"view1", "&View", -1},
        {"CmdChatPublic", "Public", 1},
        {"Computers1", "Computers", -1},
        {"PrivateChats1", "Private Chats", -1},
        {"CmdOnline", "Online", 0},
        {"Away1", "Away", -1},
    };
    for (const Item& item : items) {
        // Found by object name, so renaming an action breaks this lookup even if its caption stays
        // the same.
        auto* action = ann.main().findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.caption) << item.name;
        // Compares whether there is a picture at all: an index below 0 must go with a null icon,
        // any other with one that is set.
        EXPECT_EQ(action->icon().isNull(), item.picture < 0) << item.name;
    }
    EXPECT_TRUE(ann.main().CmdOnline->isChecked());
    EXPECT_FALSE(ann.main().Away1->isChecked());
    // The tray menu shows the state as the main window's menu does.
    EXPECT_TRUE(ann.app().FrmStuff().Online1->isChecked());
    EXPECT_EQ(ann.app().FrmStuff().ImgNcq.count(), 4);
    EXPECT_EQ(ann.app().FrmStuff().ImageList2.count(), 5);

    // The page shown is the second one first, because the window may already be on "Computers" and
    // a switch to it would then prove nothing.
    ann.main().PrivateChats1->trigger();
    EXPECT_EQ(ann.main().PageControl1->currentWidget(), ann.main().TabSheet3);
    ann.main().Computers1->trigger();
    EXPECT_EQ(ann.main().PageControl1->currentWidget(), ann.main().TabSheet1);
    EXPECT_EQ(ann.main().PageControl1->tabText(0), "Computers");
    EXPECT_EQ(ann.main().PageControl1->tabText(1), "Queries");

    // The same item shows the board and, triggered again, hides it.
    ann.main().CmdChatPublic->trigger();
    EXPECT_TRUE(ann.app().FrmPublic().isVisible());
    ann.main().CmdChatPublic->trigger();
    EXPECT_FALSE(ann.app().FrmPublic().isVisible());
}

TEST_F(Subnet, ASecondCopyOnTheSameHostSaysSoAndTheFirstKeepsAnswering)
{
    // Both copies get the same names, as two copies started on one computer would. The first to
    // start keeps receiving, and the second reports the error.
    TestUser first(hub, QStringLiteral("alpha"), QStringLiteral("alpha"));
    TestUser second(hub, QStringLiteral("alpha"), QStringLiteral("alpha"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    EXPECT_EQ(
        second.dialogs.messages(),
        QStringList{"error initializing.: Error!\n\ronly one instance of Tolvex is allowed!"});
    EXPECT_TRUE(first.dialogs.boxes.isEmpty());
    // bob asks again after the second copy has failed, so "alpha=1" shows that the first one still
    // answers.
    bob.main().CmdClean->trigger();
    settle(hub);
    EXPECT_EQ(bob.peers(), (QStringList{"alpha=1", "bob=1"}));
    EXPECT_TRUE(second.peers().isEmpty()); // it hears nothing

    // Closing the copy that cannot receive leaves the user online.
    hub.clearTraffic();
    second.main().Exit1->trigger();
    settle(hub);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(clearTexts(hub), QStringList{});
    EXPECT_EQ(bob.peers(), (QStringList{"alpha=1", "bob=1"}));
}

namespace {

/// The tray's picture for a state; no two states share one.
QImage trayPicture(PeerState state)
{
    // Indexed by the state's number, so the order must follow PeerState: 0 offline, 1 online, 2
    // away. A state beyond these three would read past the end.
    const char* names[] = {"offline", "online", "away"};
    return QIcon(QStringLiteral(":/pictures/tray-%1.png").arg(QLatin1String(names[state])))
        .pixmap(32)
        .toImage();
}

} // namespace

// The first three checks compare each pair. A picture that failed to load would still differ from
// the others, so the offline one is also checked for being there.
TEST(TrayPictures, EveryStateHasItsOwn)
{
    EXPECT_NE(trayPicture(StateOnline), trayPicture(StateAway));
    EXPECT_NE(trayPicture(StateOnline), trayPicture(StateOffline));
    EXPECT_NE(trayPicture(StateAway), trayPicture(StateOffline));
    EXPECT_FALSE(trayPicture(StateOffline).isNull());
}

TEST_F(Subnet, TheOwnStateShowsAtAGlanceInTheStatusBarAndTheTrayMenu)
{
    // "shown" is the state the status bar and the tray must display, which need not follow from
    // the "Online" item alone.
    struct StateCase {
        const char* what;
        /// Clicks of "Online" and "Away" of the main window, in order.
        QStringList clicks;
        PeerState shown;
        QString tip;
    };
    // The states are reached by clicks, so going there and coming back are both covered. "Away"
    // clicked while offline displays as away, and a second "Online" or "Away" returns to online.
    const StateCase cases[] = {
        {"at start", {}, StateOnline, "You are online"},
        {"offline", {"Online"}, StateOffline, "You are offline"},
        {"away", {"Away"}, StateAway, "You are away"},
        {"back from away", {"Away", "Away"}, StateOnline, "You are online"},
        {"away while offline", {"Online", "Away"}, StateAway, "You are away"},
        {"back online", {"Online", "Online"}, StateOnline, "You are online"},
    };
    for (const StateCase& state : cases) {
        SCOPED_TRACE(state.what);
        // A new copy for each case, so that the clicks start from online every time. It ends with
        // the round and leaves the nickname free on the shared hub for the next.
        TestUser ann(hub, QStringLiteral("ann"));
        settle(hub);
        for (const QString& click : state.clicks)
            (click == "Online" ? ann.main().CmdOnline : ann.main().Away1)->trigger();
        settle(hub);

        const auto* picture = ann.main().findChild<QLabel*>(QStringLiteral("StatCompOwnState"));
        ASSERT_NE(picture, nullptr);
        const TFrmStuff& stuff = ann.app().FrmStuff();
        // Rendered at the size of the label's own picture, because images of different sizes are
        // never equal.
        const QPixmap expected = stuff.ImgNcq.icon(state.shown).pixmap(picture->pixmap().size());
        EXPECT_EQ(picture->pixmap().toImage(), expected.toImage());
        EXPECT_EQ(picture->toolTip(), state.tip);
        // Beside the nickname, whole in the bar.
        EXPECT_TRUE(picture->isVisibleTo(&ann.main()));
        // The picture must end to the left of where the nickname's panel begins, so the two do not
        // overlap.
        EXPECT_LT(picture->geometry().right(),
                  ann.main().findChild<QLabel*>(QStringLiteral("StatCompPanel1"))->x());

        // The tray icon's picture is the state's, in the notification area
        // at once; its hint stays the program's name.
        const FakeTrayShell& tray = *ann.trayShell;
        // Asserted before its picture is read, since an icon that is not in the notification area
        // has nothing to compare.
        ASSERT_TRUE(tray.present);
        EXPECT_EQ(tray.shown.icon.pixmap(32).toImage(), trayPicture(state.shown))
            << "the tray icon does not show the own state";
        EXPECT_EQ(tray.shown.tip, "Tolvex!");

        // The tray menu marks what the main window's menu marks.
        EXPECT_EQ(stuff.Online1->isChecked(), ann.main().CmdOnline->isChecked());
        EXPECT_EQ(stuff.Away1->isChecked(), ann.main().Away1->isChecked());
        // "Away" is marked exactly when the away state is displayed. The same does not hold for
        // "Online", which is unmarked in the case of away while offline.
        EXPECT_EQ(stuff.Away1->isChecked(), state.shown == StateAway);
    }
}
