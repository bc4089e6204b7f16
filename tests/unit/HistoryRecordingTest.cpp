// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a copy keeps in its history: a whole core on an in-process subnet
// hears the other peers' datagrams, the user enters lines, and the history
// holds every line its transcripts received, each with its conversation,
// kind and own nickname, in order.

#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "HistoryTesting.h"
#include "LoopbackHub.h"
#include "ScriptedDialogs.h"
#include "VirtualClock.h"

#include "core/Conversations.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/Limits.h"
#include "core/LineRules.h"
#include "core/Session.h"
#include "history/HistoryStore.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "settings/Options.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::history;
using namespace tolvex::history::test;
using tolvex::test::FakeHostInfo;
using tolvex::test::ScriptedDialogs;
using tolvex::test::VirtualClock;

namespace {

/// A copy named "alpha" on an in-process subnet, its history in a folder of
/// the test's own.
class Recording : public HistoryTest {
protected:
    // The nickname "alpha" decides which datagrams below count as meant for this copy.
    Recording()
        : host(QStringLiteral("alpha")),
          core(Core::Services{hub.createTransport(), dialogs, host, clock}, options)
    {
        core.start(Core::Start::Quietly);
        core.session().setNickname(QStringLiteral("alpha"));
    }

    void hear(const QStringList& clearTexts)
    {
        for (const QString& text : clearTexts) {
            hub.inject(wire::toDatagram(text));
            tolvex::test::settle(hub);
        }
    }

    /// Every stored line, oldest first.
    QList<HistoryLine> stored()
    {
        // Lines still waiting in the store would be missing from the file the reader opens, so the
        // store is flushed first. The check is an EXPECT because a fatal ASSERT cannot be used in
        // a function that returns a value. The history must be open here, as store() is null after
        // close().
        EXPECT_TRUE(core.history().store()->flush()) << qPrintable(core.history().store()->offMessage());
        HistoryReader reader(databasePath());
        // No words, conversation or dates set, so the query asks for everything up to 100000
        // lines. A search answers newest first, hence the reversal.
        QList<HistoryLine> lines = reader.search(HistoryQuery{QString(), {}, {}, {}, 100000});
        std::reverse(lines.begin(), lines.end());
        return lines;
    }

