// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace tolvex {

namespace {

// Carries Unix signals to the Qt event loop through a socket pair. The handler writes the signal
// number to one end, whose descriptor it finds in this global because a handler gets no object
// pointer; a notifier on the other end wakes readSignals(), which emits it.
volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void writeSignalNumber(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        throw std::runtime_error("cannot create the socket pair for signals");
    // Set before the handlers are installed, so that a signal arriving at once finds a valid
    // descriptor.
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::readSignals);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers) {
        // A signal that was ignored when the program started stays ignored:
        // whoever started it asked for that (nohup, a script's background job).
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
        m_signals << signalNumber;
    }
}

SignalPipe::~SignalPipe()
{
    // The handlers go first: none may run once the descriptors are closed.
    for (int signalNumber : m_signals)
        ::signal(signalNumber, SIG_DFL);
    g_writeFd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SignalPipe::readSignals()
{
    unsigned char byte = 0;
    // Drains all waiting bytes; the socket is non-blocking, so read() fails instead of hanging
    // when it is empty.
    while (::read(m_fds[1], &byte, 1) == 1)
        Q_EMIT received(byte);
}

} // namespace tolvex
