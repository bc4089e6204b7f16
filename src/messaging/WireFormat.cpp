// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireFormat.h"

#include "common/NicknameCheck.h"
#include "common/TextCodec.h"
#include "dunmarl.h"

#include <array>

namespace tolvex::wire {

namespace {

// The longest nickname a copy may take still lets its join, status and all,
// fill no more than one datagram; a longer one would leave its user out of
// every peer list without a word.
static_assert(MaxNicknameBytes + qsizetype(sizeof("join://") - 1) + qsizetype(sizeof(":1") - 1) ==
              MaxDatagramSize);

// Builds and parses the clear texts that copies exchange, and turns them into datagrams and back.
// One table ties each kind to its prefix and argument names, and the lookups index by the numeric
// value of the kind. A received datagram goes through fromDatagram() and then parse(), which finds
// the kind by prefix and hands the body to the cutter for that layout. The cutters share 1-based
// position and slice helpers, so a missing separator yields empty or longer fields rather than a
// failure. The text builders must stay in step with the cutters.
struct KindInfo {
    Kind kind;
    const char16_t* prefix;
    std::array<const char*, 5> arguments;
};

// Rows must stand in the order of the enumeration, because info() uses the kind's value as the
// index. Argument names follow the order in which cut() returns the fields; unused places in a row
// are null pointers.
constexpr std::array<KindInfo, 14> Kinds{{
    {Kind::Probe, u"probe://", {"Source"}},
    {Kind::Join, u"join://", {"status", "Source"}},
    {Kind::Quit, u"quit://", {"Source"}},
    {Kind::Nick, u"nick://", {"OldNick", "NewNick"}},
    {Kind::Public, u"public://", {"Source", "PrivMessage"}},
    {Kind::PrivateMessage, u"privmsg://", {"Source", "Destination", "content"}},
    {Kind::Away, u"away://", {"Source", "destination", "Reason"}},
    {Kind::Error, u"error://", {"Source", "Destination", "content"}},
    {Kind::AskWeb, u"http://", {"Source", "Destination"}},
    {Kind::GetWeb, u"https://", {"source", "Destination", "address"}},
    {Kind::SetAway, u"saway://", {"Source"}},
    {Kind::Kill, u"kill://", {"Destination"}},
    {Kind::FtpAddress, u"ftp://", {"Username", "Passw", "IPaddr", "Port"}},
    {Kind::SearchResult,
     u"searchres://",
     {"source", "destination", "ipaddr", "filename", "filesize"}},
}};

constexpr std::array<Kind, 14> AllKinds{
    Kind::Probe,          Kind::Join, Kind::Quit,       Kind::Nick,         Kind::Public,
    Kind::PrivateMessage, Kind::Away, Kind::Error,      Kind::AskWeb,       Kind::GetWeb,
    Kind::SetAway,        Kind::Kill, Kind::FtpAddress, Kind::SearchResult,
};

const KindInfo& info(Kind kind)
{
    return Kinds[static_cast<std::size_t>(kind)];
}

// The cutting rules speak of 1-based positions: position(r, c) is that of the
// first c in r, 0 when there is none, and slice(r, a, b) is r[a..b] inclusive,
// clipped to r, empty when b < a, a start below 1 counting as 1.
qsizetype position(const QString& r, QChar c)
{
    return r.indexOf(c) + 1;
}

// The clamping is what lets the cutters skip checks for a missing separator: with c = 0, the range
// 1..c-1 is empty and c+1 starts at the first character.
QString slice(const QString& r, qsizetype a, qsizetype b)
{
    a = std::max<qsizetype>(a, 1);
    b = std::min<qsizetype>(b, r.size());
    if (b < a)
        return {};
    // mid() takes a 0-based start and a length, so positions 2..4 become mid(1, 3).
    return r.mid(a - 1, b - a + 1);
}

QString rest(const QString& r, qsizetype a)
{
    return slice(r, a, r.size());
}

// first = R[1..c-1], second = R[c+1..end]
QStringList cutAtColon(const QString& r)
{
    const qsizetype c = position(r, u':');
    return {slice(r, 1, c - 1), rest(r, c + 1)};
}

// first = R[1..p-1], second = R[p+1..c-1], third = R[c+1..end]
QStringList cutAddressed(const QString& r)
{
    // Both separators are searched from the start, independently of each other. "bob+amy:hi" gives
    // p = 4 and c = 8, so "bob", "amy" and "hi"; in "a:b+c" the colon comes first, which leaves
    // the middle field empty.
    const qsizetype p = position(r, u'+');
    const qsizetype c = position(r, u':');
    return {slice(r, 1, p - 1), slice(r, p + 1, c - 1), rest(r, c + 1)};
}

QStringList cutJoin(const QString& r)
{
    const qsizetype c = position(r, u':');
    if (c == 0)
        return {r, r}; // status and Source are both the whole body
    // The wire has the nickname first but the event takes the status first, so "bob:1" becomes
    // {"1", "bob"}.
    return {rest(r, c + 1), slice(r, 1, c - 1)};
}

QStringList cutFtp(const QString& r)
{
    // The "@" is cut first, so that each half can then be searched for its own colon. "u:p@h:21"
    // splits into "u:p" and "h:21", then into four fields. Without an "@" the user half is empty
    // and the whole body counts as host and port.
    const qsizetype a = position(r, u'@');
    const QString user = slice(r, 1, a - 1);
    const QString host = rest(r, a + 1);
    const qsizetype c1 = position(user, u':');
    const qsizetype c2 = position(host, u':');
    return {slice(user, 1, c1 - 1), rest(user, c1 + 1), slice(host, 1, c2 - 1), rest(host, c2 + 1)};
}

QStringList cutSearchResult(const QString& r)
{
    const qsizetype p = position(r, u'+');
    const qsizetype c = position(r, u':');
    qsizetype a = position(r, u'@');
    if (a <= c)
        a = c; // no "@" after the first ":": no address, the file name follows the ":"
    // For "bob+amy:ip@a:b.txt:42", c = 8, a = 11 and last = 19, so the file name is "a:b.txt" and
    // the size "42".
    qsizetype last = r.lastIndexOf(u':') + 1;
    if (last <= a)
        last = r.size() + 1; // no ":" after the "@": no size
    return {slice(r, 1, p - 1), slice(r, p + 1, c - 1), slice(r, c + 1, a - 1),
            slice(r, a + 1, last - 1), rest(r, last + 1)};
}

// Each case returns as many fields as the kind has names in the table, even when separators are
// missing, so arguments and names can be paired by index.
QStringList cut(Kind kind, const QString& r)
{
    switch (kind) {
    case Kind::Probe:
    case Kind::Quit:
    case Kind::SetAway:
    case Kind::Kill:
        return {r};
    case Kind::Nick:
    case Kind::Public:
    case Kind::AskWeb:
        return cutAtColon(r);
    case Kind::Join:
        return cutJoin(r);
    case Kind::PrivateMessage:
    case Kind::Away:
    case Kind::Error:
    case Kind::GetWeb:
        return cutAddressed(r);
    case Kind::FtpAddress:
        return cutFtp(r);
    case Kind::SearchResult:
        return cutSearchResult(r);
    }
    return {};
}

} // namespace

std::span<const Kind> allKinds()
{
    return AllKinds;
}

QString prefix(Kind kind)
{
    return QString::fromUtf16(info(kind).prefix);
}

QString name(Kind kind)
{
    // Asked for every line tolvex-cli prints: made once.
    static const std::array<QString, Kinds.size()> names = [] {
        std::array<QString, Kinds.size()> made;
        for (const KindInfo& candidate : Kinds) {
            QString text = QString::fromUtf16(candidate.prefix);
            text.chop(3);
            // Filed under the kind's own value, so this list does not depend on the row order.
            made[static_cast<std::size_t>(candidate.kind)] = text;
        }
        return made;
    }();
    return names[static_cast<std::size_t>(kind)];
}

QStringList argumentNames(Kind kind)
{
    static const std::array<QStringList, Kinds.size()> lists = [] {
        std::array<QStringList, Kinds.size()> made;
        for (const KindInfo& candidate : Kinds) {
            QStringList& names = made[static_cast<std::size_t>(candidate.kind)];
            for (const char* argument : candidate.arguments) {
                // Rows with fewer than five names are padded with null pointers, which must not
                // reach fromLatin1() as names.
                if (argument)
                    names << QString::fromLatin1(argument);
            }
        }
        return made;
    }();
    return lists[static_cast<std::size_t>(kind)];
}

std::optional<Message> parse(const QString& clearText)
{
    const qsizetype slashes = clearText.indexOf(u"//");
    if (slashes < 0)
        return std::nullopt; // the prefix is then a single character, which is no kind
    const QString kindPrefix = asciiLower(clearText.left(slashes + 2));
    for (const KindInfo& candidate : Kinds) {
        if (kindPrefix == QStringView(candidate.prefix))
            return Message{candidate.kind, cut(candidate.kind, clearText.mid(slashes + 2))};
    }
    return std::nullopt;
}

QByteArray toDatagram(const QString& clearText)
{
    // Encoding has to come first, because the scrambling depends on the number of bytes, not of
    // characters.
    return Scramble(encodeText(clearText));
}

QString fromDatagram(const QByteArray& datagram)
{
    return decodeText(Scramble(datagram));
}

QString probeText()
{
    return QStringLiteral("probe://");
}

QString joinText(const QString& nick, std::uint8_t status)
{
    // The status is promoted to int here, so 1 is written as the digit "1" and not as a character
    // with that code.
    return QStringLiteral("join://") + nick + u':' + QString::number(status);
}

QString quitText(const QString& nick)
{
    return QStringLiteral("quit://") + nick;
}

QString nickText(const QString& oldNick, const QString& newNick)
{
    // The cut is at the first colon: an old nickname "a:b" with the new one "c" would be read back
    // as "a" and "b:c".
    return QStringLiteral("nick://") + oldNick + u':' + newNick;
}

QString publicText(const QString& nick, const QString& text)
{
    return QStringLiteral("public://") + nick + u':' + text;
}

QString privateMessageText(const QString& nick, const QString& addressee, const QString& text)
{
    // The text may hold "+" and ":" freely, since the separators before it are found first, but
    // the nickname and addressee may not.
    return QStringLiteral("privmsg://") + nick + u'+' + addressee + u':' + text;
}

QString awayText(const QString& nick, const QString& addressee, const QString& reason)
{
    return QStringLiteral("away://") + nick + u'+' + addressee + u':' + reason;
}

QString errorText(const QString& nick, const QString& addressee, const QString& text)
{
    return QStringLiteral("error://") + nick + u'+' + addressee + u':' + text;
}

QString askWebText(const QString& nick, const QString& addressee)
{
    // The addressee follows a colon here, not a "+", because parse() cuts this kind into two
    // fields at the colon.
    return QStringLiteral("http://") + nick + u':' + addressee;
}

QString webAddressText(const QString& nick, const QString& addressee, const QString& address)
{
    return QStringLiteral("https://") + nick + u'+' + addressee + u':' + address;
}

} // namespace tolvex::wire
