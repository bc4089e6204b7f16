// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "LoopbackHub.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "VirtualClock.h"

#include "messaging/BaseNcq.h"
#include "messaging/OtherNetworks.h"
#include "messaging/UdpTransport.h"
#include "messaging/WireFormat.h"
#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using namespace tolvex;
using namespace tolvex::test;
using State = NetworkVerdict::State;

namespace {

// Checks how a list of other networks is split, judged and turned into addresses that get a copy
// of each datagram, with the aim that no computer receives a line twice. Entries become verdicts,
// accepted verdicts become destinations, and an attached transport takes those over. The pure
// judging runs against a fixed host and name table; the live list uses a fake resolver whose
// answers come through the event loop, so tests must let it run before they look. The later tests
// send over two simulated segments and over real loopback sockets, and then try the system's
// resolver and the matching of senders to entries.
const char* stateName(State state)
{
    switch (state) {
    case State::Accepted:
        return "accepted";
    case State::Resolving:
        return "resolving";
    case State::Unresolved:
        return "unresolved";
    case State::Refused:
        return "refused";
    }
    // The switch has no default branch, so a compiler that warns about unhandled enumerators can
    // point at a state added later. This line is left for a value outside those named above.
    return "?";
}

/// A host on 10.213.0.1/24, on 192.168.6.20/23 and with a VPN address
/// 172.31.5.5/32.
FakeHostInfo ownHost()
{
    FakeHostInfo host(QStringLiteral("alpha"));
    host.addNetwork(QStringLiteral("10.213.0.1"), 24);
    host.addNetwork(QStringLiteral("192.168.6.20"), 23);
    host.addNetwork(QStringLiteral("172.31.5.5"), 32);
    return host;
}

// The order of the addresses is kept, and it matters: the judging takes the first one. The error
// stays empty.
NameAnswer resolvesTo(const QStringList& addresses)
{
    NameAnswer answer;
    for (const QString& address : addresses)
        answer.addresses << QHostAddress(address);
    return answer;
}

// The address list stays empty, and the error text reappears in brackets in the verdict's reason.
NameAnswer fails(const QString& error)
{
    NameAnswer answer;
    answer.error = error;
    return answer;
}

// Keys are lower case, in ASCII form and without a final dot. An answer with neither addresses nor
// error, as for v6only.example, means that the name exists without an IPv4 address; a name missing
// from the table counts as still being looked up.
const QHash<QString, NameAnswer> Names{
    {"files.example", resolvesTo({"10.9.0.7"})},
    {"desk.example", resolvesTo({"10.213.0.8"})},
    {"lo.example", resolvesTo({"127.0.1.1"})},
    {"nowhere.example", fails("Name or service not known")},
    {"v6only.example", {}},
    {"xn--bcher-kva.example", resolvesTo({"10.77.0.3", "10.77.0.4"})},
};

/// What one entry is expected to come to: its state, its address, and its
/// reason (whole, or a part of it that ends in "...").
struct Expected {
    const char* entry;
    State state;
    // Empty when the verdict carries no address, since a null QHostAddress prints as an empty
    // string.
    const char* address;
    const char* reason;
};

const char* const OwnNetworkTwice = "lies in this computer's own network 10.213.0.0/24, where "
                                    "every broadcast arrives anyway: its copies would get every "
                                    "datagram twice";

struct JudgeCase {
    const char* what;
    QStringList entries;
    // One element for each verdict, in the order of the entries, because the two lists are
    // compared by position.
    QList<Expected> expected;
};

// Compares verdicts with expectations one by one. The size check has to come first and be an
// ASSERT, as the loop uses one index for both lists. It leaves this function only, so the calling
// test goes on with its next case.
void expectVerdicts(const QList<NetworkVerdict>& verdicts, const QList<Expected>& expected)
{
    ASSERT_EQ(verdicts.size(), expected.size());
    for (qsizetype i = 0; i < verdicts.size(); ++i) {
        const NetworkVerdict& v = verdicts[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.entry);
        EXPECT_EQ(v.entry, QString::fromUtf8(e.entry));
        // Compared as words, so that a failure reads "accepted" against "refused" instead of two
        // numbers.
        EXPECT_STREQ(stateName(v.state), stateName(e.state));
        EXPECT_EQ(v.address.toString(), QString::fromLatin1(e.address));
        const QString reason = QString::fromUtf8(e.reason);
        // The three dots are a marker of the table and not part of the real text. They are chopped
        // off, and what is left must be the beginning of the reason.
        if (reason.endsWith(QStringLiteral("..."))) {
            EXPECT_TRUE(v.reason.startsWith(reason.chopped(3))) << v.reason.toStdString();
        } else {
            EXPECT_EQ(v.reason, reason);
        }
    }
}

} // namespace

