// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A nickname is a user's only identity on the network. Three comparisons of
// nicknames are in use, each where the network has always used it; they are
// named here so that every caller says which one it means.
//
//   exact       quits, kills, saway for the own nickname, busy replies and
//               errors addressed to the user, web address requests and
//               replies, renames, the own item's drawing
//   ASCII case  joins and saways against the peer list, the unread mark:
//               the letters A to Z are lowered, nothing else
//   addressee   private messages and the partner of a conversation window:
//               A to Z lowered, then compared ignoring letter case the way
//               the user's text is compared (accented letters included)
//
// Each comparison has a key: two nicknames are equal under the comparison
// exactly when their keys are equal, so lists can be indexed by it.

#include <QString>

namespace tolvex {

/// Equal, letter case and all.
inline bool nicknamesEqual(const QString& a, const QString& b)
{
    return a == b;
}

/// Equal after lowering the letters A to Z of both.
bool nicknamesEqualIgnoringAsciiCase(const QString& a, const QString& b);

/// How a private message finds its addressee and a conversation its partner.
bool nicknamesMatchAsAddressee(const QString& a, const QString& b);

/// The key of a nickname under the ASCII case comparison.
QString asciiCaseKey(const QString& nick);

/// The key of a nickname under the addressee comparison.
QString addresseeKey(const QString& nick);

/// A nickname as the user typed it becomes one word: blanks turn into "_".
QString nicknameFromTyped(QString typed);

} // namespace tolvex
