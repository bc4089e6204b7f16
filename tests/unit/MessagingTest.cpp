// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FakeHostInfo.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "VirtualClock.h"

#include "LoopbackHub.h"
#include "common/TextCodec.h"
#include "messaging/BaseNcq.h"
#include "messaging/DatagramBatch.h"
#include "messaging/StreamPace.h"
#include "messaging/UdpTransport.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"
#include "platform/SystemClock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace tolvex;
using namespace tolvex::test;

namespace {

/// One copy of the messaging component on an in-process subnet, with every
/// event written down as "Event(arg, arg, ...)".
struct Copy {
    Copy(LoopbackHub& hub, const QString& name, const QString& host = {})
        : hostInfo(name, {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.1.7")}),
          ncq(nullptr, hub.createTransport(host), {dialogs, hostInfo, clock})
    {
        ncq.openListener();
    }

    void recordEveryEvent()
    {
        auto log = [this](const char* event, QStringList args) {
            events << QString::fromLatin1(event) + u'(' + args.join(QStringLiteral(", ")) + u')';
        };
        QObject::connect(&ncq, &Tncq::OnProbe, [log](QString s) { log("OnProbe", {s}); });
        QObject::connect(&ncq, &Tncq::OnJoin, [log](QString st, QString s) {
            log("OnJoin", {st, s});
        });
        QObject::connect(&ncq, &Tncq::OnQuit, [log](QString s) { log("OnQuit", {s}); });
        QObject::connect(&ncq, &Tncq::OnSetAway, [log](QString s) { log("OnSetAway", {s}); });
        QObject::connect(&ncq, &Tncq::OnKill, [log](QString d) { log("OnKill", {d}); });
        QObject::connect(&ncq, &Tncq::OnNick, [log](QString o, QString n) {
            log("OnNick", {o, n});
        });
        QObject::connect(&ncq, &Tncq::OnPublic, [log](QString s, QString m) {
            log("OnPublic", {s, m});
        });
        QObject::connect(&ncq, &Tncq::OnMessage, [log](QString s, QString d, QString c) {
            log("OnMessage", {s, d, c});
        });
        QObject::connect(&ncq, &Tncq::OnAway, [log](QString s, QString d, QString r) {
            log("OnAway", {s, d, r});
        });
        QObject::connect(&ncq, &Tncq::OnError, [log](QString s, QString d, QString c) {
            log("OnError", {s, d, c});
        });
        QObject::connect(&ncq, &Tncq::OnAskWeb, [log](QString s, QString d) {
            log("OnAskWeb", {s, d});
        });
        QObject::connect(&ncq, &Tncq::OnGetWeb, [log](QString s, QString d, QString a) {
            log("OnGetWeb", {s, d, a});
        });
        QObject::connect(&ncq, &Tncq::OnFtpGetAddress,
                         [log](QString u, QString p, QString i, QString o) {
                             log("OnFtpGetAddress", {u, p, i, o});
                         });
        QObject::connect(&ncq, &Tncq::OnSearchResult,
                         [log](QString s, QString d, QString i, QString f, QString z) {
                             log("OnSearchResult", {s, d, i, f, z});
                         });
    }

    ScriptedDialogs dialogs;
    FakeHostInfo hostInfo;
    VirtualClock clock;
    Tncq ncq;
    QStringList events;
};

QString clearTextOf(const QByteArray& datagram)
{
    return decodeText(Scramble(datagram));
}

} // namespace

TEST(Tncq, OpensTheSenderThenPausesListensAndTakesTheComputerNameWhenLoaded)
{
    // Listening left for later, as a program does that shows its window
    // first; without that, Loaded opens the listener itself (the other tests).
    struct Order {
        const char* what;
        bool loadedFirst;
    };
    for (const Order order :
         {Order{"loaded, then listening", true}, Order{"listening, then loaded", false}}) {
        SCOPED_TRACE(order.what);
        LoopbackHub hub;
        ScriptedDialogs dialogs;
        FakeHostInfo hostInfo(QStringLiteral("ann"));
        VirtualClock clock;
        Tncq ncq(nullptr, hub.createTransport(), {dialogs, hostInfo, clock});
        ncq.listenLater();
        // Made: it can send; it does not listen yet and has not paused.
        EXPECT_TRUE(clock.pauses.isEmpty());
        EXPECT_FALSE(ncq.isListening());

        int started = 0;
        QString nickWhenStarted;
        bool listeningWhenStarted = false;
        QObject::connect(&ncq, &Tncq::OnStarted, [&] {
            ++started;
            nickWhenStarted = ncq.UserNick();
            listeningWhenStarted = ncq.isListening();
        });
        if (order.loadedFirst) {
            ncq.Loaded();
            EXPECT_EQ(ncq.UserNick(), "ann");
            EXPECT_EQ(started, 0) << "started before it listens";
            ncq.openListener();
        } else {
            ncq.openListener();
            EXPECT_EQ(started, 0) << "started before it was loaded";
            ncq.Loaded();
        }
        EXPECT_EQ(clock.pauses, QList<int>{200});
        EXPECT_TRUE(ncq.isListening());
        EXPECT_TRUE(dialogs.boxes.isEmpty());
        EXPECT_EQ(started, 1);
        EXPECT_EQ(nickWhenStarted, "ann");
        EXPECT_TRUE(listeningWhenStarted);

        // Opened once: asked again, it neither pauses nor starts again.
        ncq.openListener();
        ncq.openListenerLater();
        EXPECT_EQ(clock.pauses, QList<int>{200});
        EXPECT_EQ(started, 1);
    }
}

TEST(Tncq, ListensOnceItsPauseHasPassedUnlessTheCopyLeftMeanwhile)
{
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "leaving during the pause" : "staying");
        LoopbackHub hub;
        ScriptedDialogs dialogs;
        FakeHostInfo hostInfo(QStringLiteral("ann"));
        VirtualClock clock;
        clock.holdLater = true;
        // Another copy holds the port: listening would say so in a box.
        Copy other(hub, QStringLiteral("bob"), QStringLiteral("alpha"));
        Tncq ncq(nullptr, hub.createTransport(QStringLiteral("alpha")), {dialogs, hostInfo, clock});
        ncq.listenLater();
        int started = 0;
        QObject::connect(&ncq, &Tncq::OnStarted, [&] { ++started; });
        ncq.Loaded();
        ncq.openListenerLater();
        ncq.openListenerLater(); // asked twice, opened once
        EXPECT_EQ(clock.pauses, QList<int>{200});
        EXPECT_EQ(clock.heldActions.size(), 1);
        EXPECT_EQ(started, 0) << "started during the pause";
        if (leaves)
            ncq.abandonListening();
        for (const auto& action : std::as_const(clock.heldActions))
            action();
        EXPECT_EQ(started, leaves ? 0 : 1);
        EXPECT_EQ(dialogs.boxes.size(), leaves ? 0 : 1);
    }
}

