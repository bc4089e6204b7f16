// SPDX-License-Identifier: GPL-3.0-or-later
//
// A history that cannot be used: damaged, not a history at all, written by a
// newer version, held by another copy or another program, read-only, or on a
// full disk. Each time the store goes off with one message that says why, the
// program goes on, and the file is left as it was.

#include "HistoryTesting.h"
#include "TempFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvex::history;
using namespace tolvex::history::test;
using tolvex::test::fileBytes;
using tolvex::test::writeFileBytes;

namespace {

const Conversation Ann = Conversation::with(QStringLiteral("ann"));

void makeHistory(const QString& path, int lines)
{
    HistoryStore store(path);
    for (int n = 0; n < lines; ++n)
        store.append(makeLine(n % 3 ? Ann : Conversation::board(),
                              QStringLiteral("<ann> line %1 of an old history").arg(n)));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
}

QString expectedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("History is off: ") + reason.arg(QFileInfo(path).absoluteFilePath()) +
           u'.';
}

/// Opens a store on the file and checks that it goes off with the message,
/// that the program can go on using it, and that the file keeps its bytes.
void expectOffAndUntouched(const QString& path, const QString& message)
{
    const QByteArray before = fileBytes(path);
    {
        HistoryStore store(path);
        QSignalSpy off(&store, &HistoryStore::turnedOff);
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(store.state(), HistoryStore::State::Off);
        EXPECT_EQ(store.offMessage(), message);
        // The program goes on handing lines over; they go nowhere.
        store.append(makeLine(Ann, QStringLiteral("<ann> still talking")));
        EXPECT_FALSE(store.flush());
        QCoreApplication::processEvents();
        ASSERT_EQ(off.size(), 1);
        EXPECT_EQ(off.first().at(0).toString(), message);
    }
    EXPECT_EQ(fileBytes(path), before);
    // A reader neither breaks on it nor changes it.
    HistoryReader reader(path);
    reader.search(HistoryQuery{QStringLiteral("line"), {}, {}, {}, 10});
    EXPECT_EQ(fileBytes(path), before);
}

struct DamageCase {
    const char* name;
    std::function<void(const QString& path)> prepare;
    QString reason;
};

const QString Damaged = QStringLiteral(
    "%1 is damaged; Tolvex leaves it as it is (move it away to start a new history)");

const DamageCase DamageCases[] = {
    {"random_bytes",
     [](const QString& path) {
         QByteArray bytes(16384, '\0');
         QRandomGenerator generator(20);
         for (char& byte : bytes)
             byte = char(generator.bounded(256));
         ASSERT_TRUE(writeFileBytes(path, bytes));
     },
     Damaged},
    {"text_file",
     [](const QString& path) {
         ASSERT_TRUE(writeFileBytes(path, "these are my notes, not a database\n"));
     },
     Damaged},
    {"pages_overwritten",
     [](const QString& path) {
         makeHistory(path, 3000);
         QByteArray bytes = fileBytes(path);
         ASSERT_GT(bytes.size(), 40 * 4096);
         // The headers of many pages in the middle of the file.
         for (qsizetype page = 3; page * 4096 < bytes.size(); page += 4)
             bytes.replace(page * 4096, 12, QByteArray(12, '\xFF'));
         ASSERT_TRUE(writeFileBytes(path, bytes));
     },
     Damaged},
    {"cut_in_half",
     [](const QString& path) {
         makeHistory(path, 3000);
         const QByteArray bytes = fileBytes(path);
         ASSERT_TRUE(writeFileBytes(path, bytes.left(bytes.size() / 2 + 1000)));
     },
     Damaged},
    {"header_alone",
     [](const QString& path) {
         makeHistory(path, 100);
         ASSERT_TRUE(writeFileBytes(path, fileBytes(path).left(100)));
     },
     Damaged},
    {"another_programs_database",
     [](const QString& path) {
         RawDatabase other(path);
         ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
         ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO notes VALUES ('buy milk')")));
     },
     QStringLiteral("%1 is not a Tolvex history; Tolvex leaves it as it is")},
    {"written_by_a_newer_version",
     [](const QString& path) {
         makeHistory(path, 10);
         RawDatabase db(path);
         ASSERT_TRUE(db.exec(QStringLiteral("UPDATE schema_version SET version = 99")));
     },
     QStringLiteral("%1 was written by a newer version of Tolvex")},
};

