// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempFiles.h"

#include "web/HttpServer.h"
#include "web/RequestHandler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using namespace tolvex;
using web::Answer;

namespace {

/// A share folder beside a folder that must never be served from it:
///   share/ index.html, a.txt, "a b.txt", a+b.txt, 100%.txt, été.txt, 日本.txt,
///          sub/index.html, sub/in.txt, links of every kind, a pipe, ..\x
///   outside/ secret
class ShareFixture : public testing::Test {
protected:
    // Builds the whole tree before each test. A fatal failure here, even inside put() or link(),
    // makes GoogleTest skip the test body, so no test runs on half a tree.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("share/sub")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("outside/dir")));
        put(QStringLiteral("outside/secret"), "secret");
        // The content of each file is its own path below the share, so the bytes that come back
        // tell which file was really opened. "..\x" is one ordinary file name here, because a
        // backslash separates nothing on this system.
        for (const char* name : {"index.html", "a.txt", "a b.txt", "a+b.txt", "100%.txt", "été.txt",
                                 "日本.txt", "sub/index.html", "sub/in.txt", "..\\x", ".hidden"})
            put(QStringLiteral("share/") + QString::fromUtf8(name), name);
        link(m_root.filePath(QStringLiteral("outside/secret")), QStringLiteral("out-absolute"));
        // A relative target is resolved from the folder that holds the link, here share/, so
        // "../outside" leads to the neighbouring folder.
        link(QStringLiteral("../outside/secret"), QStringLiteral("out-relative"));
        link(m_root.filePath(QStringLiteral("outside/dir")), QStringLiteral("out-dir"));
        link(share(QStringLiteral("a.txt")), QStringLiteral("in-absolute"));
        // This link leaves the share and comes back into it. It must be judged by where it ends,
        // not by the ".." in its target.
        link(QStringLiteral("../share/a.txt"), QStringLiteral("in-round-trip"));
        link(QStringLiteral("sub/in.txt"), QStringLiteral("in-relative"));
        link(QStringLiteral("missing"), QStringLiteral("dangling"));
        // The link points to itself, so following it never arrives at a file.
        link(QStringLiteral("loop"), QStringLiteral("loop"));
        // A pipe that nobody writes to: a plain blocking open for reading would wait forever,
        // which the time limit in the test of refused targets would show.
        ASSERT_EQ(::mkfifo(QFile::encodeName(share(QStringLiteral("pipe"))).constData(), 0600), 0);
    }

    // Without a name this gives the share folder itself, with a slash at the end.
    QString share(const QString& name = QString()) const
    {
        return m_root.filePath(QStringLiteral("share/") + name);
    }
    void put(const QString& relative, const char* bytes) const
    {
        ASSERT_TRUE(test::writeFileBytes(m_root.filePath(relative), bytes))
            << relative.toStdString();
    }
    // The arguments are in the order of symlink(): first what the link points to, then its name
    // within the share. The target is stored as given and need not exist, which "dangling" relies
    // on.
    void link(const QString& target, const QString& name) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(share(name)).constData()),
                  0);
    }

    // Opens the folder anew for each request. The folder object is gone when this returns, yet
    // contentOf() still reads from the answer, so an Answer must keep its file open by itself. The
    // last field of the request says whether the range is tied to a version of the file.
    Answer get(const std::string& target, const char* method = "GET",
               const std::string& range = std::string()) const
    {
        const web::ServedFolder folder =
            web::ServedFolder::open(share(), QStringLiteral("index.html"));
        return web::answerRequest({method, target, range, false}, folder);
    }

    // Reads just the bytes the answer promises: for "bytes=2-4" that is three bytes from offset 2.
    // pread() takes the offset as an argument and leaves the file position alone. An error or a
    // short read yields a text that none of the expected contents equals.
    static std::string contentOf(const Answer& answer)
    {
        std::string bytes(answer.range.length, '\0');
        const ssize_t read = ::pread(answer.file.descriptor(), bytes.data(), bytes.size(),
                                     static_cast<off_t>(answer.range.first));
        return read == static_cast<ssize_t>(bytes.size()) ? bytes : std::string("(unreadable)");
    }

    // Each test gets a fresh directory, which is deleted with all it holds when the fixture is
    // destroyed.
    QTemporaryDir m_root;
};

