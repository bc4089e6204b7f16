// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComputerName.h"

#include <unistd.h>

#include <array>
#include <climits>

namespace tolvex {

QString computerNameFromHostName(const QByteArray& hostName)
{
    QByteArray name = hostName;
    // "bob.lan" becomes "bob"; a leading dot leaves an empty name.
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    return QString::fromLocal8Bit(name).left(MaxComputerNameLength);
}

QString localComputerName()
{
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    // The zeroed last byte is held back, so even a truncated name ends in a null.
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0)
        return {};
    return computerNameFromHostName(QByteArray(buffer.data()));
}

} // namespace tolvex
