// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a copy keeps of what the network sends: every store within its bounds
// in count and in bytes, cut and dropped the same way everywhere, and said.

#include "EventLoop.h"
#include "QtPrinters.h"
#include "TestNames.h"

#include "core/Conversations.h"
#include "core/DropNotices.h"
#include "core/Limits.h"
#include "core/PeerDirectory.h"
#include "core/QueryList.h"
#include "core/TextBounds.h"
#include "core/TranscriptBuffer.h"
#include "core/TranscriptLines.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const QString Note = transcript::olderLinesDropped();
constexpr QChar Ellipsis(0x2026);
constexpr qsizetype Kept = limits::NicknameLength;

/// A line of `length` characters that says which it is.
QString line(int number, qsizetype length)
{
    const QString head = QStringLiteral("%1:").arg(number);
    return head + QString(std::max<qsizetype>(length - head.size(), 0), u'x');
}

} // namespace

// --- nicknames --------------------------------------------------------------

namespace {

struct NicknameCase {
    const char* name;
    QString nick;
    QString kept;
};

void PrintTo(const NicknameCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeptNicknames : public ::testing::TestWithParam<NicknameCase> {};

const QString Pair = QStringLiteral("\U0001F600"); // two code units

} // namespace

TEST_P(KeptNicknames, AreWholeUpToTheBoundAndCutOneLongerBeyond)
{
    const NicknameCase& c = GetParam();
    const QString kept = keptNickname(c.nick);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(isCutNickname(kept), c.nick.size() > Kept);
    // Cut the same way twice, so that kept nicknames compare as they are.
    EXPECT_EQ(keptNickname(kept), kept);
    if (isCutNickname(kept)) {
        EXPECT_EQ(kept.size(), Kept + 1);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, KeptNicknames, ::testing::Values(
    NicknameCase{"Empty", QString(), QString()},
    NicknameCase{"Short", QStringLiteral("bob"), QStringLiteral("bob")},
    NicknameCase{"AtTheBound", QString(Kept, u'a'), QString(Kept, u'a')},
    NicknameCase{"OneOver", QString(Kept + 1, u'a'), QString(Kept, u'a') + Ellipsis},
    NicknameCase{"SixtyKilobytes", QString(60 * 1024, u'a'), QString(Kept, u'a') + Ellipsis},
    NicknameCase{"APairAcrossTheBound", QString(Kept - 1, u'a') + Pair + u'b',
                 QString(Kept - 1, u'a') + Ellipsis + Ellipsis},
    NicknameCase{"APairJustWithin", QString(Kept - 2, u'a') + Pair + u'b',
                 QString(Kept - 2, u'a') + Pair + Ellipsis}
), NamedBy<&NicknameCase::name>());
// clang-format on

namespace {

struct CutCase {
    const char* name;
    qsizetype length;
    qsizetype maxLength;
    bool cut;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutTexts : public ::testing::TestWithParam<CutCase> {};

} // namespace

TEST_P(CutTexts, KeepWithinTheirLengthAndSayHowMuchWent)
{
    const CutCase& c = GetParam();
    const QString text = line(7, c.length);
    const QString result = cutText(text, c.maxLength);
    if (!c.cut) {
        EXPECT_EQ(result, text);
        return;
    }
    EXPECT_LE(result.size(), c.maxLength);
    const qsizetype note = result.indexOf(QStringLiteral(" [… "));
    ASSERT_GE(note, 0) << result.toStdString();
    EXPECT_TRUE(text.startsWith(result.left(note)));
    EXPECT_EQ(result.mid(note), QStringLiteral(" [… %1 characters cut]").arg(text.size() - note));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CutTexts, ::testing::Values(
    CutCase{"Shorter", 10, 100, false},
    CutCase{"AtTheLength", 100, 100, false},
    CutCase{"OneOver", 101, 100, true},
    CutCase{"SixtyFourKilobytesIntoAThousand", 64 * 1024, 1000, true},
    CutCase{"NineCharactersCutLeaveRoomForATenth", 109, 100, true}
), NamedBy<&CutCase::name>());
// clang-format on

TEST(CutTexts, NeverEndInsideACharacter)
{
    // The pair would be split at the room left before the note.
    const QString text = QString(60, u'a') + Pair + QString(200, u'b');
    for (qsizetype maxLength = 80; maxLength < 120; ++maxLength) {
        const QString result = cutText(text, maxLength);
        const qsizetype note = result.indexOf(QStringLiteral(" [… "));
        ASSERT_GT(note, 0);
        EXPECT_FALSE(result.at(note - 1).isHighSurrogate()) << maxLength;
    }
}

// --- transcripts ----------------------------------------------------------

namespace {

/// Lines of the given lengths go into a transcript bounded so; what stays.
struct TranscriptCase {
    const char* name;
    TranscriptBound bound;
    std::vector<qsizetype> lengths;
    /// The numbers of the lines kept (their index in `lengths`), oldest first.
    std::vector<int> kept;
    bool noted;
    /// The newest line was cut to fit.
    bool cut = false;
};

void PrintTo(const TranscriptCase& c, std::ostream* out)
{
    *out << c.name;
}

class TranscriptBounds : public ::testing::TestWithParam<TranscriptCase> {};

/// A bound of `lines` lines and `characters` characters of text (the note's
/// among them once it is there).
TranscriptBound bound(int lines, qsizetype characters)
{
    return {lines, characters * 2};
}

} // namespace

TEST_P(TranscriptBounds, KeepTheNewestLinesWholeUnderANote)
{
    const TranscriptCase& c = GetParam();
    TranscriptBuffer buffer(c.bound);
    QStringList sent;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
        sent << line(int(i), c.lengths[i]);
        buffer.append(sent.last());
        ASSERT_LE(buffer.bytes(), c.bound.bytes) << "after line " << i;
        ASSERT_LE(buffer.count() + (buffer.droppedAny() ? 1 : 0), c.bound.lines);
    }
    QStringList expected;
    for (const int number : c.kept)
        expected << sent.at(number);
    const QStringList lines = buffer.lines();
    EXPECT_EQ(buffer.droppedAny(), c.noted);
    if (c.cut) {
        ASSERT_EQ(lines.size(), expected.size());
        EXPECT_EQ(lines.mid(0, lines.size() - 1), expected.mid(0, expected.size() - 1));
        EXPECT_EQ(lines.last(), lineWithin(expected.last(), c.bound));
        EXPECT_NE(lines.last(), expected.last());
        EXPECT_LE(lines.last().size(), c.bound.lineLength());
    } else {
        EXPECT_EQ(lines, expected);
    }
    // What a window takes over it keeps whole: the same bound, the same lines.
    EXPECT_EQ(buffer.take(), lines);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_FALSE(buffer.droppedAny());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, TranscriptBounds, ::testing::Values(
    TranscriptCase{"WithinBoth", bound(10, 200), {10, 20, 30}, {0, 1, 2}, false},
    TranscriptCase{"AtTheByteBound", bound(10, 200), {100, 60, 40}, {0, 1, 2}, false},
    // One character over: the oldest goes, and the note takes its place.
    TranscriptCase{"OneCharacterOver", bound(10, 200), {100, 60, 41}, {1, 2}, true},
    TranscriptCase{"AtTheLineBound", bound(4, 1000), {1, 1, 1, 1}, {0, 1, 2, 3}, false},
    // The note counts as a line: two go for the first line too many.
    TranscriptCase{"OneLineOver", bound(4, 1000), {1, 1, 1, 1, 1}, {2, 3, 4}, true},
    TranscriptCase{"ManyLinesOver", bound(4, 1000), {1, 1, 1, 1, 1, 1, 1, 1}, {5, 6, 7}, true},
    // The longest line taken whole leaves room for the note alone.
    TranscriptCase{"ALineOfTheLongestLength", bound(10, 200), {100, 200 - 65}, {1}, true},
    TranscriptCase{"ALineLargerThanTheWholeBound", bound(10, 200), {10, 20, 500}, {0, 1, 2}, false,
                   true},
    TranscriptCase{"ALineLargerThanTheWholeBoundPushesTheOthersOut", bound(10, 200),
                   {100, 60, 500}, {2}, true, true},
    TranscriptCase{"AFloodOfLargeLines", bound(10000, 1000), std::vector<qsizetype>(50, 300),
                   {47, 48, 49}, true}
), NamedBy<&TranscriptCase::name>());
// clang-format on

TEST(TranscriptBounds, LeaveRoomForTheNote)
{
    ASSERT_EQ(Note.size(), 65) << "the table above counts on it";
    EXPECT_EQ(bound(10, 200).lineLength(), 200 - 65);
}

TEST(TranscriptBounds, AreTheProgramsForEveryTranscript)
{
    const TranscriptBound program;
    EXPECT_EQ(program.lines, limits::TranscriptLines);
    EXPECT_EQ(program.bytes, limits::TranscriptBytes);
    // A line as large as a datagram holds fits whole.
    EXPECT_GT(program.lineLength(), 65507);
}

// --- conversations --------------------------------------------------------

namespace {

class ConversationsFixture : public ::testing::Test {
protected:
    PeerDirectory peers;
    Conversations conversations{peers, nullptr};

    QStringList linesOf(const QString& partner)
    {
        const int number = conversations.find(partner);
        return number ? conversations.takeLines(number).lines : QStringList();
    }
};

/// A private line of 60 KB.
QString largeText(int number)
{
    return line(number, 60 * 1024);
}

} // namespace

TEST_F(ConversationsFixture, UnseenLinesStayWithinTheirBoundAndAFloodPaysForItself)
{
    QSignalSpy dropped(&conversations, &Conversations::unseenLinesDropped);
    // A friend writes a little, then a hundred made-up senders flood.
    conversations.route(QStringLiteral("friend"), QStringLiteral("are you there?"));
    int sent = 0;
    for (int round = 0; round < 4; ++round) {
        for (int sender = 0; sender < 100; ++sender) {
            conversations.route(QStringLiteral("sender-%1").arg(sender), largeText(sent++));
            ASSERT_LE(conversations.unseenBytes(), limits::UnseenLinesBytes);
        }
    }
    EXPECT_GT(dropped.count(), 0);

    // The friend's line is the smallest: it stays, with nothing over it.
    const int friendNumber = conversations.find(QStringLiteral("friend"));
    const Conversations::Lines friendLines = conversations.takeLines(friendNumber);
    EXPECT_EQ(friendLines.lines, QStringList{"<friend> are you there?"});
    EXPECT_FALSE(friendLines.olderDropped);

    // The newest line of the flood is never the one that goes; older ones
    // went, and the conversation says so when it is shown.
    const Conversations::Lines last =
        conversations.takeLines(conversations.find(QStringLiteral("sender-99")));
    ASSERT_FALSE(last.lines.isEmpty());
    EXPECT_EQ(last.lines.last(), "<sender-99> " + largeText(sent - 1));
    EXPECT_TRUE(last.olderDropped);
    // Taken lines no longer count.
    EXPECT_LE(conversations.unseenBytes(), limits::UnseenLinesBytes - textBytes(last.lines.last()));
}

TEST_F(ConversationsFixture, OnePartnerKeepsATranscriptsWorth)
{
    for (int i = 0; i < 20; ++i)
        conversations.route(QStringLiteral("ann"), largeText(i));
    const Conversations::Lines lines =
        conversations.takeLines(conversations.find(QStringLiteral("ann")));
    qsizetype bytes = textBytes(Note);
    for (const QString& kept : lines.lines)
        bytes += textBytes(kept);
    EXPECT_LE(bytes, limits::TranscriptBytes);
    EXPECT_TRUE(lines.olderDropped);
    EXPECT_EQ(lines.lines.last(), "<ann> " + largeText(19));
}

TEST_F(ConversationsFixture, APartnerWithALongNicknameIsKeptCutEverywhere)
{
    const QString longNick = QString(60 * 1024, u'z');
    const QString kept = keptNickname(longNick);
    conversations.route(longNick, QStringLiteral("hello"));
    conversations.route(longNick, QStringLiteral("again"));
    ASSERT_EQ(conversations.count(), 1);
    EXPECT_EQ(conversations.partner(1), kept);
    EXPECT_EQ(conversations.queries().entries(), QStringList{kept});
    EXPECT_EQ(conversations.find(longNick), 1);
    EXPECT_EQ(linesOf(kept), (QStringList{"<" + kept + "> hello", "<" + kept + "> again"}));

    // A rename of the long nickname reaches the conversation and the query.
    conversations.rename(longNick, QStringLiteral("zed"));
    EXPECT_EQ(conversations.partner(1), "zed");
    EXPECT_EQ(conversations.queries().entries(), QStringList{"zed"});
}

TEST_F(ConversationsFixture, TheNetworkStartsNoMoreThanItsBoundButTheUserStill)
{
    QSignalSpy refused(&conversations, &Conversations::senderRefused);
    for (int i = 0; i < limits::Conversations; ++i)
        conversations.route(QStringLiteral("s%1").arg(i), QStringLiteral("hi"));
    ASSERT_EQ(conversations.count(), limits::Conversations);
    EXPECT_EQ(refused.count(), 0);

    conversations.route(QStringLiteral("one too many"), QStringLiteral("hi"));
    EXPECT_EQ(conversations.count(), limits::Conversations);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(conversations.find(QStringLiteral("one too many")), 0);
    // Those already there still get their lines.
    conversations.route(QStringLiteral("s0"), QStringLiteral("still here"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(linesOf(QStringLiteral("s0")), (QStringList{"<s0> hi", "<s0> still here"}));

    // The user opens a conversation of their own from the peer list.
    peers.join(QStringLiteral("0"), QStringLiteral("friend"));
    conversations.openFromPeerList(0);
    EXPECT_EQ(conversations.count(), limits::Conversations + 1);
    EXPECT_EQ(conversations.queries().entries().size(), limits::Conversations + 1);
}

// --- the peer directory ---------------------------------------------------

TEST(PeerDirectoryBounds, ALongNicknameIsListedCutAndFoundByItsWholeOrItsCutForm)
{
    PeerDirectory peers;
    const QString stem = QString(Kept, u'n');
    const QString first = stem + QStringLiteral("-first") + QString(60 * 1024, u'a');
    const QString second = stem + QStringLiteral("-second");
    using Changes = PeerDirectory::Changes;
    EXPECT_EQ(peers.join(QStringLiteral("0"), first), (Changes{1, 0}));
    // Alike in what is kept: the same peer.
    EXPECT_EQ(peers.join(QStringLiteral("1"), second), (Changes{0, 1}));
    ASSERT_EQ(peers.count(), 1);
    const QString caption = peers.nickAt(0);
    EXPECT_EQ(caption, stem + Ellipsis);
    EXPECT_TRUE(isCutNickname(caption));
    EXPECT_TRUE(peers.containsAddressee(first));
    EXPECT_TRUE(peers.containsAddressee(caption));

    // Every message finds it, by the whole nickname as by the caption.
    EXPECT_EQ(peers.markUnread(first.toUpper()), (Changes{0, 1}));
    EXPECT_EQ(peers.setAway(caption), (Changes{0, 1}));
    EXPECT_EQ(peers.quit(first), (Changes{0, 1}));
    EXPECT_EQ(peers.describe(), QStringList{caption + "=0"});
    EXPECT_EQ(peers.rename(first, QStringLiteral("bob")), (Changes{0, 1}));
    EXPECT_EQ(peers.describe(), QStringList{"bob=0"});
}

TEST(PeerDirectoryBounds, ListsNoMoreThanItsBoundUntilItIsCleanedUp)
{
    PeerDirectory peers;
    for (int i = 0; i < limits::Peers; ++i)
        peers.join(QStringLiteral("0"), QStringLiteral("peer%1").arg(i));
    ASSERT_EQ(peers.count(), limits::Peers);

    using Changes = PeerDirectory::Changes;
    EXPECT_EQ(peers.join(QStringLiteral("0"), QStringLiteral("newcomer")), (Changes{0, 0, 1}));
    EXPECT_EQ(peers.count(), limits::Peers);
    // Those listed still change.
    EXPECT_EQ(peers.join(QStringLiteral("1"), QStringLiteral("PEER7")), (Changes{0, 1}));

    peers.clear();
    EXPECT_EQ(peers.join(QStringLiteral("0"), QStringLiteral("newcomer")), (Changes{1, 0}));
}

// --- what is said ---------------------------------------------------------

TEST(DropNotices, TellTheFirstAtOnceAndHowManyMoreOncePerQuietSpell)
{
    DropNotices notices(100);
    QSignalSpy said(&notices, &DropNotices::noticed);
    notices.add(DropNotices::Kind::PeerListFull);
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), DropNotices::line(DropNotices::Kind::PeerListFull, 1));

    // A flood of them makes one more line, after the quiet spell.
    for (int i = 0; i < 500; ++i)
        notices.add(DropNotices::Kind::PeerListFull);
    notices.add(DropNotices::Kind::UnseenLineDropped, 7);
    ASSERT_EQ(said.count(), 2) << "another kind is told at once";
    EXPECT_EQ(said.at(1).at(0).toString(),
              DropNotices::line(DropNotices::Kind::UnseenLineDropped, 7));
    ASSERT_TRUE(waitUntil([&] { return said.count() == 3; }, 2000));
    EXPECT_EQ(said.at(2).at(0).toString(), DropNotices::line(DropNotices::Kind::PeerListFull, 500));

    // Quiet again: nothing more is said, and the next one is told at once.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(said.count(), 3);
    notices.add(DropNotices::Kind::PeerListFull);
    EXPECT_EQ(said.count(), 4);
}

TEST(DropNotices, SayWhatWentAndWhy)
{
    using Kind = DropNotices::Kind;
    EXPECT_EQ(DropNotices::line(Kind::PeerListFull, 1),
              "a new nickname was not listed: the peer list holds 10000 already; "
              "\"Clean up list\" makes room");
    EXPECT_EQ(DropNotices::line(Kind::ConversationsFull, 3),
              "3 private lines from new senders were dropped: 10000 conversations are open "
              "already");
    EXPECT_EQ(DropNotices::line(Kind::NicknameCut, 2),
              "2 new nicknames longer than 128 characters were cut to their start; nothing can "
              "be sent to a cut nickname");
    EXPECT_EQ(DropNotices::line(Kind::UnseenLineDropped, 1),
              "an older line of an unread conversation was dropped to save memory; the newest "
              "are kept");
}
