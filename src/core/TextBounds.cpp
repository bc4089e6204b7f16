// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextBounds.h"

#include "Limits.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr QChar Ellipsis(0x2026);

QString cutNote(qsizetype cut)
{
    return QStringLiteral(" [… %1 characters cut]").arg(cut);
}

} // namespace

qsizetype wholeCharactersWithin(const QString& text, qsizetype length)
{
    if (length >= text.size())
        return text.size();
    if (length <= 0)
        return 0;
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        return length - 1;
    return length;
}

QString keptNickname(const QString& nick)
{
    constexpr qsizetype bound = limits::NicknameLength;
    if (nick.size() <= bound)
        return nick;
    // Always one longer than the bound, so that a cut nickname is known by
    // its length alone.
    const qsizetype kept = wholeCharactersWithin(nick, bound);
    return nick.left(kept) + QString(bound + 1 - kept, Ellipsis);
}

QString unreachableNicknameText()
{
    return QStringLiteral("This nickname is longer than %1 characters and only its start is "
                          "known, so nothing can reach it.")
        .arg(limits::NicknameLength);
}

QString cutText(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    // The note's length is reckoned with the most that could go; what does
    // go is less, so the note only gets shorter.
    const qsizetype room = std::max<qsizetype>(maxLength - cutNote(text.size()).size(), 0);
    const qsizetype kept = wholeCharactersWithin(text, room);
    return text.left(kept) + cutNote(text.size() - kept);
}

} // namespace tolvex