TEST(Tncq, SendsEachOperationsClearTextScrambled)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();

    struct Case {
        std::function<void(Tncq&)> send;
        const char* clearText;
    };
    const Case cases[] = {
        {[](Tncq& n) { n.SendPublic("hello: world"); }, "public://ann:hello: world"},
        {[](Tncq& n) { n.SendJoin(0); }, "join://ann:0"},
        {[](Tncq& n) { n.SendJoin(1); }, "join://ann:1"},
        {[](Tncq& n) { n.SendQuit(); }, "quit://ann"},
        {[](Tncq& n) { n.SendPrivMsg("bob", "hi"); }, "privmsg://ann+bob:hi"},
        {[](Tncq& n) { n.SendError("bob", "no"); }, "error://ann+bob:no"},
        {[](Tncq& n) { n.SendNick("eve"); }, "nick://ann:eve"},
        {[](Tncq& n) { n.SendWebAddress("bob", "http://10.0.0.7:80/"); },
         "https://ann+bob:http://10.0.0.7:80/"},
        {[](Tncq& n) { n.AskWebAddress("bob"); }, "http://ann:bob"},
        {[](Tncq& n) { n.SendAway("bob", "User is busy"); }, "away://ann+bob:User is busy"},
        {[](Tncq& n) { n.SendRaw("probe://"); }, "probe://"},
        {[](Tncq& n) { n.SendRaw("anything at all"); }, "anything at all"},
    };
    for (const Case& c : cases) {
        hub.clearTraffic();
        c.send(ann.ncq);
        ASSERT_EQ(hub.traffic().size(), 1) << c.clearText;
        EXPECT_EQ(hub.traffic().first(), Scramble(c.clearText)) << c.clearText;
    }
}

