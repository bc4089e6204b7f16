// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FreePort.h"
#include "QtPrinters.h"
#include "TempFiles.h"

#include "core/WebServerLimits.h"
#include "web/HttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvex;

namespace {

/// Everything the server reported, in order, as "kind address"; and whether
/// each report came on the thread that owns the server.
struct EventLog {
    // Lines are added through the callbacks that attach() sets, so the order in the list is the
    // order in which the callbacks ran, not the order in which the requests were made.
    QStringList lines;
    bool allOnOwnerThread = true;

    // The callbacks keep a pointer to this log, so the log must stay in place and outlive the
    // server, or at least every callback the server may still run.
    void attach(THttpServer& server)
    {
        // The lambda is copied into each callback, but the copies share this one log through the
        // captured pointer.
        const auto record = [this](const QString& line) {
            lines << line;
            // The flag is and-ed, never set back: a single report on another thread leaves it
            // false for the rest of the test.
            allOnOwnerThread &= QThread::currentThread() == qApp->thread();
        };
        server.OnServerStarted = [record] { record(QStringLiteral("started")); };
        server.OnServerStopped = [record] { record(QStringLiteral("stopped")); };
        server.OnClientConnect = [record](QString a) { record(QStringLiteral("connect ") + a); };
        server.OnClientDisconnect = [record](QString a) {
            record(QStringLiteral("disconnect ") + a);
        };
        server.OnGetDocument = [record](QString a) { record(QStringLiteral("get ") + a); };
    }
};

/// A client that speaks HTTP/1.1 on one connection it keeps open, from a
/// loopback address of its choice.
class Connection {
public:
    bool open(std::uint16_t port, const char* from = "127.0.0.1")
    {
        m_socket.bind(QHostAddress(QString::fromLatin1(from)));
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The waitFor calls of a socket block without running the thread's event loop. Tests rely
        // on this: while a Connection works, nothing queued for the server's owner is delivered.
        return m_socket.waitForConnected(3000);
    }
    /// Sends one request and reads its answer: the status line and the body.
    std::pair<QByteArray, QByteArray> get(const QByteArray& target)
    {
        send("GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n");
        return readAnswer();
    }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(3000);
    }
    std::pair<QByteArray, QByteArray> readAnswer()
    {
        QByteArray received;
        qsizetype headEnd = -1;
        // The whole buffer is searched again after each read, so a blank line split over two reads
        // is still found. If nothing arrives for three seconds, the loop gives up and the caller
        // gets an empty pair, which equals no expected status line.
        while ((headEnd = received.indexOf("\r\n\r\n")) < 0 && m_socket.waitForReadyRead(3000))
            received += m_socket.readAll();
        if (headEnd < 0)
            return {};
        // Only this copy is put in lower case, so that the header is found however it is written;
        // the status line returned below keeps its case.
        const QByteArray head = received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // "content-length:" has 15 characters. With the header at 40 and its '\r' at 57, 57 - 40 -
        // 15 = 2 characters are taken, " 3", which trims to 3. Without the header the length is 0
        // and no more body is waited for.
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // Part of the body may have come in the same read as the head, so counting starts with
        // what follows the four characters of the blank line. Bytes beyond the length are not
        // split off, hence one request at a time.
        QByteArray body = received.mid(headEnd + 4);
        while (body.size() < length && m_socket.waitForReadyRead(3000))
            body += m_socket.readAll();
        return {received.left(received.indexOf("\r\n")), body};
    }
    /// Whether the server closed the connection within the time.
    bool closedByServer(int timeoutMs = 3000)
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        // With no event loop running, the socket notices the other side's closing inside
        // waitForReadyRead. Short waits of 50 ms let the state be checked often, and bytes still
        // arriving are read and thrown away so that they don't count as a sign of life.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            m_socket.waitForReadyRead(50);
            m_socket.readAll();
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                return true;
        }
        return false;
    }
    void close() { m_socket.disconnectFromHost(); }

