// SPDX-License-Identifier: GPL-3.0-or-later
#include "Responder.h"

#include "Session.h"
#include "common/Nicknames.h"
#include "messaging/BaseNcq.h"
#include "settings/Options.h"

namespace tolvex {

// Answers incoming messages on the session's behalf, through its messaging component. The methods
// check the session's state or the nicknames before they act. Two hooks set from outside take
// part, one making the web share's address and one hearing of busy replies; either may be left
// unset.
const QString Responder::NoWebServerText = QStringLiteral("i do not run a webserver at this time!");

Responder::Responder(Session& session, const Options& options)
    : m_session(session), m_options(options)
{
}

void Responder::answerProbe()
{
    // Who asks is not looked at; nothing is said while offline.
    if (m_session.online())
        m_session.messaging().SendJoin(m_session.away() ? 1 : 0);
}

bool Responder::acceptPrivateMessage(const QString& source, const QString& destination)
{
    if (!nicknamesMatchAsAddressee(destination, m_session.nickname()))
        return false;
    // The partner learns at once that nobody is reading, open window or not.
    if (m_session.away()) {
        const QString text = m_options.busyText();
        m_session.messaging().SendAway(source, text);
        // Told once the reply has been handed over. The hook may be unset, and calling an empty
        // std::function throws.
        if (m_busyReplySent)
            m_busyReplySent(source, text);
    }
    return true;
}

void Responder::setBusyReplySent(std::function<void(const QString&, const QString&)> told)
{
    m_busyReplySent = std::move(told);
}

bool Responder::addressedExactly(const QString& destination) const
{
    return nicknamesEqual(destination, m_session.nickname());
}

void Responder::applyAwayAnnouncement(const QString& source)
{
    // setAway leaves awayChosen as it was, so toggleAway still goes by the user's own last choice.
    if (nicknamesEqual(source, m_session.nickname()))
        m_session.setAway(true);
}

bool Responder::obeyKill(const QString& destination)
{
    if (m_killed || !addressedExactly(destination))
        return false;
    // Set before the quit, so that a kill handled while it is being sent would already be ignored.
    m_killed = true;
    m_session.messaging().SendQuit();
    return true;
}

Responder::WebRequest Responder::answerWebRequest(const QString& source, const QString& destination)
{
    if (!addressedExactly(destination))
        return WebRequest::NotForMe;
    Tncq& ncq = m_session.messaging();
    // Serving without an address maker is refused too, and the asker gets an error rather than
    // silence.
    if (!m_session.webServing() || !m_webAddress) {
        ncq.SendError(source, NoWebServerText);
        return WebRequest::Refused;
    }
    ncq.SendWebAddress(source, m_webAddress());
    return WebRequest::Answered;
}

void Responder::setWebAddress(std::function<QString()> makeAddress)
{
    m_webAddress = std::move(makeAddress);
}

} // namespace tolvex
