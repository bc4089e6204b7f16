// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reading side of the history: searches, a hit's neighbours, the day of
// a conversation around a hit. It opens the database read-only, so any number
// of readers (the History window, tolvex-cli history) can read while the
// store writes, and none of them can change the file.

#include "HistoryLine.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tolvex::history {

namespace detail {
class Connection;
}

struct HistoryQuery {
    /// What the user typed. Every word must occur in a line, letter case and
    /// accents aside; a word that ends in "*" matches every word it begins.
    /// Text that holds no word at all (only blanks or punctuation) finds
    /// nothing; an empty text puts no condition on the words.
    QString words;
    /// Only this conversation.
    std::optional<Conversation> conversation;
    /// Only lines from this time on, and before that one. Invalid: no bound.
    QDateTime from;
    QDateTime to;
    /// At most this many lines, the newest.
    int limit = 100;
};

class HistoryReader {
public:
    /// Opens the database read-only; lastError() says why it could not.
    /// The reader belongs to the thread that makes it.
    explicit HistoryReader(const QString& databasePath);
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    bool isOpen() const;
    /// Why the last call failed ("The history cannot be read: ..."); empty
    /// after a call that worked.
    QString lastError() const { return m_lastError; }

    /// The lines that match, newest first.
    QList<HistoryLine> search(const HistoryQuery& query);

    /// The line with this number, its conversation's `before` lines before it
    /// and `after` lines after it, oldest first. Empty when there is no such
    /// line.
    QList<HistoryLine> neighbours(qint64 lineId, int before, int after);

    /// The line's conversation on the line's calendar day (local time),
    /// oldest first: all of it, or the `limit` lines nearest the line.
    QList<HistoryLine> dayAround(qint64 lineId, int limit = 2000);

    /// Every conversation the history holds: the board first, then the
    /// partners in the order of their names.
    QList<Conversation> conversations();

private:
    struct Range {
        qint64 firstId;
        qint64 lastId;
    };
    bool usable();
    bool fail(const QString& reason);
    bool failFromConnection();
    std::optional<QString> matchFor(const QString& words);
    std::optional<QString> beginningOf(const QString& term);
    std::optional<qint64> conversationNumber(const Conversation& conversation);
    std::optional<Range> idsBetween(qint64 fromMs, qint64 toMs);
    QList<HistoryLine> lines(const QString& where, const QString& order, const QVariantList& values,
                             bool throughIndex);

    QString m_path;
    std::unique_ptr<detail::Connection> m_connection;
    bool m_open = false;
    QString m_openError;
    QString m_lastError;
};

} // namespace tolvex::history
