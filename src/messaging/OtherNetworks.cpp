// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherNetworks.h"

#include "platform/HostInfo.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tolvex {

namespace {

using State = NetworkVerdict::State;

// Why an overlap is refused, said after each one.
const QString Twice = QStringLiteral(": its copies would get every datagram twice");

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

quint32 maskOf(int prefix)
{
    if (prefix <= 0)
        return 0;
    if (prefix >= 32)
        return 0xffffffffu;
    return ~((1u << (32 - prefix)) - 1);
}

QString networkText(quint32 address, int prefix)
{
    return dotted(address & maskOf(prefix)) + u'/' + QString::number(prefix);
}

/// Four decimal numbers from 0 to 255, without leading zeros (which some
/// readers take for octal) and nothing else; "10.1.2" is no address here,
/// although inet_aton would take it for 10.1.0.2.
std::optional<quint32> parseDottedQuad(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const uint number = part.toUInt();
        if (number > 255)
            return std::nullopt;
        address = address << 8 | number;
    }
    return address;
}

bool onlyDigitsAndDots(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

/// The host name as the resolver is asked: in ASCII form (names in other
/// scripts are taken), lower case, without the final dot. Empty for what
/// cannot be a host name.
QString hostNameKey(const QString& text)
{
    QString name = text;
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty())
        return {};
    const QByteArray ascii = QUrl::toAce(name);
    if (ascii.isEmpty() || ascii.size() > 253)
        return {};
    for (const QByteArray& label : ascii.split('.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return {};
        for (const char c : label) {
            // Letters, digits and "-"; "_" too, which Windows computer names
            // often hold and which the hosts file or a name server may know.
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '-' || c == '_';
            if (!allowed)
                return {};
        }
    }
    return QString::fromLatin1(ascii).toLower();
}

/// Why no router would carry a datagram to this address to another network,
/// as a clause ("is a loopback address"); empty when it can be an entry.
QString unusable(quint32 address)
{
    const quint32 first = address >> 24;
    if (address == 0xffffffffu)
        return QStringLiteral("is the broadcast address of this computer's own network, where "
                              "every datagram goes anyway");
    if (first == 0)
        return QStringLiteral("stands for this network, not for another one");
    if (first == 127)
        return QStringLiteral("is a loopback address: this computer itself");
    if ((address >> 16) == 0xa9feu)
        return QStringLiteral("is a link-local address, which no router forwards");
    if (first >= 224 && first <= 239)
        return QStringLiteral("is a multicast address");
    if (first >= 240)
        return QStringLiteral("is a reserved address");
    return {};
}

/// The prefix length of the network whose broadcast address this is: every
/// whole number 255 at its end is host part. 32 for a single host.
int broadcastPrefix(quint32 address)
{
    int prefix = 32;
    for (int shift = 0; shift < 24 && ((address >> shift) & 0xffu) == 0xffu; shift += 8)
        prefix -= 8;
    return prefix;
}

/// Why the address lies on this computer's own side, as a clause; empty
/// when it does not.
QString inOwnNetwork(quint32 address, const QList<QNetworkAddressEntry>& own)
{
    for (const QNetworkAddressEntry& entry : own) {
        bool isIPv4 = false;
        if (entry.ip().toIPv4Address(&isIPv4) == address && isIPv4)
            return QStringLiteral("is this computer's own address");
    }
    for (const QNetworkAddressEntry& entry : own) {
        bool isIPv4 = false;
        const quint32 ownAddress = entry.ip().toIPv4Address(&isIPv4);
        if (!isIPv4)
            continue;
        int prefix = entry.prefixLength();
        if (prefix < 0 || prefix > 32)
            prefix = 32;
        const quint32 mask = maskOf(prefix);
        if ((address & mask) == (ownAddress & mask)) {
            return QStringLiteral("lies in this computer's own network %1, where every broadcast "
                                  "arrives anyway")
                       .arg(networkText(ownAddress, prefix)) +
                   Twice;
        }
    }
    return {};
}

QString leftOut(const QString& clause)
{
    return QStringLiteral("left out: ") + clause;
}

QString lookedUpAgain()
{
    return QStringLiteral("; it is looked up again every %1 minutes")
        .arg(networks::LookUpAgainMinutes);
}

} // namespace

QString NetworkVerdict::report() const
{
    return QStringLiteral("other network %1: %2").arg(entry, reason);
}

