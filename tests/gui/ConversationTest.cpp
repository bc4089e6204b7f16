// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversationDriving.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "LoopbackHub.h"
#include "core/HistoryRecorder.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "gui/Looks.h"
#include "gui/TranscriptView.h"
#include "history/HistoryReader.h"
#include "history/HistoryStore.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// Runs conversations between complete users that share one hub, and checks what each user would
// see: windows, transcripts, peer marks and boxes. A message goes out through a user's messaging
// object or is injected as a datagram, and settle() must run before the result is read, since
// delivery happens there. This fixture covers the tests that need two real users; the others build
// their own hub and often let injected datagrams play the partner.
class TwoUsers : public ::testing::Test {
protected:
    // Finishes the exchange that starting both users set off, so that a test begins with each of
    // them in the other's peer list. Double clicks on a partner's entry rely on that.
    void SetUp() override { settle(hub); }

    // Declared before the users because they are built on it, and members are destroyed in reverse
    // order, so the hub outlives both.
    LoopbackHub hub;
    TestUser ann{hub, QStringLiteral("ann")};
    TestUser bob{hub, QStringLiteral("bob")};
};

} // namespace

// The peer list reads "nickname=state": here 3 marks a partner with a message waiting in a hidden
// window, and 1 is the plain online state that opening the window restores.
TEST_F(TwoUsers, AMessageFromANewPartnerWaitsInAHiddenWindowUntilOpenedFromThePeerList)
{
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("hello"));
    settle(hub);

    // An assertion that stops the test, because the next line takes the first window and an empty
    // list has none.
    ASSERT_EQ(windows(bob), QStringList{"ann:hidden"});
    TFrmChat* window = bob.main().ChatWindows().first();
    EXPECT_EQ(window->windowTitle(), "Private - ann");
    EXPECT_TRUE(window->objectName().startsWith("query")) << window->objectName().toStdString();
    EXPECT_EQ(transcript(window), QStringList{"<ann> hello"});
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"ann"});
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"}));
    EXPECT_EQ(windows(ann), QStringList{}) << "the sender's own copy ignores the message";

    // The second message has to join the hidden window that exists, neither making another one nor
    // showing it.
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("are you there?"));
    settle(hub);
    EXPECT_EQ(windows(bob), QStringList{"ann:hidden"});
    EXPECT_EQ(transcript(window), (QStringList{"<ann> hello", "<ann> are you there?"}));

    // Opening from the peer list does two things at once: it shows the waiting window and takes
    // ann's mark from 3 back to 1. The query entry stays.
    doubleClickEntry(bob.main().LstNetwork, QStringLiteral("ann"));
    EXPECT_EQ(windows(bob), QStringList{"ann:shown"});
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "bob=1"}));
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"ann"});
}

// Closing only hides a conversation window. The same object goes on collecting lines, which is why
// the pointer taken before the close can still be read after it.
TEST_F(TwoUsers, AMessageForAClosedWindowIsKeptAndMarksThePartnerUnread)
{
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("one"));
    settle(hub);
    doubleClickEntry(bob.main().LstNetwork, QStringLiteral("ann"));
    TFrmChat* window = bob.main().ChatWindows().first();

    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("two"));
    settle(hub);
    EXPECT_EQ(bob.peers(), (QStringList{"ann=1", "bob=1"})) << "a shown window needs no mark";

    // From here the window counts as hidden, so message three sets the mark to 3 where message
    // two, sent to a shown window, left it at 1.
    EXPECT_TRUE(window->close());
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("three"));
    settle(hub);
    EXPECT_EQ(windows(bob), QStringList{"ann:hidden"});
    EXPECT_EQ(transcript(window), (QStringList{"<ann> one", "<ann> two", "<ann> three"}));
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"}));
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"ann"});
}

// No message is sent here: the double click alone has to make the window, its title and its entry
// in the query list.
TEST_F(TwoUsers, OpeningAPartnerFromThePeerListCreatesOneShownWindowAndOneQueryEntry)
{
    doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
    EXPECT_EQ(windows(ann), QStringList{"bob:shown"});
    EXPECT_EQ(ann.main().ChatWindows().first()->windowTitle(), "Private - bob");
    EXPECT_EQ(TestUser::entries(ann.main().LstChats), QStringList{"bob"});
    EXPECT_EQ(ann.peers(), (QStringList{"ann=1", "bob=1"}));

    // An existing window is shown again; its partner becomes online whatever
    // the mark was, and the query list gains nothing.
    ann.main().ChatWindows().first()->close();
    // Going away turns bob's state in ann's list to 2. Without this step the later check for 1
    // would pass even if opening the window left the state alone.
    bob.main().Away1->trigger();
    settle(hub);
    ASSERT_EQ(ann.peers(), (QStringList{"ann=1", "bob=2"}));
    doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
    EXPECT_EQ(windows(ann), QStringList{"bob:shown"});
    EXPECT_EQ(ann.peers(), (QStringList{"ann=1", "bob=1"}));
    EXPECT_EQ(TestUser::entries(ann.main().LstChats), QStringList{"bob"});
}

