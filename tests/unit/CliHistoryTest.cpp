// SPDX-License-Identifier: GPL-3.0-or-later
//
// tolvex-cli history on a small history of known lines: each query as the
// command line gives it, and the lines it prints, for people and as JSON.

#include "HistoryTesting.h"
#include "TestNames.h"

#include "cli/CliArguments.h"
#include "cli/HistoryCommand.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace tolvex::cli;
using namespace tolvex::history;
using namespace tolvex::history::test;

namespace {

// The result is in local time. The fixed 15 seconds show up as ":15" in the plain lines, and the
// 250 milliseconds appear only in the JSON form.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, 15, 250));
}

/// Written once for every case, in a folder of its own.
class FixtureHistory {
public:
    // The store lives only as long as the constructor, so it is gone before a query opens the
    // file. A constructor cannot use the fatal assertions, so the result of the flush is kept and
    // each test that needs the lines checks written() first.
    FixtureHistory()
    {
        HistoryStore store(path());
        const Conversation bob = Conversation::with(QStringLiteral("bob"));
        const Conversation carol = Conversation::with(QStringLiteral("carol"));
        // The lines are appended in order of time, so position and age agree: the JSON test
        // expects the last one, from carol, to have id 6. Both directions, the board, a message
        // echo and a busy reply are present, and "coffee" and "lunch" each occur twice so that
        // filters have something to leave out.
        const QList<HistoryLine> lines = {
            makeLine(bob, QStringLiteral("<bob> coffee at nine?"), LineKind::MessageIn, at(15, 9, 0)),
            makeLine(bob, QStringLiteral("<me> the coffee machine is broken"), LineKind::MessageOut,
                     at(15, 9, 1)),
            makeLine(Conversation::board(), QStringLiteral("<eve> lunch for everyone"),
                     LineKind::MessageIn, at(16, 12, 0)),
            makeLine(Conversation::board(), QStringLiteral("<me> coming"), LineKind::MessageOut,
                     at(16, 12, 5)),
            makeLine(bob, QStringLiteral("*ann* -> see\tyou"), LineKind::MsgEcho, at(17, 8, 0)),
            makeLine(carol, QStringLiteral("carol (at lunch)"), LineKind::BusyReply, at(17, 10, 0)),
        };
        for (const HistoryLine& line : lines)
            store.append(line);
        m_written = store.flush();
    }
    bool written() const { return m_written; }
    QString path() const { return m_folder.filePath(QStringLiteral("history.sqlite")); }

private:
    // Removes the folder with the history when the fixture is destroyed at the end of the process.
    QTemporaryDir m_folder;
    bool m_written = false;
};

// Built on first use and then shared by the tests of one process, which saves writing the history
// again for each case.
FixtureHistory& fixture()
{
    static FixtureHistory history;
    return history;
}

// The arguments are those after the word "history". An empty list of lines means that the query
// succeeds and prints nothing.
struct QueryCase {
    QList<QByteArray> arguments;
    QStringList lines;
};

void PrintTo(const QueryCase& c, std::ostream* out)
{
    *out << QByteArrayList(c.arguments).join(' ').toStdString();
}

const QString Busy = QStringLiteral("2026-12-17 10:00:15\tcarol\tbusy\tcarol (at lunch)");
// The stored text has a real tab before "you"; the printed line has a backslash and a t there,
// because real tabs divide time, partner, kind and text.
const QString Echo = QStringLiteral("2026-12-17 08:00:15\tbob\tmsg\t*ann* -> see\\tyou");
const QString Coming = QStringLiteral("2026-12-16 12:05:15\t(board)\tout\t<me> coming");
const QString Lunch = QStringLiteral("2026-12-16 12:00:15\t(board)\tin\t<eve> lunch for everyone");
const QString Broken =
    QStringLiteral("2026-12-15 09:01:15\tbob\tout\t<me> the coffee machine is broken");
const QString Nine = QStringLiteral("2026-12-15 09:00:15\tbob\tin\t<bob> coffee at nine?");

class HistoryQuery : public ::testing::TestWithParam<QueryCase> {};

