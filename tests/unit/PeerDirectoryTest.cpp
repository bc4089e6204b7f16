// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"
#include "TestNames.h"

#include "core/PeerDirectory.h"

#include <QLocale>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace tolvex;

namespace {

/// Presence messages as the network delivers them, in clear text.
void apply(PeerDirectory& peers, const QString& message)
{
    const qsizetype colon = message.indexOf(u':', message.indexOf(u"//") + 2);
    const QString kind = message.left(message.indexOf(u"//"));
    const QString body = message.mid(message.indexOf(u"//") + 2);
    const QString first = colon < 0 ? body : message.mid(kind.size() + 2, colon - kind.size() - 2);
    const QString second = colon < 0 ? body : message.mid(colon + 1);
    // The status goes first and the nickname second, the reverse of their order in the message.
    // Both are strings, so the compiler would not notice a swap.
    if (kind == u"join:")
        peers.join(second, first);
    else if (kind == u"quit:")
        peers.quit(body);
    else if (kind == u"saway:")
        peers.setAway(body);
    else if (kind == u"nick:")
        peers.rename(colon < 0 ? QString() : first, second);
    else if (kind == u"unread:")
        peers.markUnread(body);
    else
        FAIL() << "no such message: " << message.toStdString();
}

// One row of the table below: the messages are applied in order to an empty directory, and the
// list is compared once, after the last of them.
struct DirectoryCase {
    const char* what;
    QStringList messages;
    // Items in list order, written as nickname=state: 0 is offline, 1 online, 2 away and 3 unread.
    // The order of the items is part of what is checked.
    QStringList expected;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as DirectoryCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const DirectoryCase& c, std::ostream* out)
{
    *out << c.what;
}

class DirectoryRules : public ::testing::TestWithParam<DirectoryCase> {};

} // namespace

TEST_P(DirectoryRules, KeepTheListAsTheNetworkSaysIt)
{
    // The default locale is US English only while the directory is constructed, and is put back
    // before the first message. The expected orders therefore rest on the directory taking its
    // language at construction, not at each insertion, and do not depend on the machine's
    // settings.
    const DirectoryCase& c = GetParam();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PeerDirectory peers;
    QLocale::setDefault(before);
    for (const QString& message : c.messages)
        apply(peers, message);
    EXPECT_EQ(peers.describe(), c.expected);
}

