// SPDX-License-Identifier: GPL-3.0-or-later
#include "Core.h"

#include "BoardUserList.h"
#include "Conversations.h"
#include "DropNotices.h"
#include "HistoryRecorder.h"
#include "Limits.h"
#include "PeerDirectory.h"
#include "Responder.h"
#include "Session.h"
#include "TextBounds.h"
#include "TranscriptLines.h"
#include "WebShare.h"
#include "messaging/BaseNcq.h"
#include "messaging/OtherNetworks.h"
#include "messaging/WireFormat.h"
#include "platform/DatagramTransport.h"
#include "platform/ErrorSeam.h"
#include "settings/Options.h"

namespace tolvex {

Core::Core(Services services, Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_errors(std::make_unique<ErrorSeam>(services.boxes)),
      m_dropNotices(std::make_unique<DropNotices>())
{
    DatagramTransport& transport = *services.transport;
    ncq1 = new Tncq(this, std::move(services.transport),
                    {services.boxes, services.host, services.clock});
    ncq1->setObjectName(QStringLiteral("ncq1"));
    m_session = std::make_unique<Session>();
    m_session->attach(*ncq1);
    m_peers = std::make_unique<PeerDirectory>();
    m_boardUsers = std::make_unique<BoardUserList>(*m_peers);
    m_responder = std::make_unique<Responder>(*m_session, m_options);
    m_conversations = std::make_unique<Conversations>(*m_peers, services.notifier);
    m_webShare = std::make_unique<WebShare>(WebShare::Services{*ncq1, *m_session, m_options,
                                                               services.host, services.clock,
                                                               services.urlOpener, *m_errors});
    m_responder->setWebAddress([this] { return m_webShare->addressForAsker(); });
    m_responder->setBusyReplySent([this](const QString& destination, const QString& text) {
        // The reply goes out before the message it answers reaches its
        // conversation; whoever keeps both hears of the reply after it.
        QMetaObject::invokeMethod(
            this, [this, destination, text] { Q_EMIT busyReplySent(destination, text); },
            Qt::QueuedConnection);
    });
    // Before the first datagram: the first probe must reach them too.
    m_otherNetworks = std::make_unique<OtherNetworks>(services.host);
    m_otherNetworks->attach(transport);
    m_otherNetworks->setEntries(m_options.otherNetworks());
    connect(&m_options, &Options::otherNetworksChanged, m_otherNetworks.get(),
            &OtherNetworks::setEntries);
    m_history = std::make_unique<HistoryRecorder>(*m_session, *m_conversations);
    connectRules();
}

Core::~Core()
{
    // The web share and the conversations go before the component whose
    // events reach them; the component closes its listener, then its sender.
    m_webShare.reset();
    m_history.reset();
    m_conversations.reset();
    delete ncq1;
    ncq1 = nullptr;
}

void Core::start(Start how)
{
    m_start = how;
    ncq1->Loaded();
}

void Core::listenLater()
{
    ncq1->listenLater();
}

void Core::openListener()
{
    ncq1->openListener();
}

void Core::connectRules()
{
    // Each datagram's event runs within the messaging component's own error
    // seam; the rules answer in the order the events come.
    Tncq* ncq = ncq1;
    connect(ncq, &Tncq::OnStarted, this, [this] {
        if (m_start == Start::WithProbe)
            ncq1->SendRaw(wire::probeText());
    });
    connect(ncq, &Tncq::OnProbe, this, [this] { m_responder->answerProbe(); });
    connect(ncq, &Tncq::OnJoin, this, [this](const QString& status, const QString& Source) {
        const PeerDirectory::Changes changes = m_peers->join(status, Source);
        if (changes.refused > 0)
            m_dropNotices->add(DropNotices::Kind::PeerListFull, changes.refused);
        else if (changes.added > 0 && Source.size() > limits::NicknameLength)
            m_dropNotices->add(DropNotices::Kind::NicknameCut);
    });
    connect(ncq, &Tncq::OnQuit, m_peers.get(), &PeerDirectory::quit);
    connect(ncq, &Tncq::OnSetAway, this, [this](const QString& Source) {
        // Someone else declares a user away; when it is this one, the flag
        // changes, the menus do not.
        m_responder->applyAwayAnnouncement(Source);
        m_peers->setAway(Source);
    });
    connect(ncq, &Tncq::OnNick, this, [this](const QString& OldNick, const QString& NewNick) {
        m_peers->rename(OldNick, NewNick);
        m_conversations->rename(OldNick, NewNick);
    });
    connect(ncq, &Tncq::OnKill, this, [this](const QString& Destination) {
        // Once the copy is leaving, further kills are ignored.
        if (m_responder->obeyKill(Destination))
            Q_EMIT killed();
    });
    connect(ncq, &Tncq::OnMessage, this,
            [this](const QString& Source, const QString& Destination, const QString& content) {
                if (m_responder->acceptPrivateMessage(Source, Destination))
                    m_conversations->route(Source, content);
            });
    connect(ncq, &Tncq::OnAway, this,
            [this](const QString& Source, const QString& destination, const QString& Reason) {
                if (m_responder->addressedExactly(destination)) {
                    m_history->busyReply(Source, Reason);
                    Q_EMIT busyReplyReceived(Source, Reason);
                }
            });
    connect(ncq, &Tncq::OnError, this,
            [this](const QString& Source, const QString& Destination, const QString& content) {
                if (m_responder->addressedExactly(Destination)) {
                    m_history->error(Source, content);
                    Q_EMIT errorReceived(Source, content);
                }
            });
    connect(ncq, &Tncq::OnPublic, this, [this](const QString& Source, const QString& PrivMessage) {
        // The writer's nickname as the lists show it.
        const QString line = transcript::message(keptNickname(Source), PrivMessage);
        m_history->boardLine(Source, line);
        Q_EMIT publicLineReceived(line);
    });
    connect(ncq, &Tncq::OnAskWeb, this, [this](const QString& Source, const QString& Destination) {
        m_responder->answerWebRequest(Source, Destination);
    });
    connect(ncq, &Tncq::OnGetWeb, m_webShare.get(), &WebShare::openReply);

    connect(m_conversations.get(), &Conversations::unseenLinesDropped, m_dropNotices.get(),
            [this](int count) { m_dropNotices->add(DropNotices::Kind::UnseenLineDropped, count); });
    connect(m_conversations.get(), &Conversations::senderRefused, m_dropNotices.get(),
            [this] { m_dropNotices->add(DropNotices::Kind::ConversationsFull); });

    // The board's user list follows every change of an item of the
    // directory: added, renamed, changed state, moved.
    connect(m_peers.get(), &QAbstractItemModel::rowsInserted, m_boardUsers.get(),
            &BoardUserList::itemsChanged);
    connect(m_peers.get(), &QAbstractItemModel::dataChanged, m_boardUsers.get(),
            &BoardUserList::itemsChanged);
    connect(m_peers.get(), &QAbstractItemModel::rowsMoved, m_boardUsers.get(),
            &BoardUserList::itemsChanged);
}

} // namespace tolvex
