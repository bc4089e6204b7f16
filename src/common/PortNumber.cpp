// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortNumber.h"

#include <algorithm>

namespace tolvex {

std::optional<quint16> parsePortNumber(const QString& text)
{
    // At most five digits, so the number is read without overflow; leading
    // zeros make no other port.
    if (text.isEmpty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const uint number = text.toUInt();
    if (number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<quint16>(number);
}

QString notAPortNumberText(const QString& shownText)
{
    return QStringLiteral("%1 is not a port number (a whole number from 1 to 65535, such as 8080)")
        .arg(shownText);
}

} // namespace tolvex
