// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleDialogs.h"

#include <QRegularExpression>

namespace tolvex::cli {

// Turns a box into one prefixed UTF-8 line, with runs of line breaks as single blanks, and writes
// it to the stream unless quiet is set.
QByteArray ConsoleDialogs::lineOf(const QString& caption, const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString flat = text;
    flat.replace(lineBreaks, QStringLiteral(" "));
    QString line = QStringLiteral("tolvex-cli: ");
    if (!caption.isEmpty())
        line += caption + QStringLiteral(": ");
    return (line + flat.trimmed()).toUtf8();
}

void ConsoleDialogs::messageBox(QObject*, const QString& text, const QString& caption)
{
    write(lineOf(caption, text));
}

void ConsoleDialogs::errorBox(const QString& text)
{
    write(lineOf(QString(), text));
}

void ConsoleDialogs::write(const QByteArray& line)
{
    if (m_quiet)
        return;
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_stream);
    std::fputc('\n', m_stream);
    // Flushed after each box, so that the line shows at once even when the stream is a file or a
    // pipe.
    std::fflush(m_stream);
}

} // namespace tolvex::cli