private:
    QTcpSocket m_socket;
};

struct CurlAnswer {
    // Stays 0 when curl gave no answer in time, which matches no expected status.
    int status = 0;
    QByteArray headers; // lower case
    QByteArray body;
};

// Each test gets a fresh folder, log and server. The server is set up but not started, so a test
// can still change its limits, address or port before calling Start().
class HttpServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("one/sub")) && root.mkpath(QStringLiteral("two")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("outside")));
        put(QStringLiteral("one/index.html"), "<p>one</p>");
        // which.txt exists in both folders and holds its folder's name, so the body of an answer
        // tells which folder it was served from.
        put(QStringLiteral("one/which.txt"), "one");
        put(QStringLiteral("one/a b.txt"), "blank");
        put(QStringLiteral("one/picture.png"), "png");
        put(QStringLiteral("one/sub/in.txt"), "inside");
        put(QStringLiteral("two/which.txt"), "two");
        // A real file next to the served folder: if a path escaped from "one", the answer would be
        // 200 with this text, not a 404 that a missing file would give anyway.
        put(QStringLiteral("outside/secret"), "secret");
        m_server = std::make_unique<THttpServer>(webServerLimits());
        m_server->SetAddr(QStringLiteral("127.0.0.1"));
        m_server->SetPort(test::freeTcpPort());
        m_server->SetDocDir(folder(QStringLiteral("one")));
        m_log.attach(*m_server);
    }

    void put(const QString& relative, const QByteArray& bytes) const
    {
        // A failed ASSERT leaves just this function, which must return void for it. SetUp then
        // runs on, but GoogleTest skips the test body after a fatal failure there.
        ASSERT_TRUE(test::writeFileBytes(m_root.filePath(relative), bytes));
    }
    QString folder(const QString& name) const { return m_root.filePath(name); }
    std::uint16_t port() const { return m_server->listeningPort(); }

    /// Asks with curl, a client that is no part of this program.
    CurlAnswer curl(const QStringList& arguments, const QByteArray& target) const
    {
        // The file is shared by all calls within a test. Removing it first keeps an answer without
        // a body from being credited with the body of the one before.
        const QString bodyFile = m_root.filePath(QStringLiteral("curl-body"));
        QFile::remove(bodyFile);
        QProcess process;
        // --path-as-is keeps curl from resolving "/../" itself, so the server gets to see it. The
        // headers go to standard output and the body to a file, which keeps the two apart.
        process.start(
            QStringLiteral("curl"),
            QStringList{QStringLiteral("-s"), QStringLiteral("--path-as-is"), QStringLiteral("-D"),
                        QStringLiteral("-"), QStringLiteral("-o"), bodyFile}
                << arguments
                << QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(target));
        if (!process.waitForFinished(10000))
            return {};
        CurlAnswer answer;
        answer.headers = process.readAllStandardOutput().toLower();
        // "http/1.1 " takes nine characters, so in "http/1.1 200 ok" the three from index 9 are
        // "200". Text that is no number gives 0.
        answer.status = answer.headers.mid(9, 3).toInt();
        answer.body = test::fileBytes(bodyFile);
        return answer;
    }

    // Runs the event loop for the full time, whatever arrives. Tests use it to show that nothing
    // more is reported, which waiting for a condition could not show.
    void settleEvents() const
    {
        // Enough for the paced delivery to run more than once.
        QDeadlineTimer deadline(200);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    bool logEndsWith(const QString& line) const
    {
        // Only the newest line is compared, so this fits an event after which no other is
        // expected; a line added behind it would hide it.
        return test::waitUntil(
            [&] { return !m_log.lines.isEmpty() && m_log.lines.last() == line; });
    }

    // Members are destroyed in reverse order: first the server, then the log its callbacks point
    // to, then the folder it serves from. Keep the server last.
    QTemporaryDir m_root;
    EventLog m_log;
    std::unique_ptr<THttpServer> m_server;
};

