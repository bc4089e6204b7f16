// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryDatabase.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace tolvex::history::detail {

namespace {

// The schema, one list of statements per version. A file made by an older
// version runs every later list in turn, in one transaction; nothing here is
// ever edited once released, only appended.
//
// Lines hold only what is their own; the conversation, the own nickname and
// the kind, which repeat from line to line, are one small number (a context).
// The full-text index keeps no copy of the text and no positions (detail=none:
// words and prefixes need neither), and indexes each line's conversation as a
// term of its own, so that one conversation's lines are found through the
// index too. "spans" tells, for every hour, which line numbers it holds: a
// date range becomes a range of line numbers, with no index over the times.
struct Migration {
    int version;
    QStringList statements;
};

// The index's view of a line (the view "indexed_lines"). The writer indexes
// new lines from the view, and the trigger that takes a removed line out of
// the index repeats its expressions: the index can only forget a line for
// the very terms it was given. (New lines are indexed by a statement of their
// own, once a transaction, not by a trigger: a statement that writes the
// index through a trigger makes FTS5 write out what it holds in memory, line
// by line.)
//
// "terms" holds every term the index was ever given (not the conversations'),
// cut by SQLite itself: a beginning of a word becomes the few terms it
// begins, which the index finds newest first without reading the rest, where
// FTS5 would first merge the whole of every term it begins.
QString indexedText(const QString& line)
{
    return QStringLiteral("replace(%1.text, char(57344), ' ')").arg(line);
}

QString indexedConversation(const QString& context)
{
    return QStringLiteral("char(57344) || (SELECT conversation FROM contexts WHERE id = %1)")
        .arg(context);
}

} // namespace

bool prepareTermCutter(Connection& connection)
{
    return connection.exec(QStringLiteral("CREATE TABLE temp.doomed (id INTEGER PRIMARY KEY)")) &&
           connection.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.new_words USING fts5(text,"
                                          " content='', detail=none, columnsize=0,"
                                          " tokenize='%1')")
                               .arg(QLatin1String(Tokenizer))) &&
           connection.exec(QStringLiteral(
               "CREATE VIRTUAL TABLE temp.new_terms USING fts5vocab(temp, new_words, row)"));
}

QString cutTermsStatement()
{
    return QStringLiteral("INSERT INTO temp.new_words (rowid, text)"
                          " SELECT id, text FROM indexed_lines WHERE id BETWEEN ? AND ?");
}

QString keepTermsStatement()
{
    return QStringLiteral("INSERT OR IGNORE INTO terms (term) SELECT term FROM temp.new_terms");
}

QString forgetCutTermsStatement()
{
    return QStringLiteral("INSERT INTO temp.new_words (new_words) VALUES ('delete-all')");
}

QString indexLinesStatement()
{
    return QStringLiteral("INSERT INTO line_index (rowid, text, conversation)"
                          " SELECT id, text, conversation FROM indexed_lines"
                          " WHERE id BETWEEN ? AND ?");
}

namespace {

std::vector<Migration> makeMigrations()
{
    return {
        {1,
         {
             QStringLiteral(
                 "CREATE TABLE nicks (id INTEGER PRIMARY KEY, nick TEXT NOT NULL UNIQUE)"),
             QStringLiteral("CREATE TABLE conversations (id INTEGER PRIMARY KEY,"
                            " board INTEGER NOT NULL, partner_key TEXT NOT NULL,"
                            " partner TEXT NOT NULL, UNIQUE (board, partner_key))"),
             QStringLiteral("CREATE TABLE contexts (id INTEGER PRIMARY KEY,"
                            " conversation INTEGER NOT NULL, own_nick INTEGER NOT NULL,"
                            " kind INTEGER NOT NULL, UNIQUE (conversation, own_nick, kind))"),
             QStringLiteral("CREATE TABLE lines (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
                            " context INTEGER NOT NULL, text TEXT NOT NULL)"),
             QStringLiteral("CREATE TABLE spans (hour INTEGER PRIMARY KEY,"
                            " first_id INTEGER NOT NULL, last_id INTEGER NOT NULL)"),
             QStringLiteral("CREATE TABLE terms (term TEXT PRIMARY KEY) WITHOUT ROWID"),
             QStringLiteral("CREATE VIEW indexed_lines AS SELECT l.id AS id, %1 AS text,"
                            " %2 AS conversation FROM lines l")
                 .arg(indexedText(QStringLiteral("l")),
                      indexedConversation(QStringLiteral("l.context"))),
             QStringLiteral("CREATE VIRTUAL TABLE line_index USING fts5(text, conversation,"
                            " content='indexed_lines', content_rowid='id', detail=none,"
                            " columnsize=0, tokenize='%1')")
                 .arg(QLatin1String(Tokenizer)),
             QStringLiteral("CREATE TRIGGER line_unindexed AFTER DELETE ON lines BEGIN"
                            " INSERT INTO line_index (line_index, rowid, text, conversation)"
                            " VALUES ('delete', old.id, %1, %2); END")
                 .arg(indexedText(QStringLiteral("old")),
                      indexedConversation(QStringLiteral("old.context"))),
         }},
    };
}

const std::vector<Migration>& migrations()
{
    static const std::vector<Migration> list = makeMigrations();
    return list;
}

QAtomicInteger<quint64> connectionCounter;

} // namespace

int currentSchemaVersion()
{
    return migrations().back().version;
}

