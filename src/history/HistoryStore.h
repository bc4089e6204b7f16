// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The writing side of the history: one per copy of the program. Whoever shows
// a transcript line hands it over here; a thread of the store's own commits
// the lines to the database in order, in batched transactions, so the caller
// never waits for the disk.

#include "HistoryLine.h"
#include "HistoryRetention.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tolvex::history {

/// What may wait for the store's thread, the lines it is writing included:
/// whichever bound a new line would cross first drops it (see
/// HistoryStore::linesDropped). Bytes count text as it is held, two per
/// UTF-16 code unit, the own nickname and the partner's included.
struct HistoryQueueBounds {
    int lines = 50000;
    qint64 bytes = 64LL * 1024 * 1024;
};

class HistoryStore : public QObject {
    Q_OBJECT
public:
    enum class State {
        Opening, // the store's thread is opening the database
        On,
        Off, // for the rest of this run; offMessage() says why
    };

    /// Longest a handed-over line waits before its transaction starts. A
    /// crash loses at most the lines of this interval and of the transaction
    /// under way.
    static constexpr int CommitIntervalMs = 100;
    /// Lines waiting at most unless told otherwise; beyond, new lines are
    /// dropped and one notice (linesDropped) tells how many once the store
    /// has caught up.
    static constexpr int QueueCapacity = HistoryQueueBounds{}.lines;

    using QueueBounds = HistoryQueueBounds;

    struct Statistics {
        qint64 committedLines = 0;
        qint64 droppedLines = 0;
        qint64 commits = 0;
        /// Longest time from handing a line over to its commit.
        qint64 longestWaitMs = 0;
    };

    /// Opens (or creates) the database at the path, on the store's own
    /// thread: the folder made private (0700) where it is missing, the file
    /// private (0600) when it is new. A database that is damaged, not a
    /// history, held by another copy, or on a disk that is full or cannot be
    /// written turns the store off, with one message, and is left untouched.
    /// The retention holds from the start: what lies beyond it goes as soon
    /// as the database is open (so give the user's own, not the default).
    explicit HistoryStore(const QString& databasePath, const Retention& retention = {},
                          const QueueBounds& bounds = {}, QObject* parent = nullptr);
    /// Commits every line handed over, then closes the database.
    ~HistoryStore() override;

    QString databasePath() const { return m_path; }
    State state() const;
    /// Why the store is off ("History is off: ..."); empty while it is not.
    QString offMessage() const;

    /// Hands a line over, from any thread; it costs the caller well under a
    /// microsecond and never touches the disk. A line without a valid time
    /// takes the time it is handed over. Ignored while the store is off.
    void append(HistoryLine line);

    /// Waits until every line handed over so far is committed (or known lost)
    /// and the old lines due to go are gone. True when the store is on. For
    /// tests and tools; it waits for the disk.
    bool flush();

    /// Removes every line, and the text with it from the file. Lines handed
    /// over before the call go too; later ones are kept.
    void clear();

    void setRetention(const Retention& retention);

    Statistics statistics() const;

Q_SIGNALS:
    void opened();
    void turnedOff(const QString& message);
    void linesDropped(qint64 count, const QString& message);
    void cleared();

private:
    class Writer;

    QString m_path;
    std::unique_ptr<Writer> m_writer;
};

} // namespace tolvex::history
