// SPDX-License-Identifier: GPL-3.0-or-later
#include "DoctorProbes.h"

#include "CliArguments.h"
#include "ConsoleDialogs.h"
#include "Doctor.h"
#include "Presence.h"
#include "common/Nicknames.h"
#include "common/PortNumber.h"
#include "core/PeerDirectory.h"

#include "messaging/BaseNcq.h"
#include "messaging/OtherNetworks.h"
#include "messaging/UdpTransport.h"
#include "messaging/WireFormat.h"
#include "platform/SystemClock.h"
#include "platform/SystemHostInfo.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tolvex::cli {

namespace {

// Long enough for a large ruleset, short enough that a hung tool does not hang
// the doctor.
constexpr int CommandMilliseconds = 5000;

// Takes the error number as an argument, so a caller has to hand over errno straight after the
// failing call, before another call can overwrite it.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QList<InterfaceFact> readInterfaces()
{
    QList<InterfaceFact> facts;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            InterfaceFact fact;
            fact.name = interface.name();
            fact.address = entry.ip().toString();
            fact.prefixLength = entry.prefixLength();
            if (!entry.broadcast().isNull())
                fact.broadcast = entry.broadcast().toString();
            fact.up = flags.testFlag(QNetworkInterface::IsUp);
            fact.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            fact.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
            facts << fact;
        }
    }
    return facts;
}

// Owns one descriptor and closes it when the scope ends, so that each early return of the netlink
// query releases its socket. A negative value, from a failed open, may be held and is not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by the second time that number could belong to
    // another open file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

/// The processes whose open files include one of the sockets. Only processes
/// whose file descriptors this user may read are found (all of them as root).
QList<ProcessFact> processesHolding(const QList<quint64>& inodes)
{
    QList<ProcessFact> holders;
    // Without inodes there is nothing to match, so the walk through every process is spared.
    if (inodes.isEmpty())
        return holders;
    QStringList links;
    // This is the text the kernel gives as the link target of a socket descriptor: inode 12345
    // becomes "socket:[12345]".
    for (quint64 inode : inodes)
        links << QStringLiteral("socket:[%1]").arg(inode);
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        bool isNumber = false;
        const qint64 number = pid.toLongLong(&isNumber);
        // Folders of /proc such as "sys" are no process and fail the number conversion. The
        // doctor's own process is left out, so that it is not named as a holder of the port it is
        // testing.
        if (!isNumber || number == QCoreApplication::applicationPid())
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        // For a process of another user the folder cannot be read; the list is then empty and the
        // process is passed over without an error.
        const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System);
        for (const QString& fd : fds) {
            // QFileInfo would make the link's target a path; it is not one.
            std::array<char, 64> target{};
            const QByteArray link = QFile::encodeName(fdFolder + u'/' + fd);
            // readlink adds no terminating zero, so the text is built from the returned length. A
            // longer target is cut at 63 characters, which does no harm: "socket:[", up to 20
            // digits and "]" make 29 at most.
            const ssize_t length = ::readlink(link.constData(), target.data(), target.size() - 1);
            if (length > 0 && links.contains(QString::fromLatin1(target.data(), length))) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                QString name;
                if (comm.open(QIODevice::ReadOnly))
                    name = QString::fromLocal8Bit(comm.readAll()).trimmed();
                holders << ProcessFact{number, name};
                // One matching descriptor is enough; going on would list a process again for each
                // further socket it holds.
                break;
            }
        }
    }
    return holders;
}

// Goes from port to socket inodes by way of the kernel's tables, and from inodes to processes by
// way of their descriptors. The IPv6 table is read too, because a socket bound to the IPv6
// wildcard can also occupy the IPv4 port and is listed only there. A table that cannot be opened
// adds nothing.
QList<ProcessFact> holdersOf(quint16 port, bool tcp)
{
    QList<quint64> inodes;
    for (const char* table : tcp ? std::array{"/proc/net/tcp", "/proc/net/tcp6"}
                                 : std::array{"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (file.open(QIODevice::ReadOnly))
            inodes << socketInodes(file.readAll(), port, tcp);
    }
    return processesHolding(inodes);
}

// Turns a failed bind into a fact. The holders are looked up only after the failure, so the list
// may be empty even for InUse: the holder may have gone by then, or belong to another user.
PortFact portFact(QAbstractSocket::SocketError error, const QString& text, quint16 port, bool tcp)
{
    PortFact fact;
    fact.error = text;
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        fact.state = PortFact::State::InUse;
        fact.holders = holdersOf(port, tcp);
        break;
    case QAbstractSocket::SocketAccessError:
        fact.state = PortFact::State::Denied;
        break;
    default:
        fact.state = PortFact::State::Failed;
        break;
    }
    return fact;
}

