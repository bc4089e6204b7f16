// SPDX-License-Identifier: GPL-3.0-or-later
//
// A program that keeps a history, for the tests that need a process of its
// own: one that runs as another user, on a disk of its own, or is killed.
//
//   history_probe open DATABASE        open, print "on" or the message, close
//   history_probe append DATABASE N    open, keep N lines, print as above
//   history_probe flood DATABASE       keep "line 1", "line 2", ... at about
//                                      20,000 lines a second until killed,
//                                      printing "committed N" as lines land

#include "history/HistoryStore.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace tolvex::history;

namespace {

HistoryLine numbered(qint64 n)
{
    HistoryLine line;
    line.time = QDateTime::currentDateTime();
    line.conversation = Conversation::with(QStringLiteral("ann"));
    line.ownNick = QStringLiteral("me");
    line.kind = LineKind::MessageIn;
    line.text = QStringLiteral("line %1").arg(n);
    return line;
}

int printState(HistoryStore& store)
{
    const bool on = store.flush();
    std::printf("%s\n", on ? "on" : qPrintable(store.offMessage()));
    std::fflush(stdout);
    return 0;
}

int flood(HistoryStore& store)
{
    if (!store.flush())
        return printState(store);
    std::printf("on\n");
    std::fflush(stdout);
    qint64 next = 1;
    qint64 reported = -1;
    auto tick = std::chrono::steady_clock::now();
    for (;;) {
        // 20 lines a millisecond.
        for (int i = 0; i < 20; ++i)
            store.append(numbered(next++));
        tick += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(tick);
        const qint64 committed = store.statistics().committedLines;
        if (committed != reported) {
            std::printf("committed %lld\n", static_cast<long long>(committed));
            std::fflush(stdout);
            reported = committed;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: history_probe open|append|flood DATABASE [N]\n");
        return 2;
    }
    const QString command = arguments.at(1);
    HistoryStore store(arguments.at(2));
    if (command == QLatin1String("open"))
        return printState(store);
    if (command == QLatin1String("append") && arguments.size() == 4) {
        const qint64 count = arguments.at(3).toLongLong();
        for (qint64 n = 1; n <= count; ++n)
            store.append(numbered(n));
        return printState(store);
    }
    if (command == QLatin1String("flood"))
        return flood(store);
    std::fprintf(stderr, "history_probe: unknown command\n");
    return 2;
}
