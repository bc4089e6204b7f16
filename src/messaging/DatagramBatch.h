// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>

namespace tolvex {

/// The datagrams that wait on a socket, read with one system call, in the
/// order they came. The buffers live from one read to the next, so reading
/// allocates nothing; a datagram handed out stays whole for whoever holds a
/// copy of it, even when the batch is filled again meanwhile (the copy then
/// keeps the old buffer and the batch takes a new one).
class DatagramBatch {
public:
    /// The most datagrams one read takes.
    static constexpr int Capacity = 32;

    DatagramBatch();

    /// Reads what waits on the non-blocking socket, at most `limit` datagrams
    /// (and at most Capacity), replacing what the batch held. Returns how many
    /// came: 0 when none waits or the socket failed.
    int receive(int socket, int limit);

    int size() const { return m_size; }
    const QByteArray& datagram(int index) const { return m_data[index]; }
    /// Where the datagram came from.
    QHostAddress sender(int index);

private:
    std::array<QByteArray, Capacity> m_data;
    std::array<sockaddr_in, Capacity> m_from{};
    std::array<iovec, Capacity> m_vectors{};
    std::array<mmsghdr, Capacity> m_headers{};
    int m_size = 0;
    // Slots [0, m_prepared) have a whole buffer and a header that points at
    // it, except the m_size that the last read filled (and shrank).
    int m_prepared = 0;
    // Datagrams mostly come from a few peers: the last sender's address is
    // kept, so that the next one from there costs no new address object.
    std::uint32_t m_lastAddress = 0;
    QHostAddress m_lastSender;
};

} // namespace tolvex
