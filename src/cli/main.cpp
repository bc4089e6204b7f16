// SPDX-License-Identifier: GPL-3.0-or-later
//
// tolvex-cli: a command-line peer on the messaging core, for people who script
// their network. Qt Core and Network only: it runs where there is no display.

#include "CliArguments.h"
#include "CliFormat.h"
#include "ConsoleDialogs.h"
#include "DoctorProbes.h"
#include "HistoryCommand.h"
#include "Presence.h"
#include "platform/SignalPipe.h"

#include "common/TextCodec.h"
#include "core/Core.h"
#include "core/DropNotices.h"
#include "core/HistoryRecorder.h"
#include "core/Limits.h"
#include "core/PeerDirectory.h"
#include "core/Session.h"
#include "core/WebShare.h"
#include "history/HistoryPaths.h"
#include "history/HistorySettings.h"
#include "messaging/BaseNcq.h"
#include "messaging/OtherNetworks.h"
#include "messaging/UdpTransport.h"
#include "messaging/WireFormat.h"
#include "messaging/dunmarl.h"
#include "platform/SystemClock.h"
#include "platform/SystemHostInfo.h"
#include "settings/Options.h"
#include "settings/SettingsKeys.h"
#include "settings/VersionInfo.h"
#include "web/HttpServer.h"
#include "web/SharePage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace tolvex;
using namespace tolvex::cli;

