// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebShare.h"

#include "core/Session.h"
#include "TolvexApp.h"
#include "common/Nicknames.h"
#include "Looks.h"
#include "messaging/BaseNcq.h"
#include "platform/Clock.h"
#include "platform/UrlOpener.h"
#include "web/HttpServer.h"
#include "web/SharePage.h"

#include <QPlainTextEdit>

namespace tolvex {

// Sets the server up and connects its events, but does not start it: that is left to switchOn(),
// which also replaces the port set here.
WebShare::WebShare(TolvexApp& app, Tncq& ncq, QObject* owner)
    : QObject(owner), m_app(app), m_ncq(ncq)
{
    setObjectName(QStringLiteral("webShare"));
    webserver = named(new THttpServer(this), "webserver");
    webserver->SetPort(QStringLiteral("80"));
    webserver->SetAddr(QStringLiteral("0.0.0.0"));
    webserver->SetDefaultDoc(QString::fromLatin1(web::IndexPageName));

    Session& session = m_app.session();
    webserver->SetDocDir(session.documentFolder());
    // A new folder reaches the connections accepted from then on; the server
    // goes on running.
    connect(&session, &Session::documentFolderChanged, this,
            [this](const QString& folder) { webserver->SetDocDir(folder); });

    webserver->OnServerStarted = m_app.guard([this] { webserverServerStarted(); });
    webserver->OnServerStopped = m_app.guard([this] { webserverServerStopped(); });
    webserver->OnClientConnect =
        m_app.guard([this](const QString& PeerAddr) { webserverClientConnect(PeerAddr); });
    webserver->OnClientDisconnect =
        m_app.guard([this](const QString& PeerAddr) { webserverClientDisconnect(PeerAddr); });
    webserver->OnGetDocument =
        m_app.guard([this](const QString& PeerAddr) { webserverGetDocument(PeerAddr); });

    // A single shot of 0 ms fires when control is back in the event loop. Lines logged by one run
    // of handlers therefore gather in m_pendingLines and reach the view together.
    m_logFlush.setSingleShot(true);
    m_logFlush.setInterval(0);
    connect(&m_logFlush, &QTimer::timeout, this, &WebShare::flushLog);
}

WebShare::~WebShare() = default;

// --- switching on and off ----------------------------------------------------

void WebShare::switchOn(const QString& port)
{
    Session& session = m_app.session();
    // The port is stored before Start(), which may throw, so the session keeps what the user typed
    // even when the server cannot listen on it.
    session.setWebPort(port);
    webserver->SetPort(port);
    webserver->Start();
    m_portListened = QString::number(webserver->listeningPort());
    // Reached only when Start() did not throw.
    session.setWebServing(true);
}

void WebShare::switchOff()
{
    // The flag goes first, so whatever runs while the server stops already finds the share
    // switched off.
    m_app.session().setWebServing(false);
    webserver->Stop();
}

// --- the exchange ------------------------------------------------------------

QString WebShare::addressForAsker() const
{
    // The port really listened on: the same number as typed, written the
    // usual way.
    const std::uint16_t listening = webserver->listeningPort();
    const QString host = addressForCurrentSender(m_ncq, *m_app.platform().host);
    // A listening port of 0 means that there is none. The address is then put together from the
    // port text as it was set: with "80" it ends in ":80/".
    if (listening != 0)
        return webShareAddress(host, listening);
    return QStringLiteral("http://") + host + u':' + webserver->Port() + u'/';
}

void WebShare::askAddress(const QString& peer)
{
    // The request is noted before it is sent, so that even an immediate reply finds it. The tick
    // count is from the same clock that openReply() reads when it matches the reply.
    m_requests.asked(peer, m_app.platform().clock->tickCount());
    m_ncq.AskWebAddress(peer);
}

void WebShare::openReply(const QString& source, const QString& destination, const QString& address)
{
    // Tested before anything else, so a reply meant for another nickname leaves the requests
    // untouched.
    if (!nicknamesEqual(destination, m_app.session().nickname()))
        return;
    // A malformed address takes no request away: the real reply may follow.
    const std::optional<QUrl> url = webAddressToOpen(address);
    // The order of the two tests matters: answered() is called only once the address has proved
    // usable.
    if (!url || !m_requests.answered(source, m_app.platform().clock->tickCount()))
        return;
    m_app.platform().urlOpener->openUrl(*url);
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

void WebShare::setLogView(QPlainTextEdit* view)
{
    // Lines still waiting go to the view that is set when the timer fires. If that is null by
    // then, flushLog() discards them.
    m_logView = view;
    // Each log line is one block of the text. Beyond this count the view itself drops blocks from
    // its top, the oldest lines first.
    if (view)
        view->setMaximumBlockCount(LogLinesKept);
}

void WebShare::log(const QString& line)
{
    if (!m_logView)
        return;
    // However long the view is kept from taking them, no more lines wait
    // than it would keep.
    if (m_pendingLines.size() >= LogLinesKept)
        m_pendingLines.removeFirst();
    // With 5000 lines waiting, the oldest has just been removed, so this one makes it 5000 again.
    m_pendingLines << line;
    // Only the first line of a burst starts the timer; the later ones join the flush that is
    // already due.
    if (!m_logFlush.isActive())
        m_logFlush.start();
}

void WebShare::flushLog()
{
    // The list is emptied before the view is touched, so a line logged during the append waits for
    // the next flush and is neither lost nor shown twice.
    const QStringList lines = std::exchange(m_pendingLines, {});
    if (m_logView && !lines.isEmpty())
        m_logView->appendPlainText(lines.join(u'\n'));
}

} // namespace tolvex
