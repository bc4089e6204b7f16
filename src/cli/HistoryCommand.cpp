// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryCommand.h"

#include "CliArguments.h"
#include "CliFormat.h"
#include "history/HistoryLine.h"
#include "history/HistoryReader.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tolvex::cli {

using history::HistoryLine;

// The partner and the text are escaped because a raw tab or line feed in them would split the
// tab-separated line; a board line has no partner, so a fixed word fills that field.
QByteArray formatHistoryLine(const HistoryLine& line)
{
    const QString conversation = line.conversation.isBoard()
                                     ? QStringLiteral("(board)")
                                     : escapeText(line.conversation.partner());
    return (line.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t' +
            conversation + u'\t' + history::lineKindName(line.kind) + u'\t' +
            escapeText(line.text))
        .toUtf8();
}

QByteArray formatHistoryJsonLine(const HistoryLine& line)
{
    // ISO text of a plain local time carries no offset, so the time is first converted to the
    // offset in force at that moment: 09:30 in a zone one hour ahead ends in +01:00. The text goes
    // in unescaped, as the JSON writer does its own escaping.
    const QJsonObject object{
        {QStringLiteral("id"), line.id},
        {QStringLiteral("time"), line.time.toLocalTime().toOffsetFromUtc(
                                     line.time.toLocalTime().offsetFromUtc())
                                     .toString(Qt::ISODateWithMs)},
        {QStringLiteral("board"), line.conversation.isBoard()},
        {QStringLiteral("partner"), line.conversation.isBoard()
                                        ? QJsonValue(QJsonValue::Null)
                                        : QJsonValue(line.conversation.partner())},
        {QStringLiteral("own_nick"), line.ownNick},
        {QStringLiteral("kind"), history::lineKindName(line.kind)},
        {QStringLiteral("text"), line.text},
    };
    // Compact output holds no line feeds, which keeps one object per line once the caller adds its
    // own.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HistoryRun runHistory(const Invocation& invocation, const QString& databasePath)
{
    HistoryRun run;
    // Opening a missing file read-only would say less than this.
    if (!QFileInfo(databasePath).isFile()) {
        run.error = QStringLiteral("there is no history at %1 yet").arg(databasePath);
        run.status = ExitFailure;
        return run;
    }
    history::HistoryReader reader(databasePath);
    history::HistoryQuery query;
    query.words = invocation.search;
    // The board wins if both are set; with neither, the query's conversation stays as constructed.
    if (invocation.board)
        query.conversation = history::Conversation::board();
    else if (invocation.withPartner)
        query.conversation = history::Conversation::with(*invocation.withPartner);
    query.from = invocation.since;
    query.limit = invocation.limit;
    // A failed search shows only in lastError(), so an empty list without an error means nothing
    // matched and leaves status 0 with empty output.
    const QList<HistoryLine> lines = reader.search(query);
    if (!reader.lastError().isEmpty()) {
        run.error = reader.lastError();
        run.status = ExitFailure;
        return run;
    }
    for (const HistoryLine& line : lines) {
        run.output += invocation.json ? formatHistoryJsonLine(line) : formatHistoryLine(line);
        run.output += '\n';
    }
    return run;
}

} // namespace tolvex::cli
