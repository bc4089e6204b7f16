// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebShare.h"

#include "Session.h"
#include "WebServerLimits.h"
#include "common/Nicknames.h"
#include "messaging/BaseNcq.h"
#include "platform/Clock.h"
#include "platform/ErrorSeam.h"
#include "platform/UrlOpener.h"
#include "settings/Options.h"
#include "web/HttpServer.h"
#include "web/SharePage.h"

#include <QMetaMethod>

namespace tolvex {

// Runs the web share around one THttpServer. The server's callbacks, each wrapped by the error
// guard, become text lines that log() gathers and a zero-interval timer passes on through logged()
// in one piece. switchOn() and switchOff() keep the session's serving flag in step with the
// server. The address exchange rests on m_requests: askAddress() notes a request there, and
// openReply() opens an address only if that record accepts it as an answer.
WebShare::WebShare(Services services, QObject* parent) : QObject(parent), m_services(services)
{
    setObjectName(QStringLiteral("webShare"));
    webserver = new THttpServer(webServerLimits(), this);
    webserver->setObjectName(QStringLiteral("webserver"));
    // Stands until switchOn() sets the port the user typed.
    webserver->SetPort(QStringLiteral("80"));
    webserver->SetAddr(QStringLiteral("0.0.0.0"));
    webserver->SetDefaultDoc(QString::fromLatin1(web::IndexPageName));

    const Options& options = m_services.options;
    webserver->SetDocDir(options.sharedFolder());
    // A new folder reaches the connections accepted from then on; the server
    // goes on running.
    connect(&options, &Options::sharedFolderChanged, this,
            [this](const QString& folder) { webserver->SetDocDir(folder); });

    const ErrorSeam& errors = m_services.errors;
    webserver->OnServerStarted = errors.guard([this] { webserverServerStarted(); });
    webserver->OnServerStopped = errors.guard([this] { webserverServerStopped(); });
    webserver->OnClientConnect =
        errors.guard([this](const QString& PeerAddr) { webserverClientConnect(PeerAddr); });
    webserver->OnClientDisconnect =
        errors.guard([this](const QString& PeerAddr) { webserverClientDisconnect(PeerAddr); });
    webserver->OnGetDocument =
        errors.guard([this](const QString& PeerAddr) { webserverGetDocument(PeerAddr); });
    webserver->OnEventsDropped =
        errors.guard([this](std::uint64_t count) { webserverEventsDropped(count); });

    m_logFlush.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with the events already waiting, so
    // lines logged in one burst leave together.
    m_logFlush.setInterval(0);
    connect(&m_logFlush, &QTimer::timeout, this, &WebShare::flushLog);
}

WebShare::~WebShare() = default;

// --- switching on and off ----------------------------------------------------

void WebShare::switchOn(const QString& port)
{
    webserver->SetPort(port);
    // When this throws, the two lines below are skipped: the session is not marked as serving and
    // the port shown in the log keeps its earlier value.
    webserver->Start();
    m_portListened = QString::number(webserver->listeningPort());
    m_services.session.setWebServing(true);
}

void WebShare::switchOff()
{
    // The flag goes down before the server does, so the session does not claim a share whose
    // server has already stopped.
    m_services.session.setWebServing(false);
    webserver->Stop();
}

// --- the exchange ------------------------------------------------------------

QString WebShare::addressForAsker() const
{
    // The port really listened on: the same number as typed, written the
    // usual way.
    const std::uint16_t listening = webserver->listeningPort();
    const QString host = addressForCurrentSender(m_services.ncq, m_services.host);
    if (listening != 0)
        return webShareAddress(host, listening);
    // Not listening, so the port text last set is used as it stands: before any switchOn() the
    // address ends in ":80/".
    return QStringLiteral("http://") + host + u':' + webserver->Port() + u'/';
}

void WebShare::askAddress(const QString& peer)
{
    // Noted before the question is sent, so that even the quickest reply finds its request.
    m_requests.asked(peer, m_services.clock.tickCount());
    m_services.ncq.AskWebAddress(peer);
}

void WebShare::openReply(const QString& source, const QString& destination, const QString& address)
{
    if (!m_services.urlOpener || !nicknamesEqual(destination, m_services.session.nickname()))
        return;
    // A malformed address takes no request away: the real reply may follow.
    const std::optional<QUrl> url = webAddressToOpen(address);
    // The order matters: answered() is reached only with a usable address, after the checks above
    // that leave the request record untouched.
    if (!url || !m_requests.answered(source, m_services.clock.tickCount()))
        return;
    m_services.urlOpener->openUrl(*url);
}

// --- the log -----------------------------------------------------------------

void WebShare::webserverServerStarted()
{
    log(QStringLiteral("server is online!, listening to port :") + m_portListened);
}

void WebShare::webserverServerStopped()
{
    log(QStringLiteral("server is offline!"));
}

void WebShare::webserverClientConnect(const QString& PeerAddr)
{
    log(QStringLiteral("Client connecting: ") + PeerAddr);
}

void WebShare::webserverClientDisconnect(const QString& PeerAddr)
{
    log(QStringLiteral("Client disconnecting: ") + PeerAddr);
}

void WebShare::webserverGetDocument(const QString& PeerAddr)
{
    log(QStringLiteral("Client downloading: ") + PeerAddr);
}

void WebShare::webserverEventsDropped(std::uint64_t count)
{
    log(QStringLiteral("%1 more client events were not logged: the server met them faster "
                       "than the log could follow")
            .arg(count));
}

void WebShare::log(const QString& line)
{
    // With no listener the line is dropped here and the timer is not started.
    if (!isSignalConnected(QMetaMethod::fromSignal(&WebShare::logged)))
        return;
    // However long the listener is kept from taking them, no more lines wait
    // than the log keeps.
    if (m_pendingLines.size() >= LogLinesKept)
        m_pendingLines.removeFirst();
    m_pendingLines << line;
    // A running timer is left alone, so further lines join the flush already due instead of
    // putting it off.
    if (!m_logFlush.isActive())
        m_logFlush.start();
}

void WebShare::flushLog()
{
    // The list is emptied before the signal goes out: a line logged by a listener lands in the new
    // list and starts the timer again, since a single-shot timer is already inactive when it
    // fires.
    const QStringList lines = std::exchange(m_pendingLines, {});
    if (!lines.isEmpty())
        Q_EMIT logged(lines.join(u'\n'));
}

} // namespace tolvex
