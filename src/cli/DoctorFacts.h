// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What `tolvex-cli doctor` found out about this computer, before judging any
// of it. DoctorProbes fills it from the real system; the verdicts (Doctor.h)
// are made from it alone, so that tests can hand them any situation.

#include "CliFormat.h"
#include "messaging/OtherNetworks.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tolvex::cli {

/// The settings file as the desktop program would read it.
struct SettingsFact {
    enum class State { Missing, Readable, Unreadable };
    QString fileName;
    State state = State::Missing;
    /// The nickname a desktop copy of this computer would use.
    QString nickname;
    /// The web share's port as stored; nothing when the file sets none.
    std::optional<QString> webPort;
    /// The nickname as the file holds it; nothing when the file names none.
    std::optional<QString> storedNickname = std::nullopt;
};

/// One IPv4 address of a network interface.
struct InterfaceFact {
    QString name;
    QString address;
    int prefixLength = 0;
    /// Empty when the interface has no broadcast address (a point-to-point link).
    QString broadcast;
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
};

/// Where the system sends a datagram addressed to 255.255.255.255.
struct BroadcastRouteFact {
    enum class State {
        Found,      ///< it leaves through `interfaceName`
        NoRoute,    ///< the system has no route for it: sending fails
        Unreadable, ///< the routing table could not be asked
    };
    State state = State::Unreadable;
    QString interfaceName;
    /// The address it leaves from; may be empty.
    QString source;
    /// The system's reason for NoRoute and Unreadable.
    QString error;
};

/// A process that holds a port, as far as /proc tells.
struct ProcessFact {
    qint64 pid = 0;
    QString name;

    friend bool operator==(const ProcessFact&, const ProcessFact&) = default;
};

/// Whether a port could be bound (and then at once released).
struct PortFact {
    enum class State {
        Free,   ///< bound without trouble
        InUse,  ///< another socket holds it
        Denied, ///< the system forbids it to this user (a port below 1024)
        Failed, ///< anything else; see `error`
    };
    State state = State::Failed;
    QString error;
    /// Who holds it, when InUse and /proc could tell.
    QList<ProcessFact> holders;
};

/// The probe sent through the messaging core and what came back.
struct ProbeFact {
    /// False when the probe was not sent because nothing could listen.
    bool sent = false;
    /// Why the probe could not leave; empty when it did.
    QString sendError;
    /// How many "probe://" came back through the listener during the wait.
    int probesHeard = 0;
    /// Who answered with a join, as `who` lists them.
    QList<WhoEntry> answers;
    int waitedMilliseconds = 0;
};

/// The output of one command that reads the firewall.
struct CommandFact {
    enum class State { NotInstalled, Failed, Succeeded };
    State state = State::NotInstalled;
    QByteArray output;
    /// Why it failed (its error output, or the reason it could not run).
    QString error;
};

struct FirewallFact {
    CommandFact nftJson;    ///< nft -j list ruleset
    CommandFact nftListing; ///< nft -a list ruleset
    CommandFact iptables;   ///< iptables-save
};

struct WebPortFact {
    /// Only when the settings name a usable port number.
    PortFact bind;
    /// The lowest port an ordinary user may listen on.
    int unprivilegedPortStart = 1024;
};

/// One entry of the settings file's list of other networks, and what the
/// probe heard from there.
struct OtherNetworkFact {
    /// What the list made of the entry, its name given a few seconds.
    NetworkVerdict verdict;
    /// This computer's address on the way there; empty when no route leads
    /// there.
    QString routeFrom;
    /// Who answered the probe from there (by the address the answer came
    /// from), as `who` lists them.
    QList<WhoEntry> answered;
};

struct DoctorFacts {
    QString computerName;
    SettingsFact settings;
    QList<InterfaceFact> interfaces;
    BroadcastRouteFact broadcastRoute;
    PortFact udpPort;
    ProbeFact probe;
    FirewallFact firewall;
    WebPortFact webPort;
    /// In the list's order; empty when the settings file lists none.
    QList<OtherNetworkFact> otherNetworks;
};

} // namespace tolvex::cli
