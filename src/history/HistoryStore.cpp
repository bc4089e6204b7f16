// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryStore.h"

#include "HistoryDatabase.h"
#include "HistoryPaths.h"

#include "common/Nicknames.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolvex::history {

using detail::Connection;
using detail::Fault;
using detail::hourOf;
using Clock = std::chrono::steady_clock;

namespace {

constexpr qint64 MillisecondsPerHour = 3600LL * 1000;
constexpr qint64 MillisecondsPerDay = 24 * MillisecondsPerHour;
// A full queue this large wakes the writer before the interval is over.
constexpr std::size_t EarlyBatch = 2048;
// Lines written per transaction, and their text at most (two bytes per code
// unit): what one transaction adds to the file stays small beside the size
// limit, a flood is trimmed as it comes, and a flood of long lines does not
// make a transaction of many megabytes.
constexpr std::size_t LinesPerTransaction = 1000;
constexpr qint64 TextBytesPerTransaction = 4 * 1024 * 1024;
// Lines removed per transaction when the oldest go: small enough that new
// lines never wait long behind it.
constexpr int TrimChunk = 2000;
// Lines older than the limit are looked for this often.
constexpr auto AgeCheckInterval = std::chrono::hours(1);
// The oldest lines go once the lines and their index fill this much of the
// size limit: the rest is room for the moments when the index rebuilds a part
// of itself before it lets the old part go.
constexpr double TrimStart = 0.9;
// Then they go until the database is this much of the limit, so that the
// trimming does not start again with the next few lines.
constexpr double TrimTarget = 0.8;
// What a line adds to the file besides twice its text (its row, its index
// entries), a little more than it takes.
constexpr qint64 GrowthPerLine = 64;
// Pages of the index one merge step writes at most (a few milliseconds).
constexpr int MergePages = 128;

QString offMessageFor(Fault fault, const QString& path, const QString& sqliteText)
{
    return QStringLiteral("History is off: %1.").arg(detail::describe(fault, path, sqliteText));
}

/// What a waiting line holds: its texts, two bytes per code unit, and the
/// record around them.
qint64 queuedBytes(const HistoryLine& line)
{
    return 2 * qint64(line.text.size() + line.ownNick.size() + line.conversation.partner().size()) +
           qint64(sizeof(HistoryLine));
}

QString droppedMessage(qint64 count)
{
    return QStringLiteral("History could not keep up: %1 lines were not kept.").arg(count);
}

struct ConversationKey {
    bool board;
    QString key;
    bool operator==(const ConversationKey&) const = default;
};

size_t qHash(const ConversationKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.board, key.key);
}

struct ContextKey {
    qint64 conversation;
    qint64 nick;
    int kind;
    bool operator==(const ContextKey&) const = default;
};

size_t qHash(const ContextKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.conversation, key.nick, key.kind);
}

/// Held while a copy of the program keeps the history: an advisory lock on a
/// file beside the database, which the system lets go when the process ends,
/// however it ends. (Never on the database file itself: closing any other
/// descriptor of that file would drop SQLite's own locks.)
class OwnerLock {
public:
    ~OwnerLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    /// Fault::None when taken.
    Fault take(const QString& databasePath)
    {
        const QByteArray name = QFile::encodeName(databasePath + QStringLiteral(".lock"));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return Fault::Unwritable;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? Fault::HeldByCopy : Fault::Unwritable;
        return Fault::None;
    }

private:
    int m_fd = -1;
};

} // namespace

class HistoryStore::Writer {
public:
    Writer(HistoryStore& owner, const QString& path, const Retention& retention,
           const QueueBounds& bounds)
        : m_owner(owner), m_path(path), m_bounds(bounds), m_retention(retention)
    {
        m_queue.reserve(EarlyBatch);
        m_thread = std::thread([this] { run(); });
    }

    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Any thread.

    State state() const { return m_state.load(std::memory_order_acquire); }

    QString offMessage() const
    {
        std::lock_guard lock(m_mutex);
        return m_offMessage;
    }

