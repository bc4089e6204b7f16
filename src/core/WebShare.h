// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Limits.h"
#include "WebExchange.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace tolvex {

class Clock;
class ErrorSeam;
class HostInfo;
class Options;
class Session;
class THttpServer;
class Tncq;
class UrlOpener;

/// The web share of one copy: the web server that publishes the shared
/// folder, its log, and both sides of the web address exchange.
class WebShare : public QObject {
    Q_OBJECT
public:
    /// The log keeps this many of its most recent lines.
    static constexpr int LogLinesKept = limits::WebLogLines;

    /// What the web share needs of the copy it belongs to.
    struct Services {
        Tncq& ncq;
        Session& session;
        const Options& options;
        HostInfo& host;
        Clock& clock;
        /// Opens the replies to this copy's requests; none in a copy without
        /// a browser.
        UrlOpener* urlOpener = nullptr;
        const ErrorSeam& errors;
    };

    explicit WebShare(Services services, QObject* parent = nullptr);
    ~WebShare() override;

    /// The web server; it serves the shared folder of the options with the
    /// default document "index.html".
    THttpServer* webserver = nullptr;

    /// Starts the server on the port (as typed) on every interface; the share
    /// counts as switched on only once it listens. Throws HttpServerError,
    /// whose text tells the user why, when it cannot listen.
    void switchOn(const QString& port);
    /// Switches the share off and stops the server.
    void switchOff();

    /// The address told to the peer whose request is being handled.
    QString addressForAsker() const;

    /// Asks a peer for the address of its web share; its reply is awaited
    /// for a while (see WebAddressRequests).
    void askAddress(const QString& peer);

    /// A reply to a request for a web share's address: opened in the user's
    /// browser when it is addressed to this user by exactly this nickname,
    /// answers a request this copy sent to that peer, and is a well-formed
    /// http address. Anything else is dropped without a word.
    void openReply(const QString& source, const QString& destination, const QString& address);

    // Handlers of the web server's events: one line of the log each.
    void webserverServerStarted();
    void webserverServerStopped();
    void webserverClientConnect(const QString& PeerAddr);
    void webserverClientDisconnect(const QString& PeerAddr);
    void webserverGetDocument(const QString& PeerAddr);
    /// Events the server met while the program could not keep up with it.
    void webserverEventsDropped(std::uint64_t count);

Q_SIGNALS:
    /// Lines of the log, one or more joined by line breaks, handed over once
    /// the current burst of the server's events is over. Nobody listening,
    /// they are not kept.
    void logged(const QString& lines);

private:
    void log(const QString& line);
    void flushLog();

    Services m_services;
    WebAddressRequests m_requests;
    /// The port the server listens on, as the log shows it.
    QString m_portListened;
    // Lines wait here until the current burst of events is over, then go out
    // in one piece: one layout of a view for many lines.
    QStringList m_pendingLines;
    QTimer m_logFlush;
};

} // namespace tolvex
