// SPDX-License-Identifier: GPL-3.0-or-later
// The media player control against a real player: mpv with its MPRIS plugin
// on a private session bus, playing two short generated tracks with tags; and
// a player that never answers, which must not hold the program up.
#include "DesktopServices.h"
#include "EventLoop.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "core/NowPlaying.h"
#include "gui/FrmMain.h"
#include "gui/FrmPublic.h"
#include "gui/FrmStuff.h"
#include "messaging/WireFormat.h"
#include "platform/desktop/MprisMediaPlayer.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace tolvex {

// Drives MprisMediaPlayer over D-Bus and checks the outcome from a second connection, so that the
// object under test does not vouch for itself. The fixture gives each test a private bus; the
// start helpers add player processes to it and poll until their names show up, since a started
// process may not be ready yet. Some tests then call the control directly, one goes through the
// buttons of the public board, and the last runs without the fixture's bus. A test that starts mpv
// has to look at IsSkipped() afterwards, because a skip inside the helper ends only the helper.
void PrintTo(const NowPlayingUpdate& update, std::ostream* out)
{
    *out << '"' << update.caption.toStdString() << "\" / "
         << (update.nowPlaying ? '"' + update.nowPlaying->toStdString() + '"' : "none");
}

} // namespace tolvex

namespace {

// A fixed path: startMpv() skips the test when nothing is there.
const QString MprisPlugin = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");
const QString MpvName = QStringLiteral("org.mpris.MediaPlayer2.mpv");
const QString SilentName = QStringLiteral("org.mpris.MediaPlayer2.silent");
const QString PlayerClass = QString::fromLatin1(PlayerWindowClass);

/// Far above the player's time-out, far below D-Bus's own 25 seconds: a call
/// that takes longer has not kept to its time-out.
constexpr qint64 TimeoutBoundMs = 3000;

// Keeps two connections to one bus: testSide asks questions for the test, while the player under
// test has its own.
class RealPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the helpers can rely on a bus
        // address.
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        testSide = bus.connect(QStringLiteral("test"));
        player = std::make_unique<MprisMediaPlayer>(bus.connect(QStringLiteral("program")));
    }

    void TearDown() override
    {
        // The control goes first, while its bus and the players are still there; the processes
        // stop next, before the bus member is destroyed. A TestUser that borrowed the control is a
        // local of the test body and has gone by now.
        player.reset();
        services.clear();
    }

    /// A track of a second and a half of tone, tagged with artist and title.
    QString makeTrack(const QString& file, const QString& title, int frequency)
    {
        const QString path = folder.filePath(file);
        // The tags matter more than the sound: the artist and title written here come back in the
        // window title, as "The Testers - Quiet Tone - Player". With -y, ffmpeg overwrites an
        // existing file instead of asking.
        const int status = runTool(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:duration=1.5").arg(frequency),
             QStringLiteral("-metadata"), QStringLiteral("artist=The Testers"),
             QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-c:a"),
             QStringLiteral("libvorbis"), path});
        // EXPECT and not ASSERT, since the fatal form cannot be used in a function that returns a
        // value.
        EXPECT_EQ(status, 0) << "ffmpeg could not make " << file.toStdString();
        return path;
    }

    // Leaves mpv on the private bus, paused on the first of two tracks. GTEST_SKIP returns from
    // this function only, so every caller checks IsSkipped() and returns itself.
    void startMpv()
    {
        for (const char* tool : {"mpv", "ffmpeg"}) {
            if (!installed(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        if (!QFileInfo::exists(MprisPlugin))
            GTEST_SKIP() << "mpv-mpris is not installed (scripts/setup installs it)";
        const QString one = makeTrack(QStringLiteral("one.ogg"), QStringLiteral("Quiet Tone"), 440);
        const QString two =
            makeTrack(QStringLiteral("two.ogg"), QStringLiteral("Second Tone"), 660);
        // Paused on the first track, looping, so that it is there to command.
        services.push_back(std::make_unique<ServiceProcess>(
            QStringLiteral("mpv"),
            QStringList{QStringLiteral("--no-config"), QStringLiteral("--idle=yes"),
                        QStringLiteral("--pause"), QStringLiteral("--ao=null"),
                        QStringLiteral("--vo=null"), QStringLiteral("--no-terminal"),
                        QStringLiteral("--loop-playlist=inf"),
                        QStringLiteral("--script=") + MprisPlugin, one, two},
            QStringList{QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus.address}));
        ASSERT_TRUE(services.back()->started());
        // The plugin finds the private bus through the DBUS_SESSION_BUS_ADDRESS given to the
        // process above. The output is printed on failure because mpv may have said there why it
        // did not come up.
        ASSERT_TRUE(waitUntil([&] { return hasName(MpvName); }, 15000))
            << "mpv did not appear on the bus: " << services.back()->output().toStdString();
        // It takes its name before it has loaded the first track.
        ASSERT_TRUE(waitUntil(
            [&] { return title() == QLatin1String("The Testers - Quiet Tone - Player"); }, 15000))
            << title().toStdString();
    }

    // Puts a player on the bus that accepts calls and leaves them unanswered. It takes the bus
    // address as its only argument and exits at once with any other number of arguments.
    void startSilentPlayer()
    {
        services.push_back(std::make_unique<ServiceProcess>(QStringLiteral(SILENT_PLAYER),
                                                            QStringList{bus.address}));
        ASSERT_TRUE(services.back()->started());
        // The silent player registers its object before its name, so once the name is listed,
        // calls to its path have something to reach.
        ASSERT_TRUE(waitUntil([&] { return hasName(SilentName); }, 10000));
    }

    // Asks the bus daemon and not the player, so the answer comes even when the named player is
    // silent. A reply without arguments counts as the name being absent.
    bool hasName(const QString& name)
    {
        const QDBusMessage reply = testSide.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")));
        return !reply.arguments().isEmpty() &&
               reply.arguments().constFirst().toStringList().contains(name);
    }

    /// The player's own word on whether it plays.
    QString playbackStatus()
    {
        // Read over testSide, past the control under test, so that a command is judged by what mpv
        // itself reports.
        QDBusMessage call = QDBusMessage::createMethodCall(
            MpvName, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        const QDBusMessage reply = testSide.call(call);
        if (reply.arguments().isEmpty())
            return {};
        // Properties.Get wraps its value in a D-Bus variant, which has to be unpacked before the
        // text can be read.
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    // Looks the player up afresh on each call, so polling this also notices a player that has come
    // or gone.
    QString title() { return player->windowTitle(player->findWindow(PlayerClass)); }

    // Declared first and so destroyed last, after the connections and processes that use it.
    PrivateBus bus;
    // An empty name gives an unconnected placeholder, which SetUp() replaces.
    QDBusConnection testSide{QString()};
    // Declared before the services, so the tracks are deleted only after mpv, which plays them,
    // has stopped.
    QTemporaryDir folder;
    std::vector<std::unique_ptr<ServiceProcess>> services;
    std::unique_ptr<MprisMediaPlayer> player;
};

} // namespace

TEST_F(RealPlayer, CommandsPlayStopAndSkipAndTheTitleIsRead)
{
    startMpv();
    if (IsSkipped())
        return;
    // What the control calls a window is the player's bus name here, so the same string serves for
    // commands and titles.
    const QString window = player->findWindow(PlayerClass);
    ASSERT_EQ(window, MpvName);
    EXPECT_EQ(title(), QStringLiteral("The Testers - Quiet Tone - Player"));
    // The caption takes the whole title, while the song loses "- Player" from its end and keeps
    // the space before it: "The Testers - Quiet Tone ".
    EXPECT_EQ(
        decideNowPlaying(title()),
        (NowPlayingUpdate{QStringLiteral("Public news board - The Testers - Quiet Tone - Player"),
                          QStringLiteral("The Testers - Quiet Tone ")}));
    EXPECT_EQ(playbackStatus(), QStringLiteral("Paused"));

    player->sendCommand(window, MediaPlayer::Play);
    // Commands take effect in another process, so each result is polled for instead of read once.
    EXPECT_TRUE(waitUntil([&] { return playbackStatus() == QLatin1String("Playing"); }));

    player->sendCommand(window, MediaPlayer::Next);
    EXPECT_TRUE(waitUntil([&] {
        return title() == QLatin1String("The Testers - Second Tone - Player");
    })) << title().toStdString();

    player->sendCommand(window, MediaPlayer::Previous);
    EXPECT_TRUE(waitUntil([&] {
        return title() == QLatin1String("The Testers - Quiet Tone - Player");
    })) << title().toStdString();

    // A number the player does not know does nothing.
    player->sendCommand(window, 40046);
    EXPECT_EQ(playbackStatus(), QStringLiteral("Playing"));

    player->sendCommand(window, MediaPlayer::Stop);
    EXPECT_TRUE(waitUntil([&] { return playbackStatus() == QLatin1String("Stopped"); }));
    // Stopped, mpv has nothing loaded and the title is the player's name.
    EXPECT_TRUE(waitUntil([&] { return title() == QLatin1String("mpv"); }))
        << title().toStdString();
}

TEST_F(RealPlayer, APlayerThatNeverAnswersCostsOneTimeOutAndIsNoPlayer)
{
    startSilentPlayer();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(player->findWindow(PlayerClass), QString());
    // The silent player already holds its name, so this look-up has to wait for an answer and give
    // up; an empty string means no player.
    EXPECT_LT(timer.elapsed(), TimeoutBoundMs);

    timer.restart();
    // Names the silent player directly, without a look-up. A command and a title request are timed
    // together, hence twice the bound, 6000 ms.
    player->sendCommand(SilentName, MediaPlayer::Play);
    EXPECT_EQ(player->windowTitle(SilentName), QString());
    EXPECT_LT(timer.elapsed(), 2 * TimeoutBoundMs);

    // Passed over for a while: the next look-ups do not wait on it again.
    timer.restart();
    // Twenty look-ups share one bound of 3000 ms, 150 ms each on average, so waits repeated on
    // every look-up would add up and show.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(player->findWindow(PlayerClass), QString());
    EXPECT_LT(timer.elapsed(), TimeoutBoundMs);
}

TEST_F(RealPlayer, ARealPlayerIsFoundBesideOneThatNeverAnswers)
{
    // Started first, so the fixture's own player already meets it while startMpv() polls the
    // title. That is why the timed look-up below needs a new object.
    startSilentPlayer();
    startMpv();
    if (IsSkipped())
        return;
    // A program that has not yet met the silent player asks both at once.
    MprisMediaPlayer freshPlayer(bus.connect(QStringLiteral("fresh")));
    QElapsedTimer timer;
    timer.start();
    const QString window = freshPlayer.findWindow(PlayerClass);
    EXPECT_LT(timer.elapsed(), TimeoutBoundMs);
    EXPECT_EQ(window, MpvName);
    EXPECT_EQ(freshPlayer.windowTitle(window), QStringLiteral("The Testers - Quiet Tone - Player"));
}

TEST_F(RealPlayer, TheBoardsButtonsDriveThePlayerAndDescribeAnnouncesItsSong)
{
    startMpv();
    if (IsSkipped())
        return;
    LoopbackHub hub;
    TestUser::Setup setup;
    // The platform gets a plain pointer; the fixture keeps ownership, and ann is gone before
    // TearDown() resets the player.
    setup.platform = [&](Platform& platform) { platform.mediaPlayer = player.get(); };
    TestUser ann(hub, QStringLiteral("ann"), {}, {}, {}, setup);
    settle(hub);
    TFrmPublic& board = ann.app().FrmPublic();
    ann.main().CmdChatPublic->trigger();
    const auto click = [&](QToolButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle(hub);
    };
    const auto announcements = [&] {
        QStringList lines;
        for (const QByteArray& datagram : hub.traffic()) {
            const QString text = wire::fromDatagram(datagram);
            if (text.startsWith(QLatin1String("public://ann:I am now listening to: ")))
                lines << text.mid(int(qstrlen("public://ann:I am now listening to: ")));
        }
        return lines;
    };
    // A line from someone else: the board reads the title as it shows it.
    const auto lineArrives = [&] {
        hub.inject(wire::toDatagram(wire::publicText(QStringLiteral("bob"), QStringLiteral("hi"))));
        settle(hub);
    };

    click(board.ToolButton5); // "&Play"
    EXPECT_TRUE(waitUntil([&] { return playbackStatus() == QLatin1String("Playing"); }));
    EXPECT_EQ(board.windowTitle(),
              QStringLiteral("Public news board - The Testers - Quiet Tone - Player"));
    click(board.ToolButton10); // "&Describe"
    EXPECT_EQ(announcements(), QStringList{"The Testers - Quiet Tone "});
    EXPECT_TRUE(board.txtpublic->toPlainText().endsWith(
        QStringLiteral("<ann> I am now listening to: The Testers - Quiet Tone ")));
    // Describing a song disables the button; the click on Next below enables it again.
    EXPECT_FALSE(board.ToolButton10->isEnabled());

    click(board.ToolButton9); // "&Next"
    EXPECT_TRUE(board.ToolButton10->isEnabled());
    // mpv changes track in its own time, and the board reads the title only as a line arrives, so
    // every poll injects another line until the new title is seen.
    ASSERT_TRUE(waitUntil([&] {
        lineArrives();
        return board.windowTitle() ==
               QLatin1String("Public news board - The Testers - Second Tone - Player");
    })) << board.windowTitle().toStdString();
    click(board.ToolButton10);
    EXPECT_EQ(announcements().constLast(), QStringLiteral("The Testers - Second Tone "));

    click(board.ToolButton8); // "&Prev"
    ASSERT_TRUE(waitUntil([&] {
        lineArrives();
        return board.windowTitle() ==
               QLatin1String("Public news board - The Testers - Quiet Tone - Player");
    })) << board.windowTitle().toStdString();

    click(board.ToolButton7); // "&Stop"
    EXPECT_TRUE(waitUntil([&] { return playbackStatus() == QLatin1String("Stopped"); }));
    // Nothing loaded: the player's bare name, untrimmed.
    ASSERT_TRUE(waitUntil([&] {
        lineArrives();
        return board.windowTitle() == QLatin1String("Public news board - mpv");
    })) << board.windowTitle().toStdString();
    click(board.ToolButton10);
    EXPECT_EQ(announcements().constLast(), QStringLiteral("mpv"));

    // The player goes: the caption is the board's own, the song stays.
    services.clear();
    // The bus is asked before the next line arrives, so that the board's look-up cannot still find
    // mpv's name.
    ASSERT_TRUE(waitUntil([&] { return !hasName(MpvName); }));
    lineArrives();
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Public news board"));
    // NowPlaying keeps the last title read while mpv was there; losing the player resets the
    // caption but not the song.
    EXPECT_EQ(ann.app().FrmStuff().NowPlaying, QStringLiteral("mpv"));
}

TEST(NoSessionBus, MeansNoPlayer)
{
    // The tests' session bus address leads nowhere.
    MprisMediaPlayer player;
    EXPECT_EQ(player.findWindow(PlayerClass), QString());
    // There is no result to check: the call only has to return when there is no bus to send it
    // over.
    player.sendCommand(MpvName, MediaPlayer::Play);
    EXPECT_EQ(player.windowTitle(MpvName), QString());
}
