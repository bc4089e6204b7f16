// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniRules.h"

namespace tolvex {

namespace {

// Returns -1 for a character that is no digit of the base. Only ASCII ranges are compared, so
// digits of other scripts are refused too.
int digitValue(QChar character, int base)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> readIntegerValue(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);

    // The sign comes off before the prefix: "-0x10" reads as -16, while "0x-10" fails at its "-".
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        base = 16;
        text = text.sliced(2);
    } else if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    }
    // A bare sign or prefix, such as "+" or "0x", ends here.
    if (text.isEmpty())
        return std::nullopt;

    // Hexadecimal is a 32-bit pattern; decimal must fit a signed 32-bit integer.
    const quint64 largest = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    quint64 magnitude = 0;
    for (QChar character : text) {
        const int digit = digitValue(character, base);
        if (digit < 0)
            return std::nullopt;
        // The old magnitude is at most 0xFFFFFFFF, so this step fits in 64 bits and the limit can
        // be checked afterwards.
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
        if (magnitude > largest)
            return std::nullopt;
    }
    auto bits = static_cast<quint32>(magnitude);
    // Negating unsigned avoids signed overflow: "-2147483648" keeps the pattern 0x80000000, the
    // smallest qint32.
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits);
}

} // namespace tolvex
