// SPDX-License-Identifier: GPL-3.0-or-later
#include "dunmarl.h"

#include "common/ComputerName.h"

namespace tolvex {

// Masks datagram bytes with terms taken from their position and the text's length, and passes on
// the computer name from a shared helper.
QByteArray Scramble(const QByteArray& text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    const auto lengthTerm = static_cast<unsigned char>(text.size() & 0xFF);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto positionTerm = static_cast<unsigned char>((i + 1) & 0xFF);
        const auto byte = static_cast<unsigned char>(text[i]);
        // The complement equals an XOR with 0xFF and the length never changes, so a second pass
        // cancels all three terms.
        result[i] =
            static_cast<char>(static_cast<unsigned char>(~byte) ^ positionTerm ^ lengthTerm);
    }
    return result;
}

QString GetLocalComputerName()
{
    return localComputerName();
}

} // namespace tolvex
