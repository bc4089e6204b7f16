// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace tolvex {

class Tncq;

/// What this copy of the program is at the moment, for the network and for
/// the user: the own nickname and away flag (held by the messaging component,
/// which puts them into every message), whether the user is online and chose
/// to be away, the busy text, the web share's folder, port and state, and the
/// flood halts in force. Every form shows and edits it through here; each
/// change is announced.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    /// The messaging component whose nickname and away flag are the
    /// session's; set once, as soon as it exists.
    void attach(Tncq& ncq);
    Tncq& messaging() const;

    /// The own nickname. Setting it sends nothing.
    QString nickname() const;
    void setNickname(const QString& nickname);

    /// Whether this copy answers as away (probes, private messages). Setting
    /// it sends nothing.
    bool away() const;
    void setAway(bool away);

    /// Online: probes are answered. The start state.
    bool online() const { return m_online; }
    /// Away by the user's own choice (the "Away" menu item); an away
    /// announcement from elsewhere makes the session away without it.
    bool awayChosen() const { return m_awayChosen; }

    /// Goes offline with a quit, or online with a join.
    void toggleOnline();
    /// Goes away with a join of status 1, or comes back with one of status 0.
    void toggleAway();
    /// Announces the session as it starts: online, away or not.
    void announce(bool away);

    /// The automatic reply to private messages while away.
    QString busyText() const { return m_busyText; }
    void setBusyText(const QString& text);

    /// The folder the web share serves, with a trailing separator.
    QString documentFolder() const { return m_documentFolder; }
    void setDocumentFolder(const QString& folder);

    /// The web share's port, as the user typed it.
    QString webPort() const { return m_webPort; }
    void setWebPort(const QString& port);

    /// True from the moment the user switches the web share on until they
    /// switch it off.
    bool webServing() const { return m_webServing; }
    void setWebServing(bool serving);

    /// A flood stop halted an input line, or its halt ended. The peer list's
    /// "send a message" command is refused from the start of any halt until
    /// the end of the first halt that ends.
    void floodHaltStarted();
    void floodHaltEnded();
    int activeFloodHalts() const { return m_activeHalts; }
    bool privateSendingAllowed() const { return m_privateSendingAllowed; }

Q_SIGNALS:
    void nicknameChanged(const QString& nickname);
    void awayChanged(bool away);
    void onlineChanged(bool online);
    void awayChosenChanged(bool awayChosen);
    void busyTextChanged(const QString& text);
    void documentFolderChanged(const QString& folder);
    void webPortChanged(const QString& port);
    void webServingChanged(bool serving);
    void privateSendingAllowedChanged(bool allowed);

private:
    void setOnline(bool online);
    void setAwayChosen(bool chosen);
    void setPrivateSendingAllowed(bool allowed);

    Tncq* m_ncq = nullptr;
    bool m_online = true;
    bool m_awayChosen = false;
    QString m_busyText;
    QString m_documentFolder;
    QString m_webPort = QStringLiteral("80");
    bool m_webServing = false;
    int m_activeHalts = 0;
    bool m_privateSendingAllowed = true;
};

} // namespace tolvex
