// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window's reader: searches and days of a conversation read on a
// thread of their own, through a read-only connection of that thread, so that
// the window never waits for the disk. A question asked again before the
// thread took up the older one replaces it; only the answer to the newest
// question of each kind is told.

#include "HistoryLine.h"
#include "HistoryReader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

namespace tolvex::history {

/// A line found, with its conversation's lines around it, oldest first.
struct HistoryHit {
    HistoryLine line;
    QList<HistoryLine> before;
    QList<HistoryLine> after;
};

class HistorySearch : public QObject {
    Q_OBJECT
public:
    /// Reads the database at the path; a file that is not there yet is an
    /// empty history, read as soon as it appears.
    explicit HistorySearch(const QString& databasePath, QObject* parent = nullptr);
    /// Waits for the question under way, then closes the connection.
    ~HistorySearch() override;

    /// Asks for the lines that match, newest first, each with up to `context`
    /// lines of its conversation before and after it. Returns the question's
    /// number, which searched() carries back.
    int search(const HistoryQuery& query, int context = 1);
    /// Asks for the day of the line's conversation around it (dayRead()).
    int dayAround(qint64 lineId);
    /// Asks for every conversation the history holds (conversationsRead()).
    void conversations();

    /// The number of the newest search asked for.
    int latestSearch() const { return m_latestSearch.load(); }

Q_SIGNALS:
    /// The answer to the newest search; `error` is empty when it could be
    /// read.
    void searched(int request, const QList<tolvex::history::HistoryHit>& hits,
                  const QString& error);
    void dayRead(int request, qint64 lineId, const QList<tolvex::history::HistoryLine>& lines,
                 const QString& error);
    void conversationsRead(const QList<tolvex::history::Conversation>& conversations,
                           const QString& error);

private:
    class Worker;

    QThread m_thread;
    Worker* m_worker = nullptr;
    std::atomic<int> m_latestSearch{0};
    std::atomic<int> m_latestDay{0};
    int m_requests = 0;
};

} // namespace tolvex::history
