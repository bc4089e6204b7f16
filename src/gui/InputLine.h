// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LineRules.h"
#include "history/HistoryLine.h"

#include <QObject>

#include <functional>

class QLineEdit;
class QTimer;

namespace tolvex {

class FormHost;
class TranscriptView;

/// What Enter in an input line does beyond its rules, the same in a
/// conversation window and on the board: each outcome carried out in its
/// order, and the flood halt with its timer. The window says what its own
/// outcomes mean (the line sent privately or publicly, the transcript cleared,
/// the font chosen).
class LineOutcomes : public QObject {
    Q_OBJECT
public:
    /// What the window does with the outcomes that are its own.
    struct Window {
        /// An ordinary line, as the rules give it.
        std::function<void(const QString& line)> send;
        std::function<void()> clearTranscript;
        std::function<void()> chooseFont;
        /// The conversation the transcript shows, for the history.
        std::function<history::Conversation()> conversation;
    };

    /// The flood timer is made here, a child of `window`, named and one-shot;
    /// its running out calls `haltEnded` through the window's handler.
    LineOutcomes(FormHost& app, QLineEdit& input, TranscriptView& transcript, QWidget& window,
                 const char* timerName, int haltMilliseconds, Window handlers);
    ~LineOutcomes() override;

    QTimer* floodTimer() const { return m_floodTimer; }

    /// Carries out what the rules decided for the entered line, then empties
    /// the input line (an empty line does nothing at all).
    void carryOut(const LineOutcome& outcome);

    /// The flood timer ran out: the input line takes lines again.
    void haltEnded();

private:
    /// Hands what the outcome wrote into the transcript to the history.
    void record(const LineOutcome& outcome);

    FormHost& m_app;
    QLineEdit& m_input;
    TranscriptView& m_transcript;
    QTimer* m_floodTimer = nullptr;
    Window m_handlers;
};

/// An input line's rules and their outcomes, with the recent lines the flood
/// test keeps.
template <typename Rules> class InputLine {
public:
    InputLine(FormHost& app, QLineEdit& input, TranscriptView& transcript, QWidget& window,
              const char* timerName, int haltMilliseconds, LineOutcomes::Window handlers)
        : m_outcomes(app, input, transcript, window, timerName, haltMilliseconds,
                     std::move(handlers))
    {
    }

    /// The line entered, under the user's nickname at this moment; what else
    /// the rules ask for follows.
    template <typename... More>
    void enter(const QString& line, const QString& ownNick, const More&... more)
    {
        m_outcomes.carryOut(m_rules.enter(line, ownNick, more...));
    }

    void haltEnded() { m_outcomes.haltEnded(); }
    QTimer* floodTimer() const { return m_outcomes.floodTimer(); }
    const auto& recent() const { return m_rules.recent(); }

private:
    Rules m_rules;
    LineOutcomes m_outcomes;
};

} // namespace tolvex
