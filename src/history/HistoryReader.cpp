// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryReader.h"

#include "HistoryDatabase.h"

#include "common/Nicknames.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace tolvex::history {

using detail::Connection;
using detail::Fault;

namespace {

// Answers questions about a stored history over one read-only SQLite connection: word searches,
// the lines around a hit and the list of conversations. The constructor settles whether the file
// can be used, and each public query asks usable() before it touches the connection, which may not
// exist. Words and conversation become a full-text expression and dates a range of line numbers;
// lines() then runs the SQL and builds the results.
constexpr qint64 NoLowerBound = std::numeric_limits<qint64>::min();
// Stand for an open end of a date range. idsBetween() skips the spans when both ends are open;
// otherwise they serve as ordinary bounds in the SQL.
constexpr qint64 NoUpperBound = std::numeric_limits<qint64>::max();
constexpr int MostLines = 100000;

// Every line comes with its context; the joins go in this order (CROSS JOIN
// keeps SQLite from choosing another), so that the lines are read newest or
// oldest first and reading stops at the limit.
const QString LineColumns =
    QStringLiteral("SELECT l.id, l.time, v.board, v.partner, n.nick, c.kind, l.text FROM %1"
                   " CROSS JOIN contexts c ON c.id = l.context"
                   " CROSS JOIN conversations v ON v.id = c.conversation"
                   " CROSS JOIN nicks n ON n.id = c.own_nick");
// The index leads and each line is fetched by its number. MATCH still names line_index despite the
// alias, because an FTS5 table has a hidden column of its own name.
const QString ThroughIndex = QStringLiteral("line_index f CROSS JOIN lines l ON l.id = f.rowid");
const QString AllLines = QStringLiteral("lines l");

/// An index term in the query language, as one quoted string: whatever it
/// holds, it stays one term.
QString quoted(const QString& term)
{
    // A quote inside an FTS5 string is written twice, so a"b becomes "a""b".
    QString escaped = term;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Must spell the term as the view indexed_lines does: the mark, then the number in decimal.
// Conversation 7 thus never meets a typed 7, which lacks the mark.
QString conversationTerm(qint64 number)
{
    return quoted(QChar(detail::ConversationMark) + QString::number(number));
}

} // namespace

HistoryReader::HistoryReader(const QString& databasePath) : m_path(databasePath)
{
    // Checked before opening, so that a missing file is reported as no history yet and not as a
    // failed open.
    const QFileInfo file(databasePath);
    if (!file.exists()) {
        fail(detail::describe(Fault::Missing, databasePath));
        m_openError = m_lastError;
        return;
    }
    m_connection = std::make_unique<Connection>(databasePath, Connection::Access::ReadOnly);
    if (!m_connection->open()) {
        failFromConnection();
        m_openError = m_lastError;
        return;
    }
    const detail::Inspection found = detail::inspect(*m_connection);
    Fault fault = found.fault;
    // A database without tables has nothing to read, so readers treat it like a missing file.
    if (fault == Fault::None && found.empty)
        fault = Fault::Missing;
    // This connection is read-only and cannot migrate, so an older schema is refused.
    if (fault == Fault::None && found.version < detail::currentSchemaVersion())
        fault = Fault::Older;
    if (fault != Fault::None) {
        fail(detail::describe(fault, databasePath));
        m_openError = m_lastError;
        return;
    }
    // Typed words are cut into terms by SQLite itself, with the index's own
    // rules, in a table of this connection alone (the file is not written).
    if (!m_connection->exec(QStringLiteral("PRAGMA temp_store = MEMORY")) ||
        !m_connection->exec(
            QStringLiteral("CREATE VIRTUAL TABLE temp.typed USING fts5(words, tokenize='%1')")
                .arg(QLatin1String(detail::Tokenizer))) ||
        !m_connection->exec(QStringLiteral(
            "CREATE VIRTUAL TABLE temp.typed_terms USING fts5vocab(temp, typed, instance)"))) {
        failFromConnection();
        m_openError = m_lastError;
        return;
    }
    m_open = true;
}

// Starts every public query: clears the error of the query before, or brings back the opening
// error if the reader never became usable.
bool HistoryReader::usable()
{
    m_lastError = m_open ? QString() : m_openError;
    return m_open;
}

HistoryReader::~HistoryReader() = default;

bool HistoryReader::isOpen() const
{
    return m_open;
}

// Adds the full stop that describe() leaves off, and returns false so that a caller can pass the
// failure on.
bool HistoryReader::fail(const QString& reason)
{
    m_lastError = QStringLiteral("The history cannot be read: %1.").arg(reason);
    return false;
}

bool HistoryReader::failFromConnection()
{
    // A failure without a recorded fault still needs a sentence, so it counts as unreadable.
    const Fault fault =
        m_connection->fault() == Fault::None ? Fault::Unreadable : m_connection->fault();
    return fail(detail::describe(fault, m_path, m_connection->error().databaseText()));
}

// Turns typed words into an FTS5 expression. An empty string means no words were typed and nothing
// is restricted; nullopt means that nothing can match or that SQL failed, which search() tells
// apart by the connection's fault.
std::optional<QString> HistoryReader::matchFor(const QString& words)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList typed = words.split(blanks, Qt::SkipEmptyParts);
    if (typed.isEmpty())
        return QString();
    Connection& db = *m_connection;
    // Rows of an earlier search would clash with the new row numbers and add their own terms.
    if (!db.exec(QStringLiteral("DELETE FROM temp.typed")))
        return std::nullopt;
    QSqlQuery insert =
        db.prepare(QStringLiteral("INSERT INTO temp.typed (rowid, words) VALUES (?, ?)"));
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // The conversations' mark never comes from what is typed.
        typed[i].remove(QChar(detail::ConversationMark));
        // The row number is the word's place in the list, so that a term's doc leads back to the
        // typed word and its "*", which the tokenizer drops.
        insert.bindValue(0, qint64(i));
        insert.bindValue(1, typed[i]);
        if (!db.run(insert))
            return std::nullopt;
    }
    QSqlQuery terms =
        db.prepare(QStringLiteral("SELECT doc, term FROM temp.typed_terms ORDER BY doc, offset"));
    if (!db.run(terms))
        return std::nullopt;
    // A word may hold several terms ("don't" holds "don" and "t"): each must
    // occur, and only the last one of a word ending in "*" is a beginning.
    struct Term {
        QString text;
        bool beginning;
    };
    QList<Term> cut;
    qint64 word = -1;
    while (terms.next()) {
        const qint64 doc = terms.value(0).toLongLong();
        // A new doc means that the last term collected ended the word before. A word of mere
        // punctuation gives no terms and its number is skipped, so typed[word] goes by doc and not
        // by a count.
        if (doc != word && !cut.isEmpty())
            cut.last().beginning = typed[word].endsWith(u'*');
        word = doc;
        cut << Term{terms.value(1).toString(), false};
    }
    // Something was typed but it holds no term, as with "***": nothing is found, rather than every
    // line.
    if (cut.isEmpty())
        return std::nullopt;
    // No further doc follows the last word, so its mark is set here. "don't wor*" gives don and t
    // as whole terms and wor as a beginning.
    cut.last().beginning = typed[word].endsWith(u'*');
    terms.finish();

    QStringList parts;
    for (const Term& term : cut) {
        if (!term.beginning) {
            parts << quoted(term.text);
            continue;
        }
        const std::optional<QString> begun = beginningOf(term.text);
        if (!begun)
            return std::nullopt;
        parts << *begun;
    }
    return parts.join(QStringLiteral(" AND "));
}

