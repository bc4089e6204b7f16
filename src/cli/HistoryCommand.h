// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// tolvex-cli history: the user's history, read-only, as lines for people or
// for scripts.

#include <QByteArray>
#include <QString>

namespace tolvex::history {
struct HistoryLine;
}

namespace tolvex::cli {

struct Invocation;

/// One line of the history, without its line feed (UTF-8): the time, the
/// conversation ("(board)" or the partner), the kind's name and the text,
/// tab-separated and escaped like the fields of `listen`:
///     2026-12-17 09:30:15<tab>bob<tab>in<tab><bob> see you at five
QByteArray formatHistoryLine(const history::HistoryLine& line);

/// The same line as a JSON object:
///     {"board":false,"id":7,"kind":"in","own_nick":"me","partner":"bob",
///      "text":"...","time":"2026-12-17T09:30:15.250+01:00"}
/// "partner" is null for the board.
QByteArray formatHistoryJsonLine(const history::HistoryLine& line);

struct HistoryRun {
    /// The lines found, newest first, each with its line feed.
    QByteArray output;
    /// Why nothing could be read (one line for stderr); empty when it could.
    QString error;
    int status = 0;
};

/// Reads the history at the path, never writing it, as the invocation asks.
HistoryRun runHistory(const Invocation& invocation, const QString& databasePath);

} // namespace tolvex::cli
