// SPDX-License-Identifier: GPL-3.0-or-later
#include "Doctor.h"

#include "common/NicknameCheck.h"
#include "common/Nicknames.h"
#include "common/PortNumber.h"

#include "CliArguments.h"
#include "FirewallRules.h"
#include "messaging/WireFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace tolvex::cli {

namespace {

// Turns facts gathered beforehand about this computer, its network and a broadcast probe into
// findings, each a verdict with a detail and mostly a hint. The checks share no changing state, so
// none depends on another having run; several read the same probe facts, which lets the firewall
// check weigh its rules against what really passed. diagnose() fixes the order of the findings,
// and the two report writers and the exit status work from that list alone.
const QString PortName = QStringLiteral("UDP port %1").arg(wire::Port);

// Leaves the finding's peers empty; the two checks that name peers, checkAnswers() and
// checkOtherNetwork(), fill them in afterwards.
Finding found(const QString& name, Verdict verdict, const QString& detail, const QString& hint = {})
{
    return Finding{name, verdict, detail, hint, {}};
}

// Compares the whole process name, case included, so "Tolvex" or "tolvex-helper" counts as another
// program. heldBy() and checkWebPort() rely on this to tell a copy of Tolvex from a stranger.
bool isTolvex(const ProcessFact& process)
{
    return process.name == u"tolvex" || process.name == u"tolvex-cli";
}

// Example: "tolvex (pid 812), tolvex-cli (pid 934)". An empty list gives an empty text, so the
// callers pick a sentence without a list when no holder is known.
QString processList(const QList<ProcessFact>& processes)
{
    QStringList names;
    for (const ProcessFact& process : processes)
        names << QStringLiteral("%1 (pid %2)").arg(process.name).arg(process.pid);
    return names.join(QStringLiteral(", "));
}

QString seconds(int milliseconds)
{
    // Dividing by 1000.0 keeps the fraction: 1500 gives "1.5 seconds", 2000 gives "2 seconds", and
    // exactly 1000 takes the singular.
    const QString number = QString::number(milliseconds / 1000.0);
    return number + (milliseconds == 1000 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

// Keeps the order of the facts, which decides what broadcastInterface() picks. The loopback is
// left out because it reaches no other computer.
QList<InterfaceFact> usableInterfaces(const QList<InterfaceFact>& interfaces)
{
    QList<InterfaceFact> usable;
    for (const InterfaceFact& interface : interfaces) {
        if (interface.up && !interface.loopback && !interface.address.isEmpty())
            usable << interface;
    }
    return usable;
}

// Both conditions count: a point-to-point link is refused even if it names a broadcast address,
// and any other interface needs one to qualify.
bool carriesBroadcasts(const InterfaceFact& interface)
{
    return !interface.pointToPoint && !interface.broadcast.isEmpty();
}

// An interface that is neither able to carry broadcasts nor point-to-point is shown with its name,
// address and prefix length alone.
QString describe(const InterfaceFact& interface)
{
    QString text = QStringLiteral("%1 %2/%3")
                       .arg(interface.name, interface.address)
                       .arg(interface.prefixLength);
    if (carriesBroadcasts(interface))
        text += QStringLiteral(" broadcast ") + interface.broadcast;
    else if (interface.pointToPoint)
        text += QStringLiteral(" point-to-point");
    return text;
}

/// The first interface that could carry Tolvex's broadcasts, for hints.
std::optional<InterfaceFact> broadcastInterface(const QList<InterfaceFact>& interfaces)
{
    // When several interfaces qualify, the first in the order of the facts wins, so the hints name
    // a single one. The list lives only as long as the loop; the result is a copy and outlives it.
    for (const InterfaceFact& interface : usableInterfaces(interfaces)) {
        if (carriesBroadcasts(interface))
            return interface;
    }
    return std::nullopt;
}

// An empty computer name is a problem because that name stands in for a nickname that is not set
// or is refused.
Finding checkComputerName(const DoctorFacts& facts)
{
    if (facts.computerName.isEmpty()) {
        return found(
            check::ComputerName, Verdict::Problem,
            QStringLiteral("this computer's name cannot be found out, so a copy without "
                           "a nickname in the settings appears under an empty name"),
            QStringLiteral("give the computer a name: sudo hostnamectl set-hostname NAME"));
    }
    return found(check::ComputerName, Verdict::Ok, quoteField(facts.computerName));
}

// Two names are kept apart here: settings.nickname is what the program goes by,
// settings.storedNickname what the file says, if anything. The stored one is judged and the other
// is shown as its replacement, so the finding can say both what is wrong and what is used
// meanwhile.
Finding checkNickname(const DoctorFacts& facts)
{
    const SettingsFact& settings = facts.settings;
    const QString nick = quoteField(settings.nickname);
    // Comes before the nickname is judged: as long as the file cannot be read, there is no telling
    // what it stores.
    if (settings.state == SettingsFact::State::Unreadable) {
        return found(check::Nickname, Verdict::Problem,
                     QStringLiteral("the settings file %1 cannot be read, so Tolvex uses the "
                                    "computer name %2 and cannot save its options")
                         .arg(settings.fileName, nick),
                     QStringLiteral("let every user read and write it: sudo chmod 0666 %1")
                         .arg(settings.fileName));
    }
    // Keeps its %1 open for the file name, which each use below fills in with source.arg().
    // Missing is tested before storedNickname, as a file that is not there can store no name.
    const QString source = settings.state == SettingsFact::State::Missing
                               ? QStringLiteral("the computer name; there is no settings file %1")
                           : settings.storedNickname
                               ? QStringLiteral("from %1")
                               : QStringLiteral("the computer name; the settings file %1 "
                                                "names none");
    // The verdict is the program's own nickname check; the words say more
    // than the options dialog has room for.
    const QString given = settings.storedNickname.value_or(settings.nickname);
    // A nickname stored as an empty text is still a stored one and is judged as such;
    // settings.nickname takes its place only when the file names none.
    const NicknameVerdict verdict = tolvex::checkNickname(given);
    if (!verdict.refusal) {
        return found(check::Nickname, Verdict::Ok,
                     QStringLiteral("%1 (%2)").arg(nick, source.arg(settings.fileName)));
    }
    // Added to the refusals in which the stored name is set aside for another one; the empty case
    // does without it, because there peers are shown an empty name.
    const QString instead =
        QStringLiteral(", so Tolvex uses the computer name %1 instead").arg(nick);
    const QString chooseAnother =
        QStringLiteral("choose a nickname without ':' and '+' in the options dialog (Handle) "
                       "and press Ok");
    switch (*verdict.refusal) {
    case NicknameRefusal::Empty:
        return found(
            check::Nickname, Verdict::Problem,
            QStringLiteral("the nickname is empty (%1): peers list this computer under "
                           "an empty name")
                .arg(source.arg(settings.fileName)),
            QStringLiteral("choose a nickname in the options dialog (Handle) and press Ok"));
    // One sentence serves both reasons, with the character that caused the refusal filled in: ':'
    // for "ann:b", '+' for "ann+b".
    case NicknameRefusal::HoldsColon:
    case NicknameRefusal::HoldsPlus: {
        const QChar separator = *verdict.refusal == NicknameRefusal::HoldsColon ? u':' : u'+';
        return found(check::Nickname, Verdict::Problem,
                     QStringLiteral("the nickname %1 (%2) holds '%3', where peers would cut "
                                    "every message: they would see another name, and private "
                                    "messages would go astray")
                             .arg(quoteField(given), source.arg(settings.fileName), separator) +
                         instead,
                     chooseAnother);
    }
    case NicknameRefusal::TooLong:
        return found(check::Nickname, Verdict::Problem,
                     QStringLiteral("the nickname (%1) is longer than %2 bytes: no datagram "
                                    "could announce it")
                             .arg(source.arg(settings.fileName))
                             .arg(MaxNicknameBytes) +
                         instead,
                     QStringLiteral("choose a shorter nickname in the options dialog (Handle) "
                                    "and press Ok"));
    case NicknameRefusal::Taken:
    case NicknameRefusal::OwnAlready:
        break; // only asked of a change, against the peer list
    }
    // A refusal without words of its own above ends here with the program's general text. The
    // switch has no default, so a reason added to the enumeration is still reported as a problem
    // and not passed over.
    return found(check::Nickname, Verdict::Problem,
                 nicknameRefusalText(*verdict.refusal, verdict.nickname), chooseAnother);
}

// One interface that is up and has an address is enough for ok. Whether broadcasts really get out
// is left to checkBroadcastRoute(), so a computer with nothing but a point-to-point link passes
// here and is judged there.
Finding checkInterfaces(const DoctorFacts& facts)
{
    const QList<InterfaceFact> usable = usableInterfaces(facts.interfaces);
    if (usable.isEmpty()) {
        return found(check::Interfaces, Verdict::Problem,
                     QStringLiteral("no network interface with an IPv4 address is up"),
                     QStringLiteral("connect this computer to the network (cable or Wi-Fi) and "
                                    "run doctor again"));
    }
    QStringList described;
    for (const InterfaceFact& interface : usable)
        described << describe(interface);
    return found(check::Interfaces, Verdict::Ok, described.join(QStringLiteral("; ")));
}

Finding checkBroadcastRoute(const DoctorFacts& facts)
{
    const BroadcastRouteFact& route = facts.broadcastRoute;
    const std::optional<InterfaceFact> candidate = broadcastInterface(facts.interfaces);
    // Empty without a candidate. Both hints that append it test the candidate first, so no command
    // is shown that lacks its interface name.
    const QString addRoute =
        candidate
            ? QStringLiteral("sudo ip route add 255.255.255.255/32 dev %1").arg(candidate->name)
            : QString();
    switch (route.state) {
    // Failing to ask says nothing about the route itself, so the verdict is unknown and does not
    // change the exit status.
    case BroadcastRouteFact::State::Unreadable:
        return found(check::BroadcastRoute, Verdict::Unknown,
                     QStringLiteral("the routing table could not be asked: %1").arg(route.error),
                     QStringLiteral("'ip route get 255.255.255.255' shows the route"));
    case BroadcastRouteFact::State::NoRoute:
        return found(check::BroadcastRoute, Verdict::Problem,
                     QStringLiteral("there is no route for broadcasts to 255.255.255.255 (%1): "
                                    "Tolvex cannot send anything")
                         .arg(route.error),
                     candidate ? QStringLiteral("connect to a network that gives this computer a "
                                                "default route, or give broadcasts a way out: ") +
                                     addRoute
                               : QStringLiteral("connect this computer to the network"));
    case BroadcastRouteFact::State::Found:
        break;
    }

    const QList<InterfaceFact> usable = usableInterfaces(facts.interfaces);
    // Matches by name among the usable interfaces. If several entries bear that name, for instance
    // one for each address, the first of them decides.
    const auto through = std::find_if(usable.begin(), usable.end(), [&](const InterfaceFact& i) {
        return i.name == route.interfaceName;
    });
    // The test against end() must come first, as the iterator may be dereferenced only if
    // something was found. An existing route is not enough: through a point-to-point link the
    // datagrams leave, but not into the local network.
    if (through == usable.end() || !carriesBroadcasts(*through)) {
        const QString what = through == usable.end()
                                 ? QStringLiteral("which has no IPv4 address of the local network")
                                 : QStringLiteral("a point-to-point link (a VPN?)");
        return found(check::BroadcastRoute, Verdict::Problem,
                     QStringLiteral("broadcasts to 255.255.255.255 leave through %1, %2: the "
                                    "computers of the local network do not get them")
                         .arg(route.interfaceName, what),
                     candidate ? QStringLiteral("send them into the local network: ") + addRoute
                               : QStringLiteral("connect this computer to the local network"));
    }
    QString detail = QStringLiteral("broadcasts to 255.255.255.255 leave through %1 (%2/%3)")
                         .arg(through->name, through->address)
                         .arg(through->prefixLength);
    QStringList others;
    for (const InterfaceFact& interface : usable) {
        // Compares names, so a second address on the interface in use is not listed as a network
        // left out. With the route through eth0 and wlan0 up as well, the detail adds that the
        // network of wlan0 does not get the broadcasts; the verdict stays ok.
        if (interface.name != through->name && carriesBroadcasts(interface))
            others << QStringLiteral("%1 (%2/%3)")
                          .arg(interface.name, interface.address)
                          .arg(interface.prefixLength);
    }
    if (!others.isEmpty()) {
        detail += QStringLiteral("; the network of %1 does not get them")
                      .arg(others.join(QStringLiteral(", ")));
    }
    return found(check::BroadcastRoute, Verdict::Ok, detail);
}

// The holders may be unknown even though the port is in use; the text then names the likeliest one
// and points to root. Otherwise one Tolvex process among the holders is enough to call it another
// copy, and the list that follows shows them all.
QString heldBy(const PortFact& port, const QString& what)
{
    if (port.holders.isEmpty()) {
        return QStringLiteral("another program holds %1, most likely another copy of Tolvex (as "
                              "root doctor can tell which)")
            .arg(what);
    }
    const bool tolvex = std::any_of(port.holders.begin(), port.holders.end(), isTolvex);
    return QStringLiteral("%1 holds %2: %3")
        .arg(tolvex ? QStringLiteral("another copy of Tolvex") : QStringLiteral("another program"),
             what, processList(port.holders));
}

/// How the user ends what holds the port: each program its own way.
QString wayOut(const QList<ProcessFact>& holders)
{
    const auto holds = [&](const char16_t* name) {
        return std::any_of(holders.begin(), holders.end(),
                           [name](const ProcessFact& process) { return process.name == name; });
    };
    const QString desktop = QStringLiteral("quit the desktop program (\"Exit\" in its menu)");
    const QString cli = QStringLiteral("stop tolvex-cli (Ctrl+C where it runs, or kill %1)");
    QStringList pids;
    for (const ProcessFact& process : holders) {
        // Only tolvex-cli needs its process numbers in the advice, since the desktop program is
        // ended from its menu. Several numbers are joined with blanks, the way kill takes them.
        if (process.name == u"tolvex-cli")
            pids << QString::number(process.pid);
    }
    // Which of the two programs hold the port decides the advice. With tolvex as 812 and
    // tolvex-cli as 934, both ways are joined and the second ends in "or kill 934)"; with
    // tolvex-cli alone, only that part is shown.
    const bool byDesktop = holds(u"tolvex");
    const bool byCli = holds(u"tolvex-cli");
    if (byCli && !byDesktop)
        return cli.arg(pids.join(u' '));
    if (byDesktop && !byCli)
        return desktop;
    if (byDesktop && byCli)
        return desktop + QStringLiteral(" and ") + cli.arg(pids.join(u' '));
    // Not seen, or another program: the copy it most likely is, either way.
    return QStringLiteral("quit that copy (\"Exit\" in the desktop program; tolvex-cli: "
                          "Ctrl+C where it runs)");
}

// A port in use matters beyond this check: without the port there is no listener for the probe, so
// the later checks have little to judge. The hint therefore asks for a second run once the port is
// free.
Finding checkUdpPort(const DoctorFacts& facts)
{
    const PortFact& port = facts.udpPort;
    switch (port.state) {
    case PortFact::State::Free:
        return found(check::UdpPort, Verdict::Ok,
                     QStringLiteral("%1 is free: no other program on this computer listens on it")
                         .arg(PortName));
    case PortFact::State::InUse:
        return found(check::UdpPort, Verdict::Problem, heldBy(port, PortName),
                     QStringLiteral("only one program per computer can receive on the port, so "
                                    "doctor cannot check the rest; %1, run doctor, then start "
                                    "it again")
                         .arg(wayOut(port.holders)));
    // Both leave the switch for the common finding below, which quotes the error from the facts.
    case PortFact::State::Denied:
    case PortFact::State::Failed:
        break;
    }
    return found(check::UdpPort, Verdict::Problem,
                 QStringLiteral("%1 cannot be listened on: %2").arg(PortName, port.error),
                 QStringLiteral("'ss -uapn sport = :%1' shows what uses the port").arg(wire::Port));
}

Finding checkOwnBroadcast(const DoctorFacts& facts)
{
    const ProbeFact& probe = facts.probe;
    // The order of the three tests matters: not sent means there was no attempt, a send error
    // means the attempt failed, and only when neither holds does a count of zero say anything
    // about receiving.
    if (!probe.sent) {
        return found(check::OwnBroadcast, Verdict::Unknown,
                     QStringLiteral("not checked: without %1 doctor cannot hear its own probe")
                         .arg(PortName));
    }
    if (!probe.sendError.isEmpty()) {
        return found(check::OwnBroadcast, Verdict::Problem,
                     QStringLiteral("the probe could not be sent: %1").arg(probe.sendError),
                     QStringLiteral("see the broadcast route above"));
    }
    if (probe.probesHeard == 0) {
        return found(check::OwnBroadcast, Verdict::Problem,
                     QStringLiteral("the probe sent to 255.255.255.255 did not come back within "
                                    "%1: this computer does not receive broadcasts on %2")
                         .arg(seconds(probe.waitedMilliseconds), PortName),
                     QStringLiteral("a firewall on this computer is the usual cause; see below"));
    }
    return found(
        check::OwnBroadcast, Verdict::Ok,
        QStringLiteral("the probe sent to 255.255.255.255 came back through the listener"));
}

// Silence is unknown and not a problem, because a network without other copies looks the same as
// one where the answers get lost. With answers the verdict starts as ok and becomes a problem if a
// peer bears this computer's nickname.
Finding checkAnswers(const DoctorFacts& facts)
{
    const ProbeFact& probe = facts.probe;
    if (!probe.sent || !probe.sendError.isEmpty()) {
        return found(check::Answers, Verdict::Unknown,
                     QStringLiteral("not checked: no probe was sent"));
    }
    if (probe.answers.isEmpty()) {
        return found(
            check::Answers, Verdict::Unknown,
            QStringLiteral("nobody answered within %1: either no other copy of Tolvex is online "
                           "on this network, or their answers do not reach this computer")
                .arg(seconds(probe.waitedMilliseconds)),
            QStringLiteral("start Tolvex (or tolvex-cli online) on another computer of this "
                           "network and run doctor again; if it still does not answer, look for "
                           "Wi-Fi access points that keep their clients apart, the two computers "
                           "being in different subnets, and a firewall on the other computer"));
    }
    QStringList answered;
    for (const WhoEntry& peer : probe.answers)
        answered << quoteField(peer.nick) +
                        (peer.away ? QStringLiteral(" (away)") : QStringLiteral(" (online)"));
    // The three texts go into one arg() call, which fills all places in a single pass. With
    // chained calls, a "%1" inside a text already inserted could be taken for a place to fill.
    QString detail =
        QStringLiteral("%1 answered within %2: %3")
            .arg(probe.answers.size() == 1 ? QStringLiteral("1 peer")
                                           : QStringLiteral("%1 peers").arg(probe.answers.size()),
                 seconds(probe.waitedMilliseconds), answered.join(QStringLiteral(", ")));
    Finding finding = found(check::Answers, Verdict::Ok, detail);
    finding.peers = probe.answers;

    const QString& own = facts.settings.nickname;
    // An empty nickname is not compared, or a peer with an empty name would be reported as a clash
    // on top of what checkNickname() already says.
    const bool sameName =
        !own.isEmpty() &&
        std::any_of(probe.answers.begin(), probe.answers.end(), [&](const WhoEntry& peer) {
            return nicknamesEqualIgnoringAsciiCase(peer.nick, own);
        });
    // The finding is changed and not replaced, so the list of who answered stays in the report
    // next to the clash.
    if (sameName) {
        finding.verdict = Verdict::Problem;
        finding.detail += QStringLiteral("; another computer answers with this computer's "
                                         "nickname %1, so every peer list shows the two as one")
                              .arg(quoteField(own));
        finding.hint = QStringLiteral("give one of them another nickname in the options dialog "
                                      "(Handle) and press Ok");
    }
    return finding;
}

// Both commands insert at the head of the chain, because an accepting rule placed behind the
// dropping one would not be reached. With nftables the group goes where nft expects the table;
// with iptables it is the table, and -t is left out for filter, the default. Example: group
// "mangle" and chain "INPUT" give "sudo iptables -t mangle -I INPUT -p udp" followed by the port
// and the target.
QString letThrough(const firewall::Ruleset& ruleset, const firewall::Outcome& outcome)
{
    if (ruleset.tool == u"nftables") {
        return QStringLiteral("sudo nft insert rule %1 %2 udp dport %3 accept")
            .arg(outcome.group, outcome.chainName)
            .arg(wire::Port);
    }
    const QString table =
        outcome.group == u"filter" ? QString() : QStringLiteral("-t ") + outcome.group + u' ';
    return QStringLiteral("sudo iptables %1-I %2 -p udp --dport %3 -j ACCEPT")
        .arg(table, outcome.chainName)
        .arg(wire::Port);
}

QString dropDetail(const firewall::Ruleset& ruleset, const firewall::Outcome& outcome,
                   firewall::Direction direction)
{
    const QString which = direction == firewall::Direction::Incoming
                              ? QStringLiteral("incoming datagrams to ")
                              : QStringLiteral("outgoing datagrams to ");
    // An empty rule stands for a drop by the chain's policy, so there is no rule to quote and the
    // sentence names the policy as the cause.
    if (outcome.rule.isEmpty()) {
        return QStringLiteral("%1: the policy of chain %2 drops %3%4, and no rule accepts them")
            .arg(ruleset.tool, outcome.chain, which, PortName);
    }
    return QStringLiteral("%1: the rule \"%2\" in chain %3 drops %4%5")
        .arg(ruleset.tool, outcome.rule, outcome.chain, which, PortName);
}

// Collects the rule sets that could be read, has evaluate() follow incoming and outgoing datagrams
// through each, and settles doubtful outcomes with the probe. A certain drop ends the search at
// once; a doubtful one is held back until the end, because a later rule set or direction may still
// show a certain drop.
Finding checkFirewall(const DoctorFacts& facts)
{
    const FirewallFact& firewall = facts.firewall;
    QList<firewall::Ruleset> rulesets;
    if (firewall.nftJson.state == CommandFact::State::Succeeded) {
        // The command can succeed and its output still not parse; nft then adds no rule set. The
        // rules of both tools are kept side by side, as a drop in either is enough to lose the
        // datagrams.
        if (auto rules =
                firewall::parseNftJson(firewall.nftJson.output, firewall.nftListing.output))
            rulesets << *rules;
    }
    if (firewall.iptables.state == CommandFact::State::Succeeded)
        rulesets << firewall::parseIptablesSave(firewall.iptables.output);
    // Without a single rule set the verdict must not be ok, since that would claim that no rule
    // drops the port although none was read.
    if (rulesets.isEmpty()) {
        if (firewall.nftJson.state == CommandFact::State::NotInstalled &&
            firewall.iptables.state == CommandFact::State::NotInstalled) {
            return found(check::Firewall, Verdict::Unknown,
                         QStringLiteral("neither nft nor iptables-save is installed, so no "
                                        "firewall rules could be read"));
        }
        QStringList reasons;
        for (const CommandFact* command : {&firewall.nftJson, &firewall.iptables}) {
            // Here at least one tool is installed, so the absence of the other explains nothing
            // and its error is left out.
            if (command->state != CommandFact::State::NotInstalled)
                reasons << command->error;
        }
        // Takes out blank errors, so that the joined text has no empty parts; if nothing is left,
        // the sentence below ends without a colon.
        reasons.removeAll(QString());
        return found(check::Firewall, Verdict::Unknown,
                     QStringLiteral("the firewall rules cannot be read%1")
                         .arg(reasons.isEmpty()
                                  ? QString()
                                  : QStringLiteral(": ") + reasons.join(QStringLiteral("; "))),
                     QStringLiteral("run doctor as root to read them: sudo tolvex-cli doctor"));
    }

    // What the probe showed: datagrams that demonstrably passed.
    const bool incomingPassed = !facts.probe.answers.isEmpty();
    // The own probe coming back vouches for the outgoing direction, an answer from a peer for the
    // incoming one. Neither is taken as proof for the other.
    const bool outgoingPassed = facts.probe.probesHeard > 0;
    // Asks for a probe that was sent without an error; otherwise a count of zero would be held
    // against the firewall although nothing had left.
    const bool ownProbeLost =
        facts.probe.sent && facts.probe.sendError.isEmpty() && facts.probe.probesHeard == 0;

    std::optional<Finding> maybe;
    QStringList tools;
    for (const firewall::Ruleset& ruleset : rulesets) {
        tools << ruleset.tool;
        for (const auto direction :
             {firewall::Direction::Incoming, firewall::Direction::Outgoing}) {
            const firewall::Outcome outcome = firewall::evaluate(ruleset, direction);
            const QString detail = dropDetail(ruleset, outcome, direction);
            const QString hint = QStringLiteral("let the port through: %1 (with ufw: sudo ufw "
                                                "allow %2/udp; with firewalld: sudo firewall-cmd "
                                                "--add-port=%2/udp)")
                                     .arg(letThrough(ruleset, outcome))
                                     .arg(wire::Port);
            // The break statements in this switch leave only the switch, so the remaining
            // directions and rule sets are still evaluated.
            switch (outcome.kind) {
            case firewall::Outcome::Kind::Passes:
                break;
            case firewall::Outcome::Kind::Dropped:
                // Returned whatever the probe showed, and ahead of a doubtful outcome found
                // earlier.
                return found(check::Firewall, Verdict::Problem, detail, hint);
            case firewall::Outcome::Kind::MaybeDropped: {
                const bool passed =
                    direction == firewall::Direction::Incoming ? incomingPassed : outgoingPassed;
                // A doubtful drop is dismissed when the probe showed datagrams passing in that
                // direction. Of those that remain, the first is kept, so the finding names one
                // rule and one command.
                if (passed || maybe)
                    break;
                const QString unsure =
                    QStringLiteral(" (unless one of the rules whose conditions doctor cannot "
                                   "judge lets them through)");
                // The probe decides how much the doubt weighs: if it was sent and did not come
                // back, the suspicion becomes a problem and counts for the exit status; otherwise
                // it stays unknown and the detail says what could not be judged.
                maybe =
                    ownProbeLost
                        ? found(check::Firewall, Verdict::Problem,
                                detail + QStringLiteral(", and the own probe did not come back"),
                                hint)
                        : found(check::Firewall, Verdict::Unknown, detail + unsure, hint);
                break;
            }
            }
        }
    }
    if (maybe)
        return *maybe;
    // A doubtful drop that the probe disproved ends here too. The tools listed are those whose
    // rules were read, so the answer covers no others.
    return found(
        check::Firewall, Verdict::Ok,
        QStringLiteral("%1: no rule drops %2").arg(tools.join(QStringLiteral(" and ")), PortName));
}

// Narrows down step by step: no port set, a text that is no port, a port reserved for root, and
// only then the result of listening on it. The web share is optional, so a missing port is ok.
Finding checkWebPort(const DoctorFacts& facts)
{
    if (!facts.settings.webPort) {
        return found(check::WebPort, Verdict::Ok,
                     QStringLiteral("no web share port in the settings; nothing to check"));
    }
    // An empty value is no port either: the web share would refuse it.
    const QString& stored = *facts.settings.webPort;
    const std::optional<quint16> port = parsePortNumber(stored);
    if (!port) {
        return found(check::WebPort, Verdict::Problem,
                     QStringLiteral("the web share's port in the settings: ") +
                         notAPortNumberText(quoteField(stored)),
                     QStringLiteral("enter a port such as 8080 in the options dialog (Port) and "
                                    "press Ok"));
    }
    const QString name = QStringLiteral("TCP port %1").arg(*port);
    const PortFact& bind = facts.webPort.bind;
    // Tested before the result of listening, because doctor run as root could listen on a port
    // that is closed to Tolvex under its user. With a start of 1024, port 80 is a problem whatever
    // the trial showed, while 1024 and 8080 go on to the switch.
    if (*port < facts.webPort.unprivilegedPortStart) {
        return found(check::WebPort, Verdict::Problem,
                     QStringLiteral("the web share's %1 is below %2: only root may listen there, "
                                    "and Tolvex runs with the rights of its user")
                         .arg(name)
                         .arg(facts.webPort.unprivilegedPortStart),
                     QStringLiteral("choose a port of %1 or above, such as 8080, in the options "
                                    "dialog (Port) and press Ok")
                         .arg(facts.webPort.unprivilegedPortStart));
    }
    switch (bind.state) {
    case PortFact::State::Free:
        return found(check::WebPort, Verdict::Ok,
                     QStringLiteral("the web share's %1 can be listened on").arg(name));
    case PortFact::State::InUse:
        // all_of() is true for an empty list, so without the first test a port with unknown
        // holders would pass as Tolvex's own. Unlike the UDP port, this one may be held by Tolvex,
        // but a single stranger among the holders makes it a problem.
        if (!bind.holders.isEmpty() &&
            std::all_of(bind.holders.begin(), bind.holders.end(), isTolvex))
            return found(check::WebPort, Verdict::Ok,
                         QStringLiteral("the web share's %1 is in use by Tolvex: %2")
                             .arg(name, processList(bind.holders)));
        return found(
            check::WebPort, Verdict::Problem,
            bind.holders.isEmpty()
                ? QStringLiteral("the web share's %1 is in use by another program").arg(name)
                : QStringLiteral("the web share's %1 is in use by another program: %2")
                      .arg(name, processList(bind.holders)),
            QStringLiteral("choose another port in the options dialog (Port), or stop "
                           "that program"));
    case PortFact::State::Denied:
    case PortFact::State::Failed:
        break;
    }
    return found(
        check::WebPort, Verdict::Problem,
        QStringLiteral("the web share's %1 cannot be listened on: %2").arg(name, bind.error));
}

/// Replies are broadcasts on the replier's own network: the other side must
/// list this one too.
QString bothDirectionsHint(const DoctorFacts& facts)
{
    // The broadcast address is what the other side can enter in its own list, so the hint names it
    // when an interface here has one.
    const std::optional<InterfaceFact> own = broadcastInterface(facts.interfaces);
    const QString thisNetwork = own && !own->broadcast.isEmpty()
                                    ? QStringLiteral("this network (%1)").arg(own->broadcast)
                                    : QStringLiteral("this network");
    return QStringLiteral("it works both ways only: answers are broadcasts on their own network, "
                          "so the computers there must list %1 as well (key OtherNetworks in "
                          "section [Common] of the settings file; one settings file copied to "
                          "every computer of the office does it); a router between networks "
                          "must also forward directed broadcasts")
        .arg(thisNetwork);
}

// Follows the path to the network and stops at the first obstacle: the entry itself, its name, the
// route, the probe, the answers. The order must stay, as each step means something only if those
// before it succeeded. One call handles one listed network, so several findings can bear the same
// check name.
Finding checkOtherNetwork(const DoctorFacts& facts, const OtherNetworkFact& network)
{
    using State = NetworkVerdict::State;
    const NetworkVerdict& verdict = network.verdict;
    const QString& entry = verdict.entry;
    switch (verdict.state) {
    case State::Refused:
        return found(check::OtherNetwork, Verdict::Problem,
                     entry + QStringLiteral(": ") + verdict.reason,
                     QStringLiteral("take it out of the list in the options dialog"));
    case State::Unresolved:
        return found(check::OtherNetwork, Verdict::Problem,
                     entry + QStringLiteral(": unresolved: ") + verdict.reason,
                     QStringLiteral("check the name, or list the network's broadcast address "
                                    "or the computer's address instead"));
    // A late resolver leaves the matter open, hence unknown, whereas a name that did not resolve
    // is a problem.
    case State::Resolving:
        return found(check::OtherNetwork, Verdict::Unknown,
                     entry + QStringLiteral(": unresolved: the resolver did not answer in time"),
                     QStringLiteral("check this computer's name servers, or list the network's "
                                    "broadcast address instead"));
    case State::Accepted:
        break;
    }
    // A listed name is shown together with the address it led to, so that a wrong resolution can
    // be seen; an entry without a name stands alone.
    const QString where = verdict.name.isEmpty()
                              ? entry
                              : QStringLiteral("%1 (%2)").arg(entry, verdict.address.toString());
    // Tested before the answers, so that silence is put down to the missing route and not to the
    // other network.
    if (network.routeFrom.isEmpty()) {
        return found(check::OtherNetwork, Verdict::Problem,
                     where + QStringLiteral(": no route leads there from this computer"),
                     QStringLiteral("ask whoever runs the network for a route to it"));
    }
    const ProbeFact& probe = facts.probe;
    if (!probe.sent || !probe.sendError.isEmpty()) {
        return found(check::OtherNetwork, Verdict::Unknown,
                     where + QStringLiteral(": not probed: no probe was sent"));
    }
    // Silence is a problem here, unlike in checkAnswers(), because this network was listed on
    // purpose and a route to it exists. The cause may lie on either side, which is why the hint
    // explains both directions.
    if (network.answered.isEmpty()) {
        return found(check::OtherNetwork, Verdict::Problem,
                     where + QStringLiteral(": no answer: is Tolvex running there, and does that "
                                            "network list this one?"),
                     bothDirectionsHint(facts));
    }
    QStringList answered;
    for (const WhoEntry& peer : network.answered)
        answered << quoteField(peer.nick);
    Finding finding = found(check::OtherNetwork, Verdict::Ok,
                            QStringLiteral("%1: %2 answered (%3)")
                                .arg(where,
                                     network.answered.size() == 1
                                         ? QStringLiteral("1 user")
                                         : QStringLiteral("%1 users").arg(network.answered.size()),
                                     answered.join(QStringLiteral(", "))));
    finding.peers = network.answered;
    return finding;
}

// Holds the name by reference, so whatever an entry is built from must outlive the static table in
// labelOf().
struct Label {
    const QString& name;
    const char* text;
};

// Gives the words for the readable report; the JSON report keeps the bare check name. A check
// without an entry here is shown under that bare name, so a new check should get a line in the
// table.
QString labelOf(const QString& name)
{
    static const std::array<Label, 10> labels{{
        {check::ComputerName, "computer name"},
        {check::Nickname, "nickname"},
        {check::Interfaces, "interfaces"},
        {check::BroadcastRoute, "broadcast route"},
        {check::UdpPort, "UDP port"},
        {check::OwnBroadcast, "own broadcast"},
        {check::Answers, "answers"},
        {check::Firewall, "firewall"},
        {check::WebPort, "web share port"},
        {check::OtherNetwork, "other network"},
    }};
    for (const Label& label : labels) {
        if (label.name == name)
            return QString::fromLatin1(label.text);
    }
    return name;
}

// Serves both reports and the exit status, so their idea of how many problems there are cannot
// drift apart.
qsizetype countOf(const QList<Finding>& findings, Verdict verdict)
{
    return std::count_if(findings.begin(), findings.end(),
                         [verdict](const Finding& finding) { return finding.verdict == verdict; });
}

} // namespace

// Both reports use these words, and scripts may compare them in the JSON. formatReport() pads them
// to nine columns, so a longer word would push its label out of line.
QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Ok:
        return QStringLiteral("ok");
    case Verdict::Problem:
        return QStringLiteral("problem");
    case Verdict::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Runs all the checks whatever the earlier ones found, then adds one finding for each listed
// network. The order carries meaning: the hints of checkOwnBroadcast() point to the route "above"
// and the firewall "below", so moving a check would make them wrong.
QList<Finding> diagnose(const DoctorFacts& facts)
{
    QList<Finding> findings{
        checkComputerName(facts),   checkNickname(facts), checkInterfaces(facts),
        checkBroadcastRoute(facts), checkUdpPort(facts),  checkOwnBroadcast(facts),
        checkAnswers(facts),        checkFirewall(facts), checkWebPort(facts),
    };
    for (const OtherNetworkFact& network : facts.otherNetworks)
        findings << checkOtherNetwork(facts, network);
    return findings;
}

QByteArray formatReport(const QList<Finding>& findings)
{
    QString report;
    for (const Finding& finding : findings) {
        // Padding to nine columns lines the labels up: "ok" gets seven blanks, "problem" and
        // "unknown" get two. The hint is indented by the same nine, so it starts below the label.
        report += verdictName(finding.verdict).leftJustified(9) + labelOf(finding.name) +
                  QStringLiteral(": ") + finding.detail + u'\n';
        if (!finding.hint.isEmpty())
            report += QString(9, u' ') + QStringLiteral("hint: ") + finding.hint + u'\n';
    }
    const qsizetype problems = countOf(findings, Verdict::Problem);
    const qsizetype unknown = countOf(findings, Verdict::Unknown);
    report += u'\n';
    // Example: two problems and one unknown end in "2 problems found; 1 check could not tell.";
    // with neither, the line is "No problem found."
    report += problems == 0   ? QStringLiteral("No problem found")
              : problems == 1 ? QStringLiteral("1 problem found")
                              : QStringLiteral("%1 problems found").arg(problems);
    if (unknown > 0) {
        report += unknown == 1 ? QStringLiteral("; 1 check could not tell")
                               : QStringLiteral("; %1 checks could not tell").arg(unknown);
    }
    report += QStringLiteral(".\n");
    return report.toUtf8();
}

// Every check gets its name, verdict, detail and hint, the hint even when it is empty, so a script
// can read these keys without testing for them.
QByteArray formatJsonReport(const QList<Finding>& findings)
{
    QJsonArray checks;
    for (const Finding& finding : findings) {
        QJsonObject entry{
            {QStringLiteral("name"), finding.name},
            {QStringLiteral("verdict"), verdictName(finding.verdict)},
            {QStringLiteral("detail"), finding.detail},
            {QStringLiteral("hint"), finding.hint},
        };
        // Inserted for this check even when nobody answered, then as an empty array, so a script
        // need not tell a missing key from an empty list.
        if (finding.name == check::Answers) {
            QJsonArray peers;
            for (const WhoEntry& peer : finding.peers) {
                peers.append(QJsonObject{
                    {QStringLiteral("nick"), peer.nick},
                    {QStringLiteral("state"),
                     peer.away ? QStringLiteral("away") : QStringLiteral("online")},
                });
            }
            entry.insert(QStringLiteral("peers"), peers);
        }
        checks.append(entry);
    }
    // Counts problems alone; whoever wants the unknown verdicts has to count them among the
    // checks.
    const QJsonObject report{
        {QStringLiteral("checks"), checks},
        {QStringLiteral("problems"), static_cast<int>(countOf(findings, Verdict::Problem))},
    };
    // Compact output has no line breaks of its own, so with the line feed added here the report is
    // exactly one line.
    return QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
}

// Unknown verdicts do not fail the run: three of them without a problem give ExitSuccess, while a
// single problem gives ExitFailure.
int exitStatusOf(const QList<Finding>& findings)
{
    return countOf(findings, Verdict::Problem) == 0 ? ExitSuccess : ExitFailure;
}

} // namespace tolvex::cli
