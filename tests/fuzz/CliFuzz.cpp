// SPDX-License-Identifier: GPL-3.0-or-later
//
// tolvex-cli's command line and what it prints. The first byte of the input
// chooses what the rest is:
//   0  arguments, separated by NUL bytes (as they arrive, they cannot hold one)
//   1  a received datagram, formatted as `listen` and `listen --json` print it
//   2  nicknames separated by NUL bytes, listed as `who` prints them
//
// Properties:
// - a refused command line gives one visible line that starts "tolvex-cli: ";
// - an accepted one holds only what the command can use (a nickname without
//   ":" or "+", texts in UTF-8 where they must be, a shared folder only for
//   `online` and with a port number), the message it sends reads back as that
//   command's message with its nickname and text, and the command line
//   written anew from it is read back as the same;
// - every printed line is UTF-8 and one visible line, and reading it back
//   (unescaping every field, parsing the JSON) gives exactly what the datagram
//   carried: its kind, its arguments, its clear text and bytes; the JSON line
//   is byte for byte what Qt's own JSON writer makes of the same object;
// - `who` prints one line per peer, from which nickname and state read back.

#include "FuzzCheck.h"
#include "QtJsonLine.h"

#include "CliArguments.h"
#include "CliFormat.h"
#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>

using namespace tolvex;
using namespace tolvex::cli;
using tolvex::fuzz::shown;

namespace {

const QString DefaultNick = QStringLiteral("alpha");

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && text.toUtf8() == bytes;
}

/// Nothing a terminal would not show as a glyph: no control, format or
/// separator character, no lone surrogate, nothing unassigned or private.
bool isOneVisibleLine(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(line[i], line[i + 1]), ++i;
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
            break;
        }
    }
    return true;
}

