// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirewallRules.h"

#include "messaging/WireFormat.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace tolvex::cli::firewall {

namespace {

// Turns a firewall listing, either nft's JSON or the text of iptables-save, into a Ruleset and
// judges whether the chains a datagram passes would drop it. Both parsers reduce a rule to an
// action, a three-valued answer (Yes, No, Maybe) merged by combine from its conditions, and a flag
// telling whether it picks out the port. evaluate then runs an Evaluator over the chains hooked in
// the asked direction, following jumps within a chain's group. A condition that cannot be judged
// becomes Maybe instead of an error, so an unsure accept ahead of a general drop leads to
// MaybeDropped rather than Dropped.
constexpr int UdpProtocolNumber = 17;
// nftables refuses deeper jumps; iptables rulesets are never that deep either.
constexpr int MaxJumpDepth = 16;

/// A judged condition: whether it holds for a Tolvex datagram, and whether it
/// names the port.
struct Condition {
    // Maybe is the default so that an empty Condition, returned as {} throughout, means "cannot be
    // judged".
    Applies applies = Applies::Maybe;
    bool namesPort = false;
};

// Whether any item meets `is`: true as soon as one does; unknown when none
// does but one of them could not be judged.
template <typename Items, typename Is> std::optional<bool> anyOf(const Items& items, const Is& is)
{
    // Keeps "no" apart from "unknown". Looking for 16667, the items 53, unreadable, 16667 give
    // true; 53 and unreadable give unknown; 53 alone, or an empty list, gives false.
    bool unsure = false;
    for (const auto& item : items) {
        const std::optional<bool> found = is(item);
        if (found.value_or(false))
            return true;
        unsure = unsure || !found;
    }
    if (unsure)
        return std::nullopt;
    return false;
}

Applies holdsIf(bool value)
{
    return value ? Applies::Yes : Applies::No;
}

// Joins the conditions of a rule as a logical "and": No is final, Maybe only lowers a Yes, and Yes
// changes nothing, so their order does not matter. namesPort stays set once any condition sets it:
// `-s` with an address plus `--dport 16667` gives Maybe with namesPort true, which the Evaluator
// treats differently from a plain Maybe.
void combine(Rule& rule, const Condition& condition)
{
    if (condition.applies == Applies::No)
        rule.applies = Applies::No;
    else if (condition.applies == Applies::Maybe && rule.applies == Applies::Yes)
        rule.applies = Applies::Maybe;
    rule.namesPort = rule.namesPort || condition.namesPort;
}

// A port condition: `contains` tells whether port 16667 is among the values;
// `negated` for "!=" and "!".
Condition portCondition(std::optional<bool> contains, bool negated)
{
    if (!contains)
        return {};
    // Only a positive match names the port. `--dport 16667` gives Yes and names it, `! --dport
    // 16667` gives No, and `! --dport 53` gives Yes without naming it, since that rule is about
    // every port but 53.
    return {holdsIf(*contains != negated), *contains && !negated};
}

// "16667", "16660:16670" (iptables) or "16660-16670".
std::optional<bool> portTextContains(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)(?:[:-](\\d*))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int first = match.captured(1).toInt();
    // Group 2 takes part only if a separator was present, which tells a single port from a range
    // with an open end. Text of another form, such as a service name, has already left as unknown.
    if (!match.hasCaptured(2))
        return first == wire::Port;
    // "1024:" is from 1024 to the end.
    const int last = match.captured(2).isEmpty() ? 65535 : match.captured(2).toInt();
    return first <= wire::Port && wire::Port <= last;
}

// ---------------------------------------------------------------- nftables

struct NftContext {
    // Family and table of the rule being read. parseNftJson sets both before each call of nftRule,
    // because "@name" refers to a set in the rule's own table.
    QString family;
    QString table;
    /// Set elements by "family table name".
    QHash<QString, QJsonArray> sets;
};

