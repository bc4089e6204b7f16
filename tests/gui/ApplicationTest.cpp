// SPDX-License-Identifier: GPL-3.0-or-later
//
// The application object as a whole: how it is made and unmade, where errors
// end up, and that the desktop program and the command-line peer answer the
// network alike.
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "FakeMediaPlayer.h"
#include "LoopbackHub.h"
#include "QtPrinters.h"
#include "RecordingDesktop.h"
#include "RecordingNotifier.h"
#include "RecordingWindows.h"
#include "ScriptedDialogs.h"
#include "TestUser.h"
#include "Traffic.h"
#include "VirtualClock.h"

#include "cli/Presence.h"
#include "core/Core.h"
#include "gui/FrmMain.h"
#include "gui/FrmStuff.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"
#include "settings/Options.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// Picks the error boxes out of everything the scripted dialogs recorded, in the order they were
// shown. The record is not cleared between steps, so a later check must list the earlier errors
// too.
QStringList errorBoxes(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const ScriptedDialogs::Box& box : dialogs.boxes) {
        if (box.kind == ScriptedDialogs::BoxKind::Error)
            texts << box.text;
    }
    return texts;
}

/// A system whose version record cannot be read.
class BrokenSystemVersion final : public SystemVersion {
public:
    int platformId() const override { throw std::runtime_error("no version record"); }
    int majorVersion() const override { throw std::runtime_error("no version record"); }
};

// Names of the top-level widgets that exist now. Qt promises no order for them, so they are sorted
// to make two snapshots comparable; duplicates stay in, so a second window of the same name still
// shows up as a difference.
QStringList topLevelNames()
{
    QStringList names;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        names << widget->objectName();
    names.sort();
    return names;
}

} // namespace

TEST(ErrorSeam, AFailingHandlerShowsOneErrorBoxAndTheCopyGoesOn)
{
    LoopbackHub hub;
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);

    // A datagram whose handling fails half way: the line is in its window,
    // telling the desktop about it fails.
    bob.notifier.failing = true;
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("hello"));
    settle(hub);
    // The exception rises in bob's handling of the datagram, not in ann's sending, so the box is
    // looked for in bob's dialogs.
    EXPECT_EQ(errorBoxes(bob.dialogs), QStringList{"the notification service went away"});
    ASSERT_EQ(bob.main().ChatWindows().size(), 1);

    // A menu command whose dialog fails.
    bob.dialogs.whileOpen = [](const ScriptedDialogs::Box& box) {
        // Only the input box throws. The error box that reports the failure goes through the same
        // dialogs object and must still get through.
        if (box.kind == ScriptedDialogs::BoxKind::Input)
            throw std::runtime_error("the input box could not be shown");
    };
    bob.app().FrmStuff().SendMessage1->trigger();
    EXPECT_EQ(errorBoxes(bob.dialogs), (QStringList{"the notification service went away",
                                                    "the input box could not be shown"}));
    bob.dialogs.whileOpen = nullptr;

    // Still there for everyone, and still working.
    bob.notifier.failing = false;
    hub.clearTraffic();
    ann.main().CmdClean->trigger();
    ann.app().core().ncq1->SendPrivMsg(QStringLiteral("bob"), QStringLiteral("still there?"));
    settle(hub);
    EXPECT_EQ(ann.peers(), (QStringList{"ann=1", "bob=1"}));
    EXPECT_EQ(bob.peers(), (QStringList{"ann=3", "bob=1"}));
    EXPECT_TRUE(clearTexts(hub.traffic()).contains(QStringLiteral("join://bob:0")));
    // Exactly one entry: the failed notification for "hello" was never recorded, and the later
    // message is announced normally.
    EXPECT_EQ(bob.notifier.notifications, QStringList{"ann: still there?"});
    EXPECT_EQ(errorBoxes(bob.dialogs).size(), 2);
}

