// SPDX-License-Identifier: GPL-3.0-or-later
//
// How much history is kept: lines older than the days allowed go, the oldest
// lines go when the database outgrows its size, and "clear" takes every line
// and its text out of the files.

#include "HistoryTesting.h"
#include "TempFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

using namespace tolvex::history;
using namespace tolvex::history::test;

namespace {

const Conversation Ann = Conversation::with(QStringLiteral("ann"));

class Retaining : public HistoryTest {
protected:
    // The texts oldest first. It opens its own reader on the file, so a test flushes the store
    // before calling it.
    QStringList allTexts()
    {
        HistoryReader reader(databasePath());
        QList<HistoryLine> lines = reader.search(HistoryQuery{QString(), {}, {}, {}, 100000});
        std::reverse(lines.begin(), lines.end());
        return textsOf(lines);
    }
    // The bytes in pages that hold something. page_count includes the pages on the free list, so
    // these are taken off: 120 pages with 20 free at 4096 bytes each give 100 * 4096 = 409600.
    qint64 usedBytes()
    {
        RawDatabase db(databasePath(), true);
        const qint64 pages = db.value(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 free = db.value(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        return (pages - free) * db.value(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
};

// One retention in days and the texts expected to survive it, oldest first. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
struct AgeCase {
    const char* name;
    int days;
    QStringList kept;
};

// The ages lie close to the limits on both sides: with 365 days the line of 366 days goes and that
// of 364 stays, and with one day even the line of 25 hours goes.
const AgeCase AgeCases[] = {
    {"a_year", 365, {"364 days old", "25 hours old", "today"}},
    {"a_week", 7, {"25 hours old", "today"}},
    {"a_day", 1, {"today"}},
    {"ten_years", 3650, {"800 days old", "366 days old", "364 days old", "25 hours old", "today"}},
};

class ByAge : public Retaining, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(ByAge, OlderLinesGoWhenTheHistoryOpens)
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        // Written under a limit of 100000 days, so that not even the line of 800 days is removed
        // yet. The size allowed is a thousand million bytes in both stores, which leaves age as
        // the one thing that decides.
        HistoryStore store(databasePath(), Retention{100000, 1000LL * 1000 * 1000});
        const std::pair<QString, QDateTime> lines[] = {
            {QStringLiteral("800 days old"), now.addDays(-800)},
            {QStringLiteral("366 days old"), now.addDays(-366)},
            {QStringLiteral("364 days old"), now.addDays(-364)},
            {QStringLiteral("25 hours old"), now.addSecs(-25 * 3600)},
            {QStringLiteral("today"), now},
        };
        for (const auto& [text, time] : lines)
            store.append(makeLine(Ann, text, LineKind::MessageIn, time));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    {
        // The same file opened again with the days under test. No line is appended here, so
        // whatever disappears was removed by opening; flush() is what the test waits on before it
        // looks.
        HistoryStore store(databasePath(), Retention{GetParam().days, 1000LL * 1000 * 1000});
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    EXPECT_EQ(allTexts(), GetParam().kept);
    RawDatabase db(databasePath());
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Days, ByAge, ::testing::ValuesIn(AgeCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Retaining, FewerDaysTakeEffectWhileTheStoreRuns)
{
    // The old lines lie one second apart, so 4500 of them cover 75 minutes and touch at least two
    // different hours. After the removal the spans table must be down to the one row of the new
    // line.
    const QDateTime now = QDateTime::currentDateTime();
    HistoryStore store(databasePath(), Retention{1000, 1000LL * 1000 * 1000});
    // Enough old lines for several rounds of removal.
    for (int n = 0; n < 4500; ++n)
        store.append(makeLine(Ann, QStringLiteral("old oldword%1").arg(n), LineKind::MessageIn,
                              now.addDays(-30).addSecs(n)));
    store.append(makeLine(Ann, QStringLiteral("new newword"), LineKind::MessageIn, now));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    // Nothing may be gone yet: 30 days are well within the 1000 allowed. Without this check the
    // test could pass on lines that were never stored.
    EXPECT_EQ(allTexts().size(), 4501);
    // Ten days lie between the old lines and the new one, so this call alone has to remove all
    // 4500, with no reopening and no further line.
    store.setRetention(Retention{10, 1000LL * 1000 * 1000});
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    EXPECT_EQ(allTexts(), QStringList{QStringLiteral("new newword")});
    RawDatabase db(databasePath());
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
    // The words of the removed lines leave the vocabulary with them.
    EXPECT_EQ(db.column(QStringLiteral("SELECT term FROM terms ORDER BY term")),
              (QStringList{QStringLiteral("new"), QStringLiteral("newword")}));
    HistoryReader reader(databasePath());
    EXPECT_TRUE(reader.search(HistoryQuery{QStringLiteral("oldw*"), {}, {}, {}, 10}).isEmpty());
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("neww*"), {}, {}, {}, 10}).size(), 1);
    // Hours without lines are forgotten with them.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM spans")), QStringLiteral("1"));
}

TEST_F(Retaining, TheOldestLinesGoWhenTheDatabaseOutgrowsItsSize)
{
    // A line with a five-digit number takes 54 bytes, so 30000 lines come to about 1.6 million
    // bytes of text, more than three times the limit. The ASSERT on textBytes below guards this if
    // the text is ever shortened.
    constexpr qint64 Limit = 500 * 1000;
    constexpr int Lines = 30000;
    HistoryStore store(databasePath(), Retention{365, Limit});
    qint64 textBytes = 0;
    for (int n = 0; n < Lines; ++n) {
        const QString text =
            QStringLiteral("<ann> line %1 of a flood that has to stop somewhere").arg(n);
        textBytes += text.toUtf8().size();
        store.append(makeLine(n % 2 ? Ann : Conversation::board(), text));
        // Flushes after each 3000 lines, at n = 2999, 5999 and so on, ten times in all, so the
        // store has to keep to its size while lines keep coming and not just once at the end.
        if (n % 3000 == 2999) {
            ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
        }
    }
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    ASSERT_GT(textBytes, 3 * Limit);

    EXPECT_LE(usedBytes(), Limit);
    // The file itself stays near the limit: what the oldest lines left free
    // is taken by the newer ones.
    EXPECT_LE(QFileInfo(databasePath()).size(), Limit);
    const QStringList kept = allTexts();
    ASSERT_FALSE(kept.isEmpty());
    // The newest lines, without a gap, and a fair share of the room.
    EXPECT_EQ(kept.last(),
              QStringLiteral("<ann> line %1 of a flood that has to stop somewhere").arg(Lines - 1));
    const int first = kept.first().section(u' ', 2, 2).toInt();
    for (qsizetype i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].section(u' ', 2, 2).toInt(), first + i);
    // 2000 of these lines are about 108000 bytes of text, roughly a fifth of the limit; the rest
    // is room for the index and the tables.
    EXPECT_GT(kept.size(), 2000);
    HistoryReader reader(databasePath());
    // The word stands in each line, so a search for it must find as many lines as are left. A
    // different number would mean that lines and index were not removed together.
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("flood"), {}, {}, {}, 100000}).size(),
              kept.size());
    RawDatabase db(databasePath());
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
}

