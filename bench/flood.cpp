// SPDX-License-Identifier: GPL-3.0-or-later
//
// tolvex-flood: hostile traffic for bench/flood and the liveness test, and the
// bare receiver they are measured against.
//
//   tolvex-flood send --to NICK [--to NICK ...] [--scale F] [--storm NAME]
//       Broadcasts a bounded storm at the users named. The hostile storm (the
//       default): joins under distinct forged nicknames, private messages
//       from forged senders, datagrams of the largest size, busy replies and
//       errors addressed to each user, and every kind of message with its
//       separators missing, with bytes that are no UTF-8 and with NUL bytes.
//       The large storms, each in a part of its own so that its cost can be
//       told apart: "board" (3,000 public lines of 64 KB from one
//       neighbour), "short-joins" (2,000 joins under short distinct
//       nicknames), "long-joins" (2,000 joins under distinct nicknames of
//       60 KB), "private" (10,000 private lines of 64 KB to each user, from
//       100 senders). --scale multiplies every count (1 is the full storm, at
//       most 1). Prints what it sent.
//
//   tolvex-flood answer --nick NICK
//       The reference: reads every datagram, unscrambles and classifies it
//       and answers a probe with its join, nothing more. Prints how many
//       datagrams it read when SIGTERM ends it.
//
// Both run only on a host of the private subnet that tests/system/lan builds:
// they broadcast, and nothing that broadcasts runs anywhere else.

#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

using namespace tolvex;

