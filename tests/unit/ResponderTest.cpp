// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "LoopbackHub.h"
#include "ScriptedDialogs.h"
#include "TestNames.h"
#include "Traffic.h"
#include "VirtualClock.h"

#include "core/Responder.h"
#include "core/Session.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "settings/Options.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// The session of "alpha" and its answers, on an in-process subnet. What the
/// copy does with each datagram is set up like the main window does it.
struct Alpha {
    Alpha()
        : host(QStringLiteral("alpha")), ncq(nullptr, hub.createTransport(), {dialogs, host, clock})
    {
        session.attach(ncq);
        ncq.Loaded();
        options.setBusyText(QStringLiteral("User is busy"));
        QObject::connect(&ncq, &Tncq::OnProbe, [this](QString) { responder.answerProbe(); });
        // The third argument is not passed on, so the responder has to decide from the first two
        // and from what it holds itself.
        QObject::connect(&ncq, &Tncq::OnMessage, [this](QString s, QString d, QString) {
            responder.acceptPrivateMessage(s, d);
        });
        QObject::connect(&ncq, &Tncq::OnSetAway,
                         [this](QString s) { responder.applyAwayAnnouncement(s); });
        // A true result adds one and a false one adds nothing, so an announcement that is ignored
        // leaves the count as it was.
        QObject::connect(&ncq, &Tncq::OnKill,
                         [this](QString d) { kills += responder.obeyKill(d) ? 1 : 0; });
        QObject::connect(&ncq, &Tncq::OnAskWeb,
                         [this](QString s, QString d) { responder.answerWebRequest(s, d); });
        settle(hub);
    }

    /// What alpha sends in answer to each clear text, as clear texts.
    QStringList answersTo(const QStringList& told)
    {
        // The qualified name is needed: inside the class the plain one finds this member, which
        // takes no hub.
        return clearTexts(test::answersTo(hub, told));
    }

    // Members are built in the order they stand here, whatever the initialiser list says. The hub,
    // dialogs, host and clock must stay above ncq, whose construction uses them.
    LoopbackHub hub;
    ScriptedDialogs dialogs;
    FakeHostInfo host;
    VirtualClock clock;
    Tncq ncq;
    Session session;
    Options options;
    // Takes the session and the options of this same object, so it has to stay below both.
    Responder responder{session, options};
    int kills = 0;
};

// One row of the table: before prepares a new Alpha, received is then told to it, and answers is
// what it must send, in that order. An empty answers list demands silence.
struct AnswerCase {
    const char* what;
    std::function<void(Alpha&)> before;
    QStringList received;
    QStringList answers;
};

// googletest finds this by its name and parameter type and then shows the description of a row
// where it would otherwise dump bytes.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.what;
}

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// This is a toggle, so it makes alpha away only if it was present, as a new Alpha is. A second
// call would bring it back.
void away(Alpha& a)
{
    a.session.toggleAway();
    a.hub.clearTraffic();
}

// Also a toggle, from the online state a new Alpha starts in. The row that combines both calls
// this first, so there the away choice is made while offline.
void offline(Alpha& a)
{
    a.session.toggleOnline();
}

void serving(Alpha& a)
{
    a.session.setWebServing(true);
    a.responder.setWebAddress([] { return QStringLiteral("http://10.213.0.1:8080/"); });
}

// Rows without preparation need this, because the test calls before unconditionally and an empty
// std::function would throw.
void nothing(Alpha&) {}

} // namespace

