// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegularFile.h"

#include <QFileInfo>

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tolvex::settings_detail {

namespace {

/// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

/// Where an open descriptor really leads, symbolic links resolved.
QString realPathOf(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return {};
    return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
}

/// Whether a real path lies strictly inside a real folder.
bool liesInside(const QString& realPath, const QString& realFolder)
{
    const QString prefix = realFolder.endsWith(u'/') ? realFolder : realFolder + u'/';
    return realPath.size() > prefix.size() && realPath.startsWith(prefix);
}

} // namespace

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

std::optional<QString> writeTarget(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::nullopt;
    const QString realFolder = realPathOf(folder.get());
    if (realFolder.isEmpty())
        return std::nullopt;

    // The kernel itself refuses every step out of the folder, links included.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const Descriptor target(
        static_cast<int>(::syscall(SYS_openat2, folder.get(), name.constData(), &how, sizeof how)));
    if (target.get() >= 0) {
        const QString real = realPathOf(target.get());
        return real.isEmpty() ? std::nullopt : std::optional(real);
    }
    const int error = errno;
    struct stat status {};
    const bool exists =
        ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (error == ENOENT && !exists)
        return realFolder + u'/' + QFile::decodeName(name);
    if (error == ENOSYS && exists) {
        // A kernel without openat2: look where the name leads, then decide.
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && liesInside(real, realFolder))
            return real;
    }
    return std::nullopt;
}

bool writeInPlace(const QString& realPath, const QByteArray& bytes)
{
    Descriptor fd(::open(QFile::encodeName(realPath).constData(),
                         O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle))
        return false;
    fd.release();
    // Written over the old text first and cut to length after, so that a
    // file that cannot grow keeps at least its old length.
    return file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size());
}

} // namespace tolvex::settings_detail
