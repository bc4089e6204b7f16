// SPDX-License-Identifier: GPL-3.0-or-later
//
// The history's writer: every kind of transcript line stored and read back as
// given, the order kept across batches and threads, lines committed without
// being asked, a flood beyond the queue dropped with one notice, and the files
// made private.

#include "HistoryTesting.h"
#include "TempFiles.h"

#include "history/HistoryPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <sys/stat.h>
#include <thread>

using namespace tolvex::history;
using namespace tolvex::history::test;

namespace {

// One transcript line to store and read back. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores and must be unique in the table; the other fields go
// to makeLine() and are then compared with what the reader returns.
struct LineCase {
    const char* name;
    Conversation conversation;
    LineKind kind;
    QString ownNick;
    QString text;
};

// The texts aim at what storage could alter: markup, runs of blanks, text outside Latin, a null
// character with more text after it, a private-use character, and a line of 5006 characters. A
// partner with an empty name must come back as a partner and not as the board, which the isBoard()
// comparison checks.
const LineCase LineCases[] = {
    {"message_in", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<ann> see you at five, by the coffee machine")},
    {"message_out", Conversation::with(QStringLiteral("ann")), LineKind::MessageOut,
     QStringLiteral("me"), QStringLiteral("<me> on my way")},
    {"msg_echo", Conversation::with(QStringLiteral("ann")), LineKind::MsgEcho, QStringLiteral("me"),
     QStringLiteral("*bob* -> see you")},
    {"msg_echo_without_text", Conversation::with(QStringLiteral("ann")), LineKind::MsgEcho,
     QStringLiteral("me"), QStringLiteral("** ->bob")},
    {"nickname_change", Conversation::with(QStringLiteral("bob")), LineKind::NicknameChange,
     QStringLiteral("me"), QStringLiteral("*** ann changed handle to bob")},
    {"busy_reply", Conversation::with(QStringLiteral("carol")), LineKind::BusyReply,
     QStringLiteral("me"), QStringLiteral("carol (gone fishing, back at 3)")},
    {"error", Conversation::with(QStringLiteral("dave")), LineKind::Error, QStringLiteral("me"),
     QStringLiteral("The web share is not running")},
    {"board_line", Conversation::board(), LineKind::MessageIn, QStringLiteral("me"),
     QStringLiteral("<eve> hello all")},
    {"board_own_line", Conversation::board(), LineKind::MessageOut, QStringLiteral("me"),
     QStringLiteral("<me> hello eve")},
    {"board_msg_echo", Conversation::board(), LineKind::MsgEcho, QStringLiteral("me"),
     QStringLiteral("*ann* -> psst")},
    {"markup_stays_text", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<ann> <b>not bold</b> & \"quoted\" 'single' <ann>")},
    {"accents_emoji_and_scripts", Conversation::with(QStringLiteral("Ümit")), LineKind::MessageIn,
     QStringLiteral("Jürgen"), QStringLiteral("<Ümit> Grüße 😀 日本語 עברית")},
    {"control_characters", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<ann> a\tb\rc\nd") + QChar(0) + QStringLiteral("e")},
    {"conversation_mark_in_text", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"),
     QStringLiteral("<ann> ") + QChar(0xE000) + QStringLiteral("1 looks like a mark")},
    {"blanks_kept", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<ann>    spaced out   ")},
    {"partner_with_an_empty_name", Conversation::with(QString()), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<> who is this")},
    {"long_line", Conversation::with(QStringLiteral("ann")), LineKind::MessageIn,
     QStringLiteral("me"), QStringLiteral("<ann> ") + QString(5000, u'x')},
    {"own_nick_with_blanks_and_case", Conversation::with(QStringLiteral("ann")),
     LineKind::MessageOut, QStringLiteral("Big_Me"), QStringLiteral("<Big_Me> hi")},
};

class StoredLine : public HistoryTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StoredLine, ReadsBackExactlyAsGiven)
{
    const LineCase& c = GetParam();
    // A time with milliseconds, in another month: kept to the millisecond.
    const QDateTime time = QDateTime::currentDateTime().addDays(-40).addMSecs(123);
    {
        // The store lives in its own scope, so it is destroyed before the reader opens and the
        // line can only come from the database.
        HistoryStore store(databasePath());
        // Lines of other kinds around it, so that nothing is read by chance.
        store.append(makeLine(Conversation::with(QStringLiteral("someone else")),
                              QStringLiteral("<someone else> before")));
        store.append(makeLine(c.conversation, c.text, c.kind, time, c.ownNick));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    HistoryReader reader(databasePath());
    ASSERT_TRUE(reader.isOpen()) << qPrintable(reader.lastError());
    // The empty conversation field searches all conversations and the last field limits the count.
    // Results come newest first by arrival, so a limit of 1 gives the line appended last, even
    // though its time lies 40 days back.
    const QList<HistoryLine> newest = reader.search(HistoryQuery{QString(), {}, {}, {}, 1});
    ASSERT_EQ(newest.size(), 1);
    const HistoryLine& line = newest.first();
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.text.size(), c.text.size());
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.ownNick, c.ownNick);
    EXPECT_EQ(line.conversation.isBoard(), c.conversation.isBoard());
    EXPECT_EQ(line.conversation.partner(), c.conversation.partner());
    EXPECT_EQ(line.time.toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
    EXPECT_GT(line.id, 0);
    // The same line through its conversation.
    const QList<HistoryLine> inConversation =
        reader.search(HistoryQuery{QString(), c.conversation, {}, {}, 10});
    // The neighbour's line belongs to another conversation, so one result out of a possible ten
    // shows that the filter keeps it out.
    ASSERT_EQ(inConversation.size(), 1);
    EXPECT_EQ(inConversation.first().text, c.text);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StoredLine, ::testing::ValuesIn(LineCases),
                         [](const auto& param) { return std::string(param.param.name); });

class StoreWriter : public HistoryTest {};

TEST_F(StoreWriter, KeepsTheOrderAcrossBatchesAndConversations)
{
    const Conversation conversations[] = {Conversation::with(QStringLiteral("ann")),
                                          Conversation::board(),
                                          Conversation::with(QStringLiteral("bob"))};
    QStringList given;
    {
        HistoryStore store(databasePath());
        for (int n = 0; n < 12000; ++n) {
            // The number runs through all three conversations, so one sequence shows the order of
            // the whole history.
            const QString text = QStringLiteral("line %1").arg(n);
            // Times that go back and forth (a clock set back): the order is
            // the order of arrival all the same.
            const QDateTime time = QDateTime::currentDateTime().addSecs((n % 7) * -60);
            store.append(makeLine(conversations[n % 3], text, LineKind::MessageIn, time));
            given << text;
            if (n % 5000 == 4999) {
                ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
            }
        }
    }
    HistoryReader reader(databasePath());
    QList<HistoryLine> stored = reader.search(HistoryQuery{QString(), {}, {}, {}, 100000});
    // The reader gives the newest line first; reversed, the list can be compared with the order of
    // the calls.
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(textsOf(stored), given);
    // Ids must rise strictly with arrival, with no repeats, even where the times step back.
    for (qsizetype i = 1; i < stored.size(); ++i)
        ASSERT_GT(stored[i].id, stored[i - 1].id);
}

TEST_F(StoreWriter, KeepsEachThreadsOrderAndLosesNothing)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 5000;
    {
        HistoryStore store(databasePath());
        std::vector<std::thread> producers;
        for (int t = 0; t < Threads; ++t) {
            // The store is captured by reference and must outlive the threads, which the joins
            // below ensure. The thread's number is captured by value because the loop goes on
            // changing its own.
            producers.emplace_back([&store, t] {
                for (int n = 0; n < PerThread; ++n)
                    store.append(
                        makeLine(Conversation::board(), QStringLiteral("%1 %2").arg(t).arg(n)));
            });
        }
        for (std::thread& producer : producers)
            producer.join();
        // Flushing only after the joins means that every append has returned, so the counts must
        // be exact: 4 * 5000 = 20,000 committed and none dropped.
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
        EXPECT_EQ(store.statistics().committedLines, Threads * PerThread);
        EXPECT_EQ(store.statistics().droppedLines, 0);
    }
    HistoryReader reader(databasePath());
    QList<HistoryLine> stored = reader.search(HistoryQuery{QString(), {}, {}, {}, 100000});
    ASSERT_EQ(stored.size(), Threads * PerThread);
    std::reverse(stored.begin(), stored.end());
    // Holds the number expected next from each thread. Threads may interleave freely, but a line
    // "2 17" is right only if next[2] is 17, so a gap, a repeat or a swap within one thread fails.
    int next[Threads] = {};
    for (const HistoryLine& line : stored) {
        const QStringList parts = line.text.split(u' ');
        const int thread = parts[0].toInt();
        ASSERT_EQ(parts[1].toInt(), next[thread]) << "thread " << thread;
        ++next[thread];
    }
}

TEST_F(StoreWriter, CommitsWithoutBeingAsked)
{
    HistoryStore store(databasePath());
    // Waits until the store is open and its database is there, so that the reader below has
    // something to open. It comes before the append and so does not commit the line under test.
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    store.append(makeLine(Conversation::board(), QStringLiteral("<ann> nobody waits for me")));
    // Nothing asks the store to commit: the line lands on its own. (A bound
    // on how long it may take, not a measure of it.)
    HistoryReader reader(databasePath());
    QElapsedTimer waited;
    waited.start();
    QList<HistoryLine> found;
    // Ends as soon as the line shows up, so the ten seconds are spent only on failure. The same
    // reader is asked each time and must see commits made after it was opened.
    while (found.isEmpty() && waited.elapsed() < 10000) {
        QThread::msleep(20);
        found = reader.search(HistoryQuery{QStringLiteral("nobody"), {}, {}, {}, 1});
    }
    EXPECT_EQ(found.size(), 1);
}

TEST_F(StoreWriter, DropsAFloodBeyondItsQueueWithOneNotice)
{
    // Whichever bound the flood reaches first: many short lines, or a few
    // long ones that fill the bytes long before the lines.
    struct FloodCase {
        // The bounds are given as lines, then bytes; the padding is counted in characters, each
        // two bytes in a QString.
        const char* what;
        HistoryStore::QueueBounds bounds;
        int flood;
        qsizetype padding;
    };
    // The first case passes the line limit by 20,000 under the default bounds. The second sends
    // 400 lines of about 40,000 bytes, some 16 MB against a limit of 2 MB, and stays far below the
    // line limit if QueueCapacity is large.
    const FloodCase cases[] = {
        {"many short lines", {}, HistoryStore::QueueCapacity + 20000, 0},
        {"a few long lines", {HistoryStore::QueueCapacity, 2 * 1024 * 1024}, 400, 20000},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The flood sizes differ, so each case gets a database of its own.
        const QString path = folder() + QStringLiteral("/%1.sqlite").arg(c.flood);
        HistoryStore store(path, Retention{}, c.bounds);
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
        QSignalSpy dropped(&store, &HistoryStore::linesDropped);
        const QString padding(c.padding, u'x');
        {
            // Another program's write lock holds the writer up, the way a
            // slow disk would, while the flood comes.
            RawDatabase other(path);
            // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
            // write. SQLite allows one writer at a time, so the store cannot commit until the
            // rollback.
            ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE"))) << qPrintable(other.error());
            for (int n = 0; n < c.flood; ++n)
                store.append(
                    makeLine(Conversation::board(), QStringLiteral("flood %1 ").arg(n) + padding));
            other.exec(QStringLiteral("ROLLBACK"));
        }
        // The lock is released by now, so this flush can write what is still queued and the counts
        // below are final.
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
        // Delivers whatever is queued for this thread, so that a notice sent that way reaches the
        // spy before it is counted.
        QCoreApplication::processEvents();
        const HistoryStore::Statistics statistics = store.statistics();
        // Beyond the queue's room, minus what the writer had taken when it
        // was held up; with what it had taken, when the lock held out longer
        // than it waits.
        EXPECT_GE(statistics.droppedLines, 1);
        if (c.padding > 0) {
            // 40 KB each: some fifty fit in 2 MB, twice over at most.
            EXPECT_GE(statistics.droppedLines, c.flood - 2 * (c.bounds.bytes / (2 * c.padding)));
        }
        // Each line ends up in exactly one of the two counts, so none is lost unreported or
        // counted twice.
        EXPECT_EQ(statistics.committedLines + statistics.droppedLines, c.flood);
        // The whole flood gives a single signal, which carries the full count as a number and
        // again in its message.
        ASSERT_EQ(dropped.size(), 1);
        EXPECT_EQ(dropped.first().at(0).toLongLong(), statistics.droppedLines);
        EXPECT_TRUE(dropped.first().at(1).toString().contains(
            QString::number(statistics.droppedLines) + QStringLiteral(" lines were not kept")));

        // What was kept is in order, and the store goes on as before.
        HistoryReader reader(path);
        QList<HistoryLine> stored = reader.search(HistoryQuery{QString(), {}, {}, {}, 100000});
        EXPECT_EQ(stored.size(), statistics.committedLines);
        // Newest first, so the numbers must fall. The second word is the number: "flood 17 xxx"
        // gives 17. Gaps are allowed, since dropped lines leave them.
        for (qsizetype i = 1; i < stored.size(); ++i) {
            ASSERT_LT(stored[i].text.section(u' ', 1, 1).toInt(),
                      stored[i - 1].text.section(u' ', 1, 1).toInt());
        }
        store.append(makeLine(Conversation::board(), QStringLiteral("after the flood")));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
        EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("after"), {}, {}, {}, 5}).size(), 1);
    }
}