TEST_F(TwoUsers, DoubleClicksOnNothingSelectedDoNothing)
{
    // Leaves one hidden window and one unread mark behind, so that a blank click which wrongly
    // opened something would show as "ann:shown" or as a mark of 1.
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("hello"));
    settle(hub);
    // The tests that click in the query list make this call first.
    bob.main().PrivateChats1Click();

    doubleClickBlank(bob.main().LstChats);
    doubleClickBlank(bob.main().LstNetwork);

    EXPECT_EQ(windows(bob), QStringList{"ann:hidden"});
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"ann"});
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"}));
}

// Matching a partner ignores case, so a second window for the same name can't come from messages
// alone. It takes a rename after both conversations have begun.
TEST_F(TwoUsers, TheQueryListShowsEveryWindowOfThePartner)
{
    // Two windows end up with one partner when one partner takes the other's
    // nickname.
    injectMessage(hub, QStringLiteral("eve"), QStringLiteral("bob"), QStringLiteral("hi"));
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("hello"));
    settle(hub);
    // Must come after ann's own message: had eve already been called "Ann", that message would
    // have joined her window. The rename changes the partner of the existing window and merges
    // nothing.
    hub.inject(wire::toDatagram(wire::nickText(QStringLiteral("eve"), QStringLiteral("Ann"))));
    settle(hub);
    ASSERT_EQ(windows(bob), (QStringList{"Ann:hidden", "ann:hidden"}));
    // Sorted here because the two names are equal when case is ignored, so their order in the list
    // is not part of the rule. The plain sort puts "Ann" before "ann", as capitals come first.
    QStringList queries = TestUser::entries(bob.main().LstChats);
    queries.sort();
    EXPECT_EQ(queries, (QStringList{"Ann", "ann"}));

    bob.main().PrivateChats1Click();
    // Only the entry "ann" is clicked, yet both windows must open, since the query list looks for
    // its partner ignoring case.
    doubleClickEntry(bob.main().LstChats, QStringLiteral("ann"));
    EXPECT_EQ(windows(bob), (QStringList{"Ann:shown", "ann:shown"}));
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"})) << "the query list changes no state";
}

// The order of the checks matters: asking for ChatWindows() makes the windows that are still
// missing, so the test counts real windows through findChildren() first and asks for the full list
// last.
TEST(Conversation, AWindowNeverShownIsMadeWhenItIsOpenedWithAllItWasSent)
{
    // Anybody can write under a thousand made-up names: until the user opens
    // one of their conversations, none of them costs a window.
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    for (const char* partner : {"mal1", "mal2", "mal3"})
        injectMessage(hub, QString::fromLatin1(partner), QStringLiteral("bob"),
                      QStringLiteral("hi"));
    // Renames a conversation that has no window yet. The new name must reach its list entry, its
    // later window title and its stored lines.
    hub.inject(wire::toDatagram(wire::nickText(QStringLiteral("mal2"), QStringLiteral("eve"))));
    // Spelled in capitals to show that the renamed conversation is still found ignoring case,
    // while the line keeps the sender's spelling, "<EVE> again".
    injectMessage(hub, QStringLiteral("EVE"), QStringLiteral("bob"), QStringLiteral("again"));
    // Looks at the child objects directly; the windows() helper would itself bring the windows
    // into being.
    EXPECT_TRUE(bob.main().findChildren<TFrmChat*>().isEmpty());
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), (QStringList{"mal1", "eve", "mal3"}))
        << "renamed in place";

    bob.main().PrivateChats1Click();
    doubleClickEntry(bob.main().LstChats, QStringLiteral("eve"));
    const QList<TFrmChat*> made = bob.main().findChildren<TFrmChat*>();
    // Opening one of three conversations makes one window, not three.
    ASSERT_EQ(made.size(), 1);
    TFrmChat* window = made.first();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->PeerNick, "eve");
    EXPECT_EQ(window->windowTitle(), "Private - eve");
    EXPECT_EQ(window->objectName(), "query2") << "named in the order the conversations began";
    // The lines from before the window existed come first, each with the name in use when it
    // arrived, and the rename stands between them.
    EXPECT_EQ(transcript(window),
              (QStringList{"<mal2> hi", "*** mal2 changed handle to eve", "<EVE> again"}));

    // Whoever asks for every window gets them all, in order.
    EXPECT_EQ(windows(bob), (QStringList{"mal1:hidden", "eve:shown", "mal3:hidden"}));
    // The call above has made the two other windows by now. Their numbers still follow the start
    // of the conversations, so the window made first is query2.
    QStringList names;
    for (const TFrmChat* each : std::as_const(bob.main().ChatWindows()))
        names << each->objectName();
    EXPECT_EQ(names, (QStringList{"query1", "query2", "query3"}));
}

// A destination as written in the datagram, and whether bob, the only user on the hub, takes the
// message.
struct AddressCase {
    const char* destination;
    bool delivered;
};

class PrivateMessageAddressee : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PrivateMessageAddressee, MatchesTheOwnNicknameIgnoringCase)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("ann"), QString::fromUtf8(GetParam().destination),
                  QStringLiteral("ping"));
    // A message that is not for bob must leave no trace, not even a hidden window.
    EXPECT_EQ(windows(bob), GetParam().delivered ? QStringList{"ann:hidden"} : QStringList{});
}

