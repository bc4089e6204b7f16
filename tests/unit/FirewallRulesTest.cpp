// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FirewallRules.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

using namespace tolvex::cli::firewall;

namespace tolvex::cli::firewall {

// Sits in the namespace of Outcome because googletest finds PrintTo through argument-dependent
// lookup. A failed comparison then shows the kind, chain and rule in words; moved into the unnamed
// namespace below, it would no longer be found for an Outcome.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    // Indexed by the integer value of the kind, so the strings must stand in the order in which
    // Outcome::Kind declares its enumerators. A new enumerator needs its string here too, or the
    // index runs past the array.
    static const char* kinds[] = {"Passes", "Dropped", "MaybeDropped"};
    *out << kinds[static_cast<int>(outcome.kind)] << " in [" << outcome.chain.toStdString()
         << "] by [" << outcome.rule.toStdString() << "]";
}

} // namespace tolvex::cli::firewall

namespace {

// Building blocks of `nft -j list ruleset`, in the shape nft 1.0 writes them.
const char* const UdpPort = R"({"payload":{"protocol":"udp","field":"dport"}})";

// Both operands are JSON text and go in as they are, so the caller decides the type: 16667 becomes
// a number, while a string such as "lo" must bring its own quotes. Only the operator is quoted
// here.
QString match(const char* left, const QString& right, const char* op = "==")
{
    // One arg() call with three strings replaces all the markers in a single pass, so a percent
    // sign inside an operand cannot be taken for another marker.
    return QStringLiteral(R"({"match":{"op":"%1","left":%2,"right":%3}})")
        .arg(QString::fromLatin1(op), QString::fromLatin1(left), right);
}

// Takes whatever nft allows on the right of a port match: a number, a set with ranges, or the
// quoted name of a set with its @ sign.
QString portIs(const QString& right, const char* op = "==")
{
    return match(UdpPort, right, op);
}

const QString Accept = QStringLiteral(R"({"accept":null})");
const QString Drop = QStringLiteral(R"({"drop":null})");
// Unlike accept and drop, reject carries an object instead of null. The cases expect it to count
// as Dropped all the same.
const QString Reject = QStringLiteral(R"({"reject":{"type":"icmpx","expr":"port-unreachable"}})");
// A statement without a verdict. Placed between a match and a drop, it checks that the evaluation
// goes on to the drop behind it.
const QString Counter = QStringLiteral(R"({"counter":{"packets":0,"bytes":0}})");

// The second argument becomes the JSON key, so "goto" gives {"goto":{"target":"lan"}}. The
// difference shows when the target ends without a verdict: a jump goes on with the caller's next
// rule, a goto does not come back.
QString jump(const char* target, const char* how = "jump")
{
    return QStringLiteral(R"({"%1":{"target":"%2"}})")
        .arg(QString::fromLatin1(how), QString::fromLatin1(target));
}

// The expressions keep their order, which matters because nft works through a rule from left to
// right: the matches have to come before the verdict. An empty list gives a rule with "expr":[],
// which decides nothing.
QString rule(const char* chain, int handle, const QStringList& expressions,
             const char* family = "inet", const char* table = "filter")
{
    // The expressions go in last. Each chained arg() call scans the text built so far, so nothing
    // after this step can mistake a percent sign in an expression for a marker.
    return QStringLiteral(
               R"({"rule":{"family":"%1","table":"%2","chain":"%3","handle":%4,"expr":[%5]}})")
        .arg(QString::fromLatin1(family), QString::fromLatin1(table), QString::fromLatin1(chain))
        .arg(handle)
        .arg(expressions.join(u','));
}

// A chain with a hook is one the kernel enters by itself, and its policy decides when no rule
// does. The priority is 0 in each of them, so a case cannot use it to put two chains of one hook
// in order.
QString baseChain(const char* name, const char* hook, const char* policy,
                  const char* family = "inet", const char* table = "filter")
{
    return QStringLiteral(R"({"chain":{"family":"%1","table":"%2","name":"%3","handle":1,)"
                          R"("type":"filter","hook":"%4","prio":0,"policy":"%5"}})")
        .arg(QString::fromLatin1(family), QString::fromLatin1(table), QString::fromLatin1(name),
             QString::fromLatin1(hook), QString::fromLatin1(policy));
}

// Has no hook, priority or policy, so packets get here only through a jump or goto from another
// chain, and reaching its end gives no verdict.
QString regularChain(const char* name, const char* family = "inet", const char* table = "filter")
{
    return QStringLiteral(R"({"chain":{"family":"%1","table":"%2","name":"%3","handle":2}})")
        .arg(QString::fromLatin1(family), QString::fromLatin1(table), QString::fromLatin1(name));
}

// Puts the metainfo object first, as nft does, then the items in the order given, so the rules of
// a chain run in the order in which a case lists them. An empty list still gives a valid document
// that holds the metainfo alone.
QByteArray ruleset(const QStringList& items)
{
    QStringList all{QStringLiteral(R"({"metainfo":{"version":"1.0.6","json_schema_version":1}})")};
    all << items;
    return (QStringLiteral(R"({"nftables":[)") + all.join(u',') + QStringLiteral("]}")).toUtf8();
}

// Uses EXPECT and a default Outcome on a failed parse, because googletest's ASSERT macros return
// without a value and so do not compile in a function that returns one. The test goes on without
// touching an empty optional.
Outcome incoming(const QByteArray& json)
{
    const std::optional<Ruleset> rules = parseNftJson(json);
    EXPECT_TRUE(rules.has_value()) << json.toStdString();
    return rules ? evaluate(*rules, Direction::Incoming) : Outcome{};
}

struct NftCase {
    // Also handed to the name generator of the suite, and googletest wants distinct test names, so
    // no two cases should share a description.
    const char* description;
    // The chains, sets and rules that follow the metainfo object. A rule has to name the family,
    // table and chain of the chain it belongs to; the defaults of the helpers agree on inet and
    // filter.
    QStringList items;
    Outcome::Kind expected;
    /// The chain that decides, when the datagram does not pass.
    const char* chain;
};

void PrintTo(const NftCase& c, std::ostream* out)
{
    *out << c.description;
}

class NftInput : public ::testing::TestWithParam<NftCase> {};

// The cases ask about a UDP datagram to port 16667. The set of 53 and 16660-16670 holds it, since
// 16660 <= 16667 <= 16670, so the drop applies; with the range starting at 16668 the match fails
// and the accept policy lets the datagram through.
TEST_P(NftInput, DecidesWhatHappensToIncomingDatagrams)
{
    const NftCase& c = GetParam();
    const Outcome outcome = incoming(ruleset(c.items));
    EXPECT_EQ(outcome.kind, c.expected) << c.description;
    // A datagram that passes has no deciding chain to compare, which is why those cases leave the
    // field as "".
    if (c.expected != Outcome::Kind::Passes) {
        EXPECT_EQ(outcome.chain, QString::fromLatin1(c.chain)) << c.description;
    }
}

const QString InputAccepts = baseChain("input", "input", "accept");
// With this policy, a datagram that no rule decides is dropped, and the outcome names the base
// chain itself: "inet filter input".
const QString InputDrops = baseChain("input", "input", "drop");
// The cases count on this match not holding for the datagram in question. Accepting loopback in
// front of a drop policy therefore leaves the outcome at Dropped, not MaybeDropped.
const QString Lo = match(R"({"meta":{"key":"iifname"}})", QStringLiteral(R"("lo")"));
// Treated like loopback: a datagram that opens a new exchange is neither established nor related,
// so accepting those states does not let it in.
const QString Established =
    match(R"({"ct":{"key":"state"}})", QStringLiteral(R"(["established","related"])"), "in");
// Whether this holds depends on the sender, which the evaluation does not know. Accepting the
// whole LAN before a drop policy gives MaybeDropped, but once the same rule also names the port,
// the expected outcome is Passes.
const QString FromLan = match(R"({"payload":{"protocol":"ip","field":"saddr"}})",
                              QStringLiteral(R"({"prefix":{"addr":"10.0.0.0","len":8}})"));
// Has the same port number as the UDP cases, so the protocol is all that can keep the drop from
// applying.
const QString TcpPort =
    match(R"({"payload":{"protocol":"tcp","field":"dport"}})", QStringLiteral("16667"));
// Covers every UDP datagram whatever its port. With an accept it is enough to pass a drop policy;
// with a transport-header match it supplies the protocol which that match leaves open.
const QString L4Udp = match(R"({"meta":{"key":"l4proto"}})", QStringLiteral(R"("udp")"));

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NftInput, ::testing::Values(
    NftCase{"no table at all", {}, Outcome::Kind::Passes, ""},
    NftCase{"an input chain that accepts", {InputAccepts}, Outcome::Kind::Passes, ""},
    NftCase{"the port dropped by name",
            {InputAccepts, rule("input", 2, {portIs("16667"), Drop})}, Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"the port rejected, by l4proto and a transport-header match",
            {InputAccepts, rule("input", 2, {L4Udp, match(R"({"payload":{"protocol":"th","field":"dport"}})", "16667"), Reject})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"the port in an anonymous set with a range",
            {InputAccepts, rule("input", 2, {portIs(R"({"set":[53,{"range":[16660,16670]}]})"), Counter, Drop})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"a set and a range that leave the port out",
            {InputAccepts, rule("input", 2, {portIs(R"({"set":[53,{"range":[16668,16670]}]})"), Drop})},
            Outcome::Kind::Passes, ""},
    NftCase{"every port but this one dropped",
            {InputAccepts, rule("input", 2, {portIs("16667", "!="), Drop})}, Outcome::Kind::Passes, ""},
    NftCase{"ports above 16000 dropped",
            {InputAccepts, rule("input", 2, {portIs("16000", ">"), Drop})}, Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"the same port of TCP dropped", {InputAccepts, rule("input", 2, {TcpPort, Drop})}, Outcome::Kind::Passes, ""},
    NftCase{"an ip6 table dropping everything",
            {baseChain("input", "input", "drop", "ip6")}, Outcome::Kind::Passes, ""},
    NftCase{"a forward chain dropping everything",
            {baseChain("forward", "forward", "drop")}, Outcome::Kind::Passes, ""},
    NftCase{"a drop policy, only loopback, connections and ssh accepted",
            {InputDrops, rule("input", 2, {Lo, Accept}), rule("input", 3, {Established, Accept}),
             rule("input", 4, {match(R"({"payload":{"protocol":"tcp","field":"dport"}})", "22"), Accept})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"a drop policy with the port accepted",
            {InputDrops, rule("input", 2, {Lo, Accept}), rule("input", 3, {portIs("16667"), Accept})},
            Outcome::Kind::Passes, ""},
    NftCase{"a drop policy with the port accepted from the LAN only",
            {InputDrops, rule("input", 2, {FromLan, portIs("16667"), Accept})}, Outcome::Kind::Passes, ""},
    NftCase{"a drop policy with the whole LAN accepted",
            {InputDrops, rule("input", 2, {FromLan, Accept})}, Outcome::Kind::MaybeDropped, "inet filter input"},
    NftCase{"a drop policy with every UDP datagram accepted",
            {InputDrops, rule("input", 2, {L4Udp, Accept})}, Outcome::Kind::Passes, ""},
    NftCase{"a rule that names the port drops even with a condition on the source",
            {InputAccepts, rule("input", 2, {FromLan, Accept}), rule("input", 3, {portIs("16667"), Drop})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"a catch-all drop after a rule that may accept",
            {InputAccepts, rule("input", 2, {FromLan, Accept}), rule("input", 3, {Drop})},
            Outcome::Kind::MaybeDropped, "inet filter input"},
    NftCase{"a drop in a chain jumped to",
            {InputAccepts, regularChain("lan"), rule("input", 2, {jump("lan")}),
             rule("lan", 3, {portIs("16667"), Drop})},
            Outcome::Kind::Dropped, "inet filter lan"},
    NftCase{"an accept in a chain jumped to, before the policy drops",
            {InputDrops, regularChain("allowed"), rule("input", 2, {jump("allowed")}),
             rule("allowed", 3, {portIs("16667"), Accept})},
            Outcome::Kind::Passes, ""},
    NftCase{"a jumped-to chain that returns leaves the rest of the caller",
            {InputAccepts, regularChain("lan"), rule("input", 2, {jump("lan")}),
             rule("lan", 3, {}), rule("input", 4, {portIs("16667"), Drop})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"after a goto, the end of the target ends the caller too",
            {InputDrops, regularChain("lan"), rule("input", 2, {jump("lan", "goto")}),
             rule("input", 3, {portIs("16667"), Accept})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"a named set holding the port",
            {QStringLiteral(R"({"set":{"family":"inet","name":"blocked","table":"filter","type":"inet_service","handle":4,"elem":[5353,16667]}})"),
             InputAccepts, rule("input", 2, {portIs(R"("@blocked")"), Drop})},
            Outcome::Kind::Dropped, "inet filter input"},
    NftCase{"a drop in the prerouting hook counts for incoming",
            {baseChain("pre", "prerouting", "accept"), rule("pre", 2, {portIs("16667"), Drop})},
            Outcome::Kind::Dropped, "inet filter pre"},
    NftCase{"iptables-nft's untranslatable match before a reject proves nothing",
            {baseChain("INPUT", "input", "accept", "ip"),
             rule("INPUT", 4, {L4Udp, QStringLiteral(R"({"xt":{"type":"match","name":"multiport"}})"),
                               QStringLiteral(R"({"xt":{"type":"target","name":"REJECT"}})")}, "ip")},
            Outcome::Kind::Passes, ""},
    NftCase{"of two input chains, the second drops",
            {InputAccepts, baseChain("other", "input", "accept", "ip", "other"),
             rule("other", 2, {portIs("16667"), Drop}, "ip", "other")},
            Outcome::Kind::Dropped, "ip other other"}
), tolvex::test::NamedBy<&NftCase::description>());
// clang-format on

TEST(NftRules, ShowsTheRuleAsTheListingWritesIt)
{
    // Captured from nft 1.0.6: `nft -j list ruleset` and `nft -a list ruleset`.
    const QByteArray json =
        R"({"nftables": [{"metainfo": {"version": "1.0.6", "release_name": "Lester Gooch #5", "json_schema_version": 1}}, {"table": {"family": "ip", "name": "fw", "handle": 1}}, {"set": {"family": "ip", "name": "blocked", "table": "fw", "type": "inet_service", "handle": 4, "elem": [5353, 16667]}}, {"chain": {"family": "ip", "table": "fw", "name": "input", "handle": 1, "type": "filter", "hook": "input", "prio": 0, "policy": "accept"}}, {"chain": {"family": "ip", "table": "fw", "name": "lan", "handle": 2}}, {"chain": {"family": "ip", "table": "fw", "name": "outgoing", "handle": 3, "type": "filter", "hook": "output", "prio": 0, "policy": "accept"}}, {"rule": {"family": "ip", "table": "fw", "chain": "input", "handle": 5, "expr": [{"jump": {"target": "lan"}}]}}, {"rule": {"family": "ip", "table": "fw", "chain": "lan", "handle": 6, "expr": [{"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": "@blocked"}}, {"counter": {"packets": 0, "bytes": 0}}, {"reject": {"type": "icmp", "expr": "port-unreachable"}}]}}, {"rule": {"family": "ip", "table": "fw", "chain": "outgoing", "handle": 7, "expr": [{"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": {"range": [16660, 16670]}}}, {"drop": null}]}}]})";
    // The handles tie this text to the JSON: the rule with handle 6 there is the line ending in "#
    // handle 6" here. Tables, chains and sets carry handles as well, and a rule's number has to be
    // unique only within its table.
    const QByteArray listing =
        "table ip fw { # handle 1\n"
        "\tset blocked { # handle 4\n"
        "\t\ttype inet_service\n"
        "\t\telements = { 5353, 16667 }\n"
        "\t}\n"
        "\n"
        "\tchain input { # handle 1\n"
        "\t\ttype filter hook input priority filter; policy accept;\n"
        "\t\tjump lan # handle 5\n"
        "\t}\n"
        "\n"
        "\tchain lan { # handle 2\n"
        "\t\tudp dport @blocked counter packets 0 bytes 0 reject # handle 6\n"
        "\t}\n"
        "\n"
        "\tchain outgoing { # handle 3\n"
        "\t\ttype filter hook output priority filter; policy accept;\n"
        "\t\tudp dport 16660-16670 drop # handle 7\n"
        "\t}\n"
        "}\n";
    const std::optional<Ruleset> rules = parseNftJson(json, listing);
    ASSERT_TRUE(rules.has_value());

    // The input chain holds nothing but a jump, so the verdict falls in lan, where @blocked stands
    // for 5353 and 16667. The outcome names lan and not the base chain that led there.
    const Outcome in = evaluate(*rules, Direction::Incoming);
    EXPECT_EQ(in.kind, Outcome::Kind::Dropped);
    EXPECT_EQ(in.chain, u"ip fw lan");
    // The full chain name comes in two parts as well: family and table as the group, then the bare
    // chain name.
    EXPECT_EQ(in.group, u"ip fw");
    EXPECT_EQ(in.chainName, u"lan");
    // The wording comes from the listing, without its indentation and with the handle moved from
    // the trailing comment into parentheses. The JSON alone would not give this text.
    EXPECT_EQ(in.rule, u"udp dport @blocked counter packets 0 bytes 0 reject (handle 6)");

    // Only the chain on the output hook counts in this direction. Its range 16660-16670 includes
    // 16667, so its drop applies whatever the input side does.
    const Outcome out = evaluate(*rules, Direction::Outgoing);
    EXPECT_EQ(out.kind, Outcome::Kind::Dropped);
    EXPECT_EQ(out.rule, u"udp dport 16660-16670 drop (handle 7)");

    // Without the listing the rule is still named.
    EXPECT_EQ(evaluate(*parseNftJson(json), Direction::Incoming).rule,
              u"rule with handle 6 (handle 6)");
}

// The loopback rule does not decide, so the drop comes from the policy. The empty rule text is how
// a caller tells this from a drop by a rule.
TEST(NftRules, ThePolicyDecidesWithoutARule)
{
    const Outcome outcome = incoming(ruleset({InputDrops, rule("input", 2, {Lo, Accept})}));
    EXPECT_EQ(outcome.kind, Outcome::Kind::Dropped);
    EXPECT_TRUE(outcome.rule.isEmpty());
}

// Covers empty input, nft's plain listing in place of JSON, and valid JSON without the "nftables"
// key. Each must give no ruleset at all, because an empty ruleset evaluates to Passes and would
// make unreadable input look like an open firewall.
TEST(NftRules, RefusesWhatIsNotItsJson)
{
    EXPECT_FALSE(parseNftJson("").has_value());
    EXPECT_FALSE(parseNftJson("table inet filter {").has_value());
    EXPECT_FALSE(parseNftJson(R"({"something":[]})").has_value());
}

// ---------------------------------------------------------------- iptables

struct IptablesCase {
    const char* description;
    // Text in the format of iptables-save. Several cases stop without a COMMIT line, so the parser
    // has to keep the rules of a table that was never closed.
    const char* save;
    Outcome::Kind incoming;
    // Only the kind is compared for this direction. The case with an outgoing drop therefore
    // leaves its rule as "", although a rule does decide there.
    Outcome::Kind outgoing;
    /// The deciding rule as iptables-save wrote it ("" for a policy).
    const char* rule;
};

void PrintTo(const IptablesCase& c, std::ostream* out)
{
    *out << c.description;
}

// Googletest registers the parameterized tests as Cases/IptablesSave, so the plain TEST further
// down can use the same suite name without a clash of fixtures.
class IptablesSave : public ::testing::TestWithParam<IptablesCase> {};

TEST_P(IptablesSave, DecidesBothWays)
{
    const IptablesCase& c = GetParam();
    // Returns a plain Ruleset, not an optional as the nft parser does, so there is no failure to
    // check: empty text gives a ruleset in which both directions pass.
    const Ruleset rules = parseIptablesSave(QByteArray(c.save));
    const Outcome in = evaluate(rules, Direction::Incoming);
    EXPECT_EQ(in.kind, c.incoming) << c.description;
    EXPECT_EQ(evaluate(rules, Direction::Outgoing).kind, c.outgoing) << c.description;
    if (c.incoming != Outcome::Kind::Passes) {
        EXPECT_EQ(in.rule, QString::fromUtf8(c.rule)) << c.description;
    }
}

// A macro because it relies on the compiler joining adjacent string literals: the policy must be a
// literal, and a case adds its rules by writing more literals behind it. FORWARD has a DROP policy
// throughout, so the cases that pass also show that this chain is not consulted.
#define FILTER(policy)                                                                             \
    "*filter\n:INPUT " policy " [0:0]\n:FORWARD DROP [0:0]\n:OUTPUT ACCEPT [0:0]\n"

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, IptablesSave, ::testing::Values(
    IptablesCase{"nothing", "", Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"an open filter table", FILTER("ACCEPT") "COMMIT\n", Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"the port dropped",
                 "# Generated by iptables-save v1.8.9 (nf_tables)\n" FILTER("ACCEPT")
                 "-A INPUT -i lo -j ACCEPT\n-A INPUT -p udp -m udp --dport 16667 -j DROP\nCOMMIT\n",
                 Outcome::Kind::Dropped, Outcome::Kind::Passes, "-A INPUT -p udp -m udp --dport 16667 -j DROP"},
    IptablesCase{"the port in a multiport range, rejected",
                 FILTER("ACCEPT") "-A INPUT -p udp -m multiport --dports 53,16660:16670 -j REJECT --reject-with icmp-port-unreachable\n",
                 Outcome::Kind::Dropped, Outcome::Kind::Passes,
                 "-A INPUT -p udp -m multiport --dports 53,16660:16670 -j REJECT --reject-with icmp-port-unreachable"},
    IptablesCase{"the port of TCP only", FILTER("ACCEPT") "-A INPUT -p tcp -m tcp --dport 16667 -j DROP\n",
                 Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"everything but UDP dropped", FILTER("ACCEPT") "-A INPUT ! -p udp -j DROP\n",
                 Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"a drop policy, loopback and connections accepted",
                 FILTER("DROP") "-A INPUT -i lo -j ACCEPT\n-A INPUT -m conntrack --ctstate RELATED,ESTABLISHED -j ACCEPT\n",
                 Outcome::Kind::Dropped, Outcome::Kind::Passes, ""},
    IptablesCase{"a drop policy, new connections accepted",
                 FILTER("DROP") "-A INPUT -m state --state NEW -j ACCEPT\n",
                 Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"a drop policy, the port allowed in a user chain (as ufw allows it)",
                 FILTER("DROP") ":ufw-user-input - [0:0]\n-A INPUT -j ufw-user-input\n"
                 "-A ufw-user-input -p udp -m udp --dport 16667 -m comment --comment \"\\\"tolvex\\\" peers\" -j ACCEPT\n",
                 Outcome::Kind::Passes, Outcome::Kind::Passes, ""},
    IptablesCase{"a drop policy, the LAN accepted",
                 FILTER("DROP") "-A INPUT -s 10.0.0.0/8 -j ACCEPT\n",
                 Outcome::Kind::MaybeDropped, Outcome::Kind::Passes, ""},
    IptablesCase{"an outgoing drop in the raw table",
                 "*raw\n:PREROUTING ACCEPT [0:0]\n:OUTPUT ACCEPT [0:0]\n-A OUTPUT -p udp --dport 16667 -j DROP\nCOMMIT\n",
                 Outcome::Kind::Passes, Outcome::Kind::Dropped, ""},
    IptablesCase{"nat leaves datagrams alone", "*nat\n:PREROUTING DROP [0:0]\nCOMMIT\n",
                 Outcome::Kind::Passes, Outcome::Kind::Passes, ""}
), tolvex::test::NamedBy<&IptablesCase::description>());
// clang-format on

TEST(IptablesSave, NamesTheChainAndTable)
{
    // The raw table's PREROUTING chain is enough to decide here, although the text has no filter
    // table and no INPUT chain.
    const Outcome outcome = evaluate(
        parseIptablesSave(
            "*raw\n:PREROUTING ACCEPT [0:0]\n-A PREROUTING -p udp --dport 16667 -j DROP\n"),
        Direction::Incoming);
    // The chain comes first and the table follows in parentheses, the other way round from nft
    // names. The group is the table alone, as this format names no family.
    EXPECT_EQ(outcome.chain, u"PREROUTING (raw)");
    EXPECT_EQ(outcome.group, u"raw");
    EXPECT_EQ(outcome.chainName, u"PREROUTING");
}

} // namespace