TEST_F(StoreWriter, CountsTheLinesItIsWritingAgainstItsBounds)
{
    // 2 MB of room holds some fifty lines of 40 KB. The writer takes the
    // first forty and is held up writing them (another program's lock); the
    // next forty find room for the rest of the fifty only: what the store
    // holds stays within its bounds, not twice them.
    const QString path = folder() + QStringLiteral("/writing.sqlite");
    // At 40,000 bytes a line, the first forty take 1,600,000 bytes and leave 497,152, enough for
    // 12 more: 52 in all. If lines being written did not count, the second forty would fit as well
    // and all 80 would be kept.
    const qint64 room = 2 * 1024 * 1024;
    HistoryStore store(path, Retention{}, {HistoryStore::QueueCapacity, room});
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    const QString padding(20000, u'x');
    const int first = 40;
    const int second = 40;
    {
        RawDatabase other(path);
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE"))) << qPrintable(other.error());
        for (int n = 0; n < first; ++n)
            store.append(
                makeLine(Conversation::board(), QStringLiteral("first %1 ").arg(n) + padding));
        // Past the commit interval: the writer has taken them and waits for
        // the lock.
        QThread::msleep(4 * HistoryStore::CommitIntervalMs);
        for (int n = 0; n < second; ++n)
            store.append(
                makeLine(Conversation::board(), QStringLiteral("second %1 ").arg(n) + padding));
        other.exec(QStringLiteral("ROLLBACK"));
    }
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    const HistoryStore::Statistics statistics = store.statistics();
    EXPECT_EQ(statistics.committedLines + statistics.droppedLines, first + second);
    // An upper bound only: the words before the padding add a few bytes to each line, so fewer
    // than 52 may fit.
    EXPECT_LE(statistics.committedLines, room / (2 * padding.size()));
}