bool haveCurl()
{
    return !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();
}

} // namespace

TEST_F(HttpServerTest, StartsWithTheGivenDefaults)
{
    // The fixture's own server already has another address, port and folder, so the defaults are
    // read from an untouched one.
    THttpServer fresh(webServerLimits());
    EXPECT_EQ(fresh.Port(), QStringLiteral("80"));
    EXPECT_EQ(fresh.Addr(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(fresh.DefaultDoc(), QStringLiteral("index.html"));
    EXPECT_FALSE(fresh.isListening());
}

TEST_F(HttpServerTest, AnswersAsABrowserExpects)
{
    if (!haveCurl())
        GTEST_SKIP() << "curl is not installed (scripts/setup installs it)";
    ASSERT_NO_THROW(m_server->Start());
    struct Case {
        QStringList arguments;
        QByteArray target;
        int status;
        QByteArray body;
        // Written in lower case, because curl() lowers the headers before they are compared.
        QList<QByteArray> headers;
    };
    // The paths that try to leave the folder come plain, with encoded dots and with encoded
    // slashes, and each must look like a missing file. For the ranges, which.txt holds the three
    // bytes "one": 1-2 gives "ne", while 5- starts past the end and gives 416 with the size alone.
    const Case cases[] = {
        {{}, "/", 200, "<p>one</p>", {"content-type: text/html"}},
        {{}, "/which.txt", 200, "one", {"content-type: text/plain", "content-length: 3"}},
        {{}, "/a%20b.txt", 200, "blank", {}},
        {{}, "/picture.png", 200, "png", {"content-type: image/png"}},
        {{}, "/sub/in.txt", 200, "inside", {}},
        {{}, "/missing.txt", 404, {}, {"content-type: text/html"}},
        {{}, "/../outside/secret", 404, {}, {}},
        {{}, "/%2e%2e/outside/secret", 404, {}, {}},
        {{}, "/sub%2f..%2f..%2foutside%2fsecret", 404, {}, {}},
        {{}, "/which.txt%00.png", 404, {}, {}},
        {{QStringLiteral("-I")}, "/which.txt", 200, {}, {"content-length: 3"}},
        {{QStringLiteral("-X"), QStringLiteral("POST")},
         "/which.txt",
         405,
         {},
         {"allow: get, head"}},
        {{QStringLiteral("-X"), QStringLiteral("DELETE")}, "/which.txt", 405, {}, {}},
        {{QStringLiteral("-r"), QStringLiteral("1-2")},
         "/which.txt",
         206,
         "ne",
         {"content-range: bytes 1-2/3", "accept-ranges: bytes"}},
        {{QStringLiteral("-r"), QStringLiteral("5-")},
         "/which.txt",
         416,
         {},
         {"content-range: bytes */3"}},
    };
    for (const Case& c : cases) {
        const CurlAnswer answer = curl(c.arguments, c.target);
        EXPECT_EQ(answer.status, c.status) << c.target.constData();
        // Error pages are checked for their meaning rather than their exact bytes, and the body of
        // a 405 is not compared at all. A 416 does reach the comparison below and must have an
        // empty body.
        if (c.status == 404) {
            EXPECT_TRUE(answer.body.contains("Not Found")) << c.target.constData();
        } else if (c.arguments.contains(QStringLiteral("-I"))) {
            // curl writes the head of a HEAD answer where a body would go.
            EXPECT_FALSE(answer.body.endsWith("one")) << c.target.constData();
        } else if (c.status != 405) {
            EXPECT_EQ(answer.body, c.body) << c.target.constData();
        }
        // A header may go on after the expected text: "content-type: text/html" also accepts a
        // charset behind it.
        for (const QByteArray& header : c.headers)
            EXPECT_TRUE(answer.headers.contains(header))
                << c.target.constData() << " lacks " << header.constData() << " in\n"
                << answer.headers.constData();
    }
}

TEST_F(HttpServerTest, AConnectionKeepsTheFolderItWasAcceptedWith)
{
    ASSERT_NO_THROW(m_server->Start());
    Connection before;
    ASSERT_TRUE(before.open(port()));
    // A successful connect shows only that the system took the connection. The answer proves that
    // the server itself accepted it while "one" was still its folder, before the change below.
    EXPECT_EQ(before.get("/which.txt").second, "one");

    m_server->SetDocDir(folder(QStringLiteral("two")));
    EXPECT_EQ(m_server->DocDir(), folder(QStringLiteral("two")));

    EXPECT_EQ(before.get("/which.txt").second, "one");
    Connection after;
    ASSERT_TRUE(after.open(port()));
    EXPECT_EQ(after.get("/which.txt").second, "two");
    // Asked once more after the newer connection was served from "two", to show that the folder
    // belongs to the connection and isn't shared by those open at the same time.
    EXPECT_EQ(before.get("/which.txt").second, "one");

    // Each kept its own connection all along.
    settleEvents();
    EXPECT_EQ(m_log.lines.count(QStringLiteral("connect 127.0.0.1")), 2);
}

TEST_F(HttpServerTest, ReportsEachEventOnTheOwnersThreadInOrder)
{
    ASSERT_NO_THROW(m_server->Start());
    // Nothing is raised while the owner is busy: events wait for its loop.
    EXPECT_TRUE(m_log.lines.isEmpty());
    {
        Connection client;
        ASSERT_TRUE(client.open(port(), "127.0.0.2"));
        EXPECT_EQ(client.get("/which.txt").first, "HTTP/1.1 200 OK");
        // A request for a missing file is reported as a "get" too, hence the two equal lines
        // expected below.
        EXPECT_EQ(client.get("/missing.txt").first, "HTTP/1.1 404 Not Found");
        client.close();
    }
    // The disconnect must be in the log before Stop() is called; otherwise the server could be
    // closing the connection itself, and the client's own leaving would not be tested.
    ASSERT_TRUE(logEndsWith(QStringLiteral("disconnect 127.0.0.2")));
    m_server->Stop();
    ASSERT_TRUE(logEndsWith(QStringLiteral("stopped")));
    EXPECT_EQ(m_log.lines, (QStringList{"started", "connect 127.0.0.2", "get 127.0.0.2",
                                        "get 127.0.0.2", "disconnect 127.0.0.2", "stopped"}));
    EXPECT_TRUE(m_log.allOnOwnerThread);
}

TEST_F(HttpServerTest, EachDisconnectNamesItsOwnClient)
{
    ASSERT_NO_THROW(m_server->Start());
    Connection first;
    Connection second;
    ASSERT_TRUE(first.open(port(), "127.0.0.2"));
    // Two lines are "started" and the first client's connect. Waiting for them before opening the
    // second client fixes the order of the two connects.
    ASSERT_TRUE(test::waitUntil([&] { return m_log.lines.size() == 2; }));
    ASSERT_TRUE(second.open(port(), "127.0.0.3"));
    ASSERT_TRUE(test::waitUntil([&] { return m_log.lines.size() == 3; }));
    first.close();
    ASSERT_TRUE(logEndsWith(QStringLiteral("disconnect 127.0.0.2")));
    EXPECT_EQ(m_log.lines, (QStringList{"started", "connect 127.0.0.2", "connect 127.0.0.3",
                                        "disconnect 127.0.0.2"}));
}

TEST_F(HttpServerTest, StopClosesOpenConnectionsAndTheListener)
{
    ASSERT_NO_THROW(m_server->Start());
    // Taken while the server listens, because the port is needed again after Stop() to show that
    // nobody answers there.
    const std::uint16_t listened = port();
    Connection kept;
    ASSERT_TRUE(kept.open(listened));
    EXPECT_EQ(kept.get("/which.txt").second, "one"); // kept alive after the answer

    m_server->Stop();
    EXPECT_FALSE(m_server->isListening());
    EXPECT_TRUE(kept.closedByServer());
    ASSERT_TRUE(logEndsWith(QStringLiteral("stopped")));
    // Stopping closes the kept connection, and its disconnect must be told before "stopped", so
    // that every connect has its counterpart by then.
    EXPECT_EQ(m_log.lines.mid(m_log.lines.size() - 2),
              (QStringList{"disconnect 127.0.0.1", "stopped"}));

    Connection late;
    EXPECT_FALSE(late.open(listened));
    // Stopping again changes nothing and reports nothing.
    const qsizetype reported = m_log.lines.size();
    m_server->Stop();
    settleEvents();
    EXPECT_EQ(m_log.lines.size(), reported);
}

TEST_F(HttpServerTest, StartsAgainOnTheSamePortRightAfterAStop)
{
    ASSERT_NO_THROW(m_server->Start());
    const QString listened = QString::number(port());
    {
        Connection client;
        ASSERT_TRUE(client.open(port()));
        EXPECT_EQ(client.get("/which.txt").second, "one");
        // Stop() comes while the client is still connected, so the server closes first. In TCP
        // that side's connection can linger in TIME_WAIT and block a plain bind to the same port,
        // which is the case the restart has to cope with.
        m_server->Stop();
    }
    m_server->SetPort(listened);
    ASSERT_NO_THROW(m_server->Start());
    Connection again;
    ASSERT_TRUE(again.open(port()));
    EXPECT_EQ(again.get("/which.txt").second, "one");
}

TEST_F(HttpServerTest, APortInUseIsRefusedInPlainWords)
{
    QTcpServer other;
    // Without a port given, the system chooses a free one, which this listener then holds for the
    // whole test.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    m_server->SetPort(QString::number(other.serverPort()));
    try {
        m_server->Start();
        FAIL() << "started on a port in use";
    } catch (const HttpServerError& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("already in use"))) << error.what();
        EXPECT_TRUE(error.text().contains(QString::number(other.serverPort()))) << error.what();
    }
    EXPECT_FALSE(m_server->isListening());
    settleEvents();
    // A start that failed must leave no trace in the log, neither "started" nor "stopped".
    EXPECT_TRUE(m_log.lines.isEmpty());
}