// Reduces the right-hand side of a match to single values and asks `single` about them. A named
// set ("@name") and an inline {"set": [...]} are both unwrapped by recursion until an array or a
// plain value is left. A name without a known set gives unknown, while a known but empty set gives
// false because nothing is in it.
std::optional<bool>
nftValueContains(const QJsonValue& value, const NftContext& context,
                 const std::function<std::optional<bool>(const QJsonValue&)>& single)
{
    if (value.isString() && value.toString().startsWith(u'@')) {
        const QString key = context.family + u' ' + context.table + u' ' + value.toString().mid(1);
        if (!context.sets.contains(key))
            return std::nullopt;
        return nftValueContains(context.sets.value(key), context, single);
    }
    if (value.isObject() && value.toObject().contains(QStringLiteral("set")))
        return nftValueContains(value.toObject().value(QStringLiteral("set")), context, single);
    if (value.isArray()) {
        return anyOf(value.toArray(), [&](const QJsonValue& element) {
            // An element of a named set may carry options: {"elem": {"val": ...}}.
            return single(element.isObject() && element.toObject().contains(u"elem")
                              ? element.toObject().value(u"elem").toObject().value(u"val")
                              : element);
        });
    }
    return single(value);
}

// Handles the shapes a port can take in the JSON: a number, a text, or {"range": [16660, 16670]},
// whose ends both count. Any other shape, or a range whose ends are not numbers, is unknown, so
// the condition becomes Maybe.
std::optional<bool> nftPortIs(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toInt() == wire::Port;
    if (value.isString())
        return portTextContains(value.toString());
    if (value.isObject() && value.toObject().contains(u"range")) {
        const QJsonArray range = value.toObject().value(u"range").toArray();
        if (range.size() == 2 && range[0].isDouble() && range[1].isDouble())
            return range[0].toInt() <= wire::Port && wire::Port <= range[1].toInt();
    }
    return std::nullopt;
}

std::optional<bool> nftProtocolIsUdp(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toInt() == UdpProtocolNumber;
    if (value.isString())
        return value.toString() == u"udp";
    return std::nullopt;
}

std::optional<bool> nftStateIsNew(const QJsonValue& value)
{
    if (value.isString())
        return value.toString() == u"new";
    return std::nullopt;
}

// Compares a number with the right-hand side of "<", ">" and the like.
std::optional<bool> nftPortCompare(const QString& op, const QJsonValue& right)
{
    // A named set or an expression has no single bound to compare with, so it stays unknown.
    if (!right.isDouble())
        return std::nullopt;
    const int bound = right.toInt();
    if (op == u"<")
        return wire::Port < bound;
    if (op == u"<=")
        return wire::Port <= bound;
    if (op == u">")
        return wire::Port > bound;
    if (op == u">=")
        return wire::Port >= bound;
    return std::nullopt;
}

// Protocols whose header a match can look at only in packets of that protocol:
// a UDP datagram never meets such a match.
bool isOtherProtocolHeader(const QString& protocol)
{
    static const QStringList others{
        QStringLiteral("tcp"),  QStringLiteral("sctp"),    QStringLiteral("dccp"),
        QStringLiteral("icmp"), QStringLiteral("icmpv6"),  QStringLiteral("ip6"),
        QStringLiteral("igmp"), QStringLiteral("esp"),     QStringLiteral("ah"),
        QStringLiteral("comp"), QStringLiteral("udplite"), QStringLiteral("arp"),
    };
    return others.contains(protocol);
}

