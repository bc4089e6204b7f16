// SPDX-License-Identifier: GPL-3.0-or-later
//
// A copy under floods of large lines and long nicknames: what it keeps stays
// within its bounds, and where it dropped or cut something the user sees a
// line saying so.
#include "ConversationDriving.h"
#include "QtPrinters.h"

#include "LoopbackHub.h"
#include "core/Core.h"
#include "core/DropNotices.h"
#include "core/Limits.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/TranscriptView.h"
#include "messaging/WireFormat.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const QString Note =
    QStringLiteral("*** Older lines were dropped to save memory; the newest are kept.");
constexpr QChar Ellipsis(0x2026);

/// A text of 60,000 characters that says which it is.
QString largeText(int number)
{
    const QString head = QStringLiteral("line %1 ").arg(number);
    return head + QString(60000 - head.size(), u'x');
}

qsizetype textBytes(const QPlainTextEdit* view)
{
    qsizetype characters = 0;
    for (const QString& line : transcript(view))
        characters += line.size();
    return characters * 2;
}

/// The conversation window of a partner (every window is made now).
TFrmChat* windowOf(TestUser& user, const QString& partner)
{
    for (TFrmChat* window : user.main().ChatWindows()) {
        if (window->PeerNick == partner)
            return window;
    }
    return nullptr;
}

void injectText(LoopbackHub& hub, const QString& clearText)
{
    hub.inject(wire::toDatagram(clearText));
    settle(hub);
    hub.clearTraffic();
}

} // namespace

TEST(StoreBounds, TheBoardKeepsItsNewestLinesWithinItsBytesUnderANote)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    injectText(hub, QStringLiteral("public://ann:good morning"));
    // Thirty lines of 120 KB each: more than the board keeps.
    for (int i = 0; i < 30; ++i)
        injectText(hub, QStringLiteral("public://neighbour:") + largeText(i));

    const TranscriptView* board = bob.app().FrmPublic().txtpublic;
    const QStringList lines = transcript(board);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), Note);
    EXPECT_EQ(lines.last(), "<neighbour> " + largeText(29)) << "the newest line whole";
    EXPECT_LE(textBytes(board), limits::TranscriptBytes);
    EXPECT_GT(textBytes(board), limits::TranscriptBytes - 130 * 1024) << "and no fewer than fit";
    EXPECT_FALSE(lines.contains(QStringLiteral("<ann> good morning")));

    // The board goes on as before.
    injectText(hub, QStringLiteral("public://ann:still there?"));
    EXPECT_EQ(transcript(board).last(), "<ann> still there?");
    EXPECT_EQ(transcript(board).first(), Note);
}

TEST(StoreBounds, UnreadConversationsShareTheirBoundAndAFriendsLineOutlastsAFlood)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    QSignalSpy noticed(&bob.app().core().dropNotices(), &DropNotices::noticed);
    injectMessage(hub, QStringLiteral("ann"), QStringLiteral("bob"),
                  QStringLiteral("are you there?"));
    // Forty senders write 120 KB each, twice: more than all unread
    // conversations keep together.
    for (int round = 0; round < 2; ++round) {
        for (int sender = 0; sender < 40; ++sender)
            injectMessage(hub, QStringLiteral("sender-%1").arg(sender), QStringLiteral("bob"),
                          largeText(round * 40 + sender));
        hub.clearTraffic();
    }
    ASSERT_FALSE(noticed.isEmpty());
    EXPECT_EQ(noticed.first().first().toString(),
              "an older line of an unread conversation was dropped to save memory; the newest "
              "are kept");

    // Each window takes the lines kept for it when the user opens it.
    TFrmChat* ann = windowOf(bob, QStringLiteral("ann"));
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(transcript(ann), QStringList{"<ann> are you there?"});
    TFrmChat* flooder = windowOf(bob, QStringLiteral("sender-0"));
    ASSERT_NE(flooder, nullptr);
    const QStringList lines = transcript(flooder);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), Note);
    // The newest sender kept its newest line.
    EXPECT_EQ(transcript(windowOf(bob, QStringLiteral("sender-39"))).last(),
              "<sender-39> " + largeText(79));
}

TEST(StoreBounds, ALongNicknameIsListedCutAndNothingTypedForItIsLost)
{
    LoopbackHub hub;
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    QSignalSpy noticed(&bob.app().core().dropNotices(), &DropNotices::noticed);
    const QString longNick = QStringLiteral("long-") + QString(60 * 1024, u'n');
    const QString kept = longNick.left(limits::NicknameLength) + Ellipsis;

    injectText(hub, "join://" + longNick + ":0");
    EXPECT_TRUE(bob.peers().contains(kept + "=1")) << bob.peers().size();
    ASSERT_EQ(noticed.size(), 1);
    EXPECT_TRUE(noticed.first().first().toString().startsWith(
        QStringLiteral("a new nickname longer than 128 characters was cut")));

    // A private line from it: a conversation under the cut nickname, told as
    // the lists tell it.
    injectMessage(hub, longNick, QStringLiteral("bob"), QStringLiteral("hello bob"));
    ASSERT_EQ(bob.notifier.notifications.size(), 1);
    EXPECT_EQ(bob.notifier.notifications.first(), kept + ": hello bob");
    doubleClickEntry(bob.main().LstChats, kept);
    TFrmChat* window = windowOf(bob, kept);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([window] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), "Private - " + kept);
    EXPECT_EQ(transcript(window), QStringList{"<" + kept + "> hello bob"});

    // An answer cannot reach it: the window says so, and the line stays.
    hub.clearTraffic();
    TestUser::typeLine(window->txtsend, QStringLiteral("hello to you"));
    settle(hub);
    EXPECT_EQ(transcript(window).last(),
              "*** Not sent. This nickname is longer than 128 characters and only its start is "
              "known, so nothing can reach it.");
    EXPECT_EQ(window->txtsend->text(), "hello to you");
    EXPECT_TRUE(hub.traffic().isEmpty()) << clearTexts(hub).join(u'\n').left(200).toStdString();
}