TEST(Tncq, ItsOwnDatagramComesBackAsAnEvent)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    ann.recordEveryEvent();
    ann.ncq.SendPrivMsg("bob", "hi");
    settle(hub);
    EXPECT_EQ(ann.events, QStringList{"OnMessage(ann, bob, hi)"});
}

TEST(Tncq, SetAwaySendsTheJoinAndKeepsTheFlag)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    ann.ncq.SetAway(true);
    EXPECT_TRUE(ann.ncq.UserAway());
    ann.ncq.SetAway(false);
    EXPECT_FALSE(ann.ncq.UserAway());
    ASSERT_EQ(hub.traffic().size(), 2);
    EXPECT_EQ(clearTextOf(hub.traffic()[0]), "join://ann:1");
    EXPECT_EQ(clearTextOf(hub.traffic()[1]), "join://ann:0");

    // The setters only store.
    hub.clearTraffic();
    ann.ncq.SetUserAway(true);
    ann.ncq.SetUserNick("eve");
    EXPECT_TRUE(hub.traffic().isEmpty());
}

TEST(Tncq, SendNickAnnouncesWithoutChangingTheNickname)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    ann.ncq.SendNick("eve");
    EXPECT_EQ(ann.ncq.UserNick(), "ann");
    EXPECT_EQ(clearTextOf(hub.traffic().last()), "nick://ann:eve");
}

TEST(Tncq, TwoCopiesOnOneSubnetExchangeEveryKind)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    Copy bob(hub, QStringLiteral("bob"));
    ann.ncq.Loaded();
    bob.ncq.Loaded();
    bob.recordEveryEvent();

    ann.ncq.SendRaw(wire::probeText());
    ann.ncq.SendJoin(1);
    ann.ncq.SendQuit();
    ann.ncq.SendNick("eve");
    ann.ncq.SendPublic("a: b");
    ann.ncq.SendPrivMsg("bob", "hi + bye");
    ann.ncq.SendAway("bob", "gone");
    ann.ncq.SendError("bob", "no");
    ann.ncq.AskWebAddress("bob");
    ann.ncq.SendWebAddress("bob", "http://10.0.0.7:80/");
    ann.ncq.SendRaw("saway://bob");
    ann.ncq.SendRaw("kill://bob");
    ann.ncq.SendRaw("ftp://joe:pw@10.0.0.7:21");
    ann.ncq.SendRaw("searchres://ann+bob:10.0.0.7@song.mp3:4096");
    settle(hub);

    const QStringList expected{
        "OnProbe()",
        "OnJoin(1, ann)",
        "OnQuit(ann)",
        "OnNick(ann, eve)",
        "OnPublic(ann, a: b)",
        "OnMessage(ann, bob, hi + bye)",
        "OnAway(ann, bob, gone)",
        "OnError(ann, bob, no)",
        "OnAskWeb(ann, bob)",
        "OnGetWeb(ann, bob, http://10.0.0.7:80/)",
        "OnSetAway(bob)",
        "OnKill(bob)",
        "OnFtpGetAddress(joe, pw, 10.0.0.7, 21)",
        "OnSearchResult(ann, bob, 10.0.0.7, song.mp3, 4096)",
    };
    EXPECT_EQ(bob.events, expected);
}

TEST(Tncq, DropsKindsWithoutAHandlerAndTextsOfNoKind)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    QStringList seen;
    QObject::connect(&ann.ncq, &Tncq::OnQuit, [&](QString source) { seen << source; });
    hub.inject(wire::toDatagram("ftp://joe:pw@10.0.0.7:21")); // no handler attached
    hub.inject(wire::toDatagram("hello"));
    hub.inject(wire::toDatagram("chat://ann"));
    hub.inject(QByteArray());
    hub.inject(wire::toDatagram("quit://ann"));
    settle(hub);
    EXPECT_EQ(seen, QStringList{"ann"});
    EXPECT_TRUE(ann.dialogs.boxes.isEmpty());
}

TEST(Tncq, AFailingHandlerGoesToTheErrorBoxAndTheCopyGoesOn)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    QStringList seen;
    QObject::connect(&ann.ncq, &Tncq::OnPublic, [&](QString, QString text) {
        if (text == "boom")
            throw std::runtime_error("handler failed");
        seen << text;
    });
    ann.ncq.SendPublic("boom");
    ann.ncq.SendPublic("after");
    settle(hub);
    EXPECT_EQ(seen, QStringList{"after"});
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Error);
    EXPECT_EQ(ann.dialogs.boxes[0].text, "handler failed");
}