// Judges one match expression for an incoming or outgoing broadcast datagram over UDP and IPv4.
// Only the fields listed here can yield Yes or No; any other, such as a source address, falls
// through to {} and so to Maybe.
Condition nftMatch(const QJsonObject& match, const NftContext& context)
{
    const QString op = match.value(u"op").toString(QStringLiteral("=="));
    const bool negated = op == u"!=";
    const bool equality = op == u"==" || op == u"in" || negated;
    const QJsonObject left = match.value(u"left").toObject();
    const QJsonValue right = match.value(u"right");

    // Shared path for the fields that are not ports: looks for the datagram's value on the
    // right-hand side and applies "!=". An operator that is no test of equality gives Maybe, and
    // namesPort is false throughout.
    const auto membership = [&](const std::function<std::optional<bool>(const QJsonValue&)>& is) {
        if (!equality)
            return Condition{};
        const std::optional<bool> contains = nftValueContains(right, context, is);
        if (!contains)
            return Condition{};
        return Condition{holdsIf(*contains != negated), false};
    };

    if (left.contains(u"payload")) {
        const QJsonObject payload = left.value(u"payload").toObject();
        const QString protocol = payload.value(u"protocol").toString();
        const QString field = payload.value(u"field").toString();
        // Decided before the operator is looked at: even `tcp dport != 22` fails for a UDP
        // datagram, because it has no TCP header to compare. Applying the negation here would
        // wrongly turn the No into a Yes.
        if (isOtherProtocolHeader(protocol))
            return {Applies::No, false};
        if ((protocol == u"udp" || protocol == u"th") && field == u"dport") {
            if (equality)
                return portCondition(nftValueContains(right, context, nftPortIs), negated);
            // A comparison does not name the port even if 16667 satisfies it. `udp dport > 1024
            // drop` applies, but counts as a general drop, which an earlier unsure rule can weaken
            // to MaybeDropped.
            const std::optional<bool> compared = nftPortCompare(op, right);
            return compared ? Condition{holdsIf(*compared), false} : Condition{};
        }
        if (protocol == u"ip" && field == u"protocol")
            return membership(nftProtocolIsUdp);
        return {};
    }
    if (left.contains(u"meta")) {
        const QString key = left.value(u"meta").toObject().value(u"key").toString();
        if (key == u"l4proto")
            return membership(nftProtocolIsUdp);
        if (key == u"nfproto")
            return membership([](const QJsonValue& v) -> std::optional<bool> {
                return v.isString() ? std::optional<bool>(v.toString() == u"ipv4") : std::nullopt;
            });
        // Peers' datagrams come in through a network card, never through "lo".
        if (key == u"iifname" || key == u"iif") {
            return membership([](const QJsonValue& v) -> std::optional<bool> {
                // "lo" is a sure no, while another name might be the card in question and stays
                // unknown. So `iifname "lo" accept` is skipped, `iifname != "lo"` holds, and
                // `iifname "eth0"` is Maybe.
                if (v.isString() && v.toString() == u"lo")
                    return false;
                return std::nullopt;
            });
        }
        if (key == u"pkttype")
            return membership([](const QJsonValue& v) -> std::optional<bool> {
                return v.isString() ? std::optional<bool>(v.toString() == u"broadcast")
                                    : std::nullopt;
            });
        return {};
    }
    // A broadcast datagram never belongs to a connection: every one is "new".
    if (left.contains(u"ct") && left.value(u"ct").toObject().value(u"key").toString() == u"state")
        return membership(nftStateIsNew);
    return {};
}

// Reads the expressions of a rule from left to right; matches narrow `applies` and a verdict sets
// `action`. A rule without a verdict known here, for instance one that only counts, keeps the
// default action.
Rule nftRule(const QJsonObject& object, const NftContext& context)
{
    Rule rule;
    for (const QJsonValue& item : object.value(u"expr").toArray()) {
        const QJsonObject expression = item.toObject();
        if (expression.isEmpty())
            continue;
        // An expression is an object with one key, which is its kind, and the value under that key
        // is its body.
        const QString kind = expression.begin().key();
        const QJsonValue body = expression.begin().value();
        if (kind == u"match") {
            combine(rule, nftMatch(body.toObject(), context));
        } else if (kind == u"accept") {
            rule.action = Action::Accept;
        } else if (kind == u"drop" || kind == u"reject") {
            rule.action = Action::Drop;
        } else if (kind == u"jump" || kind == u"goto") {
            rule.action = kind == u"jump" ? Action::Jump : Action::Goto;
            rule.target = body.toObject().value(u"target").toString();
        } else if (kind == u"return") {
            rule.action = Action::Return;
        } else if (kind == u"xt") {
            // Rules made by iptables-nft with extensions nftables cannot show.
            const QJsonObject xt = body.toObject();
            const QString name = xt.value(u"name").toString();
            // A target here is a verdict, so it sets the action if it is a known one; an extension
            // of another type is a match whose content is not visible and can only be Maybe.
            if (xt.value(u"type").toString() == u"target") {
                if (name == u"REJECT" || name == u"DROP")
                    rule.action = Action::Drop;
                else if (name == u"ACCEPT")
                    rule.action = Action::Accept;
            } else {
                combine(rule, Condition{});
            }
        } else if (kind != u"counter" && kind != u"log" && kind != u"mangle" &&
                   kind != u"notrack" && kind != u"comment") {
            // limit, quota, meters and whatever is new: a condition we cannot judge.
            combine(rule, Condition{});
        }
    }
    return rule;
}

