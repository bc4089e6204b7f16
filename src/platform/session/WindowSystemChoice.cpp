// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystemChoice.h"

#include <QStringList>

namespace tolvex {

namespace {

// An unset variable and an empty one both come back empty, and the code below treats them alike.
QByteArray environment(const char* name)
{
    return qgetenv(name);
}

/// A platform as Qt names it, with its options after ":".
DisplayCandidate candidateFor(const QByteArray& platform, const SessionFacts& facts)
{
    const QByteArray plugin = platform.split(':').constFirst().trimmed();
    // X11 has the one name, while Wayland is matched by its beginning, so that "wayland-egl"
    // counts too. The full text with its options stays in the candidate.
    if (plugin == "xcb")
        return {WindowSystem::X11, platform, facts.xDisplay};
    if (plugin.startsWith("wayland"))
        return {WindowSystem::Wayland, platform, facts.waylandDisplay, facts.waylandSocket};
    return {WindowSystem::Other, platform, {}};
}

} // namespace

SessionFacts SessionFacts::read(const QByteArray& platformOption, const QByteArray& displayOption)
{
    SessionFacts facts;
    // As Qt reads them: the option before the variable.
    facts.chosenPlatform =
        platformOption.isEmpty() ? environment("QT_QPA_PLATFORM") : platformOption;
    facts.xDisplay = displayOption.isEmpty() ? environment("DISPLAY") : displayOption;
    facts.waylandDisplay = environment("WAYLAND_DISPLAY");
    facts.waylandSocket = !environment("WAYLAND_SOCKET").isEmpty();
    return facts;
}

WindowSystemPlan planWindowSystem(const SessionFacts& facts)
{
    WindowSystemPlan plan;
    if (!facts.chosenPlatform.trimmed().isEmpty()) {
        // Set even when the list holds nothing usable: ";" yields no candidates, and
        // chooseWindowSystem() then reports that no window system was named.
        plan.userChose = true;
        for (const QByteArray& platform : facts.chosenPlatform.split(';')) {
            if (!platform.trimmed().isEmpty())
                plan.candidates.append(candidateFor(platform.trimmed(), facts));
        }
        return plan;
    }
    // X11 is planned even without a display name, so that chooseWindowSystem() can give the
    // missing DISPLAY as a reason.
    plan.candidates.append(candidateFor("xcb", facts));
    if (!facts.waylandDisplay.isEmpty() || facts.waylandSocket)
        plan.candidates.append(candidateFor("wayland", facts));
    return plan;
}

WindowSystemOutcome chooseWindowSystem(const WindowSystemPlan& plan, const DisplayProbe& probe)
{
    QStringList problems;
    for (const DisplayCandidate& candidate : plan.candidates) {
        std::optional<QString> problem;
        if (candidate.system == WindowSystem::X11 && candidate.display.isEmpty())
            problem = QStringLiteral("no display (DISPLAY is not set)");
        else
            problem = probe(candidate);
        // The first candidate without a problem ends the search; later ones are not probed, and
        // problems of earlier ones are dropped.
        if (!problem)
            return {candidate, {}};
        // Candidates can fail for the same reason, as "xcb" twice without a display does; it is
        // then told once.
        if (!problems.contains(*problem))
            problems.append(*problem);
    }
    if (problems.isEmpty())
        problems.append(QStringLiteral("no window system was named"));
    // With two failures the line reads, for example, "no display (DISPLAY is not set) and cannot
    // connect to Wayland display wayland-0".
    return {std::nullopt, problems.join(QStringLiteral(" and "))};
}

} // namespace tolvex
