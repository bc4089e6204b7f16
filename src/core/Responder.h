// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace tolvex {

class Options;
class Session;

/// What a copy answers by itself, whoever sits at the keyboard: probes, the
/// busy reply, away announcements and kills that name the own nickname, and
/// requests for the web share's address. The desktop program and the command
/// line peer answer through it, so both say the same bytes.
class Responder {
public:
    /// Answers for the session, with the busy text of the options.
    Responder(Session& session, const Options& options);

    /// The refusal of a web address request while nothing is shared.
    static const QString NoWebServerText;

    /// A probe: while online, a join with the away flag as its status.
    void answerProbe();

    /// A private message. Returns whether it is addressed to this user (the
    /// addressee comparison); while away, it has then been answered with the
    /// busy text.
    bool acceptPrivateMessage(const QString& source, const QString& destination);

    /// Whether a busy reply, an error or a web address message is addressed
    /// to this user: exactly the own nickname.
    bool addressedExactly(const QString& destination) const;

    /// An away announcement naming exactly the own nickname makes this copy
    /// away, without a word on the network and without touching the menus.
    void applyAwayAnnouncement(const QString& source);

    /// A kill. Returns true for the first one naming exactly the own
    /// nickname, once its quit has been sent; the copy is then leaving, and
    /// later kills are ignored.
    bool obeyKill(const QString& destination);
    bool killed() const { return m_killed; }

    enum class WebRequest { NotForMe, Refused, Answered };

    /// A request for the web share's address: refused while nothing is
    /// shared, otherwise answered with the address the given function makes.
    WebRequest answerWebRequest(const QString& source, const QString& destination);

    /// Makes the address of the web share sent to an asker.
    void setWebAddress(std::function<QString()> makeAddress);

    /// Told of every busy reply sent: to whom, with which text.
    void setBusyReplySent(std::function<void(const QString&, const QString&)> told);

private:
    Session& m_session;
    const Options& m_options;
    std::function<QString()> m_webAddress;
    std::function<void(const QString&, const QString&)> m_busyReplySent;
    bool m_killed = false;
};

} // namespace tolvex
