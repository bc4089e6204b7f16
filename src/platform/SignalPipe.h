// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace tolvex {

/// Turns Unix signals into a Qt signal on the event loop. The handler only
/// writes the signal's number into a socket pair (the one thing a handler may
/// safely do); the event loop reads it and emits received(). Signals that were
/// ignored when the program started are left ignored. One per process.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalPipe() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignals();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signals; ///< the signals this pipe handles
};

} // namespace tolvex