// "bobby" and "bo" rule out a match on part of the name, the empty destination rules out a match
// on nothing, and "ann" is the sender's own name.
INSTANTIATE_TEST_SUITE_P(Conversation, PrivateMessageAddressee,
                         ::testing::Values(AddressCase{"bob", true}, AddressCase{"BOB", true},
                                           AddressCase{"Bob", true}, AddressCase{"bobby", false},
                                           AddressCase{"bo", false}, AddressCase{"", false},
                                           AddressCase{"ann", false}),
                         tolvex::test::NamedBy<&AddressCase::destination>());

// The first spelling names the window and its query entry for good; each line shows the spelling
// its own datagram carried.
TEST(Conversation, APartnerFindsTheirWindowIgnoringCase)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("one"));
    injectMessage(hub, QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("two"));
    injectMessage(hub, QStringLiteral("ALICE"), QStringLiteral("bob"), QStringLiteral("three"));

    EXPECT_EQ(windows(bob), QStringList{"alice:hidden"});
    EXPECT_EQ(transcript(bob.main().ChatWindows().first()),
              (QStringList{"<alice> one", "<Alice> two", "<ALICE> three"}));
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), QStringList{"alice"});
}

// Read as markup, the tags would vanish and "&amp;" would become "&". The nickname carries angle
// brackets too, so both halves of the line are tested, giving "<<ann>>".
TEST(Conversation, LinesAreShownAsPlainTextNeverAsMarkup)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("<ann>"), QStringLiteral("bob"),
                  QStringLiteral("<b>bold</b> &amp; <a href=\"x\">link</a>"));
    TFrmChat* window = bob.main().ChatWindows().first();
    EXPECT_EQ(transcript(window), QStringList{"<<ann>> <b>bold</b> &amp; <a href=\"x\">link</a>"});
}

// One way to break a line: a name for the test output and the characters put into the message.
struct BreakCase {
    const char* name;
    QString text;
};

// GoogleTest finds this through the type's namespace and prints the name instead of the raw break
// characters. It has to stay in the same namespace as BreakCase.
void PrintTo(const BreakCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class LineBreakInAMessage : public ::testing::TestWithParam<BreakCase> {};

// If the break survived, the rest of eve's message would stand on a line of its own as "<ann> two"
// and look as if ann had written it.
TEST_P(LineBreakInAMessage, LeavesItOnOneLineOfTheTranscriptAndTheBoard)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    const QString text = QStringLiteral("one") + GetParam().text + QStringLiteral("<ann> two");
    // Each character of the break becomes one space, so a carriage return with a line feed gives
    // two: "one  <ann> two".
    const QString shown =
        QStringLiteral("one") + QString(GetParam().text.size(), u' ') + QStringLiteral("<ann> two");

    injectMessage(hub, QStringLiteral("eve"), QStringLiteral("bob"), text);
    // The same text goes to the board, because private windows and the board must both keep it on
    // one line.
    hub.inject(wire::toDatagram(wire::publicText(QStringLiteral("eve"), text)));
    settle(hub);

    ASSERT_EQ(windows(bob), QStringList{"eve:hidden"});
    EXPECT_EQ(transcript(bob.main().ChatWindows().first()), QStringList{"<eve> " + shown});
    EXPECT_EQ(transcript(bob.app().FrmPublic().txtpublic), QStringList{"<eve> " + shown});
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Conversation, LineBreakInAMessage,
    ::testing::Values(BreakCase{"LineFeed", QStringLiteral("\n")},
                      BreakCase{"CarriageReturn", QStringLiteral("\r")},
                      BreakCase{"Both", QStringLiteral("\r\n")},
                      BreakCase{"LineSeparator", QString(QChar(QChar::LineSeparator))},
                      BreakCase{"ParagraphSeparator", QString(QChar(QChar::ParagraphSeparator))},
                      BreakCase{"FrameMark", QString(QChar(0xfdd0))}),
    [](const ::testing::TestParamInfo<BreakCase>& tested) { return tested.param.name; });

// The answer depends on bob being away, not on whether his window is hidden or shown, and its text
// is read at the moment of answering.
TEST(Conversation, WhileAwayEveryMessageIsAnsweredOnceWithTheCurrentBusyText)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    bob.main().Away1->trigger();
    // Set after bob has gone away, yet the first answer must carry it.
    bob.app().FrmOptions().txtbusy->setText(QStringLiteral("gone fishing"));
    settle(hub);
    // Drops the datagrams of starting up and going away, so that the list checked below holds the
    // conversation alone.
    hub.clearTraffic();

    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("one"));
    settle(hub);
    // The window is open now: the answer still goes out.
    doubleClickEntry(bob.main().LstNetwork, QStringLiteral("ann"));
    ASSERT_EQ(windows(bob), QStringList{"ann:shown"});
    bob.app().FrmOptions().txtbusy->setText(QStringLiteral("back at five"));
    // Addressed as "BOB" on purpose: the message still arrives, and the answer names bob in his
    // own spelling.
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("BOB"), QStringLiteral("two"));
    settle(hub);

    // Four datagrams in strict turns, one answer directly after each message. Nothing follows an
    // answer, so ann's copy does not reply to it.
    EXPECT_EQ(clearTexts(hub),
              (QStringList{"privmsg://ann+bob:one", "away://bob+ann:gone fishing",
                           "privmsg://ann+BOB:two", "away://bob+ann:back at five"}));
    EXPECT_EQ(ann.dialogs.messages(), (QStringList{"user is busy!: bob (gone fishing)",
                                                   "user is busy!: bob (back at five)"}));
    // The answers went out by themselves and leave no line in bob's own transcript.
    EXPECT_EQ(transcript(bob.main().ChatWindows().first()),
              (QStringList{"<ann> one", "<ann> two"}));
}