// Gives the alternatives for one beginning: wor may become ("word" OR "work").
std::optional<QString> HistoryReader::beginningOf(const QString& term)
{
    // The terms it begins, from the vocabulary, when there are not too many
    // of them; a single letter begins too many to be worth asking.
    constexpr int MostTerms = 256;
    if (term.size() >= 2) {
        QSqlQuery find = m_connection->prepare(QStringLiteral(
            "SELECT term FROM terms WHERE term >= ? AND term < ? ORDER BY term LIMIT ?"));
        find.addBindValue(term);
        // Above every text that starts with the term: U+10FFFF after it.
        find.addBindValue(term + QChar(0xDBFF) + QChar(0xDFFF));
        // One more than allowed, to tell a full list from a cut one: 256 rows are used, 257 mean
        // too many.
        find.addBindValue(MostTerms + 1);
        QStringList begun;
        if (m_connection->run(find)) {
            while (find.next())
                begun << quoted(find.value(0).toString());
        }
        // No known term starts this way, so no line can match, and the whole search ends without
        // an error.
        if (begun.isEmpty() && m_connection->fault() == Fault::None)
            return std::nullopt;
        if (!begun.isEmpty() && begun.size() <= MostTerms)
            return QStringLiteral("(") + begun.join(QStringLiteral(" OR ")) + u')';
    }
    // The index's own prefix search serves single letters, beginnings of more than 256 terms and a
    // vocabulary query that failed.
    return quoted(term) + u'*';
}

std::optional<qint64> HistoryReader::conversationNumber(const Conversation& conversation)
{
    QSqlQuery find = m_connection->prepare(
        QStringLiteral("SELECT id FROM conversations WHERE board = ? AND partner_key = ?"));
    // For the board the key is empty text and not NULL, since a comparison with NULL matches no
    // row.
    find.addBindValue(int(conversation.isBoard()));
    find.addBindValue(
        detail::notNull(conversation.isBoard() ? QString() : addresseeKey(conversation.partner())));
    if (!m_connection->run(find) || !find.next())
        return std::nullopt;
    return find.value(0).toLongLong();
}

