// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestHandler.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace tolvex::web {

namespace fs = std::filesystem;

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size)
{
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenedFile::release()
{
    return std::exchange(m_fd, -1);
}

namespace {

std::string descriptorLink(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

/// The real path of what an open descriptor refers to, empty when unknown.
fs::path realPathOf(int fd)
{
    std::error_code error;
    fs::path real = fs::read_symlink(descriptorLink(fd), error);
    return error ? fs::path() : real;
}

/// Keeps an open descriptor only when it is a regular file.
std::optional<OpenedFile> regularFileOnly(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return OpenedFile(fd, static_cast<std::uint64_t>(status.st_size));
}

// Flags for reading a served file: never the controlling terminal, and never
// waiting for a writer should a pipe stand where a file was expected.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

ServedFolder::ServedFolder(ServedFolder&& other) noexcept
    : m_dirFd(std::exchange(other.m_dirFd, -1)), m_realRoot(std::move(other.m_realRoot)),
      m_defaultDocument(std::move(other.m_defaultDocument))
{
}

ServedFolder& ServedFolder::operator=(ServedFolder&& other) noexcept
{
    if (this != &other) {
        if (m_dirFd >= 0)
            ::close(m_dirFd);
        m_dirFd = std::exchange(other.m_dirFd, -1);
        m_realRoot = std::move(other.m_realRoot);
        m_defaultDocument = std::move(other.m_defaultDocument);
    }
    return *this;
}

ServedFolder::~ServedFolder()
{
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

ServedFolder ServedFolder::open(const QString& documentFolder, const QString& defaultDocument)
{
    ServedFolder folder;
    folder.m_defaultDocument = defaultDocument.toStdString();
    if (documentFolder.isEmpty())
        return folder;
    const QByteArray path = QFile::encodeName(documentFolder);
    // The connection holds the folder itself, not its name: files are looked
    // up beneath this very folder however it is renamed or replaced later.
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folder;
    fs::path real = realPathOf(fd);
    if (real.empty()) {
        std::error_code error;
        real = fs::canonical(fs::path(path.toStdString()), error);
        if (error) {
            ::close(fd);
            return folder;
        }
    }
    folder.m_dirFd = fd;
    folder.m_realRoot = std::move(real);
    return folder;
}

bool liesInside(const fs::path& realPath, const fs::path& realRoot)
{
    if (realPath.empty() || realRoot.empty() || !realPath.is_absolute())
        return false;
    const fs::path relative = realPath.lexically_relative(realRoot);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::optional<OpenedFile> ServedFolder::openFile(const fs::path& relative) const
{
    if (m_dirFd < 0 || relative.empty() || relative.is_absolute())
        return std::nullopt;

    // The quick way: the kernel itself refuses every step out of the folder.
    open_how how{};
    how.flags = ReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd =
        static_cast<int>(::syscall(SYS_openat2, m_dirFd, relative.c_str(), &how, sizeof how));
    if (fd >= 0)
        return regularFileOnly(fd);
    // Anything but a link that stepped out (or a kernel without openat2) is a
    // plain "no such file".
    if (errno != EXDEV && errno != ELOOP && errno != ENOSYS && errno != EPERM)
        return std::nullopt;

    // A link that leaves the folder by its path may still end inside it (an
    // absolute link to a file of the share): follow it without opening
    // anything for reading, look where it really ends, and only then open.
    const int pathFd = ::openat(m_dirFd, relative.c_str(), O_PATH | O_CLOEXEC);
    if (pathFd < 0)
        return std::nullopt;
    struct stat status {};
    const bool servable = ::fstat(pathFd, &status) == 0 && S_ISREG(status.st_mode) &&
                          liesInside(realPathOf(pathFd), m_realRoot);
    const int readFd = servable ? ::open(descriptorLink(pathFd).c_str(), ReadFlags) : -1;
    ::close(pathFd);
    if (readFd < 0)
        return std::nullopt;
    return regularFileOnly(readFd);
}

namespace {

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

/// Every "%" starts a full escape, and none of them encodes a slash: a name
/// cannot hold one, so an encoded slash only ever serves to hide a path.
bool escapesAreSound(std::string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%')
            continue;
        if (i + 2 >= path.size() || !isHex(path[i + 1]) || !isHex(path[i + 2]))
            return false;
        if (path[i + 1] == '2' && (path[i + 2] == 'f' || path[i + 2] == 'F'))
            return false;
        i += 2;
    }
    return true;
}

bool isUtf8(const QByteArray& bytes)
{
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii)
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

std::optional<fs::path> resolveTarget(std::string_view target, std::string_view defaultDocument)
{
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path.front() != '/' || !escapesAreSound(path))
        return std::nullopt;
    const QByteArray sent =
        QByteArray::fromRawData(path.data(), static_cast<qsizetype>(path.size()));
    const QByteArray decoded =
        sent.contains('%') ? QByteArray::fromPercentEncoding(sent) : QByteArray(sent);
    if (decoded.contains('\0') || !isUtf8(decoded))
        return std::nullopt;

    std::string relativeText;
    relativeText.reserve(static_cast<std::size_t>(decoded.size()));
    for (qsizetype start = 0; start < decoded.size();) {
        qsizetype end = decoded.indexOf('/', start);
        if (end < 0)
            end = decoded.size();
        const std::string_view segment(decoded.constData() + start,
                                       static_cast<std::size_t>(end - start));
        start = end + 1;
        if (segment == "..")
            return std::nullopt;
        if (segment.empty() || segment == ".")
            continue;
        if (!relativeText.empty())
            relativeText += '/';
        relativeText += segment;
    }
    fs::path relative(std::move(relativeText));
    if (decoded.endsWith('/')) {
        if (defaultDocument.empty())
            return std::nullopt;
        // The default document is a name of our own, yet it meets the same
        // rules as any name a client sends.
        for (const fs::path& part : fs::path(defaultDocument))
            if (part == ".." || part.is_absolute() || part.has_root_path())
                return std::nullopt;
        relative /= defaultDocument;
    }
    if (relative.empty())
        return std::nullopt;
    return relative;
}

namespace {

std::optional<std::uint64_t> parseNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

RangeRequest parseRange(std::string_view header, std::uint64_t size)
{
    const RangeRequest whole;
    const RangeRequest unsatisfiable{RangeRequest::Kind::Unsatisfiable, {}};
    header = trimmed(header);
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size() || header.find(',') != std::string_view::npos)
        return whole;
    for (std::size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != unit[i])
            return whole;
    const std::string_view spec = trimmed(header.substr(unit.size()));
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos)
        return whole;
    const std::string_view firstText = trimmed(spec.substr(0, dash));
    const std::string_view lastText = trimmed(spec.substr(dash + 1));

    if (firstText.empty()) {
        const auto suffix = parseNumber(lastText);
        if (!suffix)
            return whole;
        if (*suffix == 0 || size == 0)
            return unsatisfiable;
        const std::uint64_t length = std::min(*suffix, size);
        return {RangeRequest::Kind::Part, {size - length, length}};
    }
    const auto first = parseNumber(firstText);
    if (!first)
        return whole;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const auto asked = parseNumber(lastText);
        if (!asked || *asked < *first)
            return whole;
        last = std::min(*asked, last);
    }
    if (*first >= size)
        return unsatisfiable;
    return {RangeRequest::Kind::Part, {*first, last - *first + 1}};
}

QByteArray contentTypeFor(const fs::path& fileName)
{
    // The database is safe to share between threads, behind one lock; each
    // serving thread keeps the answers it has looked up, so the lock is taken
    // once per name rather than once per request.
    thread_local std::unordered_map<std::string, QByteArray> known;
    const std::string& name = fileName.native();
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    if (known.size() >= 4096)
        known.clear();
    const QMimeDatabase database;
    const QByteArray type = database
                                .mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(name)),
                                                 QMimeDatabase::MatchExtension)
                                .name()
                                .toLatin1();
    known.emplace(name, type);
    return type;
}