    void append(HistoryLine&& line)
    {
        if (m_state.load(std::memory_order_relaxed) == State::Off)
            return;
        // UTC: the local time would cost the caller a look at the time zone.
        if (!line.time.isValid())
            line.time =
                QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        const qint64 bytes = queuedBytes(line);
        std::unique_lock lock(m_mutex);
        // The lines being written count until they are: what the store holds
        // stays within the bounds.
        if (m_queue.size() + m_writingLines >= std::size_t(m_bounds.lines) ||
            m_queueBytes + m_writingBytes + bytes > m_bounds.bytes) {
            ++m_droppedUnreported;
            return;
        }
        const bool first = m_queue.empty();
        if (first)
            m_oldestSince = Clock::now();
        m_queue.push_back(std::move(line));
        m_queueBytes += bytes;
        const bool wake = first || m_queue.size() == EarlyBatch;
        lock.unlock();
        if (wake)
            m_wake.notify_one();
    }

    bool flush()
    {
        std::unique_lock lock(m_mutex);
        // A pass that starts after this call takes every line waiting now;
        // passes go on while old lines are being removed.
        const quint64 pass = m_startedPasses + 1;
        m_flushRequested = true;
        m_wake.notify_one();
        m_done.wait(lock, [&] { return (m_finishedPasses >= pass && !m_trimming) || m_stopped; });
        return state() == State::On;
    }

    void clear()
    {
        {
            std::lock_guard lock(m_mutex);
            // What waits is older than the request: it goes unwritten.
            m_queue.clear();
            m_queueBytes = 0;
            m_clearRequested = true;
        }
        m_wake.notify_one();
    }

    void setRetention(const Retention& retention)
    {
        {
            std::lock_guard lock(m_mutex);
            m_retention = retention;
            m_retentionChanged = true;
        }
        m_wake.notify_one();
    }

    Statistics statistics() const
    {
        std::lock_guard lock(m_mutex);
        return m_statistics;
    }

private:
    // The store's thread.

    void run()
    {
        const Fault fault = open();
        if (fault != Fault::None)
            turnOff(fault);
        else
            report([](HistoryStore& store) { Q_EMIT store.opened(); });

        std::vector<HistoryLine> batch;
        batch.reserve(EarlyBatch);
        for (;;) {
            bool stop = false;
            bool clear = false;
            bool retentionChanged = false;
            Clock::time_point oldest;
            {
                std::unique_lock lock(m_mutex);
                waitForWork(lock);
                ++m_startedPasses;
                stop = m_stop;
                clear = std::exchange(m_clearRequested, false);
                retentionChanged = std::exchange(m_retentionChanged, false);
                const bool due =
                    stop || m_flushRequested || m_queue.size() >= EarlyBatch ||
                    (!m_queue.empty() &&
                     Clock::now() - m_oldestSince >= std::chrono::milliseconds(CommitIntervalMs));
                if (due || clear) {
                    batch.swap(m_queue);
                    m_writingLines = batch.size();
                    m_writingBytes = m_queueBytes;
                    m_queueBytes = 0;
                    oldest = m_oldestSince;
                    m_flushRequested = false;
                }
                if (retentionChanged)
                    m_activeRetention = m_retention;
            }
            if (state() == State::On) {
                if (clear)
                    clearAll();
                if (state() == State::On && !batch.empty())
                    commit(batch, oldest);
                if (state() == State::On && (retentionChanged || ageCheckDue()))
                    startAgeTrim();
                if (state() == State::On)
                    trimStep();
            }
            batch.clear();
            {
                std::lock_guard lock(m_mutex);
                m_writingLines = 0;
                m_writingBytes = 0;
                if (state() == State::Off) {
                    m_queue.clear();
                    m_queueBytes = 0;
                }
                if (m_droppedUnreported > 0 && m_queue.size() < std::size_t(m_bounds.lines) / 2 &&
                    m_queueBytes < m_bounds.bytes / 2)
                    reportDropped(std::exchange(m_droppedUnreported, 0));
                m_trimming = state() == State::On && trimPending();
                ++m_finishedPasses;
                if (stop && m_queue.empty())
                    m_stopped = true;
            }
            m_done.notify_all();
            if (stop) {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    break;
            }
        }
        releaseStatements();
        m_connection.reset();
    }

