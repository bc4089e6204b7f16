// SPDX-License-Identifier: GPL-3.0-or-later
#include "TranscriptLines.h"

#include "TextBounds.h"

namespace tolvex::transcript {

namespace {

// Builds the fixed wording of transcript lines and of the private window's caption. The functions
// keep no state and insert nicknames and texts just as given. Both flood stops share their first
// two lines and differ in the last.
QString floodStopFirst()
{
    return QStringLiteral("*** REPEAT FLOOD PROTECTION ***");
}

QString floodStopSecond()
{
    return QStringLiteral("*** THAT WAS NOT TO SMART, WAS IT?");
}

} // namespace

QString message(const QString& nick, const QString& text)
{
    return u'<' + nick + QStringLiteral("> ") + text;
}

QString msgEcho(const QString& nick, const QString& text)
{
    // No blank is added after the arrow: "Ann" and " hi" give "*Ann* -> hi".
    return u'*' + nick + QStringLiteral("* ->") + text;
}

QString handleChanged(const QString& oldNick, const QString& newNick)
{
    return QStringLiteral("*** ") + oldNick + QStringLiteral(" changed handle to ") + newNick;
}

QStringList chatFloodStop()
{
    return {floodStopFirst(), floodStopSecond(), QStringLiteral("*** Halted 30 Seconds")};
}

QStringList publicFloodStop()
{
    return {floodStopFirst(), floodStopSecond(), QStringLiteral("*** Halted for 2 minutes.")};
}

QString olderLinesDropped()
{
    // TranscriptBuffer reckons with the length of this text, so a longer wording leaves less room
    // for lines.
    return QStringLiteral("*** Older lines were dropped to save memory; the newest are kept.");
}

QString cannotReachCutNickname()
{
    return QStringLiteral("*** Not sent. ") + unreachableNicknameText();
}

} // namespace tolvex::transcript

namespace tolvex {

QString privateWindowCaption(const QString& partner)
{
    return QStringLiteral("Private - ") + partner;
}

} // namespace tolvex
