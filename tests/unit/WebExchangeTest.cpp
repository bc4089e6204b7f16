// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "LoopbackHub.h"
#include "ScriptedDialogs.h"
#include "TestNames.h"
#include "VirtualClock.h"

#include "core/WebExchange.h"
#include "messaging/BaseNcq.h"
#include "messaging/WireFormat.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// --- which replies a copy takes -------------------------------------------------

/// One step of a conversation: a request sent to a peer, or a reply received
/// from one, at a tick; for a reply, whether it may open the browser.
struct Step {
    // Decides which call the step makes: Ask records a request, Reply tries to use one up.
    enum Kind { Ask, Reply } kind;
    const char* peer;
    // Milliseconds in 32 bits, which wrap to 0. From 0xFFFFFF00 to 0x100 only 0x200, or 512, have
    // passed, although the second number is smaller.
    std::uint32_t at;
    // Has no meaning for a request; the test looks at it for replies alone.
    bool opens = false;
};

struct RequestCase {
    const char* description;
    std::vector<Step> steps;
};

// Found by GoogleTest when it prints a parameter, so a failure shows the description instead of
// raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << c.description;
}

class Requests : public ::testing::TestWithParam<RequestCase> {};

Step ask(const char* peer, std::uint32_t at)
{
    return {Step::Ask, peer, at};
}
Step reply(const char* peer, std::uint32_t at, bool opens)
{
    return {Step::Reply, peer, at, opens};
}

// The longest age at which a request still counts: a reply after exactly this time opens, one a
// millisecond later doesn't.
constexpr std::uint32_t Wait = WebAddressRequests::PendingMilliseconds;

} // namespace

