// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file-share rules of the web server: which file a request names, whether
// it may be served, and what the answer is. No socket in sight: the engine
// (THttpServer) only carries the decision out.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::web {

/// A file opened for sending: owns its descriptor until released.
class OpenedFile {
public:
    OpenedFile() = default;
    OpenedFile(int descriptor, std::uint64_t size) : m_fd(descriptor), m_size(size) {}
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    /// Hands the descriptor over to the caller, who closes it from then on.
    int release();

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

/// The document folder as one connection sees it, fixed when the connection is
/// accepted: a later change of the folder does not reach it.
class ServedFolder {
public:
    /// Opens the folder; when it does not exist or cannot be opened, the
    /// result serves nothing (every request is answered as not found).
    static ServedFolder open(const QString& documentFolder, const QString& defaultDocument);

    ServedFolder() = default;
    ServedFolder(ServedFolder&& other) noexcept;
    ServedFolder& operator=(ServedFolder&& other) noexcept;
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;
    ~ServedFolder();

    bool isOpen() const { return m_dirFd >= 0; }
    /// The folder's real path: symbolic links resolved, no "." or "..".
    const std::filesystem::path& realRoot() const { return m_realRoot; }
    const std::string& defaultDocument() const { return m_defaultDocument; }

    /// Opens a regular file whose real path lies inside the folder; nothing
    /// for anything else (missing, a folder, a device, a link leading out).
    /// What is checked is the opened descriptor itself, so a link swapped
    /// between the check and the sending cannot lead out.
    std::optional<OpenedFile> openFile(const std::filesystem::path& relative) const;

private:
    int m_dirFd = -1;
    std::filesystem::path m_realRoot;
    std::string m_defaultDocument;
};

/// Whether a real (canonical) path lies strictly inside a real folder.
bool liesInside(const std::filesystem::path& realPath, const std::filesystem::path& realRoot);

/// The file a request target names, relative to the document folder, or
/// nothing when the request must be answered as not found. The target is
/// taken as the client sent it: every percent escape is decoded here, once.
/// Refused: anything but an absolute path, a ".." segment, an encoded slash,
/// a NUL, a malformed escape, bytes that are not UTF-8. A path ending in "/"
/// names the default document of that folder.
std::optional<std::filesystem::path> resolveTarget(std::string_view target,
                                                   std::string_view defaultDocument);

/// A byte range of a file: the first byte and the number of bytes.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

/// What a Range header asks of a file of the given size.
struct RangeRequest {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    ByteRange range;
};

/// Reads one "bytes=first-last", "bytes=first-" or "bytes=-suffix" range.
/// Anything else (several ranges, another unit, malformed text) asks for the
/// whole file, as a server may always answer so.
RangeRequest parseRange(std::string_view header, std::uint64_t size);

/// The content type of a file by its name, from the shared MIME database.
/// Safe to call from any thread.
QByteArray contentTypeFor(const std::filesystem::path& fileName);

/// One request as the rules need it.
struct Request {
    std::string_view method;
    std::string_view target; // as sent, percent escapes and query included
    std::string_view range;  // the Range header, empty when absent
    bool hasIfRange = false; // an If-Range header was sent
};

/// The decided answer.
struct Answer {
    enum class Kind { File, NotFound, MethodNotAllowed, RangeNotSatisfiable };
    Kind kind = Kind::NotFound;
    OpenedFile file;      // Kind::File only
    ByteRange range;      // what to send of it
    bool partial = false; // the range is a part (206), not the whole file
    QByteArray contentType;
};

/// Whether a method reads a document: these are answered from the folder and
/// logged as downloads.
bool isDocumentRequest(std::string_view method);

/// Decides the answer to one request on one connection's folder.
Answer answerRequest(const Request& request, const ServedFolder& folder);

} // namespace tolvex::web