struct Served {
    const char* target;
    const char* content; // the file's content: its own name, as put there
};

} // namespace

TEST_F(ShareFixture, LegalNamesAreServed)
{
    // Targets are decoded once, and a plus sign stays a plus sign: "/a+b.txt" and "/a%2Bb.txt"
    // both mean a+b.txt, while a space is written as "%20" or as itself. Empty and "." segments
    // drop out, and what follows "?" is not part of the name.
    const Served cases[] = {
        {"/", "index.html"},
        {"/a.txt", "a.txt"},
        {"/a%20b.txt", "a b.txt"},
        {"/a b.txt", "a b.txt"},
        {"/a+b.txt", "a+b.txt"},
        {"/a%2Bb.txt", "a+b.txt"},
        {"/100%25.txt", "100%.txt"},
        {"/%C3%A9t%C3%A9.txt", "été.txt"},
        {"/%c3%a9t%c3%a9.txt", "été.txt"},
        {"/%E6%97%A5%E6%9C%AC.txt", "日本.txt"},
        {"/%61.txt", "a.txt"},
        {"/.hidden", ".hidden"},
        {"/sub/", "sub/index.html"},
        {"/sub/in.txt", "sub/in.txt"},
        {"//a.txt", "a.txt"},
        {"/./a.txt", "a.txt"},
        {"/sub//in.txt", "sub/in.txt"},
        {"/a.txt?download=1#top", "a.txt"},
        {"/..%5cx", "..\\x"}, // a plain name on this system, inside the folder
        {"/in-absolute", "a.txt"},
        {"/in-round-trip", "a.txt"},
        {"/in-relative", "sub/in.txt"},
    };
    for (const Served& c : cases) {
        const Answer answer = get(c.target);
        // Fatal, because contentOf() needs an open file, which only an answer of kind File is
        // known to carry here.
        ASSERT_EQ(answer.kind, Answer::Kind::File) << c.target;
        EXPECT_EQ(contentOf(answer), c.content) << c.target;
        EXPECT_FALSE(answer.partial) << c.target;
    }
}

TEST_F(ShareFixture, EverythingOutsideTheFolderOrNotAFileIsNotFound)
{
    // The refused targets share one answer, NotFound, so a client cannot tell a forbidden path
    // from a missing one. Note "/sub" among them: without the final slash it names a folder, while
    // "/sub/" asks for the default document in it.
    const char* refused[] = {
        // leaving the folder, plainly or encoded
        "/../outside/secret",
        "/sub/../../outside/secret",
        "/%2e%2e/outside/secret",
        "/%2E%2E/outside/secret",
        "/.%2e/outside/secret",
        "/%2e./outside/secret",
        "/..%2foutside%2fsecret",
        "/..%2Foutside/secret",
        "/%2f..%2foutside/secret",
        "/..%5c..%5coutside%5csecret",
        "/..\\outside\\secret",
        "/%c0%ae%c0%ae/outside/secret", // an overlong "."
        "/%e0%80%ae%e0%80%ae/outside/secret",
        "/%252e%252e/outside/secret", // decoded once only
        // links that lead out, to nothing, or round in circles
        "/out-absolute",
        "/out-relative",
        "/out-dir/",
        "/dangling",
        "/loop",
        // not a request path
        "",
        "a.txt",
        "*",
        "http://localhost/a.txt",
        // malformed
        "/a.txt%00.html",
        "/%00",
        "/a%zz.txt",
        "/a.txt%",
        "/a.txt%2",
        "/%ff.txt",
        // not a regular file
        "/sub",
        "/pipe",
        "/missing.txt",
        "/sub/missing/",
    };
    for (const char* target : refused) {
        // Started anew for each target, so a slow answer is charged to the target that caused it.
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(get(target).kind, Answer::Kind::NotFound) << target;
        // A pipe must not make the server wait for a writer.
        EXPECT_LT(timer.elapsed(), 2000) << target;
    }
}

TEST_F(ShareFixture, AFolderThatDoesNotExistServesNothing)
{
    // An empty name, a missing folder and a regular file: none of them can be opened as a folder.
    // Answering a request from such an object must still work and give NotFound.
    for (const QString& folder :
         {QString(), share(QStringLiteral("missing")), share(QStringLiteral("a.txt"))}) {
        const web::ServedFolder served = web::ServedFolder::open(folder, QStringLiteral("a.txt"));
        EXPECT_FALSE(served.isOpen());
        EXPECT_EQ(web::answerRequest({"GET", "/", "", false}, served).kind, Answer::Kind::NotFound);
    }
}

