// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebExchange.h"

#include "TextBounds.h"
#include "common/Nicknames.h"
#include "messaging/BaseNcq.h"
#include "platform/HostInfo.h"

#include <QHostAddress>

#include <algorithm>

namespace tolvex {

void WebAddressRequests::asked(const QString& peer, std::uint32_t now)
{
    forgetExpired(now);
    if (m_requests.size() >= MaxPending)
        m_requests.pop_front();
    m_requests.push_back({keptNickname(peer), now});
}

bool WebAddressRequests::answered(const QString& peer, std::uint32_t now)
{
    forgetExpired(now);
    const auto request =
        std::find_if(m_requests.begin(), m_requests.end(),
                     [&peer](const Request& r) { return nicknamesEqual(r.peer, peer); });
    if (request == m_requests.end())
        return false;
    m_requests.erase(request);
    return true;
}

std::size_t WebAddressRequests::pending(std::uint32_t now)
{
    forgetExpired(now);
    return m_requests.size();
}

void WebAddressRequests::forgetExpired(std::uint32_t now)
{
    // The tick counter wraps; the difference of two readings does not care.
    std::erase_if(m_requests,
                  [now](const Request& r) { return now - r.sentAt > PendingMilliseconds; });
}

QString webShareAddress(const QString& host, std::uint16_t port)
{
    return QStringLiteral("http://") + host + u':' + QString::number(port) + u'/';
}

QString addressForCurrentSender(Tncq& ncq, const HostInfo& host)
{
    // A computer on several networks (cable and Wi-Fi, a VPN, containers) has
    // an address on each; only the one on the asker's side is sure to reach it.
    const QHostAddress sender = ncq.currentSender();
    if (!sender.isNull()) {
        const QString local = host.localAddressToward(sender);
        if (!local.isEmpty())
            return local;
    }
    QString address;
    ncq.GetLocalIP(0, address);
    return address;
}

std::optional<QUrl> webAddressToOpen(const QString& address)
{
    if (!address.startsWith(QLatin1String("http://")))
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace tolvex
