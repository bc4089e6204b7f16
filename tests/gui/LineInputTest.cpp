// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationDriving.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "LoopbackHub.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "gui/Looks.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// ann and bob on one subnet, ann's conversation window with bob open.
class Typing : public ::testing::Test {
protected:
    // The first settle lets the two copies learn of each other, so that bob stands in ann's list
    // before the double click looks for him. The traffic is cleared last, so that clearTexts(hub)
    // in a test holds just what that test's own lines caused.
    void SetUp() override
    {
        settle(hub);
        doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
        // Asserted rather than expected, because first() on an empty list is undefined.
        ASSERT_EQ(ann.main().ChatWindows().size(), 1);
        chat = ann.main().ChatWindows().first();
        board = &ann.app().FrmPublic();
        hub.clearTraffic();
    }

    /// Types a line into ann's conversation window and lets the subnet carry it.
    void typeChat(const QString& line)
    {
        TestUser::typeLine(chat->txtsend, line);
        settle(hub);
    }
    // The board's counterpart of typeChat. The settle matters for the sender too: the board shows
    // an own line when its broadcast comes back, so reading the transcript earlier would miss it.
    void typeBoard(const QString& line)
    {
        TestUser::typeLine(board->txtsend, line);
        settle(hub);
    }

    // One action serves both windows: a halt in the conversation and a halt on the board each
    // disable it, which is why both flood suites check it.
    QAction* sendMessage() { return ann.app().FrmStuff().SendMessage1; }
    // Looked up by object name, which gives null when the window has no such child. The board's
    // timer below is a different object, whose name is one letter shorter.
    QTimer* floodTimer() { return chat->findChild<QTimer*>(QStringLiteral("FloodTimer")); }
    QTimer* floodTime() { return board->findChild<QTimer*>(QStringLiteral("FloodTime")); }

    // Declared before the users because members are built in this order and destroyed in reverse:
    // both users hold on to the hub and must be gone before it is.
    LoopbackHub hub;
    TestUser ann{hub, QStringLiteral("ann")};
    TestUser bob{hub, QStringLiteral("bob")};
    // Not owned here. Closing the window merely hides it, so the pointer stays good across
    // close().
    TFrmChat* chat = nullptr;
    TFrmPublic* board = nullptr;
};

// The three lines ann's window shows in place of the line it holds back. They follow the lines
// already sent, so four "a" and a held-back fifth make a transcript of seven lines.
const QStringList ChatStop{"*** REPEAT FLOOD PROTECTION ***", "*** THAT WAS NOT TO SMART, WAS IT?",
                           "*** Halted 30 Seconds"};
// Differs from ChatStop in the last line alone; the halt it announces is the 120000 ms of the
// board's timer, against 30000 ms in a conversation.
const QStringList BoardStop{"*** REPEAT FLOOD PROTECTION ***", "*** THAT WAS NOT TO SMART, WAS IT?",
                            "*** Halted for 2 minutes."};

// Builds both what is typed and what is expected, joined with + or <<: repeated("a", 4) + ChatStop
// is four lines and then the notice.
QStringList repeated(const QString& text, int times)
{
    QStringList result;
    for (int i = 0; i < times; ++i)
        result << text;
    return result;
}

} // namespace