QList<NetworkVerdict> judgeNetworks(const QStringList& entries,
                                    const QList<QNetworkAddressEntry>& own,
                                    const QHash<QString, NameAnswer>& names)
{
    QStringList given;
    for (const QString& entry : entries) {
        if (!entry.trimmed().isEmpty())
            given << entry.trimmed();
    }

    QList<NetworkVerdict> verdicts;
    // Who stands for what: an address in dotted form, or "name:" and a name.
    QHash<QString, QString> firstWritten;
    // The entries that reach another network, before they are held against
    // one another: their verdict, address and prefix (32 for a host).
    struct Candidate {
        qsizetype verdict;
        quint32 address;
        int prefix;
    };
    QList<Candidate> candidates;

    for (qsizetype i = 0; i < given.size(); ++i) {
        NetworkVerdict verdict;
        verdict.entry = given[i];
        if (i == networks::MaxEntries) {
            const qsizetype after = given.size() - i - 1;
            verdict.reason = leftOut(
                QStringLiteral("the list holds at most %1 entries").arg(networks::MaxEntries));
            if (after > 0)
                verdict.reason +=
                    QStringLiteral(", so this one and the %1 after it are not used").arg(after);
            verdicts << verdict;
            break;
        }
        const QString& text = verdict.entry;

        std::optional<quint32> address = parseDottedQuad(text);
        QString identity;
        if (address) {
            identity = dotted(*address);
        } else if (text.contains(u':') &&
                   QHostAddress(text).protocol() == QAbstractSocket::IPv6Protocol) {
            verdict.reason = leftOut(QStringLiteral("it is an IPv6 address, and Tolvex speaks "
                                                    "IPv4 only"));
        } else if (onlyDigitsAndDots(text)) {
            verdict.reason = leftOut(QStringLiteral("it is not an IPv4 address of four numbers "
                                                    "from 0 to 255, such as 10.1.2.255"));
        } else {
            verdict.name = hostNameKey(text);
            if (verdict.name.isEmpty()) {
                verdict.reason = leftOut(QStringLiteral("it is neither an IPv4 address, such as "
                                                        "10.1.2.255, nor a host name"));
            } else {
                identity = QStringLiteral("name:") + verdict.name;
            }
        }
        if (identity.isEmpty()) {
            verdicts << verdict;
            continue;
        }
        if (const auto earlier = firstWritten.constFind(identity); earlier != firstWritten.cend()) {
            verdict.reason =
                leftOut(*earlier == text
                            ? QStringLiteral("it is listed already")
                            : QStringLiteral("it is listed already, as \"%1\"").arg(*earlier)) +
                Twice;
            verdicts << verdict;
            continue;
        }
        firstWritten.insert(identity, text);

        QString subject = QStringLiteral("it");
        if (!verdict.name.isEmpty()) {
            const auto answer = names.constFind(verdict.name);
            if (answer == names.cend()) {
                verdict.state = State::Resolving;
                verdicts << verdict;
                continue;
            }
            for (const QHostAddress& resolved : answer->addresses) {
                bool isIPv4 = false;
                const quint32 value = resolved.toIPv4Address(&isIPv4);
                if (isIPv4) {
                    address = value;
                    break;
                }
            }
            if (!address) {
                verdict.state = State::Unresolved;
                verdict.reason =
                    (answer->error.isEmpty()
                         ? QStringLiteral("it has no IPv4 address")
                         : QStringLiteral("it cannot be resolved (%1)").arg(answer->error)) +
                    lookedUpAgain();
                verdicts << verdict;
                continue;
            }
            subject = QStringLiteral("it resolves to %1, which").arg(dotted(*address));
        }
        verdict.address = QHostAddress(*address);
        QString clause = unusable(*address);
        if (clause.isEmpty())
            clause = inOwnNetwork(*address, own);
        if (!clause.isEmpty()) {
            verdict.reason = leftOut(subject + u' ' + clause);
            verdicts << verdict;
            continue;
        }
        verdict.state = State::Accepted;
        candidates << Candidate{verdicts.size(), *address, broadcastPrefix(*address)};
        verdicts << verdict;
    }

    // Held against one another: an address listed twice (a name and the
    // address it stands for), a host in a listed network, a network inside
    // another. Each would bring its copies every datagram twice.
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        NetworkVerdict& verdict = verdicts[candidate.verdict];
        const QString subject =
            verdict.name.isEmpty()
                ? QStringLiteral("it")
                : QStringLiteral("it resolves to %1, which").arg(dotted(candidate.address));
        QString clause;
        for (qsizetype d = 0; d < c && clause.isEmpty(); ++d) {
            if (candidates[d].address == candidate.address) {
                clause = QStringLiteral("is listed already, as \"%1\"")
                             .arg(verdicts[candidates[d].verdict].entry);
            }
        }
        for (qsizetype d = 0; d < candidates.size() && clause.isEmpty(); ++d) {
            const Candidate& wider = candidates[d];
            const quint32 mask = maskOf(wider.prefix);
            if (wider.prefix >= candidate.prefix ||
                (candidate.address & mask) != (wider.address & mask))
                continue;
            const QString network = networkText(wider.address, wider.prefix);
            if (candidate.prefix == 32) {
                clause = QStringLiteral("lies in the network %1, whose broadcast address %2 is "
                                        "listed")
                             .arg(network, dotted(wider.address));
            } else {
                clause = QStringLiteral("is the broadcast address of %1, which lies in the network "
                                        "%2, whose broadcast address %3 is listed")
                             .arg(networkText(candidate.address, candidate.prefix), network,
                                  dotted(wider.address));
            }
        }
        if (!clause.isEmpty()) {
            verdict.state = State::Refused;
            verdict.reason = leftOut(subject + u' ' + clause) + Twice;
        }
    }
    return verdicts;
}