// The comparisons differ by message: joins and away announcements ignore the
// letter case of A to Z, quits and renames do not. A "join:" without status
// counts as present; "unread:" stands for a private message to a hidden
// window.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DirectoryRules, ::testing::Values(
    DirectoryCase{"a join adds the nickname as heard", {"join://Bob:0"}, {"Bob=1"}},
    DirectoryCase{"status 1 is away, any other status online", {"join://ann:1", "join://bob:2", "join://cid:"}, {"ann=2", "bob=1", "cid=1"}},
    DirectoryCase{"a join in another letter case updates, the first spelling stays", {"join://ann:0", "join://Ann:1"}, {"ann=2"}},
    DirectoryCase{"a join without status counts as online", {"join://ann:1", "join://ANN"}, {"ann=1"}},
    DirectoryCase{"a quit in another letter case is ignored", {"join://ann:0", "quit://Ann"}, {"ann=1"}},
    DirectoryCase{"a quit with the exact nickname", {"join://ann:0", "quit://ann"}, {"ann=0"}},
    DirectoryCase{"a quit leaves an item offline, not gone", {"join://ann:0", "quit://ann", "join://ANN:0"}, {"ann=1"}},
    DirectoryCase{"a saway ignores A to Z case", {"join://ann:0", "saway://ANN"}, {"ann=2"}},
    DirectoryCase{"a saway for nobody changes nothing", {"join://ann:0", "saway://zed"}, {"ann=1"}},
    DirectoryCase{"an unread item survives joins and quits", {"join://ann:0", "unread://ANN", "join://ann:1", "quit://ann"}, {"ann=3"}},
    DirectoryCase{"but not an away announcement", {"join://ann:0", "unread://ann", "saway://ann"}, {"ann=2"}},
    DirectoryCase{"the unread mark ignores A to Z case only", {"join://ann:0", "join://zoë:0", "unread://ANN", "unread://ZOË"}, {"ann=3", "zoë=1"}},
    DirectoryCase{"a rename takes exactly the old nickname", {"join://bob:0", "join://Bobby:0", "nick://Bob:eve", "nick://bob:eve"}, {"Bobby=1", "eve=1"}},
    DirectoryCase{"a rename moves the item to its place", {"join://ann:0", "join://bob:0", "join://zed:0", "nick://ann:yve"}, {"bob=1", "yve=1", "zed=1"}},
    DirectoryCase{"a rename moves the item up past others", {"join://bob:0", "join://cid:0", "join://dan:0", "join://zed:0", "saway://zed", "nick://zed:amy", "nick://bob:don"}, {"amy=2", "cid=1", "dan=1", "don=1"}},
    DirectoryCase{"a rename onto a listed nickname makes two items", {"join://amy:0", "join://ann:0", "nick://amy:ann"}, {"ann=1", "ann=1"}},
    DirectoryCase{"a quit walks equal items and stops at an unread one", {"join://amy:0", "join://ann:0", "nick://amy:ann", "unread://ann", "join://ann:0", "quit://ann"}, {"ann=3", "ann=3"}},
    DirectoryCase{"a rename that changes only the letter case", {"join://ann:0", "nick://ann:ANN", "join://Ann:1", "quit://ANN"}, {"ANN=0"}},
    DirectoryCase{"an index keeps up with renames of unread items", {"join://ann:0", "unread://ann", "nick://ann:Anna", "quit://Anna", "join://anna:0"}, {"Anna=3"}},
    DirectoryCase{"sorted ignoring letter case", {"join://Zoe:0", "join://bob:0", "join://Al, the 2nd:0", "join://carl:0"}, {"Al, the 2nd=1", "bob=1", "carl=1", "Zoe=1"}}
), tolvex::test::NamedBy<&DirectoryCase::what>());
// clang-format on

TEST(PeerDirectory, AQuitWalksInListOrderAndStopsAtTheFirstUnreadItem)
{
    // Renaming "amy" to "ann" is the way to get two items with the same nickname, since a join
    // would update the listed one. The states are then set by row, because a nickname could not
    // tell the two apart.
    PeerDirectory peers;
    for (const char* message : {"join://amy:0", "join://ann:0", "nick://amy:ann"})
        apply(peers, QString::fromLatin1(message));
    // This has to be a fatal check: the steps below address rows 0 and 1 and make no sense without
    // both items.
    ASSERT_EQ(peers.describe(), (QStringList{"ann=1", "ann=1"}));
    // With the unread item first, the quit stops at row 0 and never reaches row 1, which stays
    // online.
    peers.setState(0, StateUnread);
    peers.quit(QStringLiteral("ann"));
    EXPECT_EQ(peers.describe(), (QStringList{"ann=3", "ann=1"}));
    // Now the other way round: row 0 is online and goes offline, then the walk meets the unread
    // item in row 1 and leaves it as it is.
    peers.setState(0, StateOnline);
    peers.setState(1, StateUnread);
    peers.quit(QStringLiteral("ann"));
    EXPECT_EQ(peers.describe(), (QStringList{"ann=0", "ann=3"}));
}

TEST(PeerDirectory, AJoinOfAnAccentedLettersOtherCaseIsAnotherPeer)
{
    // Only A to Z are lowered: "Ä" and "ä" are two nicknames. How two names
    // that collate alike are ordered is the system's affair; both are there.
    PeerDirectory peers;
    apply(peers, QStringLiteral("join://ärger:0"));
    apply(peers, QStringLiteral("join://Ärger:1"));
    // Sorting the strings by character value takes the directory's own order out of the
    // comparison. "Ä" (U+00C4) comes before "ä" (U+00E4), so the expected list is the same on any
    // system.
    QStringList items = peers.describe();
    items.sort();
    EXPECT_EQ(items, (QStringList{"Ärger=2", "ärger=1"}));
}