class Damage : public HistoryTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damage, TurnsTheHistoryOffAndLeavesTheFileAlone)
{
    GetParam().prepare(databasePath());
    if (HasFatalFailure())
        return;
    expectOffAndUntouched(databasePath(), expectedMessage(databasePath(), GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Files, Damage, ::testing::ValuesIn(DamageCases),
                         [](const auto& param) { return std::string(param.param.name); });

class Faults : public HistoryTest {};

TEST_F(Faults, AnEmptyFileBecomesAHistory)
{
    // What a crash right after creating the file leaves behind.
    ASSERT_TRUE(writeFileBytes(databasePath(), QByteArray()));
    HistoryStore store(databasePath());
    store.append(makeLine(Ann, QStringLiteral("<ann> first")));
    EXPECT_TRUE(store.flush()) << qPrintable(store.offMessage());
}

TEST_F(Faults, ASecondCopyFindsTheHistoryHeld)
{
    HistoryStore first(databasePath());
    ASSERT_TRUE(first.flush());
    first.append(makeLine(Ann, QStringLiteral("<ann> kept by the first copy")));
    ASSERT_TRUE(first.flush());
    const QString message = expectedMessage(
        databasePath(), QStringLiteral("another copy of Tolvex is keeping the history in %1"));
    expectOffAndUntouched(databasePath(), message);
    // The first copy goes on.
    first.append(makeLine(Ann, QStringLiteral("<ann> still kept")));
    EXPECT_TRUE(first.flush());
}

TEST_F(Faults, TheNextCopyTakesOverWhenTheFirstEnds)
{
    {
        HistoryStore first(databasePath());
        ASSERT_TRUE(first.flush());
    }
    HistoryStore next(databasePath());
    EXPECT_TRUE(next.flush()) << qPrintable(next.offMessage());
}

struct LockCase {
    const char* name;
    QStringList statements;
};

const LockCase LockCases[] = {
    {"write_transaction", {QStringLiteral("BEGIN IMMEDIATE")}},
    {"exclusive_transaction", {QStringLiteral("BEGIN EXCLUSIVE")}},
    {"exclusive_locking_mode",
     {QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), QStringLiteral("BEGIN IMMEDIATE"),
      QStringLiteral("INSERT INTO nicks (nick) VALUES ('intruder')"), QStringLiteral("COMMIT")}},
};

class HeldByAnotherProgram : public HistoryTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(HeldByAnotherProgram, TurnsTheHistoryOff)
{
    makeHistory(databasePath(), 100);
    RawDatabase other(databasePath());
    for (const QString& statement : GetParam().statements)
        ASSERT_TRUE(other.exec(statement)) << qPrintable(other.error());
    expectOffAndUntouched(
        databasePath(),
        expectedMessage(databasePath(), QStringLiteral("another program is holding %1")));
}

INSTANTIATE_TEST_SUITE_P(Locks, HeldByAnotherProgram, ::testing::ValuesIn(LockCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Runs the probe program with these arguments as a user who owns none of the
// files (the user nobody, when the tests run as root, who may write anything);
// its output, trimmed.
QString runProbe(const QStringList& arguments)
{
    QProcess probe;
    if (::geteuid() == 0) {
        probe.setProgram(QStringLiteral("setpriv"));
        probe.setArguments(
            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral(HISTORY_PROBE)} +
            arguments);
    } else {
        probe.setProgram(QStringLiteral(HISTORY_PROBE));
        probe.setArguments(arguments);
    }
    probe.start();
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

struct ReadOnlyCase {
    const char* name;
    bool fileThere;
    mode_t fileMode;
    mode_t folderMode;
};

const ReadOnlyCase ReadOnlyCases[] = {
    {"file_read_only", true, 0444, 0777},
    {"folder_read_only", true, 0666, 0555},
    {"no_file_in_a_read_only_folder", false, 0, 0555},
};

class ReadOnly : public HistoryTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnly, TurnsTheHistoryOffAndLeavesTheFileAlone)
{
    const ReadOnlyCase& c = GetParam();
    const QString history = folder() + QStringLiteral("/data/history.sqlite");
    const QString data = QFileInfo(history).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    if (c.fileThere) {
        makeHistory(history, 500);
        // The owner's own lock file goes too: nothing of the owner's is left
        // for the other user to take.
        QFile::remove(history + QStringLiteral(".lock"));
        ASSERT_EQ(::chmod(QFile::encodeName(history).constData(), c.fileMode), 0);
    } else {
        ASSERT_TRUE(QDir().mkpath(data));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.folderMode), 0);
    const QByteArray before = fileBytes(history);

    EXPECT_EQ(runProbe({QStringLiteral("append"), history, QStringLiteral("100")}),
              expectedMessage(history, QStringLiteral("%1 cannot be written")));
    EXPECT_EQ(fileBytes(history), before);
    EXPECT_EQ(QFileInfo::exists(history), c.fileThere);
    ::chmod(QFile::encodeName(data).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Rights, ReadOnly, ::testing::ValuesIn(ReadOnlyCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Runs the probe on a disk of its own (a small tmpfs in a mount namespace of
// its own) with a copy of the history, all but `roomKb` kilobytes of the disk
// filled; the history comes back as `copiedBack`, with its journal (which
// holds what was committed before the disk filled up).
QString runProbeOnAFullDisk(const QString& folder, const QString& history, int roomKb,
                            const QString& copiedBack)
{
    const QString disk = folder + QStringLiteral("/disk");
    QDir().mkpath(disk);
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=2m tmpfs \"$1\" || exit 3\n"
        "[ -z \"$2\" ] || cp \"$2\" \"$1/history.sqlite\" || exit 3\n"
        "cat /dev/zero > \"$1/filler\" 2>/dev/null\n"
        "truncate -s -\"$3\"K \"$1/filler\" || exit 3\n"
        "\"$4\" append \"$1/history.sqlite\" 20000\n"
        "status=$?\n"
        "[ ! -f \"$1/history.sqlite\" ] || cp \"$1/history.sqlite\" \"$5\"\n"
        "[ ! -f \"$1/history.sqlite-wal\" ] || cp \"$1/history.sqlite-wal\" \"$5-wal\"\n"
        "exit $status\n");
    QProcess probe;
    probe.setProgram(QStringLiteral("unshare"));
    probe.setArguments({QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                        script, QStringLiteral("sh"), disk, history, QString::number(roomKb),
                        QStringLiteral(HISTORY_PROBE), copiedBack});
    probe.start();
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

class FullDisk : public HistoryTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a disk of the test's own needs root (a mount namespace)";
    }
};

TEST_F(FullDisk, TurnsTheHistoryOffAndKeepsWhatWasThere)
{
    makeHistory(databasePath(), 300);
    const QString back = folder() + QStringLiteral("/back.sqlite");
    const QString output = runProbeOnAFullDisk(folder(), databasePath(), 256, back);
    EXPECT_TRUE(output.startsWith(QStringLiteral("History is off: ")) &&
                output.endsWith(QStringLiteral(" is full.")))
        << qPrintable(output);
    ASSERT_TRUE(QFileInfo::exists(back));
    RawDatabase db(back);
    EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
    // Every old line is still there, in its place, and what came after it
    // until the disk was full.
    const QStringList texts =
        db.column(QStringLiteral("SELECT text FROM lines ORDER BY id LIMIT 300"));
    ASSERT_EQ(texts.size(), 300);
    EXPECT_EQ(texts.first(), QStringLiteral("<ann> line 0 of an old history"));
    EXPECT_EQ(texts.last(), QStringLiteral("<ann> line 299 of an old history"));
}

TEST_F(FullDisk, LeavesNoHistoryStartedOnAFullDisk)
{
    const QString back = folder() + QStringLiteral("/back.sqlite");
    const QString output = runProbeOnAFullDisk(folder(), QString(), 0, back);
    EXPECT_TRUE(output.startsWith(QStringLiteral("History is off: ")) &&
                output.endsWith(QStringLiteral(" is full.")))
        << qPrintable(output);
}

} // namespace