TEST(OtherNetworkList, IsSplitAtCommasWithEachEntryTrimmed)
{
    EXPECT_EQ(splitNetworkList(QString()), QStringList());
    EXPECT_EQ(splitNetworkList(QStringLiteral(" , ,")), QStringList());
    EXPECT_EQ(splitNetworkList(QStringLiteral("10.1.2.255")), QStringList{"10.1.2.255"});
    // The empty piece between the two commas is dropped, and the tab before the last entry is
    // trimmed like a blank.
    EXPECT_EQ(splitNetworkList(QStringLiteral(" 10.1.2.255 ,files.example,,\t10.9.0.7 ")),
              (QStringList{"10.1.2.255", "files.example", "10.9.0.7"}));
    // Blanks inside an entry stay: such an entry is refused, not read as two.
    EXPECT_EQ(splitNetworkList(QStringLiteral("10.1.2.255 10.1.3.255")),
              QStringList{"10.1.2.255 10.1.3.255"});
}

TEST(OtherNetworkList, JudgesEachEntryByItsRules)
{
    using S = State;
    const JudgeCase cases[] = {
        {"a broadcast address, a host elsewhere and a name are accepted",
         {"10.1.2.255", "10.9.0.8", "files.example", "172.31.5.6"},
         {{"10.1.2.255", S::Accepted, "10.1.2.255", ""},
          {"10.9.0.8", S::Accepted, "10.9.0.8", ""},
          {"files.example", S::Accepted, "10.9.0.7", ""},
          {"172.31.5.6", S::Accepted, "172.31.5.6", ""}}},
        {"a name in another script is looked up in its ASCII form, its first address taken",
         {"bücher.example"},
         {{"bücher.example", S::Accepted, "10.77.0.3", ""}}},
        {"the own network's broadcast address and its hosts",
         {"10.213.0.255", "10.213.0.7", "10.213.0.1", "192.168.7.9", "172.31.5.5"},
         {{"10.213.0.255", S::Refused, "10.213.0.255",
           "left out: it lies in this computer's own network 10.213.0.0/24, where every "
           "broadcast arrives anyway: its copies would get every datagram twice"},
          {"10.213.0.7", S::Refused, "10.213.0.7",
           "left out: it lies in this computer's own network 10.213.0.0/24..."},
          {"10.213.0.1", S::Refused, "10.213.0.1", "left out: it is this computer's own address"},
          {"192.168.7.9", S::Refused, "192.168.7.9",
           "left out: it lies in this computer's own network 192.168.6.0/23..."},
          {"172.31.5.5", S::Refused, "172.31.5.5", "left out: it is this computer's own address"}}},
        {"a name that resolves into the own network",
         {"desk.example"},
         {{"desk.example", S::Refused, "10.213.0.8",
           "left out: it resolves to 10.213.0.8, which lies in this computer's own network "
           "10.213.0.0/24, where every broadcast arrives anyway: its copies would get every "
           "datagram twice"}}},
        {"a host in a listed network, listed after it or before it",
         {"10.1.2.7", "10.1.2.255", "10.1.2.8"},
         {{"10.1.2.7", S::Refused, "10.1.2.7",
           "left out: it lies in the network 10.1.2.0/24, whose broadcast address 10.1.2.255 is "
           "listed: its copies would get every datagram twice"},
          {"10.1.2.255", S::Accepted, "10.1.2.255", ""},
          {"10.1.2.8", S::Refused, "10.1.2.8", "left out: it lies in the network 10.1.2.0/24..."}}},
        {"a network inside another listed network",
         {"10.1.2.255", "10.1.255.255", "10.255.255.255"},
         {{"10.1.2.255", S::Refused, "10.1.2.255",
           "left out: it is the broadcast address of 10.1.2.0/24, which lies in the network "
           "10.1.0.0/16, whose broadcast address 10.1.255.255 is listed: its copies would get "
           "every datagram twice"},
          {"10.1.255.255", S::Refused, "10.1.255.255",
           "left out: it is the broadcast address of 10.1.0.0/16, which lies in the network "
           "10.0.0.0/8..."},
          {"10.255.255.255", S::Accepted, "10.255.255.255", ""}}},
        {"networks side by side",
         {"10.1.2.255", "10.1.3.255", "10.2.255.255"},
         {{"10.1.2.255", S::Accepted, "10.1.2.255", ""},
          {"10.1.3.255", S::Accepted, "10.1.3.255", ""},
          {"10.2.255.255", S::Accepted, "10.2.255.255", ""}}},
        {"the same entry twice, and a name and the address it stands for",
         {"10.1.2.255", "10.1.2.255", "files.example", "FILES.Example.", "10.9.0.7"},
         {{"10.1.2.255", S::Accepted, "10.1.2.255", ""},
          {"10.1.2.255", S::Refused, "",
           "left out: it is listed already: its copies would get every datagram twice"},
          {"files.example", S::Accepted, "10.9.0.7", ""},
          {"FILES.Example.", S::Refused, "",
           "left out: it is listed already, as \"files.example\": its copies would get every "
           "datagram twice"},
          {"10.9.0.7", S::Refused, "10.9.0.7",
           "left out: it is listed already, as \"files.example\"..."}}},
        {"a name for a host in a listed network",
         {"10.9.0.255", "files.example"},
         {{"10.9.0.255", S::Accepted, "10.9.0.255", ""},
          {"files.example", S::Refused, "10.9.0.7",
           "left out: it resolves to 10.9.0.7, which lies in the network 10.9.0.0/24, whose "
           "broadcast address 10.9.0.255 is listed..."}}},
        {"what is no address and no name",
         {"10.1.2", "10.1.2.256", "010.1.2.3", "10.1.2.3.4", "10.1.2.3:16667", "files example",
          "-files.example", "files..example", "http://files.example", "fe80::1"},
         {{"10.1.2", S::Refused, "",
           "left out: it is not an IPv4 address of four numbers from 0 to 255, such as "
           "10.1.2.255"},
          {"10.1.2.256", S::Refused, "", "left out: it is not an IPv4 address of four numbers..."},
          {"010.1.2.3", S::Refused, "", "left out: it is not an IPv4 address of four numbers..."},
          {"10.1.2.3.4", S::Refused, "", "left out: it is not an IPv4 address of four numbers..."},
          {"10.1.2.3:16667", S::Refused, "",
           "left out: it is neither an IPv4 address, such as 10.1.2.255, nor a host name"},
          {"files example", S::Refused, "", "left out: it is neither an IPv4 address..."},
          {"-files.example", S::Refused, "", "left out: it is neither an IPv4 address..."},
          {"files..example", S::Refused, "", "left out: it is neither an IPv4 address..."},
          {"http://files.example", S::Refused, "", "left out: it is neither an IPv4 address..."},
          {"fe80::1", S::Refused, "",
           "left out: it is an IPv6 address, and Tolvex speaks IPv4 only"}}},
        {"addresses no router carries to another network",
         {"255.255.255.255", "127.0.0.1", "0.0.0.0", "224.0.0.1", "240.0.0.1", "169.254.3.4",
          "lo.example"},
         {{"255.255.255.255", S::Refused, "255.255.255.255",
           "left out: it is the broadcast address of this computer's own network, where every "
           "datagram goes anyway"},
          {"127.0.0.1", S::Refused, "127.0.0.1",
           "left out: it is a loopback address: this computer itself"},
          {"0.0.0.0", S::Refused, "0.0.0.0",
           "left out: it stands for this network, not for another one"},
          {"224.0.0.1", S::Refused, "224.0.0.1", "left out: it is a multicast address"},
          {"240.0.0.1", S::Refused, "240.0.0.1", "left out: it is a reserved address"},
          {"169.254.3.4", S::Refused, "169.254.3.4",
           "left out: it is a link-local address, which no router forwards"},
          {"lo.example", S::Refused, "127.0.1.1",
           "left out: it resolves to 127.0.1.1, which is a loopback address: this computer "
           "itself"}}},
        {"names without an address, and one not answered yet",
         {"nowhere.example", "v6only.example", "pending.example"},
         {{"nowhere.example", S::Unresolved, "",
           "it cannot be resolved (Name or service not known); it is looked up again every 3 "
           "minutes"},
          {"v6only.example", S::Unresolved, "",
           "it has no IPv4 address; it is looked up again every 3 minutes"},
          {"pending.example", S::Resolving, "", ""}}},
    };
    // One host serves all the cases, as judging takes its networks as an argument and gets the
    // name answers from the constant table.
    const FakeHostInfo host = ownHost();
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectVerdicts(judgeNetworks(c.entries, host.ipv4Networks(), Names), c.expected);
    }
}