TEST(Conversation, TheSameBusyReplyWhileItsBoxIsOpenStacksNoSecondBox)
{
    // A user who goes on writing to a busy peer gets the same reply each time;
    // its box is brought forward, and only a different reply opens another.
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Settles inside the call, so a reply sent from the whileOpen hook is handled while the outer
    // box is still open.
    const auto reply = [&](const char* text) {
        hub.inject(wire::toDatagram(
            wire::awayText(QStringLiteral("ann"), QStringLiteral("bob"), QString::fromUtf8(text))));
        settle(hub);
    };
    // Counts the boxes open inside one another. The first box sends its own text twice and opens
    // nothing, then "back at five" opens a second box at depth 2.
    int depth = 0;
    bob.dialogs.whileOpen = [&](const ScriptedDialogs::Box& box) {
        if (++depth == 1) {
            reply("in a meeting");
            reply("in a meeting");
            reply("back at five");
        } else if (box.text == "ann (back at five)") {
            // Both boxes are open now, and neither text may open a third. This shows that every
            // open box is compared, not just the newest one.
            reply("in a meeting");
            reply("back at five");
        }
        --depth;
    };
    reply("in a meeting");
    // Seven replies have been sent by now, and two boxes came of them.
    EXPECT_EQ(bob.dialogs.messages(), (QStringList{"user is busy!: ann (in a meeting)",
                                                   "user is busy!: ann (back at five)"}));

    // Once closed, the same reply opens its box again.
    bob.dialogs.whileOpen = nullptr;
    reply("in a meeting");
    EXPECT_EQ(bob.dialogs.messages().size(), 3);
}

// A datagram in clear text and the box it must lead to, written as "title: text".
struct BoxCase {
    const char* clearText;
    const char* box; ///< what bob sees, or nothing
};

class BusyAndErrorBoxes : public ::testing::TestWithParam<BoxCase> {};

// Stricter than private messages: "Bob" and "BOB" still reach bob with a private message, but a
// busy reply or an error must spell his nickname exactly.
TEST_P(BusyAndErrorBoxes, AreShownOnlyForTheExactOwnNickname)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    hub.inject(wire::toDatagram(QString::fromUtf8(GetParam().clearText)));
    settle(hub);
    const QString box = QString::fromUtf8(GetParam().box);
    // An empty expectation means no box at all. It differs from an empty busy text, which still
    // opens a box reading "ann ()".
    EXPECT_EQ(bob.dialogs.messages(), box.isEmpty() ? QStringList{} : QStringList{box});
    // Replies and errors are shown in boxes only and never start a conversation.
    EXPECT_EQ(windows(bob), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Conversation, BusyAndErrorBoxes,
                         ::testing::Values(BoxCase{"away://ann+bob:in a meeting",
                                                   "user is busy!: ann (in a meeting)"},
                                           BoxCase{"away://ann+Bob:in a meeting", ""},
                                           BoxCase{"away://ann+BOB:in a meeting", ""},
                                           BoxCase{"away://ann+eve:in a meeting", ""},
                                           BoxCase{"away://ann+bob:", "user is busy!: ann ()"},
                                           BoxCase{"error://ann+bob:no web share here",
                                                   "error - ann: no web share here"},
                                           BoxCase{"error://ann+Bob:no web share here", ""},
                                           BoxCase{"error://ann+eve:no web share here", ""}),
                         tolvex::test::NamedBy<&BoxCase::clearText>());

// An open box must not hold up the network: the message injected from within the hook is delivered
// before the box closes, and its window is there afterwards.
TEST(Conversation, ABusyBoxWaitsWhileFurtherMessagesArrive)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    int nested = 0;
    bob.dialogs.whileOpen = [&](const ScriptedDialogs::Box&) {
        // The counter limits the injection to the first box, so the hook can't feed itself.
        if (nested++ == 0)
            injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("hi"));
    };
    hub.inject(wire::toDatagram(
        wire::awayText(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("busy"))));
    settle(hub);
    EXPECT_EQ(bob.dialogs.messages(), QStringList{"user is busy!: ann (busy)"});
    EXPECT_EQ(windows(bob), QStringList{"ann:hidden"});
}