namespace {

constexpr char SubnetPrefix[] = "10.213.";

// The full storm; --scale takes a part of it.
constexpr int ForgedJoins = 10'000;
constexpr int ForgedSenders = 10'000;
constexpr int LargestDatagrams = 1'000;
constexpr int BusyAndErrorReplies = 20'000;
constexpr int MalformedRounds = 20;

// The large storms.
constexpr int BoardLines = 3'000;
constexpr int LongJoins = 2'000;
constexpr int LongNicknameBytes = 60 * 1024;
constexpr int PrivateLines = 10'000;
constexpr int PrivateSenders = 100;

// A short pause after this many datagrams keeps the storm within what the
// subnet's bridge passes on, so that the receivers, not the wire, are tested.
constexpr int Burst = 32;
constexpr long BurstPauseNs = 500'000;
constexpr long LargestPauseNs = 2'000'000;

volatile std::sig_atomic_t g_stop = 0;

void stop(int)
{
    g_stop = 1;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "tolvex-flood: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

[[noreturn]] void usage(const char* message)
{
    std::fprintf(stderr,
                 "tolvex-flood: %s\n"
                 "usage: tolvex-flood send --to NICK [--to NICK ...] [--scale F]\n"
                 "           [--storm hostile|board|short-joins|long-joins|private]\n"
                 "       tolvex-flood answer --nick NICK\n",
                 message);
    std::exit(2);
}

/// Refuses to run outside the private subnet of tests/system/lan.
void requirePrivateSubnet()
{
    const char* id = std::getenv("LAN_ID");
    const char* address = std::getenv("LAN_ADDRESS");
    if (!id || !*id || !address ||
        std::strncmp(address, SubnetPrefix, sizeof SubnetPrefix - 1) != 0) {
        std::fprintf(stderr, "tolvex-flood: runs only on a host of the private subnet "
                             "(tests/system/lan exec ID HOST -- tolvex-flood ...)\n");
        std::exit(2);
    }
}

void pause(long nanoseconds)
{
    timespec wait{0, nanoseconds};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

sockaddr_in broadcastAddress()
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(wire::Port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    return to;
}

class Sender {
public:
    Sender()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            fail("cannot open a socket");
        const int yes = 1;
        if (::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0)
            fail("cannot broadcast");
        const int buffer = 4 << 20;
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    }
    ~Sender() { ::close(m_socket); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    /// Scrambles the clear bytes and broadcasts them as one datagram.
    void send(const QByteArray& clear, long pauseNs = 0)
    {
        const QByteArray datagram = Scramble(clear.left(wire::MaxDatagramSize));
        const sockaddr_in to = broadcastAddress();
        while (::sendto(m_socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR)
                fail("cannot send");
            pause(100'000);
        }
        ++m_sent;
        m_bytes += datagram.size();
        if (pauseNs > 0)
            pause(pauseNs);
        else if (m_sent % Burst == 0)
            pause(BurstPauseNs);
    }

    long sent() const { return m_sent; }
    long long bytes() const { return m_bytes; }

private:
    int m_socket = -1;
    long m_sent = 0;
    long long m_bytes = 0;
};

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

QByteArray forged(int i)
{
    // Some forged names in other scripts, so that lists sort and compare them.
    static const char* const Stems[] = {"forged", "F\xC3\xA4lschung", "\xE5\x81\xBD", "Zo\xC3\xAB"};
    return QByteArray(Stems[i % 4]) + '-' + QByteArray::number(i);
}

/// Every kind, malformed every way a peer could get it wrong.
QList<QByteArray> malformed(const QByteArray& victim)
{
    QList<QByteArray> texts;
    for (wire::Kind kind : wire::allKinds()) {
        const QByteArray prefix = utf8(wire::prefix(kind));
        // A kill addressed to a user is a working message, not a malformed one.
        const QByteArray addressee = kind == wire::Kind::Kill ? QByteArray("nobody") : victim;
        texts << prefix << prefix.toUpper() << prefix + addressee << prefix + "+" + addressee
              << prefix + addressee + ":" << prefix + ":" + addressee << prefix + "+:"
              << prefix + "::++@@::" << prefix + "\xFF\xFE+" + addressee + ":\xC3\x28\xA0\xA1"
              << prefix + "\xED\xA0\x80+" + addressee + ":\xF4\x90\x80\x80"
              << prefix + QByteArray("a\0b+", 4) + addressee + QByteArray(":\0\0x\0", 5)
              << prefix + addressee + QByteArray("\0", 1) + "+" + addressee + ":x"
              << prefix + QByteArray(300, '+') + QByteArray(300, ':');
    }
    texts << ""
          << "/"
          << "//"
          << ":"
          << "+" << QByteArray("\0\0\0", 3) << "\xFF\xFF//x"
          << "probe:/"
          << "join:/"
          << "privmsg//" + victim;
    return texts;
}

int scaled(int count, double scale)
{
    return std::max(1, static_cast<int>(count * scale));
}

/// `head` followed by text of every kind (words, separators, bytes that are
/// no UTF-8, so that every byte becomes a character) up to `size` bytes.
QByteArray filled(const QByteArray& head, int size)
{
    static const char Filler[] = "lorem ipsum: dolor+sit@amet \xC3\xA9\xE2\x82\xAC\xFF ";
    QByteArray text = head;
    text.reserve(size + int(sizeof Filler));
    while (text.size() < size)
        text += Filler;
    return text.left(size);
}

/// A nickname of `size` bytes that differs from the others at its start.
QByteArray longNickname(int i, int size)
{
    QByteArray nick = "long-" + QByteArray::number(i) + '-';
    while (nick.size() < size)
        nick += "abcdefghijklmnopqrstuvwxyz";
    return nick.left(size);
}

int sendLarge(const QByteArray& storm, const QList<QByteArray>& victims, double scale)
{
    Sender out;
    const char* what = nullptr;
    if (storm == "board") {
        what = "board lines of 64 KB";
        for (int i = 0; i < scaled(BoardLines, scale) && !g_stop; ++i)
            out.send(filled("public://neighbour:", wire::MaxDatagramSize), LargestPauseNs);
    } else if (storm == "short-joins") {
        what = "joins under short nicknames";
        for (int i = 0; i < scaled(LongJoins, scale) && !g_stop; ++i)
            out.send("join://short-" + QByteArray::number(i) + ':' + QByteArray::number(i % 2),
                     LargestPauseNs);
    } else if (storm == "long-joins") {
        what = "joins under nicknames of 60 KB";
        for (int i = 0; i < scaled(LongJoins, scale) && !g_stop; ++i)
            out.send("join://" + longNickname(i, LongNicknameBytes) + ':' +
                         QByteArray::number(i % 2),
                     LargestPauseNs);
    } else if (storm == "private") {
        what = "private lines of 64 KB";
        for (int i = 0; i < scaled(PrivateLines, scale) && !g_stop; ++i) {
            const QByteArray sender = "sender-" + QByteArray::number(i % PrivateSenders);
            for (const QByteArray& victim : victims)
                out.send(filled("privmsg://" + sender + '+' + victim + ':', wire::MaxDatagramSize),
                         LargestPauseNs);
        }
    } else {
        usage("unknown storm");
    }
    std::printf("%-36s %8ld datagrams %12lld bytes\n", what, out.sent(), out.bytes());
    return g_stop ? 1 : 0;
}

int send(const QList<QByteArray>& victims, double scale)
{
    Sender out;
    const auto section = [&](const char* what, long before, long long bytesBefore) {
        std::printf("%-36s %8ld datagrams %12lld bytes\n", what, out.sent() - before,
                    out.bytes() - bytesBefore);
        std::fflush(stdout);
    };

    long mark = out.sent();
    long long bytesMark = out.bytes();
    for (int i = 0; i < scaled(ForgedJoins, scale) && !g_stop; ++i)
        out.send("join://" + forged(i) + ':' + QByteArray::number(i % 2));
    section("joins under forged nicknames", mark, bytesMark);

    mark = out.sent();
    bytesMark = out.bytes();
    for (const QByteArray& victim : victims) {
        for (int i = 0; i < scaled(ForgedSenders, scale) && !g_stop; ++i)
            out.send("privmsg://" + forged(i) + '+' + victim + ":hello " + QByteArray::number(i));
    }
    section("private messages from forged senders", mark, bytesMark);

    mark = out.sent();
    bytesMark = out.bytes();
    for (int i = 0; i < scaled(LargestDatagrams, scale) && !g_stop; ++i) {
        const QByteArray& victim = victims[i % victims.size()];
        QByteArray head;
        switch (i % 5) {
        case 0:
            head = "public://" + forged(i) + ':';
            break;
        case 1:
            head = "privmsg://" + forged(i) + '+' + victim + ':';
            break;
        case 2:
            head = "join://"; // a nickname as long as a datagram holds
            break;
        case 3:
            head = "away://" + forged(i) + '+' + victim + ':';
            break;
        default:
            head = "chat://";
        }
        QByteArray text = head;
        // Text of every kind: words, separators, bytes that are no UTF-8.
        static const char Filler[] = "lorem ipsum: dolor+sit@amet \xC3\xA9\xE2\x82\xAC\xFF ";
        while (text.size() < wire::MaxDatagramSize)
            text += Filler;
        if (i % 5 == 2)
            text = text.left(wire::MaxDatagramSize - 2) + ":0";
        out.send(text.left(wire::MaxDatagramSize), LargestPauseNs);
    }
    section("datagrams of the largest size", mark, bytesMark);

    mark = out.sent();
    bytesMark = out.bytes();
    for (const QByteArray& victim : victims) {
        for (int i = 0; i < scaled(BusyAndErrorReplies, scale) && !g_stop; ++i) {
            const QByteArray sender = forged(i);
            out.send(i % 2 == 0
                         ? "away://" + sender + '+' + victim + ":busy " + QByteArray::number(i)
                         : "error://" + sender + '+' + victim +
                               ":i do not run a webserver at this time!");
        }
    }
    section("busy replies and errors to the users", mark, bytesMark);

    mark = out.sent();
    bytesMark = out.bytes();
    for (int round = 0; round < scaled(MalformedRounds, scale) && !g_stop; ++round) {
        for (const QByteArray& victim : victims) {
            for (const QByteArray& text : malformed(victim))
                out.send(text);
        }
    }
    section("malformed datagrams of every kind", mark, bytesMark);

    std::printf("%-36s %8ld datagrams %12lld bytes\n", "in all", out.sent(), out.bytes());
    return g_stop ? 1 : 0;
}

int answer(const QByteArray& nick)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        fail("cannot open a socket");
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    const int buffer = 8 << 20;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(wire::Port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        fail("cannot listen on the port");

    struct sigaction action {};
    action.sa_handler = stop; // no SA_RESTART: the read returns on SIGTERM
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    Sender out;
    const QByteArray join = utf8(wire::joinText(QString::fromUtf8(nick), 0));
    QByteArray datagram(65536, Qt::Uninitialized);
    long received = 0;
    long answered = 0;
    while (!g_stop) {
        const ssize_t size =
            ::recv(socket, datagram.data(), static_cast<size_t>(datagram.size()), 0);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot receive");
        }
        ++received;
        const auto message = wire::parse(wire::fromDatagram(datagram.left(size)));
        if (message && message->kind == wire::Kind::Probe) {
            out.send(join);
            ++answered;
        }
    }
    std::printf("received %ld datagrams, answered %ld probes\n", received, answered);
    ::close(socket);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage("missing command");
    const std::string_view command = argv[1];
    QList<QByteArray> victims;
    QByteArray nick;
    QByteArray storm = "hostile";
    double scale = 1.0;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            usage("an option lacks its value");
        if (option == "--to")
            victims << QByteArray(argv[++i]);
        else if (option == "--nick")
            nick = argv[++i];
        else if (option == "--scale")
            scale = std::atof(argv[++i]);
        else if (option == "--storm")
            storm = argv[++i];
        else
            usage("unknown option");
    }
    requirePrivateSubnet();
    if (command == "send") {
        if (victims.isEmpty())
            usage("send needs at least one --to NICK");
        if (!(scale > 0 && scale <= 1))
            usage("--scale must lie above 0 and at most 1");
        struct sigaction action {};
        action.sa_handler = stop;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        return storm == "hostile" ? send(victims, scale) : sendLarge(storm, victims, scale);
    }
    if (command == "answer") {
        if (nick.isEmpty())
            usage("answer needs --nick NICK");
        return answer(nick);
    }
    usage("unknown command");
}