TEST_F(HttpServerTest, WhatCannotBeListenedOnIsRefusedInPlainWords)
{
    struct Case {
        const char* addr;
        const char* port;
        const char* says;
    };
    for (const Case& c : {Case{"127.0.0.1", "eighty", "is not a port number"},
                          Case{"127.0.0.1", "65536", "is not a port number"},
                          Case{"127.0.0.1", "", "is not a port number"},
                          Case{"127.0.0.1", "-1", "is not a port number"},
                          Case{"127.0.0.1", "0", "is not a port number"},
                          Case{"127.0.0.1", " 8080", "is not a port number"},
                          Case{"127.0.0.1", "+8080", "is not a port number"},
                          Case{"localhost", "8080", "is not a valid IPv4 address"},
                          Case{"127.0.0.256", "8080", "is not a valid IPv4 address"},
                          Case{"::1", "8080", "is not a valid IPv4 address"},
                          Case{"192.0.2.1", "8080", "has no such address"}}) {
        // The same server object goes through all the cases, so each refusal must also leave it
        // fit for the next attempt.
        m_server->SetAddr(QString::fromLatin1(c.addr));
        m_server->SetPort(QString::fromLatin1(c.port));
        try {
            m_server->Start();
            ADD_FAILURE() << c.addr << ":" << c.port << " started";
        } catch (const HttpServerError& error) {
            EXPECT_TRUE(error.text().contains(QString::fromLatin1(c.says))) << error.what();
        }
        EXPECT_FALSE(m_server->isListening());
    }
    settleEvents();
    EXPECT_TRUE(m_log.lines.isEmpty());
}

