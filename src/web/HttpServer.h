// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

struct MHD_Daemon;
struct MHD_Response;

namespace tolvex {

/// Raised by THttpServer::Start when the server cannot listen; its text tells
/// the user why in plain words.
class HttpServerError : public std::runtime_error {
public:
    explicit HttpServerError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// The text of the error for a listening socket that failed with the given
/// system error number.
QString listenErrorText(int errorNumber, const QString& addr, const QString& port);

using THttpServerEvent = std::function<void()>;
/// Carries the client's IPv4 address in dotted decimal.
using THttpClientEvent = std::function<void(QString PeerAddr)>;
/// Carries how many events were not kept.
using THttpDropEvent = std::function<void(std::uint64_t count)>;

/// The web server component: serves the document folder over HTTP.
///
/// Requests are answered on the server's own threads, so a busy window never
/// holds up a download. Its events are raised on the thread that owns the
/// object, queued, one at a time, in the order the server met them; an event
/// is raised only when a handler is attached. Events waiting for the owner are
/// bounded: past the bound they are counted, and the count is raised
/// (OnEventsDropped) after those that were kept.
class THttpServer : public QObject {
    Q_OBJECT
public:
    /// What keeps slow, idle or too many clients from holding the server, and
    /// how much it holds for them. The owner chooses the bounds.
    struct Limits {
        unsigned connectionTimeoutSeconds = 30;
        /// Client connections at once, and from one address.
        unsigned connections;
        unsigned connectionsPerClient;
        /// Room for a request line and its headers; a longer request is
        /// refused by the server itself.
        std::size_t requestMemoryBytes;
        /// Connect, disconnect and download events waiting for the owner.
        std::size_t eventsWaiting;
        /// Serving threads; 0 is one per processor core, at least two.
        unsigned threads = 0;
    };

    explicit THttpServer(const Limits& limits, QObject* owner = nullptr);
    /// Stops the server without raising any event.
    ~THttpServer() override;

    /// The listening port as text, "80" by default; read by Start, which
    /// refuses what is no port number from 1 to 65535 (see parsePortNumber).
    QString Port() const { return m_port; }
    void SetPort(const QString& port) { m_port = port; }
    /// The listening address, "0.0.0.0" (every interface) by default.
    QString Addr() const { return m_addr; }
    void SetAddr(const QString& addr) { m_addr = addr; }
    /// The document folder and the document served for a path ending in "/".
    /// Each connection takes both when it is accepted and keeps them; a
    /// change reaches connections accepted afterwards. May be set at any time.
    QString DocDir() const;
    void SetDocDir(const QString& folder);
    QString DefaultDoc() const;
    void SetDefaultDoc(const QString& name);

    Limits limits() const { return m_limits; }
    /// Takes effect at the next Start.
    void setLimits(const Limits& limits) { m_limits = limits; }

    /// Listens on Addr and Port; raises OnServerStarted. Throws HttpServerError
    /// when it cannot listen. Starting a running server restarts it.
    void Start();
    /// Stops listening and closes every client connection (each closing is
    /// reported), then raises OnServerStopped. Does nothing when not running.
    void Stop();
    bool isListening() const { return m_daemon != nullptr; }
    /// The port listened on; 0 when not listening.
    std::uint16_t listeningPort() const { return m_listeningPort; }

    THttpServerEvent OnServerStarted;
    THttpServerEvent OnServerStopped;
    THttpClientEvent OnClientConnect;
    THttpClientEvent OnClientDisconnect;
    /// A client asked for a document (GET or HEAD), before it is answered,
    /// whether or not the document exists.
    THttpClientEvent OnGetDocument;
    /// Client events were not kept: more came than the owner took in time.
    THttpDropEvent OnEventsDropped;

    /// The server's callbacks; not for use outside the server.
    struct Callbacks;

private:
    enum class EventKind : std::uint8_t { Started, Stopped, Connect, Disconnect, GetDocument };
    struct Event {
        EventKind kind;
        std::uint32_t ipv4; // host order
    };

    void stopDaemon();
    void post(EventKind kind, std::uint32_t ipv4);
    void deliverEvents();
    void raise(const Event& event);

    QString m_port = QStringLiteral("80");
    QString m_addr = QStringLiteral("0.0.0.0");
    Limits m_limits;

    mutable std::mutex m_folderMutex;
    QString m_docDir; // serves nothing until the program names its folder
    QString m_defaultDoc = QStringLiteral("index.html");

    MHD_Daemon* m_daemon = nullptr;
    MHD_Response* m_notFound = nullptr;
    MHD_Response* m_notAllowed = nullptr;
    std::uint16_t m_listeningPort = 0;

    // Events cross from the serving threads in one list; the owner's thread
    // takes them all at once and raises them in order. A nested event loop
    // (a handler that shows a box) goes on from where the outer one stood.
    // The first event after a quiet spell is delivered at once; while events
    // keep coming they are taken in batches, a few dozen times a second, so
    // that a flood of requests does not keep waking the owner's thread.
    QTimer m_deliveryPace;
    std::uint32_t m_lastAddress = 0;
    QString m_lastAddressText;
    std::mutex m_eventMutex;
    std::vector<Event> m_incoming;
    std::size_t m_eventsWaiting = 0;
    std::uint64_t m_eventsDropped = 0;
    bool m_deliveryPosted = false;
    bool m_silent = false;
    std::deque<Event> m_delivering;
};

} // namespace tolvex