// Gives a range that covers the wanted lines but may hold others, as spans know only whole hours
// and the lowest and highest number are taken over all of them. Callers therefore test l.time as
// well.
std::optional<HistoryReader::Range> HistoryReader::idsBetween(qint64 fromMs, qint64 toMs)
{
    if (fromMs == NoLowerBound && toMs == NoUpperBound)
        return Range{0, NoUpperBound};
    if (toMs <= fromMs)
        return std::nullopt;
    QSqlQuery find = m_connection->prepare(
        QStringLiteral("SELECT min(first_id), max(last_id) FROM spans WHERE hour BETWEEN ? AND ?"));
    find.addBindValue(fromMs == NoLowerBound ? NoLowerBound : detail::hourOf(fromMs));
    // The end is exclusive: for 0 to 3600000 ms the last millisecond lies in hour 0, so hour 1 is
    // not read.
    find.addBindValue(toMs == NoUpperBound ? NoUpperBound : detail::hourOf(toMs - 1));
    // min() and max() return a row even when no hour matches; its values are NULL then.
    if (!m_connection->run(find) || !find.next() || find.value(0).isNull())
        return std::nullopt;
    return Range{find.value(0).toLongLong(), find.value(1).toLongLong()};
}

// The condition and order become part of the SQL, so they must be fixed text; anything variable
// goes into values, in the order of the question marks, with the LIMIT last.
QList<HistoryLine> HistoryReader::lines(const QString& where, const QString& order,
                                        const QVariantList& values, bool throughIndex)
{
    QSqlQuery query = m_connection->prepare(
        LineColumns.arg(throughIndex ? ThroughIndex : AllLines) + QStringLiteral(" WHERE ") +
        where + QStringLiteral(" ORDER BY ") + order);
    for (const QVariant& value : values)
        query.addBindValue(value);
    QList<HistoryLine> found;
    if (!m_connection->run(query)) {
        failFromConnection();
        return found;
    }
    while (query.next()) {
        HistoryLine line;
        line.id = query.value(0).toLongLong();
        line.time = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong());
        line.conversation = query.value(2).toBool() ? Conversation::board()
                                                    : Conversation::with(query.value(3).toString());
        line.ownNick = query.value(4).toString();
        const int kind = query.value(5).toInt();
        // An unknown number must not be cast to LineKind; such a line is given as a received
        // message.
        line.kind = isLineKind(kind) ? LineKind(kind) : LineKind::MessageIn;
        line.text = query.value(6).toString();
        found << line;
    }
    // next() returns false at the end and on an error alike, so a read that broke off shows only
    // here.
    if (query.lastError().isValid()) {
        m_connection->setFault(detail::faultOf(query.lastError()));
        failFromConnection();
    }
    return found;
}

// Returns the newest matches first. The start is inclusive and the end exclusive, and a limit
// outside 1 to 100000 is moved to the nearer bound.
QList<HistoryLine> HistoryReader::search(const HistoryQuery& query)
{
    if (!usable())
        return {};
    const int limit = std::clamp(query.limit, 1, MostLines);
    const std::optional<QString> match = matchFor(query.words);
    if (!match) {
        if (m_connection->fault() != Fault::None)
            failFromConnection();
        return {};
    }
    QStringList terms;
    if (!match->isEmpty())
        terms << *match;
    if (query.conversation) {
        const std::optional<qint64> number = conversationNumber(*query.conversation);
        if (!number)
            return {};
        // Joined to the words with AND, so a single index query narrows by both.
        terms << conversationTerm(*number);
    }
    const qint64 fromMs = query.from.isValid() ? query.from.toMSecsSinceEpoch() : NoLowerBound;
    const qint64 toMs = query.to.isValid() ? query.to.toMSecsSinceEpoch() : NoUpperBound;
    const std::optional<Range> ids = idsBetween(fromMs, toMs);
    if (!ids)
        return {};

    // Without any term there is nothing to MATCH, so the lines are read straight from their table,
    // backwards by number.
    if (terms.isEmpty()) {
        return lines(QStringLiteral("l.id BETWEEN ? AND ? AND l.time >= ? AND l.time < ?"),
                     QStringLiteral("l.id DESC LIMIT ?"),
                     {ids->firstId, ids->lastId, fromMs, toMs, limit}, false);
    }
    return lines(
        QStringLiteral("line_index MATCH ? AND f.rowid BETWEEN ? AND ?"
                       " AND l.time >= ? AND l.time < ?"),
        QStringLiteral("f.rowid DESC LIMIT ?"),
        {terms.join(QStringLiteral(" AND ")), ids->firstId, ids->lastId, fromMs, toMs, limit},
        true);
}