TEST(OtherNetworkList, HoldsSixtyFourEntriesAndSaysSoInOneVerdictForTheRest)
{
    const FakeHostInfo host = ownHost();
    // Gives the entries 10.50.0.from onwards, all outside the host's own networks. Numbers above
    // 255 are no valid addresses, but in the cases below they stand beyond the 64th entry, where
    // nothing is judged one by one.
    const auto numbered = [](int from, int count) {
        QStringList entries;
        for (int i = from; i < from + count; ++i)
            entries << QStringLiteral("10.50.0.%1").arg(i);
        return entries;
    };
    struct Case {
        const char* what;
        QStringList entries;
        int accepted;
        QString last;
    };
    // The count in the message leaves out the entry it names: of 100000 entries 64 are read, the
    // 65th is named, and 99935 come after it.
    const Case cases[] = {
        {"sixty-four", numbered(1, 64), 64, {}},
        {"one more", numbered(1, 65), 64,
         "other network 10.50.0.65: left out: the list holds at most 64 entries"},
        {"four more", numbered(1, 68), 64,
         "other network 10.50.0.65: left out: the list holds at most 64 entries, so this one and "
         "the 3 after it are not used"},
        // Refused entries count: the bound is on what is read, so that a
        // file listing thousands costs nothing.
        {"sixty-four refused ones first",
         QStringList(64, QStringLiteral("nonsense here")) + numbered(1, 1), 0,
         "other network 10.50.0.1: left out: the list holds at most 64 entries"},
        {"a hundred thousand", numbered(1, 100'000), 64,
         "other network 10.50.0.65: left out: the list holds at most 64 entries, so this one and "
         "the 99935 after it are not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<NetworkVerdict> verdicts = judgeNetworks(c.entries, host.ipv4Networks(), {});
        // Up to 64 entries get a verdict each, and one more verdict speaks for the whole rest, so
        // the list of verdicts does not grow past 65.
        EXPECT_EQ(verdicts.size(), std::min<qsizetype>(c.entries.size(), 65));
        EXPECT_EQ(std::count_if(verdicts.begin(), verdicts.end(),
                                [](const auto& v) { return v.state == State::Accepted; }),
                  c.accepted);
        // The full list of 64 has no closing verdict, so its row leaves this text empty.
        if (!c.last.isEmpty()) {
            EXPECT_EQ(verdicts.last().report(), c.last);
        }
    }
}

namespace {

/// Answers lookups from a table that the test changes, later, through the
/// event loop, as the real resolver does; answers nothing once gone.
class FakeResolver final : public NameResolver {
public:
    // Kept outside the resolver, because the resolver is given away in a unique_ptr and the test
    // still has to change the answers and read what was asked. It must outlive the resolver, which
    // holds a reference.
    struct Table {
        QHash<QString, NameAnswer> answers;
        QStringList asked;
    };

    explicit FakeResolver(Table& table) : m_table(table) {}

    // The name is written down at once, but the answer arrives later. A test that waits for the
    // number of names asked must therefore still run the event loop before it checks what the
    // answer did.
    void lookUp(const QString& name, std::function<void(const NameAnswer&)> done) override
    {
        m_table.asked << name;
        // The answer is copied now, so a change of the table affects later lookups and not one
        // already on its way. A name not in the table fails with "no such name".
        const NameAnswer answer = m_table.answers.value(name, fails("no such name"));
        // The queued call belongs to m_context. If the resolver is destroyed first, Qt discards
        // the call, and the callback does not run into an owner that is gone.
        QMetaObject::invokeMethod(
            &m_context, [done, answer] { done(answer); }, Qt::QueuedConnection);
    }

private:
    Table& m_table;
    QObject m_context;
};

// A list wired to a fake host and a fake resolver, with its reports collected. Members are built
// in the order of their declaration, so host and table must stand before networks, which is given
// references to both; they are also destroyed after it.
struct LiveList {
    LiveList() : host(ownHost()), networks(host, std::make_unique<FakeResolver>(table))
    {
        // Filling the table after the resolver was made is early enough, since the resolver reads
        // it when a name is looked up.
        table.answers = Names;
        QObject::connect(&networks, &OtherNetworks::reported,
                         [this](const QString& text) { reports << text; });
    }

    // Waits for the names and then runs what is still queued. A failed ASSERT leaves this method
    // but not the test that called it.
    void settleNames()
    {
        ASSERT_TRUE(networks.waitUntilSettled(5000));
        QCoreApplication::processEvents();
    }

    FakeHostInfo host;
    FakeResolver::Table table;
    OtherNetworks networks;
    QStringList reports;
};

// Builds the expected destinations. The comparison is by position, so the addresses must be given
// in the order of the entries.
QList<QHostAddress> addresses(const QStringList& dotted)
{
    QList<QHostAddress> list;
    for (const QString& address : dotted)
        list << QHostAddress(address);
    return list;
}

} // namespace

TEST(OtherNetworks, ResolvesNamesInTheBackgroundAndSendsToThemOnceAnswered)
{
    LiveList live;
    QSignalSpy changed(&live.networks, &OtherNetworks::destinationsChanged);
    live.networks.setEntries({"10.1.2.255", "files.example", "10.9.0.255"});
    // At once: the addresses; the name is on its way.
    EXPECT_EQ(live.networks.destinations(), addresses({"10.1.2.255", "10.9.0.255"}));
    EXPECT_FALSE(live.networks.isSettled());
    EXPECT_EQ(live.table.asked, QStringList{"files.example"});
    // The two plain addresses are announced together in one signal, without waiting for the name.
    EXPECT_EQ(changed.size(), 1);

    live.settleNames();
    // The name stands for a host in the listed 10.9.0.0/24: left out, and
    // said so once it is known.
    EXPECT_EQ(live.networks.destinations(), addresses({"10.1.2.255", "10.9.0.255"}));
    EXPECT_EQ(live.reports,
              QStringList{"other network files.example: left out: it resolves to 10.9.0.7, which "
                          "lies in the network 10.9.0.0/24, whose broadcast address 10.9.0.255 is "
                          "listed: its copies would get every datagram twice"});

    live.networks.setEntries({"10.1.2.255", "files.example"});
    EXPECT_TRUE(live.networks.isSettled()); // the answer is known already
    EXPECT_EQ(live.networks.destinations(), addresses({"10.1.2.255", "10.9.0.7"}));
    // Still one signal for each change of the destinations: the answer that came in between led to
    // a refusal, left the addresses as they were and was not announced.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().at(0).value<QList<QHostAddress>>(),
              addresses({"10.1.2.255", "10.9.0.7"}));
    EXPECT_EQ(live.table.asked, QStringList{"files.example"});
}

/// A resolver that never answers, as one behind a dead server.
class SilentResolver final : public NameResolver {
public:
    void lookUp(const QString&, std::function<void(const NameAnswer&)>) override {}
};

TEST(OtherNetworks, AWaitForTheNamesEndsAtItsLimitWhenTheResolverIsSilent)
{
    FakeHostInfo host = ownHost();
    // This resolver drops the callback, so a name given to it stays unanswered for the whole test.
    OtherNetworks networks(host, std::make_unique<SilentResolver>());
    networks.setEntries({"10.1.2.255"});
    EXPECT_TRUE(networks.waitUntilSettled(0)); // nothing to wait for
    networks.setEntries({"10.1.2.255", "files.example"});
    // The wait has to give up and return false instead of blocking. The address already accepted
    // remains usable, as the next check shows.
    EXPECT_FALSE(networks.waitUntilSettled(100));
    EXPECT_EQ(networks.destinations(), addresses({"10.1.2.255"}));
}

TEST(OtherNetworks, KeepsAnUnresolvableNameSaysSoOnceAndLooksItUpAgain)
{
    LiveList live;
    // Makes sure that the table has no answer, so the lookup fails with the "no such name"
    // expected in the report below.
    live.table.answers.remove("later.example");
    live.networks.setEntries({"later.example", "10.1.2.255"});
    live.settleNames();
    const QString unresolved = "other network later.example: it cannot be resolved (no such "
                               "name); it is looked up again every 3 minutes";
    EXPECT_EQ(live.reports, QStringList{unresolved});
    EXPECT_EQ(live.networks.destinations(), addresses({"10.1.2.255"}));

    // Looked up again by a timer every three minutes; said once only.
    const auto* again = live.networks.findChild<QTimer*>();
    // The pointer is used in the next lines and once more at the end of the test, so the test
    // stops here if there is no timer.
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isActive());
    // The interval is in milliseconds, 180000 in all, and must agree with the "every 3 minutes" in
    // the report.
    EXPECT_EQ(again->interval(), 3 * 60 * 1000);
    live.networks.refresh();
    live.networks.refresh(); // while one lookup is on its way, no second one
    ASSERT_TRUE(waitUntil([&] { return live.networks.isSettled(); }));
    QCoreApplication::processEvents();
    // One lookup came from setEntries and one from the two refreshes. The second refresh found a
    // lookup still under way and did not ask again.
    EXPECT_EQ(live.table.asked.size(), 2);
    live.networks.refresh();
    // The name is counted before its answer is delivered, so the events are run after this wait.
    // Otherwise the check for a repeated report could pass too early.
    ASSERT_TRUE(waitUntil([&] { return live.table.asked.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(live.reports, QStringList{unresolved});

    // Once it resolves it is used, without a word.
    live.table.answers.insert("later.example", resolvesTo({"10.8.0.4"}));
    live.networks.refresh();
    ASSERT_TRUE(waitUntil([&] { return live.networks.destinations().size() == 2; }));
    // The name comes first, as it does in the list: destinations follow the order of the entries
    // and not the time of their answers.
    EXPECT_EQ(live.networks.destinations(), addresses({"10.8.0.4", "10.1.2.255"}));

    // A name server that stops answering does not cut it off.
    live.table.answers.insert("later.example", fails("Temporary failure in name resolution"));
    live.networks.refresh();
    // This is the fifth lookup: one from the entries, and one each from the refreshes that were
    // not held back. Its failed answer is still queued here and is delivered by the next line.
    ASSERT_TRUE(waitUntil([&] { return live.table.asked.size() == 5; }));
    QCoreApplication::processEvents();
    // The last address that worked is kept after a failed lookup, so a fault of the name server
    // does not stop the copies.
    EXPECT_EQ(live.networks.destinations(), addresses({"10.8.0.4", "10.1.2.255"}));
    EXPECT_EQ(live.reports, QStringList{unresolved});

    // It moves into a network listed: left out, and said so.
    live.table.answers.insert("later.example", resolvesTo({"10.1.2.9"}));
    live.networks.refresh();
    ASSERT_TRUE(waitUntil([&] { return live.networks.destinations().size() == 1; }));
    EXPECT_EQ(live.reports.size(), 2);
    EXPECT_TRUE(live.reports.last().startsWith(
        "other network later.example: left out: it resolves to 10.1.2.9, which lies in"));

    // Without a name in the list nothing is looked up any more.
    live.networks.setEntries({"10.1.2.255"});
    // The timer exists for names alone, so a list of plain addresses leaves it stopped.
    EXPECT_FALSE(again->isActive());
}

TEST(OtherNetworks, SaysEachRefusalOnceAndFollowsTheHostsOwnNetworks)
{
    LiveList live;
    live.networks.setEntries({"10.213.0.255", "10.1.2.255", "nonsense here", "10.213.0.255"});
    // Four entries give three reports: the own network's broadcast address, the entry that is no
    // address or name, and the repeated first entry. The accepted one is silent.
    EXPECT_EQ(live.reports.size(), 3);
    EXPECT_EQ(live.networks.destinations(), addresses({"10.1.2.255"}));

    // The same list again, or with one entry more: only what is new is said.
    live.networks.setEntries({"10.213.0.255", "10.1.2.255", "nonsense here", "10.213.0.255"});
    EXPECT_EQ(live.reports.size(), 3);
    live.networks.setEntries(
        {"10.213.0.255", "10.1.2.255", "nonsense here", "10.213.0.255", "10.1.2.7"});
    // The check must stop the test on a mismatch, because last() on an empty list is not allowed.
    ASSERT_EQ(live.reports.size(), 4);
    EXPECT_TRUE(live.reports.last().startsWith("other network 10.1.2.7: left out: it lies in"));

    // The computer moves into 10.1.2.0/24 and leaves 10.213.0.0/24: the list
    // is judged again with its networks as they are now.
    live.networks.setEntries({"10.213.0.255", "10.1.2.255"});
    // Clears the earlier reports, so that the comparison below sees what the move alone brings up.
    live.reports.clear();
    live.host.networks.clear();
    live.host.addNetwork("10.1.2.50", 24);
    // The fake host sends no notice of its new networks; it is the refresh that makes the list
    // read them and judge its entries again.
    live.networks.refresh();
    EXPECT_EQ(live.networks.destinations(), addresses({"10.213.0.255"}));
    EXPECT_EQ(live.reports, QStringList{"other network 10.1.2.255: left out: it lies in this "
                                        "computer's own network 10.1.2.0/24, where every "
                                        "broadcast arrives anyway: its copies would get every "
                                        "datagram twice"});
}

namespace {

/// One copy of the messaging component on a subnet, with the private lines
/// and board lines it receives written down.
struct Copy {
    // The order of the members matters. The transport is first held in created, then the reference
    // is bound to it, and only then is the ownership moved into ncq. Moving the pointer leaves the
    // object where it is, so the reference stays valid as long as ncq keeps it.
    Copy(LoopbackHub& hub, const QString& name)
        : hostInfo(name), created(hub.createTransport(name)), transport(*created),
          ncq(nullptr, std::move(created), {dialogs, hostInfo, clock})
    {
        // Runs before the connections are made, so lines holds nothing that was signalled during
        // loading.
        ncq.Loaded();
        QObject::connect(&ncq, &Tncq::OnMessage,
                         [this](const QString& s, const QString& d, const QString& c) {
                             // Keeps sender, receiver and text, and does not filter by receiver,
                             // so private lines for somebody else are recorded too.
                             lines << QStringLiteral("privmsg %1>%2: %3").arg(s, d, c);
                         });
        QObject::connect(&ncq, &Tncq::OnPublic, [this](const QString& s, const QString& m) {
            lines << QStringLiteral("public %1: %2").arg(s, m);
        });
    }

    ScriptedDialogs dialogs;
    FakeHostInfo hostInfo;
    VirtualClock clock;
    // Empty once the constructor has run, as ncq has taken the transport. Use the reference below
    // to reach it.
    std::unique_ptr<DatagramTransport> created;
    DatagramTransport& transport;
    Tncq ncq;
    QStringList lines;
};

// The first segment is settled twice, because delivering on the second one may have sent something
// back to the first.
void settleBoth(const LoopbackHub& first, const LoopbackHub& second)
{
    settle(first);
    settle(second);
    settle(first);
}

} // namespace

TEST(OtherNetworks, EveryDatagramAlsoGoesToEachListedNetworkAndArrivesThereOnce)
{
    // Two segments behind a router: ann and carol on one, bob and dave on the
    // other.
    LoopbackHub first(QStringLiteral("10.213.0"));
    LoopbackHub second(QStringLiteral("10.213.1"));
    LoopbackHub::route(first, second);
    Copy ann(first, "ann");
    Copy carol(first, "carol");
    Copy bob(second, "bob");
    Copy dave(second, "dave");

    // Without entries a broadcast stops at the router.
    ann.ncq.SendPublic("hello?");
    bob.ncq.SendPublic("anyone?");
    settleBoth(first, second);
    // Carol hears ann and not bob, and dave the reverse, so the route alone does not carry
    // broadcasts across.
    EXPECT_EQ(carol.lines, QStringList{"public ann: hello?"});
    EXPECT_EQ(dave.lines, QStringList{"public bob: anyone?"});
    EXPECT_TRUE(first.copies().isEmpty());
    for (Copy* copy : {&ann, &carol, &bob, &dave})
        copy->lines.clear();

    // Each side lists the other's broadcast address.
    ann.transport.setOtherNetworks({second.broadcastAddress()});
    carol.transport.setOtherNetworks({second.broadcastAddress()});
    bob.transport.setOtherNetworks({first.broadcastAddress()});
    dave.transport.setOtherNetworks({first.broadcastAddress()});
    // Lines go in both directions and of both kinds, as private and board lines must each be
    // copied to the other side.
    ann.ncq.SendPrivMsg("bob", "hi bob");
    bob.ncq.SendPrivMsg("ann", "hi ann");
    bob.ncq.SendPublic("board line");
    settleBoth(first, second);
    // Every copy must show the same three lines in this order, the senders and the bystanders
    // included. A datagram that arrived twice would make the list longer.
    const QStringList everything{"privmsg ann>bob: hi bob", "privmsg bob>ann: hi ann",
                                 "public bob: board line"};
    for (Copy* copy : {&ann, &carol, &bob, &dave}) {
        SCOPED_TRACE(copy->hostInfo.name.toStdString());
        EXPECT_EQ(copy->lines, everything);
    }
    // The same bytes, to the address listed.
    EXPECT_EQ(first.copies(),
              (QList<LoopbackHub::Copy>{
                  {QHostAddress("10.213.1.255"), wire::toDatagram("privmsg://ann+bob:hi bob")}}));
    // Two copies here against one on the first segment, since bob sent two lines and ann one, and
    // each sender has one network listed.
    EXPECT_EQ(second.copies(),
              (QList<LoopbackHub::Copy>{
                  {QHostAddress("10.213.0.255"), wire::toDatagram("privmsg://bob+ann:hi ann")},
                  {QHostAddress("10.213.0.255"), wire::toDatagram("public://bob:board line")}}));

    // A single host listed: only that host hears it.
    for (Copy* copy : {&ann, &carol, &bob, &dave})
        copy->lines.clear();
    // Replaces ann's list instead of adding to it. The address is dave's, and bob hears nothing
    // because the broadcast address is no longer listed.
    ann.transport.setOtherNetworks({QHostAddress("10.213.1.2")});
    ann.ncq.SendPublic("dave only");
    settleBoth(first, second);
    EXPECT_EQ(dave.lines, QStringList{"public ann: dave only"});
    EXPECT_TRUE(bob.lines.isEmpty());
}

TEST(OtherNetworks, LeavesOutTheOwnNetworkWhoseCopiesWouldHearEveryLineTwice)
{
    LoopbackHub first(QStringLiteral("10.213.0"));
    LoopbackHub second(QStringLiteral("10.213.1"));
    LoopbackHub::route(first, second);
    Copy ann(first, "ann");
    Copy carol(first, "carol");
    Copy bob(second, "bob");

    // Listing the own segment's broadcast address is the fault the rule
    // keeps away: every line arrives twice there.
    ann.transport.setOtherNetworks({first.broadcastAddress(), second.broadcastAddress()});
    ann.ncq.SendPrivMsg("carol", "twice");
    settleBoth(first, second);
    // One copy came from the normal broadcast and one from the listed address of the same segment.
    EXPECT_EQ(carol.lines, QStringList(2, "privmsg ann>carol: twice"));

    // Through the list, with ann's own network known, it is left out.
    carol.lines.clear();
    bob.lines.clear();
    FakeHostInfo host("ann");
    host.addNetwork("10.213.0.1", 24);
    // Stays empty, as both entries are addresses and need no lookup. It stands before the list so
    // that it outlives the resolver in it.
    FakeResolver::Table names;
    OtherNetworks list(host, std::make_unique<FakeResolver>(names));
    // From here on the list decides what the transport copies to, and its result replaces the two
    // addresses set by hand above.
    list.attach(ann.transport);
    list.setEntries({"10.213.0.255", "10.213.1.255"});
    // Stops the test if there are fewer verdicts, as the next line reads one by index.
    ASSERT_EQ(list.verdicts().size(), 2);
    EXPECT_EQ(list.verdicts()[0].state, State::Refused);
    ann.ncq.SendPrivMsg("carol", "once");
    ann.ncq.SendPublic("once");
    settleBoth(first, second);
    EXPECT_EQ(carol.lines, (QStringList{"privmsg ann>carol: once", "public ann: once"}));
    // Bob still gets both lines through the entry that was accepted, so leaving out the own
    // segment costs the other one nothing.
    EXPECT_EQ(bob.lines, (QStringList{"privmsg ann>carol: once", "public ann: once"}));

    // The transport follows the list.
    list.setEntries({});
    EXPECT_TRUE(ann.transport.otherNetworks().isEmpty());
}

TEST(OtherNetworks, TheRealTransportSendsTheSameBytesToEachOtherNetworkAtOnce)
{
    // Loopback only: 127.0.0.1 stands for the own segment, 127.0.0.2 for a
    // host on another network. Nothing leaves this machine.
    UdpEndpoints endpoints;
    endpoints.destination = QHostAddress::LocalHost;
    endpoints.listenAddress = QHostAddress::LocalHost;
    QUdpSocket elsewhere;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
    // unused.
    ASSERT_TRUE(elsewhere.bind(QHostAddress("127.0.0.2"), 0));
    endpoints.port = elsewhere.localPort();
    UdpTransport listener(endpoints);
    ASSERT_TRUE(listener.startListening(nullptr));
    QList<QByteArray> heard;
    QObject::connect(&listener, &DatagramTransport::datagramReceived,
                     [&](const QByteArray& datagram) { heard << datagram; });
    UdpTransport sender(endpoints);
    sender.openSender();

    const QByteArray datagram = wire::toDatagram("privmsg://ann+bob:across the router");
    sender.setOtherNetworks({QHostAddress("127.0.0.2")});
    EXPECT_TRUE(sender.send(datagram));
    // The two sockets receive independently, so the wait needs both arrivals before either is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1 && elsewhere.hasPendingDatagrams(); }));
    EXPECT_EQ(heard.first(), datagram);
    // Reading also takes the datagram out of the socket. The check at the end of the test depends
    // on that, as it expects nothing to be pending.
    EXPECT_EQ(elsewhere.receiveDatagram().data(), datagram);

    // Without other networks, the own segment only.
    sender.setOtherNetworks({});
    EXPECT_TRUE(sender.send(datagram));
    // The count includes the first datagram. Once the second has reached the own segment, the
    // pending events are run, and the other socket must still be empty.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(elsewhere.hasPendingDatagrams());
}

TEST(SystemNameResolver, AnswersOnTheAskingThreadAndNeverOnceItIsGone)
{
    // A numeric name: the system's resolver answers it without asking
    // anybody.
    QList<NameAnswer> answers;
    // Records the thread on which each answer is delivered, to compare it with the thread that
    // asked.
    QList<QThread*> threads;
    auto resolver = std::make_unique<SystemNameResolver>();
    resolver->lookUp("127.0.0.1", [&](const NameAnswer& answer) {
        answers << answer;
        threads << QThread::currentThread();
    });
    EXPECT_TRUE(answers.isEmpty()); // never while asked
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    // Exactly one answer for one lookup, which also makes the two index accesses below valid.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].addresses, QList<QHostAddress>{QHostAddress::LocalHost});
    EXPECT_EQ(threads[0], QThread::currentThread());

    // Gone before its answer: the answer is dropped, whenever it comes.
    bool called = false;
    // Twenty lookups instead of one, so that answers at different stages meet the destruction that
    // follows.
    for (int i = 0; i < 20; ++i)
        resolver->lookUp("127.0.0.1", [&](const NameAnswer&) { called = true; });
    resolver.reset();
    // Runs the event loop for 200 milliseconds. Without it an answer still queued would not be
    // delivered, and the check would pass without proving anything.
    QTest::qWait(200);
    EXPECT_FALSE(called);
}

TEST(OtherNetworksAnswers, ComeFromTheListedNetworkOrHostOnly)
{
    // Whom the doctor counts as answering from an entry.
    const struct {
        const char* entry;
        const char* sender;
        // Whether the sender counts as answering from the entry.
        bool from;
    } cases[] = {
        {"10.78.0.255", "10.78.0.9", true},   {"10.78.0.255", "10.78.1.9", false},
        {"10.78.255.255", "10.78.1.9", true}, {"10.78.255.255", "10.79.1.9", false},
        {"10.78.0.9", "10.78.0.9", true},     {"10.78.0.9", "10.78.0.10", false},
        {"10.78.0.255", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFromEntry(QHostAddress(QString::fromLatin1(c.entry)),
                              QHostAddress(QString::fromLatin1(c.sender))),
                  c.from)
            << c.entry << " " << c.sender;
    }
}