// Only base chains carry a type and a hook, so regular chains give no direction and are reached
// through jumps alone. The forward hook is left out too, as datagrams sent or received by this
// computer itself do not pass it.
std::optional<Direction> nftHookDirection(const QJsonObject& chain)
{
    if (chain.value(u"type").toString() != u"filter")
        return std::nullopt;
    const QString hook = chain.value(u"hook").toString();
    if (hook == u"input" || hook == u"prerouting" || hook == u"ingress")
        return Direction::Incoming;
    if (hook == u"output" || hook == u"postrouting")
        return Direction::Outgoing;
    return std::nullopt;
}

// The families that see IPv4 datagrams of this computer.
bool isIpv4Family(const QString& family)
{
    return family == u"ip" || family == u"inet" || family == u"netdev";
}

/// The rules' texts of `nft -a list ruleset` by "family table chain handle".
QHash<QString, QString> nftRuleTexts(const QByteArray& listing)
{
    // With -a, nft appends the handle to rule lines and to the opening lines of tables and chains
    // alike. Cutting it off first lets the patterns for both find the "{" at the end.
    static const QRegularExpression handle(QStringLiteral("^(.*?)\\s*# handle (\\d+)$"));
    static const QRegularExpression table(QStringLiteral("^table (\\S+) (\\S+) \\{"));
    static const QRegularExpression chain(QStringLiteral("^chain (\\S+) \\{"));
    QHash<QString, QString> texts;
    QString currentTable;
    QString currentChain;
    // Blocks opened and not yet closed: a rule line belongs to a chain only
    // directly inside it.
    QStringList blocks;
    for (const QByteArray& rawLine : listing.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line == u"}") {
            // takeLast must run for every closing brace to keep the stack level with the nesting.
            // The chain's name is dropped only when the chain itself closes, not a block inside
            // it.
            if (!blocks.isEmpty() && blocks.takeLast() == u"chain")
                currentChain.clear();
            continue;
        }
        const QRegularExpressionMatch withHandle = handle.match(line);
        const QString body = withHandle.hasMatch() ? withHandle.captured(1) : line;
        if (body.endsWith(u'{')) {
            if (const auto t = table.match(body); t.hasMatch()) {
                currentTable = t.captured(1) + u' ' + t.captured(2);
                blocks << QStringLiteral("table");
            } else if (const auto c = chain.match(body); c.hasMatch()) {
                currentChain = c.captured(1);
                blocks << QStringLiteral("chain");
            } else {
                // Sets, maps and other blocks are pushed as well, or their closing brace would be
                // taken for that of the table or chain around them.
                blocks << QStringLiteral("other");
            }
            continue;
        }
        if (withHandle.hasMatch() && !currentChain.isEmpty() && !blocks.isEmpty() &&
            blocks.last() == u"chain") {
            // In table `inet filter`, chain `input`, the line `udp dport 16667 accept # handle 7`
            // is stored as "udp dport 16667 accept" under "inet filter input 7". parseNftJson
            // builds the same key from the JSON, so both must keep this order and spacing.
            texts.insert(currentTable + u' ' + currentChain + u' ' + withHandle.captured(2), body);
        }
    }
    return texts;
}

// ---------------------------------------------------------------- iptables

// Splits a line of iptables-save into its words; quoted words ("a comment")
// lose their quotes.
QStringList iptablesWords(const QString& line)
{
    // A small state machine: `quoted` makes spaces and dashes part of the word, and `inWord`
    // records that a word has begun even if it is still empty, so that "" yields an empty word
    // instead of vanishing. Inside quotes a backslash takes the next character literally.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < line.size())
                word += line[++i];
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The line has no space after its last word, so that word is added here.
    if (inWord)
        words << word;
    return words;
}

std::optional<bool> listContains(const QString& list,
                                 const std::function<std::optional<bool>(const QString&)>& is)
{
    return anyOf(list.split(u','), is);
}

