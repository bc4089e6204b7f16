// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"

#include "core/NowPlaying.h"
#include "platform/desktop/MprisMediaPlayer.h"

#include <gtest/gtest.h>

#include <QVariantMap>

using namespace tolvex;

// Follows a media player's title from its raw form to the line announced in public. The title is
// first cut to what a window title read would give, then the player's name is taken off from the
// last hyphen, and the outcome is a caption and an optional song. Titles made from MPRIS metadata
// carry a tag of the same length as the player names here, so the same trimming works on them.
// Each test walks a local table and shares no state with the others.
TEST(SongOfTitle, TakesThePlayersNameOffFromTheLastHyphen)
{
    struct Case {
        QString title;
        QString song;
    };
    // The 8 characters are the hyphen, a blank and a name of six letters, as in "- Winamp" and "-
    // Player". In "Artist - Song - Winamp [Stopped]" the blanks on both sides of the removed part
    // stay, which is why two stand before the bracket.
    const Case cases[] = {
        // The blank before the player's hyphen stays.
        {QStringLiteral("The Testers - Quiet Tone - Player"),
         QStringLiteral("The Testers - Quiet Tone ")},
        {QStringLiteral("1. Artist - Song - Winamp"), QStringLiteral("1. Artist - Song ")},
        // No hyphen: the whole title.
        {QStringLiteral("Winamp 5.9"), QStringLiteral("Winamp 5.9")},
        {QString(), QString()},
        // Fewer than 8 characters after the last hyphen: all of them go.
        {QStringLiteral("Song - abc"), QStringLiteral("Song ")},
        {QStringLiteral("Song -"), QStringLiteral("Song ")},
        {QStringLiteral("-"), QString()},
        // More after the player's name: exactly 8 characters go.
        {QStringLiteral("Artist - Song - Winamp [Stopped]"),
         QStringLiteral("Artist - Song  [Stopped]")},
        {QStringLiteral("Artist - Song - Player [Paused]"),
         QStringLiteral("Artist - Song  [Paused]")},
        // Only the last hyphen counts.
        {QStringLiteral("A-ha - Take On Me - Player"), QStringLiteral("A-ha - Take On Me ")},
        {QStringLiteral("x-y"), QStringLiteral("x")},
    };
    // These rows have no label, so a failure prints the title itself.
    for (const Case& testCase : cases)
        EXPECT_EQ(songOfTitle(testCase.title), testCase.song) << testCase.title.toStdString();
}

TEST(WindowTitleAsRead, StopsAtTheFirstZeroAndAt259Characters)
{
    struct Case {
        const char* what;
        QString title;
        QString read;
    };
    // One character on screen but two UTF-16 units, which the last row below relies on.
    const QString emoji = QStringLiteral("\U0001F3B5");
    // In the last row 258 letters and the emoji make 260 units. A cut at 259 would leave half a
    // surrogate pair, so the whole emoji goes and 258 remain.
    const Case cases[] = {
        {"short", QStringLiteral("Song - Player"), QStringLiteral("Song - Player")},
        {"zero inside", QStringLiteral("Song") + QChar(u'\0') + QStringLiteral(" - hidden"),
         QStringLiteral("Song")},
        {"259 kept", QString(259, u'x'), QString(259, u'x')},
        {"260 cut", QString(260, u'y'), QString(259, u'y')},
        {"never half a character", QString(258, u'z') + emoji, QString(258, u'z')},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_EQ(windowTitleAsRead(testCase.title), testCase.read);
    }
}

