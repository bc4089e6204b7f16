// SPDX-License-Identifier: GPL-3.0-or-later
//
// The real host's addresses, against a name server of the test's own that
// answers only when the test lets it. Run by host_info_test.sh, which gives
// the test a host name, a resolver configuration pointing at 127.0.0.1 and a
// network interface of its own, all in namespaces of their own.

#include "EventLoop.h"

#include "platform/SystemHostInfo.h"

#include <QHostInfo>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const QString TestHostName = QStringLiteral("tolvex-resolver-test");

/// A name server on 127.0.0.1:53 that holds every question until it is told
/// what to answer, then answers each question for an IPv4 address with it.
class HeldNameServer {
public:
    HeldNameServer()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound =
            ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (m_bound)
            m_thread = std::thread([this] { serve(); });
    }

    ~HeldNameServer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
    }

    bool bound() const { return m_bound; }

    /// Waits until a question has come in; false when none came in time.
    bool waitForQuestion()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [this] { return m_questions > 0; });
    }

    /// From now on, questions are answered with this address.
    void answerWith(const char* ipv4)
    {
        const std::lock_guard lock(m_mutex);
        ::inet_pton(AF_INET, ipv4, &m_answer);
        m_answering = true;
        m_changed.notify_all();
    }

private:
    void serve()
    {
        for (;;) {
            unsigned char question[512];
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t size = ::recvfrom(m_socket, question, sizeof question, 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size < 12)
                return;
            in_addr answer{};
            {
                std::unique_lock lock(m_mutex);
                ++m_questions;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_answering || m_stopping; });
                if (m_stopping)
                    return;
                answer = m_answer;
            }
            const QByteArray reply = replyTo(question, static_cast<std::size_t>(size), answer);
            ::sendto(m_socket, reply.constData(), static_cast<std::size_t>(reply.size()), 0,
                     reinterpret_cast<const sockaddr*>(&from), fromSize);
        }
    }

    /// The reply to one question: the address for a question of type A,
    /// no record for any other.
    static QByteArray replyTo(const unsigned char* question, std::size_t size, in_addr answer)
    {
        // The question's name ends at its zero label; type and class follow.
        std::size_t end = 12;
        while (end < size && question[end] != 0)
            end += question[end] + 1u;
        end += 5;
        if (end > size)
            end = size;
        const bool wantsIPv4 = end >= 4 && question[end - 4] == 0 && question[end - 3] == 1;
        QByteArray reply(reinterpret_cast<const char*>(question), static_cast<qsizetype>(end));
        reply[2] = char(0x81); // an answer, recursion wanted
        reply[3] = char(0x80); // recursion available, no error
        reply[6] = 0;
        reply[7] = wantsIPv4 ? 1 : 0; // answers
        reply[8] = reply[9] = reply[10] = reply[11] = 0;
        if (wantsIPv4) {
            const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
            reply.append(reinterpret_cast<const char*>(record), sizeof record);
            reply.append(reinterpret_cast<const char*>(&answer), 4);
        }
        return reply;
    }

    int m_socket = -1;
    bool m_bound = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_questions = 0;
    bool m_answering = false;
    bool m_stopping = false;
    in_addr m_answer{};
};

} // namespace

TEST(SystemHostInfo, GivesTheInterfacesAtOnceAndTheResolversAnswerOnceItCame)
{
    if (QHostInfo::localHostName() != TestHostName)
        GTEST_SKIP() << "run by host_info_test.sh, which sets the scene";
    HeldNameServer nameServer;
    ASSERT_TRUE(nameServer.bound());

    SystemHostInfo host;
    // The name server holds its answer: whatever waited for it would wait for
    // the resolver's time-out, far beyond the test's own.
    const QStringList interfaces{QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1")};
    EXPECT_EQ(host.ipv4Addresses(), interfaces);
    ASSERT_TRUE(nameServer.waitForQuestion());
    EXPECT_EQ(host.ipv4Addresses(), interfaces);

    nameServer.answerWith("10.77.0.9");
    EXPECT_TRUE(waitUntil(
        [&] { return host.ipv4Addresses() == QStringList{QStringLiteral("10.77.0.9")}; }, 10000));
}

TEST(SystemHostInfo, FindsTheOwnAddressOnTheWayToAPeerWithoutSendingAnything)
{
    if (QHostInfo::localHostName() != TestHostName)
        GTEST_SKIP() << "run by host_info_test.sh, which sets the scene";
    SystemHostInfo host;
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("10.77.1.20"))), "10.77.1.1");
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("10.77.2.20"))), "10.77.2.1");
    // An asker on another network, behind the router: the address of the
    // interface the route leaves through, not the host's first one (this is
    // what the web address reply tells such an asker).
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("10.88.5.5"))), "10.77.2.1");
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("127.0.0.1"))), "127.0.0.1");
    // No way there: nothing to tell.
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("192.0.2.1"))), QString());
    EXPECT_EQ(host.localAddressToward(QHostAddress(QStringLiteral("::1"))), QString());
}
