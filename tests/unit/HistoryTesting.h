// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the history's tests share: a private folder per test, lines made in
// one call, and a look into the database that the program itself never takes
// (SQLite's own checks).

#include "QtPrinters.h"

#include "history/HistoryLine.h"
#include "history/HistoryReader.h"
#include "history/HistoryStore.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvex::history::test {

inline HistoryLine makeLine(const Conversation& conversation, const QString& text,
                            LineKind kind = LineKind::MessageIn,
                            const QDateTime& time = QDateTime::currentDateTime(),
                            const QString& ownNick = QStringLiteral("me"))
{
    HistoryLine line;
    line.time = time;
    line.conversation = conversation;
    line.ownNick = ownNick;
    line.kind = kind;
    line.text = text;
    return line;
}

inline QStringList textsOf(const QList<HistoryLine>& lines)
{
    QStringList texts;
    for (const HistoryLine& line : lines)
        texts << line.text;
    return texts;
}

/// A connection of the test's own, outside the library, for SQLite's checks
/// and for holding locks the way another program would.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path, bool readOnly = false)
        : m_name(QStringLiteral("history-test-%1").arg(counter().fetchAndAddRelaxed(1)))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        if (readOnly)
            m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_db.open();
    }
    ~RawDatabase()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool exec(const QString& sql)
    {
        QSqlQuery query(m_db);
        const bool done = query.exec(sql);
        m_error = query.lastError().text();
        return done;
    }
    /// Every row's first column, as text.
    QStringList column(const QString& sql)
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        QStringList values;
        if (!query.exec(sql)) {
            m_error = query.lastError().text();
            return values;
        }
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    QString value(const QString& sql)
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.first();
    }
    QString error() const { return m_error; }

    /// SQLite's check of the whole file and the full-text index's check of
    /// itself against the lines: "ok", or what is wrong.
    QString integrity()
    {
        const QString whole = column(QStringLiteral("PRAGMA integrity_check")).join(u'\n');
        if (whole != QLatin1String("ok"))
            return whole;
        if (!exec(QStringLiteral("INSERT INTO line_index (line_index) VALUES ('integrity-check')")))
            return QStringLiteral("index: ") + m_error;
        return QStringLiteral("ok");
    }

private:
    static QAtomicInteger<quint64>& counter()
    {
        static QAtomicInteger<quint64> next;
        return next;
    }
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

/// A test with a folder of its own, removed afterwards.
class HistoryTest : public ::testing::Test {
protected:
    QString databasePath() const { return m_folder.filePath(QStringLiteral("history.sqlite")); }
    QString folder() const { return m_folder.path(); }

    QTemporaryDir m_folder;
};

} // namespace tolvex::history::test