// Judges one option of an iptables rule by its first value; lists such as `137,16660:16670` arrive
// as one word and are split at the commas. An option not known here, such as `-s`, gives Maybe.
Condition iptablesOption(const QString& option, const QStringList& values, bool negated)
{
    const QString value = values.value(0);
    if (option == u"-p" || option == u"--protocol") {
        const QString protocol = value.toLower();
        if (protocol == u"all" || protocol == u"0")
            return {holdsIf(!negated), false};
        return {holdsIf((protocol == u"udp" || protocol == u"17") != negated), false};
    }
    if (option == u"--dport" || option == u"--destination-port")
        return portCondition(portTextContains(value), negated);
    if (option == u"--dports" || option == u"--destination-ports" || option == u"--ports")
        return portCondition(listContains(value, portTextContains), negated);
    if (option == u"-i" || option == u"--in-interface") {
        if (value == u"lo")
            return {holdsIf(negated), false};
        return {};
    }
    // A broadcast datagram never belongs to a connection: every one is "new".
    if (option == u"--ctstate" || option == u"--state") {
        const std::optional<bool> isNew = listContains(value, [](const QString& state) {
            return std::optional<bool>(state.compare(u"NEW", Qt::CaseInsensitive) == 0);
        });
        // The lambda never answers "unknown", so listContains has a value here and may be
        // dereferenced. `RELATED,ESTABLISHED` gives No, which skips the usual accept rule for
        // existing connections, while `NEW,ESTABLISHED` gives Yes.
        return {holdsIf(*isNew != negated), false};
    }
    // Loading a match extension is no condition by itself, nor is a comment.
    if (option == u"-m" || option == u"--match" || option == u"--comment")
        return {Applies::Yes, false};
    return {};
}

Rule iptablesRule(const QString& line, const QStringList& words, const QStringList& chainNames)
{
    Rule rule;
    rule.text = line;
    bool negated = false;
    // Words from 2 on: "-A CHAIN" comes first.
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == u"!") {
            // iptables-save writes "!" ahead of the option it negates (`! -i lo`), so the flag
            // waits for the next option and is cleared after it.
            negated = true;
            continue;
        }
        if (!word.startsWith(u'-'))
            continue;
        QStringList values;
        // Collects the words up to the next option or "!". Stopping at "!" matters, since it
        // belongs to the option that follows.
        while (i + 1 < words.size() && !words[i + 1].startsWith(u'-') && words[i + 1] != u"!")
            values << words[++i];
        if (word == u"-j" || word == u"--jump" || word == u"-g" || word == u"--goto") {
            const QString target = values.value(0);
            const bool isGoto = word == u"-g" || word == u"--goto";
            if (target == u"ACCEPT") {
                rule.action = Action::Accept;
            } else if (target == u"DROP" || target == u"REJECT") {
                rule.action = Action::Drop;
            } else if (target == u"RETURN") {
                rule.action = Action::Return;
            } else if (chainNames.contains(target)) {
                // A target counts as a jump only if the current table declares a chain of that
                // name. Other targets, such as LOG, leave the action unset, and the Evaluator
                // passes over the rule.
                rule.action = isGoto ? Action::Goto : Action::Jump;
                rule.target = target;
            }
            // What follows belongs to the target (--reject-with, --log-prefix).
            break;
        }
        combine(rule, iptablesOption(word, values, negated));
        negated = false;
    }
    return rule;
}

std::optional<Direction> iptablesHookDirection(const QString& table, const QString& chain)
{
    // The chains of the nat table share names such as PREROUTING and OUTPUT with other tables but
    // serve to rewrite addresses, so they are kept out before the names are compared. FORWARD and
    // chains made by the user get no direction either.
    if (table == u"nat")
        return std::nullopt;
    if (chain == u"INPUT" || chain == u"PREROUTING")
        return Direction::Incoming;
    if (chain == u"OUTPUT" || chain == u"POSTROUTING")
        return Direction::Outgoing;
    return std::nullopt;
}

// ---------------------------------------------------------------- evaluation

struct Walk {
    // Ended means that no rule decided. In a chain that was jumped to, the caller then goes on
    // with its next rule; in a base chain the policy decides.
    enum class End { Accepted, Dropped, Ended };
    End end = End::Ended;
    const Chain* chain = nullptr;
    QString rule;
    bool certain = true;
};

Outcome outcomeAt(Outcome::Kind kind, const Chain& chain, const QString& rule)
{
    return {kind, chain.name, chain.group, chain.chainName, rule};
}

// Walks the datagram through one base chain at a time. It holds only a reference to the Ruleset,
// and Walk points at chains inside it, so the Ruleset must outlive the Evaluator and stay
// unchanged meanwhile.
class Evaluator {
public:
    explicit Evaluator(const Ruleset& ruleset) : m_ruleset(ruleset) {}

