// SPDX-License-Identifier: GPL-3.0-or-later
//
// The hot paths of receiving, one by one: scrambling, reading a datagram into
// an event, the lines tolvex-cli prints, the peer directory's operations at 10,
// 1,000 and 10,000 peers (alone and with the peer list's view attached), a
// state change shown in the peer list turn by turn (with the pixels it
// repaints), and a line appended to a transcript. And the one path of sending:
// a datagram through the transport with 0, 1 and 4 other networks listed,
// beside the bare socket write it makes (BM_SendReference), on the loopback
// address only.
//
//   build/bench/tolvex-hot-paths [--benchmark_filter=REGEX]
//
// Figures are per operation; the directory's at each size should be about the
// same, and absorbing 10,000 distinct joins about ten times what 1,000 cost.
// Sending with no other network should cost what the reference costs, and each
// other network about one reference more.

#include "cli/CliFormat.h"
#include "core/PeerDirectory.h"
#include "gui/PeerListView.h"
#include "gui/TranscriptView.h"
#include "messaging/BaseNcq.h"
#include "messaging/UdpTransport.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"
#include "platform/Clock.h"
#include "platform/HostInfo.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QPaintEvent>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

using namespace tolvex;

namespace {

const QString PublicLine = QStringLiteral("public://ann:see you at five, by the coffee machine");
const QString PrivateLine =
    QStringLiteral("privmsg://ann+bob:see you at five, by the coffee machine");

QString nickNumber(int n)
{
    return QStringLiteral("peer%1").arg(n);
}

void BM_Scramble(benchmark::State& state)
{
    const QByteArray text(state.range(0), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(Scramble(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Scramble)->Arg(64)->Arg(1400);

void BM_ReadDatagram(benchmark::State& state)
{
    // Unscramble, decode and cut: a datagram as far as its event's arguments.
    const QByteArray datagram = wire::toDatagram(PrivateLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(wire::parse(wire::fromDatagram(datagram)));
}
BENCHMARK(BM_ReadDatagram);

void BM_ParseClearText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(wire::parse(PrivateLine));
}
BENCHMARK(BM_ParseClearText);

/// A transport that only hands datagrams over when told.
class BenchTransport final : public DatagramTransport {
public:
    void openSender() override {}
    bool startListening(QString*) override { return true; }
    bool send(const QByteArray&) override { return true; }
};

class NoBoxes final : public MessageBoxes {
public:
    void messageBox(QObject*, const QString&, const QString&) override {}
    void errorBox(const QString&) override {}
};

class NoHost final : public HostInfo {
public:
    QString computerName() const override { return QStringLiteral("bob"); }
    QStringList ipv4Addresses() const override { return {}; }
};

class NoClock final : public Clock {
public:
    std::uint32_t tickCount() const override { return 0; }
    void pause(int) override {}
    void processEvents() override {}
};

void BM_DatagramToEvent(benchmark::State& state)
{
    // What the messaging component does with each datagram before a handler
    // of the program runs.
    NoBoxes boxes;
    NoHost host;
    NoClock clock;
    Tncq ncq(nullptr, std::make_unique<BenchTransport>(), {boxes, host, clock});
    qsizetype seen = 0;
    QObject::connect(&ncq, &Tncq::OnMessage,
                     [&seen](QString, QString, QString content) { seen += content.size(); });
    const QByteArray datagram = wire::toDatagram(PrivateLine);
    for (auto _ : state)
        ncq.OnSocketDataAvailable(datagram);
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_DatagramToEvent);

void BM_ListenLine(benchmark::State& state)
{
    const QByteArray datagram = wire::toDatagram(PublicLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::formatLine(datagram));
}
BENCHMARK(BM_ListenLine);

void BM_ListenJsonLine(benchmark::State& state)
{
    const QByteArray datagram = wire::toDatagram(PublicLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::formatJsonLine(datagram));
}
BENCHMARK(BM_ListenJsonLine);

// --- sending -----------------------------------------------------------------

/// Sockets that take what is sent on the loopback addresses 127.0.0.1 to .5,
/// one port, and never read it: the system drops what their buffers cannot
/// hold, as it does on a busy network.
struct LoopbackSinks {
    LoopbackSinks()
    {
        for (int host = 1; host <= 5; ++host) {
            auto sink = std::make_unique<QUdpSocket>();
            sink->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)), port);
            port = sink->localPort();
            sinks.push_back(std::move(sink));
        }
    }
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<QUdpSocket>> sinks;
};

void BM_SendDatagram(benchmark::State& state)
{
    // The own segment is 127.0.0.1; the other networks 127.0.0.2 onwards.
    LoopbackSinks sinks;
    UdpEndpoints endpoints;
    endpoints.destination = QHostAddress::LocalHost;
    endpoints.port = sinks.port;
    UdpTransport transport(endpoints);
    transport.openSender();
    QList<QHostAddress> others;
    for (int i = 0; i < state.range(0); ++i)
        others << QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2));
    transport.setOtherNetworks(others);
    const QByteArray datagram = wire::toDatagram(PublicLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(transport.send(datagram));
}
BENCHMARK(BM_SendDatagram)->Arg(0)->Arg(1)->Arg(4)->ArgName("others");

