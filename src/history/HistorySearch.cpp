// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistorySearch.h"

#include "HistoryDatabase.h"

#include <QFileInfo>

#include <memory>

namespace tolvex::history {

/// Lives on the search's thread, with the reader it opens there.
class HistorySearch::Worker : public QObject {
public:
    // Only keeps the path: a reader made here would belong to the thread that makes the
    // HistorySearch, not to the search's own.
    explicit Worker(const QString& path) : m_path(path) {}

    /// The reader, opened anew while it could not be: the file may have
    /// appeared or been mended since.
    HistoryReader* reader(QString& error)
    {
        if (!m_reader || !m_reader->isOpen()) {
            m_reader.reset();
            // No file yet: nothing has been kept, which is no fault.
            if (!QFileInfo::exists(m_path))
                return nullptr;
            m_reader = std::make_unique<HistoryReader>(m_path);
            if (!m_reader->isOpen()) {
                // A file the store is only making holds no history yet.
                const QString missing = QStringLiteral("The history cannot be read: %1.")
                                            .arg(detail::describe(detail::Fault::Missing, m_path));
                if (m_reader->lastError() != missing)
                    error = m_reader->lastError();
                return nullptr;
            }
        }
        return m_reader.get();
    }

    QList<HistoryHit> search(const HistoryQuery& query, int context, QString& error)
    {
        QList<HistoryHit> hits;
        HistoryReader* reader = this->reader(error);
        if (!reader)
            return hits;
        const QList<HistoryLine> found = reader->search(query);
        // Read before the calls to neighbours(), which set lastError() anew: error tells of the
        // search alone.
        error = reader->lastError();
        hits.reserve(found.size());
        for (const HistoryLine& line : found) {
            HistoryHit hit{line, {}, {}};
            if (context > 0) {
                // The answer holds the hit itself among its neighbours, oldest first, so the hit's
                // id is the dividing mark. With context 2 and ids 3, 5, 7, 8, 12 around hit 7,
                // before gets 3 and 5, after gets 8 and 12.
                const QList<HistoryLine> around = reader->neighbours(line.id, context, context);
                bool past = false;
                for (const HistoryLine& neighbour : around) {
                    if (neighbour.id == line.id)
                        past = true;
                    else if (past)
                        hit.after << neighbour;
                    else
                        hit.before << neighbour;
                }
            }
            hits << hit;
        }
        return hits;
    }

    QList<HistoryLine> dayAround(qint64 lineId, QString& error)
    {
        HistoryReader* reader = this->reader(error);
        if (!reader)
            return {};
        QList<HistoryLine> lines = reader->dayAround(lineId);
        error = reader->lastError();
        return lines;
    }

    QList<Conversation> conversations(QString& error)
    {
        HistoryReader* reader = this->reader(error);
        if (!reader)
            return {};
        QList<Conversation> found = reader->conversations();
        error = reader->lastError();
        return found;
    }

private:
    QString m_path;
    std::unique_ptr<HistoryReader> m_reader;
};

// The worker gets no parent, since Qt does not move an object that has one to another thread; the
// finished connection deletes it instead.
HistorySearch::HistorySearch(const QString& databasePath, QObject* parent)
    : QObject(parent), m_worker(new Worker(databasePath))
{
    qRegisterMetaType<QList<HistoryHit>>();
    qRegisterMetaType<QList<HistoryLine>>();
    qRegisterMetaType<QList<Conversation>>();
    m_thread.setObjectName(QStringLiteral("history search"));
    m_worker->moveToThread(&m_thread);
    // The reader's connection is closed on the thread that opened it.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

HistorySearch::~HistorySearch()
{
    // Questions still waiting are no longer wanted.
    m_latestSearch = -1;
    // Requests are numbered from 1, so -1 matches none of them, and a waiting search or day
    // returns before it touches the database.
    m_latestDay = -1;
    // quit() takes effect once the question under way has returned; wait() holds the destructor
    // until then, because the lambdas on that thread still use this object.
    m_thread.quit();
    m_thread.wait();
}

// The number comes from a counter shared with dayAround(), so a search and a day do not carry the
// same one. That counter is a plain int: both methods must be called from one thread.
int HistorySearch::search(const HistoryQuery& query, int context)
{
    const int request = ++m_requests;
    m_latestSearch = request;
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [this, worker, request, query, context] {
        // Typing goes faster than searching: a question already replaced by
        // a newer one is not asked at all.
        if (m_latestSearch.load() != request)
            return;
        QString error;
        const QList<HistoryHit> hits = worker->search(query, context, error);
        QMetaObject::invokeMethod(
            this,
            [this, request, hits, error] {
                // Checked again on this object's thread, since a newer search may have come while
                // this one ran or its answer waited. If search 4 is asked while 3 is running, 3
                // ends here untold.
                if (m_latestSearch.load() == request)
                    Q_EMIT searched(request, hits, error);
            },
            Qt::QueuedConnection);
    });
    return request;
}

// Works as search() does but against m_latestDay, so a newer search does not cancel a waiting day,
// nor the other way round.
int HistorySearch::dayAround(qint64 lineId)
{
    const int request = ++m_requests;
    m_latestDay = request;
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [this, worker, request, lineId] {
        if (m_latestDay.load() != request)
            return;
        QString error;
        const QList<HistoryLine> lines = worker->dayAround(lineId, error);
        QMetaObject::invokeMethod(
            this,
            [this, request, lineId, lines, error] {
                if (m_latestDay.load() == request)
                    Q_EMIT dayRead(request, lineId, lines, error);
            },
            Qt::QueuedConnection);
    });
    return request;
}

// Carries no number and is not replaced by a newer call: two calls in a row give two answers.
void HistorySearch::conversations()
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [this, worker] {
        QString error;
        const QList<Conversation> found = worker->conversations(error);
        QMetaObject::invokeMethod(
            this, [this, found, error] { Q_EMIT conversationsRead(found, error); },
            Qt::QueuedConnection);
    });
}

} // namespace tolvex::history
