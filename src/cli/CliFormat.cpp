// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliFormat.h"

#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <algorithm>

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

void appendJsonString(QByteArray& out, QStringView text)
{
    constexpr char Hex[] = "0123456789abcdef";
    const auto escapeUnit = [&](char16_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += Hex[(unit >> shift) & 0xf];
    };
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20)
                    escapeUnit(unit);
                else
                    out += char(unit);
            }
        } else if (unit < 0x800) {
            out += char(0xc0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            out += char(0xe0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3f));
            out += char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, text[++i].unicode());
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            // A lone surrogate has no UTF-8: its number stands for it.
            escapeUnit(unit);
        }
    }
    out += '"';
}

QByteArray formatJsonLine(const QByteArray& datagram)
{
    // Written directly, byte for byte as Qt's JSON writer (compact) writes
    // the same object: keys in order, strings in UTF-8 with what JSON must
    // escape escaped. Building a QJsonObject for every datagram cost more
    // than everything else a line takes, at the rate a flood brings them.
    const QByteArray clearBytes = Scramble(datagram);
    const QString clearText = decodeText(clearBytes);
    const auto message = wire::parse(clearText);
    QByteArray line;
    line.reserve(2 * clearBytes.size() + clearText.size() * 2 + 64);
    line += "{\"fields\":{";
    if (message) {
        const QStringList names = wire::argumentNames(message->kind);
        // In the order of their names, each name once (its last value, as
        // an object keeps it).
        QList<qsizetype> order;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const auto same = std::find_if(order.begin(), order.end(),
                                           [&](qsizetype j) { return names[j] == names[i]; });
            if (same != order.end())
                *same = i;
            else
                order << i;
        }
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return names[a] < names[b]; });
        for (qsizetype n = 0; n < order.size(); ++n) {
            if (n > 0)
                line += ',';
            appendJsonString(line, names[order[n]]);
            line += ':';
            appendJsonString(line, message->arguments.value(order[n]));
        }
    }
    line += "},\"hex\":\"";
    line += clearBytes.toHex();
    line += "\",\"kind\":";
    appendJsonString(line, message ? wire::name(message->kind) : UnknownKind);
    line += ",\"text\":";
    appendJsonString(line, clearText);
    line += '}';
    return line;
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