TEST(Tncq, ASecondCopyOnTheSameMachineSaysSoAndRunsWithoutReceiving)
{
    LoopbackHub hub;
    Copy first(hub, QStringLiteral("ann"), QStringLiteral("alpha"));
    Copy second(hub, QStringLiteral("ann"), QStringLiteral("alpha"));
    EXPECT_TRUE(first.ncq.isListening());
    EXPECT_FALSE(second.ncq.isListening());
    EXPECT_TRUE(first.dialogs.boxes.isEmpty());
    EXPECT_EQ(
        second.dialogs.messages(),
        QStringList{"error initializing.: Error!\n\ronly one instance of Tolvex is allowed!"});

    first.ncq.Loaded();
    second.ncq.Loaded();
    first.recordEveryEvent();
    second.recordEveryEvent();
    second.ncq.SendQuit(); // it can still send
    settle(hub);
    EXPECT_EQ(first.events, QStringList{"OnQuit(ann)"});
    EXPECT_TRUE(second.events.isEmpty());
}

TEST(Tncq, SendFailuresAreSwallowed)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    ann.ncq.Loaded();
    hub.setSendingAllowed(false);
    ann.ncq.SendPublic("lost");
    ann.ncq.SendRaw(QString(70000, u'x')); // too long for any datagram
    EXPECT_TRUE(hub.traffic().isEmpty());
    EXPECT_TRUE(ann.dialogs.boxes.isEmpty());
}

TEST(Tncq, GetLocalIPFallsBackToTheFirstAddressAndComplainsWithoutAny)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    struct Case {
        QStringList addresses;
        int index;
        QString expected;
        bool complains;
    };
    const QString before = QStringLiteral("unchanged");
    const Case cases[] = {
        {{"10.0.0.7", "10.0.1.7"}, 0, "10.0.0.7", false},
        {{"10.0.0.7", "10.0.1.7"}, 1, "10.0.1.7", false},
        {{"10.0.0.7", "10.0.1.7"}, 5, "10.0.0.7", false},
        {{"10.0.0.7"}, 255, "10.0.0.7", false},
        {{}, 0, before, true},
    };
    for (const Case& c : cases) {
        ann.hostInfo.addresses = c.addresses;
        ann.dialogs.boxes.clear();
        QString address = before;
        ann.ncq.GetLocalIP(static_cast<std::uint8_t>(c.index), address);
        EXPECT_EQ(address, c.expected) << c.index;
        EXPECT_EQ(ann.dialogs.messages(),
                  c.complains ? QStringList{"error.: No IP!"} : QStringList{});
    }
}