NameResolver::~NameResolver() = default;

struct SystemNameResolver::Shared {
    std::mutex mutex;
    /// Lives on the asking thread; answers are posted to it. Null once the
    /// resolver is gone: answers that come later are dropped.
    QObject* mailbox = nullptr;
};

SystemNameResolver::SystemNameResolver()
    : m_shared(std::make_shared<Shared>()), m_mailbox(std::make_unique<QObject>())
{
    m_shared->mailbox = m_mailbox.get();
}

SystemNameResolver::~SystemNameResolver()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->mailbox = nullptr;
    }
    // Answers posted already go with it.
    m_mailbox.reset();
}

namespace {

NameAnswer resolveIPv4(const QByteArray& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    NameAnswer answer;
    if (const int failure = ::getaddrinfo(name.constData(), nullptr, &hints, &found);
        failure != 0) {
        answer.error = QString::fromLocal8Bit(::gai_strerror(failure));
        return answer;
    }
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET)
            answer.addresses << QHostAddress(entry->ai_addr);
    }
    ::freeaddrinfo(found);
    return answer;
}

} // namespace

bool isFromEntry(const QHostAddress& entryAddress, const QHostAddress& sender)
{
    bool entryIsIPv4 = false;
    bool senderIsIPv4 = false;
    const quint32 entry = entryAddress.toIPv4Address(&entryIsIPv4);
    const quint32 from = sender.toIPv4Address(&senderIsIPv4);
    if (!entryIsIPv4 || !senderIsIPv4)
        return false;
    const quint32 mask = maskOf(broadcastPrefix(entry));
    return (entry & mask) == (from & mask);
}

