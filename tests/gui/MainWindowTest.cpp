// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "TestUser.h"

#include "app/FrmMain.h"
#include "conversations/FrmPublic.h"
#include "desktop/FrmStuff.h"
#include "messaging/BaseNcq.h"
#include "messaging/LoopbackHub.h"
#include "messaging/WireFormat.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

QStringList clearTexts(const LoopbackHub& hub)
{
    QStringList texts;
    for (const QByteArray& datagram : hub.traffic())
        texts << wire::fromDatagram(datagram);
    return texts;
}

} // namespace

TEST(StartUp, ACopyAloneListsItselfAndCountsOneComputer)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    EXPECT_EQ(ann.main().statusPanelText(0), "9000 Computers");
    EXPECT_EQ(ann.main().statusPanelText(1), "ann");
    settle(hub);
    EXPECT_EQ(ann.peers(), QStringList{"ann=1"});
    EXPECT_EQ(ann.main().statusPanelText(0), "1 Computer");
    EXPECT_EQ(clearTexts(hub), (QStringList{"probe://", "join://ann:0"}));
}

TEST(StartUp, ThreeCopiesListEveryNicknameIncludingTheirOwn)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser cid(hub, QStringLiteral("Cid"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    for (TestUser* user : {&ann, &bob, &cid}) {
        EXPECT_EQ(user->peers(), (QStringList{"ann=1", "bob=1", "Cid=1"}));
        EXPECT_EQ(user->main().statusPanelText(0), "3 Computers");
        EXPECT_EQ(TestUser::entries(user->app().FrmPublic->lstusers),
                  (QStringList{"ann", "bob", "Cid"}));
    }
    EXPECT_EQ(bob.main().statusPanelText(1), "bob");
}
