// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "ScriptedDialogs.h"
#include "TestNames.h"
#include "Traffic.h"
#include "VirtualClock.h"

#include "LoopbackHub.h"
#include "cli/Presence.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/PeerDirectory.h"
#include "history/HistoryReader.h"
#include "history/HistoryStore.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tolvex;
using namespace tolvex::cli;
using namespace tolvex::test;

namespace {

/// tolvex-cli online as "alpha" on an in-process subnet. A test plays the
/// other peers by injecting their datagrams and reads what alpha sends.
struct OnlineAlpha {
    // Members are built in the order they are declared, not in the order of this list. The hub,
    // dialogs, host, clock and options therefore exist before core receives them, and they outlive
    // core and presence on destruction.
    explicit OnlineAlpha(const QString& busyText = DefaultBusy)
        : host(QStringLiteral("alpha")),
          core(Core::Services{hub.createTransport(), dialogs, host, clock}, options),
          ncq(*core.ncq1), presence(core)
    {
        // core was constructed with options before this text was set, so the tests with a busy
        // text of their own also rely on core seeing later changes to options.
        options.setBusyText(busyText);
        // JoinsOnStartAndQuitsOnStop compares the whole traffic of the hub, so starting the core
        // must not itself put anything on it.
        core.start(Core::Start::Quietly);
    }

    /// Delivers each clear text as a peer's datagram; returns what alpha sent
    /// in answer, as clear texts.
    QStringList answersTo(const QStringList& told)
    {
        // The test:: prefix is needed: inside this struct the member of the same name hides the
        // free function.
        return clearTexts(test::answersTo(hub, told));
    }

    static inline const QString DefaultBusy = QStringLiteral("User is busy");

