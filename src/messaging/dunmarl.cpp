// SPDX-License-Identifier: GPL-3.0-or-later
#include "dunmarl.h"

#include <unistd.h>

#include <array>
#include <climits>

namespace tolvex {

QByteArray Scramble(const QByteArray& text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    const auto lengthTerm = static_cast<unsigned char>(text.size() & 0xFF);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto positionTerm = static_cast<unsigned char>((i + 1) & 0xFF);
        const auto byte = static_cast<unsigned char>(text[i]);
        result[i] =
            static_cast<char>(static_cast<unsigned char>(~byte) ^ positionTerm ^ lengthTerm);
    }
    return result;
}

QString GetLocalComputerName()
{
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0)
        return {};
    QString name = QString::fromLocal8Bit(buffer.data());
    // A NetBIOS-style name: the first label only, at most 15 characters.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    name.truncate(15);
    return name;
}

} // namespace tolvex