// Returns the line with its neighbours from the same conversation, oldest first. With that
// conversation holding 10, 14, 15, 20 and 31, asking for two before and one after 15 gives 10, 14,
// 15, 20.
QList<HistoryLine> HistoryReader::neighbours(qint64 lineId, int before, int after)
{
    if (!usable())
        return {};
    const QList<HistoryLine> hit =
        lines(QStringLiteral("l.id = ?"), QStringLiteral("l.id"), {lineId}, false);
    // A HistoryLine carries the conversation by name, so its number has to be looked up again.
    const std::optional<qint64> number =
        hit.isEmpty() ? std::nullopt : conversationNumber(hit.first().conversation);
    if (!number)
        return {};
    const QString term = conversationTerm(*number);
    QList<HistoryLine> found;
    if (before > 0) {
        found = lines(QStringLiteral("line_index MATCH ? AND f.rowid < ?"),
                      QStringLiteral("f.rowid DESC LIMIT ?"), {term, lineId, before}, true);
        // Read newest first so that the limit keeps the nearest lines, then turned into reading
        // order.
        std::reverse(found.begin(), found.end());
    }
    found << hit.first();
    if (after > 0) {
        found << lines(QStringLiteral("line_index MATCH ? AND f.rowid > ?"),
                       QStringLiteral("f.rowid LIMIT ?"), {term, lineId, after}, true);
    }
    return found;
}

QList<HistoryLine> HistoryReader::dayAround(qint64 lineId, int limit)
{
    if (!usable())
        return {};
    limit = std::clamp(limit, 1, MostLines);
    const QList<HistoryLine> hit =
        lines(QStringLiteral("l.id = ?"), QStringLiteral("l.id"), {lineId}, false);
    const std::optional<qint64> number =
        hit.isEmpty() ? std::nullopt : conversationNumber(hit.first().conversation);
    if (!number)
        return {};
    const QDate day = hit.first().time.toLocalTime().date();
    const qint64 fromMs = day.startOfDay().toMSecsSinceEpoch();
    // Midnight is worked out anew instead of adding 24 hours, since a day with a clock change is
    // shorter or longer.
    const qint64 toMs = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    const std::optional<Range> ids = idsBetween(fromMs, toMs);
    if (!ids)
        return hit;
    const QString term = conversationTerm(*number);
    const QString where = QStringLiteral("line_index MATCH ? AND f.rowid BETWEEN ? AND ?"
                                         " AND l.time >= ? AND l.time < ?");
    // Each side may fill all the room by itself, as how much the other side has is not known yet.
    // The line itself takes one place, and a limit of 1 asks for no others.
    QList<HistoryLine> earlier =
        lines(where, QStringLiteral("f.rowid DESC LIMIT ?"),
              {term, ids->firstId, lineId - 1, fromMs, toMs, limit - 1}, true);
    const QList<HistoryLine> later =
        lines(where, QStringLiteral("f.rowid LIMIT ?"),
              {term, lineId + 1, ids->lastId, fromMs, toMs, limit - 1}, true);
    // Half the room on each side, and what one side leaves to the other.
    const qsizetype room = limit - 1;
    // With a room of 10, 8 earlier and 3 later lines give max(5, 7) = 7 earlier and 3 later; 2
    // earlier and 10 later give 2 and 8.
    const qsizetype takeEarlier = std::min(earlier.size(), std::max(room / 2, room - later.size()));
    const qsizetype takeLater = std::min(later.size(), room - takeEarlier);
    // Must come before the reversal: the list is still newest first, so the cut drops the lines
    // farthest away.
    earlier.resize(takeEarlier);
    std::reverse(earlier.begin(), earlier.end());
    return earlier + hit + later.first(takeLater);
}

// Lists the board first, then the partners by key. The SQL builds the same quoted term as
// conversationTerm(), so the two must change together.
QList<Conversation> HistoryReader::conversations()
{
    QList<Conversation> found;
    if (!usable())
        return found;
    // Only those that still hold lines: a conversation is a term of the index.
    QSqlQuery query = m_connection->prepare(QStringLiteral(
        "SELECT board, partner FROM conversations v WHERE EXISTS (SELECT 1 FROM line_index"
        " WHERE line_index MATCH '\"' || char(57344) || v.id || '\"')"
        " ORDER BY board DESC, partner_key"));
    if (!m_connection->run(query)) {
        failFromConnection();
        return found;
    }
    while (query.next()) {
        found << (query.value(0).toBool() ? Conversation::board()
                                          : Conversation::with(query.value(1).toString()));
    }
    return found;
}

} // namespace tolvex::history