    Outcome baseChain(const Chain& chain)
    {
        // The flag is shared by all levels of follow, so that doubt raised in a jumped-to chain
        // also counts after the return to the caller. It must be reset here, or one base chain
        // would pass its doubt to the next.
        m_uncertain = false;
        const Walk walk = follow(chain, 0);
        switch (walk.end) {
        case Walk::End::Accepted:
            return {};
        case Walk::End::Dropped:
            return outcomeAt(walk.certain ? Outcome::Kind::Dropped : Outcome::Kind::MaybeDropped,
                             *walk.chain, walk.rule);
        case Walk::End::Ended:
            break;
        }
        if (!chain.policyDrops)
            return {};
        // The policy applies to whatever no rule decided. It is a sure drop only if no unsure rule
        // could have accepted the datagram earlier; the rule's text stays empty because no rule
        // did it.
        return outcomeAt(m_uncertain ? Outcome::Kind::MaybeDropped : Outcome::Kind::Dropped, chain,
                         QString());
    }

private:
    // Searches only the given group, as a jump cannot leave its table and other tables may have
    // chains of the same name.
    const Chain* find(const QString& group, const QString& name) const
    {
        for (const Chain& chain : m_ruleset.chains) {
            if (chain.group == group && chain.chainName == name)
                return &chain;
        }
        return nullptr;
    }

    Walk follow(const Chain& chain, int depth)
    {
        // Stops chains that jump to each other in a circle. The chain then counts as ended without
        // a decision.
        if (depth > MaxJumpDepth)
            return {};
        for (const Rule& rule : chain.rules) {
            if (rule.applies == Applies::No || rule.action == Action::None)
                continue;
            // Only a Maybe that does not name the port is passed over. One that does, such as port
            // 16667 limited to some source address, goes on to the switch and is followed as if it
            // applied.
            if (rule.applies == Applies::Maybe && !rule.namesPort) {
                // It may let the datagram through or away from what follows;
                // a drop further on is then no longer sure.
                if (rule.action != Action::Drop)
                    m_uncertain = true;
                continue;
            }
            switch (rule.action) {
            case Action::Accept:
                return {Walk::End::Accepted, &chain, rule.text, true};
            case Action::Drop:
                // A rule that names the port makes the drop certain whatever came before. For a
                // general drop, one unsure accept, jump or return ahead of it is enough to make
                // `certain` false.
                return {Walk::End::Dropped, &chain, rule.text, rule.namesPort || !m_uncertain};
            case Action::Jump:
            case Action::Goto: {
                const Chain* target = find(chain.group, rule.target);
                if (!target) {
                    // The unfound chain might have accepted the datagram, so later general drops
                    // are no longer sure.
                    m_uncertain = true;
                    continue;
                }
                const Walk inner = follow(*target, depth + 1);
                // After a goto, the end of the target chain ends this one too.
                if (inner.end != Walk::End::Ended || rule.action == Action::Goto)
                    return inner;
                continue;
            }
            case Action::Return:
                return {};
            case Action::None:
                break;
            }
        }
        return {};
    }

    const Ruleset& m_ruleset;
    bool m_uncertain = false;
};

} // namespace

