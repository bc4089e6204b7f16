// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystemStart.h"

#include "CommandLine.h"
#include "QtArguments.h"

#include "platform/desktop/WindowPlacement.h"
#include "platform/session/DisplayProbes.h"
#include "platform/session/WindowSystemChoice.h"

#include <cstdio>

namespace tolvex {

// Only the pointers are copied: the argument texts stay in the caller's array and must outlive
// this object.
WindowSystemStart::WindowSystemStart(int argc, char** argv)
    : m_argv(argv, argv + argc), m_argc(argc)
{
    // Ends the array with a null pointer, as main() receives it; m_argc does not count it.
    m_argv.push_back(nullptr);

    const QtArguments qtArguments = readQtArguments(argc, argv);
    if (!qtArguments.missingValue.isEmpty()) {
        std::fprintf(stderr, "tolvex: option '%s' needs a value\n",
                     qtArguments.missingValue.constData());
        std::fprintf(stderr, "Try 'tolvex --help' for more information.\n");
        m_failure = 2;
        return;
    }
    // The check gets the program name first, like a real command line. The other pointers lead
    // into qtArguments, which must live until the check is done.
    std::vector<char*> others{argv[0]};
    for (const QByteArray& other : qtArguments.others)
        others.push_back(const_cast<char*>(other.constData()));
    if (const auto refused = refuseOtherArguments(static_cast<int>(others.size()), others.data())) {
        m_failure = refused;
        return;
    }

    const WindowSystemPlan plan =
        planWindowSystem(SessionFacts::read(qtArguments.platform, qtArguments.display));
    const WindowSystemOutcome outcome = chooseWindowSystem(plan, problemReaching);
    if (!outcome.usable) {
        std::fprintf(stderr, "tolvex: cannot open a window: %s\n", qUtf8Printable(outcome.problem));
        m_failure = 1;
        return;
    }
    if (plan.userChose)
        return;
    // Given to Qt as an option, not through QT_QPA_PLATFORM: programs started
    // from this one (the browser) choose for themselves.
    m_platform = outcome.usable->platform;
    // Inserted right behind the program name: "tolvex -style fusion" grows from 3 arguments to 5.
    // The two texts belong to members, so this object has to outlive the QApplication that is
    // given argv().
    m_argv.insert(m_argv.begin() + 1, {m_platformOption.data(), m_platform.data()});
    m_argc += 2;
}

void WindowSystemStart::tellLimits()
{
    // This is a notice, not a failure: main() goes on with the start after it.
    if (!programPlacesWindows())
        std::fprintf(stderr, "tolvex: on Wayland the program cannot place its windows, so nothing "
                             "is docked at a screen edge; it can on X11 or XWayland\n");
}

} // namespace tolvex