TEST_F(Typing, ALineReachesThePartnersHiddenWindowAndTheDesktopSaysSo)
{
    typeChat(QStringLiteral("hello bob"));

    EXPECT_EQ(transcript(chat), QStringList{"<ann> hello bob"});
    EXPECT_EQ(chat->txtsend->text(), "");
    EXPECT_EQ(clearTexts(hub), QStringList{"privmsg://ann+bob:hello bob"});
    // The window is made for the incoming line but not shown, so the notification further down is
    // what tells bob about it.
    EXPECT_EQ(windows(bob), QStringList{"ann:hidden"});
    EXPECT_EQ(transcript(bob.main().ChatWindows().first()), QStringList{"<ann> hello bob"});
    // ann reads 3 here instead of the 1 of a peer that is simply online, because a line from her
    // waits in a window bob has not opened.
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"}));
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"ann"});
    EXPECT_EQ(bob.notifier.notifications, QStringList{"ann: hello bob"});

    // The line's partner answers from the window the double click shows.
    bob.main().PrivateChats1Click();
    doubleClickEntry(bob.main().LstChats, QStringLiteral("ann"));
    TFrmChat* bobsChat = bob.main().ChatWindows().first();
    ASSERT_TRUE(bobsChat->isVisible());
    TestUser::typeLine(bobsChat->txtsend, QStringLiteral("hi ann"));
    settle(hub);
    EXPECT_EQ(transcript(chat), (QStringList{"<ann> hello bob", "<bob> hi ann"}));
    EXPECT_EQ(transcript(bobsChat), (QStringList{"<ann> hello bob", "<bob> hi ann"}));
    EXPECT_EQ(ann.notifier.notifications, QStringList{}) << "ann's window is shown";
    // Still the one from ann's first line: bob's own answer from his open window adds nothing.
    EXPECT_EQ(bob.notifier.notifications.size(), 1);

    // Closed again, the next line is news once more.
    bobsChat->close();
    typeChat(QStringLiteral("still there?"));
    EXPECT_EQ(bob.notifier.notifications, (QStringList{"ann: hello bob", "ann: still there?"}));
}

struct FloodCase {
    // Also becomes the last part of the test's name, so it must be unique within its suite and
    // made of letters and digits.
    const char* name;
    QStringList typed;
    QStringList sent;  ///< texts that reached bob
    QStringList shown; ///< ann's transcript afterwards
    // Stands for three facts that change together: the input line is disabled, SendMessage1 is
    // disabled and the window's timer runs.
    bool halted;
};

// Found by googletest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const FloodCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class ChatFlood : public Typing, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(ChatFlood, HoldsBackTheFifthIdenticalLineInARow)
{
    for (const QString& line : GetParam().typed)
        typeChat(line);

    QStringList sent;
    for (const QString& text : clearTexts(hub))
        sent << text.section(u':', 2); // what follows "privmsg://ann+bob:"
    EXPECT_EQ(sent, GetParam().sent);
    EXPECT_EQ(transcript(chat), GetParam().shown);
    EXPECT_EQ(!chat->txtsend->isEnabled(), GetParam().halted);
    EXPECT_EQ(!sendMessage()->isEnabled(), GetParam().halted);
    EXPECT_EQ(floodTimer()->isActive(), GetParam().halted);
    EXPECT_EQ(chat->txtsend->text(), "");
}

// Lines are compared with their letter case, so "hello" after four "Hello" is a new line. A
// command ends a run: "a", "a", "/clear" and five more "a" send 2 + 4 = 6, while the transcript,
// emptied by "/clear", shows the last four and the notice. Empty lines do not end a run: "a", "a",
// "", "a", "", "a", "a" counts as five in a row. "/Clear" works in any case, but with a blank in
// front it is sent as text.
INSTANTIATE_TEST_SUITE_P(
    LineInput, ChatFlood,
    ::testing::Values(
        FloodCase{"FifthInARow", repeated("a", 5), repeated("a", 4),
                  repeated("<ann> a", 4) + ChatStop, true},
        FloodCase{"LetterCaseCounts", repeated("Hello", 4) << "hello",
                  repeated("Hello", 4) << "hello", repeated("<ann> Hello", 4) << "<ann> hello",
                  false},
        FloodCase{"CommandsBreakARun", QStringList{"a", "a", "/clear"} + repeated("a", 5),
                  repeated("a", 6), repeated("<ann> a", 4) + ChatStop, true},
        FloodCase{"ClearNeverStops", repeated("/clear", 6), {}, {}, false},
        FloodCase{"ClearInAnyCaseButNotAfterABlank", QStringList{"x", "/Clear", "y", " /clear"},
                  QStringList{"x", "y", " /clear"}, QStringList{"<ann> y", "<ann>  /clear"}, false},
        FloodCase{"EmptyLinesAreNotRecorded", QStringList{"a", "a", "", "a", "", "a", "a"},
                  repeated("a", 4), repeated("<ann> a", 4) + ChatStop, true},
        FloodCase{"MsgIsNeverHeldBack", repeated("/msg bob x", 6), repeated(" x", 6),
                  repeated("*bob* -> x", 6), false}),
    [](const ::testing::TestParamInfo<FloodCase>& tested) { return tested.param.name; });

