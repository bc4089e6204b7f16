// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What this computer's firewall does with a Tolvex datagram (UDP to port
// 16667), read from the rules as nftables or iptables lists them. The reading
// is deliberately simple: conditions on the protocol, the destination port, the
// connection state ("new") and the loopback interface are judged, every other
// condition (addresses, interfaces, marks...) counts as "may hold". A rule that
// names the port decides even when it has such conditions: whoever wrote it
// meant Tolvex's datagrams.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tolvex::cli::firewall {

/// Which way a datagram crosses the firewall: peers' broadcasts coming in, or
/// this computer's own going out.
enum class Direction { Incoming, Outgoing };

/// Whether a rule's conditions hold for a Tolvex datagram.
enum class Applies { Yes, No, Maybe };

enum class Action { None, Accept, Drop, Jump, Goto, Return };

struct Rule {
    /// The rule as the firewall tool shows it.
    QString text;
    Applies applies = Applies::Yes;
    /// A condition on the destination port that port 16667 meets by name, a
    /// range or a set ("udp dport 16667", "--dports 53,16660:16670").
    bool namesPort = false;
    Action action = Action::None;
    /// The chain of a jump or goto.
    QString target;
};

struct Chain {
    /// The chain as the user names it: "inet filter input", "INPUT (filter)".
    QString name;
    /// Jumps and gotos reach chains of the same group (table) by their name.
    QString group;
    QString chainName;
    /// Set for a base chain that Tolvex's datagrams pass through.
    std::optional<Direction> hook;
    /// The chain's policy drops what no rule accepted.
    bool policyDrops = false;
    QList<Rule> rules;
};

struct Ruleset {
    /// "nftables" or "iptables".
    QString tool;
    QList<Chain> chains;
};

/// What the ruleset does with a Tolvex datagram going one way.
struct Outcome {
    enum class Kind {
        Passes,       ///< nothing drops it
        Dropped,      ///< a rule or a policy drops it
        MaybeDropped, ///< a policy or a catch-all rule drops it unless a rule
                      ///< whose conditions could not be judged lets it through
    };
    Kind kind = Kind::Passes;
    /// The chain where it is decided, as the user names it, and as the
    /// firewall tool addresses it (group, chain name).
    QString chain;
    QString group;
    QString chainName;
    /// The deciding rule's text; empty when the chain's policy decides.
    QString rule;
};

/// Reads `nft -j list ruleset`. `listing` is `nft -a list ruleset`, the rules
/// as text with their handles, so that a rule is shown as the user wrote it;
/// without it a rule is shown by its handle. Nothing when the JSON cannot be
/// read.
std::optional<Ruleset> parseNftJson(const QByteArray& json, const QByteArray& listing = {});

/// Reads the output of `iptables-save` (empty when there is no rule at all).
Ruleset parseIptablesSave(const QByteArray& text);

/// Follows the base chains of the direction, in order, through their jumps.
Outcome evaluate(const Ruleset& ruleset, Direction direction);

} // namespace tolvex::cli::firewall