// The listening port is bound exactly as the messaging core binds it, and let
// go at once.
PortFact tryUdpPort()
{
    // The socket is local, so returning closes it. The port must be free again before sendProbe
    // lets the messaging core open its own listener on it.
    QUdpSocket socket;
    if (socket.bind(QHostAddress::AnyIPv4, wire::Port, QAbstractSocket::DontShareAddress))
        return PortFact{PortFact::State::Free, {}, {}};
    return portFact(socket.error(), socket.errorString(), wire::Port, false);
}

// Every interface, as the web share listens.
PortFact tryTcpPort(quint16 port)
{
    QTcpServer server;
    if (server.listen(QHostAddress::AnyIPv4, port))
        return PortFact{PortFact::State::Free, {}, {}};
    return portFact(server.serverError(), server.errorString(), port, true);
}

int unprivilegedPortStart()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    bool isNumber = false;
    int start = 1024;
    if (file.open(QIODevice::ReadOnly))
        start = QString::fromLatin1(file.readAll()).trimmed().toInt(&isNumber);
    // A failed toInt leaves 0 in start, so the flag decides and not the value. With an unreadable
    // or odd file the answer is 1024, the kernel's usual limit.
    return isNumber ? start : 1024;
}

/// Sends one probe through the messaging core and listens for `milliseconds`.
/// Fills in the port's state too when the core finds it held after all.
/// Sends the probe to this network and to the other networks of the list;
/// `senders` gets the address each answer came from, by nickname.
ProbeFact sendProbe(int milliseconds, PortFact& port, OtherNetworks& networks,
                    QHash<QString, QHostAddress>& senders)
{
    ProbeFact fact;
    // The dialogs, host and clock are handed to the core as services, so they are declared before
    // it and therefore destroyed after it.
    ConsoleDialogs dialogs;
    dialogs.setQuiet(true);
    SystemHostInfo host;
    SystemClock clock;
    auto udp = std::make_unique<UdpTransport>();
    // The core takes ownership of the transport with the move below. This plain pointer stays
    // usable only as long as the core lives.
    UdpTransport* transport = udp.get();
    std::unique_ptr<Tncq> ncq;
    try {
        ncq = std::make_unique<Tncq>(nullptr, std::move(udp), Tncq::Services{dialogs, host, clock});
    } catch (const TransportError& error) {
        // Counted as sent, with the reason as its error. A false value is reserved for the case in
        // which nothing could listen.
        fact.sent = true;
        fact.sendError = QString::fromUtf8(error.what());
        return fact;
    }
    ncq->openListener();
    if (!ncq->isListening()) {
        // Taken between the test and now.
        port = tryUdpPort();
        return fact;
    }

    networks.attach(*transport);
    // The answers kept as the desktop program's peer list keeps them.
    PeerDirectory answers;
    // The handlers are in place before the probe leaves, so that no answer to it can arrive
    // unheard. They write into locals of this function and into the caller's map.
    QObject::connect(ncq.get(), &Tncq::OnProbe, [&fact] { ++fact.probesHeard; });
    Tncq* component = ncq.get();
    QObject::connect(ncq.get(), &Tncq::OnJoin,
                     [&senders, component](const QString&, const QString& Source) {
                         // The sender is asked for during the signal, while the message that
                         // caused it is still the current one. A later join under the same
                         // nickname replaces the earlier address.
                         senders.insert(Source, component->currentSender());
                     });
    QObject::connect(ncq.get(), &Tncq::OnJoin, &answers, &PeerDirectory::join);
    QObject::connect(ncq.get(), &Tncq::OnQuit, &answers, &PeerDirectory::quit);
    QObject::connect(ncq.get(), &Tncq::OnSetAway, &answers, &PeerDirectory::setAway);

    ncq->SendRaw(wire::probeText());
    fact.sent = true;
    fact.sendError = transport->lastSendError();
    fact.waitedMilliseconds = milliseconds;
    if (fact.sendError.isEmpty()) {
        // The answers come in through Qt's event loop, so a plain sleep would hear nothing. The
        // timer ends the loop after the full time, however many have answered. If the send failed
        // there is nothing to wait for, and the loop is skipped.
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    fact.answers = presentPeers(answers);
    return fact;
}

// Runs a program without a shell and waits for it, at most 5 seconds to start and 5 more to
// finish. NotInstalled is the default state and is returned only when no executable was found;
// whatever goes wrong after that is Failed with a reason.
CommandFact runCommand(const QString& program, const QStringList& arguments)
{
    CommandFact fact;
    // Ordinary users often lack the system folders in their PATH.
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        // Given a list of folders, findExecutable looks in those instead of the PATH, hence the
        // second call.
        path = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    if (path.isEmpty())
        return fact;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForStarted(CommandMilliseconds)) {
        fact.state = CommandFact::State::Failed;
        fact.error = QStringLiteral("%1: %2").arg(program, process.errorString());
        return fact;
    }
    if (!process.waitForFinished(CommandMilliseconds)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess object is not destroyed while
        // its program still runs.
        process.waitForFinished();
        fact.state = CommandFact::State::Failed;
        fact.error = QStringLiteral("%1 did not answer").arg(program);
        return fact;
    }
    fact.output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fact.state = CommandFact::State::Failed;
        // Only the first line is kept, because the reason goes into a one-line finding. From
        // iptables-save, "Permission denied" becomes "iptables-save: Permission denied", while a
        // line that already begins with the program's name stays as it is.
        const QString error =
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
        // Most tools name themselves already.
        if (error.isEmpty())
            fact.error = QStringLiteral("%1 failed").arg(program);
        else
            fact.error = error.startsWith(program) ? error : program + QStringLiteral(": ") + error;
        return fact;
    }
    fact.state = CommandFact::State::Succeeded;
    return fact;
}