    void waitForWork(std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            if (m_stop || m_clearRequested || m_retentionChanged || m_flushRequested ||
                m_queue.size() >= EarlyBatch)
                return;
            const bool on = state() == State::On;
            if (on && trimPending())
                return;
            Clock::time_point deadline = Clock::time_point::max();
            if (!m_queue.empty())
                deadline = m_oldestSince + std::chrono::milliseconds(CommitIntervalMs);
            if (on)
                deadline = std::min(deadline, m_nextAgeCheck);
            if (Clock::now() >= deadline)
                return;
            if (deadline == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, deadline);
        }
    }

    /// Raises one of the store's signals on the thread the store lives in.
    template <typename Raise> void report(Raise raise)
    {
        HistoryStore* store = &m_owner;
        QMetaObject::invokeMethod(
            store, [store, raise] { raise(*store); }, Qt::QueuedConnection);
    }

    void turnOff(Fault fault)
    {
        const QString message = offMessageFor(fault, m_path, m_sqliteText);
        {
            std::lock_guard lock(m_mutex);
            m_offMessage = message;
        }
        m_state.store(State::Off, std::memory_order_release);
        releaseStatements();
        m_connection.reset();
        m_lock.reset();
        report([message](HistoryStore& store) { Q_EMIT store.turnedOff(message); });
    }

    void reportDropped(qint64 count)
    {
        m_statistics.droppedLines += count;
        const QString message = droppedMessage(count);
        report(
            [count, message](HistoryStore& store) { Q_EMIT store.linesDropped(count, message); });
    }

    /// The connection's fault, with SQLite's words kept for the message.
    Fault faultFrom(const Connection& connection)
    {
        m_sqliteText = connection.error().databaseText();
        return connection.fault();
    }

    Fault open()
    {
        const QFileInfo file(m_path);
        if (!makePrivateFolder(file.absolutePath()))
            return Fault::Unwritable;
        m_lock = std::make_unique<OwnerLock>();
        if (const Fault fault = m_lock->take(m_path); fault != Fault::None)
            return fault;

        // Look at what is there without writing a byte: a damaged file, or
        // one that is not ours, stays exactly as it is.
        detail::Inspection found;
        if (file.exists() && file.size() > 0) {
            Connection looking(m_path, Connection::Access::ReadOnly);
            if (!looking.open())
                return faultFrom(looking);
            found = detail::inspect(looking);
            if (found.fault != Fault::None)
                return found.fault;
            if (!found.empty) {
                const QVariant check = looking.scalar(QStringLiteral("PRAGMA quick_check(1)"));
                if (!check.isValid())
                    return faultFrom(looking) == Fault::Busy ? Fault::Busy : Fault::Damaged;
                if (check.toString() != QLatin1String("ok"))
                    return Fault::Damaged;
            }
        } else {
            found.empty = true;
            // SQLite would make the file readable by everyone.
            if (!makePrivateFile(m_path))
                return Fault::Unwritable;
        }

        m_connection = std::make_unique<Connection>(m_path, Connection::Access::ReadWrite);
        Connection& db = *m_connection;
        if (!db.open())
            return faultFrom(db);
        // A new file gives the pages that retention frees back to the disk;
        // SQLite takes this only before the file has tables or a WAL journal.
        if (found.empty && !db.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")))
            return faultFrom(db);
        const QVariant journal = db.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!journal.isValid())
            return faultFrom(db);
        if (journal.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return Fault::Unwritable;
        // In WAL mode NORMAL never corrupts; a crash of the program loses
        // nothing committed, a power cut at most the last transactions.
        if (!db.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
            !db.exec(QStringLiteral("PRAGMA journal_size_limit = 8388608")) ||
            // What SQLite holds for the writer stays within a few megabytes
            // however long the lines of a flood: 4 MB of pages, and the
            // scratch tables that cut each transaction's words in a file
            // of their own (kept in memory they grew to some 20 MB).
            !db.exec(QStringLiteral("PRAGMA cache_size = -4096")) ||
            !db.exec(QStringLiteral("PRAGMA temp_store = FILE")))
            return faultFrom(db);
        // Taking the write lock proves that the file can be written before a
        // line is accepted, and makes or updates the schema.
        if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return faultFrom(db);
        const detail::Inspection current = detail::inspect(db);
        if (current.fault != Fault::None || !detail::migrate(db, current) ||
            !db.exec(QStringLiteral("COMMIT"))) {
            const Fault fault = db.fault() != Fault::None ? faultFrom(db) : current.fault;
            db.exec(QStringLiteral("ROLLBACK"));
            return fault != Fault::None ? fault : Fault::Damaged;
        }
        m_pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        if (!detail::prepareTermCutter(db) || !prepareStatements())
            return faultFrom(db);
        m_activeRetention = m_retention;
        m_state.store(State::On, std::memory_order_release);
        startAgeTrim();
        checkSize();
        return Fault::None;
    }

    bool prepareStatements()
    {
        Connection& db = *m_connection;
        m_insertLine =
            db.prepare(QStringLiteral("INSERT INTO lines (time, context, text) VALUES (?, ?, ?)"));
        m_indexLines = db.prepare(detail::indexLinesStatement());
        m_cutTerms = db.prepare(detail::cutTermsStatement());
        m_keepTerms = db.prepare(detail::keepTermsStatement());
        m_forgetCutTerms = db.prepare(detail::forgetCutTermsStatement());
        m_keepSpan = db.prepare(QStringLiteral(
            "INSERT INTO spans (hour, first_id, last_id) VALUES (?, ?, ?) ON CONFLICT (hour) "
            "DO UPDATE SET first_id = min(first_id, excluded.first_id),"
            " last_id = max(last_id, excluded.last_id)"));
        m_keepConversation = db.prepare(QStringLiteral(
            "INSERT INTO conversations (board, partner_key, partner) VALUES (?, ?, ?)"
            " ON CONFLICT (board, partner_key) DO UPDATE SET partner = excluded.partner"));
        m_findConversation = db.prepare(
            QStringLiteral("SELECT id FROM conversations WHERE board = ? AND partner_key = ?"));
        m_keepNick = db.prepare(QStringLiteral("INSERT OR IGNORE INTO nicks (nick) VALUES (?)"));
        m_findNick = db.prepare(QStringLiteral("SELECT id FROM nicks WHERE nick = ?"));
        m_keepContext = db.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO contexts (conversation, own_nick, kind) VALUES (?, ?, ?)"));
        m_findContext = db.prepare(QStringLiteral(
            "SELECT id FROM contexts WHERE conversation = ? AND own_nick = ? AND kind = ?"));
        return db.fault() == Fault::None;
    }

    void releaseStatements()
    {
        for (QSqlQuery* query :
             {&m_insertLine, &m_indexLines, &m_cutTerms, &m_keepTerms, &m_forgetCutTerms,
              &m_keepSpan, &m_keepConversation, &m_findConversation, &m_keepNick, &m_findNick,
              &m_keepContext, &m_findContext})
            *query = QSqlQuery();
    }

    // The numbers of conversations, nicknames and contexts, made when first
    // met. Forgotten with a transaction that fails, since they may name rows
    // it took back.
    void forgetNumbers()
    {
        m_conversations.clear();
        m_nicks.clear();
        m_contexts.clear();
    }

    qint64 idFrom(QSqlQuery& find)
    {
        if (!m_connection->run(find))
            return -1;
        const qint64 id = find.next() ? find.value(0).toLongLong() : -1;
        find.finish();
        return id;
    }

    qint64 conversationId(const Conversation& conversation)
    {
        const ConversationKey key{conversation.isBoard(),
                                  detail::notNull(conversation.isBoard()
                                                      ? QString()
                                                      : addresseeKey(conversation.partner()))};
        const auto known = m_conversations.constFind(key);
        // A partner's latest spelling names the conversation.
        if (known != m_conversations.cend() && known->second == conversation.partner())
            return known->first;
        m_keepConversation.bindValue(0, int(key.board));
        m_keepConversation.bindValue(1, key.key);
        m_keepConversation.bindValue(2, detail::notNull(conversation.partner()));
        if (!m_connection->run(m_keepConversation))
            return -1;
        m_findConversation.bindValue(0, int(key.board));
        m_findConversation.bindValue(1, key.key);
        const qint64 id = idFrom(m_findConversation);
        if (id >= 0)
            m_conversations.insert(key, {id, conversation.partner()});
        return id;
    }

    qint64 nickId(const QString& nick)
    {
        const auto known = m_nicks.constFind(nick);
        if (known != m_nicks.cend())
            return *known;
        m_keepNick.bindValue(0, detail::notNull(nick));
        if (!m_connection->run(m_keepNick))
            return -1;
        m_findNick.bindValue(0, detail::notNull(nick));
        const qint64 id = idFrom(m_findNick);
        if (id >= 0)
            m_nicks.insert(nick, id);
        return id;
    }

    qint64 contextId(const HistoryLine& line)
    {
        const qint64 conversation = conversationId(line.conversation);
        const qint64 nick = conversation < 0 ? -1 : nickId(line.ownNick);
        if (nick < 0)
            return -1;
        const ContextKey key{conversation, nick, int(line.kind)};
        const auto known = m_contexts.constFind(key);
        if (known != m_contexts.cend())
            return *known;
        for (QSqlQuery* query : {&m_keepContext, &m_findContext}) {
            query->bindValue(0, conversation);
            query->bindValue(1, nick);
            query->bindValue(2, int(line.kind));
        }
        if (!m_connection->run(m_keepContext))
            return -1;
        const qint64 id = idFrom(m_findContext);
        if (id >= 0)
            m_contexts.insert(key, id);
        return id;
    }

    /// Ends a failed transaction: the lines are lost (a full disk, a file that
    /// went read-only, another program's lock), the database stays as it was.
    void fail(qint64 lines)
    {
        const Fault fault = faultFrom(*m_connection);
        m_connection->exec(QStringLiteral("ROLLBACK"));
        forgetNumbers();
        if (fault == Fault::Busy) {
            // Someone else's lock, for longer than the busy timeout: these
            // lines are lost, the next ones may go through. They are told
            // with the next notice of lines not kept.
            std::lock_guard lock(m_mutex);
            m_droppedUnreported += lines;
            return;
        }
        turnOff(fault == Fault::None ? Fault::Unwritable : fault);
    }

    void commit(const std::vector<HistoryLine>& batch, Clock::time_point oldest)
    {
        for (std::size_t first = 0, end = 0; first < batch.size() && state() == State::On;
             first = end) {
            qint64 text = 0;
            for (end = first; end < batch.size() && end - first < LinesPerTransaction &&
                              (end == first || text < TextBytesPerTransaction);
                 ++end)
                text += 2 * qint64(batch[end].text.size());
            // The oldest lines make room before the new ones come in, so that
            // the file does not outgrow its limit; a merge of the index under
            // way goes a step further with every transaction.
            qint64 growth = 0;
            for (std::size_t i = first; i < end; ++i)
                growth += GrowthPerLine + 2 * batch[i].text.size();
            for (;;) {
                checkSize(growth);
                if (state() != State::On)
                    return;
                if (m_trimBelowId > 0)
                    trimStep();
                else if (m_merging && usedBytes() + growth > m_activeRetention.maxBytes)
                    mergeStep();
                else
                    break;
            }
            if (m_merging)
                mergeStep();
            if (state() == State::On)
                commit(batch, first, end, oldest);
        }
    }

    void commit(const std::vector<HistoryLine>& batch, std::size_t first, std::size_t end,
                Clock::time_point oldest)
    {
        const qint64 lines = qint64(end - first);
        Connection& db = *m_connection;
        if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            fail(lines);
            return;
        }
        // The hours these lines fall in, with the first and last line of each.
        std::map<qint64, std::pair<qint64, qint64>> hours;
        qint64 firstId = 0;
        qint64 lastId = 0;
        for (std::size_t i = first; i < end; ++i) {
            const HistoryLine& line = batch[i];
            const qint64 context = contextId(line);
            if (context < 0) {
                fail(lines);
                return;
            }
            const qint64 time = line.time.toMSecsSinceEpoch();
            m_insertLine.bindValue(0, time);
            m_insertLine.bindValue(1, context);
            m_insertLine.bindValue(2, detail::notNull(line.text));
            if (!db.run(m_insertLine)) {
                fail(lines);
                return;
            }
            const qint64 id = m_insertLine.lastInsertId().toLongLong();
            if (firstId == 0)
                firstId = id;
            lastId = id;
            auto [span, added] = hours.try_emplace(hourOf(time), id, id);
            if (!added)
                span->second.second = id;
        }
        for (const auto& [hour, ids] : hours) {
            m_keepSpan.bindValue(0, hour);
            m_keepSpan.bindValue(1, ids.first);
            m_keepSpan.bindValue(2, ids.second);
            if (!db.run(m_keepSpan)) {
                fail(lines);
                return;
            }
        }
        // The new lines' numbers run without a gap: this is the only writer.
        for (QSqlQuery* query : {&m_indexLines, &m_cutTerms}) {
            query->bindValue(0, firstId);
            query->bindValue(1, lastId);
        }
        if (!db.run(m_indexLines) || !db.run(m_cutTerms) || !db.run(m_keepTerms) ||
            !db.run(m_forgetCutTerms)) {
            fail(lines);
            return;
        }
        if (!db.exec(QStringLiteral("COMMIT"))) {
            fail(lines);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_statistics.committedLines += lines;
            ++m_statistics.commits;
            const qint64 waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - oldest)
                    .count();
            m_statistics.longestWaitMs = std::max(m_statistics.longestWaitMs, waited);
        }
    }

    void clearAll()
    {
        Connection& db = *m_connection;
        // Dropping and making the tables anew is one quick step whatever the
        // number of lines; a VACUUM then gives the space back and leaves none
        // of the old text in the file, a checkpoint none in the journal.
        releaseStatements();
        if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")) || !detail::recreate(db) ||
            !db.exec(QStringLiteral("COMMIT"))) {
            const Fault fault = faultFrom(db);
            db.exec(QStringLiteral("ROLLBACK"));
            turnOff(fault == Fault::None ? Fault::Unwritable : fault);
            return;
        }
        forgetNumbers();
        m_trimBelowId = 0;
        m_ageCutoff = 0;
        m_merging = false;
        m_removedSinceMerge = 0;
        db.exec(QStringLiteral("VACUUM"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!prepareStatements()) {
            turnOff(faultFrom(db));
            return;
        }
        report([](HistoryStore& store) { Q_EMIT store.cleared(); });
    }

    // Retention. Trimming goes in small transactions between the batches of
    // new lines; trimPending() says whether some is left.

    bool trimPending() const { return m_trimBelowId > 0 || m_merging || m_ageCutoff != 0; }

    bool ageCheckDue() const { return Clock::now() >= m_nextAgeCheck; }

    void startAgeTrim()
    {
        m_nextAgeCheck = Clock::now() + AgeCheckInterval;
        const qint64 days = std::max(1, m_activeRetention.days);
        m_ageCutoff = QDateTime::currentMSecsSinceEpoch() - days * MillisecondsPerDay;
        // The size limit may have changed with it.
        checkSize();
    }

    /// Whether the database, grown by this many bytes, comes near its limit;
    /// if so, the index merges first (it keeps what removed lines leave
    /// behind until then) while there is room, or else so many of the oldest
    /// lines go (up to m_trimBelowId).
    /// The bytes of the pages in use (the file's others are free).
    qint64 usedBytes()
    {
        Connection& db = *m_connection;
        const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 free = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        return (pages - free) * m_pageSize;
    }

    void checkSize(qint64 growth = 0)
    {
        if (m_trimBelowId > 0 || m_merging || state() != State::On)
            return;
        Connection& db = *m_connection;
        const qint64 used = usedBytes();
        const qint64 limit = std::max<qint64>(1, m_activeRetention.maxBytes);
        if (double(used + growth) <= TrimStart * double(limit))
            return;
        if (m_removedSinceMerge > 0) {
            m_merging = true;
            return;
        }
        QSqlQuery ends(db.database());
        if (!ends.exec(QStringLiteral("SELECT min(id), max(id) FROM lines")) || !ends.next() ||
            ends.value(0).isNull())
            return;
        const qint64 first = ends.value(0).toLongLong();
        const qint64 last = ends.value(1).toLongLong();
        // Lines are removed only from the old end, so their numbers run on
        // without gaps: the count and the share of each line follow.
        const qint64 count = last - first + 1;
        const double perLine = double(used) / double(count);
        const double excess = double(used + growth) - TrimTarget * double(limit);
        const qint64 doomed = std::clamp<qint64>(qint64(std::ceil(excess / perLine)), 1, count);
        m_trimBelowId = first + doomed;
    }

    void trimStep()
    {
        if (state() != State::On)
            return;
        if (m_trimBelowId == 0 && m_merging) {
            mergeStep();
            return;
        }
        if (m_trimBelowId == 0 && m_ageCutoff == 0)
            return;
        Connection& db = *m_connection;
        if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            fail(0);
            return;
        }
        // The lines that go now: the oldest ones, or the oldest of those
        // older than the days allowed (only the hours up to the limit can
        // hold them).
        const bool bySize = m_trimBelowId > 0;
        QSqlQuery choose(db.database());
        if (bySize) {
            choose.prepare(QStringLiteral("INSERT INTO temp.doomed (id) SELECT id FROM lines"
                                          " WHERE id < ? ORDER BY id LIMIT ?"));
            choose.addBindValue(m_trimBelowId);
        } else {
            choose.prepare(QStringLiteral(
                "INSERT INTO temp.doomed (id) SELECT l.id FROM lines l, (SELECT min(first_id)"
                " AS first, max(last_id) AS last FROM spans WHERE hour <= ?) s"
                " WHERE l.id BETWEEN s.first AND s.last AND l.time < ? LIMIT ?"));
            choose.addBindValue(hourOf(m_ageCutoff));
            choose.addBindValue(m_ageCutoff);
        }
        choose.addBindValue(TrimChunk);
        const bool chosen = db.exec(QStringLiteral("DELETE FROM temp.doomed")) && db.run(choose);
        const int removed = chosen ? choose.numRowsAffected() : 0;
        const bool finished = chosen && removed < TrimChunk;
        // Their terms leave the vocabulary unless other lines still hold them.
        const QString statements[] = {
            QStringLiteral("INSERT INTO temp.new_words (rowid, text) SELECT i.id, i.text"
                           " FROM indexed_lines i JOIN temp.doomed d ON d.id = i.id"),
            QStringLiteral("DELETE FROM lines WHERE id IN (SELECT id FROM temp.doomed)"),
            QStringLiteral("DELETE FROM terms WHERE term IN (SELECT term FROM temp.new_terms)"
                           " AND NOT EXISTS (SELECT 1 FROM line_index WHERE line_index MATCH"
                           " '\"' || replace(terms.term, '\"', '\"\"') || '\"')"),
            detail::forgetCutTermsStatement(),
            // An hour whose lines are all gone is forgotten.
            QStringLiteral("DELETE FROM spans WHERE last_id <"
                           " coalesce((SELECT min(id) FROM lines), 1 << 62)"),
        };
        bool done = chosen;
        for (const QString& statement : statements)
            done = done && db.exec(statement);
        if (done && !bySize && finished) {
            done = db.exec(
                QStringLiteral("DELETE FROM spans WHERE hour < %1").arg(hourOf(m_ageCutoff)));
        }
        if (!done || !db.exec(QStringLiteral("COMMIT"))) {
            if (choose.lastError().isValid())
                db.setFault(detail::faultOf(choose.lastError()));
            fail(0);
            return;
        }
        m_removedSinceMerge += removed;
        if (!finished)
            return;
        // Near the size limit, the room the removed lines leave is wanted
        // back at once; lines too old are removed a few at a time, and the
        // index drops them when it next merges.
        if (bySize) {
            m_trimBelowId = 0;
            m_merging = true;
        } else {
            m_ageCutoff = 0;
        }
    }

    /// What removed lines and merges freed goes back to the disk. SQLite
    /// frees one page a step and reports it as a row without columns, which
    /// Qt does not step through: so one run a page, in one transaction.
    void giveBackFreePages()
    {
        Connection& db = *m_connection;
        const qint64 free = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        if (free <= 0 || !db.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return;
        QSqlQuery vacuum = db.prepare(QStringLiteral("PRAGMA incremental_vacuum"));
        for (qint64 page = 0; page < free && db.run(vacuum); ++page) {
        }
        vacuum.finish();
        if (!db.exec(QStringLiteral("COMMIT")))
            db.exec(QStringLiteral("ROLLBACK"));
    }

    /// One step of merging the index into one piece, which drops what it
    /// still holds of removed lines. FTS5 tells that it has nothing left to
    /// merge by changing (almost) nothing.
    void mergeStep()
    {
        Connection& db = *m_connection;
        const qint64 before = db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
        if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
            !db.exec(
                QStringLiteral("INSERT INTO line_index (line_index, rank) VALUES ('merge', %1)")
                    .arg(-MergePages)) ||
            !db.exec(QStringLiteral("COMMIT"))) {
            fail(0);
            return;
        }
        const qint64 after = db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
        if (after - before < 2) {
            m_merging = false;
            m_removedSinceMerge = 0;
            giveBackFreePages();
            checkSize();
        }
    }

    HistoryStore& m_owner;
    const QString m_path;
    const QueueBounds m_bounds;

    // Shared with the callers, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<HistoryLine> m_queue;
    /// The bytes of the lines in m_queue (see queuedBytes).
    qint64 m_queueBytes = 0;
    /// The lines taken from the queue and being written, and their bytes.
    std::size_t m_writingLines = 0;
    qint64 m_writingBytes = 0;
    Clock::time_point m_oldestSince;
    quint64 m_startedPasses = 0;
    quint64 m_finishedPasses = 0;
    qint64 m_droppedUnreported = 0;
    bool m_stop = false;
    bool m_stopped = false;
    bool m_trimming = false;
    bool m_clearRequested = false;
    bool m_flushRequested = false;
    bool m_retentionChanged = false;
    Retention m_retention;
    QString m_offMessage;
    Statistics m_statistics;
    std::atomic<State> m_state{State::Opening};

    // The store's thread only.
    std::unique_ptr<OwnerLock> m_lock;
    std::unique_ptr<Connection> m_connection;
    QSqlQuery m_insertLine, m_indexLines, m_keepSpan;
    QSqlQuery m_cutTerms, m_keepTerms, m_forgetCutTerms;
    QSqlQuery m_keepConversation, m_findConversation, m_keepNick, m_findNick;
    QSqlQuery m_keepContext, m_findContext;
    QHash<ConversationKey, std::pair<qint64, QString>> m_conversations;
    QHash<QString, qint64> m_nicks;
    QHash<ContextKey, qint64> m_contexts;
    QString m_sqliteText;
    qint64 m_pageSize = 4096;
    Retention m_activeRetention;
    Clock::time_point m_nextAgeCheck = Clock::time_point::max();
    qint64 m_trimBelowId = 0;
    qint64 m_ageCutoff = 0;
    bool m_merging = false;
    qint64 m_removedSinceMerge = 0;

    std::thread m_thread;
};

HistoryStore::HistoryStore(const QString& databasePath, const Retention& retention,
                           const QueueBounds& bounds, QObject* parent)
    : QObject(parent), m_path(databasePath),
      m_writer(std::make_unique<Writer>(*this, databasePath, retention, bounds))
{
}

HistoryStore::~HistoryStore() = default;

HistoryStore::State HistoryStore::state() const
{
    return m_writer->state();
}

QString HistoryStore::offMessage() const
{
    return m_writer->offMessage();
}

void HistoryStore::append(HistoryLine line)
{
    m_writer->append(std::move(line));
}

bool HistoryStore::flush()
{
    return m_writer->flush();
}

void HistoryStore::clear()
{
    m_writer->clear();
}

void HistoryStore::setRetention(const Retention& retention)
{
    m_writer->setRetention(retention);
}

HistoryStore::Statistics HistoryStore::statistics() const
{
    return m_writer->statistics();
}

} // namespace tolvex::history
