// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpServer.h"

#include "MicroHttpd.h"
#include "RequestHandler.h"
#include "common/PortNumber.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tolvex {

namespace {

/// The library's functions, once THttpServer::Start has loaded it: nothing of
/// it is called before a server started.
std::atomic<const web::MicroHttpd*> loadedLibrary{nullptr};

const web::MicroHttpd& mhd()
{
    return *loadedLibrary.load(std::memory_order_acquire);
}

/// One client connection, as accepted: who it is and which folder it serves.
struct ClientConnection {
    std::uint32_t ipv4 = 0;
    web::ServedFolder folder;
    /// The current request's target exactly as sent (before any decoding).
    std::string target;
};

ClientConnection* connectionOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info =
        mhd().get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ClientConnection*>(info->socket_context) : nullptr;
}

std::uint32_t clientAddressOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info =
        mhd().get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr || info->client_addr->sa_family != AF_INET)
        return 0;
    sockaddr_in address{};
    std::memcpy(&address, info->client_addr, sizeof address);
    return ntohl(address.sin_addr.s_addr);
}

MHD_Response* fixedPage(const char* text)
{
    return mhd().create_response_from_buffer(std::strlen(text), const_cast<char*>(text),
                                             MHD_RESPMEM_PERSISTENT);
}

constexpr char NotFoundPage[] =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested document was not found.</p></body></html>";
constexpr char NotAllowedPage[] =
    "<html><head><title>405 Method Not Allowed</title></head>"
    "<body><h1>Method Not Allowed</h1><p>Only GET and HEAD are answered here.</p></body></html>";

bool hasBody(MHD_Connection* connection)
{
    return mhd().lookup_connection_value(connection, MHD_HEADER_KIND,
                                         MHD_HTTP_HEADER_CONTENT_LENGTH) != nullptr ||
           mhd().lookup_connection_value(connection, MHD_HEADER_KIND,
                                         MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
}

/// A listening TCP socket on an IPv4 address and port; throws with the reason
/// in plain words when there can be none.
int openListener(const QString& addr, const QString& port)
{
    const std::optional<quint16> portNumber = parsePortNumber(port);
    if (!portNumber)
        throw HttpServerError(listenErrorText(EINVAL, addr, port));
    QHostAddress host;
    if (!host.setAddress(addr.trimmed()) || host.protocol() != QAbstractSocket::IPv4Protocol)
        throw HttpServerError(listenErrorText(EAFNOSUPPORT, addr, port));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*portNumber);
    address.sin_addr.s_addr = htonl(host.toIPv4Address());

    // Non-blocking: every serving thread waits on this socket, and those that
    // lose the race for a new connection must not hang in accept.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw HttpServerError(listenErrorText(errno, addr, port));
    // A restart right after a stop finds the old connections still winding
    // down on the port; they must not keep the server from listening again.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        throw HttpServerError(listenErrorText(error, addr, port));
    }
    return fd;
}

} // namespace