FirewallFact readFirewall()
{
    FirewallFact fact;
    fact.nftJson = runCommand(QStringLiteral("nft"), {QStringLiteral("-j"), QStringLiteral("list"),
                                                      QStringLiteral("ruleset")});
    // The listing is asked for only once the JSON form has worked. Otherwise it keeps its default
    // state, NotInstalled, which here can also mean that it was not tried. iptables-save runs
    // whatever nft answered.
    if (fact.nftJson.state == CommandFact::State::Succeeded) {
        fact.nftListing =
            runCommand(QStringLiteral("nft"),
                       {QStringLiteral("-a"), QStringLiteral("list"), QStringLiteral("ruleset")});
    }
    fact.iptables = runCommand(QStringLiteral("iptables-save"), {});
    return fact;
}

} // namespace

// Existence is tested before opening, which tells a missing file from one that this user may not
// read. The opened file serves only for that test; the values are read separately and are filled
// in whatever the state turns out to be.
SettingsFact readSettings(const QString& fileName, const QString& computerName)
{
    SettingsFact fact;
    fact.fileName = fileName;
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        fact.state = SettingsFact::State::Missing;
    else if (file.open(QIODevice::ReadOnly))
        fact.state = SettingsFact::State::Readable;
    else
        fact.state = SettingsFact::State::Unreadable;
    // Read the way the desktop program reads it, defaults included; it turns
    // blanks into "_" when it takes the nickname.
    fact.nickname = nicknameFromTyped(StoredSettings::read(fileName, computerName).nickname);
    const IniFile settingsFile(fileName);
    const QString section = QString::fromLatin1(settings::Section);
    // Both values are taken as the file holds them, without defaults, so that a setting that is
    // absent can be told from one that equals its default. The port is still text here and is
    // parsed in runDoctor.
    fact.webPort = settingsFile.readValue(section, QString::fromLatin1(settings::Port.readAs));
    fact.storedNickname =
        settingsFile.readValue(section, QString::fromLatin1(settings::Nickname.readAs));
    return fact;
}