void BM_SendReference(benchmark::State& state)
{
    // What sending costs at least: one write of the socket.
    LoopbackSinks sinks;
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    const QByteArray datagram = wire::toDatagram(PublicLine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            socket.writeDatagram(datagram, QHostAddress::LocalHost, sinks.port));
    }
}
BENCHMARK(BM_SendReference);

// --- the peer directory ------------------------------------------------------

/// A directory of `peers` online peers, optionally shown in a peer list.
struct Directory {
    explicit Directory(int peers, bool withView)
    {
        if (withView) {
            view = std::make_unique<PeerListView>(directory, nullptr);
            view->resize(152, 120);
        }
        for (int n = 0; n < peers; ++n)
            directory.join(QStringLiteral("0"), nickNumber(n));
        QCoreApplication::processEvents();
    }
    PeerDirectory directory;
    std::unique_ptr<PeerListView> view;
};

void BM_AbsorbDistinctJoins(benchmark::State& state)
{
    // Every join a new nickname, from an empty list to range(0) items, the
    // view (range(1)) and the event loop (every range(2) joins) following;
    // the figure is per join.
    const int joins = static_cast<int>(state.range(0));
    const bool withView = state.range(1) != 0;
    const int perTurn = static_cast<int>(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        Directory peers(0, withView);
        if (peers.view)
            peers.view->show();
        state.ResumeTiming();
        for (int n = 0; n < joins; ++n) {
            peers.directory.join(QStringLiteral("0"), nickNumber(n * 7919 % joins));
            if (n % perTurn == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        peers.directory.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * joins);
}
BENCHMARK(BM_AbsorbDistinctJoins)
    ->ArgsProduct({{1000, 10000}, {0, 1}, {1, 256}})
    ->ArgNames({"joins", "view", "per_turn"})
    ->Unit(benchmark::kMillisecond);

/// One operation on a directory of range(0) peers, the view attached when
/// range(1) is 1. Each operation is undone by its partner, so the list stays
/// as it was.
template <typename Operation> void directoryOperation(benchmark::State& state, Operation operation)
{
    const int size = static_cast<int>(state.range(0));
    Directory peers(size, state.range(1) != 0);
    int i = 0;
    for (auto _ : state) {
        operation(peers.directory, nickNumber(i % size), i);
        ++i;
        // What the views do with the change, once per turn of the loop.
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
}

#define DIRECTORY_BENCHMARK(name)                                                                  \
    BENCHMARK(name)->ArgsProduct({{10, 1000, 10000}, {0, 1}})->ArgNames({"peers", "view"})

void BM_JoinKnown(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString& nick, int i) {
        d.join(i % 2 ? QStringLiteral("1") : QStringLiteral("0"), nick);
    });
}
DIRECTORY_BENCHMARK(BM_JoinKnown);

void BM_QuitAndBack(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString& nick, int) {
        d.quit(nick);
        d.join(QStringLiteral("0"), nick);
    });
}
DIRECTORY_BENCHMARK(BM_QuitAndBack);

