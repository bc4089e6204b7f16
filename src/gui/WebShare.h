// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WebExchange.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QPlainTextEdit;

namespace tolvex {

class THttpServer;
class TolvexApp;
class Tncq;

/// The web share of one copy: the web server that publishes the document
/// folder, its log, and both sides of the web address exchange. The main
/// window owns it and forwards the messaging component's web events to it.
class WebShare : public QObject {
    Q_OBJECT
public:
    /// The log keeps this many of its most recent lines.
    static constexpr int LogLinesKept = 5000;

    WebShare(TolvexApp& app, Tncq& ncq, QObject* owner);
    ~WebShare() override;

    /// The web server; it serves the session's document folder with the
    /// default document "index.html".
    THttpServer* webserver = nullptr;

    /// Where the log lines go; they are dropped while there is none.
    void setLogView(QPlainTextEdit* view);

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

private:
    void log(const QString& line);
    void flushLog();

    TolvexApp& m_app;
    Tncq& m_ncq;
    WebAddressRequests m_requests;
    /// The port the server listens on, as the log shows it.
    QString m_portListened;

    QPointer<QPlainTextEdit> m_logView;
    // Lines wait here until the current burst of events is over, then go to
    // the view in one piece: one layout of the view for many lines.
    QStringList m_pendingLines;
    QTimer m_logFlush;
};

} // namespace tolvex