TEST(UdpTransport, DeliversByteExactOnLoopbackAndListensExclusively)
{
    // Loopback only: nothing leaves this machine.
    UdpEndpoints endpoints;
    endpoints.destination = QHostAddress::LocalHost;
    endpoints.listenAddress = QHostAddress::LocalHost;
    {
        QUdpSocket probe; // find a free port
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        endpoints.port = probe.localPort();
    }
    UdpTransport first(endpoints);
    UdpTransport second(endpoints);
    first.openSender();
    second.openSender();
    QString error;
    ASSERT_TRUE(first.startListening(&error)) << error.toStdString();
    EXPECT_FALSE(second.startListening(&error));
    EXPECT_FALSE(error.isEmpty());

    QList<QByteArray> received;
    QList<QHostAddress> senders;
    QObject::connect(&first, &DatagramTransport::datagramReceived,
                     [&](const QByteArray& d, const QHostAddress& from) {
                         received << d;
                         senders << from;
                     });
    QByteArray every(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        every[i] = static_cast<char>(i);
    const QList<QByteArray> sent{wire::toDatagram("probe://"), every, QByteArray(60000, 'x')};
    for (const QByteArray& datagram : sent)
        EXPECT_TRUE(second.send(datagram));
    EXPECT_FALSE(second.send(QByteArray(wire::MaxDatagramSize + 1, 'x')));
    ASSERT_TRUE(waitUntil([&] { return received.size() == sent.size(); }));
    EXPECT_EQ(received, sent);
    for (const QHostAddress& from : senders)
        EXPECT_TRUE(from.isLoopback()) << from.toString().toStdString();
}

TEST(Tncq, TellsItsHandlersWhereTheDatagramCameFrom)
{
    LoopbackHub hub;
    Copy ann(hub, QStringLiteral("ann"));
    Copy bob(hub, QStringLiteral("bob"));
    ann.ncq.Loaded();
    bob.ncq.Loaded();
    QList<QHostAddress> senders;
    QObject::connect(&ann.ncq, &Tncq::OnPublic,
                     [&](QString, QString) { senders << ann.ncq.currentSender(); });

    bob.ncq.SendPublic(QStringLiteral("hi"));
    hub.inject(wire::toDatagram(QStringLiteral("public://eve:hi")), QHostAddress("192.0.2.7"));
    settle(hub);
    ASSERT_EQ(senders.size(), 2);
    EXPECT_EQ(senders[0], QHostAddress("10.213.0.2"));
    EXPECT_EQ(senders[1], QHostAddress("192.0.2.7"));
    // Outside a handler there is no sender.
    EXPECT_TRUE(ann.ncq.currentSender().isNull());
}

namespace {

/// A listener and a sender on a free port of the loopback address: nothing
/// leaves this machine.
struct LoopbackPair {
    LoopbackPair()
    {
        endpoints.destination = QHostAddress::LocalHost;
        endpoints.listenAddress = QHostAddress::LocalHost;
        {
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            endpoints.port = probe.localPort();
        }
        listener = std::make_unique<UdpTransport>(endpoints);
        sender = std::make_unique<UdpTransport>(endpoints);
        sender->openSender();
        QString error;
        listening = listener->startListening(&error);
    }

    /// Sends the texts, one datagram each, and waits until the system holds
    /// them all for the listener.
    void sendAll(const QStringList& texts) const
    {
        for (const QString& text : texts)
            sender->send(text.toUtf8());
    }

    UdpEndpoints endpoints;
    std::unique_ptr<UdpTransport> listener;
    std::unique_ptr<UdpTransport> sender;
    bool listening = false;
};

/// A peer of the listener that sends from a thread of its own, straight to
/// the listener's loopback port, with no event loop of its own.
class LoopbackPeer {
public:
    explicit LoopbackPeer(quint16 port)
        : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;
    ~LoopbackPeer() { ::close(m_socket); }

    void send(const QString& text) const
    {
        const QByteArray bytes = text.toUtf8();
        ::sendto(m_socket, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
    }

private:
    int m_socket;
    sockaddr_in m_to{};
};

/// Runs an event loop of its own, as the program runs it, until `done` holds
/// (looked at every 5 ms) or `limit` has passed; whether `done` holds.
/// waitUntil would poll on a clock of its own instead of sleeping until the
/// listener or a timer wakes the loop.
bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    looking.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QStringList numbered(const char* prefix, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i);
    return texts;
}

} // namespace

TEST(UdpTransport, HandsOverWhatWaitsInBatchesInOrderAndLetsTheLoopTurnBetween)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.listening);
    pair.listener->setMaxPerTurn(5);
    QStringList seen;
    QList<int> batches;
    QObject::connect(pair.listener.get(), &DatagramTransport::datagramReceived,
                     [&](const QByteArray& datagram) { seen << QString::fromUtf8(datagram); });
    QObject::connect(pair.listener.get(), &UdpTransport::batchDelivered,
                     [&] { batches << int(seen.size()); });
    const QStringList sent = numbered("d", 12);
    pair.sendAll(sent);
    // One turn of the event loop at a time: each hands over one batch.
    QList<int> perTurn;
    for (int turn = 0; turn < 100 && seen.size() < sent.size(); ++turn) {
        const qsizetype before = seen.size();
        QCoreApplication::processEvents();
        if (seen.size() > before)
            perTurn << int(seen.size() - before);
    }
    EXPECT_EQ(seen, sent);
    EXPECT_EQ(perTurn, (QList<int>{5, 5, 2}));
    EXPECT_EQ(batches, (QList<int>{5, 10, 12}));
}