QString listenErrorText(int errorNumber, const QString& addr, const QString& port)
{
    const QString cannot = QStringLiteral("The web server cannot listen on port %1").arg(port);
    switch (errorNumber) {
    case EINVAL:
        return QStringLiteral("The web server cannot listen: ") +
               notAPortNumberText(u'"' + port + u'"') + u'.';
    case EAFNOSUPPORT:
        return QStringLiteral("The web server cannot listen: \"%1\" is not a valid IPv4 "
                              "address.")
            .arg(addr);
    case EADDRINUSE:
        return cannot + QStringLiteral(": the port is already in use by another program. "
                                       "Choose another port, for example 8080.");
    case EACCES:
    case EPERM:
        return cannot + QStringLiteral(": ports below 1024 need administrator rights. "
                                       "Choose a port from 1024 up, for example 8080.");
    case EADDRNOTAVAIL:
        return QStringLiteral("The web server cannot listen on address %1: this computer has no "
                              "such address.")
            .arg(addr);
    default:
        return cannot + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

struct THttpServer::Callbacks {
    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code)
    {
        auto* server = static_cast<THttpServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* client = new ClientConnection;
            client->ipv4 = clientAddressOf(connection);
            QString folder;
            QString defaultDocument;
            {
                const std::lock_guard lock(server->m_folderMutex);
                folder = server->m_docDir;
                defaultDocument = server->m_defaultDoc;
            }
            client->folder = web::ServedFolder::open(folder, defaultDocument);
            *socketContext = client;
            server->post(EventKind::Connect, client->ipv4);
        } else {
            auto* client = static_cast<ClientConnection*>(*socketContext);
            if (!client)
                return;
            server->post(EventKind::Disconnect, client->ipv4);
            delete client;
            *socketContext = nullptr;
        }
    }

    // Keeps the request target as the client wrote it: the rules decode it
    // themselves, so that an encoded NUL or slash is seen, not swallowed.
    static void* onRequestLine(void*, const char* uri, MHD_Connection* connection)
    {
        if (ClientConnection* client = connectionOf(connection))
            client->target.assign(uri);
        return nullptr;
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char*,
                                const char* method, const char*, const char*, size_t* uploadSize,
                                void** requestContext)
    {
        auto* server = static_cast<THttpServer*>(cls);
        ClientConnection* client = connectionOf(connection);
        if (!client)
            return MHD_NO;
        const bool documentRequest = web::isDocumentRequest(method);
        if (!*requestContext) {
            // The headers are in: the moment a download is reported. The
            // answer waits for the end of the request, which is what lets the
            // connection stay open for the next one; a request with a body we
            // would never read is answered at once (and its connection closed).
            *requestContext = client;
            if (documentRequest)
                server->post(EventKind::GetDocument, client->ipv4);
            if (documentRequest && !hasBody(connection))
                return MHD_YES;
        } else if (*uploadSize != 0) {
            *uploadSize = 0;
            return MHD_YES;
        }

        const char* range =
            mhd().lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
        const char* ifRange =
            mhd().lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_RANGE);
        const web::Request request{method, client->target, range ? range : "", ifRange != nullptr};
        web::Answer answer = web::answerRequest(request, client->folder);

        switch (answer.kind) {
        case web::Answer::Kind::NotFound:
            return mhd().queue_response(connection, MHD_HTTP_NOT_FOUND, server->m_notFound);
        case web::Answer::Kind::MethodNotAllowed:
            return mhd().queue_response(connection, MHD_HTTP_METHOD_NOT_ALLOWED,
                                        server->m_notAllowed);
        case web::Answer::Kind::RangeNotSatisfiable: {
            MHD_Response* response =
                mhd().create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            if (!response)
                return MHD_NO;
            const std::string unsatisfied = "bytes */" + std::to_string(answer.range.length);
            mhd().add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, unsatisfied.c_str());
            const MHD_Result queued =
                mhd().queue_response(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, response);
            mhd().destroy_response(response);
            return queued;
        }
        case web::Answer::Kind::File:
            break;
        }

        // The response takes the descriptor and sends straight from the file
        // (sendfile): nothing of it passes through our memory.
        const std::uint64_t size = answer.file.size();
        MHD_Response* response = mhd().create_response_from_fd_at_offset64(
            answer.range.length, answer.file.descriptor(),
            static_cast<std::int64_t>(answer.range.first));
        if (!response)
            return MHD_NO;
        answer.file.release();
        mhd().add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                  answer.contentType.constData());
        mhd().add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
        unsigned status = MHD_HTTP_OK;
        if (answer.partial) {
            status = MHD_HTTP_PARTIAL_CONTENT;
            const std::string part = "bytes " + std::to_string(answer.range.first) + '-' +
                                     std::to_string(answer.range.first + answer.range.length - 1) +
                                     '/' + std::to_string(size);
            mhd().add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, part.c_str());
        }
        const MHD_Result queued = mhd().queue_response(connection, status, response);
        mhd().destroy_response(response);
        return queued;
    }
};

THttpServer::THttpServer(const Limits& limits, QObject* owner) : QObject(owner), m_limits(limits)
{
    m_deliveryPace.setSingleShot(true);
    m_deliveryPace.setInterval(20);
    connect(&m_deliveryPace, &QTimer::timeout, this, &THttpServer::deliverEvents);
}

THttpServer::~THttpServer()
{
    {
        const std::lock_guard lock(m_eventMutex);
        m_silent = true;
    }
    stopDaemon();
}

QString THttpServer::DocDir() const
{
    const std::lock_guard lock(m_folderMutex);
    return m_docDir;
}

void THttpServer::SetDocDir(const QString& folder)
{
    const std::lock_guard lock(m_folderMutex);
    m_docDir = folder;
}

QString THttpServer::DefaultDoc() const
{
    const std::lock_guard lock(m_folderMutex);
    return m_defaultDoc;
}

void THttpServer::SetDefaultDoc(const QString& name)
{
    const std::lock_guard lock(m_folderMutex);
    m_defaultDoc = name;
}