TEST(DecideNowPlaying, CaptionShowsTheWholeTitleAndTheSongIsTrimmed)
{
    struct Case {
        const char* what;
        // An absent value means that no player was found. An empty string means a player whose
        // title is empty, and that gives an empty song instead of leaving the last one.
        std::optional<QString> title;
        NowPlayingUpdate update;
    };
    // The order of the steps shows in the last row: the title is cut to 259 characters first,
    // which removes " - Player", so no hyphen is left and the song is all 259 letters.
    const Case cases[] = {
        {"a player with a song",
         QStringLiteral("The Testers - Quiet Tone - Player"),
         {QStringLiteral("Public news board - The Testers - Quiet Tone - Player"),
          QStringLiteral("The Testers - Quiet Tone ")}},
        {"a player with nothing loaded",
         QStringLiteral("mpv"),
         {QStringLiteral("Public news board - mpv"), QStringLiteral("mpv")}},
        {"a player without a title",
         QString(),
         {QStringLiteral("Public news board - "), QString()}},
        {"no player: the last song stays",
         std::nullopt,
         {QStringLiteral("Public news board"), std::nullopt}},
        {"the caption holds the title as read",
         QString(300, u'a') + QStringLiteral(" - Player"),
         {QStringLiteral("Public news board - ") + QString(259, u'a'), QString(259, u'a')}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_EQ(decideNowPlaying(testCase.title), testCase.update);
    }
    // The blank that the trimming leaves at the end goes into the announcement unchanged, and an
    // empty song still gives the opening words.
    EXPECT_EQ(listeningAnnouncement(QStringLiteral("The Testers - Quiet Tone ")),
              QStringLiteral("I am now listening to: The Testers - Quiet Tone "));
    EXPECT_EQ(listeningAnnouncement(QString()), QStringLiteral("I am now listening to: "));
}

TEST(MprisTitle, EndsInTheSixLetterTagThatTheTrimmingTakesOff)
{
    struct Case {
        const char* what;
        QVariantMap metadata;
        // Used as the title when the metadata yields neither a title nor a file name.
        QString identity;
        QString title;
        QString song;
    };
    // Artists are joined with a comma, and an empty list adds no separator. An address gives its
    // last path part with "%20" decoded. The fallback to the player's name gets no tag: "mpv" has
    // no hyphen, so the trimming leaves it whole.
    const Case cases[] = {
        {"artist and title",
         {{QStringLiteral("xesam:artist"), QStringList{QStringLiteral("The Testers")}},
          {QStringLiteral("xesam:title"), QStringLiteral("Quiet Tone")}},
         QStringLiteral("mpv"),
         QStringLiteral("The Testers - Quiet Tone - Player"),
         QStringLiteral("The Testers - Quiet Tone ")},
        {"several artists",
         {{QStringLiteral("xesam:artist"),
           QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}},
          {QStringLiteral("xesam:title"), QStringLiteral("Duet")}},
         QString(),
         QStringLiteral("Ann, Bob - Duet - Player"),
         QStringLiteral("Ann, Bob - Duet ")},
        {"a title only",
         {{QStringLiteral("xesam:title"), QStringLiteral("Untagged-ish")}},
         QStringLiteral("VLC media player"),
         QStringLiteral("Untagged-ish - Player"),
         QStringLiteral("Untagged-ish ")},
        {"an address only: its file name",
         {{QStringLiteral("xesam:url"), QStringLiteral("file:///music/track%2001.ogg")}},
         QStringLiteral("mpv"),
         QStringLiteral("track 01.ogg - Player"),
         QStringLiteral("track 01.ogg ")},
        {"an empty artist list",
         {{QStringLiteral("xesam:artist"), QStringList{}},
          {QStringLiteral("xesam:title"), QStringLiteral("Song")}},
         QStringLiteral("mpv"),
         QStringLiteral("Song - Player"),
         QStringLiteral("Song ")},
        {"nothing loaded: the player's name",
         {},
         QStringLiteral("mpv"),
         QStringLiteral("mpv"),
         QStringLiteral("mpv")},
        {"nothing at all", {}, QString(), QStringLiteral("Player"), QStringLiteral("Player")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const QString title =
            MprisMediaPlayer::titleFromMetadata(testCase.metadata, testCase.identity);
        EXPECT_EQ(title, testCase.title);
        // The built title goes through the real trimming, so a change to the tag's length or to
        // the 8 characters taken off fails here.
        EXPECT_EQ(songOfTitle(title), testCase.song);
    }
}