QString describe(Fault fault, const QString& path, const QString& sqliteText)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::NoDriver:
        return QStringLiteral("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)");
    case Fault::NoFullText:
        return QStringLiteral("the SQLite library has no full-text search (FTS5)");
    case Fault::Missing:
        return QStringLiteral("there is no history yet (%1)").arg(file);
    case Fault::Damaged:
        return QStringLiteral("%1 is damaged; Tolvex leaves it as it is (move it away to start "
                              "a new history)")
            .arg(file);
    case Fault::Foreign:
        return QStringLiteral("%1 is not a Tolvex history; Tolvex leaves it as it is").arg(file);
    case Fault::Newer:
        return QStringLiteral("%1 was written by a newer version of Tolvex").arg(file);
    case Fault::Older:
        return QStringLiteral("%1 was written by an older version of Tolvex; start Tolvex once "
                              "to bring it up to date")
            .arg(file);
    case Fault::HeldByCopy:
        return QStringLiteral("another copy of Tolvex is keeping the history in %1").arg(file);
    case Fault::Busy:
        return QStringLiteral("another program is holding %1").arg(file);
    case Fault::DiskFull:
        return QStringLiteral("the disk that holds %1 is full").arg(file);
    case Fault::Unwritable:
        return QStringLiteral("%1 cannot be written").arg(file);
    case Fault::Unreadable:
        if (!sqliteText.isEmpty())
            return QStringLiteral("%1 cannot be read (%2)").arg(file, sqliteText);
        return QStringLiteral("%1 cannot be read").arg(file);
    }
    return QString();
}

Fault faultOf(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return Fault::None;
    if (error.databaseText().contains(QLatin1String("no such module")))
        return Fault::NoFullText;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    if (!numeric)
        return Fault::Unreadable;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Fault::Busy;
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
    case 3:  // SQLITE_PERM
        return Fault::Unwritable;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Fault::Damaged;
    case 13: // SQLITE_FULL
        return Fault::DiskFull;
    default:
        return Fault::Unreadable;
    }
}

Connection::Connection(const QString& path, Access access)
    : m_name(QStringLiteral("tolvex-history-%1").arg(connectionCounter.fetchAndAddRelaxed(1))),
      m_path(path), m_access(access)
{
}

Connection::~Connection()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Connection::open()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_fault = Fault::NoDriver;
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(m_path);
    // A writer waits this long for a reader's checkpoint or another
    // connection's short transaction before it reports the file as held.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000");
    if (m_access == Access::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        record(m_db.lastError());
        if (m_fault == Fault::None)
            m_fault = Fault::Unreadable;
        return false;
    }
    return true;
}

void Connection::record(const QSqlError& error)
{
    m_error = error;
    m_fault = faultOf(error);
}

bool Connection::exec(const QString& sql)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    record(query.lastError());
    return false;
}

QVariant Connection::scalar(const QString& sql)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        record(query.lastError());
        return QVariant();
    }
    if (!query.next()) {
        if (query.lastError().isValid())
            record(query.lastError());
        return QVariant();
    }
    return query.value(0);
}

QSqlQuery Connection::prepare(const QString& sql)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        record(query.lastError());
    return query;
}

bool Connection::run(QSqlQuery& query)
{
    if (query.exec())
        return true;
    record(query.lastError());
    return false;
}

Inspection inspect(Connection& connection)
{
    Inspection found;
    const QVariant applicationId = connection.scalar(QStringLiteral("PRAGMA application_id"));
    const QVariant tables = connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (!applicationId.isValid() || !tables.isValid()) {
        found.fault = connection.fault() != Fault::None ? connection.fault() : Fault::Damaged;
        return found;
    }
    if (tables.toLongLong() == 0) {
        found.empty = true;
        return found;
    }
    if (applicationId.toLongLong() != ApplicationId) {
        found.fault = Fault::Foreign;
        return found;
    }
    const QVariant version =
        connection.scalar(QStringLiteral("SELECT version FROM schema_version"));
    if (!version.isValid()) {
        found.fault = connection.fault() == Fault::Busy ? Fault::Busy : Fault::Damaged;
        return found;
    }
    found.version = version.toInt();
    if (found.version > currentSchemaVersion())
        found.fault = Fault::Newer;
    else if (found.version < 1)
        found.fault = Fault::Damaged;
    return found;
}

bool migrate(Connection& connection, const Inspection& found)
{
    if (found.empty) {
        if (!connection.exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)) ||
            !connection.exec(
                QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")) ||
            !connection.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (0)")))
            return false;
    }
    const int from = found.empty ? 0 : found.version;
    for (const Migration& migration : migrations()) {
        if (migration.version <= from)
            continue;
        for (const QString& statement : migration.statements) {
            if (!connection.exec(statement))
                return false;
        }
        if (!connection.exec(
                QStringLiteral("UPDATE schema_version SET version = %1").arg(migration.version)))
            return false;
    }
    return true;
}

bool recreate(Connection& connection)
{
    // Views first, then the full-text index (which takes its own tables with
    // it), then the rest.
    const QString kinds[] = {
        QStringLiteral("type = 'view'"),
        QStringLiteral("type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%'"),
        QStringLiteral("type = 'table' AND name NOT LIKE 'sqlite_%'"),
    };
    for (const QString& kind : kinds) {
        QStringList names;
        {
            QSqlQuery query(connection.database());
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT type, name FROM sqlite_schema WHERE ") + kind)) {
                connection.setFault(faultOf(query.lastError()));
                return false;
            }
            while (query.next()) {
                QString name = query.value(1).toString();
                name.replace(u'"', QStringLiteral("\"\""));
                names << QStringLiteral("DROP %1 \"%2\"")
                             .arg(query.value(0).toString().toUpper(), name);
            }
        }
        for (const QString& drop : names) {
            if (!connection.exec(drop))
                return false;
        }
    }
    Inspection fresh;
    fresh.empty = true;
    return migrate(connection, fresh);
}

} // namespace tolvex::history::detail
