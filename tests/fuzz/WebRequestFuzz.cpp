// SPDX-License-Identifier: GPL-3.0-or-later
//
// Requests to the web share, decided on a folder made here once: files, a
// subfolder, links that stay inside and links that lead out, a link loop, a
// pipe, and a secret file beside the folder. The input is lines: method,
// request target, Range header, "if-range" or not, and then any bytes as a
// file name.
//
// Properties:
// - a resolved path is relative, without ".", ".." or empty steps, and lies
//   inside the document folder; a target ending in "/" names the default
//   document;
// - only GET and HEAD read documents;
// - a file that is answered is a regular file whose real path lies inside the
//   real document folder (never the secret beside it), and the range sent lies
//   within it;
// - a name linked as the index page links it (percent-encoded) resolves to
//   that very name, in the folder and in a subfolder, with a query or without.

#include "FuzzCheck.h"

#include "web/RequestHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvex;
using namespace tolvex::web;
namespace fs = std::filesystem;
using tolvex::fuzz::shown;

namespace {

constexpr char Secret[] = "SECRET beside the share";

struct Fixture {
    QTemporaryDir base;
    QString share;

    Fixture()
    {
        FUZZ_CHECK(base.isValid());
        const QDir dir(base.path());
        FUZZ_CHECK(dir.mkpath(QStringLiteral("share/sub")) &&
                   dir.mkpath(QStringLiteral("outside")) && dir.mkpath(QStringLiteral("share2")));
        share = dir.filePath(QStringLiteral("share"));
        write(QStringLiteral("share/index.html"), "index");
        write(QStringLiteral("share/a.txt"), "a");
        write(QStringLiteral("share/with space.txt"), "space");
        write(QStringLiteral("share/\u00FCn\u00EF.txt"), "unicode");
        write(QStringLiteral("share/sub/index.html"), "sub index");
        write(QStringLiteral("share/sub/b.txt"), "b");
        write(QStringLiteral("outside/secret.txt"), Secret);
        write(QStringLiteral("share2/s.txt"), Secret);
        const std::string root = dir.path().toStdString();
        link("../outside/secret.txt", "share/link-out");
        link(root + "/outside/secret.txt", "share/link-abs-out");
        link("../outside", "share/dir-out");
        link("../share2/s.txt", "share/sibling"); // a name that starts like the folder's
        link("a.txt", "share/link-in");
        link(root + "/share/a.txt", "share/link-abs-in");
        link("..", "share/sub/up");
        link("loop", "share/loop");
        FUZZ_CHECK(::mkfifo((root + "/share/pipe").c_str(), 0600) == 0);
    }

    void write(const QString& name, const QByteArray& content) const
    {
        QFile file(QDir(base.path()).filePath(name));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }

    void link(const std::string& target, const char* name) const
    {
        fs::create_symlink(target, fs::path(base.path().toStdString()) / name);
    }
};

struct Input {
    QByteArray method, target, range;
    bool ifRange = false;
    QByteArray name;
};

Input readInput(const QByteArray& bytes)
{
    Input input;
    QByteArray* lines[] = {&input.method, &input.target, &input.range};
    qsizetype at = 0;
    const auto nextLine = [&]() -> std::optional<QByteArray> {
        if (at > bytes.size())
            return std::nullopt;
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        return line;
    };
    for (QByteArray* line : lines)
        *line = nextLine().value_or(QByteArray());
    input.ifRange = nextLine().value_or(QByteArray()) == "if-range";
    if (at < bytes.size())
        input.name = bytes.mid(at);
    return input;
}

void checkResolved(const fs::path& relative, std::string_view target,
                   std::string_view defaultDocument)
{
    const QString detail = shown(QByteArray(target.data(), static_cast<qsizetype>(target.size())));
    FUZZ_CHECK_SAYING(!relative.empty() && relative.is_relative() && !relative.has_root_path(),
                      detail);
    FUZZ_CHECK_SAYING(relative.native().find('\0') == std::string::npos, detail);
    for (const fs::path& step : relative)
        FUZZ_CHECK_SAYING(step != ".." && step != "." && !step.empty(), detail);
    const fs::path root = "/srv/share";
    FUZZ_CHECK_SAYING(liesInside((root / relative).lexically_normal(), root), detail);
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (!path.empty() && path.back() == '/')
        FUZZ_CHECK_SAYING(relative.filename() == fs::path(defaultDocument).filename(), detail);
}

void checkAnswer(const Answer& answer, const Request& request, const ServedFolder& folder)
{
    if (!isDocumentRequest(request.method)) {
        FUZZ_CHECK(answer.kind == Answer::Kind::MethodNotAllowed);
        return;
    }
    FUZZ_CHECK(answer.kind != Answer::Kind::MethodNotAllowed);
    if (answer.kind != Answer::Kind::File)
        return;
    const int fd = answer.file.descriptor();
    FUZZ_CHECK(fd >= 0);
    struct stat status {};
    FUZZ_CHECK(::fstat(fd, &status) == 0 && S_ISREG(status.st_mode));
    std::error_code error;
    const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    FUZZ_CHECK_SAYING(!error && liesInside(real, folder.realRoot()),
                      QString::fromStdString(real.native()));
    char head[sizeof Secret - 1] = {};
    const ssize_t count = ::pread(fd, head, sizeof head, 0);
    FUZZ_CHECK(count < 0 || std::string_view(head, static_cast<std::size_t>(count)) !=
                                std::string_view(Secret, sizeof Secret - 1));
    FUZZ_CHECK(answer.range.first <= answer.file.size() &&
               answer.range.length <= answer.file.size() - answer.range.first);
    if (answer.partial)
        FUZZ_CHECK(answer.range.length > 0);
}

/// The name, linked as the index page links it, leads back to the name.
void checkLinkRoundTrip(const QByteArray& nameBytes)
{
    const QString name = QString::fromUtf8(nameBytes);
    if (name.isEmpty() || name.toUtf8() != nameBytes || nameBytes.contains('/') ||
        nameBytes.contains('\0') || name == u"." || name == u"..")
        return;
    const QByteArray link = QUrl::toPercentEncoding(name);
    const std::string expected = nameBytes.toStdString();
    for (const QByteArray& target : {"/" + link, "/sub/" + link, "/" + link + "?x=1#top"}) {
        const auto resolved = resolveTarget(target.toStdString(), "index.html");
        const fs::path want =
            target.startsWith("/sub/") ? fs::path("sub") / expected : fs::path(expected);
        FUZZ_CHECK_SAYING(resolved && *resolved == want, shown(target));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Fixture fixture;
    const Input input =
        readInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::string target = input.target.toStdString();
    const std::string defaultDocument = "index.html";

    if (const auto relative = resolveTarget(target, defaultDocument))
        checkResolved(*relative, target, defaultDocument);

    const ServedFolder folder =
        ServedFolder::open(fixture.share, QString::fromStdString(defaultDocument));
    FUZZ_CHECK(folder.isOpen());
    const std::string method = input.method.toStdString();
    const std::string range = input.range.toStdString();
    const Request request{method, target, range, input.ifRange};
    const Answer answer = answerRequest(request, folder);
    checkAnswer(answer, request, folder);

    checkLinkRoundTrip(input.name);
    return 0;
}
