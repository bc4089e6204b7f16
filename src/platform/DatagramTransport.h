// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <stdexcept>

namespace tolvex {

/// Raised when the sending side of a transport cannot be opened. The messaging
/// component lets it through: a copy that cannot send has nothing to do.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One copy's pair of datagram sockets: a sender that broadcasts to the whole
/// subnet and an exclusive listener. Every datagram that reaches the listener is
/// announced once, on the GUI thread, through datagramReceived(), with the
/// address it came from.
class DatagramTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DatagramTransport() override;

    /// Opens the sending side. Throws TransportError when that is impossible.
    virtual void openSender() = 0;

    /// Starts listening without sharing the port with another copy on this
    /// machine. Returns false, with a reason in *error, when the port is held.
    virtual bool startListening(QString* error) = 0;

    /// Sends one datagram to every copy on the subnet, and the same bytes at
    /// once to each of otherNetworks(). Returns false when the broadcast could
    /// not be handed to the network; a copy that cannot leave is dropped like
    /// a datagram lost on the way.
    virtual bool send(const QByteArray& datagram) = 0;

    /// Where every datagram also goes, on the port the transport sends to:
    /// the directed broadcast addresses of other networks, or single hosts
    /// there (see OtherNetworks). Empty unless set: the own segment only.
    void setOtherNetworks(const QList<QHostAddress>& destinations)
    {
        m_otherNetworks = destinations;
    }
    const QList<QHostAddress>& otherNetworks() const { return m_otherNetworks; }

Q_SIGNALS:
    void datagramReceived(const QByteArray& datagram, const QHostAddress& sender);

private:
    QList<QHostAddress> m_otherNetworks;
};

} // namespace tolvex