    // The core is built from the members above it, so it has to stay the last one: members are
    // constructed in the order declared and destroyed in reverse, which keeps the hub, dialogs,
    // host, clock and options alive as long as the core.
    LoopbackHub hub;
    ScriptedDialogs dialogs;
    FakeHostInfo host;
    VirtualClock clock;
    Options options;
    Core core;
};

// What a stored line is compared with. The time is left out because its exact value is not known
// beforehand; the test only asks that it is valid.
struct Kept {
    Conversation conversation;
    LineKind kind;
    QString ownNick;
    QString text;
};

TEST_F(Recording, KeepsEveryTranscriptLineWithItsKind)
{
    core.history().open(databasePath(), Retention{});
    ChatLineRules chat;
    PublicLineRules board;
    const Conversation bob = Conversation::with(QStringLiteral("bob"));
    const Conversation robert = Conversation::with(QStringLiteral("robert"));

    // Four of these five are kept; the one to eve is not. On the board the sender is compared
    // letter for letter: "alpha" is this copy, so its line is a MessageOut, while "Alpha" is
    // somebody else and gives a MessageIn.
    hear({QStringLiteral("privmsg://bob+alpha:hello alpha"),
          QStringLiteral("privmsg://bob+eve:not for alpha"),
          QStringLiteral("public://carol:hello all"),
          QStringLiteral("public://alpha:hello carol"),
          QStringLiteral("public://Alpha:another alpha")});
    // A line typed in a conversation stays in that conversation: "/msg carol psst" typed to bob is
    // kept as a MsgEcho under bob, not under carol, and "/msg dave hush" typed on the board stays
    // with the board.
    core.history().entered(chat.enter(QStringLiteral("hi bob"), core.session().nickname()), bob);
    core.history().entered(chat.enter(QStringLiteral("/msg carol psst"), core.session().nickname()),
                           bob);
    core.history().entered(board.enter(QStringLiteral("/msg dave hush"), core.session().nickname()),
                           Conversation::board());
    // Entered lines that leave nothing of the conversation in a transcript:
    // a public line (it comes back from the network), "/clear", the flood
    // stop's own words.
    core.history().entered(board.enter(QStringLiteral("to everyone"), core.session().nickname()),
                           Conversation::board());
    core.history().entered(chat.enter(QStringLiteral("/clear"), core.session().nickname()), bob);
    // Runs into the flood stop on purpose. The expected list holds four "again" lines for this
    // loop, so it has to be looked at again whenever Slots changes.
    for (int n = 0; n < ChatLineRules::Slots; ++n)
        core.history().entered(chat.enter(QStringLiteral("again"), core.session().nickname()), bob);
    // From the change on, the conversation goes by "robert", and the notice of the change is
    // already stored under the new name; bob's earlier lines keep the old one. The reply to
    // "someone" and the error to "ALPHA" are dropped, since the addressee must match the own
    // nickname exactly.
    hear({QStringLiteral("nick://bob:robert"),
          QStringLiteral("privmsg://robert+alpha:it is me"),
          QStringLiteral("away://robert+alpha:gone fishing"),
          QStringLiteral("away://robert+someone:not for alpha"),
          QStringLiteral("error://dave+alpha:no such file"),
          QStringLiteral("error://dave+ALPHA:not exactly alpha")});
    // Each line carries the nickname in use when it was recorded: the next message is stored with
    // "alpha2", while the fifteen lines before it keep "alpha".
    core.session().setNickname(QStringLiteral("alpha2"));
    hear({QStringLiteral("privmsg://robert+alpha2:new name")});

    const QString me = QStringLiteral("alpha");
    const QList<Kept> expected = {
        {bob, LineKind::MessageIn, me, QStringLiteral("<bob> hello alpha")},
        {Conversation::board(), LineKind::MessageIn, me, QStringLiteral("<carol> hello all")},
        {Conversation::board(), LineKind::MessageOut, me, QStringLiteral("<alpha> hello carol")},
        {Conversation::board(), LineKind::MessageIn, me, QStringLiteral("<Alpha> another alpha")},
        {bob, LineKind::MessageOut, me, QStringLiteral("<alpha> hi bob")},
        {bob, LineKind::MsgEcho, me, QStringLiteral("*carol* -> psst")},
        {Conversation::board(), LineKind::MsgEcho, me, QStringLiteral("*dave* -> hush")},
        {bob, LineKind::MessageOut, me, QStringLiteral("<alpha> again")},
        {bob, LineKind::MessageOut, me, QStringLiteral("<alpha> again")},
        {bob, LineKind::MessageOut, me, QStringLiteral("<alpha> again")},
        {bob, LineKind::MessageOut, me, QStringLiteral("<alpha> again")},
        {robert, LineKind::NicknameChange, me, QStringLiteral("*** bob changed handle to robert")},
        {robert, LineKind::MessageIn, me, QStringLiteral("<robert> it is me")},
        {robert, LineKind::BusyReply, me, QStringLiteral("robert (gone fishing)")},
        {Conversation::with(QStringLiteral("dave")), LineKind::Error, me,
         QStringLiteral("no such file")},
        {robert, LineKind::MessageIn, QStringLiteral("alpha2"), QStringLiteral("<robert> new name")},
    };
    const QList<HistoryLine> lines = stored();
    // Stops here on a wrong count, since the loop below indexes both lists by the same number. The
    // message prints the stored texts, which shows the line that is missing or extra.
    ASSERT_EQ(lines.size(), expected.size()) << textsOf(lines).join(u'\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(lines[i].conversation, expected[i].conversation);
        EXPECT_EQ(lines[i].kind, expected[i].kind);
        EXPECT_EQ(lines[i].ownNick, expected[i].ownNick);
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_TRUE(lines[i].time.isValid());
    }
}

TEST_F(Recording, KeepsNothingUntilOpenedAndAfterClosed)
{
    // Heard while no history is open. It must not be saved up and written once open() is called.
    hear({QStringLiteral("public://carol:before")});
    core.history().open(databasePath(), Retention{});
    hear({QStringLiteral("public://carol:while open")});
    // Flushed while the store still exists. After close() there is none to ask, so the test reads
    // the file with its own reader instead of calling stored().
    ASSERT_TRUE(core.history().store()->flush());
    core.history().close();
    EXPECT_EQ(core.history().store(), nullptr);
    hear({QStringLiteral("public://carol:after")});
    HistoryReader reader(databasePath());
    EXPECT_EQ(textsOf(reader.search(HistoryQuery{QString(), {}, {}, {}, 10})),
              QStringList{QStringLiteral("<carol> while open")});
}

TEST_F(Recording, KeepsALongLineCutWithANote)
{
    core.history().open(databasePath(), Retention{});
    // Longer than a line may be kept, and than a datagram carries.
    const QString text(limits::HistoryLineLength + 5000, u'x');
    // Handed to the recorder directly, past the network, because no datagram could bring a text of
    // this length.
    core.history().record(Conversation::board(), LineKind::MessageIn, text);
    const QList<HistoryLine> lines = stored();
    ASSERT_EQ(lines.size(), 1);
    // The note counts towards the limit: the text that is left and the note together fit into
    // HistoryLineLength.
    EXPECT_LE(lines[0].text.size(), limits::HistoryLineLength);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("xxxx")));
    EXPECT_TRUE(lines[0].text.endsWith(QStringLiteral(" characters cut]")));
}

TEST_F(Recording, SaysOnceWhenTheHistoryCannotBeKept)
{
    // A file that is no database: the copy goes on, its history is off and
    // the file stays as it was.
    {
        // The block closes the file, so all 4096 bytes are written before the history tries to
        // open it.
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
    }
    // The spy is in place before open(), so no signal goes uncounted. wait() succeeds only for a
    // signal that arrives while it runs, so the test relies on turnedOff coming through the event
    // loop and not from within open().
    QSignalSpy off(&core.history(), &HistoryRecorder::turnedOff);
    core.history().open(databasePath(), Retention{});
    ASSERT_TRUE(off.wait(10000));
    EXPECT_TRUE(off.first().at(0).toString().startsWith(QStringLiteral("History is off: ")));
    hear({QStringLiteral("privmsg://bob+alpha:still heard")});
    // The message still opened a conversation with bob, and handling it with the history off
    // brought no second signal.
    EXPECT_EQ(core.conversations().count(), 1);
    EXPECT_EQ(off.size(), 1);
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'z'));
}

} // namespace
