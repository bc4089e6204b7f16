// SPDX-License-Identifier: GPL-3.0-or-later
#include "NowPlaying.h"

namespace tolvex {

namespace {

/// The longest title a 260-character buffer holds, its zero included.
constexpr qsizetype MaxTitleLength = 259;
/// What the trimming takes off from the last "-": "- " and the player's
/// six-letter name.
constexpr qsizetype PlayerNameLength = 8;

} // namespace

QString windowTitleAsRead(const QString& title)
{
    QString read = title;
    const qsizetype zero = read.indexOf(QChar(u'\0'));
    if (zero >= 0)
        read.truncate(zero);
    if (read.size() > MaxTitleLength) {
        qsizetype length = MaxTitleLength;
        // Never half a character.
        if (read.at(length - 1).isHighSurrogate())
            --length;
        read.truncate(length);
    }
    return read;
}

QString songOfTitle(const QString& title)
{
    QString song = title;
    const qsizetype hyphen = song.lastIndexOf(u'-');
    if (hyphen >= 0)
        song.remove(hyphen, PlayerNameLength);
    return song;
}

NowPlayingUpdate decideNowPlaying(const std::optional<QString>& windowTitle)
{
    if (!windowTitle)
        return {QString::fromLatin1(BoardCaption), std::nullopt};
    const QString title = windowTitleAsRead(*windowTitle);
    return {QString::fromLatin1(BoardCaption) + QStringLiteral(" - ") + title, songOfTitle(title)};
}

QString listeningAnnouncement(const QString& nowPlaying)
{
    return QStringLiteral("I am now listening to: ") + nowPlaying;
}

} // namespace tolvex