namespace {

void complain(const QString& message)
{
    const QByteArray line = (QStringLiteral("tolvex-cli: ") + message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString portHeldMessage()
{
    return QStringLiteral("cannot listen on UDP port %1: another copy of Tolvex on this "
                          "computer holds it")
        .arg(wire::Port);
}

enum class Written { Yes, OutputClosed, Failed };

// Flushed at once: whoever reads the output (a script, a pipe) must see it
// when it is written, not when a buffer fills.
Written writeOut(const QByteArray& text)
{
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) ==
            static_cast<std::size_t>(text.size()) &&
        std::fflush(stdout) == 0)
        return Written::Yes;
    if (errno == EPIPE)
        return Written::OutputClosed;
    complain(QStringLiteral("cannot write the output: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return Written::Failed;
}

/// Prints received datagrams as lines and ends the event loop when nobody can
/// read them any more: quietly (status 0) when the reader went away, as a
/// pipe into `head` does, with status 1 on any other write error.
///
/// The lines of one batch of datagrams are written together, with one system
/// call, as soon as the batch is over, or sooner once they fill
/// limits::PrintedBytesWaiting: a batch of the largest datagrams must not
/// make the program hold tens of megabytes of output.
class DatagramPrinter {
public:
    explicit DatagramPrinter(bool json) : m_json(json) {}

    void connectTo(UdpTransport& transport, std::function<void(int)> onFailure)
    {
        m_onFailure = std::move(onFailure);
        QObject::connect(&transport, &DatagramTransport::datagramReceived, &transport,
                         [this](const QByteArray& datagram) {
                             if (m_stopped)
                                 return;
                             m_lines += m_json ? formatJsonLine(datagram) : formatLine(datagram);
                             m_lines += '\n';
                             if (m_lines.size() >= limits::PrintedBytesWaiting)
                                 writeLines();
                         });
        QObject::connect(&transport, &UdpTransport::batchDelivered, &transport,
                         [this] { writeLines(); });
    }

private:
    void writeLines()
    {
        if (m_stopped || m_lines.isEmpty())
            return;
        const Written written = writeOut(m_lines);
        m_lines.resize(0); // keeps its room for the next batch
        if (written == Written::Yes)
            return;
        m_stopped = true;
        m_onFailure(written == Written::OutputClosed ? ExitSuccess : ExitFailure);
    }

    bool m_json;
    bool m_stopped = false;
    QByteArray m_lines;
    std::function<void(int)> m_onFailure;
};

/// How long names in the list of other networks get for their first answer
/// before the first datagram leaves without them.
constexpr int NameWaitMilliseconds = 5000;

/// The other networks of the settings file and of --network.
QStringList listedNetworks(const Invocation& invocation)
{
    return StoredSettings::read(QStringLiteral(TOLVEX_SETTINGS_FILE), QString()).otherNetworks +
           invocation.networks;
}

/// What the list leaves out, and why, is said on stderr, as is a name that
/// cannot be resolved; from the moment this is called.
void complainOf(OtherNetworks& list)
{
    QObject::connect(&list, &OtherNetworks::reported, &list,
                     [](const QString& text) { complain(text); });
}

/// Gives the list's names a few seconds for their first answer, so that the
/// first datagram reaches them too.
void waitForNames(OtherNetworks& list)
{
    list.waitUntilSettled(NameWaitMilliseconds);
    for (const NetworkVerdict& verdict : list.verdicts()) {
        if (verdict.state == NetworkVerdict::State::Resolving) {
            complain(QStringLiteral("other network %1: the resolver has not answered within "
                                    "%2 seconds; it is used once it does")
                         .arg(verdict.entry)
                         .arg(NameWaitMilliseconds / 1000));
        }
    }
}

/// The other networks for the commands that run without a core (say, msg,
/// raw, who); `online` uses its core's.
class Networks {
public:
    explicit Networks(const Invocation& invocation)
    {
        complainOf(m_list);
        m_list.setEntries(listedNetworks(invocation));
        waitForNames(m_list);
    }

    /// Every datagram the transport sends from now on goes there too.
    void attach(DatagramTransport& transport) { m_list.attach(transport); }

private:
    SystemHostInfo m_host;
    OtherNetworks m_list{m_host};
};

QString ownNick(const Invocation& invocation)
{
    return invocation.nick.value_or(SystemHostInfo().computerName());
}

void stopAfter(const Invocation& invocation, const std::function<void()>& stop)
{
    if (invocation.milliseconds)
        QTimer::singleShot(*invocation.milliseconds, qApp, stop);
}

int send(const Invocation& invocation)
{
    const QString nick = ownNick(invocation);
    if (nick.isEmpty() && invocation.command != Command::Raw) {
        complain(QStringLiteral("cannot find out this computer's name; give --nick NAME"));
        return ExitFailure;
    }
    const QByteArray clearText = clearTextOf(invocation, nick);
    if (const QString oversize = oversizeMessage(clearText.size()); !oversize.isEmpty()) {
        complain(oversize);
        return ExitUsage;
    }
    // Only a sending socket: the listening port may belong to a desktop copy
    // on this computer, and sending must work beside it.
    UdpTransport transport;
    try {
        transport.openSender();
    } catch (const TransportError& error) {
        complain(QString::fromUtf8(error.what()));
        return ExitFailure;
    }
    Networks networks(invocation);
    networks.attach(transport);
    if (!transport.send(Scramble(clearText))) {
        complain(
            QStringLiteral("the datagram could not be sent: %1").arg(transport.lastSendError()));
        return ExitFailure;
    }
    return ExitSuccess;
}

int listen(const Invocation& invocation, SignalPipe& signalPipe)
{
    UdpTransport transport;
    if (!transport.startListening(nullptr)) {
        complain(portHeldMessage());
        return ExitFailure;
    }
    DatagramPrinter printer(invocation.json);
    printer.connectTo(transport, [](int status) { QCoreApplication::exit(status); });
    QObject::connect(&signalPipe, &SignalPipe::received, qApp, [] { QCoreApplication::quit(); });
    stopAfter(invocation, [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

/// The messaging component over the real network, as a console program has it:
/// boxes become lines on stderr, except the one about the port, which the
/// caller words itself.
struct Messaging {
    ConsoleDialogs dialogs;
    SystemHostInfo host;
    SystemClock clock;
    UdpTransport* transport = nullptr; // owned by ncq
    std::unique_ptr<Tncq> ncq;

    /// Returns an exit status when the component cannot work here.
    std::optional<int> open()
    {
        auto udp = std::make_unique<UdpTransport>();
        transport = udp.get();
        dialogs.setQuiet(true);
        try {
            ncq = std::make_unique<Tncq>(nullptr, std::move(udp),
                                         Tncq::Services{dialogs, host, clock});
        } catch (const TransportError& error) {
            complain(QString::fromUtf8(error.what()));
            return ExitFailure;
        }
        ncq->openListener();
        dialogs.setQuiet(false);
        if (!ncq->isListening()) {
            complain(portHeldMessage());
            return ExitFailure;
        }
        ncq->Loaded();
        return std::nullopt;
    }

    /// Complains and returns true when the last datagram did not leave.
    bool lastSendFailed(const QString& what)
    {
        if (transport->lastSendError().isEmpty())
            return false;
        complain(QStringLiteral("%1 could not be sent: %2").arg(what, transport->lastSendError()));
        return true;
    }
};

int who(const Invocation& invocation, SignalPipe& signalPipe)
{
    Networks networks(invocation);
    Messaging messaging;
    if (auto status = messaging.open())
        return *status;
    networks.attach(*messaging.transport);
    Tncq& ncq = *messaging.ncq;
    // The answers kept as the desktop program's peer list keeps them.
    PeerDirectory peers;
    QObject::connect(&ncq, &Tncq::OnJoin, &peers, &PeerDirectory::join);
    QObject::connect(&ncq, &Tncq::OnQuit, &peers, &PeerDirectory::quit);
    QObject::connect(&ncq, &Tncq::OnSetAway, &peers, &PeerDirectory::setAway);

    ncq.SendRaw(wire::probeText());
    if (messaging.lastSendFailed(QStringLiteral("the probe")))
        return ExitFailure;

    // Ctrl-C ends the wait early; whoever answered by then is listed.
    QObject::connect(&signalPipe, &SignalPipe::received, qApp, [] { QCoreApplication::quit(); });
    QTimer::singleShot(invocation.milliseconds.value_or(DefaultWhoMilliseconds), qApp,
                       [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return writeOut(formatWho(presentPeers(peers))) == Written::Failed ? ExitFailure : ExitSuccess;
}

/// online --share: writes the index page if asked to and starts serving the
/// folder. Returns an exit status when it cannot.
std::optional<int> startWebShare(const Invocation& invocation, Core& core)
{
    const QString folder = *invocation.shareFolder;
    if (!QFileInfo(folder).isDir()) {
        complain(QStringLiteral("cannot share %1: there is no such folder").arg(folder));
        return ExitFailure;
    }
    if (invocation.writeIndex) {
        const QByteArray page = web::generateSharePage(folder, QTime::currentTime());
        if (const std::optional<QString> failure = web::writeIndexPage(folder, page)) {
            complain(*failure);
            return ExitFailure;
        }
    }
    core.options().setSharedFolder(folder);
    try {
        core.webShare().switchOn(invocation.webPort);
    } catch (const HttpServerError& error) {
        complain(error.text());
        return ExitFailure;
    }
    return std::nullopt;
}

int online(const Invocation& invocation, SignalPipe& signalPipe)
{
    const QString nick = ownNick(invocation);
    if (nick.isEmpty()) {
        complain(QStringLiteral("cannot find out this computer's name; give --nick NAME"));
        return ExitFailure;
    }
    // The busy reply is the longest thing sent; it must fit at least with the
    // shortest addressee.
    const QString longestReply = wire::awayText(nick, QString(), invocation.busyText);
    if (const QString oversize = oversizeMessage(encodeText(longestReply).size());
        !oversize.isEmpty()) {
        complain(oversize);
        return ExitUsage;
    }

    ConsoleDialogs dialogs;
    SystemHostInfo host;
    SystemClock clock;
    Options options;
    options.setBusyText(invocation.busyText);
    auto udp = std::make_unique<UdpTransport>();
    UdpTransport& transport = *udp;
    DatagramPrinter printer(invocation.json);
    std::function<void(int)> end; // set below, once the presence exists
    // Connected before the core's own handlers, so that a line shows what
    // arrived before the answer to it leaves.
    printer.connectTo(transport, [&end](int exitStatus) { end(exitStatus); });

    // The port's own message says it better than the single-instance box.
    dialogs.setQuiet(true);
    std::unique_ptr<Core> core;
    try {
        core =
            std::make_unique<Core>(Core::Services{std::move(udp), dialogs, host, clock}, options);
    } catch (const TransportError& error) {
        complain(QString::fromUtf8(error.what()));
        return ExitFailure;
    }
    core->openListener();
    dialogs.setQuiet(false);
    if (!core->ncq1->isListening()) {
        complain(portHeldMessage());
        return ExitFailure;
    }
    core->start(Core::Start::Quietly);
    // What the core had to leave out of what the network sent.
    QObject::connect(&core->dropNotices(), &DropNotices::noticed, qApp,
                     [](const QString& line) { complain(line); });
    // Asked for, the history keeps what this presence receives, for as long
    // as the user's own settings keep lines; a desktop copy that keeps it
    // already wins, and this one says so.
    if (invocation.keepHistory) {
        QObject::connect(&core->history(), &HistoryRecorder::turnedOff, qApp,
                         [](const QString& line) { complain(line); });
        QObject::connect(&core->history(), &HistoryRecorder::linesDropped, qApp,
                         [](const QString& line) { complain(line); });
        const history::HistorySettings settings(history::defaultSettingsPath());
        core->history().open(history::defaultDatabasePath(), settings.retention());
    }
    Presence presence(*core);
    // The core's own list, as the desktop program has it: its refusals told
    // here, its names given their first answer before anyone hears of this
    // presence.
    complainOf(core->otherNetworks());
    options.setOtherNetworks(listedNetworks(invocation));
    waitForNames(core->otherNetworks());
    // Serving starts before anyone hears of this presence: a share that
    // cannot start ends the program without a word on the network.
    if (invocation.shareFolder) {
        if (auto failed = startWebShare(invocation, *core))
            return *failed;
    }
    core->session().setNickname(nick);
    end = [&presence](int exitStatus) {
        presence.stop();
        QCoreApplication::exit(exitStatus);
    };
    QObject::connect(&presence, &Presence::killed, qApp, [&dialogs] {
        dialogs.messageBox(nullptr, QStringLiteral("You have been terminated from the network."),
                           QStringLiteral("Killed"));
        QCoreApplication::exit(ExitSuccess);
    });
    presence.start(invocation.away);
    if (!transport.lastSendError().isEmpty()) {
        complain(QStringLiteral("the join could not be sent: %1").arg(transport.lastSendError()));
        return ExitFailure;
    }

    QObject::connect(&signalPipe, &SignalPipe::received, qApp, [&end] { end(ExitSuccess); });
    stopAfter(invocation, [&end] { end(ExitSuccess); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const auto parsed = parseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        complain(error->message.mid(QStringLiteral("tolvex-cli: ").size()));
        return ExitUsage;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.command == Command::Help)
        return writeOut(helpText(invocation.helpTopic).toUtf8()) == Written::Failed ? ExitFailure
                                                                                    : ExitSuccess;
    if (invocation.command == Command::Version) {
        const QString version = QStringLiteral("tolvex-cli %1\n").arg(versionNumber());
        return writeOut(version.toUtf8()) == Written::Failed ? ExitFailure : ExitSuccess;
    }

    // A closed pipe must show up as a failed write, so that a presence still
    // says goodbye when its reader goes away.
    std::signal(SIGPIPE, SIG_IGN);

    // Qt's own poll() loop instead of GLib's: a console program has no GLib
    // sources to serve, and every datagram wakes the loop, where GLib's
    // bookkeeping costs about a fifth of what receiving one takes.
    qputenv("QT_NO_GLIB", "1");

    // The arguments were read above; Qt gets none of them.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    SignalPipe signalPipe({SIGINT, SIGTERM, SIGHUP});

    switch (invocation.command) {
    case Command::Say:
    case Command::Msg:
    case Command::Raw:
        return send(invocation);
    case Command::Listen:
        return listen(invocation, signalPipe);
    case Command::Who:
        return who(invocation, signalPipe);
    case Command::Online:
        return online(invocation, signalPipe);
    case Command::History: {
        const HistoryRun run = runHistory(invocation, history::defaultDatabasePath());
        if (!run.error.isEmpty())
            complain(run.error);
        return writeOut(run.output) == Written::Failed ? ExitFailure : run.status;
    }
    case Command::Doctor: {
        const DoctorRun run = runDoctor(invocation, QStringLiteral(TOLVEX_SETTINGS_FILE));
        return writeOut(run.output) == Written::Failed ? ExitFailure : run.status;
    }
    case Command::Help:
    case Command::Version:
        break;
    }
    return ExitSuccess;
}