// Names and words match in any case, and "mach*" finds "machine". "Coffee NINE" needs both words,
// so the line about the broken machine drops out. Filters combine: carol's busy reply also
// contains "lunch", but --board excludes it. The limit applies after the other filters and keeps
// the newest: since 09:01:00 on the 15th bob has the lines Broken and Echo, and a limit of 1
// leaves Echo.
TEST_P(HistoryQuery, PrintsTheLinesFoundNewestFirst)
{
    ASSERT_TRUE(fixture().written());
    const QueryCase& c = GetParam();
    const auto parsed = parseArguments(QList<QByteArray>{"history"} + c.arguments);
    // The usage error is read only when the assertion fails; reading it from a successful parse
    // would throw.
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed))
        << std::get<UsageError>(parsed).message.toStdString();
    const HistoryRun run = runHistory(std::get<Invocation>(parsed), fixture().path());
    EXPECT_EQ(run.status, ExitSuccess);
    EXPECT_EQ(run.error, QString());
    // Joining puts breaks only between lines, so the last one is added here. An empty result must
    // stay empty and not become a lone line break.
    const QString expected = c.lines.isEmpty() ? QString() : c.lines.join(u'\n') + u'\n';
    EXPECT_EQ(QString::fromUtf8(run.output), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HistoryQuery, ::testing::Values(
    QueryCase{{}, {Busy, Echo, Coming, Lunch, Broken, Nine}},
    QueryCase{{"--with", "BOB"}, {Echo, Broken, Nine}},
    QueryCase{{"--with", "nobody"}, {}},
    QueryCase{{"--board"}, {Coming, Lunch}},
    QueryCase{{"--search", "coffee"}, {Broken, Nine}},
    QueryCase{{"--search", "mach*"}, {Broken}},
    QueryCase{{"--search", "Coffee NINE"}, {Nine}},
    QueryCase{{"--search", "lunch", "--board"}, {Lunch}},
    QueryCase{{"--since", "2026-12-16"}, {Busy, Echo, Coming, Lunch}},
    QueryCase{{"--since", "2026-12-16 12:01"}, {Busy, Echo, Coming}},
    QueryCase{{"--limit", "2"}, {Busy, Echo}},
    QueryCase{{"--with", "bob", "--since", "2026-12-15T09:01:00", "--limit", "1"}, {Echo}}
), tolvex::test::NamedWith([](const QueryCase& c) {
    // With the command in front, the case without arguments also has some text to build its test
    // name from.
    return tolvex::test::testNameOf(QByteArrayList(c.arguments).join(' ').prepend("history "));
}));
// clang-format on

TEST(HistoryJson, GivesEveryFieldOfALine)
{
    ASSERT_TRUE(fixture().written());
    Invocation invocation;
    invocation.command = Command::History;
    invocation.json = true;
    invocation.limit = 3;
    const HistoryRun run = runHistory(invocation, fixture().path());
    ASSERT_EQ(run.status, ExitSuccess) << run.error.toStdString();
    const QList<QByteArray> lines = run.output.split('\n');
    // Three lines that each end in a break split into four parts, the last of them empty.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], QByteArray());
    // A local time formats without its offset, so it is first converted to the same moment with
    // the offset stated. One hour ahead of UTC, the first line's time would read
    // 2026-12-17T10:00:15.250+01:00.
    const auto offset = [](const QDateTime& time) {
        return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
    };
    const auto expected = [](const char* json) { return QString::fromUtf8(json); };
    // The raw string needs the delimiter j because the text contains a closing parenthesis
    // followed by a quote, which would end a plain one early. The keys are in alphabetical order.
    EXPECT_EQ(QString::fromUtf8(lines[0]),
              expected(R"j({"board":false,"id":6,"kind":"busy","own_nick":"me","partner":"carol","text":"carol (at lunch)","time":"%1"})j")
                  .arg(offset(at(17, 10, 0))));
    EXPECT_EQ(QString::fromUtf8(lines[1]),
              expected(R"j({"board":false,"id":5,"kind":"msg","own_nick":"me","partner":"bob","text":"*ann* -> see\tyou","time":"%1"})j")
                  .arg(offset(at(17, 8, 0))));
    // For a board line the partner is null, not the "(board)" label of the plain form.
    EXPECT_EQ(QString::fromUtf8(lines[2]),
              expected(R"j({"board":true,"id":4,"kind":"out","own_nick":"me","partner":null,"text":"<me> coming","time":"%1"})j")
                  .arg(offset(at(16, 12, 5))));
}

TEST(HistoryRead, LeavesTheFileAsItWasAndReadsWhileAStoreWrites)
{
    ASSERT_TRUE(fixture().written());
    Invocation invocation;
    invocation.command = Command::History;
    // A hash of the whole file shows even a change that no query would reveal. The check inside is
    // an EXPECT because a fatal assertion cannot be used in a function that returns a value.
    const auto digest = [] {
        QFile file(fixture().path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    EXPECT_EQ(runHistory(invocation, fixture().path()).status, ExitSuccess);
    EXPECT_EQ(digest(), before);

    // The desktop program keeps the history open and writes to it.
    HistoryStore store(fixture().path());
    store.append(makeLine(Conversation::board(), QStringLiteral("<eve> while it runs")));
    // The store stays open during the query below; the flush makes sure that the new line has been
    // written before it is looked for.
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    invocation.limit = 1;
    const HistoryRun run = runHistory(invocation, fixture().path());
    EXPECT_EQ(run.status, ExitSuccess) << run.error.toStdString();
    // The line was made without a given time, so only the columns after the time are compared.
    EXPECT_TRUE(run.output.endsWith("\t(board)\tin\t<eve> while it runs\n")) << run.output.toStdString();
}

// A missing history is a failure with a message, unlike a query that finds nothing, which succeeds
// with empty output. The folder exists and only the file is absent.
TEST(HistoryRead, SaysSoWhenThereIsNone)
{
    QTemporaryDir folder;
    Invocation invocation;
    invocation.command = Command::History;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    const HistoryRun run = runHistory(invocation, path);
    EXPECT_EQ(run.status, ExitFailure);
    EXPECT_EQ(run.output, QByteArray());
    EXPECT_EQ(run.error, QStringLiteral("there is no history at %1 yet").arg(path));
    EXPECT_FALSE(QFile::exists(path)) << "reading makes no history";
}

} // namespace