TEST_F(ShareFixture, TheFolderIsTheOneOpenedEvenWhenItsNameChanges)
{
    // The folder is opened before the rename, and the order matters: the test then puts a new
    // share/ with another a.txt at the old path. A lookup by path would return "replaced"; the
    // expected "a.txt" shows that the opened folder itself is used.
    const web::ServedFolder folder = web::ServedFolder::open(share(), QStringLiteral("index.html"));
    QDir root(m_root.path());
    ASSERT_TRUE(root.rename(QStringLiteral("share"), QStringLiteral("moved")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("share")));
    put(QStringLiteral("share/a.txt"), "replaced");
    const Answer answer = web::answerRequest({"GET", "/a.txt", "", false}, folder);
    ASSERT_EQ(answer.kind, Answer::Kind::File);
    EXPECT_EQ(contentOf(answer), "a.txt");
}

TEST_F(ShareFixture, TheDefaultDocumentFollowsTheSameRules)
{
    // The default document is looked up in the folder the request names: "in.txt" with "/sub/"
    // gives sub/in.txt. An empty name means there is none, and a name that leads out of the share
    // is refused just as in a request.
    struct Case {
        const char* defaultDocument;
        const char* target;
        Answer::Kind kind;
    };
    const Case cases[] = {
        {"a.txt", "/", Answer::Kind::File},
        {"in.txt", "/sub/", Answer::Kind::File},
        {"", "/", Answer::Kind::NotFound},
        {"../outside/secret", "/", Answer::Kind::NotFound},
        {"/etc/passwd", "/", Answer::Kind::NotFound},
    };
    for (const Case& c : cases) {
        const web::ServedFolder folder =
            web::ServedFolder::open(share(), QString::fromUtf8(c.defaultDocument));
        EXPECT_EQ(web::answerRequest({"GET", c.target, "", false}, folder).kind, c.kind)
            << c.defaultDocument << " " << c.target;
    }
}

TEST_F(ShareFixture, OnlyGetAndHeadReadDocuments)
{
    // HEAD is answered like GET at this level, with the file included.
    EXPECT_EQ(get("/a.txt", "HEAD").kind, Answer::Kind::File);
    // The target exists, so only the method can be the reason for the refusal. HTTP method names
    // are case-sensitive, which is why "get" is in the list.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "get"})
        EXPECT_EQ(get("/a.txt", method).kind, Answer::Kind::MethodNotAllowed) << method;
}

TEST_F(ShareFixture, ContentTypesComeFromTheMimeDatabaseByName)
{
    // The contents contradict the names on purpose. A type guessed from the bytes would make
    // "noextension" HTML, and "picture.png" would not be an image.
    put(QStringLiteral("share/picture.png"), "not really a picture");
    put(QStringLiteral("share/noextension"), "<html>");
    struct Case {
        const char* target;
        const char* type;
    };
    // For "/" the type must come from index.html, the document actually served, since the target
    // itself has no extension.
    for (const Case& c :
         {Case{"/", "text/html"}, Case{"/a.txt", "text/plain"}, Case{"/picture.png", "image/png"},
          Case{"/noextension", "application/octet-stream"}}) {
        EXPECT_EQ(get(c.target).contentType, QByteArray(c.type)) << c.target;
    }
}

