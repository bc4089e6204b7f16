// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cutting what the network sends to the bounds of Limits.h, the same way in
// every store.

#include "Limits.h"

#include <QString>

namespace tolvex {

/// The bytes a text takes as the stores hold it: two per UTF-16 code unit.
inline qsizetype textBytes(const QString& text)
{
    return text.size() * qsizetype(sizeof(QChar));
}

/// The longest start of `text` of at most `length` code units that does not
/// end between the halves of a surrogate pair.
qsizetype wholeCharactersWithin(const QString& text, qsizetype length);

/// A nickname as the stores keep it: whole up to limits::NicknameLength
/// characters; a longer one as its start and "…", exactly one character
/// longer than the bound (one more "…" stands in for half a pair). Keeping a
/// kept nickname changes nothing, so nicknames are compared kept.
QString keptNickname(const QString& nick);

/// Whether a kept nickname was cut: then it names nobody, and nothing can be
/// sent to it.
inline bool isCutNickname(const QString& keptNick)
{
    return keptNick.size() > limits::NicknameLength;
}

/// Why nothing can be sent to a cut nickname, in a sentence.
QString unreachableNicknameText();

/// The text whole when it has at most `maxLength` characters; otherwise its
/// start and a note of how much went, " [… 12345 characters cut]", together
/// at most `maxLength` characters long (at least the note).
QString cutText(const QString& text, qsizetype maxLength);

} // namespace tolvex
