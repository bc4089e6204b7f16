// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace tolvex {
class Tncq;
}

namespace tolvex::cli {

/// A user who is online but not at the keyboard: the part of the desktop
/// program that answers the network by itself. It attaches its handlers to the
/// messaging component it is given and sends through it.
class Presence : public QObject {
    Q_OBJECT
public:
    Presence(Tncq& ncq, QString busyText, QObject* parent = nullptr);
    ~Presence() override;

    /// Announces the presence: a join with status 1 when away, else 0.
    void start(bool away);

    /// Goes offline: sends the quit, unless a kill message did already.
    void stop();

    /// The reply to a request for the web address: there is no web share here.
    static const QString NoWebServerText;

Q_SIGNALS:
    /// A kill message named this presence; its quit has been sent already.
    void killed();

private:
    Tncq& m_ncq;
    QString m_busyText;
    bool m_online = false;
};

} // namespace tolvex::cli