TEST(ContentType, IsTheSameFromEveryThread)
{
    const QByteArray expected = web::contentTypeFor("page.html");
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so no lock is needed, and the check is made
    // after all threads have been joined.
    std::vector<int> wrong(4, 0);
    // t is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference and outlives them, thanks to the join below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The 2000 calls go through 50 different names, 40 times each, so the threads ask for
            // both new and repeated names at the same time.
            for (int i = 0; i < 2000; ++i)
                if (web::contentTypeFor("page" + std::to_string(i % 50) + ".html") != expected)
                    ++wrong[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(ShareFixture, RangesSendPartsOfTheFile)
{
    // Ten bytes, each equal to its own offset, so the expected content shows directly which
    // positions were sent.
    put(QStringLiteral("share/digits"), "0123456789");
    struct Case {
        const char* range;
        Answer::Kind kind;
        bool partial;
        const char* content;
    };
    // The end of a range is inclusive and is cut to the file: "8-100" gives bytes 8 and 9. "-3"
    // means the last three bytes, and "-30" the whole file, still marked as partial. A start at
    // 10, the size of the file, leaves nothing to send. A number too large for 64 bits is treated
    // as malformed and must not wrap round to a valid offset.
    const Case cases[] = {
        {"bytes=2-4", Answer::Kind::File, true, "234"},
        {"bytes=7-", Answer::Kind::File, true, "789"},
        {"bytes=-3", Answer::Kind::File, true, "789"},
        {"bytes=-30", Answer::Kind::File, true, "0123456789"},
        {"bytes=8-100", Answer::Kind::File, true, "89"},
        {"Bytes=0-0", Answer::Kind::File, true, "0"},
        {"bytes=10-", Answer::Kind::RangeNotSatisfiable, false, ""},
        {"bytes=-0", Answer::Kind::RangeNotSatisfiable, false, ""},
        // what a server may always answer with the whole file
        {"bytes=4-2", Answer::Kind::File, false, "0123456789"},
        {"bytes=0-1,4-5", Answer::Kind::File, false, "0123456789"},
        {"items=0-1", Answer::Kind::File, false, "0123456789"},
        {"bytes=x-1", Answer::Kind::File, false, "0123456789"},
        {"bytes=1", Answer::Kind::File, false, "0123456789"},
        {"bytes=99999999999999999999-", Answer::Kind::File, false, "0123456789"},
    };
    for (const Case& c : cases) {
        const Answer answer = get("/digits", "GET", c.range);
        ASSERT_EQ(answer.kind, c.kind) << c.range;
        EXPECT_EQ(answer.partial, c.partial) << c.range;
        // The content is compared only for answers that carry a file; an unsatisfiable range has
        // none to read.
        if (c.kind == Answer::Kind::File) {
            EXPECT_EQ(contentOf(answer), c.content) << c.range;
        }
    }
    // A range that names a version we cannot check gets the whole file.
    const web::ServedFolder folder = web::ServedFolder::open(share(), QString());
    // The same range as the first case above, which gave "234". Only the last field differs, and
    // it alone turns the answer into the whole file.
    const Answer guarded = web::answerRequest({"GET", "/digits", "bytes=2-4", true}, folder);
    EXPECT_FALSE(guarded.partial);
    EXPECT_EQ(contentOf(guarded), "0123456789");
}

TEST(ListenError, SaysWhyInPlainWords)
{
    // Address and port are text, as the user typed them, so that the message can quote even a port
    // that is no number.
    struct Case {
        int error;
        const char* addr;
        const char* port;
        // Fragments the message has to contain, so its wording may change around them. They name
        // the setting at fault and, where another port would help, suggest 8080.
        QStringList mustSay;
    };
    // The error code decides which setting is blamed: EINVAL the port, EAFNOSUPPORT the form of
    // the address, EADDRNOTAVAIL an address this machine does not have. EMFILE stands for errors
    // without advice of their own, where the system's text must appear.
    const Case cases[] = {
        {EADDRINUSE, "0.0.0.0", "80", {"port 80", "already in use", "8080"}},
        {EACCES, "0.0.0.0", "80", {"port 80", "below 1024", "administrator rights", "8080"}},
        {EINVAL, "0.0.0.0", "eighty", {"\"eighty\" is not a port number", "8080"}},
        {EAFNOSUPPORT, "10.0.0.300", "80", {"\"10.0.0.300\" is not a valid IPv4 address"}},
        {EADDRNOTAVAIL, "10.9.9.9", "8080", {"address 10.9.9.9", "no such address"}},
        {EMFILE, "0.0.0.0", "8080", {"port 8080", "Too many open files"}},
    };
    for (const Case& c : cases) {
        const QString text =
            listenErrorText(c.error, QString::fromLatin1(c.addr), QString::fromLatin1(c.port));
        for (const QString& words : c.mustSay)
            EXPECT_TRUE(text.contains(words))
                << text.toStdString() << " lacks " << words.toStdString();
    }
}