TEST(Conversation, AFloodOfBusyRepliesAndErrorsOpensOnlyAFewBoxesAtOnce)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // Every datagram arrives while the boxes of the ones before are still
    // open, as when a peer sends them faster than anyone can click.
    constexpr int Flood = 40;
    int sent = 0;
    int open = 0;
    int mostOpen = 0;
    // Recursive through settle(): a datagram that opens a box runs this hook again one level
    // deeper, and that level carries on with the same loop. The first box and datagrams 0 to 8
    // make ten open boxes; the tenth level then sends the other 31, which open none. As the levels
    // return, the loop condition is already false.
    bob.dialogs.whileOpen = [&](const ScriptedDialogs::Box&) {
        mostOpen = std::max(mostOpen, ++open);
        while (sent < Flood) {
            // The number is taken and advanced before the datagram goes out, because the nested
            // hook continues from the same counter.
            const int i = sent++;
            // Different texts each time, so that the rule against repeating an open box can't be
            // what keeps the count down.
            const QString text = QStringLiteral("busy %1").arg(i);
            hub.inject(wire::toDatagram(
                i % 2 == 0
                    ? wire::awayText(QStringLiteral("mallory"), QStringLiteral("bob"), text)
                    : wire::errorText(QStringLiteral("mallory"), QStringLiteral("bob"), text)));
            settle(hub);
        }
        --open;
    };
    hub.inject(wire::toDatagram(
        wire::awayText(QStringLiteral("mallory"), QStringLiteral("bob"), QStringLiteral("first"))));
    settle(hub);

    EXPECT_EQ(sent, Flood);
    // The bound covers busy replies and errors together: the flood alternates between them, and
    // ten is the total.
    EXPECT_EQ(mostOpen, 10);
    EXPECT_EQ(bob.dialogs.messages().size(), 10);
    EXPECT_EQ(bob.dialogs.messages().first(), "user is busy!: mallory (first)");
    // The third box: "first" is at 0, the busy reply "busy 0" at 1, and the first odd number, an
    // error, at 2.
    EXPECT_EQ(bob.dialogs.messages().at(2), "error - mallory: busy 1");

    // Once they are closed, the next one is shown again.
    bob.dialogs.whileOpen = nullptr;
    hub.inject(wire::toDatagram(
        wire::errorText(QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("no share"))));
    settle(hub);
    // The ten from the flood and this one. The 31 left out were dropped, not saved up for later.
    EXPECT_EQ(bob.dialogs.messages().size(), 11);
    EXPECT_EQ(bob.dialogs.messages().last(), "error - ann: no share");
}

TEST(ConversationWindow, IsLaidOutAsASmallStayOnTopWindowOwnedByTheMainWindow)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // A user's own entry opens a window like any other, so one user is enough here.
    doubleClickEntry(ann.main().LstNetwork, QStringLiteral("ann"));
    ASSERT_EQ(ann.main().ChatWindows().size(), 1);
    TFrmChat* window = ann.main().ChatWindows().first();

    EXPECT_EQ(window->parentWidget(), &ann.main());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->size(), QSize(386, 234));
    // Centred, give or take the window system's frame.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_LE((window->frameGeometry().center() - available.center()).manhattanLength(), 8);

    EXPECT_TRUE(window->txtinc->isReadOnly());
    EXPECT_EQ(window->txtinc->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(window->txtinc->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->txtinc->palette().color(QPalette::Base), QColor(113, 131, 159));
    EXPECT_EQ(window->txtinc->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(window->txtsend->palette().color(QPalette::Base), QColor(80, 95, 118));
    EXPECT_FALSE(window->txtsend->hasFrame());
    EXPECT_EQ(window->txtsend->height(), 16);
    // The input line spans the full width at the bottom edge, and the transcript takes the space
    // above it.
    EXPECT_EQ(window->txtsend->width(), window->width());
    EXPECT_EQ(window->txtsend->geometry().bottom(), window->rect().bottom());
    // QRect::bottom() is the last row inside the rectangle, so one more is the row where the input
    // line has to begin, with neither gap nor overlap.
    EXPECT_EQ(window->txtinc->geometry().bottom() + 1, window->txtsend->geometry().top());

    // Found by object name, as are the two actions below, so renaming these objects breaks the
    // test.
    auto* timer = window->findChild<QTimer*>(QStringLiteral("FloodTimer"));
    ASSERT_NE(timer, nullptr);
    // Thirty seconds, for one run. A new window must not have it running yet.
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_FALSE(timer->isActive());

    auto* clear = window->findChild<QAction*>(QStringLiteral("Clear"));
    auto* font = window->findChild<QAction*>(QStringLiteral("font"));
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(clear->text(), "Clear");
    EXPECT_EQ(clear->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(font->text(), "Font");
    EXPECT_EQ(font->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST(ConversationWindow, FOneClearsAndFTwoTakesTheSharedFontDialogsFont)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("hello"));
    bob.main().LstNetwork->clearSelection();
    TFrmChat* window = bob.main().ChatWindows().first();
    // Shortcuts act only in the active window, so without this the key presses below would do
    // nothing.
    ASSERT_TRUE(activate(window));

    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(17);
    // One answer for two dialogs: the first F2 uses it up, and the second finds the queue empty,
    // which counts as cancelling.
    bob.dialogs.fontAnswers.enqueue(chosen);
    QTest::keyClick(window->txtsend, Qt::Key_F2);
    EXPECT_EQ(window->txtinc->font().pixelSize(), 17);
    EXPECT_EQ(window->txtinc->font().family(), chosen.family());
    EXPECT_EQ(window->txtsend->font().pixelSize(), 11) << "the input line keeps its font";

    // A cancelled dialog still applies its font: the one last confirmed.
    window->txtinc->setFont(formFont(11));
    // The transcript was just set back to 11 pixels, so a size of 17 afterwards can only come from
    // this cancelled dialog.
    QTest::keyClick(window->txtsend, Qt::Key_F2);
    EXPECT_EQ(window->txtinc->font().pixelSize(), 17);
    // Both key presses opened the dialog; the second did not just reuse the old font without
    // asking.
    EXPECT_EQ(bob.dialogs.boxes.size(), 2);

    QTest::keyClick(window->txtsend, Qt::Key_F1);
    EXPECT_EQ(transcript(window), QStringList{});
}

TEST(ConversationWindow, ActivationFocusesTheInputLineOnlyWhileItIsEnabled)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("hello"));
    TFrmChat* window = bob.main().ChatWindows().first();
    ASSERT_TRUE(activate(window));
    EXPECT_EQ(QApplication::focusWidget(), window->txtsend);

    // Moves the focus off the input line before it is disabled, so that a later focus there could
    // only come from activation.
    window->txtinc->setFocus();
    window->txtsend->setEnabled(false);
    // The main window has to become active in between, because activating a window that is already
    // active changes nothing.
    ASSERT_TRUE(activate(&bob.main()));
    ASSERT_TRUE(activate(window));
    EXPECT_NE(QApplication::focusWidget(), window->txtsend);
}