TEST_F(Typing, AHaltEndsWithItsTimerAndTheSameLineIsHeldBackAgainAtOnce)
{
    for (int i = 0; i < 5; ++i)
        typeChat(QStringLiteral("spam"));
    ASSERT_FALSE(chat->txtsend->isEnabled());
    EXPECT_EQ(floodTimer()->interval(), 30000);
    EXPECT_TRUE(floodTimer()->isSingleShot());
    // The held-back fifth line is counted as well, and the count is not reset by the halt.
    EXPECT_EQ(chat->RecentCount(), 5);

    ASSERT_TRUE(runOut(floodTimer()));
    EXPECT_TRUE(chat->txtsend->isEnabled());
    EXPECT_TRUE(sendMessage()->isEnabled());

    hub.clearTraffic();
    // The record outlives the halt, so one more "spam" is enough to halt again, where the first
    // halt took five.
    typeChat(QStringLiteral("spam"));
    EXPECT_FALSE(chat->txtsend->isEnabled());
    EXPECT_EQ(clearTexts(hub), QStringList{});
    // Skipping the four "<ann> spam" lines leaves the two notices, one for each held-back line.
    EXPECT_EQ(transcript(chat).mid(4), ChatStop + ChatStop);
    ASSERT_TRUE(runOut(floodTimer()));

    // A different line ends the run, so it goes out at once.
    typeChat(QStringLiteral("sorry"));
    EXPECT_EQ(clearTexts(hub), QStringList{"privmsg://ann+bob:sorry"});
    EXPECT_TRUE(chat->txtsend->isEnabled());
}

struct MsgCase {
    const char* typed;
    const char* datagram; ///< the clear text that goes out
    const char* echo;     ///< the line in the typing window
};

void PrintTo(const MsgCase& tested, std::ostream* out)
{
    *out << tested.typed;
}

class MsgLine : public Typing, public ::testing::WithParamInterface<MsgCase> {};

