// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliFormat.h"

#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tolvex::cli {

namespace {

const QString UnknownKind = QStringLiteral("unknown");

bool printable(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

QString escapeText(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Printable ASCII, most of what comes, stands for itself.
        if (unit >= 0x20 && unit < 0x7f && unit != u'\\' && unit != u'"') {
            escaped += QChar(unit);
            continue;
        }
        char32_t c = unit;
        qsizetype units = 1;
        // A lone surrogate stays a number of its own, which isPrint() refuses.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        switch (c) {
        case U'\\':
            escaped += QLatin1String("\\\\");
            break;
        case U'"':
            escaped += QLatin1String("\\\"");
            break;
        case U'\n':
            escaped += QLatin1String("\\n");
            break;
        case U'\r':
            escaped += QLatin1String("\\r");
            break;
        case U'\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            // Anything a terminal would not show as a glyph (controls, bidi
            // overrides, separators that break lines) is written as its number,
            // so a line never hides or reorders what a peer sent.
            if (printable(c))
                escaped += text.sliced(i, units);
            else
                escaped += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
        }
        i += units - 1;
    }
    return escaped;
}

QString quoteField(QStringView text)
{
    return u'"' + escapeText(text) + u'"';
}

QByteArray formatLine(const QByteArray& datagram)
{
    const QString clearText = wire::fromDatagram(datagram);
    const auto message = wire::parse(clearText);
    if (!message)
        return (UnknownKind + QStringLiteral(" text=") + quoteField(clearText)).toUtf8();
    QString line = wire::name(message->kind);
    const QStringList names = wire::argumentNames(message->kind);
    for (qsizetype i = 0; i < names.size(); ++i)
        line += u' ' + names[i] + u'=' + quoteField(message->arguments.value(i));
    return line.toUtf8();
}

QByteArray formatJsonLine(const QByteArray& datagram)
{
    const QByteArray clearBytes = Scramble(datagram);
    const QString clearText = decodeText(clearBytes);
    const auto message = wire::parse(clearText);
    QJsonObject fields;
    if (message) {
        const QStringList names = wire::argumentNames(message->kind);
        for (qsizetype i = 0; i < names.size(); ++i)
            fields.insert(names[i], message->arguments.value(i));
    }
    const QJsonObject line{
        {QStringLiteral("kind"), message ? wire::name(message->kind) : UnknownKind},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("text"), clearText},
        {QStringLiteral("hex"), QString::fromLatin1(clearBytes.toHex())},
    };
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

QByteArray formatWho(const QList<WhoEntry>& peers)
{
    QByteArray lines;
    for (const WhoEntry& peer : peers) {
        lines += escapeText(peer.nick).toUtf8();
        lines += peer.away ? "\taway\n" : "\tonline\n";
    }
    return lines;
}

QString oversizeMessage(qsizetype bytes)
{
    if (bytes <= wire::MaxDatagramSize)
        return {};
    return QStringLiteral("the message is %1 bytes long, but one datagram holds at most %2 bytes")
        .arg(bytes)
        .arg(wire::MaxDatagramSize);
}

} // namespace tolvex::cli