TEST_P(Requests, OpenOnlyWhatThisCopyAskedForOnceAndInTime)
{
    // One object lives through all steps of a case, so each step sees what the earlier ones left
    // behind.
    WebAddressRequests requests;
    int number = 0;
    for (const Step& step : GetParam().steps) {
        // Counted before the branch, so requests are numbered too and the step in a failure
        // message matches the position in the list, starting at 1.
        ++number;
        if (step.kind == Step::Ask) {
            requests.asked(QString::fromUtf8(step.peer), step.at);
            continue;
        }
        // Asking changes the state, as an accepted reply uses up one request. With requests at 10
        // and 10 + Wait, a reply at 20 + Wait finds the first expired and takes the second; the
        // next reply finds none.
        EXPECT_EQ(requests.answered(QString::fromUtf8(step.peer), step.at), step.opens)
            << "step " << number;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Requests, ::testing::Values(
    RequestCase{"a reply nobody asked for", {reply("ann", 10, false)}},
    RequestCase{"a reply to a request", {ask("ann", 10), reply("ann", 20, true)}},
    RequestCase{"one reply per request", {ask("ann", 10), reply("ann", 20, true), reply("ann", 30, false)}},
    RequestCase{"two requests, two replies", {ask("ann", 10), ask("ann", 11), reply("ann", 20, true), reply("ann", 21, true), reply("ann", 22, false)}},
    RequestCase{"a reply from another peer", {ask("ann", 10), reply("bob", 20, false), reply("ann", 30, true)}},
    RequestCase{"the nickname exactly, letter case too", {ask("ann", 10), reply("ANN", 20, false), reply("ann", 30, true)}},
    RequestCase{"just in time", {ask("ann", 1000), reply("ann", 1000 + Wait, true)}},
    RequestCase{"too late", {ask("ann", 1000), reply("ann", 1000 + Wait + 1, false)}},
    RequestCase{"in time across the wrap of the tick counter", {ask("ann", 0xFFFFFF00u), reply("ann", 0x100, true)}},
    RequestCase{"too late across the wrap", {ask("ann", 0xFFFFFF00u), reply("ann", Wait + 0x100, false)}},
    RequestCase{"a late reply does not take a newer request's place", {ask("ann", 10), ask("ann", 10 + Wait), reply("ann", 20 + Wait, true), reply("ann", 30 + Wait, false)}}
), tolvex::test::NamedBy<&RequestCase::description>());
// clang-format on

TEST(Requests, KeepAtMostTheirLimitDroppingTheOldest)
{
    WebAddressRequests requests;
    requests.asked(QStringLiteral("first"), 0);
    // Together with "first" this makes one request more than the limit, so exactly the oldest has
    // to go.
    for (std::size_t i = 0; i < WebAddressRequests::MaxPending; ++i)
        requests.asked(QStringLiteral("peer%1").arg(i), 1);
    EXPECT_EQ(requests.pending(2), WebAddressRequests::MaxPending);
    // Just 2 milliseconds old, so it is refused because of the limit and not because of its age.
    EXPECT_FALSE(requests.answered(QStringLiteral("first"), 2));
    EXPECT_TRUE(requests.answered(QStringLiteral("peer0"), 2));
    // The remaining requests were made at tick 1 and are now Wait + 1 old, one millisecond too
    // much.
    EXPECT_EQ(requests.pending(Wait + 2), 0u);
}

// --- which addresses are opened -----------------------------------------------

struct AddressCase {
    const char* address;
    // Empty when the address must be refused; otherwise the text the resulting URL must have.
    std::optional<const char*> opened;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << '"' << c.address << '"';
}

class Addresses : public ::testing::TestWithParam<AddressCase> {};

// The check is strict about the text itself: an upper case scheme, a leading space, https, a
// missing host and a port above 65535 are all refused rather than corrected.
TEST_P(Addresses, AreOpenedOnlyWhenWellFormedHttp)
{
    const AddressCase& c = GetParam();
    const std::optional<QUrl> url = webAddressToOpen(QString::fromUtf8(c.address));
    // Ends the test on a mismatch, so that the expected text below is read only when there is one.
    ASSERT_EQ(url.has_value(), c.opened.has_value());
    if (url) {
        EXPECT_EQ(url->toString(), QString::fromUtf8(*c.opened));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Addresses, ::testing::Values(
    AddressCase{"http://10.213.0.1:80/", "http://10.213.0.1:80/"},
    AddressCase{"http://10.213.0.1:8080/", "http://10.213.0.1:8080/"},
    AddressCase{"http://share.example/", "http://share.example/"},
    AddressCase{"https://10.213.0.1/", std::nullopt},
    AddressCase{"HTTP://10.213.0.1/", std::nullopt},
    AddressCase{" http://10.213.0.1/", std::nullopt},
    AddressCase{"http://", std::nullopt},
    AddressCase{"http://:80/", std::nullopt},
    AddressCase{"http:///etc/passwd", std::nullopt},
    AddressCase{"http://10.213.0.1:99999/", std::nullopt},
    AddressCase{"http://10.213.0.1 /", std::nullopt},
    AddressCase{"http://10.213.0.1/%zz", std::nullopt},
    AddressCase{"file:///etc/passwd", std::nullopt},
    AddressCase{"javascript:alert(1)", std::nullopt},
    AddressCase{"", std::nullopt}
), tolvex::test::NamedBy<&AddressCase::address>());
// clang-format on

// --- which address a copy tells ---------------------------------------------------

TEST(WebShareAddress, IsTheAddressTowardTheSenderElseTheFirstOfTheHost)
{
    LoopbackHub hub;
    ScriptedDialogs dialogs;
    FakeHostInfo host(QStringLiteral("alpha"),
                      {QStringLiteral("172.17.0.1"), QStringLiteral("10.213.0.1")});
    host.routes[QStringLiteral("10.213.0.9")] = QStringLiteral("10.213.0.1");
    VirtualClock clock;
    Tncq ncq(nullptr, hub.createTransport(), {dialogs, host, clock});
    ncq.Loaded();
    QStringList told;
    // The address is asked for inside the handler, while the message is being handled, because the
    // answer depends on who sent the current one.
    QObject::connect(&ncq, &Tncq::OnPublic,
                     [&](QString, QString) { told << addressForCurrentSender(ncq, host); });

    // Both messages carry the same bytes and nickname, so only the source address of the datagram
    // can make the answers differ.
    const QByteArray datagram =
        wire::toDatagram(wire::publicText(QStringLiteral("bob"), QStringLiteral("hi")));
    hub.inject(datagram, QHostAddress(QStringLiteral("10.213.0.9"))); // a route is known
    hub.inject(datagram, QHostAddress(QStringLiteral("192.0.2.5")));  // no way there is known
    settle(hub);
    EXPECT_EQ(told, (QStringList{QStringLiteral("10.213.0.1"), QStringLiteral("172.17.0.1")}));
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // The port is written out, and the address ends in a slash, the form webAddressToOpen accepts.
    EXPECT_EQ(webShareAddress(QStringLiteral("10.213.0.1"), 81),
              QStringLiteral("http://10.213.0.1:81/"));
}