TEST_F(Retaining, ASmallerSizeTakesEffectWhenTheHistoryOpens)
{
    {
        HistoryStore store(databasePath());
        for (int n = 0; n < 20000; ++n)
            store.append(
                makeLine(Ann, QStringLiteral("<ann> a line of some length, number %1").arg(n)));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    // Makes sure there is something to remove: the default retention must have let the database
    // grow to more than three times the 300000 bytes set next.
    ASSERT_GT(usedBytes(), 1000 * 1000);
    {
        HistoryStore store(databasePath(), Retention{365, 300 * 1000});
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    // Measured after the store's block has ended, so the sizes are those of a closed history.
    EXPECT_LE(usedBytes(), 300 * 1000);
    // The room is given back to the disk, not only marked free.
    EXPECT_LE(QFileInfo(databasePath()).size(), 300 * 1000);
    const QStringList kept = allTexts();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last(), QStringLiteral("<ann> a line of some length, number 19999"));
}

class Clearing : public Retaining {};

TEST_F(Clearing, RemovesEveryLineAndItsTextFromTheFiles)
{
    HistoryStore store(databasePath());
    QSignalSpy cleared(&store, &HistoryStore::cleared);
    for (int n = 0; n < 5000; ++n)
        store.append(makeLine(n % 2 ? Ann : Conversation::board(),
                              QStringLiteral("<ann> zebracorn secret %1").arg(n)));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    // The database and its write-ahead log together, since SQLite puts new pages into the log
    // before they reach the main file. A log that does not exist counts as 0 bytes.
    const auto onDisk = [this] {
        return QFileInfo(databasePath()).size() +
               QFileInfo(databasePath() + QStringLiteral("-wal")).size();
    };
    const qint64 fullSize = onDisk();

    store.clear();
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    // Gives a signal posted to this thread the chance to arrive before the spy is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_TRUE(allTexts().isEmpty());
    // SQLite can leave deleted text behind in free pages and in the log, so an empty search result
    // proves nothing here; the raw bytes of both files are looked through.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        SCOPED_TRACE(qPrintable(suffix));
        EXPECT_FALSE(tolvex::test::fileBytes(databasePath() + suffix).contains("zebracorn"));
    }
    EXPECT_LT(onDisk(), fullSize / 4);
    HistoryReader reader(databasePath());
    EXPECT_TRUE(reader.conversations().isEmpty());

    // The history goes on from nothing.
    store.append(makeLine(Ann, QStringLiteral("<ann> after the clearing")));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    EXPECT_EQ(allTexts(), QStringList{QStringLiteral("<ann> after the clearing")});
    RawDatabase db(databasePath());
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
    // Clearing takes the lines but leaves the schema's version row, so the file still opens as a
    // history.
    EXPECT_EQ(db.value(QStringLiteral("SELECT version FROM schema_version")), QStringLiteral("1"));
}

TEST_F(Clearing, TakesTheLinesHandedOverBeforeItAndKeepsTheLaterOnes)
{
    HistoryStore store(databasePath());
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    // No flush between these lines, the clear() and the line after it: all are handed over in one
    // go, and the store has to carry them out in the order of the calls.
    for (int n = 0; n < 3000; ++n)
        store.append(makeLine(Ann, QStringLiteral("before %1").arg(n)));
    store.clear();
    store.append(makeLine(Ann, QStringLiteral("after")));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    EXPECT_EQ(allTexts(), QStringList{QStringLiteral("after")});
}

} // namespace
