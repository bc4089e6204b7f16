// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a received datagram, taken the way every copy takes it:
// unscrambled, decoded (UTF-8, else Windows-1252), classified by its prefix and
// cut into its event's arguments.
//
// Properties:
// - unscrambling keeps the length and scrambling again gives the datagram back;
// - the text is the UTF-8 reading of the bytes when that gives them back whole,
//   otherwise one character per byte;
// - a text is classified exactly when the part up to its first "//" is a
//   kind's prefix in any letter case, and then has as many arguments as the
//   kind's event takes, each a piece of the body;
// - composing the arguments again, in the kind's layout, and sending that
//   gives the same message, wherever the layout can carry those arguments
//   (only a last field may hold its kind's separators).

#include "FuzzCheck.h"

#include "common/TextCodec.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace tolvex;
using tolvex::fuzz::shown;

namespace {

bool holdsAny(const QString& field, QStringView separators)
{
    for (QChar separator : separators) {
        if (field.contains(separator))
            return true;
    }
    return false;
}

void checkDecoding(const QByteArray& clear, const QString& text)
{
    if (encodeText(text) == clear)
        return;
    // Not read as UTF-8: then every byte is one character, and the bytes below
    // 0x80 and from 0xA0 on are their Latin-1 selves.
    FUZZ_CHECK_SAYING(text.size() == clear.size(), shown(clear));
    for (qsizetype i = 0; i < clear.size(); ++i) {
        const auto byte = static_cast<unsigned char>(clear[i]);
        if (byte < 0x80 || byte >= 0xA0)
            FUZZ_CHECK_SAYING(text[i].unicode() == byte, shown(clear));
    }
}

/// The clear text that carries these arguments in the kind's layout, or nothing
/// where the layout cannot carry them (a separator inside a field that is not
/// the last).
std::optional<QString> compose(wire::Kind kind, const QStringList& a)
{
    using wire::Kind;
    switch (kind) {
    case Kind::Probe:
    case Kind::SetAway:
    case Kind::Kill:
        return wire::prefix(kind) + a[0];
    case Kind::Quit:
        return wire::quitText(a[0]);
    case Kind::Join:
        // status first, Source second; Source ends at the first ":".
        if (holdsAny(a[1], u":"))
            return std::nullopt;
        if (a[0] == u"0" || a[0] == u"1")
            return wire::joinText(a[1], static_cast<std::uint8_t>(a[0].toUInt()));
        return wire::prefix(kind) + a[1] + u':' + a[0];
    case Kind::Nick:
        return holdsAny(a[0], u":") ? std::nullopt : std::optional(wire::nickText(a[0], a[1]));
    case Kind::Public:
        return holdsAny(a[0], u":") ? std::nullopt : std::optional(wire::publicText(a[0], a[1]));
    case Kind::AskWeb:
        return holdsAny(a[0], u":") ? std::nullopt : std::optional(wire::askWebText(a[0], a[1]));
    case Kind::PrivateMessage:
    case Kind::Away:
    case Kind::Error:
    case Kind::GetWeb: {
        if (holdsAny(a[0], u"+:") || holdsAny(a[1], u":"))
            return std::nullopt;
        switch (kind) {
        case Kind::PrivateMessage:
            return wire::privateMessageText(a[0], a[1], a[2]);
        case Kind::Away:
            return wire::awayText(a[0], a[1], a[2]);
        case Kind::Error:
            return wire::errorText(a[0], a[1], a[2]);
        default:
            return wire::webAddressText(a[0], a[1], a[2]);
        }
    }
    case Kind::FtpAddress:
        // user ":" password "@" address ":" port
        if (holdsAny(a[0], u":@") || holdsAny(a[1], u"@") || holdsAny(a[2], u":"))
            return std::nullopt;
        return wire::prefix(kind) + a[0] + u':' + a[1] + u'@' + a[2] + u':' + a[3];
    case Kind::SearchResult:
        // source "+" destination ":" ipaddr "@" filename ":" filesize
        if (holdsAny(a[0], u"+:@") || holdsAny(a[1], u":@") || holdsAny(a[2], u"@") ||
            holdsAny(a[4], u":"))
            return std::nullopt;
        return wire::prefix(kind) + a[0] + u'+' + a[1] + u':' + a[2] + u'@' + a[3] + u':' + a[4];
    }
    return std::nullopt;
}

void checkClassification(const QString& text, const std::optional<wire::Message>& message)
{
    const qsizetype slashes = text.indexOf(u"//");
    std::optional<wire::Kind> expected;
    if (slashes >= 0) {
        const QString head = asciiLower(text.left(slashes + 2));
        for (wire::Kind kind : wire::allKinds()) {
            if (head == wire::prefix(kind))
                expected = kind;
        }
    }
    FUZZ_CHECK_SAYING(message.has_value() == expected.has_value(), shown(text));
    if (!message)
        return;
    FUZZ_CHECK_SAYING(message->kind == *expected, shown(text));
    FUZZ_CHECK(message->arguments.size() == wire::argumentNames(message->kind).size());
    const QString body = text.mid(slashes + 2);
    for (const QString& argument : message->arguments)
        FUZZ_CHECK_SAYING(body.contains(argument), shown(text) + u' ' + shown(argument));
}

void checkRoundTrip(const wire::Message& message)
{
    const std::optional<QString> composed = compose(message.kind, message.arguments);
    if (!composed)
        return;
    const QByteArray datagram = wire::toDatagram(*composed);
    FUZZ_CHECK_SAYING(wire::fromDatagram(datagram) == *composed, shown(*composed));
    const std::optional<wire::Message> again = wire::parse(wire::fromDatagram(datagram));
    FUZZ_CHECK_SAYING(again && *again == message, shown(*composed));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QByteArray clear = Scramble(datagram);
    FUZZ_CHECK(clear.size() == datagram.size());
    FUZZ_CHECK(Scramble(clear) == datagram);

    const QString text = wire::fromDatagram(datagram);
    FUZZ_CHECK(text == decodeText(clear));
    checkDecoding(clear, text);

    const std::optional<wire::Message> message = wire::parse(text);
    checkClassification(text, message);
    if (message)
        checkRoundTrip(*message);
    return 0;
}