TEST(DatagramBatch, EveryReadTakesDatagramsWholeWhateverTheReadsBeforeItLeft)
{
    // Reads of different sizes after each other: a slot that the last read
    // shrank to a short datagram must take a long one whole again, also when
    // that read asked for fewer datagrams than it held; and a datagram handed
    // out stays as it was while the batch reads on.
    LoopbackPair pair;
    ASSERT_TRUE(pair.listening);
    pair.listener.reset(); // the batch reads the port itself
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, pair.endpoints.port));
    const int descriptor = static_cast<int>(socket.socketDescriptor());
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);

    const auto waitForFirst = [&] {
        for (int i = 0; i < 200 && socket.pendingDatagramSize() < 0; ++i)
            socket.waitForReadyRead(10);
    };
    const auto longText = [](char fill) { return QByteArray(60000, fill); };

    DatagramBatch batch;
    pair.sender->send("a");
    pair.sender->send("b");
    pair.sender->send("c");
    waitForFirst();
    QByteArray kept;
    QList<QByteArray> read;
    for (int tries = 0; tries < 100 && read.size() < 3; ++tries) {
        for (int i = 0, n = batch.receive(descriptor, 32); i < n; ++i)
            read << batch.datagram(i);
        if (read.size() < 3)
            socket.waitForReadyRead(10);
    }
    ASSERT_EQ(read, (QList<QByteArray>{"a", "b", "c"}));
    kept = batch.datagram(1); // held while slot 1 reads on

    const QList<QByteArray> longOnes{longText('x'), longText('y'), longText('z')};
    for (const QByteArray& text : longOnes)
        pair.sender->send(text);
    waitForFirst();
    read.clear();
    // One at first, then as many as wait.
    for (int tries = 0, limit = 1; tries < 100 && read.size() < 3; ++tries, limit = 32) {
        for (int i = 0, n = batch.receive(descriptor, limit); i < n; ++i)
            read << batch.datagram(i);
        if (read.size() < 3)
            socket.waitForReadyRead(10);
    }
    EXPECT_EQ(read, longOnes);
    EXPECT_EQ(kept, "b");
}

