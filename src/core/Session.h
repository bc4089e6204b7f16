// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace tolvex {

class Tncq;

/// What this copy of the program is at the moment, for the network and for
/// the user: the own nickname and away flag (held by the messaging component,
/// which puts them into every message), whether the user is online and chose
/// to be away, whether the web share is switched on, and the flood halts in
/// force. Every form shows and changes it through here; each change is
/// announced.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    /// The messaging component whose nickname and away flag are the
    /// session's; set once, as soon as it exists.
    void attach(Tncq& ncq);
    Tncq& messaging() const;

    /// The own nickname. Setting it sends nothing: the start-up probe's
    /// answers carry it to everyone.
    QString nickname() const;
    void setNickname(const QString& nickname);
    /// Announces the new nickname (the announcement carries the old one, so
    /// it goes out first), then takes it.
    void rename(const QString& nickname);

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
    /// The own nickname changed; `announced` when the change was sent to the
    /// network (its announcement comes back to this copy too).
    void nicknameChanged(const QString& nickname, bool announced);
    void awayChanged(bool away);
    void onlineChanged(bool online);
    void awayChosenChanged(bool awayChosen);
    void webServingChanged(bool serving);
    void privateSendingAllowedChanged(bool allowed);

private:
    void changeNickname(const QString& nickname, bool announced);
    void setOnline(bool online);
    void setAwayChosen(bool chosen);
    void setPrivateSendingAllowed(bool allowed);

    Tncq* m_ncq = nullptr;
    bool m_online = true;
    bool m_awayChosen = false;
    bool m_webServing = false;
    int m_activeHalts = 0;
    bool m_privateSendingAllowed = true;
};

} // namespace tolvex