    // Keep the members core is built from above it, and ncq and presence below it; moving one
    // would hand out an object that is not constructed yet.
    LoopbackHub hub;
    ScriptedDialogs dialogs;
    FakeHostInfo host;
    VirtualClock clock;
    Options options;
    Core core;
    // Refers to the object behind core.ncq1, so it is bound after core exists. Tests use it to
    // give alpha another nickname after the core has started.
    Tncq& ncq;
    Presence presence;
};

TEST(Presence, JoinsOnStartAndQuitsOnStop)
{
    for (bool away : {false, true}) {
        OnlineAlpha alpha;
        alpha.presence.start(away);
        alpha.presence.stop();
        alpha.presence.stop(); // once offline, nothing more is said
        EXPECT_EQ(clearTexts(alpha.hub.traffic()),
                  (QStringList{away ? "join://alpha:1" : "join://alpha:0", "quit://alpha"}));
    }
}

struct AnswerCase {
    const char* what;
    bool away;
    QStringList received;
    QStringList answers;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of AnswerCase.
// Without it a failure would show the raw bytes of the case.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.what;
}

class PresenceAnswers : public ::testing::TestWithParam<AnswerCase> {};

// The join that start sends is not among the answers: "no reply when online" expects an empty list
// although alpha has just announced itself.
TEST_P(PresenceAnswers, LikeADesktopCopyWithNobodyAtTheKeyboard)
{
    const AnswerCase& c = GetParam();
    OnlineAlpha alpha;
    alpha.presence.start(c.away);
    EXPECT_EQ(alpha.answersTo(c.received), c.answers);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PresenceAnswers, ::testing::Values(
    AnswerCase{"probe when online", false, {"probe://"}, {"join://alpha:0"}},
    AnswerCase{"probe when away", true, {"probe://"}, {"join://alpha:1"}},
    AnswerCase{"busy reply", true, {"privmsg://bob+alpha:hi"}, {"away://alpha+bob:User is busy"}},
    AnswerCase{"busy reply ignores A-Z case", true, {"privmsg://bob+ALPHA:hi"}, {"away://alpha+bob:User is busy"}},
    AnswerCase{"one reply per message", true, {"privmsg://bob+alpha:1", "privmsg://eve+Alpha:2"}, {"away://alpha+bob:User is busy", "away://alpha+eve:User is busy"}},
    AnswerCase{"no reply when online", false, {"privmsg://bob+alpha:hi"}, {}},
    AnswerCase{"no reply to messages for others", true, {"privmsg://bob+alphas:hi", "privmsg://bob+eve:hi"}, {}},
    AnswerCase{"saway naming it makes it away", false, {"saway://alpha", "probe://", "privmsg://bob+alpha:x"}, {"join://alpha:1", "away://alpha+bob:User is busy"}},
    AnswerCase{"saway compares exactly", false, {"saway://Alpha", "probe://"}, {"join://alpha:0"}},
    AnswerCase{"kill naming it: quit, then silence", false, {"kill://alpha", "probe://"}, {"quit://alpha"}},
    AnswerCase{"kill compares exactly", false, {"kill://ALPHA", "probe://"}, {"join://alpha:0"}},
    AnswerCase{"no web share here", false, {"http://bob:alpha"}, {"error://alpha+bob:i do not run a webserver at this time!"}},
    AnswerCase{"web request for someone else", false, {"http://bob:Alpha", "http://bob:eve"}, {}},
    AnswerCase{"others' presence is not answered", true, {"join://bob:0", "quit://bob", "public://bob:hi", "away://bob+alpha:busy", "hello"}, {}}
), tolvex::test::NamedBy<&AnswerCase::what>());
// clang-format on

TEST(Presence, AnswersWithItsOwnBusyText)
{
    // The text holds ":" and "+", the characters that separate the fields of a message, and must
    // still arrive whole after the first colon behind the names.
    OnlineAlpha alpha(QStringLiteral("at lunch: back at 2 + coffee"));
    alpha.presence.start(true);
    EXPECT_EQ(alpha.answersTo({"privmsg://bob+alpha:hi"}),
              QStringList{"away://alpha+bob:at lunch: back at 2 + coffee"});
}

TEST(Presence, KeepsTheBusyRepliesItSendsAfterTheMessagesTheyAnswer)
{
    // Declared before alpha, so the folder is removed only after alpha and its open history are
    // gone.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("history.sqlite"));
    OnlineAlpha alpha(QStringLiteral("at lunch"));
    alpha.ncq.SetUserNick(QStringLiteral("alpha"));
    alpha.core.history().open(file, {});
    // The first message arrives while alpha is online and gets no busy line. Going offline and
    // coming back away makes the later ones get one.
    alpha.presence.start(false);
    alpha.answersTo({"privmsg://bob+alpha:are you there?"});
    alpha.presence.stop();
    alpha.presence.start(true);
    // The message to carol must leave no line in the history, and "ALPHA" must be kept like
    // "alpha".
    alpha.answersTo({"privmsg://bob+alpha:hello?", "privmsg://eve+ALPHA:lunch?",
                     "privmsg://bob+carol:not for alpha"});
    // The reader opens the file on its own, so what was sent has to be delivered and the store
    // flushed first; otherwise the last lines could be missing.
    settle(alpha.hub);
    ASSERT_TRUE(alpha.core.history().store()->flush());

    history::HistoryReader reader(file);
    QList<history::HistoryLine> lines = reader.search(history::HistoryQuery{});
    // The search gives the newest line first. Turning the list round lets the expectation read in
    // the order things happened, with a busy line right after the message it answers.
    std::reverse(lines.begin(), lines.end());
    QStringList kept;
    for (const history::HistoryLine& line : lines)
        kept << line.conversation.partner() + u'|' + history::lineKindName(line.kind) + u'|' +
                    line.text;
    EXPECT_EQ(kept, (QStringList{"bob|in|<bob> are you there?", "bob|in|<bob> hello?",
                                 "bob|busy|alpha (at lunch)", "eve|in|<eve> lunch?",
                                 "eve|busy|alpha (at lunch)"}));
}

// Unlike the A-Z rule of the cases above, this needs full Unicode case: "ZOË" reaches "Zoë", while
// "Zoe" without the dots and "Zoë " with a trailing blank do not.
TEST(Presence, AnswersMessagesToItsNameInAnyLetterCaseLikeTheDesktopProgram)
{
    struct Case {
        const char* addressee;
        bool answered;
    };
    const Case cases[] = {
        {"Zoë", true}, {"zoë", true}, {"ZOË", true}, {"zoË", true}, {"Zoe", false}, {"Zoë ", false},
    };
    for (const Case& c : cases) {
        OnlineAlpha alpha;
        alpha.ncq.SetUserNick(QStringLiteral("Zoë"));
        alpha.presence.start(true);
        alpha.hub.clearTraffic();
        // The reply carries alpha's own spelling "Zoë", however the sender wrote the name.
        const QStringList expected =
            c.answered ? QStringList{QStringLiteral("away://Zoë+bob:User is busy")} : QStringList{};
        EXPECT_EQ(alpha.answersTo({QStringLiteral("privmsg://bob+") +
                                   QString::fromUtf8(c.addressee) + QStringLiteral(":hi")}),
                  expected)
            << c.addressee;
    }
}

TEST(Presence, SaysWhenAKillEndedIt)
{
    OnlineAlpha alpha;
    // The spy has to be connected before the kill arrives, since it counts only signals sent after
    // its construction.
    QSignalSpy killed(&alpha.presence, &Presence::killed);
    alpha.presence.start(false);
    alpha.answersTo({"kill://bob"});
    EXPECT_EQ(killed.count(), 0);
    alpha.answersTo({"kill://alpha"});
    EXPECT_EQ(killed.count(), 1);
    // Drops the earlier join and quit, so that the last check sees only what stop would add.
    alpha.hub.clearTraffic();
    alpha.presence.stop(); // the kill sent the quit already
    EXPECT_TRUE(alpha.hub.traffic().isEmpty());
}

// The constructor has started the core but not the presence, so even a kill that names alpha
// brings no quit.
TEST(Presence, SaysNothingBeforeItStarts)
{
    OnlineAlpha alpha;
    EXPECT_EQ(alpha.answersTo({"probe://", "kill://alpha"}), QStringList{});
}

struct WhoCase {
    const char* what;
    // Plays joins, quits and saways on an empty directory; present is then the full expected list,
    // in order, with true for away.
    std::function<void(PeerDirectory&)> events;
    QList<WhoEntry> present;
};

TEST(WhoList, ListsThosePresentInThePeerListByCodePoint)
{
    const WhoCase cases[] = {
        {"online and away, sorted",
         [](PeerDirectory& l) {
             // The status comes first and the nickname second. bob joins before ann, so the
             // expected order can only come from sorting.
             l.join("0", "bob");
             l.join("1", "ann");
         },
         {{"ann", true}, {"bob", false}}},
        {"only status 1 is away",
         [](PeerDirectory& l) {
             // Neither "2" nor a word counts as away; such peers are listed as online.
             l.join("2", "ann");
             l.join("ann", "bob");
         },
         {{"ann", false}, {"bob", false}}},
        {"a join matches ignoring A-Z case; the first spelling stays",
         [](PeerDirectory& l) {
             // The second join updates the entry of "ann" to away instead of adding "ANN" as
             // another peer.
             l.join("0", "ann");
             l.join("1", "ANN");
         },
         {{"ann", true}}},
        {"the last join counts",
         [](PeerDirectory& l) {
             l.join("1", "ann");
             l.join("0", "ann");
         },
         {{"ann", false}}},
        {"a quit takes exactly that nickname off",
         [](PeerDirectory& l) {
             l.join("0", "ann");
             l.join("0", "bob");
             // Stricter than a join: "Ann" does not remove "ann", whereas "bob" matches exactly
             // and goes.
             l.quit("Ann");
             l.quit("bob");
         },
         {{"ann", false}}},
        {"a saway makes away ignoring A-Z case",
         [](PeerDirectory& l) {
             l.join("0", "ann");
             l.setAway("ANN");
             // Nobody called zed has joined, and a saway must not add him.
             l.setAway("zed");
         },
         {{"ann", true}}},
        {"sorted by code point, whatever the locale",
         [](PeerDirectory& l) {
             // B is U+0042, Z is U+005A, a is U+0061 and É is U+00C9, hence Bob, Zed, alice,
             // Émile. A locale's order would typically put alice first.
             l.join("0", "alice");
             l.join("0", "Zed");
             l.join("0", "Bob");
             l.join("0", "Émile");
         },
         {{"Bob", false}, {"Zed", false}, {"alice", false}, {"Émile", false}}},
    };
    for (const WhoCase& c : cases) {
        PeerDirectory peers;
        c.events(peers);
        EXPECT_EQ(presentPeers(peers), c.present) << c.what;
    }
}

} // namespace