TEST(UdpTransport, AHandlerWaitingInANestedLoopStillGetsTheNextDatagramsInOrder)
{
    // A message box runs an event loop of its own until it is closed. The
    // datagrams read together with the one that opened it, and those that
    // arrive while it is open, are handled in there, in the order they came.
    struct Case {
        const char* what;
        QStringList sent;
        QStringList sentWhileOpen;
        QString closesAfter;
        QStringList expected;
    };
    const Case cases[] = {
        {"read in the same batch",
         {"before", "box", "behind 1", "behind 2"},
         {},
         "behind 2",
         {"before", "box", "behind 1", "behind 2", "closed box"}},
        {"arriving while the box is open",
         {"box"},
         {"while open 1", "while open 2"},
         "while open 2",
         {"box", "while open 1", "while open 2", "closed box"}},
        {"both",
         {"box", "behind"},
         {"while open"},
         "while open",
         {"box", "behind", "while open", "closed box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackPair pair;
        ASSERT_TRUE(pair.listening);
        QStringList seen;
        QObject::connect(pair.listener.get(), &DatagramTransport::datagramReceived,
                         [&](const QByteArray& datagram) {
                             const QString text = QString::fromUtf8(datagram);
                             seen << text;
                             if (text != u"box")
                                 return;
                             pair.sendAll(c.sentWhileOpen);
                             QEventLoop box;
                             QTimer closing;
                             QObject::connect(&closing, &QTimer::timeout, &box, [&] {
                                 if (seen.contains(c.closesAfter))
                                     box.quit();
                             });
                             closing.start(5);
                             QTimer::singleShot(5000, &box, &QEventLoop::quit);
                             box.exec();
                             // Still the datagram that opened the box.
                             seen << QStringLiteral("closed ") + QString::fromUtf8(datagram);
                         });
        pair.sendAll(c.sent);
        ASSERT_TRUE(waitUntil([&] { return seen.contains(QStringLiteral("closed box")); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(UdpTransport, KeepsTheOrderOfEventsThroughTheMessagingComponent)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.listening);
    ScriptedDialogs dialogs;
    FakeHostInfo host(QStringLiteral("bob"), {});
    VirtualClock clock;
    // Small batches, so that the events cross several of them.
    pair.listener->setMaxPerTurn(7);
    Tncq ncq(nullptr, std::move(pair.listener), {dialogs, host, clock});
    ncq.openListener();
    QStringList events;
    QObject::connect(&ncq, &Tncq::OnJoin, [&](QString status, QString source) {
        events << "join " + source + ":" + status;
    });
    QObject::connect(&ncq, &Tncq::OnQuit, [&](QString source) { events << "quit " + source; });
    QObject::connect(&ncq, &Tncq::OnPublic, [&](QString source, QString text) {
        events << "public " + source + ":" + text;
    });
    QObject::connect(&ncq, &Tncq::OnMessage, [&](QString source, QString, QString text) {
        events << "privmsg " + source + ":" + text;
    });
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        const QString nick = QStringLiteral("peer%1").arg(i);
        switch (i % 4) {
        case 0:
            pair.sender->send(wire::toDatagram(wire::joinText(nick, 1)));
            expected << "join " + nick + ":1";
            break;
        case 1:
            pair.sender->send(wire::toDatagram(wire::publicText(nick, "hello")));
            expected << "public " + nick + ":hello";
            break;
        case 2:
            pair.sender->send(wire::toDatagram(wire::privateMessageText(nick, "bob", "hi")));
            expected << "privmsg " + nick + ":hi";
            break;
        case 3:
            pair.sender->send(wire::toDatagram(wire::quitText(nick)));
            expected << "quit " + nick;
            break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return events.size() >= expected.size(); }));
    EXPECT_EQ(events, expected);
}

TEST(UdpTransport, GathersAStreamAndWakesAtOnceForADatagramThatComesAlone)
{
    // A peer sends a stream from a thread of its own while the event loop
    // runs: bursts of ten datagrams 300 us apart. Woken for each, the
    // transport would hand them over one or a few per turn; gathered, a turn
    // brings those of a whole interval. A machine too busy to run the loop
    // while the stream lasts reads it all at once, with nothing to gather:
    // the stream is sent again, up to three times.
    LoopbackPair pair;
    ASSERT_TRUE(pair.listening);
    QStringList seen;
    int turns = 0;
    bool gathered = false;
    QObject::connect(pair.listener.get(), &DatagramTransport::datagramReceived,
                     [&](const QByteArray& datagram) { seen << QString::fromUtf8(datagram); });
    QObject::connect(pair.listener.get(), &UdpTransport::batchDelivered, [&] {
        ++turns;
        gathered = gathered || pair.listener->isGathering();
    });
    const QStringList sent = numbered("s", 200);
    for (int attempt = 0; attempt < 3 && !gathered; ++attempt) {
        seen.clear();
        turns = 0;
        std::thread peer([&] {
            const LoopbackPeer from(pair.endpoints.port);
            for (qsizetype i = 0; i < sent.size(); ++i) {
                from.send(sent[i]);
                if (i % 10 == 9)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        // The event loop itself, which sleeps until the listener or a timer
        // wakes it (waitUntil would poll on a clock of its own).
        QEventLoop loop;
        const QMetaObject::Connection quitting =
            QObject::connect(pair.listener.get(), &UdpTransport::batchDelivered, &loop, [&] {
                if (seen.size() >= sent.size())
                    loop.quit();
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(quitting);
        peer.join();
        ASSERT_EQ(seen, sent);
        ASSERT_TRUE(waitUntil([&] { return !pair.listener->isGathering(); }));
    }
    EXPECT_TRUE(gathered);
    // Some 10 ms of stream at an interval of 1 ms: some ten turns, far fewer
    // than one per burst.
    EXPECT_LT(turns, sent.size() / 10) << turns;

    // Once a read finds nothing, the stream is over and the listener wakes
    // the transport again: a datagram that comes alone is handed over at
    // once, and starts no gathering.
    std::this_thread::sleep_for(StreamPace::Interval * 5);
    pair.sendAll({QStringLiteral("alone")});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == sent.size() + 1; }));
    EXPECT_EQ(seen.last(), u"alone");
    EXPECT_FALSE(pair.listener->isGathering());
}

TEST(UdpTransport, ABoxOpenedWithinAStreamStillSeesWhatArrivesWhileItIsOpen)
{
    // A handler opens a message box (a nested event loop) for a datagram
    // read on the stream's clock; the clock does not fire again while the box
    // waits inside its timeout. What arrives while the box is open must still
    // be handed over in there, or the copy stops answering until the user
    // closes the box.
    LoopbackPair pair;
    ASSERT_TRUE(pair.listening);
    QStringList seen;
    std::atomic<bool> boxWithinStream{false};
    bool seenWhileOpen = false;
    const auto seenLast = [&] { return seen.contains(QStringLiteral("while open")); };
    QObject::connect(pair.listener.get(), &DatagramTransport::datagramReceived,
                     [&](const QByteArray& datagram) {
                         const QString text = QString::fromUtf8(datagram);
                         seen << text;
                         if (!text.startsWith(u"box") || boxWithinStream)
                             return;
                         if (!pair.listener->isGathering())
                             return; // read outside a stream: the next box tries again
                         boxWithinStream = true;
                         seenWhileOpen = runEventLoopUntil(seenLast, std::chrono::seconds(5));
                     });
    // Streams with a box in the middle, until one is read on the clock; the
    // last datagram comes only once the box is open.
    std::thread peer([&] {
        const LoopbackPeer from(pair.endpoints.port);
        for (int stream = 0; stream < 20 && !boxWithinStream; ++stream) {
            for (int i = 0; i < 60; ++i) {
                from.send(i == 40 ? QStringLiteral("box %1").arg(stream)
                                  : QStringLiteral("s%1.%2").arg(stream).arg(i));
                if (i % 10 == 9)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        from.send(QStringLiteral("while open"));
    });
    // Nothing would come as a stream under waitUntil's clock.
    const bool done = runEventLoopUntil(seenLast, std::chrono::seconds(10));
    peer.join();
    ASSERT_TRUE(boxWithinStream) << "no box was read within a stream";
    EXPECT_TRUE(done);
    EXPECT_TRUE(seenWhileOpen);
}

TEST(StreamPace, WaitsTheIntervalUnlessTheBufferWouldFillMeanwhile)
{
    // Each read: what it brought as the buffer counts it, the time since the
    // read before, whether the socket was emptied; and the wait it gives. The
    // buffer is the default 208 KB, which holds 256 small datagrams.
    using namespace std::chrono_literals;
    constexpr qint64 Room = 212992;
    constexpr qint64 Small = 50 + StreamPace::ChargePerDatagram;
    constexpr qint64 Large = 60000 + StreamPace::ChargePerDatagram;
    struct Read {
        qint64 charged;
        std::chrono::microseconds since;
        bool drained;
        std::chrono::milliseconds wait;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;
    };
    const auto interval = StreamPace::Interval;
    const Case cases[] = {
        {"20,000 small datagrams a second wait the interval",
         {{20 * Small, 1000us, true, interval},
          {20 * Small, 1000us, true, interval},
          {21 * Small, 1050us, true, interval}}},
        {"datagrams left waiting are read at the next turn",
         {{32 * Small, 1000us, false, 0ms}, {2 * Small, 100us, true, interval}}},
        {"a flood of 150,000 a second is read at every turn",
         {{30 * Small, 200us, true, 0ms}, {45 * Small, 300us, true, 0ms}}},
        {"a flood's pace is remembered for a while, then a slow stream waits again",
         {{30 * Small, 200us, true, 0ms},
          {1 * Small, 30us, true, 0ms},
          {1 * Small, 1000us, true, 0ms},
          {1 * Small, 1000us, true, 0ms},
          {20 * Small, 20000us, true, interval}}},
        {"a thousand large datagrams a second would fill half the buffer",
         {{Large, 1000us, true, 0ms}}},
        {"two hundred large ones a second wait", {{Large, 5000us, true, interval}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamPace pace;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const Read& read = c.reads[i];
            EXPECT_EQ(pace.next(read.charged, read.since, read.drained, Room), read.wait)
                << "read " << i;
        }
    }
}

TEST(SystemClock, RunsAnActionLaterFromTheEventLoopUnlessItsContextWentFirst)
{
    SystemClock clock;
    QStringList ran;
    QElapsedTimer since;
    since.start();
    qint64 ranAfter = -1;
    clock.runLater(100, qApp, [&] {
        ran << "kept";
        ranAfter = since.elapsed();
    });
    auto gone = std::make_unique<QObject>();
    clock.runLater(50, gone.get(), [&] { ran << "gone"; });
    EXPECT_TRUE(ran.isEmpty()) << "ran before the event loop";
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }, 5000));
    EXPECT_EQ(ran, QStringList{"kept"});
    EXPECT_GE(ranAfter, 100);
}
