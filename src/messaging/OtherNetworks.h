// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The other networks a copy reaches besides its own segment: the list that the
// settings give, the rules that keep a datagram from arriving twice, and the
// names in the list, resolved in the background.
//
// A broadcast stops at the router. Every datagram that a copy broadcasts on its
// own segment therefore also goes, as the same bytes at the same moment, to
// each accepted entry: a directed broadcast address such as 10.1.2.255 (a
// router that forwards directed broadcasts hands it to every computer of that
// network) or a single host. Receiving needs nothing: replies are broadcasts
// on the replier's segment, so the other side must list this network too.

#include "platform/DatagramTransport.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace tolvex {

class HostInfo;

namespace networks {

/// The most entries the list holds: those after them are left out, so that a
/// file that lists thousands costs nothing and says so in one line.
inline constexpr int MaxEntries = 64;

/// Names are looked up again this often: a name that could not be resolved
/// may be resolvable later, and one that was may have moved.
inline constexpr int LookUpAgainMinutes = 3;

} // namespace networks

/// What became of one entry of the list.
struct NetworkVerdict {
    enum class State {
        Accepted,   ///< every datagram also goes to `address`
        Resolving,  ///< a host name whose first answer has not come yet
        Unresolved, ///< a host name the resolver has no IPv4 address for (yet)
        Refused,    ///< left out, for `reason`
    };

    /// The entry as written (trimmed).
    QString entry;
    State state = State::Refused;
    /// Where the copies go once accepted; for a name, what it resolved to.
    QHostAddress address;
    /// For a host name: the name as the resolver is asked (lower case, in
    /// ASCII form, without a final dot). Empty for an address.
    QString name;
    /// Why it is not accepted, in plain words, for the user; empty when
    /// accepted or still resolving.
    QString reason;

    /// One line for the user: "other network ENTRY: REASON".
    QString report() const;

    friend bool operator==(const NetworkVerdict&, const NetworkVerdict&) = default;
};

/// What the resolver answered for a name.
struct NameAnswer {
    /// Its IPv4 addresses, in the resolver's order; empty when it has none.
    QList<QHostAddress> addresses;
    /// Why there is none, as the resolver says it.
    QString error;
};

/// Judges every entry, in the list's order. `own` are the host's networks
/// (its interfaces' IPv4 addresses and netmasks). `names` holds the answers
/// so far, by NetworkVerdict::name; a name without an answer is still being
/// resolved.
///
/// An address whose last number is 255 counts as the broadcast address of a
/// network: 10.1.2.255 of 10.1.2.0/24, 10.1.255.255 of 10.1.0.0/16. Any other
/// address counts as a single host. Refused are, each with its reason: what
/// is no IPv4 address or host name; addresses no router forwards (loopback,
/// multicast, link-local, reserved, the limited broadcast); an entry in one of
/// the host's own networks (its copies hear every broadcast already); an
/// entry listed before; a host in a listed network, and a network inside
/// another listed one (their copies would get every datagram twice); and all
/// entries after the first MaxEntries, in one verdict.
QList<NetworkVerdict> judgeNetworks(const QStringList& entries,
                                    const QList<QNetworkAddressEntry>& own,
                                    const QHash<QString, NameAnswer>& names);

/// Whether a datagram from `sender` comes from where an accepted entry's
/// address points: the network of a broadcast address (by the rule of
/// judgeNetworks), or the single host.
bool isFromEntry(const QHostAddress& entryAddress, const QHostAddress& sender);

/// Looks up host names without blocking the thread that asks.
class NameResolver {
public:
    virtual ~NameResolver();

    /// Starts looking up the IPv4 addresses of `name`. `done` runs later, on
    /// the asking thread's event loop, with the answer; never once the
    /// resolver is gone.
    virtual void lookUp(const QString& name, std::function<void(const NameAnswer&)> done) = 0;
};

/// The system's resolver (getaddrinfo: the hosts file, DNS, ...). Each lookup
/// runs on a thread of its own that nobody waits for, not even the program's
/// end: a name server that never answers holds up neither a window nor an
/// exit.
class SystemNameResolver final : public NameResolver {
public:
    SystemNameResolver();
    ~SystemNameResolver() override;

    void lookUp(const QString& name, std::function<void(const NameAnswer&)> done) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_mailbox;
};

/// The list in force: its entries, their verdicts and where the copies go.
/// It follows the answers for its names and looks them up again every
/// LookUpAgainMinutes, judging the list anew each time with the host's
/// networks as they are then. A name that resolved keeps its address through
/// a lookup that fails.
class OtherNetworks : public QObject {
    Q_OBJECT
public:
    /// Without a resolver, the system's.
    explicit OtherNetworks(const HostInfo& host, std::unique_ptr<NameResolver> resolver = {},
                           QObject* parent = nullptr);
    ~OtherNetworks() override;

    /// Takes a new list and judges it at once; its names are looked up in the
    /// background.
    void setEntries(const QStringList& entries);
    const QStringList& entries() const { return m_entries; }

    const QList<NetworkVerdict>& verdicts() const { return m_verdicts; }

    /// Where every datagram also goes: the accepted entries' addresses, in the
    /// list's order.
    const QList<QHostAddress>& destinations() const { return m_destinations; }

    /// True when no name waits for its first answer.
    bool isSettled() const;

    /// Runs the event loop until the list is settled or `milliseconds` have
    /// passed, for a program that wants its first datagram to reach the names
    /// too. True when settled.
    bool waitUntilSettled(int milliseconds);

    /// Every datagram that `transport` sends from now on also goes to the
    /// destinations, as they change.
    void attach(DatagramTransport& transport);

    /// Looks up every name again and judges the list anew. Runs by itself
    /// every LookUpAgainMinutes while the list holds a name.
    void refresh();

Q_SIGNALS:
    void destinationsChanged(const QList<QHostAddress>& destinations);
    /// Some verdict changed.
    void verdictsChanged();
    /// An entry is left out, or a name cannot be resolved: said once, and
    /// again only when that entry's verdict changes.
    void reported(const QString& text);

private:
    void judge();
    void lookUpNames();
    void lookUp(const QString& name);

    const HostInfo& m_host;
    std::unique_ptr<NameResolver> m_resolver;
    QTimer* m_again;
    QStringList m_entries;
    QList<NetworkVerdict> m_verdicts;
    QList<QHostAddress> m_destinations;
    QHash<QString, NameAnswer> m_answers;
    /// Names whose lookup is on its way.
    QSet<QString> m_lookingUp;
    /// What was last said of each entry.
    QHash<QString, QString> m_said;
};

} // namespace tolvex