void THttpServer::Start()
{
    Stop();
    if (!loadedLibrary.load(std::memory_order_acquire)) {
        QString why;
        const web::MicroHttpd* library = web::loadMicroHttpd(&why);
        if (!library)
            throw HttpServerError(QStringLiteral("The web server cannot start: %1.").arg(why));
        loadedLibrary.store(library, std::memory_order_release);
    }
    const int listener = openListener(m_addr, m_port);
    sockaddr_in bound{};
    socklen_t boundSize = sizeof bound;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundSize) == 0)
        m_listeningPort = ntohs(bound.sin_port);

    m_notFound = fixedPage(NotFoundPage);
    m_notAllowed = fixedPage(NotAllowedPage);
    if (m_notFound)
        mhd().add_response_header(m_notFound, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html");
    if (m_notAllowed) {
        mhd().add_response_header(m_notAllowed, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html");
        mhd().add_response_header(m_notAllowed, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    }

    // The started event goes first into the list, before any connection can
    // be reported; no serving thread runs yet to add anything before it.
    {
        const std::lock_guard lock(m_eventMutex);
        m_eventsWaiting = m_limits.eventsWaiting;
    }
    post(EventKind::Started, 0);
    const unsigned threads = m_limits.threads != 0
                                 ? m_limits.threads
                                 : static_cast<unsigned>(std::max(2, QThread::idealThreadCount()));
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, listener, nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Callbacks::onConnection), this},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Callbacks::onRequestLine), this},
        {MHD_OPTION_CONNECTION_TIMEOUT, m_limits.connectionTimeoutSeconds, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, m_limits.connections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_limits.connectionsPerClient, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(m_limits.requestMemoryBytes),
         nullptr},
        {threads > 1 ? MHD_OPTION_THREAD_POOL_SIZE : MHD_OPTION_END, threads, nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    m_daemon = mhd().start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ITC, 0,
                                  nullptr, nullptr, &Callbacks::onRequest, this, MHD_OPTION_ARRAY,
                                  options, MHD_OPTION_END);
    if (!m_daemon) {
        ::close(listener);
        {
            const std::lock_guard lock(m_eventMutex);
            m_incoming.pop_back();
        }
        stopDaemon();
        throw HttpServerError(
            QStringLiteral("The web server cannot start on port %1.").arg(m_port));
    }
}

void THttpServer::Stop()
{
    if (!m_daemon)
        return;
    stopDaemon();
    post(EventKind::Stopped, 0);
}

void THttpServer::stopDaemon()
{
    // Closes the listening socket and every client connection, each of them
    // reported closed, and waits for the serving threads to end.
    if (m_daemon)
        mhd().stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_listeningPort = 0;
    if (m_notFound)
        mhd().destroy_response(m_notFound);
    if (m_notAllowed)
        mhd().destroy_response(m_notAllowed);
    m_notFound = nullptr;
    m_notAllowed = nullptr;
}

void THttpServer::post(EventKind kind, std::uint32_t ipv4)
{
    {
        const std::lock_guard lock(m_eventMutex);
        if (m_silent)
            return;
        // An owner that cannot keep up must not make the serving threads
        // pile up events: clients are still served, their events counted.
        const bool clientEvent = kind != EventKind::Started && kind != EventKind::Stopped;
        if (clientEvent && m_incoming.size() >= m_eventsWaiting) {
            ++m_eventsDropped;
            return;
        }
        m_incoming.push_back({kind, ipv4});
        if (m_deliveryPosted)
            return;
        m_deliveryPosted = true;
    }
    // One wake-up for however many events come before the owner gets to them.
    QMetaObject::invokeMethod(this, &THttpServer::deliverEvents, Qt::QueuedConnection);
}

void THttpServer::deliverEvents()
{
    std::uint64_t dropped = 0;
    {
        const std::lock_guard lock(m_eventMutex);
        dropped = std::exchange(m_eventsDropped, 0);
        if (m_incoming.empty() && dropped == 0) {
            // A quiet spell: the next event is delivered as soon as it comes.
            m_deliveryPosted = false;
            return;
        }
        m_delivering.insert(m_delivering.end(), m_incoming.begin(), m_incoming.end());
        m_incoming.clear();
        // Taken away together, so that the list does not hold its largest
        // size for ever after one burst.
        if (m_incoming.capacity() > 1024)
            std::vector<Event>().swap(m_incoming);
    }
    // Look again a little later; events arriving meanwhile wait for that.
    m_deliveryPace.start();
    while (!m_delivering.empty()) {
        const Event event = m_delivering.front();
        m_delivering.pop_front();
        raise(event);
    }
    // The events that were not kept came after those that were.
    if (dropped > 0 && OnEventsDropped)
        OnEventsDropped(dropped);
}

void THttpServer::raise(const Event& event)
{
    // Most events in a row come from the same client.
    const auto address = [this, &event] {
        if (event.ipv4 != m_lastAddress || m_lastAddressText.isEmpty()) {
            m_lastAddress = event.ipv4;
            m_lastAddressText = QHostAddress(event.ipv4).toString();
        }
        return m_lastAddressText;
    };
    switch (event.kind) {
    case EventKind::Started:
        if (OnServerStarted)
            OnServerStarted();
        break;
    case EventKind::Stopped:
        if (OnServerStopped)
            OnServerStopped();
        break;
    case EventKind::Connect:
        if (OnClientConnect)
            OnClientConnect(address());
        break;
    case EventKind::Disconnect:
        if (OnClientDisconnect)
            OnClientDisconnect(address());
        break;
    case EventKind::GetDocument:
        if (OnGetDocument)
            OnGetDocument(address());
        break;
    }
}

} // namespace tolvex