TEST_F(StoreWriter, AddsToTheSameHistoryAfterARestart)
{
    // Each pass builds and destroys a store on the same path, which stands for one run of the
    // program. The second must add to the existing database and not start it afresh.
    for (const QString& text : {QStringLiteral("first run"), QStringLiteral("second run")}) {
        HistoryStore store(databasePath());
        store.append(makeLine(Conversation::with(QStringLiteral("ann")), text));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    HistoryReader reader(databasePath());
    EXPECT_EQ(textsOf(reader.search(HistoryQuery{QStringLiteral("run"), {}, {}, {}, 10})),
              (QStringList{QStringLiteral("second run"), QStringLiteral("first run")}));
}

class StoreFiles : public HistoryTest {};

mode_t modeOf(const QString& path)
{
    struct stat status {};
    // A missing file gives 0, which none of the expected modes equals.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

TEST_F(StoreFiles, AreTheUsersAlone)
{
    // Folders that are not there yet are made private; one that is there
    // keeps the mode its owner gave it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    const QString nested = folder() + QStringLiteral("/data/tolvex");
    const QString path = nested + QStringLiteral("/history.sqlite");
    HistoryStore store(path);
    store.append(makeLine(Conversation::board(), QStringLiteral("<ann> hi")));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    EXPECT_EQ(modeOf(folder()), 0755u);
    EXPECT_EQ(modeOf(folder() + QStringLiteral("/data")), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    // The store must still be open here: SQLite normally removes the -wal and -shm files when the
    // last connection closes. They hold history data or its index, so they need the same mode as
    // the database itself.
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".lock")}) {
        SCOPED_TRACE(qPrintable(path + suffix));
        ASSERT_TRUE(QFileInfo::exists(path + suffix));
        EXPECT_EQ(modeOf(path + suffix), 0600u);
    }
}

