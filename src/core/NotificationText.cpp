// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationText.h"

#include "TextBounds.h"

#include <QTextBoundaryFinder>

namespace tolvex {

namespace {

constexpr QChar Ellipsis(0x2026);

/// One line of readable text: a peer may send tabs, line breaks or other
/// control characters, and a notification has room for none of them.
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return line.simplified();
}

/// The longest start of `text` of at most `limit` code units that does not end
/// inside a character (a surrogate pair, or a letter with its accents).
qsizetype wholeGraphemesWithin(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(limit);
    if (characters.isAtBoundary())
        return limit;
    const qsizetype before = characters.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

} // namespace

NotificationText privateMessageNotification(const QString& sender, const QString& text)
{
    const QString summary = keptNickname(sender);
    const QString body = oneLine(text);
    if (body.size() <= NotificationBodyLength)
        return {summary, body};

    // Room for the ellipsis. A blank right after the room still counts: then
    // the last word fits whole. A long address or a word without blanks would
    // leave next to nothing, so that is cut inside instead.
    const qsizetype room = NotificationBodyLength - 1;
    qsizetype cut = body.lastIndexOf(u' ', room);
    if (cut < room / 2)
        cut = wholeGraphemesWithin(body, room);
    return {summary, body.left(cut).trimmed() + Ellipsis};
}

} // namespace tolvex
