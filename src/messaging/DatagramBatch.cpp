// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramBatch.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

namespace tolvex {

namespace {

// Room for the largest datagram IPv4 carries; a buffer only takes memory where
// a datagram was written into it.
constexpr qsizetype SlotSize = 65536;

} // namespace

DatagramBatch::DatagramBatch() = default;

int DatagramBatch::receive(int socket, int limit)
{
    limit = std::clamp(limit, 0, Capacity);
    // Only the slots that the last read filled, and those never used, are made
    // ready again: at a steady trickle one datagram comes per read, and the
    // other slots' buffers and headers are still as they were left.
    for (int i = 0; i < std::max(limit, m_size); ++i) {
        const bool filled = i < m_size;
        const bool neverUsed = i >= m_prepared && i < limit;
        if (!filled && !neverUsed)
            continue;
        QByteArray& slot = m_data[static_cast<std::size_t>(i)];
        // Keeps the buffer it has, unless someone still holds the datagram in
        // it; data() then gives this slot a buffer of its own.
        slot.resize(SlotSize);
        m_vectors[i] = {slot.data(), static_cast<std::size_t>(SlotSize)};
        msghdr& header = m_headers[i].msg_hdr;
        header = {};
        header.msg_name = &m_from[i];
        header.msg_namelen = sizeof m_from[i];
        header.msg_iov = &m_vectors[i];
        header.msg_iovlen = 1;
        m_headers[i].msg_len = 0;
    }
    m_prepared = std::max(m_prepared, limit);
    int received = -1;
    do {
        received = ::recvmmsg(socket, m_headers.data(), static_cast<unsigned>(limit), MSG_DONTWAIT,
                              nullptr);
    } while (received < 0 && errno == EINTR);
    // Nothing waiting, or an error the next read will meet again (such as an
    // ICMP report queued on the socket): either way nothing came this time.
    m_size = std::max(received, 0);
    for (int i = 0; i < m_size; ++i)
        m_data[static_cast<std::size_t>(i)].resize(static_cast<qsizetype>(m_headers[i].msg_len));
    return m_size;
}

QHostAddress DatagramBatch::sender(int index)
{
    const sockaddr_in& from = m_from[static_cast<std::size_t>(index)];
    const std::uint32_t address = ntohl(from.sin_addr.s_addr);
    if (m_lastSender.isNull() || address != m_lastAddress) {
        m_lastAddress = address;
        m_lastSender = QHostAddress(address);
    }
    return m_lastSender;
}

} // namespace tolvex