TEST_F(StoreFiles, HoldAVersionedSchemaInWalMode)
{
    {
        // A flush with nothing appended is enough to have the database and its schema created.
        HistoryStore store(databasePath());
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    RawDatabase db(databasePath());
    EXPECT_EQ(db.value(QStringLiteral("SELECT version FROM schema_version")), QStringLiteral("1"));
    EXPECT_EQ(db.value(QStringLiteral("PRAGMA application_id")).toLongLong(), 0x546F6C76);
    // WAL mode is recorded in the database file, so a separate connection sees it after the store
    // has closed.
    EXPECT_EQ(db.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
}

TEST(HistoryPaths, AreSharedByBothProgramsUnderTheUsersFolders)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so both values are saved here and put back for
    // the tests that follow.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    // Both paths are worked out while the variables point into the temporary folder and are
    // compared only after these have been restored.
    const QString database = defaultDatabasePath();
    const QString settings = defaultSettingsPath();
    for (const auto& [name, saved] :
         {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"XDG_CONFIG_HOME", savedConfig}}) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. Keeping the two apart restores the exact state.
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
    EXPECT_EQ(database, home.filePath(QStringLiteral("data/tolvex/history.sqlite")));
    EXPECT_EQ(settings, home.filePath(QStringLiteral("config/tolvex/history.conf")));
}

} // namespace