TEST(MakingTheApplication, AFormThatCannotBeMadeLeavesNothingBehind)
{
    // Compared with a snapshot rather than with an empty list, so widgets that were there before
    // this test do not matter.
    const QStringList before = topLevelNames();

    struct Failure {
        const char* what;
        std::function<void(Platform&)> breakIt;
    };
    // Declared outside the loop because the platform keeps only a pointer to it.
    BrokenSystemVersion brokenVersion;
    const Failure failures[] = {
        {"the main window: no socket to send from",
         [](Platform& platform) {
             // Replacing the factory throws nothing yet; the exception comes when the application
             // asks for its transport.
             platform.createTransport = []() -> std::unique_ptr<DatagramTransport> {
                 throw TransportError("cannot open the sending socket");
             };
         }},
        {"the board, the last form: its translucency test fails",
         [&brokenVersion](Platform& platform) { platform.systemVersion = &brokenVersion; }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        LoopbackHub hub;
        ScriptedDialogs dialogs;
        FakeHostInfo host(QStringLiteral("ann"));
        VirtualClock clock;
        // Every service the program always has, so that only the broken one fails.
        RecordingNotifier notifier;
        RecordingWindows windows;
        FakeMediaPlayer mediaPlayer;
        RecordingBeeper beeper;
        RecordingUrlOpener urlOpener;
        Platform platform;
        platform.createTransport = [&hub] { return hub.createTransport(); };
        platform.host = &host;
        platform.dialogs = &dialogs;
        platform.clock = &clock;
        platform.notifier = &notifier;
        platform.windows = &windows;
        platform.mediaPlayer = &mediaPlayer;
        platform.beeper = &beeper;
        platform.urlOpener = &urlOpener;
        platform.settingsFile = QStringLiteral("/nonexistent/tolvex.ini");
        platform.programFile = QCoreApplication::applicationFilePath();
        // Must come after the assignments above: done earlier, the broken transport factory would
        // be overwritten by the hub's working one.
        failure.breakIt(platform);

        EXPECT_ANY_THROW(TolvexApp app(platform));
        // Objects given to deleteLater() go only when their DeferredDelete event is delivered. No
        // event loop runs here, so the events are delivered by hand before the widgets are
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(topLevelNames(), before);
        EXPECT_TRUE(hub.idle());
    }
}

TEST(BothPrograms, AnswerTheNetworkInTheSameBytes)
{
    // The desktop program and the command-line peer, each alone on a subnet,
    // both "alpha", both told the same things.
    const QStringList told{
        "probe://",     "privmsg://bob+alpha:are you there?", "saway://alpha",
        "probe://",     "privmsg://bob+ALPHA:now?",           "privmsg://eve+alpha:and me?",
        "kill://Alpha",
    };
    // Each program gets a hub of its own, since two peers called "alpha" on one hub would hear and
    // answer each other.
    LoopbackHub desktopSubnet;
    TestUser desktop(desktopSubnet, QStringLiteral("alpha"));
    settle(desktopSubnet);
    const QList<QByteArray> fromDesktop = answersTo(desktopSubnet, told);

    LoopbackHub cliSubnet;
    ScriptedDialogs dialogs;
    FakeHostInfo host(QStringLiteral("alpha"));
    VirtualClock clock;
    Options options;
    Core core(Core::Services{cliSubnet.createTransport(), dialogs, host, clock}, options);
    core.start(Core::Start::Quietly);
    cli::Presence presence(core);
    presence.start(false);
    settle(cliSubnet);
    const QList<QByteArray> fromCommandLine = answersTo(cliSubnet, told);

    // Seven messages, four answers: the probe before saway gives alpha:0, the one after it
    // alpha:1. The first privmsg gets no reply, while the two sent after saway each get an away,
    // "ALPHA" matching despite its case. The kill is not answered.
    EXPECT_EQ(clearTexts(fromDesktop),
              (QStringList{"join://alpha:0", "join://alpha:1", "away://alpha+bob:User is busy",
                           "away://alpha+eve:User is busy"}));
    // Compares the raw datagrams, not the decoded texts, so a difference in the wire form alone
    // also fails.
    EXPECT_EQ(fromCommandLine, fromDesktop);
}