TEST(PeerDirectory, SortsByTheUsersLanguage)
{
    // The same six nicknames are joined for each language, so only the order of the expected items
    // can differ between the cases.
    struct Case {
        QLocale language;
        QStringList expected;
    };
    const Case cases[] = {
        // A German user finds the accented names among their letters.
        {QLocale(QLocale::German, QLocale::Germany),
         {"ann=1", "Ärger=1", "bob=1", "Émile=1", "eve=1", "Zoe=1"}},
        {QLocale(QLocale::French, QLocale::France),
         {"ann=1", "Ärger=1", "bob=1", "Émile=1", "eve=1", "Zoe=1"}},
        // Without a language: the order of the characters, letter case ignored.
        {QLocale::c(), {"ann=1", "bob=1", "eve=1", "Zoe=1", "Ärger=1", "Émile=1"}},
    };
    // The default locale belongs to the whole process, so it is saved here and restored at the
    // end. The check in the loop is an EXPECT for that reason: an ASSERT would return early and
    // leave the changed locale to later tests.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.name().toStdString());
        // The locale must be set before the directory is constructed, since that is when it takes
        // its language.
        QLocale::setDefault(c.language);
        PeerDirectory peers;
        // The nicknames arrive in an order that matches none of the expected lists, so a directory
        // that merely appended them would fail in each language.
        for (const char* nick : {"Zoe", "Émile", "bob", "Ärger", "eve", "ann"})
            peers.join(QStringLiteral("0"), QString::fromUtf8(nick));
        EXPECT_EQ(peers.describe(), c.expected);
    }
    QLocale::setDefault(before);
}

