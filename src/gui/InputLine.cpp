// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputLine.h"

#include "FormHost.h"
#include "TranscriptView.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/Session.h"
#include "messaging/BaseNcq.h"

#include <QLineEdit>
#include <QTimer>

namespace tolvex {

LineOutcomes::LineOutcomes(FormHost& app, QLineEdit& input, TranscriptView& transcript,
                           QWidget& window, const char* timerName, int haltMilliseconds,
                           Window handlers)
    : QObject(&window), m_app(app), m_input(input), m_transcript(transcript),
      m_handlers(std::move(handlers))
{
    m_floodTimer = new QTimer(&window);
    m_floodTimer->setObjectName(QString::fromLatin1(timerName));
    m_floodTimer->setInterval(haltMilliseconds);
    m_floodTimer->setSingleShot(true);
}

LineOutcomes::~LineOutcomes() = default;

void LineOutcomes::carryOut(const LineOutcome& outcome)
{
    using Action = LineOutcome::Action;
    switch (outcome.action) {
    case Action::Ignore:
        return;
    case Action::ClearTranscript:
        if (m_handlers.clearTranscript)
            m_handlers.clearTranscript();
        break;
    case Action::ChooseFont:
        if (m_handlers.chooseFont)
            m_handlers.chooseFont();
        break;
    case Action::SendMsgCommand:
        m_app.core().ncq1->SendRaw(outcome.rawText);
        m_transcript.appendLines(outcome.transcript);
        record(outcome);
        break;
    case Action::FloodStop:
        m_input.setEnabled(false);
        m_transcript.appendLines(outcome.transcript);
        // The peer list's menu would send the same line another way.
        m_app.session().floodHaltStarted();
        m_floodTimer->start();
        break;
    case Action::Unreachable:
        // Nothing went, so the line stays for the user to keep or change.
        m_transcript.appendLines(outcome.transcript);
        return;
    case Action::SendPrivate:
    case Action::SendPublic:
        // A private line shows before it goes out; a public one has no echo
        // here, it comes back with everybody else's copy.
        m_transcript.appendLines(outcome.transcript);
        record(outcome);
        if (m_handlers.send)
            m_handlers.send(outcome.line);
        break;
    }
    m_input.clear();
}

void LineOutcomes::record(const LineOutcome& outcome)
{
    if (m_handlers.conversation)
        m_app.core().history().entered(outcome, m_handlers.conversation());
}

void LineOutcomes::haltEnded()
{
    m_input.setEnabled(true);
    m_app.session().floodHaltEnded();
    m_floodTimer->stop();
}

} // namespace tolvex