TEST(ConversationWindow, KeepsTheNewestLineInViewAndMovesAReaderWhoScrolledBackOneLine)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("line 0"));
    TFrmChat* window = bob.main().ChatWindows().first();
    window->show();
    QScrollBar* bar = window->txtinc->verticalScrollBar();

    // Short lines and lines that wrap over several lines of the window.
    const QString longText = QStringLiteral("a line long enough to wrap ").repeated(6);
    // Every third line is the long one, so the view must reach the end after wrapped lines as well
    // as after short ones.
    for (int i = 1; i < 40; ++i) {
        injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"),
                      i % 3 == 0 ? longText : QStringLiteral("line %1").arg(i));
        ASSERT_EQ(bar->value(), bar->maximum()) << "after line " << i;
    }
    // Without text beyond the view, value and maximum would both be 0 and the checks in the loop
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);

    // A reader who scrolled back moves by one line per new line, short or long.
    bar->setValue(0);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("line 40"));
    // The bar of a plain text edit counts lines, so 0 becomes 1, and the long text that follows
    // adds one more and not the number of rows it wraps over.
    EXPECT_EQ(bar->value(), 1);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), longText);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_LT(bar->value(), bar->maximum());
}

namespace {

/// The line at the top of a transcript's view.
QString topLine(const QPlainTextEdit* view)
{
    // The point lies just inside the top left corner of the viewport. Taking the block gives the
    // whole line of the transcript, even if only a later row of a wrapped line is in view.
    return view->cursorForPosition(QPoint(2, 2)).block().text();
}

} // namespace

TEST(ConversationWindow, KeepsTheNewestTenThousandLinesUnderANoteAndTheBoardToo)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    // One message through the hub brings the window into being; the rest is appended directly,
    // which spares ten thousand datagrams.
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("line 0"));
    TFrmChat* window = bob.main().ChatWindows().first();
    TFrmPublic& board = bob.app().FrmPublic();
    for (int i = 1; i < 10005; ++i) {
        window->appendLine(QStringLiteral("<ann> line %1").arg(i));
        board.appendLine(QStringLiteral("<ann> line %1").arg(i));
    }
    for (const QPlainTextEdit* view : {static_cast<const QPlainTextEdit*>(window->txtinc),
                                       static_cast<const QPlainTextEdit*>(board.txtpublic)}) {
        // The note takes the place of the lines that went, and counts as one.
        const QStringList lines = transcript(view);
        ASSERT_EQ(lines.size(), 10000) << view->objectName().toStdString();
        EXPECT_EQ(lines.first(),
                  "*** Older lines were dropped to save memory; the newest are kept.");
        EXPECT_EQ(lines.at(1), "<ann> line 6");
        EXPECT_EQ(lines.last(), "<ann> line 10004");
    }
}

