// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex::settings_detail {

OpenResult openRegularFile(QFile& file, const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty())
        return OpenResult::Unreadable;
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Unreadable;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return OpenResult::Unreadable;
    }
    return OpenResult::Opened;
}

} // namespace tolvex::settings_detail
