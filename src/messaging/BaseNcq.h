// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DatagramTransport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace tolvex {

class Clock;
class MessageBoxes;
class HostInfo;

namespace wire {
struct Message;
}

/// The messaging component: it owns the copy's sockets, sends every kind of
/// message, turns every received datagram into one event and holds the user's
/// own nickname and away flag.
///
/// Every datagram this copy sends comes back through its own listener and is
/// delivered like any other; nothing is filtered by sender.
class Tncq : public QObject {
    Q_OBJECT
public:
    /// What the component needs of the platform besides its transport.
    struct Services {
        MessageBoxes& boxes;
        HostInfo& host;
        Clock& clock;
    };

    /// Opens the sender (a failure there is not caught: without it the copy
    /// cannot work); the listener follows in openListener(). When another
    /// copy on this machine holds the port, openListener says so in a
    /// message box and the copy goes on without receiving.
    Tncq(QObject* owner, std::unique_ptr<DatagramTransport> transport, Services services);

    /// Closes the listener first, then the sender.
    ~Tncq() override;

    /// Waits 200 ms, then listens; once only. The wait leaves shown windows
    /// drawn (Clock::pauseWhileDrawing): a program can show its window first,
    /// and the user sees it at once rather than after the pause.
    void openListener();

    /// Leaves opening the listener to a later openListener() call, rather
    /// than to Loaded().
    void listenLater() { m_listenLater = true; }

    /// Called once the owner has attached its handlers: opens the listener
    /// unless that is left for later, takes the computer name as nickname,
    /// then raises OnStarted, or once the listener is open.
    void Loaded();

    QString UserNick() const { return m_userNick; }
    bool UserAway() const { return m_userAway; }
    /// Store the new value only; nothing is sent.
    virtual void SetUserAway(bool away);
    virtual void SetUserNick(const QString& nick);

    /// True while this copy receives (it holds the listening port).
    bool isListening() const { return m_listening; }

    // Send operations; "own nick" is UserNick at the moment of the call.
    void SendPublic(const QString& text);
    void SendJoin(std::uint8_t status);
    void SendQuit();
    void SendPrivMsg(const QString& addressee, const QString& text);
    void SendError(const QString& addressee, const QString& text);
    void SendNick(const QString& newNick);
    void SendWebAddress(const QString& addressee, const QString& address);
    void AskWebAddress(const QString& addressee);
    void SendAway(const QString& addressee, const QString& reason);

    /// Sends the join with status 1 (away) or 0, then stores the flag.
    void SetAway(bool away);

    /// Scrambles a clear text and broadcasts it. A datagram that cannot leave
    /// is dropped without a word, like one lost on the way.
    void SendRaw(const QString& text);

    /// Sets address to the host's IPv4 address at index, or to the first one
    /// when there is no such entry. With no address at all, says "No IP!" and
    /// leaves address as it was.
    void GetLocalIP(std::uint8_t index, QString& address);

    /// Hands one received datagram to the event it raises.
    void OnSocketDataAvailable(const QByteArray& datagram, const QHostAddress& sender = {});

    /// While an event's handler runs: the address the datagram came from.
    /// Nothing on the network is decided by it; it only tells where a peer can
    /// be reached.
    QHostAddress currentSender() const { return m_currentSender; }

Q_SIGNALS:
    // The events, one per kind of datagram, with the fields the datagram
    // carries. Any number of listeners may connect; a datagram whose event
    // nobody listens to is dropped.
    void OnProbe(const QString& Source);
    void OnJoin(const QString& status, const QString& Source);
    void OnQuit(const QString& Source);
    void OnSetAway(const QString& Source);
    void OnKill(const QString& Destination);
    void OnNick(const QString& OldNick, const QString& NewNick);
    void OnPublic(const QString& Source, const QString& PrivMessage);
    void OnMessage(const QString& Source, const QString& Destination, const QString& content);
    void OnAway(const QString& Source, const QString& destination, const QString& Reason);
    void OnError(const QString& Source, const QString& Destination, const QString& content);
    void OnAskWeb(const QString& Source, const QString& Destination);
    void OnGetWeb(const QString& source, const QString& Destination, const QString& address);
    void OnFtpGetAddress(const QString& Username, const QString& Passw, const QString& IPaddr,
                         const QString& Port);
    void OnSearchResult(const QString& source, const QString& destination, const QString& ipaddr,
                        const QString& filename, const QString& filesize);
    /// Loaded() has taken the computer name as the nickname.
    void OnStarted();

private:
    void dispatch(const wire::Message& message);

    Services m_services;
    std::unique_ptr<DatagramTransport> m_transport;
    QString m_userNick;
    bool m_userAway = false;
    bool m_listening = false;
    bool m_listenerOpened = false;
    bool m_loaded = false;
    bool m_listenLater = false;
    QHostAddress m_currentSender;
};

} // namespace tolvex