TEST(ConversationWindow, AReaderWhoScrolledBackSeesOneLineMorePerLineWhenTheOldestGo)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    const auto say = [&hub](const QString& text) {
        injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), text);
    };
    // A small bound shows the rule as well as the real one: the oldest lines
    // wrap over several lines of the window, the others do not.
    const QString longText = QStringLiteral("a line long enough to wrap ").repeated(6);
    say(QStringLiteral("old 0 ") + longText);
    TFrmChat* window = bob.main().ChatWindows().first();
    // The bound is set right after the first message, before there is anything to drop.
    window->txtinc->setBound({30, limits::TranscriptBytes});
    for (int i = 1; i < 5; ++i)
        say(QStringLiteral("old %1 ").arg(i) + longText);
    // Five long lines and these 25 short ones fill the bound of 30 exactly, so the next line is
    // the first to push old ones out.
    for (int i = 5; i < 30; ++i)
        say(QStringLiteral("line %1").arg(i));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    QCoreApplication::processEvents();
    QScrollBar* bar = window->txtinc->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum()) << "the newest line in view";

    // Back to the top, where the long lines are laid out, then down to line 12.
    bar->setValue(0);
    QCoreApplication::processEvents();
    for (int value = 0; value <= bar->maximum() && topLine(window->txtinc) != u"<ann> line 12";
         ++value) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(topLine(window->txtinc), "<ann> line 12");

    // Each new line takes an old one with it, long ones first; the reader's
    // view moves on by one line each time, and the newest line is never lost.
    for (int i = 30; i < 36; ++i) {
        say(i == 33 ? longText : QStringLiteral("line %1").arg(i));
        EXPECT_EQ(topLine(window->txtinc), QStringLiteral("<ann> line %1").arg(i - 17)) << i;
        EXPECT_EQ(transcript(window).size(), 30);
    }

    // Hidden meanwhile, the window catches up when it is shown again.
    window->hide();
    // Three lines arrive while the window is hidden, so the top line has to go from 18 to 21 once
    // it is shown.
    for (int i = 36; i < 39; ++i)
        say(QStringLiteral("line %1").arg(i));
    window->show();
    // The view catches up some time after show(), so the test waits for the top line to change
    // before it compares.
    ASSERT_TRUE(waitUntil([&] { return topLine(window->txtinc) != u"<ann> line 18"; }));
    EXPECT_EQ(topLine(window->txtinc), "<ann> line 21");

    // At the end, the view follows the newest line however many go.
    bar->setValue(bar->maximum());
    // Just above the lower edge of the viewport, where the newest line must be seen.
    const QPoint bottom(2, window->txtinc->viewport()->height() - 3);
    for (int i = 39; i < 45; ++i) {
        // The number in front makes the long lines differ, so the check at the bottom can tell the
        // newest from the one before.
        const QString text =
            i % 2 ? QStringLiteral("%1 ").arg(i) + longText : QStringLiteral("line %1").arg(i);
        say(text);
        EXPECT_EQ(bar->value(), bar->maximum()) << i;
        EXPECT_EQ(window->txtinc->cursorForPosition(bottom).block().text(), "<ann> " + text);
    }
}

TEST(ConversationWindow, LivesUntilTheMainWindowGoesAndWithIt)
{
    LoopbackHub hub;
    // Held by pointer so that the test can end this user, and the main window with it, at a chosen
    // moment.
    auto bob = std::make_unique<TestUser>(hub, QStringLiteral("bob"));
    settle(hub);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("hello"));
    // A QPointer turns null when its object is destroyed, which lets the test look at the window
    // after its end without touching freed memory.
    QPointer<TFrmChat> window = bob->main().ChatWindows().first();
    window->show();
    window->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(bob->main().ChatWindows().size(), 1);

    // Nothing here deletes the conversation window itself; it has to go together with its main
    // window.
    bob.reset();
    EXPECT_TRUE(window.isNull());
}

// Two orders side by side: the query list sorts by name ignoring case, while the windows keep the
// order in which the conversations began. A sort that minded case would put "Bea" and "Dee" before
// "ann".
TEST(Conversation, TheQueryListKeepsItsEntriesSortedIgnoringCase)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    for (const char* partner : {"cid", "Dee", "ann", "Bea"})
        injectMessage(hub, QString::fromUtf8(partner), QStringLiteral("bob"), QStringLiteral("hi"));
    EXPECT_EQ(TestUser::entries(bob.main().LstChats), (QStringList{"ann", "Bea", "cid", "Dee"}));
    EXPECT_EQ(windows(bob), (QStringList{"cid:hidden", "Dee:hidden", "ann:hidden", "Bea:hidden"}));
}

TEST(ConversationWindow, EachNewOneOpensAStepFromTheLastAndStaysOnTheScreen)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    // Enough partners that the step runs off the work area and starts over.
    QStringList partners;
    for (int i = 0; i < 24; ++i) {
        const QString partner = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        partners << partner;
        injectMessage(hub, partner, QStringLiteral("ann"), QStringLiteral("hi"));
    }
    ann.main().PrivateChats1Click();
    // Opened in the order the messages came, so that neighbours in ChatWindows() are also
    // neighbours in time and their positions can be compared pair by pair.
    for (const QString& partner : std::as_const(partners))
        doubleClickEntry(ann.main().LstChats, partner);
    const QList<TFrmChat*> shown = ann.main().ChatWindows();
    ASSERT_EQ(shown.size(), partners.size());

    const QRect available = shown.first()->screen()->availableGeometry();
    // The first in the middle, as ever.
    EXPECT_LE((shown.first()->frameGeometry().center() - available.center()).manhattanLength(), 8);
    int startedOver = 0;
    for (qsizetype i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->PeerNick.toStdString());
        // Usually 24 pixels right and down. Any other step must be a fresh start in the top left
        // corner of the work area, not in the middle where the first window opened.
        const QPoint step = shown[i]->pos() - shown[i - 1]->pos();
        EXPECT_TRUE(available.contains(shown[i]->frameGeometry()));
        if (step == QPoint(24, 24))
            continue;
        ++startedOver;
        EXPECT_EQ(shown[i]->frameGeometry().topLeft(), available.topLeft());
    }
    // Makes sure that 24 windows were enough to reach the edge; otherwise the rule for starting
    // over would have gone untested.
    EXPECT_GE(startedOver, 1);

    // A window shown again keeps its place.
    TFrmChat* first = shown.first();
    const QPoint firstPlace = first->pos();
    // Closing and opening again must not count as a new window, which would move it on by another
    // step.
    first->close();
    doubleClickEntry(ann.main().LstChats, first->PeerNick);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), firstPlace);
}

