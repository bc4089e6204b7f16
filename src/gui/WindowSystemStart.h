// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace tolvex {

/// The desktop program's start before QApplication exists: reads the command
/// line, chooses the window system and makes sure that it can be reached. Qt
/// itself would abort the process (status 134, a text about reinstalling) on a
/// display that is missing or refuses it; here that is one plain line and
/// status 1.
class WindowSystemStart {
public:
    /// Does all of it; the exit status, if the program cannot start, is then
    /// in failure(), its reason already on stderr.
    WindowSystemStart(int argc, char** argv);
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    /// 2 for a wrong command line, 1 when no window can be opened; nothing
    /// when the program can start.
    std::optional<int> failure() const { return m_failure; }

    /// The command line to give QApplication, which keeps and changes it: the
    /// program's own, with the platform chosen here when the user chose none.
    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

    /// Once QApplication runs: says on stderr, once, what the window system
    /// does not let the program do.
    static void tellLimits();

private:
    std::optional<int> m_failure;
    QByteArray m_platformOption = QByteArrayLiteral("-platform");
    QByteArray m_platform;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

} // namespace tolvex
