// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as the settings file's list of other networks (the file is shared,
// and every user may write it): split into entries and judged, on a host with
// networks of its own, first before any name is resolved, then with an answer
// made up for every name.
//
// Properties:
// - one verdict per entry, in the list's order, and at most one more than the
//   list holds, which says why the rest is left out;
// - an accepted entry has an IPv4 address that a router can carry to another
//   network, outside the host's own networks, and no reason; every other
//   verdict but a name still resolving says why;
// - no two accepted entries have the same address, and none lies inside
//   another accepted entry's network;
// - judging is deterministic: the same list gives the same verdicts.

#include "FuzzCheck.h"

#include "common/TextCodec.h"
#include "messaging/OtherNetworks.h"
#include "settings/SettingsKeys.h"

#include <QNetworkAddressEntry>

#include <cstddef>
#include <cstdint>

using namespace tolvex;
using tolvex::fuzz::shown;
using State = NetworkVerdict::State;

namespace {

QList<QNetworkAddressEntry> ownNetworks()
{
    QList<QNetworkAddressEntry> own;
    const std::pair<const char*, int> networks[] = {
        {"10.213.0.1", 24}, {"192.168.6.20", 23}, {"172.31.5.5", 32}};
    for (const auto& [address, prefix] : networks) {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QString::fromLatin1(address)));
        entry.setPrefixLength(prefix);
        own << entry;
    }
    return own;
}

quint32 maskOf(int prefix)
{
    return prefix <= 0 ? 0 : (prefix >= 32 ? 0xffffffffu : ~((1u << (32 - prefix)) - 1));
}

/// The network a broadcast address stands for: every whole 255 at its end.
int prefixOf(quint32 address)
{
    int prefix = 32;
    for (int shift = 0; shift < 24 && ((address >> shift) & 0xffu) == 0xffu; shift += 8)
        prefix -= 8;
    return prefix;
}

/// An answer for every name, made from the name: an address in one of a few
/// networks (the host's own among them), none, or a failure.
QHash<QString, NameAnswer> answersFor(const QList<NetworkVerdict>& verdicts)
{
    QHash<QString, NameAnswer> answers;
    for (const NetworkVerdict& verdict : verdicts) {
        if (verdict.name.isEmpty())
            continue;
        const uint hash = qHash(verdict.name);
        NameAnswer answer;
        switch (hash % 4) {
        case 0:
            answer.error = QStringLiteral("Name or service not known");
            break;
        case 1:
            answer.addresses << QHostAddress(QStringLiteral("10.213.0.%1").arg(hash % 256));
            break;
        default:
            answer.addresses << QHostAddress(
                QStringLiteral("10.%1.%2.%3").arg(hash % 3).arg(hash % 5).arg((hash >> 8) % 256));
            break;
        }
        answers.insert(verdict.name, answer);
    }
    return answers;
}

void checkVerdicts(const QStringList& entries, const QList<NetworkVerdict>& verdicts,
                   const QList<QNetworkAddressEntry>& own)
{
    FUZZ_CHECK(verdicts.size() == std::min<qsizetype>(entries.size(), networks::MaxEntries + 1));
    QList<quint32> accepted;
    for (qsizetype i = 0; i < verdicts.size(); ++i) {
        const NetworkVerdict& verdict = verdicts[i];
        FUZZ_CHECK_SAYING(verdict.entry == entries[i], shown(verdict.entry));
        if (verdict.state != State::Accepted) {
            FUZZ_CHECK_SAYING(verdict.state == State::Resolving || !verdict.reason.isEmpty(),
                              shown(verdict.entry));
            continue;
        }
        FUZZ_CHECK_SAYING(verdict.reason.isEmpty(), shown(verdict.reason));
        bool isIPv4 = false;
        const quint32 address = verdict.address.toIPv4Address(&isIPv4);
        FUZZ_CHECK_SAYING(isIPv4, shown(verdict.entry));
        const quint32 first = address >> 24;
        FUZZ_CHECK_SAYING(first != 0 && first != 127 && first < 224 && (address >> 16) != 0xa9feu,
                          shown(verdict.entry));
        for (const QNetworkAddressEntry& network : own) {
            const quint32 mask = maskOf(network.prefixLength());
            FUZZ_CHECK_SAYING((address & mask) != (network.ip().toIPv4Address() & mask),
                              shown(verdict.entry));
        }
        accepted << address;
    }
    for (qsizetype a = 0; a < accepted.size(); ++a) {
        for (qsizetype b = 0; b < accepted.size(); ++b) {
            if (a == b)
                continue;
            FUZZ_CHECK(accepted[a] != accepted[b]);
            const int wider = prefixOf(accepted[b]);
            const bool inside = wider < prefixOf(accepted[a]) &&
                                (accepted[a] & maskOf(wider)) == (accepted[b] & maskOf(wider));
            FUZZ_CHECK_SAYING(!inside, QHostAddress(accepted[a]).toString() + u' ' +
                                           QHostAddress(accepted[b]).toString());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString value =
        decodeText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QStringList entries = splitNetworkList(value);
    const QList<QNetworkAddressEntry> own = ownNetworks();

    const QList<NetworkVerdict> unresolved = judgeNetworks(entries, own, {});
    checkVerdicts(entries, unresolved, own);
    for (const NetworkVerdict& verdict : unresolved)
        FUZZ_CHECK(verdict.name.isEmpty() || verdict.state != State::Accepted);

    const QHash<QString, NameAnswer> answers = answersFor(unresolved);
    const QList<NetworkVerdict> resolved = judgeNetworks(entries, own, answers);
    checkVerdicts(entries, resolved, own);
    for (const NetworkVerdict& verdict : resolved)
        FUZZ_CHECK_SAYING(verdict.state != State::Resolving, shown(verdict.entry));
    FUZZ_CHECK(judgeNetworks(entries, own, answers) == resolved);
    return 0;
}