// The same line is tried in the conversation and on the board, and both must give the same
// datagram and echo. On the board too the text goes out as a private message and not as a
// broadcast.
TEST_P(MsgLine, SendsTheTextAfterTheNicknameAndEchoesItInTheTypingWindow)
{
    typeChat(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(clearTexts(hub), QStringList{QString::fromUtf8(GetParam().datagram)});
    EXPECT_EQ(transcript(chat), QStringList{QString::fromUtf8(GetParam().echo)});

    // Without this the board's check would also see the conversation's datagram.
    hub.clearTraffic();
    typeBoard(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(clearTexts(hub), QStringList{QString::fromUtf8(GetParam().datagram)});
    EXPECT_EQ(transcript(board->txtpublic), QStringList{QString::fromUtf8(GetParam().echo)});
}

// The five characters "/msg" and the one after it are dropped, whatever that one is, so "/msgxbob
// hi" works. The nickname ends before the next blank, and the text keeps that blank: "/msg bob hi"
// gives "bob" and " hi", echoed as "*bob* ->" plus " hi". With no further blank, as in "/msg bob",
// the nickname is empty and "bob" is the text. A colon or plus in the text is left alone.
INSTANTIATE_TEST_SUITE_P(
    LineInput, MsgLine,
    ::testing::Values(MsgCase{"/msg bob see you", "privmsg://ann+bob: see you", "*bob* -> see you"},
                      MsgCase{"/MSG bob hi", "privmsg://ann+bob: hi", "*bob* -> hi"},
                      MsgCase{"/msgxbob hi", "privmsg://ann+bob: hi", "*bob* -> hi"},
                      MsgCase{"/msg bob", "privmsg://ann+:bob", "** ->bob"},
                      MsgCase{"/msg", "privmsg://ann+:", "** ->"},
                      MsgCase{"/msg cid a:b+c", "privmsg://ann+cid: a:b+c", "*cid* -> a:b+c"}),
    tolvex::test::NamedBy<&MsgCase::typed>());

TEST_F(Typing, AMsgReachesItsAddresseeWithTheLeadingBlank)
{
    typeChat(QStringLiteral("/msg bob psst"));
    ASSERT_EQ(windows(bob), QStringList{"ann:hidden"});
    // Two blanks: one belongs to the transcript's "<ann> " and one was carried in the text.
    EXPECT_EQ(transcript(bob.main().ChatWindows().first()), QStringList{"<ann>  psst"});
}

TEST_F(Typing, SlashFontAsksTheSharedFontDialog)
{
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(15);
    // Queued before the line is typed, because the dialog takes its answer while the command runs.
    ann.dialogs.fontAnswers.enqueue(chosen);
    typeChat(QStringLiteral("/FONT"));
    EXPECT_EQ(chat->txtinc->font().pixelSize(), 15);
    EXPECT_EQ(chat->txtsend->text(), "");
    EXPECT_EQ(clearTexts(hub), QStringList{});
}

TEST_F(Typing, TheBoardShowsAnOwnLineOnlyWhenItsBroadcastComesBack)
{
    // Typed directly and not through typeBoard, whose settle would carry the broadcast back before
    // the empty transcript could be seen.
    TestUser::typeLine(board->txtsend, QStringLiteral("hello all"));
    EXPECT_EQ(board->txtsend->text(), "");
    EXPECT_EQ(transcript(board->txtpublic), QStringList{});
    settle(hub);
    EXPECT_EQ(clearTexts(hub), QStringList{"public://ann:hello all"});
    EXPECT_EQ(transcript(board->txtpublic), QStringList{"<ann> hello all"});
    EXPECT_EQ(transcript(bob.app().FrmPublic().txtpublic), QStringList{"<ann> hello all"});

    // A lost broadcast leaves the line off every board, the sender's too.
    hub.setSendingAllowed(false);
    typeBoard(QStringLiteral("into the void"));
    EXPECT_EQ(transcript(board->txtpublic), QStringList{"<ann> hello all"});
}

class BoardFlood : public Typing, public ::testing::WithParamInterface<FloodCase> {};

// The board is stricter than a conversation: two equal lines go out and the third is held back.
TEST_P(BoardFlood, HoldsBackTheThirdIdenticalLineInARow)
{
    for (const QString& line : GetParam().typed)
        typeBoard(line);

    QStringList sent;
    for (const QString& text : clearTexts(hub))
        sent << text;
    EXPECT_EQ(sent, GetParam().sent);
    EXPECT_EQ(transcript(board->txtpublic), GetParam().shown);
    EXPECT_EQ(!board->txtsend->isEnabled(), GetParam().halted);
    EXPECT_EQ(!sendMessage()->isEnabled(), GetParam().halted);
    EXPECT_EQ(floodTime()->isActive(), GetParam().halted);
}

// Here "/msg" lines count towards a halt, unlike in a conversation, and "/clear" and "/font" are
// broadcast as ordinary text. Empty lines are again skipped: "x", "", "x", "", "x" is three in a
// row, so two go out and the third halts.
INSTANTIATE_TEST_SUITE_P(
    LineInput, BoardFlood,
    ::testing::Values(FloodCase{"ThirdInARow", repeated("x", 3), repeated("public://ann:x", 2),
                                repeated("<ann> x", 2) + BoardStop, true},
                      FloodCase{"LetterCaseCounts", QStringList{"x", "x", "X"},
                                QStringList{"public://ann:x", "public://ann:x", "public://ann:X"},
                                QStringList{"<ann> x", "<ann> x", "<ann> X"}, false},
                      FloodCase{"MsgLinesToo", repeated("/msg bob hi", 3),
                                repeated("privmsg://ann+bob: hi", 2),
                                repeated("*bob* -> hi", 2) + BoardStop, true},
                      FloodCase{"ClearAndFontMeanNothingHere", QStringList{"/clear", "/font"},
                                QStringList{"public://ann:/clear", "public://ann:/font"},
                                QStringList{"<ann> /clear", "<ann> /font"}, false},
                      FloodCase{"EmptyLinesAreNotRecorded", QStringList{"x", "", "x", "", "x"},
                                repeated("public://ann:x", 2), repeated("<ann> x", 2) + BoardStop,
                                true}),
    [](const ::testing::TestParamInfo<FloodCase>& tested) { return tested.param.name; });

TEST_F(Typing, TheBoardsStopForgetsTheLinesSoThreeMoreAreNeeded)
{
    for (int i = 0; i < 3; ++i)
        typeBoard(QStringLiteral("x"));
    ASSERT_FALSE(board->txtsend->isEnabled());
    EXPECT_EQ(floodTime()->interval(), 120000);
    EXPECT_TRUE(floodTime()->isSingleShot());
    // All three slots are blank again after the stop, whereas a conversation still counts its five
    // lines at this point.
    EXPECT_EQ(board->RecentLines(), (std::array<QString, 3>{}));

    ASSERT_TRUE(runOut(floodTime()));
    EXPECT_TRUE(board->txtsend->isEnabled());
    EXPECT_TRUE(sendMessage()->isEnabled());

    hub.clearTraffic();
    for (int i = 0; i < 3; ++i)
        typeBoard(QStringLiteral("x"));
    // Starting from nothing, two lines pass and the third halts again.
    EXPECT_EQ(clearTexts(hub), repeated("public://ann:x", 2));
    EXPECT_FALSE(board->txtsend->isEnabled());
}

TEST_F(Typing, TheFirstHaltToEndGivesBackSendMessageEvenWhileAnotherRuns)
{
    for (int i = 0; i < 5; ++i)
        typeChat(QStringLiteral("a"));
    // Five lines halt the conversation and three the board, so two halts now hold the one
    // SendMessage1 at once.
    for (int i = 0; i < 3; ++i)
        typeBoard(QStringLiteral("b"));
    ASSERT_FALSE(chat->txtsend->isEnabled());
    ASSERT_FALSE(board->txtsend->isEnabled());
    ASSERT_FALSE(sendMessage()->isEnabled());

    ASSERT_TRUE(runOut(floodTime()));
    // The end of either halt enables the shared action without regard to the other; the input
    // lines stay with their own windows.
    EXPECT_TRUE(sendMessage()->isEnabled());
    EXPECT_TRUE(board->txtsend->isEnabled());
    EXPECT_FALSE(chat->txtsend->isEnabled()) << "the conversation's halt runs on";
    EXPECT_TRUE(floodTimer()->isActive());
}

TEST_F(Typing, AHaltSurvivesHidingTheWindow)
{
    for (int i = 0; i < 5; ++i)
        typeChat(QStringLiteral("a"));
    chat->close();
    // The double click brings back the same window, with its transcript and its running halt,
    // rather than a new one.
    doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
    ASSERT_TRUE(chat->isVisible());
    EXPECT_FALSE(chat->txtsend->isEnabled());
    EXPECT_EQ(transcript(chat), repeated("<ann> a", 4) + ChatStop);
    ASSERT_TRUE(runOut(floodTimer()));
    EXPECT_TRUE(chat->txtsend->isEnabled());
}

TEST_F(Typing, AHaltedInputLineLooksClosedWhileItIs)
{
    // The colour a line shows in the middle of its empty area.
    const auto shownColour = [](QLineEdit* line) {
        // Grabbing renders the widget as it is now, so the disabled look is measured from the
        // pixels and not from a palette.
        return line->grab().toImage().pixelColor(line->width() / 2, line->height() / 2);
    };
    chat->show();
    const QColor open = shownColour(chat->txtsend);
    EXPECT_EQ(open, windowsColor(colors::MidSlate));
    for (int i = 0; i < 5; ++i)
        typeChat(QStringLiteral("a"));
    ASSERT_FALSE(chat->txtsend->isEnabled());
    const QColor halted = shownColour(chat->txtsend);
    EXPECT_NE(halted, open);
    EXPECT_GT(halted.lightness(), open.lightness()) << "greyed, paler than when open";
    ASSERT_TRUE(runOut(floodTimer()));
    // The end of the halt must restore the exact colour, not just a darker one.
    EXPECT_EQ(shownColour(chat->txtsend), open);
}