// Each row gets its own Alpha, so a kill or an away state cannot reach the next one. Whole lists
// are compared: an extra answer fails just like a missing one.
TEST_P(Answers, AreTheNetworksRules)
{
    const AnswerCase& c = GetParam();
    Alpha alpha;
    c.before(alpha);
    EXPECT_EQ(alpha.answersTo(c.received), c.answers);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Answers, ::testing::Values(
    AnswerCase{"a probe while online", nothing, {"probe://"}, {"join://alpha:0"}},
    AnswerCase{"a probe while away", away, {"probe://"}, {"join://alpha:1"}},
    AnswerCase{"no answer while offline", offline, {"probe://"}, {}},
    AnswerCase{"a busy reply while away", away, {"privmsg://bob+alpha:hi"}, {"away://alpha+bob:User is busy"}},
    AnswerCase{"the addressee in any letter case", away, {"privmsg://bob+ALPHA:hi"}, {"away://alpha+bob:User is busy"}},
    AnswerCase{"a busy reply while away, offline or not", [](Alpha& a) { offline(a); away(a); }, {"privmsg://bob+alpha:hi"}, {"away://alpha+bob:User is busy"}},
    AnswerCase{"no busy reply while present", nothing, {"privmsg://bob+alpha:hi"}, {}},
    AnswerCase{"no reply to messages for others", away, {"privmsg://bob+alphas:hi", "privmsg://bob+eve:hi"}, {}},
    AnswerCase{"a saway naming it exactly makes it away, silently", nothing, {"saway://alpha", "probe://", "privmsg://bob+alpha:x"}, {"join://alpha:1", "away://alpha+bob:User is busy"}},
    AnswerCase{"a saway compares exactly", nothing, {"saway://Alpha", "probe://"}, {"join://alpha:0"}},
    AnswerCase{"a kill naming it: one quit, then later kills are ignored", nothing, {"kill://alpha", "kill://alpha"}, {"quit://alpha"}},
    AnswerCase{"a kill compares exactly", nothing, {"kill://ALPHA"}, {}},
    AnswerCase{"no web share: the refusal", nothing, {"http://bob:alpha"}, {"error://alpha+bob:i do not run a webserver at this time!"}},
    AnswerCase{"a web share: its address", serving, {"http://bob:alpha"}, {"https://alpha+bob:http://10.213.0.1:8080/"}},
    AnswerCase{"a web request compares exactly", serving, {"http://bob:Alpha", "http://bob:eve"}, {}},
    AnswerCase{"others' presence is not answered", away, {"join://bob:0", "quit://bob", "public://bob:hi", "away://bob+alpha:busy", "hello"}, {}}
), tolvex::test::NamedBy<&AnswerCase::what>());
// clang-format on

TEST(Session, OnlineAndAwayGoOutAsJoinsAndQuitsAndAreAnnounced)
{
    Alpha alpha;
    QSignalSpy online(&alpha.session, &Session::onlineChanged);
    QSignalSpy awayChosen(&alpha.session, &Session::awayChosenChanged);
    QSignalSpy awayFlag(&alpha.session, &Session::awayChanged);
    // Drops what start-up sent, so that the list compared below begins with the first toggle.
    alpha.hub.clearTraffic();

    alpha.session.toggleOnline();
    alpha.session.toggleOnline();
    alpha.session.toggleAway();
    alpha.session.toggleAway();
    settle(alpha.hub);
    EXPECT_EQ(clearTexts(alpha.hub.traffic()),
              (QStringList{"quit://alpha", "join://alpha:0", "join://alpha:1", "join://alpha:0"}));
    // Two toggles of each kind give two signals each. Going away by choice also moves the away
    // flag, hence its own two.
    EXPECT_EQ(online.count(), 2);
    EXPECT_EQ(awayChosen.count(), 2);
    EXPECT_EQ(awayFlag.count(), 2);

    // Away by announcement: the flag, not the user's choice.
    alpha.answersTo({"saway://alpha"});
    EXPECT_TRUE(alpha.session.away());
    EXPECT_FALSE(alpha.session.awayChosen());
}

TEST(Session, TheFirstFloodHaltToEndAllowsPrivateSendingAgain)
{
    Session session;
    QSignalSpy allowed(&session, &Session::privateSendingAllowedChanged);
    session.floodHaltStarted();
    session.floodHaltStarted();
    EXPECT_FALSE(session.privateSendingAllowed());
    EXPECT_EQ(session.activeFloodHalts(), 2);
    session.floodHaltEnded();
    EXPECT_TRUE(session.privateSendingAllowed()) << "while another halt still runs";
    EXPECT_EQ(session.activeFloodHalts(), 1);
    session.floodHaltEnded();
    EXPECT_TRUE(session.privateSendingAllowed());
    // Of four calls two change the value: the first start forbids sending and the first end allows
    // it. The second start and the last end find it already set.
    EXPECT_EQ(allowed.count(), 2);
}