bool isDocumentRequest(std::string_view method)
{
    return method == "GET" || method == "HEAD";
}

Answer answerRequest(const Request& request, const ServedFolder& folder)
{
    Answer answer;
    if (!isDocumentRequest(request.method)) {
        answer.kind = Answer::Kind::MethodNotAllowed;
        return answer;
    }
    const auto relative = resolveTarget(request.target, folder.defaultDocument());
    if (!relative)
        return answer;
    auto file = folder.openFile(*relative);
    if (!file)
        return answer;

    const std::uint64_t size = file->size();
    // An If-Range names a version of the file we cannot compare with (we send
    // no validators); the whole file is the answer that is always right.
    const RangeRequest range = request.range.empty() || request.hasIfRange
                                   ? RangeRequest{}
                                   : parseRange(request.range, size);
    switch (range.kind) {
    case RangeRequest::Kind::Whole:
        answer.range = {0, size};
        break;
    case RangeRequest::Kind::Part:
        answer.range = range.range;
        answer.partial = true;
        break;
    case RangeRequest::Kind::Unsatisfiable:
        answer.kind = Answer::Kind::RangeNotSatisfiable;
        answer.range = {0, size};
        return answer;
    }
    answer.kind = Answer::Kind::File;
    answer.contentType = contentTypeFor(relative->filename());
    answer.file = std::move(*file);
    return answer;
}

} // namespace tolvex::web