TEST(PeerDirectory, EachOperationSaysWhatItChangedAndTellsTheViews)
{
    // The spies must be connected before the first join, because their counts below start from an
    // empty directory.
    PeerDirectory peers;
    QSignalSpy inserted(&peers, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&peers, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&peers, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&peers, &QAbstractItemModel::modelReset);

    using Changes = PeerDirectory::Changes;
    // The first number of Changes counts items added, the second items updated. A new nickname
    // gives {1, 0}, an away announcement that changes a state gives {0, 1}.
    EXPECT_EQ(peers.join(QStringLiteral("0"), QStringLiteral("bob")), (Changes{1, 0}));
    EXPECT_EQ(peers.join(QStringLiteral("0"), QStringLiteral("ann")), (Changes{1, 0}));
    EXPECT_EQ(inserted.count(), 2);
    // The outer index picks the second signal, the inner one its second argument, which for
    // rowsInserted is the first new row. Row 0 means that "ann" was put above "bob".
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 0) << "ann goes before bob";

    // A join that changes nothing says so and tells nobody.
    EXPECT_EQ(peers.join(QStringLiteral("0"), QStringLiteral("BOB")), (Changes{0, 0}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(peers.setAway(QStringLiteral("bob")), (Changes{0, 1}));
    // A fatal check, because the next line reads the first recorded signal and there must be one.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);

    // "ann" was in row 0 and "cid" belongs after "bob", so the item moves to row 1. Views are told
    // of a move, not of a removal and an insertion, which lets them keep a selection on the item.
    EXPECT_EQ(peers.rename(QStringLiteral("ann"), QStringLiteral("cid")), (Changes{0, 1}));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(peers.describe(), (QStringList{"bob=2", "cid=1"}));
    EXPECT_EQ(peers.data(peers.index(1), Qt::DisplayRole).toString(), "cid");
    EXPECT_EQ(peers.data(peers.index(0), PeerStateRole).toInt(), StateAway);

    // Clearing has to empty the lookup by nickname along with the list. Otherwise the join below
    // would find a stale entry for "bob" and report an update, where {1, 0} is expected.
    peers.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(peers.count(), 0);
    EXPECT_FALSE(peers.containsAddressee(QStringLiteral("bob")));
    EXPECT_EQ(peers.join(QStringLiteral("1"), QStringLiteral("bob")), (Changes{1, 0}));
    EXPECT_EQ(peers.describe(), QStringList{"bob=2"});
}

TEST(PeerDirectory, AnswersWhetherANicknameIsTakenAsAnAddresseeWould)
{
    PeerDirectory peers;
    peers.join(QStringLiteral("0"), QStringLiteral("Zoë"));
    peers.join(QStringLiteral("0"), QStringLiteral("amy"));
    peers.rename(QStringLiteral("amy"), QStringLiteral("Bea"));
    // Unlike a join, this lookup ignores the case of accented letters as well: "ZOË" finds "Zoë",
    // though a join under that spelling would add a second peer.
    for (const char* taken : {"zoë", "ZOË", "Zoë", "bea", "BEA"})
        EXPECT_TRUE(peers.containsAddressee(QString::fromUtf8(taken))) << taken;
    // "amy" is free again since the rename to "Bea". The others show that accents and trailing
    // spaces count, and that an empty name matches nobody.
    for (const char* free : {"amy", "zoe", "Zoë ", ""})
        EXPECT_FALSE(peers.containsAddressee(QString::fromUtf8(free))) << free;
}

TEST(PeerDirectory, ListsThosePresentInListOrder)
{
    PeerDirectory peers;
    for (const char* message :
         {"join://cid:0", "join://ann:1", "join://bob:0", "quit://bob", "join://Al, the 2nd:0"})
        apply(peers, QString::fromUtf8(message));
    // Being away still counts as present, so "ann" is listed. "bob" stays in the directory as
    // offline but is left out here.
    EXPECT_EQ(peers.present(), (QStringList{"Al, the 2nd", "ann", "cid"}));
}

TEST(PeerDirectory, StaysRightThroughManyPeersRenamesAndCleanUps)
{
    // The indexes against a walk of the list, after every step of a long,
    // mixed sequence.
    PeerDirectory peers;
    // Compares the indexed answer for one nickname with a plain walk over the rows, and checks on
    // the way that neighbouring rows are in order. The ASSERTs leave only the lambda, so the outer
    // loop continues after a failure.
    const auto check = [&peers](const QString& nick) {
        int asciiMatches = 0;
        for (int row = 0; row < peers.count(); ++row) {
            if (peers.nickAt(row).toLower() == nick.toLower())
                ++asciiMatches;
            if (row > 0) {
                ASSERT_LE(peers.nickAt(row - 1).compare(peers.nickAt(row), Qt::CaseInsensitive), 0);
            }
        }
        ASSERT_EQ(peers.containsAddressee(nick), asciiMatches > 0) << nick.toStdString();
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            // 7919 shares no factor with 1000, so 300 successive values of i give 300 different
            // numbers in scattered order: 0, 919, 838, 757 and so on. Inserts therefore land all
            // over the list.
            const QString nick = QStringLiteral("peer%1").arg(i * 7919 % 1000);
            peers.join(QString::number(i % 3), nick);
            if (i % 5 == 0)
                peers.rename(nick, nick.toUpper());
            // The mark ignores letter case, so it also finds an item that was renamed to capitals
            // just above.
            if (i % 11 == 0)
                peers.markUnread(nick);
            // A quit needs the exact spelling, so it matches only where the rename above ran in
            // the same step, that is where i is a multiple of 65. At i = 0 the item is unread by
            // then and stays so; at 65 it goes offline.
            if (i % 13 == 0)
                peers.quit(nick.toUpper());
            check(nick);
        }
        // Renames change only the letter case and quits keep the item, so the count equals the
        // number of different nicknames joined.
        EXPECT_EQ(peers.count(), 300);
        peers.clear();
    }
}