namespace {

/// ann keeps a history in a folder of the test's own; bob keeps none.
class KeptConversation : public ::testing::Test {
protected:
    void SetUp() override { settle(hub); }

    // Returns what ann's history file holds, oldest line first, or an empty list if she has no
    // store. The checks are EXPECT because the ASSERT macros can't be used in a function that
    // returns a value.
    QList<history::HistoryLine> keptLines()
    {
        history::HistoryStore* store = ann.app().core().history().store();
        EXPECT_NE(store, nullptr);
        if (!store)
            return {};
        // Lines still waiting must be in the file before a separate reader opens it.
        EXPECT_TRUE(store->flush()) << qPrintable(store->offMessage());
        history::HistoryReader reader(historyFile());
        QList<history::HistoryLine> lines =
            reader.search(history::HistoryQuery{QString(), {}, {}, {}, 1000});
        // The search gives the newest line first, and the test compares in the order things
        // happened.
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
    QString historyFile() const { return folder.filePath(QStringLiteral("history.sqlite")); }

    // Declared first because ann's initializer already asks for paths in it, and destroyed last,
    // so the folder is removed only after ann has gone.
    QTemporaryDir folder;
    LoopbackHub hub;
    TestUser ann{
        hub,
        QStringLiteral("ann"),
        {},
        {},
        {},
        TestUser::keepingHistory(historyFile(), folder.filePath(QStringLiteral("history.conf")))};
    TestUser bob{hub, QStringLiteral("bob")};
};

} // namespace

// Goes through the kinds of line one by one: sent, echoed and received in a window, then sent and
// received on the board.
TEST_F(KeptConversation, EveryLineTheWindowsShowIsKeptWithItsKind)
{
    using history::Conversation;
    using history::LineKind;
    doubleClickEntry(ann.main().LstNetwork, QStringLiteral("bob"));
    TFrmChat* window = ann.main().ChatWindows().first();
    TestUser::typeLine(window->txtsend, QStringLiteral("hello bob"));
    // Typed in bob's window but meant for eve: the echo is shown in that window, so it is kept
    // under the conversation with bob.
    TestUser::typeLine(window->txtsend, QStringLiteral("/msg eve psst"));
    // Settled after each side has spoken, so that the order of the kept lines is certain.
    settle(hub);
    bob.app().core().ncq1->SendPrivMsg(QStringLiteral("ann"), QStringLiteral("hi ann"));
    settle(hub);
    auto* board = ann.find<TFrmPublic>(QStringLiteral("FrmPublic"));
    ASSERT_NE(board, nullptr);
    TestUser::typeLine(board->txtsend, QStringLiteral("morning all"));
    settle(hub);
    bob.app().core().ncq1->SendPublic(QStringLiteral("morning ann"));
    settle(hub);

    struct Kept {
        Conversation conversation;
        LineKind kind;
        QString text;
    };
    const Conversation bobs = Conversation::with(QStringLiteral("bob"));
    // In order of time across both conversations, since the history is read back as one sequence.
    const QList<Kept> expected = {
        {bobs, LineKind::MessageOut, QStringLiteral("<ann> hello bob")},
        {bobs, LineKind::MsgEcho, QStringLiteral("*eve* -> psst")},
        {bobs, LineKind::MessageIn, QStringLiteral("<bob> hi ann")},
        {Conversation::board(), LineKind::MessageOut, QStringLiteral("<ann> morning all")},
        {Conversation::board(), LineKind::MessageIn, QStringLiteral("<bob> morning ann")},
    };
    // What the transcripts show is what is kept.
    EXPECT_EQ(transcript(window),
              (QStringList{"<ann> hello bob", "*eve* -> psst", "<bob> hi ann"}));
    const QList<history::HistoryLine> lines = keptLines();
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(lines[i].conversation, expected[i].conversation);
        EXPECT_EQ(lines[i].kind, expected[i].kind);
        EXPECT_EQ(lines[i].text, expected[i].text);
        // The nickname of the user who keeps the history, so it is ann even for the lines bob
        // wrote.
        EXPECT_EQ(lines[i].ownNick, QStringLiteral("ann"));
    }
    EXPECT_EQ(bob.app().core().history().store(), nullptr) << "no history unless asked for";
}