void BM_AwayAnnouncement(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString& nick, int) {
        d.setAway(nick);
        d.join(QStringLiteral("0"), nick);
    });
}
DIRECTORY_BENCHMARK(BM_AwayAnnouncement);

void BM_RenameAndBack(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString& nick, int) {
        const QString other = QStringLiteral("zz") + nick;
        d.rename(nick, other);
        d.rename(other, nick);
    });
}
DIRECTORY_BENCHMARK(BM_RenameAndBack);

void BM_UnreadAndBack(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString& nick, int) {
        d.markUnread(nick);
        d.setAway(nick);
    });
}
DIRECTORY_BENCHMARK(BM_UnreadAndBack);

void BM_NickOfNobody(benchmark::State& state)
{
    directoryOperation(state, [](PeerDirectory& d, const QString&, int) {
        d.rename(QStringLiteral("nobody"), QStringLiteral("somebody"));
    });
}
DIRECTORY_BENCHMARK(BM_NickOfNobody);

/// Counts what the peer list's viewport paints.
class PaintCounter final : public QObject {
public:
    double area = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRect rect = static_cast<QPaintEvent*>(event)->rect();
            area += double(rect.width()) * rect.height();
        }
        return false;
    }
};

void BM_ChangeShownPerTurn(benchmark::State& state)
{
    // What the desktop program does for a state change that comes alone: the
    // change, then a turn of the event loop in which the shown list repaints.
    const int size = static_cast<int>(state.range(0));
    Directory peers(size, true);
    peers.view->resize(152, 400);
    peers.view->show();
    QCoreApplication::processEvents();
    PaintCounter painted;
    peers.view->viewport()->installEventFilter(&painted);
    int i = 0;
    for (auto _ : state) {
        peers.directory.join(i % 2 ? QStringLiteral("1") : QStringLiteral("0"),
                             nickNumber(i / 2 % size));
        ++i;
        QCoreApplication::processEvents();
    }
    state.counters["painted_px"] = benchmark::Counter(painted.area / std::max(i, 1));
}
BENCHMARK(BM_ChangeShownPerTurn)->Arg(10)->Arg(1000)->Arg(10000)->ArgName("peers");

void BM_RepaintShown(benchmark::State& state)
{
    // A repaint of every item shown, from the pictures kept of them: what a
    // frame of a burst of nickname changes costs, when the moves shift every
    // item on the screen.
    const int size = static_cast<int>(state.range(0));
    Directory peers(size, true);
    peers.view->resize(400, 300);
    peers.view->show();
    QCoreApplication::processEvents();
    int shown = 0;
    for (int row = 0; row < size; ++row)
        shown += peers.view->viewport()->rect().intersects(
            peers.view->visualRect(peers.directory.index(row)));
    PaintCounter painted;
    peers.view->viewport()->installEventFilter(&painted);
    for (auto _ : state) {
        peers.view->viewport()->update();
        QCoreApplication::processEvents();
    }
    state.counters["items"] = shown;
    state.counters["painted_px"] =
        benchmark::Counter(painted.area / std::max<double>(double(state.iterations()), 1));
}
BENCHMARK(BM_RepaintShown)->Arg(10)->Arg(10000)->ArgName("peers");

// --- transcripts --------------------------------------------------------------

void BM_TranscriptLine(benchmark::State& state)
{
    // A line appended to a transcript, hidden (range 0) or shown (range 1),
    // with its scroll carried out, once the transcript is full.
    TranscriptView view(Qt::gray, nullptr);
    view.resize(386, 200);
    if (state.range(0) != 0)
        view.show();
    for (int n = 0; n < 10000; ++n)
        view.appendLine(QStringLiteral("<ann> line %1 of what came before").arg(n));
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        view.appendLine(QStringLiteral("<ann> line %1 of the conversation").arg(++n));
        view.postScroll();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TranscriptLine)->Arg(0)->Arg(1)->ArgName("shown");

} // namespace

int main(int argc, char** argv)
{
    // Widgets without a screen: the figures are the program's, not a display's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