void SystemNameResolver::lookUp(const QString& name, std::function<void(const NameAnswer&)> done)
{
    try {
        std::thread([shared = m_shared, name = name.toUtf8(), done]() {
            const NameAnswer answer = resolveIPv4(name);
            const std::lock_guard lock(shared->mutex);
            if (shared->mailbox) {
                QMetaObject::invokeMethod(
                    shared->mailbox, [done, answer] { done(answer); }, Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error& error) {
        // No thread to be had: answered like a lookup that failed, later, as
        // every answer comes.
        NameAnswer answer;
        answer.error = QString::fromLocal8Bit(error.what());
        QMetaObject::invokeMethod(
            m_mailbox.get(), [done, answer] { done(answer); }, Qt::QueuedConnection);
    }
}

OtherNetworks::OtherNetworks(const HostInfo& host, std::unique_ptr<NameResolver> resolver,
                             QObject* parent)
    : QObject(parent), m_host(host),
      m_resolver(resolver ? std::move(resolver) : std::make_unique<SystemNameResolver>()),
      m_again(new QTimer(this))
{
    m_again->setInterval(std::chrono::minutes(networks::LookUpAgainMinutes));
    connect(m_again, &QTimer::timeout, this, &OtherNetworks::refresh);
}

OtherNetworks::~OtherNetworks() = default;

void OtherNetworks::setEntries(const QStringList& entries)
{
    m_entries = entries;
    judge();
    lookUpNames();
}

bool OtherNetworks::isSettled() const
{
    return std::none_of(m_verdicts.begin(), m_verdicts.end(), [](const NetworkVerdict& verdict) {
        return verdict.state == State::Resolving;
    });
}

bool OtherNetworks::waitUntilSettled(int milliseconds)
{
    if (isSettled())
        return true;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    connect(this, &OtherNetworks::verdictsChanged, &loop, [this, &loop] {
        if (isSettled())
            loop.quit();
    });
    loop.exec();
    return isSettled();
}

void OtherNetworks::attach(DatagramTransport& transport)
{
    transport.setOtherNetworks(m_destinations);
    connect(this, &OtherNetworks::destinationsChanged, &transport,
            [&transport](const QList<QHostAddress>& destinations) {
                transport.setOtherNetworks(destinations);
            });
}

void OtherNetworks::refresh()
{
    // The old answers stand until new ones come; the host's networks are
    // taken as they are now.
    judge();
    QStringList names;
    for (const NetworkVerdict& verdict : std::as_const(m_verdicts)) {
        if (!verdict.name.isEmpty() && !names.contains(verdict.name))
            names << verdict.name;
    }
    m_answers.removeIf([&names](const auto& answer) { return !names.contains(answer.key()); });
    for (const QString& name : std::as_const(names))
        lookUp(name);
}

void OtherNetworks::lookUpNames()
{
    // Collected first: a resolver may answer at once, and every answer
    // judges the list anew.
    QStringList waiting;
    for (const NetworkVerdict& verdict : std::as_const(m_verdicts)) {
        if (!verdict.name.isEmpty() && !m_answers.contains(verdict.name) &&
            !waiting.contains(verdict.name))
            waiting << verdict.name;
    }
    for (const QString& name : std::as_const(waiting))
        lookUp(name);
}

void OtherNetworks::lookUp(const QString& name)
{
    if (m_lookingUp.contains(name))
        return;
    m_lookingUp.insert(name);
    m_resolver->lookUp(name, [this, name](const NameAnswer& answer) {
        m_lookingUp.remove(name);
        // A name keeps the address it had through a lookup that fails: a
        // name server that does not answer for a while must not cut the
        // other network off.
        const auto known = m_answers.constFind(name);
        if (answer.addresses.isEmpty() && known != m_answers.cend() && !known->addresses.isEmpty())
            return;
        m_answers.insert(name, answer);
        judge();
    });
}

void OtherNetworks::judge()
{
    const QList<NetworkVerdict> verdicts =
        judgeNetworks(m_entries, m_host.ipv4Networks(), m_answers);
    const bool changed = verdicts != m_verdicts;
    m_verdicts = verdicts;

    QList<QHostAddress> destinations;
    bool anyName = false;
    for (const NetworkVerdict& verdict : verdicts) {
        if (verdict.state == State::Accepted)
            destinations << verdict.address;
        anyName = anyName || !verdict.name.isEmpty();
    }
    if (anyName && !m_again->isActive())
        m_again->start();
    else if (!anyName)
        m_again->stop();

    // Each entry is told of once, and again when its verdict changes; a name
    // that still cannot be resolved is not told of at every lookup.
    QHash<QString, QString> said;
    QHash<QString, int> occurrences;
    QStringList reports;
    for (const NetworkVerdict& verdict : verdicts) {
        const QString key = verdict.entry + u'\x1f' + QString::number(++occurrences[verdict.entry]);
        QString what;
        if (verdict.state == State::Refused)
            what = verdict.reason;
        else if (verdict.state == State::Unresolved)
            what = QStringLiteral("unresolved");
        else
            continue;
        if (m_said.value(key) != what)
            reports << verdict.report();
        said.insert(key, what);
    }
    m_said = said;

    if (destinations != m_destinations) {
        m_destinations = destinations;
        Q_EMIT destinationsChanged(m_destinations);
    }
    for (const QString& report : std::as_const(reports))
        Q_EMIT reported(report);
    if (changed)
        Q_EMIT verdictsChanged();
}

} // namespace tolvex
