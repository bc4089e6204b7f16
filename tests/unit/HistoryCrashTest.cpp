// SPDX-License-Identifier: GPL-3.0-or-later
//
// A program killed with SIGKILL in the middle of a flood of lines: the
// history opens afterwards, SQLite finds it whole, and every line the store
// had reported as committed is there, in order, the lines after it a gapless
// run. Twice over, on the same file.

#include "HistoryTesting.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

using namespace tolvex::history;
using namespace tolvex::history::test;

namespace {

// Starts the probe's flood on the file and kills it once `lines` lines are
// reported committed; the last count it reported, or -1.
qint64 floodAndKill(const QString& path, qint64 lines)
{
    QProcess probe;
    probe.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("flood"), path});
    if (!probe.waitForStarted(10000))
        return -1;
    qint64 reported = -1;
    int reports = 0;
    QElapsedTimer waited;
    waited.start();
    while ((reported < lines || reports < 3) && waited.elapsed() < 60000) {
        if (!probe.canReadLine() && !probe.waitForReadyRead(1000)) {
            if (probe.state() != QProcess::Running)
                break;
            continue;
        }
        while (probe.canReadLine()) {
            const QByteArray line = probe.readLine().trimmed();
            if (line.startsWith("committed ")) {
                reported = line.mid(10).toLongLong();
                ++reports;
            }
        }
    }
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished(10000);
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
    return reported;
}

class Crash : public HistoryTest {};

TEST_F(Crash, LosesNothingCommittedAndLeavesTheFileWhole)
{
    qint64 kept = 0;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 reported = floodAndKill(databasePath(), 20000);
        ASSERT_GE(reported, 20000) << "the flood did not get going";

        RawDatabase db(databasePath());
        EXPECT_EQ(db.integrity(), QStringLiteral("ok"));
        const QStringList texts = db.column(
            QStringLiteral("SELECT text FROM lines ORDER BY id LIMIT -1 OFFSET %1").arg(kept));
        // Every line reported committed, maybe a few more, from the first on
        // and without a gap.
        ASSERT_GE(texts.size(), reported);
        for (qsizetype i = 0; i < texts.size(); ++i)
            ASSERT_EQ(texts[i], QStringLiteral("line %1").arg(i + 1));
        kept += texts.size();
    }
    // The history goes on after the crashes, and finds what was kept.
    HistoryStore store(databasePath());
    store.append(makeLine(Conversation::board(), QStringLiteral("after the crash")));
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    HistoryReader reader(databasePath());
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("line"), {}, {}, {}, 100000}).size(),
              std::min<qint64>(kept, 100000));
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("crash"), {}, {}, {}, 10}).size(), 1);
}

} // namespace
