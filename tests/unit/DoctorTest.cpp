// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Doctor.h"
#include "cli/DoctorProbes.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <ostream>

using namespace tolvex::cli;
using tolvex::NetworkVerdict;

namespace {

/// A computer where everything works: one network card, the port free, its
/// own probe back, a peer answering, an open firewall, a usable web port.
DoctorFacts healthy()
{
    // The verdict cases start from these facts and change as little as possible, so a verdict
    // other than Ok can be traced to that change. A new fact belongs here with a value that raises
    // no problem, or cases that have nothing to do with it will fail.
    DoctorFacts facts;
    facts.computerName = QStringLiteral("alpha");
    // The nickname in use and the stored one are separate facts. They agree here; cases set them
    // apart where a stored nickname is refused and the computer name is used instead, as with
    // "a:b" and "alpha".
    facts.settings = {QStringLiteral("/etc/tolvex/tolvex.ini"), SettingsFact::State::Readable,
                      QStringLiteral("ann"), QStringLiteral("8080"), QStringLiteral("ann")};
    facts.interfaces = {
        {QStringLiteral("lo"), QStringLiteral("127.0.0.1"), 8, QString(), true, true, false},
        {QStringLiteral("eth0"), QStringLiteral("10.213.0.1"), 24, QStringLiteral("10.213.0.255"),
         true, false, false},
    };
    // Names the interface that broadcasts leave through. It has to match an entry of the
    // interfaces above; the case with "wg0" shows what is said when it does not.
    facts.broadcastRoute = {BroadcastRouteFact::State::Found, QStringLiteral("eth0"),
                            QStringLiteral("10.213.0.1"), QString()};
    facts.udpPort = {PortFact::State::Free, QString(), {}};
    // One own probe heard, one answer from bob, who is online, and 2000 milliseconds of waiting,
    // which the findings report as "2 seconds".
    facts.probe = {true, QString(), 1, {{QStringLiteral("bob"), false}}, 2000};
    // A readable listing without any chain, so nothing in it can drop the port. This differs from
    // a listing that could not be read, which leads to Unknown.
    facts.firewall.nftJson = {CommandFact::State::Succeeded,
                              R"({"nftables":[{"metainfo":{"json_schema_version":1}}]})",
                              QString()};
    // One tool missing is no fault as long as the other one can be read.
    facts.firewall.iptables = {CommandFact::State::NotInstalled, {}, QString()};
    // The second value is the first port that programs without root may listen on. Port 8080 is
    // above it, while the cases with port 80 fall below.
    facts.webPort = {{PortFact::State::Free, QString(), {}}, 1024};
    return facts;
}

// Gives the first finding of that name, so with several listed networks it sees only the first.
// The result refers into the list, which must therefore outlive it: keep the list in a variable
// and do not pass a temporary one.
const Finding& findingOf(const QList<Finding>& findings, const QString& name)
{
    // Returned when nothing matches, after the failure is recorded, so the caller's later checks
    // read an empty finding instead of a dangling reference.
    static const Finding none;
    for (const Finding& finding : findings) {
        if (finding.name == name)
            return finding;
    }
    ADD_FAILURE() << "no finding " << name.toStdString();
    return none;
}

// Builds a listing with one input chain. The rules are put behind the chain object within the same
// array, so a rule fragment has to begin with a comma; without rules the array holds the chain
// alone. Both values go into one call of arg(), so a "%1" within the rules would not be filled in.
QByteArray nftInputChain(const char* policy, const QString& rules = {})
{
    return QStringLiteral(
               R"({"nftables":[{"chain":{"family":"inet","table":"filter","name":"input",)"
               R"("handle":1,"type":"filter","hook":"input","prio":0,"policy":"%1"}}%2]})")
        .arg(QString::fromLatin1(policy), rules)
        .toUtf8();
}

// Matches UDP datagrams to port 16667 and drops them without any other condition, so the verdict
// needs no help from the probe. Its handle 4 is what links it to the line of the text listing in
// the firewall cases.
const QString DropPortRule = QStringLiteral(
    R"(,{"rule":{"family":"inet","table":"filter","chain":"input","handle":4,"expr":[)"
    R"({"match":{"op":"==","left":{"payload":{"protocol":"udp","field":"dport"}},"right":16667}},)"
    R"({"drop":null}]}})");
const QString AcceptLanRule = QStringLiteral(
    R"(,{"rule":{"family":"inet","table":"filter","chain":"input","handle":2,"expr":[)"
    R"({"match":{"op":"==","left":{"payload":{"protocol":"ip","field":"saddr"}},)"
    R"("right":{"prefix":{"addr":"10.0.0.0","len":8}}}},{"accept":null}]}})");

/// One entry of the list of other networks, as the probes would find it.
OtherNetworkFact network(const QString& entry, NetworkVerdict::State state,
                         const QString& address = {}, const QString& reason = {},
                         const QString& name = {})
{
    NetworkVerdict verdict;
    verdict.entry = entry;
    verdict.state = state;
    verdict.address = QHostAddress(address);
    verdict.reason = reason;
    verdict.name = name;
    // Only an accepted entry gets a route, as only it has an address to send to. The list of
    // answers starts empty, which stands for a network that was probed and stayed silent.
    const bool accepted = state == NetworkVerdict::State::Accepted;
    return {verdict, accepted ? QStringLiteral("10.213.0.1") : QString(), {}};
}

/// A computer whose list names the network 10.78.0.255, where three users
/// answered the probe.
void withAnsweringNetwork(DoctorFacts& facts)
{
    OtherNetworkFact answering =
        network(QStringLiteral("10.78.0.255"), NetworkVerdict::State::Accepted, "10.78.0.255");
    // dave is away and still counts as a user who answered, hence "3 users answered" in the cases.
    answering.answered = {{"carol", false}, {"dave", true}, {"erin", false}};
    // Replaces the list instead of adding to it, so cases may change otherNetworks[0] right after
    // calling this.
    facts.otherNetworks = {answering};
}

// detail, hint and notInHint hold fragments and not whole sentences, so the wording around them
// can change without touching the cases.
struct VerdictCase {
    const char* description;
    // Gets the facts of a healthy computer and breaks them in the way the case describes. An empty
    // function checks the healthy verdict itself.
    std::function<void(DoctorFacts&)> change;
    // The name of the check whose finding is examined. Other checks may change as well: when the
    // port is in use, the probe's findings become Unknown too.
    QString check;
    Verdict verdict;
    /// Words the finding's detail must hold.
    QStringList detail;
    /// Words its hint must hold (none: no words required).
    QStringList hint = {};
    /// Words its hint must not hold: advice meant for another case.
    QStringList notInHint = {};
};

// Found by gtest through the argument's namespace; it makes a failure show the description instead
// of the bytes of the case.
void PrintTo(const VerdictCase& c, std::ostream* out)
{
    *out << c.description;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

// Runs the diagnosis on the changed facts and looks closely at one finding, then holds all the
// others to the general rules, so a case also catches a finding elsewhere that lost its text or
// its hint.
TEST_P(Verdicts, FollowFromTheFacts)
{
    const VerdictCase& c = GetParam();
    DoctorFacts facts = healthy();
    c.change(facts);
    const QList<Finding> findings = diagnose(facts);
    const Finding& finding = findingOf(findings, c.check);
    // The names are compared rather than the enum values, so a failure shows words, with the
    // detail beside them.
    EXPECT_EQ(verdictName(finding.verdict), verdictName(c.verdict)) << finding.detail.toStdString();
    for (const QString& word : c.detail)
        EXPECT_TRUE(finding.detail.contains(word))
            << "[" << word.toStdString() << "] not in: " << finding.detail.toStdString();
    for (const QString& word : c.hint)
        EXPECT_TRUE(finding.hint.contains(word))
            << "[" << word.toStdString() << "] not in: " << finding.hint.toStdString();
    for (const QString& word : c.notInHint)
        EXPECT_FALSE(finding.hint.contains(word))
            << "[" << word.toStdString() << "] in: " << finding.hint.toStdString();
    // Every finding says something; every problem also says what to do.
    for (const Finding& each : findings) {
        EXPECT_FALSE(each.detail.isEmpty()) << each.name.toStdString();
        if (each.verdict == Verdict::Problem) {
            EXPECT_FALSE(each.hint.isEmpty()) << each.name.toStdString();
        }
    }
    // Nothing is asked of the exit status for the other verdicts, because a change may cause a
    // problem in another check. With the port in use, for example, the answers are Unknown while
    // the UDP port itself is a Problem.
    if (c.verdict == Verdict::Problem) {
        EXPECT_EQ(exitStatusOf(findings), 1);
    }
}

using S = QStringList;
using F = DoctorFacts;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, Verdicts, ::testing::Values(
    VerdictCase{"a computer name", [](F&) {}, check::ComputerName, Verdict::Ok, S{"\"alpha\""}},
    VerdictCase{"no computer name", [](F& f) { f.computerName.clear(); }, check::ComputerName,
                Verdict::Problem, S{"cannot be found out"}, S{"hostnamectl"}},
    VerdictCase{"the nickname of the settings", [](F&) {}, check::Nickname, Verdict::Ok,
                S{"\"ann\"", "/etc/tolvex/tolvex.ini"}},
    VerdictCase{"no settings file: the computer name",
                [](F& f) { f.settings.state = SettingsFact::State::Missing; f.settings.nickname = "alpha"; f.settings.storedNickname.reset(); },
                check::Nickname, Verdict::Ok, S{"\"alpha\"", "the computer name", "no settings file"}},
    VerdictCase{"no nickname in the settings: the computer name",
                [](F& f) { f.settings.nickname = "alpha"; f.settings.storedNickname.reset(); },
                check::Nickname, Verdict::Ok, S{"\"alpha\"", "the computer name", "names none"}},
    VerdictCase{"blanks become underscores",
                [](F& f) { f.settings.nickname = "ann_lee"; f.settings.storedNickname = "ann lee"; },
                check::Nickname, Verdict::Ok, S{"\"ann_lee\""}},
    VerdictCase{"an unreadable settings file",
                [](F& f) { f.settings.state = SettingsFact::State::Unreadable; f.settings.nickname = "alpha"; },
                check::Nickname, Verdict::Problem, S{"cannot be read", "\"alpha\""}, S{"chmod 0666 /etc/tolvex/tolvex.ini"}},
    VerdictCase{"an empty nickname", [](F& f) { f.settings.nickname.clear(); f.settings.storedNickname = ""; },
                check::Nickname, Verdict::Problem, S{"empty"}},
    VerdictCase{"an empty computer name and no nickname",
                [](F& f) { f.settings.nickname.clear(); f.settings.storedNickname.reset(); },
                check::Nickname, Verdict::Problem, S{"empty", "the computer name"}},
    VerdictCase{"a nickname with a colon: the computer name instead",
                [](F& f) { f.settings.nickname = "alpha"; f.settings.storedNickname = "a:b"; },
                check::Nickname, Verdict::Problem, S{"\"a:b\"", "':'", "the computer name \"alpha\" instead"},
                S{"without ':' and '+'"}},
    VerdictCase{"a nickname with a plus: the computer name instead",
                [](F& f) { f.settings.nickname = "alpha"; f.settings.storedNickname = "a+b"; },
                check::Nickname, Verdict::Problem, S{"\"a+b\"", "'+'", "the computer name \"alpha\" instead"}},
    VerdictCase{"a nickname too long to announce: the computer name instead",
                [](F& f) { f.settings.nickname = "alpha"; f.settings.storedNickname = QString(65499, u'x'); },
                check::Nickname, Verdict::Problem, S{"longer than 65498 bytes", "the computer name \"alpha\" instead"},
                S{"a shorter nickname"}},
    VerdictCase{"the longest nickname that can be announced",
                [](F& f) { f.settings.nickname = f.settings.storedNickname.emplace(65498, u'x'); },
                check::Nickname, Verdict::Ok, S{"/etc/tolvex/tolvex.ini"}},
    VerdictCase{"a nickname with a line break is shown on one line",
                [](F& f) { f.settings.nickname = "a\nb"; f.settings.storedNickname = "a\nb"; }, check::Nickname,
                Verdict::Ok, S{"\"a\\nb\""}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// Loopback and interfaces that are down do not count as a network. A second card that misses the
// broadcasts is only mentioned, with verdict Ok. A route through tun0 or the unknown wg0 is a
// Problem, and the hint names eth0, the card that has a broadcast address. A missing route is a
// Problem as well, but a routing table that cannot be asked is only Unknown: not being able to
// look proves nothing.
INSTANTIATE_TEST_SUITE_P(Network, Verdicts, ::testing::Values(
    VerdictCase{"one network card", [](F&) {}, check::Interfaces, Verdict::Ok,
                S{"eth0 10.213.0.1/24 broadcast 10.213.0.255"}},
    VerdictCase{"loopback only", [](F& f) { f.interfaces.removeLast(); }, check::Interfaces,
                Verdict::Problem, S{"no network interface"}},
    VerdictCase{"the card is down", [](F& f) { f.interfaces.last().up = false; }, check::Interfaces,
                Verdict::Problem, S{"no network interface"}},
    VerdictCase{"broadcasts leave through the card", [](F&) {}, check::BroadcastRoute, Verdict::Ok,
                S{"leave through eth0 (10.213.0.1/24)"}},
    VerdictCase{"a second card does not get them",
                [](F& f) { f.interfaces << InterfaceFact{"wlan0", "192.168.1.5", 24, "192.168.1.255", true, false, false}; },
                check::BroadcastRoute, Verdict::Ok, S{"eth0", "wlan0 (192.168.1.5/24) does not get them"}},
    VerdictCase{"broadcasts go into a VPN",
                [](F& f) {
                    // A VPN as the system lists it: 32 bits, no broadcast address and the
                    // point-to-point flag set.
                    f.interfaces << InterfaceFact{"tun0", "10.8.0.2", 32, "", true, false, true};
                    // This is what makes it a Problem. With the interface alone the route would
                    // still lead through eth0, as in the case of the second card.
                    f.broadcastRoute.interfaceName = "tun0";
                },
                check::BroadcastRoute, Verdict::Problem, S{"tun0", "point-to-point"},
                S{"sudo ip route add 255.255.255.255/32 dev eth0"}},
    VerdictCase{"broadcasts go through an interface without an IPv4 address",
                [](F& f) { f.broadcastRoute.interfaceName = "wg0"; },
                check::BroadcastRoute, Verdict::Problem, S{"wg0", "no IPv4 address"}, S{"dev eth0"}},
    VerdictCase{"no route for broadcasts",
                [](F& f) { f.broadcastRoute = {BroadcastRouteFact::State::NoRoute, "", "", "Network is unreachable"}; },
                check::BroadcastRoute, Verdict::Problem, S{"no route", "Network is unreachable"}, S{"dev eth0"}},
    VerdictCase{"the routing table cannot be asked",
                [](F& f) { f.broadcastRoute = {BroadcastRouteFact::State::Unreadable, "", "", "Permission denied"}; },
                check::BroadcastRoute, Verdict::Unknown, S{"Permission denied"}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// The holder's name decides the advice. "tolvex" leads to quitting the desktop program,
// "tolvex-cli" to stopping that process by its pid, and "nc" is reported as another program. With
// no holder known, another copy is only called most likely. These cases also clear the probe,
// since without the port none could be made; leaving it would describe a state that cannot occur.
INSTANTIATE_TEST_SUITE_P(Port, Verdicts, ::testing::Values(
    VerdictCase{"the port is free", [](F&) {}, check::UdpPort, Verdict::Ok, S{"UDP port 16667 is free"}},
    VerdictCase{"another copy holds it",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "Address in use", {{812, "tolvex"}}}; f.probe = {}; },
                check::UdpPort, Verdict::Problem, S{"another copy of Tolvex holds UDP port 16667: tolvex (pid 812)"},
                S{"quit the desktop program (\"Exit\" in its menu)"}, S{"tolvex-cli"}},
    VerdictCase{"tolvex-cli holds it: stop it, no desktop menu to speak of",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "Address in use", {{77, "tolvex-cli"}}}; f.probe = {}; },
                check::UdpPort, Verdict::Problem, S{"another copy of Tolvex holds UDP port 16667: tolvex-cli (pid 77)"},
                S{"stop tolvex-cli (Ctrl+C where it runs, or kill 77)"}, S{"Exit", "desktop"}},
    VerdictCase{"another program holds it",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "Address in use", {{90, "nc"}}}; f.probe = {}; },
                check::UdpPort, Verdict::Problem, S{"another program holds UDP port 16667: nc (pid 90)"}},
    VerdictCase{"someone holds it, but who cannot be seen",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "Address in use", {}}; f.probe = {}; },
                check::UdpPort, Verdict::Problem, S{"most likely another copy of Tolvex"}},
    VerdictCase{"the port cannot be bound for another reason",
                [](F& f) { f.udpPort = {PortFact::State::Failed, "Cannot assign", {}}; f.probe = {}; },
                check::UdpPort, Verdict::Problem, S{"Cannot assign"}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// A lost own probe is a Problem, but silence from others is Unknown, because a user may simply be
// alone. Without the port both checks are Unknown, as nothing was tried. The waiting time is
// turned into seconds, so 500 milliseconds read as "0.5 seconds", and the noun follows the count:
// "1 peer", "2 peers". "ANN" clashes with the own nickname "ann" because letter case does not tell
// them apart.
INSTANTIATE_TEST_SUITE_P(Probe, Verdicts, ::testing::Values(
    VerdictCase{"the own probe came back", [](F&) {}, check::OwnBroadcast, Verdict::Ok, S{"came back"}},
    VerdictCase{"the own probe was lost", [](F& f) { f.probe.probesHeard = 0; }, check::OwnBroadcast,
                Verdict::Problem, S{"did not come back within 2 seconds"}, S{"firewall"}},
    VerdictCase{"the probe could not leave",
                [](F& f) { f.probe.sendError = "Unable to send a message (Network is unreachable)"; f.probe.probesHeard = 0; f.probe.answers = {}; },
                check::OwnBroadcast, Verdict::Problem, S{"could not be sent", "Network is unreachable"}},
    VerdictCase{"no probe without the port",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "", {}}; f.probe = {}; },
                check::OwnBroadcast, Verdict::Unknown, S{"not checked"}},
    VerdictCase{"a peer answered", [](F&) {}, check::Answers, Verdict::Ok,
                S{"1 peer answered within 2 seconds: \"bob\" (online)"}},
    VerdictCase{"two peers answered, one away",
                [](F& f) { f.probe.answers << WhoEntry{"carol", true}; f.probe.waitedMilliseconds = 500; },
                check::Answers, Verdict::Ok, S{"2 peers answered within 0.5 seconds: \"bob\" (online), \"carol\" (away)"}},
    VerdictCase{"alone on the network: nobody is not a fault",
                [](F& f) { f.probe.answers.clear(); }, check::Answers, Verdict::Unknown,
                S{"nobody answered within 2 seconds"}, S{"tolvex-cli online", "Wi-Fi"}},
    VerdictCase{"someone else answers with this computer's nickname, in other letters",
                [](F& f) { f.probe.answers << WhoEntry{"ANN", false}; }, check::Answers, Verdict::Problem,
                S{"\"ANN\" (online)", "nickname \"ann\"", "as one"}},
    VerdictCase{"no answers without a probe",
                [](F& f) { f.udpPort = {PortFact::State::InUse, "", {}}; f.probe = {}; },
                check::Answers, Verdict::Unknown, S{"not checked"}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// A rule that drops the port, or a dropping policy without rules, is a Problem by itself. A
// dropping policy with a rule that may accept is judged by the probe: answers from others give Ok,
// only the own probe coming back gives Unknown, and a lost own probe gives Problem. Rules that
// cannot be read give Unknown, and so does having neither tool.
INSTANTIATE_TEST_SUITE_P(Firewall, Verdicts, ::testing::Values(
    VerdictCase{"nothing drops the port", [](F&) {}, check::Firewall, Verdict::Ok,
                S{"nftables: no rule drops UDP port 16667"}},
    VerdictCase{"a rule drops the port",
                [](F& f) { f.firewall.nftJson.output = nftInputChain("accept", DropPortRule); },
                check::Firewall, Verdict::Problem,
                S{"nftables: the rule \"rule with handle 4 (handle 4)\" in chain inet filter input drops incoming datagrams to UDP port 16667"},
                S{"sudo nft insert rule inet filter input udp dport 16667 accept", "ufw allow 16667/udp"}},
    VerdictCase{"the rule is shown as the listing writes it",
                [](F& f) {
                    // The JSON is the same as in the case before; only the text listing is added.
                    // The verdict must stay the same while the rule is now quoted as an
                    // administrator knows it.
                    f.firewall.nftJson.output = nftInputChain("accept", DropPortRule);
                    // The rule is found in this text by its handle: "# handle 4" belongs to handle
                    // 4 of the JSON. Without a listing the detail falls back to "rule with handle
                    // 4", as the case above shows.
                    f.firewall.nftListing = {CommandFact::State::Succeeded,
                        "table inet filter { # handle 1\n\tchain input { # handle 1\n"
                        "\t\ttype filter hook input priority filter; policy accept;\n"
                        "\t\tudp dport 16667 counter packets 3 bytes 99 drop # handle 4\n\t}\n}\n", {}};
                },
                check::Firewall, Verdict::Problem, S{"\"udp dport 16667 counter packets 3 bytes 99 drop (handle 4)\""}},
    VerdictCase{"the policy drops the port",
                [](F& f) { f.firewall.nftJson.output = nftInputChain("drop"); f.probe.answers.clear(); f.probe.probesHeard = 0; },
                check::Firewall, Verdict::Problem,
                S{"the policy of chain inet filter input drops incoming datagrams to UDP port 16667"}},
    VerdictCase{"the policy may drop it, and nothing came in",
                [](F& f) { f.firewall.nftJson.output = nftInputChain("drop", AcceptLanRule); f.probe.answers.clear(); },
                check::Firewall, Verdict::Unknown, S{"unless one of the rules"}, S{"nft insert rule"}},
    VerdictCase{"the policy may drop it, and the own probe was lost",
                [](F& f) { f.firewall.nftJson.output = nftInputChain("drop", AcceptLanRule); f.probe.answers.clear(); f.probe.probesHeard = 0; },
                check::Firewall, Verdict::Problem, S{"the own probe did not come back"}},
    VerdictCase{"the policy may drop it, but answers came in",
                [](F& f) { f.firewall.nftJson.output = nftInputChain("drop", AcceptLanRule); },
                check::Firewall, Verdict::Ok, S{"no rule drops"}},
    VerdictCase{"iptables drops what nftables cannot show",
                [](F& f) {
                    // The rule names a range, and 16667 lies between 16660 and 16670, so searching
                    // the text for the port number would miss it. REJECT counts as dropping. The
                    // nftables listing is still the healthy one, so a single tool that reports a
                    // drop is enough.
                    f.firewall.iptables = {CommandFact::State::Succeeded,
                        "*filter\n:INPUT ACCEPT [0:0]\n-A INPUT -p udp -m multiport --dports 16660:16670 -j REJECT\nCOMMIT\n", {}};
                },
                check::Firewall, Verdict::Problem,
                S{"iptables: the rule \"-A INPUT -p udp -m multiport --dports 16660:16670 -j REJECT\" in chain INPUT (filter)"},
                S{"sudo iptables -I INPUT -p udp --dport 16667 -j ACCEPT"}},
    VerdictCase{"an outgoing drop in another table of iptables",
                [](F& f) {
                    // Takes the nftables listing away, so the verdict rests on iptables alone.
                    f.firewall.nftJson = {};
                    // The drop is in the table raw and in the chain for outgoing datagrams. The
                    // hint therefore needs "-t raw" and OUTPUT; for the table filter in the case
                    // above the command carries no "-t".
                    f.firewall.iptables = {CommandFact::State::Succeeded,
                        "*raw\n:OUTPUT ACCEPT [0:0]\n-A OUTPUT -p udp --dport 16667 -j DROP\nCOMMIT\n", {}};
                },
                check::Firewall, Verdict::Problem, S{"drops outgoing datagrams"},
                S{"sudo iptables -t raw -I OUTPUT -p udp --dport 16667 -j ACCEPT"}},
    VerdictCase{"rules readable by root only",
                [](F& f) {
                    // Both tools are there but fail, and both reasons have to appear in the
                    // detail. Without this second failure the check would still have to deal with
                    // a tool that is not installed.
                    f.firewall.nftJson = {CommandFact::State::Failed, {}, "nft: Operation not permitted (you must be root)"};
                    f.firewall.iptables = {CommandFact::State::Failed, {}, "iptables-save: Permission denied (you must be root)"};
                },
                check::Firewall, Verdict::Unknown, S{"cannot be read", "Operation not permitted", "Permission denied"},
                S{"sudo tolvex-cli doctor"}},
    VerdictCase{"no firewall tool installed",
                [](F& f) { f.firewall.nftJson = {}; }, check::Firewall, Verdict::Unknown,
                S{"neither nft nor iptables-save"}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// Having no port in the settings means that there is nothing to check, whereas an empty one is an
// invalid number. Port 80 is a Problem even when it could be bound, because doctor may run as root
// while the program does not; if the system lets anyone use ports from 0 on, it is Ok. A port in
// use is a Problem unless the holder is Tolvex itself. " 8080 " is refused for its blanks and not
// trimmed.
INSTANTIATE_TEST_SUITE_P(WebShare, Verdicts, ::testing::Values(
    VerdictCase{"a usable port", [](F&) {}, check::WebPort, Verdict::Ok, S{"TCP port 8080 can be listened on"}},
    VerdictCase{"no port in the settings", [](F& f) { f.settings.webPort.reset(); }, check::WebPort,
                Verdict::Ok, S{"nothing to check"}},
    VerdictCase{"an empty port in the settings", [](F& f) { f.settings.webPort = ""; }, check::WebPort,
                Verdict::Problem, S{"\"\" is not a port number"}},
    VerdictCase{"a port below 1024",
                [](F& f) { f.settings.webPort = "80"; f.webPort.bind = {PortFact::State::Denied, "Permission denied", {}}; },
                check::WebPort, Verdict::Problem, S{"TCP port 80 is below 1024", "only root"}, S{"8080"}},
    VerdictCase{"a port below 1024 even when doctor runs as root",
                [](F& f) { f.settings.webPort = "80"; }, check::WebPort, Verdict::Problem, S{"below 1024"}},
    VerdictCase{"a low port where the system allows it",
                [](F& f) { f.settings.webPort = "80"; f.webPort.unprivilegedPortStart = 0; },
                check::WebPort, Verdict::Ok, S{"TCP port 80 can be listened on"}},
    VerdictCase{"not a port number", [](F& f) { f.settings.webPort = "eighty"; }, check::WebPort,
                Verdict::Problem, S{"\"eighty\" is not a port number (a whole number from 1 to 65535, such as 8080)"}},
    VerdictCase{"port 0", [](F& f) { f.settings.webPort = "0"; }, check::WebPort, Verdict::Problem,
                S{"\"0\" is not a port number"}},
    VerdictCase{"a port too large", [](F& f) { f.settings.webPort = "65536"; }, check::WebPort,
                Verdict::Problem, S{"is not a port number"}},
    VerdictCase{"a port with blanks around it, which the web server refuses",
                [](F& f) { f.settings.webPort = " 8080 "; }, check::WebPort, Verdict::Problem,
                S{"\" 8080 \" is not a port number"}},
    VerdictCase{"in use by another program",
                [](F& f) { f.webPort.bind = {PortFact::State::InUse, "", {{77, "nginx"}}}; }, check::WebPort,
                Verdict::Problem, S{"in use by another program: nginx (pid 77)"}},
    VerdictCase{"in use by Tolvex's own web share",
                [](F& f) { f.webPort.bind = {PortFact::State::InUse, "", {{5, "tolvex"}}}; }, check::WebPort,
                Verdict::Ok, S{"in use by Tolvex: tolvex (pid 5)"}}
), tolvex::test::NamedBy<&VerdictCase::description>());
// An accepted entry is judged by its answers, and one that was refused or cannot be resolved is a
// Problem with its reason. A name still being resolved is Unknown, since the answer may only be
// late. A missing route is reported instead of missing answers, because nothing could have been
// sent. When the port was not available, the entry is "not probed" even though the facts still
// hold answers.
INSTANTIATE_TEST_SUITE_P(OtherNetworks, Verdicts, ::testing::Values(
    VerdictCase{"a listed network answered", withAnsweringNetwork, check::OtherNetwork, Verdict::Ok,
                S{"10.78.0.255: 3 users answered (\"carol\", \"dave\", \"erin\")"}},
    VerdictCase{"a listed network did not answer",
                [](F& f) { withAnsweringNetwork(f); f.otherNetworks[0].answered.clear(); },
                check::OtherNetwork, Verdict::Problem,
                S{"10.78.0.255: no answer: is Tolvex running there, and does that network list this one?"},
                S{"both ways", "must list this network (10.213.0.255)", "OtherNetworks", "every computer"}},
    VerdictCase{"a host name answered, with what it resolved to",
                [](F& f) {
                    f.otherNetworks = {network("files.example", NetworkVerdict::State::Accepted, "10.78.0.9", {}, "files.example")};
                    // A single answer, which checks the singular "1 user".
                    f.otherNetworks[0].answered = {{"frank", false}};
                },
                check::OtherNetwork, Verdict::Ok, S{"files.example (10.78.0.9): 1 user answered (\"frank\")"}},
    VerdictCase{"an entry left out, with its reason",
                [](F& f) { f.otherNetworks = {network("10.213.0.255", NetworkVerdict::State::Refused, {},
                        "left out: lies in this computer's own network 10.213.0.0/24")}; },
                check::OtherNetwork, Verdict::Problem,
                S{"10.213.0.255: left out: lies in this computer's own network 10.213.0.0/24"}, S{"options dialog"}},
    VerdictCase{"a name that cannot be resolved",
                [](F& f) { f.otherNetworks = {network("nowhere.example", NetworkVerdict::State::Unresolved, {},
                        "it cannot be resolved (Name or service not known)", "nowhere.example")}; },
                check::OtherNetwork, Verdict::Problem,
                S{"nowhere.example: unresolved: it cannot be resolved (Name or service not known)"}, S{"check the name"}},
    VerdictCase{"a name the resolver did not answer for in time",
                [](F& f) { f.otherNetworks = {network("slow.example", NetworkVerdict::State::Resolving, {}, {}, "slow.example")}; },
                check::OtherNetwork, Verdict::Unknown, S{"slow.example: unresolved", "in time"}},
    VerdictCase{"no route to a listed network",
                [](F& f) { withAnsweringNetwork(f); f.otherNetworks[0].routeFrom.clear(); f.otherNetworks[0].answered.clear(); },
                check::OtherNetwork, Verdict::Problem, S{"10.78.0.255: no route"}, S{"route"}},
    VerdictCase{"no probe without the port, so nothing said of the answers",
                [](F& f) { withAnsweringNetwork(f); f.udpPort = {PortFact::State::InUse, "", {}}; f.probe = {}; },
                check::OtherNetwork, Verdict::Unknown, S{"10.78.0.255: not probed"}}
), tolvex::test::NamedBy<&VerdictCase::description>());

// clang-format on

TEST(DoctorReport, GivesOneVerdictPerListedNetworkAfterTheChecks)
{
    DoctorFacts facts = healthy();
    withAnsweringNetwork(facts);
    // Accepted but without answers, so it is a Problem beside the first network, which is Ok. Two
    // different verdicts show that the networks are not merged into one finding.
    facts.otherNetworks << network("10.79.0.255", NetworkVerdict::State::Accepted, "10.79.0.255");
    const QList<Finding> findings = diagnose(facts);
    // Nine fixed checks and two networks. The networks come last, at 9 and 10, in the order of the
    // list; the size is asserted first because the lines below index the list.
    ASSERT_EQ(findings.size(), 11);
    EXPECT_EQ(findings[9].name, check::OtherNetwork);
    EXPECT_TRUE(findings[9].detail.startsWith(QLatin1String("10.78.0.255: 3 users")));
    EXPECT_EQ(findings[10].name, check::OtherNetwork);
    EXPECT_TRUE(findings[10].detail.startsWith(QLatin1String("10.79.0.255: no answer")));
    // One silent network is enough for status 1, although the first one answered.
    EXPECT_EQ(exitStatusOf(findings), 1);
    const QByteArray report = formatReport(findings);
    EXPECT_TRUE(report.contains("other network: 10.78.0.255: 3 users answered"))
        << report.toStdString();
}

TEST(DoctorReport, ListsEveryCheckInOrder)
{
    // Without listed networks no finding speaks of them. The order is fixed because the report is
    // read from top to bottom, and the JSON test below picks findings by their index in it.
    const QList<Finding> findings = diagnose(healthy());
    QStringList names;
    for (const Finding& finding : findings)
        names << finding.name;
    EXPECT_EQ(names, (QStringList{check::ComputerName, check::Nickname, check::Interfaces,
                                  check::BroadcastRoute, check::UdpPort, check::OwnBroadcast,
                                  check::Answers, check::Firewall, check::WebPort}));
    // Status 0 here also shows that healthy() contains no hidden problem, on which the verdict
    // cases rely.
    EXPECT_EQ(exitStatusOf(findings), 0);
}

// A user alone on the network, without root: nothing is known to be wrong.
TEST(DoctorReport, CouldNotTellIsNoFailure)
{
    DoctorFacts facts = healthy();
    facts.probe.answers.clear();
    // iptables is not installed in these facts, so once nft fails no tool is left that could show
    // the rules.
    facts.firewall.nftJson = {CommandFact::State::Failed, {}, QStringLiteral("nft: not root")};
    const QList<Finding> findings = diagnose(facts);
    EXPECT_EQ(findingOf(findings, check::Answers).verdict, Verdict::Unknown);
    EXPECT_EQ(findingOf(findings, check::Firewall).verdict, Verdict::Unknown);
    // Only a Problem turns the status into 1; two findings that are Unknown leave it at 0.
    EXPECT_EQ(exitStatusOf(findings), 0);
}

TEST(DoctorReport, ReadsAsLinesWithTheirVerdicts)
{
    // Made by hand, so the test covers the layout alone and does not depend on the wording of
    // diagnose.
    const QList<Finding> findings{
        {check::ComputerName, Verdict::Ok, QStringLiteral("\"alpha\""), QString(), {}},
        {check::UdpPort, Verdict::Problem, QStringLiteral("held"), QStringLiteral("quit it"), {}},
        {check::Answers, Verdict::Unknown, QStringLiteral("nobody"), QString(), {}},
    };
    // The verdict is padded to nine columns, "ok" with seven blanks and "problem" with two, and
    // the hint is indented by the same nine. A finding without a hint gets no hint line. The last
    // line counts problems and unknown checks separately.
    EXPECT_EQ(formatReport(findings), "ok       computer name: \"alpha\"\n"
                                      "problem  UDP port: held\n"
                                      "         hint: quit it\n"
                                      "unknown  answers: nobody\n"
                                      "\n"
                                      "1 problem found; 1 check could not tell.\n");
    // With nothing unknown, the part about checks that could not tell is left out.
    EXPECT_EQ(formatReport({findings[0]}),
              "ok       computer name: \"alpha\"\n\nNo problem found.\n");
    EXPECT_EQ(exitStatusOf(findings), 1);
}

TEST(DoctorReport, GivesScriptsOneJsonObject)
{
    DoctorFacts facts = healthy();
    // Added behind bob, so the peers in the JSON have to be bob and then carol, one online and one
    // away.
    facts.probe.answers << WhoEntry{QStringLiteral("carol"), true};
    facts.udpPort.state = PortFact::State::Free;
    // Port 80 is below the 1024 of the healthy facts, which gives exactly one problem for the
    // count below.
    facts.settings.webPort = QStringLiteral("80");
    const QByteArray json = formatJsonReport(diagnose(facts));
    ASSERT_TRUE(json.endsWith('\n'));
    // The only line break is the one at the end, so a script can read the report as a single line.
    EXPECT_EQ(json.count('\n'), 1);

    const QJsonObject report = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(report.value(u"problems").toInt(), 1);
    const QJsonArray checks = report.value(u"checks").toArray();
    // Asserted before the list is indexed with 6 and 8 below.
    ASSERT_EQ(checks.size(), 9);
    for (const QJsonValue& entry : checks) {
        const QJsonObject check = entry.toObject();
        EXPECT_FALSE(check.value(u"name").toString().isEmpty());
        EXPECT_TRUE(
            QStringList({"ok", "problem", "unknown"}).contains(check.value(u"verdict").toString()));
        EXPECT_FALSE(check.value(u"detail").toString().isEmpty());
        // The hint is present even where it is empty, so a script need not test for the key.
        EXPECT_TRUE(check.value(u"hint").isString());
    }
    // Index 6 is the check of the answers and index 8 that of the web port, following the order
    // that ListsEveryCheckInOrder fixes. A check inserted before them moves both.
    const QJsonObject answers = checks[6].toObject();
    EXPECT_EQ(answers.value(u"name").toString(), check::Answers);
    // Only the nickname and the state are given, and the away flag of an entry is turned into the
    // word "online" or "away".
    EXPECT_EQ(answers.value(u"peers").toArray(),
              (QJsonArray{QJsonObject{{"nick", "bob"}, {"state", "online"}},
                          QJsonObject{{"nick", "carol"}, {"state", "away"}}}));
    const QJsonObject web = checks[8].toObject();
    EXPECT_EQ(web.value(u"verdict").toString(), u"problem");
    EXPECT_FALSE(web.value(u"hint").toString().isEmpty());
}

} // namespace

// The tables of /proc/net that tell who holds a port, as Linux 6 writes them.
TEST(PortHolders, AreFoundByTheirSocketInodes)
{
    // Ports are in hexadecimal: 411B is 4 * 4096 + 283 = 16667, and 411C is 16668. The first line
    // holds the column titles and must not be taken for a socket. The inode is the number that
    // leads to the process holding the socket.
    const QByteArray udp =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  712: 00000000:411B 00000000:0000 07 00000000:00000000 00:00000000 00000000     0   "
        "     0 123456 2 0000000000000000 0\n"
        "  713: 0100007F:411C 00000000:0000 07 00000000:00000000 00:00000000 00000000     0   "
        "     0 654321 2 0000000000000000 0\n";
    // The neighbouring port has to give the other inode and port 80 none, so the match is on the
    // whole port number. The last argument is false because UDP sockets have no listening state.
    EXPECT_EQ(socketInodes(udp, 16667, false), QList<quint64>{123456});
    EXPECT_EQ(socketInodes(udp, 16668, false), QList<quint64>{654321});
    EXPECT_TRUE(socketInodes(udp, 80, false).isEmpty());

    // The addresses of this table are 32 digits long instead of 8, so the port cannot be read from
    // a fixed column. 1F90 is 8080 in both rows; the state tells them apart, 0A for listening and
    // 01 for an established connection.
    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000     0        0 5555 1 0000000000000000 100 0 0 10 "
        "0\n"
        "   1: 0000000000000000FFFF00000100007F:1F90 0000000000000000FFFF00000100007F:A000 01 "
        "00000000:00000000 00:00000000 00000000     0        0 6666 1 0000000000000000 20 4 0 10 "
        "-1\n";
    // A connection to the port is not who listens on it.
    EXPECT_EQ(socketInodes(tcp6, 8080, true), QList<quint64>{5555});
    // An empty table, with not even the titles, gives an empty list.
    EXPECT_TRUE(socketInodes("", 8080, true).isEmpty());
}