/// Reads back a text that escapeText wrote; nothing when it is not one.
std::optional<QString> unescape(QStringView text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            return std::nullopt; // a raw quote would end a field early
        if (c != u'\\') {
            result += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case u'\\':
        case u'"':
            result += text[i];
            break;
        case u'n':
            result += u'\n';
            break;
        case u'r':
            result += u'\r';
            break;
        case u't':
            result += u'\t';
            break;
        case u'u': {
            if (++i >= text.size() || text[i] != u'{')
                return std::nullopt;
            const qsizetype close = text.indexOf(u'}', i);
            if (close < 0)
                return std::nullopt;
            bool ok = false;
            const uint code = text.mid(i + 1, close - i - 1).toUInt(&ok, 16);
            if (!ok || code > 0x10FFFF)
                return std::nullopt;
            if (code > 0xFFFF) {
                const char32_t wide = code;
                result += QString::fromUcs4(&wide, 1);
            } else {
                result += QChar(static_cast<char16_t>(code)); // a lone surrogate too
            }
            i = close;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return result;
}

QList<QByteArray> splitAtNul(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QList<QByteArray>() : bytes.split('\0');
}

/// The command line that asks for exactly this invocation.
QList<QByteArray> commandLineOf(const Invocation& invocation)
{
    if (invocation.command == Command::Version)
        return {"--version"};
    if (invocation.command == Command::Help) {
        if (invocation.helpTopic.isEmpty())
            return {"--help"};
        return {"help", invocation.helpTopic.toUtf8()};
    }
    QList<QByteArray> line;
    if (invocation.nick)
        line << "--nick=" + invocation.nick->toUtf8();
    if (invocation.milliseconds) {
        line << "--seconds=" + QByteArray::number(*invocation.milliseconds / 1000) + '.' +
                    QByteArray::number(*invocation.milliseconds % 1000).rightJustified(3, '0');
    }
    for (const QString& network : invocation.networks)
        line << "--network=" + network.toUtf8();
    if (invocation.withPartner)
        line << "--with=" + invocation.withPartner->toUtf8();
    if (invocation.board)
        line << "--board";
    if (!invocation.search.isEmpty())
        line << "--search=" + invocation.search.toUtf8();
    if (invocation.since.isValid())
        line << "--since=" + invocation.since.toString(u"yyyy-MM-ddTHH:mm:ss").toLatin1();
    if (invocation.limit != DefaultHistoryLimit)
        line << "--limit=" + QByteArray::number(invocation.limit);
    if (invocation.keepHistory)
        line << "--history";
    if (invocation.json)
        line << "--json";
    if (invocation.away)
        line << "--away";
    if (invocation.command == Command::Online) {
        line << "--busy=" + invocation.busyText.toUtf8();
        if (invocation.shareFolder) {
            line << "--share=" + QFile::encodeName(*invocation.shareFolder)
                 << "--port=" + invocation.webPort.toLatin1();
            if (invocation.writeIndex)
                line << "--index";
        }
    }
    line << commandName(invocation.command).toUtf8() << "--";
    if (invocation.command == Command::Msg)
        line << invocation.addressee.toUtf8();
    if (invocation.command == Command::Say || invocation.command == Command::Msg ||
        invocation.command == Command::Raw)
        line << invocation.text;
    return line;
}

void checkArguments(const QList<QByteArray>& arguments)
{
    const auto parsed = parseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        FUZZ_CHECK_SAYING(error->message.startsWith(u"tolvex-cli: "), shown(error->message));
        FUZZ_CHECK_SAYING(isOneVisibleLine(error->message), shown(error->message));
        return;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.command == Command::Help)
        FUZZ_CHECK(!helpText(invocation.helpTopic).isEmpty());
    if (invocation.nick) {
        FUZZ_CHECK(!invocation.nick->isEmpty());
        FUZZ_CHECK(!invocation.nick->contains(u':') && !invocation.nick->contains(u'+'));
    }
    if (invocation.milliseconds)
        FUZZ_CHECK(*invocation.milliseconds >= 0 && *invocation.milliseconds <= 1'000'000'000);
    if (invocation.shareFolder) {
        FUZZ_CHECK(invocation.command == Command::Online && !invocation.shareFolder->isEmpty());
        // Digits only, from 1 to 65535: no blank, no sign, no 0.
        const QString& port = invocation.webPort;
        const bool digits =
            !port.isEmpty() && port.size() <= 5 &&
            std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        FUZZ_CHECK_SAYING(digits && port.toUInt() >= 1 && port.toUInt() <= 65535, shown(port));
    } else {
        FUZZ_CHECK(invocation.webPort == DefaultWebPort && !invocation.writeIndex);
    }

    const QString nick = invocation.nick.value_or(DefaultNick);
    const QByteArray sent = clearTextOf(invocation, nick);
    switch (invocation.command) {
    case Command::Say:
    case Command::Msg: {
        FUZZ_CHECK(isUtf8(invocation.text));
        const QString text = decodeText(invocation.text);
        const wire::Message expected =
            invocation.command == Command::Say
                ? wire::Message{wire::Kind::Public, {nick, text}}
                : wire::Message{wire::Kind::PrivateMessage, {nick, invocation.addressee, text}};
        if (invocation.command == Command::Msg)
            FUZZ_CHECK(!invocation.addressee.isEmpty() && !invocation.addressee.contains(u':'));
        const auto message = wire::parse(decodeText(sent));
        FUZZ_CHECK_SAYING(message && *message == expected, shown(sent));
        break;
    }
    case Command::Raw:
        FUZZ_CHECK(sent == invocation.text);
        break;
    default:
        FUZZ_CHECK(sent.isEmpty());
    }

    const QList<QByteArray> again = commandLineOf(invocation);
    const auto reparsed = parseArguments(again);
    FUZZ_CHECK_SAYING(std::holds_alternative<Invocation>(reparsed) &&
                          std::get<Invocation>(reparsed) == invocation,
                      shown(again.join('\n')));
}

/// Reads a `listen` line back: the kind's name, then Name="value" fields.
std::optional<std::pair<QString, QList<std::pair<QString, QString>>>> readLine(const QString& line)
{
    qsizetype at = line.indexOf(u' ');
    if (at < 0)
        return std::nullopt;
    const QString kind = line.left(at);
    QList<std::pair<QString, QString>> fields;
    while (at < line.size()) {
        if (line[at] != u' ')
            return std::nullopt;
        const qsizetype open = line.indexOf(QStringLiteral("=\""), at);
        if (open < 0)
            return std::nullopt;
        const QString name = line.mid(at + 1, open - at - 1);
        qsizetype close = open + 2;
        while (close < line.size() && line[close] != u'"')
            close += line[close] == u'\\' ? 2 : 1;
        if (close >= line.size())
            return std::nullopt;
        const auto value = unescape(QStringView(line).sliced(open + 2, close - open - 2));
        if (!value)
            return std::nullopt;
        fields.append({name, *value});
        at = close + 1;
    }
    return std::pair{kind, fields};
}

/// Whether QJsonDocument read back this text. Qt 6.4's JSON reader drops a
/// U+FEFF that opens a string value when the string holds no escape (it then
/// decodes the string as if it were a whole UTF-8 text with a byte order
/// mark). The line itself keeps it, as other JSON readers do, which the caller
/// checks on the line's bytes; only this comparison makes up for Qt's reading.
bool readBackAs(const QString& read, const QString& text)
{
    return read == text || (text.startsWith(QChar(0xFEFF)) && read == text.mid(1));
}

void checkFormatting(const QByteArray& datagram)
{
    const QByteArray clear = Scramble(datagram);
    const QString text = decodeText(clear);
    const auto message = wire::parse(text);

    const QByteArray line = formatLine(datagram);
    FUZZ_CHECK_SAYING(isUtf8(line), shown(line));
    const QString lineText = QString::fromUtf8(line);
    FUZZ_CHECK_SAYING(isOneVisibleLine(lineText), shown(lineText));
    const auto read = readLine(lineText);
    FUZZ_CHECK_SAYING(read.has_value(), shown(lineText));
    if (message) {
        FUZZ_CHECK(read->first == wire::name(message->kind));
        const QStringList names = wire::argumentNames(message->kind);
        FUZZ_CHECK(read->second.size() == names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            FUZZ_CHECK(read->second[i].first == names[i]);
            FUZZ_CHECK_SAYING(read->second[i].second == message->arguments[i], shown(lineText));
        }
    } else {
        FUZZ_CHECK(read->first == u"unknown");
        FUZZ_CHECK(read->second.size() == 1 && read->second[0].first == u"text");
        FUZZ_CHECK_SAYING(read->second[0].second == text, shown(lineText));
    }

    const QByteArray json = formatJsonLine(datagram);
    FUZZ_CHECK_SAYING(json == test::jsonLineByQt(datagram), shown(json));
    FUZZ_CHECK_SAYING(!json.contains('\n') && !json.contains('\r'), shown(json));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK_SAYING(error.error == QJsonParseError::NoError && document.isObject(), shown(json));
    const QJsonObject object = document.object();
    FUZZ_CHECK(object.value(u"hex").toString().toLatin1() == clear.toHex());
    FUZZ_CHECK(readBackAs(object.value(u"text").toString(), text));
    FUZZ_CHECK(json.contains("\"text\":" + QJsonDocument(QJsonObject{{QStringLiteral("t"), text}})
                                               .toJson(QJsonDocument::Compact)
                                               .sliced(5)
                                               .chopped(1)));
    FUZZ_CHECK(object.value(u"kind").toString() ==
               (message ? wire::name(message->kind) : QStringLiteral("unknown")));
    const QJsonObject fields = object.value(u"fields").toObject();
    if (message) {
        const QStringList names = wire::argumentNames(message->kind);
        FUZZ_CHECK(fields.size() == names.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            FUZZ_CHECK(readBackAs(fields.value(names[i]).toString(), message->arguments[i]));
    } else {
        FUZZ_CHECK(fields.isEmpty());
    }
}

void checkWho(const QByteArray& bytes)
{
    QList<WhoEntry> peers;
    for (const QByteArray& nick : splitAtNul(bytes))
        peers.append({decodeText(nick), nick.size() % 2 == 1});
    const QByteArray printed = formatWho(peers);
    FUZZ_CHECK(isUtf8(printed));
    QList<QByteArray> lines = printed.split('\n');
    FUZZ_CHECK(lines.takeLast().isEmpty()); // every line ends with a line feed
    FUZZ_CHECK(lines.size() == peers.size());
    for (qsizetype i = 0; i < peers.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        FUZZ_CHECK_SAYING(isOneVisibleLine(QStringView(line).left(line.lastIndexOf(u'\t'))),
                          shown(line));
        const qsizetype tab = line.lastIndexOf(u'\t');
        FUZZ_CHECK(tab >= 0);
        FUZZ_CHECK(line.mid(tab + 1) == (peers[i].away ? u"away" : u"online"));
        FUZZ_CHECK_SAYING(unescape(QStringView(line).left(tab)) == peers[i].nick, shown(line));
    }

    // Any UTF-16 text, lone surrogates included, reads back from its escaped form.
    QString any(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(any.data(), bytes.constData(), static_cast<std::size_t>(any.size()) * 2);
    const QString escaped = escapeText(any);
    FUZZ_CHECK_SAYING(isOneVisibleLine(escaped), shown(any));
    FUZZ_CHECK_SAYING(unescape(escaped) == any, shown(any));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkArguments(splitAtNul(rest));
        break;
    case 1:
        checkFormatting(rest);
        break;
    default:
        checkWho(rest);
    }
    return 0;
}
