// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the web address exchange: which address a copy tells the
// peer that asks, and which replies may open the user's browser.

#include "Limits.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace tolvex {

class HostInfo;
class Tncq;

/// The requests for a web share's address that this copy has sent and that
/// still wait for their reply. Anyone on the network can send a reply, so a
/// reply opens the browser only when it answers one of these: otherwise any
/// peer could open any page in anyone's browser at will.
class WebAddressRequests {
public:
    /// How long a request waits for its reply, in milliseconds.
    static constexpr std::uint32_t PendingMilliseconds = 60'000;
    /// At most this many requests wait at once; a new one pushes out the oldest.
    static constexpr std::size_t MaxPending = limits::PendingWebRequests;

    /// A request to `peer` was sent at tick `now` (milliseconds). The peer is
    /// remembered by its kept nickname.
    void asked(const QString& peer, std::uint32_t now);

    /// A reply from `peer` arrived at tick `now`. True when it answers a
    /// request to exactly that nickname that still waits, the oldest one,
    /// which is then answered; each request takes one reply.
    bool answered(const QString& peer, std::uint32_t now);

    /// Requests that still wait at tick `now`.
    std::size_t pending(std::uint32_t now);

private:
    void forgetExpired(std::uint32_t now);

    struct Request {
        QString peer;
        std::uint32_t sentAt;
    };
    std::deque<Request> m_requests;
};

/// The address of a web share as it is told to a peer:
/// "http://" + host + ":" + port + "/".
QString webShareAddress(const QString& host, std::uint16_t port);

/// The local address at which the peer whose datagram is being handled
/// reaches this computer: the address of the interface that leads to it.
/// When that cannot be told (no sender known, no route), the host's first
/// IPv4 address, as the messaging component gives it.
QString addressForCurrentSender(Tncq& ncq, const HostInfo& host);

/// The address of a reply as something to open: a well-formed http address
/// with a host, starting with "http://" exactly. Nothing for anything else.
std::optional<QUrl> webAddressToOpen(const QString& address);

} // namespace tolvex
