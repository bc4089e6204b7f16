// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Inside the history library: one SQLite connection through Qt SQL, what can
// be wrong with a history file, and the schema with its migrations. The
// writer (HistoryStore) and the readers (HistoryReader) share it.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace tolvex::history::detail {

/// "Tolv", in the database header: marks a file as a Tolvex history.
inline constexpr qint64 ApplicationId = 0x546F6C76;

/// The schema this program writes and reads.
int currentSchemaVersion();

/// Private-use character that starts the index's conversation terms ("\uE000"
/// followed by the conversation's number). The index never takes it from a
/// line's text, and typed words never carry it, so a word cannot stand for a
/// conversation.
inline constexpr char16_t ConversationMark = 0xE000;

/// How the index cuts text into words. Typed words are cut the same way, so
/// that a word finds what it was cut from; the schema names it too.
inline constexpr char Tokenizer[] = "unicode61 remove_diacritics 2";

/// The hour (since 1970, UTC) a time in milliseconds falls in, rounded down.
inline qint64 hourOf(qint64 milliseconds)
{
    constexpr qint64 Hour = 3600LL * 1000;
    return milliseconds >= 0 ? milliseconds / Hour : -((-milliseconds + Hour - 1) / Hour);
}

/// What keeps a history file from being used.
enum class Fault {
    None,
    NoDriver,   // Qt has no SQLite driver
    NoFullText, // SQLite has no FTS5
    Missing,    // no file yet (readers only)
    Damaged,
    Foreign,    // an SQLite file, but not a history
    Newer,      // written by a newer version of the program
    Older,      // to be brought up to date by the program first (readers only)
    HeldByCopy, // another copy of the program keeps it
    Busy,       // another program holds its lock
    DiskFull,
    Unwritable,
    Unreadable,
};

/// Why the file cannot be used, as the user reads it: a sentence that names
/// the file, without a full stop at the end. An unexpected fault comes with
/// SQLite's own words, when there are any.
QString describe(Fault fault, const QString& path, const QString& sqliteText = QString());

/// A text as SQLite takes it into a NOT NULL column: Qt binds a null string
/// as NULL.
inline QString notNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

/// The fault an SQLite error stands for.
Fault faultOf(const QSqlError& error);

/// One connection, owned by the thread that made it (Qt SQL's rule).
class Connection {
public:
    enum class Access { ReadOnly, ReadWrite };

    Connection(const QString& path, Access access);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// False when it cannot be opened; fault() says why.
    bool open();
    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase& database() { return m_db; }

    /// Runs one statement; false (and fault() set) when it fails.
    bool exec(const QString& sql);
    /// The first column of the first row, or an invalid value (and fault()
    /// set) when the statement fails.
    QVariant scalar(const QString& sql);
    /// A prepared statement, forward only; an inactive one when it cannot be
    /// prepared (fault() set).
    QSqlQuery prepare(const QString& sql);
    /// Runs a prepared statement; false (and fault() set) when it fails.
    bool run(QSqlQuery& query);

    Fault fault() const { return m_fault; }
    const QSqlError& error() const { return m_error; }
    void setFault(Fault fault) { m_fault = fault; }

private:
    void record(const QSqlError& error);

    QString m_name;
    QString m_path;
    Access m_access;
    QSqlDatabase m_db;
    Fault m_fault = Fault::None;
    QSqlError m_error;
};

/// What a file holds, read without writing to it.
struct Inspection {
    Fault fault = Fault::None;
    /// No tables at all: a new file.
    bool empty = false;
    int version = 0;
};
Inspection inspect(Connection& connection);

/// Puts the new lines from one number to another (bound in this order) into
/// the full-text index.
QString indexLinesStatement();

/// The writer keeps the vocabulary ("terms") of the lines it writes: their
/// texts go through a table of the connection's own (cutTerms: the lines
/// from one number to another), the terms found go into the vocabulary
/// (keepTerms), and the table is emptied (forgetCutTerms), once a transaction.
/// When lines go, their terms go the same way the other way round; the lines
/// to go are listed in temp.doomed.
bool prepareTermCutter(Connection& connection);
QString cutTermsStatement();
QString keepTermsStatement();
QString forgetCutTermsStatement();

/// Brings the schema from its version up to the current one. The caller holds
/// a write transaction; on a new file it also marks the file as a history.
bool migrate(Connection& connection, const Inspection& found);

/// Drops every table and view and makes the current schema anew: an empty
/// history. The caller holds a write transaction.
bool recreate(Connection& connection);

} // namespace tolvex::history::detail
