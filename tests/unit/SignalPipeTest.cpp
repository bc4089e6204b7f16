// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"

#include "platform/SignalPipe.h"

#include <gtest/gtest.h>

#include <QList>

#include <csignal>

using namespace tolvex;

namespace {

bool ignored(int signalNumber)
{
    struct sigaction current = {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

} // namespace

// Each case runs in a process of its own, so the dispositions it changes do not
// reach the others.

TEST(SignalPipe, DeliversItsSignalsOnTheEventLoopInTheOrderRaised)
{
    SignalPipe pipe({SIGUSR1, SIGUSR2});
    QList<int> received;
    QObject::connect(&pipe, &SignalPipe::received,
                     [&](int signalNumber) { received << signalNumber; });
    std::raise(SIGUSR2);
    std::raise(SIGUSR1);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QList<int>{SIGUSR2, SIGUSR1}));
}

TEST(SignalPipe, LeavesASignalIgnoredAtStartIgnored)
{
    // As under nohup: hang-ups were ignored before the program started, so
    // closing the terminal must not end it.
    std::signal(SIGHUP, SIG_IGN);
    {
        SignalPipe pipe({SIGHUP, SIGUSR1});
        QList<int> received;
        QObject::connect(&pipe, &SignalPipe::received,
                         [&](int signalNumber) { received << signalNumber; });
        EXPECT_TRUE(ignored(SIGHUP));
        std::raise(SIGHUP);
        std::raise(SIGUSR1); // passes through the same pipe, after any hang-up
        ASSERT_TRUE(test::waitUntil([&] { return received.contains(SIGUSR1); }));
        EXPECT_EQ(received, QList<int>{SIGUSR1});
    }
    EXPECT_TRUE(ignored(SIGHUP));
}
