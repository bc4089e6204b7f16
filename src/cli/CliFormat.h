// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How tolvex-cli writes what it receives, for people and for scripts. Every
// function here is pure: bytes or texts in, one line out (without its line
// feed, UTF-8).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace tolvex::cli {

/// Escapes a text so that it stays on one line and every character can be told
/// apart: "\\" for a backslash, "\"" for a double quote, "\n", "\r" and "\t",
/// and "\u{hex}" for every other character that does not print (control,
/// format, private-use and unassigned characters, lone surrogates, line and
/// paragraph separators). Printable characters, non-ASCII ones included, stay
/// as they are.
QString escapeText(QStringView text);

/// The escaped text between double quotes.
QString quoteField(QStringView text);

/// One received datagram as a line: the kind's name and each field of its
/// event as Name="value", e.g.
///     privmsg Source="ann" Destination="bob" content="see you: at 5"
/// A datagram of no known kind is shown as `unknown text="..."`.
QByteArray formatLine(const QByteArray& datagram);

/// One received datagram as a JSON object on one line:
///     {"fields":{"Source":"ann",...},"hex":"7072...","kind":"privmsg","text":"privmsg://..."}
/// "kind" is "unknown" (with no fields) for a datagram of no known kind; "text"
/// is the whole clear text as the program reads it and "hex" its clear bytes,
/// exactly as they travelled (before decoding).
QByteArray formatJsonLine(const QByteArray& datagram);

/// Appends the text as a JSON string, as Qt's JSON writer writes it: UTF-8
/// between double quotes; a double quote, a backslash and the controls
/// escaped (\b, \f, \n, \r, \t, else \u00xx); a lone surrogate as \udxxx.
void appendJsonString(QByteArray& out, QStringView text);

/// A nickname and how it answered a probe, as `who` lists it.
struct WhoEntry {
    QString nick;
    bool away = false;

    friend bool operator==(const WhoEntry&, const WhoEntry&) = default;
};

/// One line per peer, in the given order: the escaped nickname, a tab, and
/// "online" or "away".
QByteArray formatWho(const QList<WhoEntry>& peers);

/// The one-line complaint about a message too long for one datagram, or an
/// empty text when `bytes` fits.
QString oversizeMessage(qsizetype bytes);

} // namespace tolvex::cli
