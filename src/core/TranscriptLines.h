// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every line the conversation windows and the public board write into a
// transcript themselves. Users of older copies know these by heart, so the texts
// live here and nowhere else.

#include <QString>
#include <QStringList>

namespace tolvex::transcript {

/// "<" + nick + "> " + text: a message, the user's own or a partner's.
QString message(const QString& nick, const QString& text);

/// "*" + nick + "* ->" + text: the echo of a "/msg" command. The text normally
/// starts with the blank that followed the nickname.
QString msgEcho(const QString& nick, const QString& text);

/// "*** " + old + " changed handle to " + new.
QString handleChanged(const QString& oldNick, const QString& newNick);

/// The three lines of a conversation window's flood stop (30 seconds).
QStringList chatFloodStop();

/// The three lines of the public board's flood stop (two minutes).
QStringList publicFloodStop();

/// The line at the top of a transcript that gave up older lines to its
/// bounds (see Limits.h), in place of them.
QString olderLinesDropped();

/// Why a line entered in the window of a partner whose nickname was cut is
/// not sent (it stays in the input line).
QString cannotReachCutNickname();

} // namespace tolvex::transcript

namespace tolvex {

/// The caption of a conversation window: "Private - " + the partner's nickname.
QString privateWindowCaption(const QString& partner);

} // namespace tolvex