// Gives no value if the JSON does not parse or lacks the "nftables" array. The listing serves only
// to show the rules as text and has no influence on the verdicts.
std::optional<Ruleset> parseNftJson(const QByteArray& json, const QByteArray& listing)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(u"nftables").isArray())
        return std::nullopt;
    const QJsonArray items = document.object().value(u"nftables").toArray();
    const QHash<QString, QString> texts = nftRuleTexts(listing);

    // Sets are gathered in a pass of their own, so that a rule can look up its set wherever that
    // stands in the array.
    NftContext context;
    for (const QJsonValue& item : items) {
        const QJsonObject set = item.toObject().value(u"set").toObject();
        if (!set.isEmpty()) {
            context.sets.insert(set.value(u"family").toString() + u' ' +
                                    set.value(u"table").toString() + u' ' +
                                    set.value(u"name").toString(),
                                set.value(u"elem").toArray());
        }
    }

    Ruleset ruleset;
    ruleset.tool = QStringLiteral("nftables");
    // Holds positions instead of pointers, since adding chains to the list may move them in
    // memory.
    QHash<QString, qsizetype> chainIndex;
    for (const QJsonValue& item : items) {
        const QJsonObject object = item.toObject();
        if (const QJsonObject chainObject = object.value(u"chain").toObject();
            !chainObject.isEmpty()) {
            const QString family = chainObject.value(u"family").toString();
            if (!isIpv4Family(family))
                continue;
            Chain chain;
            chain.group = family + u' ' + chainObject.value(u"table").toString();
            chain.chainName = chainObject.value(u"name").toString();
            chain.name = chain.group + u' ' + chain.chainName;
            chain.hook = nftHookDirection(chainObject);
            chain.policyDrops = chainObject.value(u"policy").toString() == u"drop";
            chainIndex.insert(chain.name, ruleset.chains.size());
            ruleset.chains << chain;
        } else if (const QJsonObject ruleObject = object.value(u"rule").toObject();
                   !ruleObject.isEmpty()) {
            context.family = ruleObject.value(u"family").toString();
            context.table = ruleObject.value(u"table").toString();
            const QString chainName = context.family + u' ' + context.table + u' ' +
                                      ruleObject.value(u"chain").toString();
            const auto found = chainIndex.constFind(chainName);
            // Rules of a family skipped above, such as ip6, find no chain here and are dropped
            // with it.
            if (found == chainIndex.constEnd())
                continue;
            Rule rule = nftRule(ruleObject, context);
            const QString handle = QString::number(ruleObject.value(u"handle").toInteger());
            rule.text = texts.value(chainName + u' ' + handle,
                                    QStringLiteral("rule with handle %1").arg(handle));
            rule.text += QStringLiteral(" (handle %1)").arg(handle);
            ruleset.chains[*found].rules << rule;
        }
    }
    return ruleset;
}

// Reads the dump line by line: "*" opens a table, ":" declares a chain and "-A " adds a rule;
// other lines, such as COMMIT, are ignored. Text without such lines gives a Ruleset without
// chains, not an error.
Ruleset parseIptablesSave(const QByteArray& text)
{
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    Ruleset ruleset;
    ruleset.tool = QStringLiteral("iptables");
    QString table;
    // Of the current table: iptables-save declares every chain before the rules.
    QStringList chainNames;
    QHash<QString, qsizetype> chainIndex;
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'*')) {
            table = line.mid(1);
            // Only the names are cleared for a new table. chainIndex keeps the entries of all
            // tables, told apart by the table in the key, as INPUT may exist in several.
            chainNames.clear();
            continue;
        }
        if (line.startsWith(u':')) {
            const QStringList words = line.mid(1).split(u' ', Qt::SkipEmptyParts);
            Chain chain;
            chain.group = table;
            chain.chainName = words.value(0);
            chain.name = QStringLiteral("%1 (%2)").arg(chain.chainName, table);
            chain.hook = iptablesHookDirection(table, chain.chainName);
            // `:INPUT DROP [0:0]` splits into INPUT, DROP and the counters, so the second word is
            // the policy. Chains made by the user have "-" there and thus never drop by policy.
            chain.policyDrops = words.value(1) == u"DROP";
            chainNames << chain.chainName;
            chainIndex.insert(table + u' ' + chain.chainName, ruleset.chains.size());
            ruleset.chains << chain;
            continue;
        }
        if (!line.startsWith(QStringLiteral("-A ")))
            continue;
        const QStringList words = iptablesWords(line);
        const auto found = chainIndex.constFind(table + u' ' + words.value(1));
        if (found == chainIndex.constEnd())
            continue;
        ruleset.chains[*found].rules << iptablesRule(line, words, chainNames);
    }
    return ruleset;
}

// Combines the base chains of one direction: the first sure drop ends the search, and otherwise
// the first possible drop is reported.
Outcome evaluate(const Ruleset& ruleset, Direction direction)
{
    Evaluator evaluator(ruleset);
    Outcome strongest;
    for (const Chain& chain : ruleset.chains) {
        // A chain without a hook compares unequal to every direction, so regular chains are not
        // started on their own.
        if (chain.hook != direction)
            continue;
        // Every base chain of the way must let the datagram pass.
        const Outcome outcome = evaluator.baseChain(chain);
        if (outcome.kind == Outcome::Kind::Dropped)
            return outcome;
        if (outcome.kind == Outcome::Kind::MaybeDropped && strongest.kind == Outcome::Kind::Passes)
            strongest = outcome;
    }
    return strongest;
}

} // namespace tolvex::cli::firewall