TEST_F(HttpServerTest, OverlongRequestsGetTheServersOwnRefusal)
{
    ASSERT_NO_THROW(m_server->Start());
    Connection longLine;
    ASSERT_TRUE(longLine.open(port()));
    longLine.send("GET /" + QByteArray(64 * 1024, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(longLine.readAnswer().first, "HTTP/1.1 414 URI Too Long");

    Connection longHeader;
    ASSERT_TRUE(longHeader.open(port()));
    // The request line is short here, so the 64 KiB header alone causes the refusal, and the
    // status differs from the one for a long address.
    longHeader.send("GET /which.txt HTTP/1.1\r\nHost: t\r\nX-Long: " + QByteArray(64 * 1024, 'b') +
                    "\r\n\r\n");
    EXPECT_EQ(longHeader.readAnswer().first, "HTTP/1.1 431 Request Header Fields Too Large");
}

TEST_F(HttpServerTest, IdleAndSurplusClientsAreLetGo)
{
    THttpServer::Limits limits = m_server->limits();
    limits.connectionTimeoutSeconds = 1;
    limits.connectionsPerClient = 2;
    m_server->setLimits(limits);
    ASSERT_NO_THROW(m_server->Start());

    Connection first;
    Connection second;
    Connection third;
    ASSERT_TRUE(first.open(port()));
    ASSERT_TRUE(second.open(port()));
    ASSERT_TRUE(third.open(port())); // the system accepts it; the server drops it
    // The wait is no longer than the idle time-out of one second, so the closing is put down to
    // the surplus and not to idleness.
    EXPECT_TRUE(third.closedByServer(1000));

    // Connections that send nothing are closed after the time-out.
    EXPECT_TRUE(first.closedByServer(5000));
    EXPECT_TRUE(second.closedByServer(5000));
}

TEST_F(HttpServerTest, DestroyingAServerReportsNothingMore)
{
    ASSERT_NO_THROW(m_server->Start());
    Connection client;
    ASSERT_TRUE(client.open(port()));
    EXPECT_EQ(client.get("/which.txt").second, "one");
    // Delivers what is still queued before the snapshot is taken; otherwise those lines could not
    // be told from reports made by the destruction.
    settleEvents();
    const QStringList before = m_log.lines;
    // Destroyed without Stop() and with a client connected: the connection must close, yet neither
    // "disconnect" nor "stopped" may be reported.
    m_server.reset();
    EXPECT_TRUE(client.closedByServer());
    // Gives any delivery left in the event queue the chance to run now that the server is gone.
    settleEvents();
    EXPECT_EQ(m_log.lines, before);
}

TEST_F(HttpServerTest, EventsTheOwnerCannotTakeInTimeAreCountedAndToldAfterTheOthers)
{
    THttpServer::Limits limits = m_server->limits();
    limits.eventsWaiting = 4;
    m_server->setLimits(limits);
    std::uint64_t dropped = 0;
    m_server->OnEventsDropped = [this, &dropped](std::uint64_t count) {
        dropped += count;
        // The marker goes into the same log as the events, so that its place after them can be
        // checked.
        m_log.lines << QStringLiteral("dropped");
    };
    ASSERT_NO_THROW(m_server->Start());

    // The owner takes no events meanwhile; every client is served all the same.
    Connection client;
    ASSERT_TRUE(client.open(port()));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(client.get("/which.txt").second, "one") << i;
    settleEvents();
    const QString from = QStringLiteral(" 127.0.0.1");
    // One start, one connect and ten gets make 12 events. The first four fill the queue and are
    // kept, and the other 12 - 4 = 8 are merely counted.
    EXPECT_EQ(m_log.lines,
              (QStringList{"started", "connect" + from, "get" + from, "get" + from, "dropped"}));
    EXPECT_EQ(dropped, 8u);

    // Once the owner keeps up again, every event is told.
    m_log.lines.clear();
    EXPECT_EQ(client.get("/which.txt").second, "one");
    settleEvents();
    // No second "dropped" line: the count was told once and the emptied queue has room again.
    EXPECT_EQ(m_log.lines, QStringList{"get" + from});
}