BroadcastRouteFact askBroadcastRoute()
{
    BroadcastRouteFact fact;
    const FileDescriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (socket.get() < 0) {
        fact.error = systemError(errno);
        return fact;
    }
    // Without a limit a missing reply would block recv for good. After 2 seconds it fails instead,
    // and the fact stays Unreadable.
    const timeval timeout{2, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct Request {
        nlmsghdr header;
        rtmsg message;
        std::array<char, RTA_SPACE(sizeof(in_addr))> attributes;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.message.rtm_family = AF_INET;
    // A prefix of 32 bits asks about this single address rather than about a network.
    request.message.rtm_dst_len = 32;
    // The attribute goes right behind the header and the route message, at the aligned end of the
    // length so far. With 16 bytes of header and 12 of message it starts at byte 28; its own 8
    // bytes, 4 of header and 4 of address, bring the final length to 36.
    auto* destination = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                  NLMSG_ALIGN(request.header.nlmsg_len));
    destination->rta_type = RTA_DST;
    destination->rta_len = RTA_LENGTH(sizeof(in_addr));
    const in_addr broadcast{htonl(INADDR_BROADCAST)};
    std::memcpy(RTA_DATA(destination), &broadcast, sizeof broadcast);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + destination->rta_len;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.get(), &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        fact.error = systemError(errno);
        return fact;
    }
    // The buffer is read as netlink headers, so it needs their alignment, which a plain char array
    // does not promise.
    alignas(nlmsghdr) std::array<char, 8192> buffer;
    const ssize_t received = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
    if (received < 0) {
        fact.error = systemError(errno);
        return fact;
    }
    auto length = static_cast<unsigned int>(received);
    // NLMSG_OK checks that a whole message fits into what is left, and NLMSG_NEXT lowers length as
    // it advances, so length must be a variable of its own.
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            // The kernel reports errors as negative errno values: -101 becomes 101, ENETUNREACH on
            // most Linux systems. Zero is a mere acknowledgement and carries no route.
            const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
            if (error == 0)
                continue;
            fact.error = systemError(error);
            // Unreachable and prohibited routes answer like a missing one.
            if (error == ENETUNREACH || error == EHOSTUNREACH || error == EACCES || error == EINVAL)
                fact.state = BroadcastRouteFact::State::NoRoute;
            return fact;
        }
        if (header->nlmsg_type != RTM_NEWROUTE)
            continue;
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
        int attributesLength = static_cast<int>(RTM_PAYLOAD(header));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == RTA_OIF) {
                int index = 0;
                // Copied out rather than read through a cast pointer, which keeps clear of
                // alignment and aliasing trouble.
                std::memcpy(&index, RTA_DATA(attribute), sizeof index);
                std::array<char, IF_NAMESIZE> name{};
                // If the interface has vanished since the reply, the name stays empty and the
                // route does not count as found.
                if (::if_indextoname(static_cast<unsigned>(index), name.data()))
                    fact.interfaceName = QString::fromLocal8Bit(name.data());
            } else if (attribute->rta_type == RTA_PREFSRC) {
                in_addr source{};
                std::memcpy(&source, RTA_DATA(attribute), sizeof source);
                std::array<char, INET_ADDRSTRLEN> text{};
                if (::inet_ntop(AF_INET, &source, text.data(), text.size()))
                    fact.source = QString::fromLatin1(text.data());
            }
        }
        if (!fact.interfaceName.isEmpty()) {
            fact.state = BroadcastRouteFact::State::Found;
            return fact;
        }
    }
    fact.error = QStringLiteral("the kernel named no interface");
    return fact;
}

