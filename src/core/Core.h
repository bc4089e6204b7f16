// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tolvex {

class BoardUserList;
class Clock;
class Conversations;
class DatagramTransport;
class DropNotices;
class ErrorSeam;
class HistoryRecorder;
class HostInfo;
class MessageBoxes;
class Notifier;
class Options;
class OtherNetworks;
class PeerDirectory;
class Responder;
class Session;
class Tncq;
class UrlOpener;
class WebShare;

/// One copy of Tolvex without its windows: the messaging component `ncq1`,
/// every nickname heard (the peer directory), the session, the answers the
/// copy gives by itself, the conversations and the web share with its web
/// server `webserver`. The desktop program and tolvex-cli each own one.
///
/// The rules are joined to the messaging component's events once, here, for
/// both programs: they answer the same datagrams with the same bytes. Windows
/// draw the core's models and follow its signals.
class Core : public QObject {
    Q_OBJECT
public:
    /// What a copy takes from the system.
    struct Services {
        /// The copy's sockets; the core owns them from now on.
        std::unique_ptr<DatagramTransport> transport;
        MessageBoxes& boxes;
        HostInfo& host;
        Clock& clock;
        /// Tells the desktop of private lines nobody sees; may be none.
        Notifier* notifier = nullptr;
        /// Opens web share addresses in the user's browser; may be none.
        UrlOpener* urlOpener = nullptr;
    };

    /// Opens the messaging component (it waits its pause, then listens) and
    /// joins the rules to it; `options` are what the user decided, followed
    /// from now on. Nothing is sent yet.
    Core(Services services, Options& options, QObject* parent = nullptr);
    ~Core() override;

    enum class Start {
        /// The first probe goes out: every copy online answers with its join,
        /// and the peer directory fills (the desktop program).
        WithProbe,
        /// Nothing is sent; the caller announces itself (tolvex-cli online).
        Quietly,
    };

    /// Takes the computer name as the nickname; see Start for what is sent
    /// once the copy listens.
    void start(Start how);
    /// For a program that shows its window first: start() leaves listening
    /// to openListener(), which comes after.
    void listenLater();
    /// Listens, after the messaging component's pause (which leaves shown
    /// windows drawn); then a started copy sends what Start says.
    void openListener();

    /// The messaging component.
    Tncq* ncq1 = nullptr;

    Session& session() const { return *m_session; }
    PeerDirectory& peers() const { return *m_peers; }
    /// The names the public board lists beside its lines.
    BoardUserList& boardUsers() const { return *m_boardUsers; }
    Responder& responder() const { return *m_responder; }
    Conversations& conversations() const { return *m_conversations; }
    WebShare& webShare() const { return *m_webShare; }
    /// The other networks every datagram also goes to: the options' list,
    /// judged and resolved, followed as it changes.
    OtherNetworks& otherNetworks() const { return *m_otherNetworks; }
    Options& options() const { return m_options; }
    /// What the copy cut or dropped of what the network sent, in lines for
    /// the user; each program shows them where it reports things.
    DropNotices& dropNotices() const { return *m_dropNotices; }
    /// The user's history of what the transcripts receive; keeps nothing
    /// until it is opened.
    HistoryRecorder& history() const { return *m_history; }

    /// Where handlers that the event loop runs meet the errors they do not
    /// handle: the application's error box.
    const ErrorSeam& errors() const { return *m_errors; }

Q_SIGNALS:
    /// A kill named this user; the quit has gone out, and the copy leaves.
    void killed();
    /// A busy reply to this user (by exactly the own nickname).
    void busyReplyReceived(const QString& source, const QString& reason);
    /// This copy answered a message with its busy text, while away. Told
    /// once the message it answers has been taken in.
    void busyReplySent(const QString& destination, const QString& text);
    /// An error message to this user (by exactly the own nickname).
    void errorReceived(const QString& source, const QString& content);
    /// A line of the public board, as its transcript shows it.
    void publicLineReceived(const QString& line);

private:
    void connectRules();

    Options& m_options;
    std::unique_ptr<ErrorSeam> m_errors;
    std::unique_ptr<DropNotices> m_dropNotices;
    Start m_start = Start::WithProbe;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<PeerDirectory> m_peers;
    std::unique_ptr<BoardUserList> m_boardUsers;
    std::unique_ptr<Responder> m_responder;
    std::unique_ptr<Conversations> m_conversations;
    std::unique_ptr<WebShare> m_webShare;
    std::unique_ptr<OtherNetworks> m_otherNetworks;
    std::unique_ptr<HistoryRecorder> m_history;
};

} // namespace tolvex