// Picks from a /proc/net table the inodes of the sockets bound to the port. It works on the text
// alone, so it can be tried on made-up tables. The result is empty when no line matches.
QList<quint64> socketInodes(const QByteArray& table, quint16 port, bool tcp)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout
    // inode"
    constexpr int LocalAddress = 1;
    constexpr int State = 3;
    // The heading has more names than the data has columns: tx_queue and rx_queue are joined by a
    // colon, as are tr and tm->when. Split at blanks, the inode is therefore field 9, counted from
    // 0.
    constexpr int Inode = 9;
    constexpr char TcpListen[] = "0A";
    QList<quint64> inodes;
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to skip the heading. The empty piece behind the last line break has too few
    // fields and is dropped below.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() <= Inode)
            continue;
        const QByteArray& local = fields[LocalAddress];
        const qsizetype colon = local.lastIndexOf(':');
        bool isNumber = false;
        // The port is the hexadecimal part behind the colon: "00000000:1F90" is port 8080. The
        // flag is checked as well, because a failed conversion yields 0, which would otherwise
        // match port 0.
        if (colon < 0 || local.mid(colon + 1).toUShort(&isNumber, 16) != port || !isNumber)
            continue;
        // An established TCP connection can share the local port of a listener, so only listening
        // sockets count. UDP has no such state, and every socket on the port is taken.
        if (tcp && fields[State] != TcpListen)
            continue;
        const quint64 inode = fields[Inode].toULongLong(&isNumber);
        // Inode 0 stands for a socket that no process has open any more, such as a TCP connection
        // in its closing wait.
        if (isNumber && inode != 0)
            inodes << inode;
    }
    return inodes;
}

/// How long names in the list of other networks get for their first answer.
constexpr int NameWaitMilliseconds = 5000;

// Gathers the facts in order, then judges them once; the report and the exit status come from the
// same findings and cannot disagree. The port test comes before the probe, which needs the port
// itself, and the names of other networks are given their time before the probe is sent to them.
DoctorRun runDoctor(const Invocation& invocation, const QString& settingsFile)
{
    DoctorFacts facts;
    facts.computerName = SystemHostInfo().computerName();
    facts.settings = readSettings(settingsFile, facts.computerName);
    facts.interfaces = readInterfaces();
    facts.broadcastRoute = askBroadcastRoute();
    facts.udpPort = tryUdpPort();
    // The settings file's other networks, judged as the desktop program
    // judges them; names get a few seconds for their first answer.
    SystemHostInfo host;
    OtherNetworks networks(host);
    networks.setEntries(StoredSettings::read(settingsFile, facts.computerName).otherNetworks);
    networks.waitUntilSettled(NameWaitMilliseconds);
    QHash<QString, QHostAddress> senders;
    // With the port held or forbidden the probe keeps its defaults: not sent, and no answers. The
    // port's fact is passed by reference, since the probe may find the port taken after all.
    if (facts.udpPort.state == PortFact::State::Free) {
        facts.probe = sendProbe(invocation.milliseconds.value_or(DefaultDoctorMilliseconds),
                                facts.udpPort, networks, senders);
    }
    for (const NetworkVerdict& verdict : networks.verdicts()) {
        OtherNetworkFact network{verdict, QString(), {}};
        if (verdict.state == NetworkVerdict::State::Accepted) {
            network.routeFrom = host.localAddressToward(verdict.address);
            for (const WhoEntry& peer : std::as_const(facts.probe.answers)) {
                // The answers carry nicknames only, so the address recorded during the probe
                // decides which network a peer belongs to. A nickname without a recorded address
                // yields a null address.
                if (isFromEntry(verdict.address, senders.value(peer.nick)))
                    network.answered << peer;
            }
        }
        facts.otherNetworks << network;
    }
    facts.firewall = readFirewall();
    facts.webPort.unprivilegedPortStart = unprivilegedPortStart();
    // When the setting yields no port number nothing is bound, and the fact keeps its default,
    // Failed with an empty error. That is then no result of a test.
    if (const std::optional<quint16> port =
            parsePortNumber(facts.settings.webPort.value_or(QString())))
        facts.webPort.bind = tryTcpPort(*port);

    const QList<Finding> findings = diagnose(facts);
    return {invocation.json ? formatJsonReport(findings) : formatReport(findings),
            exitStatusOf(findings)};
}

} // namespace tolvex::cli
