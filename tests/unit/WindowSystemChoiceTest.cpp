// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the desktop program before Qt: which of Qt's options it takes
// from the command line, which window system it tries for which session, what
// it says when none can be reached, and the real probes against displays that
// are not there.
#include "platform/session/WindowSystemChoice.h"
#include "gui/QtArguments.h"
#include "platform/session/DisplayProbes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tolvex;

namespace {

// --- Qt's options --------------------------------------------------------------

struct ArgumentsCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    const char* platform;
    const char* display;
    std::vector<const char*> others;
    const char* missingValue;
};

class QtOptions : public ::testing::TestWithParam<ArgumentsCase> {};

std::string argumentsCaseName(const ::testing::TestParamInfo<ArgumentsCase>& info)
{
    return info.param.name;
}

QList<QByteArray> byteArrays(const std::vector<const char*>& texts)
{
    QList<QByteArray> list;
    for (const char* text : texts)
        list.append(QByteArray(text));
    return list;
}

} // namespace

TEST_P(QtOptions, AreTakenAsQtTakesThemAndTheRestIsLeft)
{
    std::vector<QByteArray> storage{"tolvex"};
    for (const char* argument : GetParam().arguments)
        storage.emplace_back(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const QtArguments read = readQtArguments(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(read.platform, QByteArray(GetParam().platform));
    EXPECT_EQ(read.display, QByteArray(GetParam().display));
    EXPECT_EQ(read.others, byteArrays(GetParam().others));
    EXPECT_EQ(read.missingValue, QByteArray(GetParam().missingValue));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, QtOptions,
    ::testing::Values(
        ArgumentsCase{"Nothing", {}, "", "", {}, ""},
        ArgumentsCase{
            "PlatformAndDisplay", {"-platform", "xcb", "-display", ":3"}, "xcb", ":3", {}, ""},
        ArgumentsCase{"TwoDashesAsWell",
                      {"--platform", "wayland", "--display", ":1"},
                      "wayland",
                      ":1",
                      {},
                      ""},
        ArgumentsCase{
            "ValuesThatLookLikeOptions", {"-title", "--bogus", "-style", "-x"}, "", "", {}, ""},
        ArgumentsCase{
            "StyleInOne", {"-style=Fusion", "-stylesheet=a.qss", "-reverse"}, "", "", {}, ""},
        ArgumentsCase{"EveryFlag",
                      {"-reverse", "-testability", "-widgetcount", "-qdevel", "-qdebug", "-nograb",
                       "-dograb"},
                      "",
                      "",
                      {},
                      ""},
        ArgumentsCase{"X11Options",
                      {"-name", "n", "-visual", "33", "-geometry", "10x10", "-icon", "i"},
                      "",
                      "",
                      {},
                      ""},
        ArgumentsCase{"OthersKeptInOrder",
                      {"--bogus", "-platform", "offscreen", "stray", "-"},
                      "offscreen",
                      "",
                      {"--bogus", "stray", "-"},
                      ""},
        ArgumentsCase{"NotAnOptionOfQts",
                      {"-platforms", "x", "---platform", "y"},
                      "",
                      "",
                      {"-platforms", "x", "---platform", "y"},
                      ""},
        ArgumentsCase{"ValueMissing", {"-reverse", "-style"}, "", "", {}, "-style"},
        ArgumentsCase{
            "LastPlatformWins", {"-platform", "xcb", "-platform", "vnc"}, "vnc", "", {}, ""}),
    argumentsCaseName);

// --- the plan ------------------------------------------------------------------

namespace {

struct PlanCase {
    const char* name;
    SessionFacts facts;
    std::vector<DisplayCandidate> candidates;
    bool userChose;
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

std::string planCaseName(const ::testing::TestParamInfo<PlanCase>& info)
{
    return info.param.name;
}

const DisplayCandidate X11Unset{WindowSystem::X11, "xcb", ""};

} // namespace

TEST_P(Plan, TriesTheUsersChoiceElseX11BeforeWayland)
{
    const WindowSystemPlan plan = planWindowSystem(GetParam().facts);
    EXPECT_EQ(plan.candidates,
              QList<DisplayCandidate>(GetParam().candidates.begin(), GetParam().candidates.end()));
    EXPECT_EQ(plan.userChose, GetParam().userChose);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Plan,
    ::testing::Values(
        PlanCase{"NoSessionAtAll", {}, {X11Unset}, false},
        PlanCase{"X11", {"", ":0", "", false}, {{WindowSystem::X11, "xcb", ":0"}}, false},
        // XWayland: placed as the program places it.
        PlanCase{
            "WaylandWithXWayland",
            {"", ":1", "wayland-0", false},
            {{WindowSystem::X11, "xcb", ":1"}, {WindowSystem::Wayland, "wayland", "wayland-0"}},
            false},
        PlanCase{"WaylandAlone",
                 {"", "", "wayland-1", false},
                 {X11Unset, {WindowSystem::Wayland, "wayland", "wayland-1"}},
                 false},
        PlanCase{"WaylandSocketHandedOver",
                 {"", "", "", true},
                 {X11Unset, {WindowSystem::Wayland, "wayland", "", true}},
                 false},
        PlanCase{"ChosenWayland",
                 {"wayland", ":1", "wayland-0", false},
                 {{WindowSystem::Wayland, "wayland", "wayland-0"}},
                 true},
        PlanCase{"ChosenX11WithoutDisplay", {"xcb", "", "wayland-0", false}, {X11Unset}, true},
        PlanCase{
            "ChosenListInItsOrder",
            {"wayland-egl;xcb:o=1", ":2", "w", false},
            {{WindowSystem::Wayland, "wayland-egl", "w"}, {WindowSystem::X11, "xcb:o=1", ":2"}},
            true},
        PlanCase{"ChosenOffscreen",
                 {"offscreen", "", "", false},
                 {{WindowSystem::Other, "offscreen", ""}},
                 true},
        PlanCase{"ChosenWithOptions",
                 {"vnc:size=800x600", "", "", false},
                 {{WindowSystem::Other, "vnc:size=800x600", ""}},
                 true},
        PlanCase{"BlankChoiceIsNoChoice",
                 {"  ", ":0", "", false},
                 {{WindowSystem::X11, "xcb", ":0"}},
                 false}),
    planCaseName);

// --- the choice ----------------------------------------------------------------

namespace {

/// Answers for each display name; a name not listed is reachable.
struct FakeProbe {
    std::map<QByteArray, QString> problems;
    mutable QList<DisplayCandidate> asked;

    std::optional<QString> operator()(const DisplayCandidate& candidate) const
    {
        asked.append(candidate);
        const auto problem = problems.find(candidate.platform + "@" + candidate.display);
        if (problem == problems.end())
            return std::nullopt;
        return problem->second;
    }
};

struct ChoiceCase {
    const char* name;
    SessionFacts facts;
    std::map<QByteArray, QString> problems; // "platform@display" -> problem
    const char* chosenPlatform;             // empty: none usable
    const char* problem;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

std::string choiceCaseName(const ::testing::TestParamInfo<ChoiceCase>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(Choice, TakesTheFirstReachableElseSaysWhyNoneIs)
{
    FakeProbe probe{GetParam().problems, {}};
    const WindowSystemOutcome outcome =
        chooseWindowSystem(planWindowSystem(GetParam().facts), std::cref(probe));
    if (*GetParam().chosenPlatform) {
        ASSERT_TRUE(outcome.usable);
        EXPECT_EQ(outcome.usable->platform, QByteArray(GetParam().chosenPlatform));
        EXPECT_TRUE(outcome.problem.isEmpty());
    } else {
        EXPECT_FALSE(outcome.usable);
        EXPECT_EQ(outcome.problem.toStdString(), GetParam().problem);
    }
    // An X11 platform without a display is never probed.
    for (const DisplayCandidate& asked : probe.asked)
        EXPECT_FALSE(asked.system == WindowSystem::X11 && asked.display.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Choice,
    ::testing::Values(
        ChoiceCase{"NoDisplay", {}, {}, "", "no display (DISPLAY is not set)"},
        ChoiceCase{"X11Reachable", {"", ":0", "", false}, {}, "xcb", ""},
        ChoiceCase{"X11Refuses",
                   {"", ":99", "", false},
                   {{"xcb@:99", "cannot connect to display :99"}},
                   "",
                   "cannot connect to display :99"},
        ChoiceCase{"XWaylandBeforeWayland", {"", ":1", "wayland-0", false}, {}, "xcb", ""},
        ChoiceCase{"WaylandWhenXWaylandRefuses",
                   {"", ":1", "wayland-0", false},
                   {{"xcb@:1", "cannot connect to display :1"}},
                   "wayland",
                   ""},
        ChoiceCase{"WaylandAlone", {"", "", "wayland-0", false}, {}, "wayland", ""},
        ChoiceCase{"WaylandRefusesToo",
                   {"", "", "bogus", false},
                   {{"wayland@bogus", "cannot connect to Wayland display bogus"}},
                   "",
                   "no display (DISPLAY is not set) and cannot connect to Wayland display bogus"},
        ChoiceCase{"ChosenPlatformOnlyTried",
                   {"wayland", ":0", "bogus", false},
                   {{"wayland@bogus", "cannot connect to Wayland display bogus"}},
                   "",
                   "cannot connect to Wayland display bogus"},
        ChoiceCase{"ChosenOtherLeftToQt", {"offscreen", "", "", false}, {}, "offscreen", ""},
        ChoiceCase{"SameReasonSaidOnce",
                   {"xcb;xcb", ":5", "", false},
                   {{"xcb@:5", "cannot connect to display :5"}},
                   "",
                   "cannot connect to display :5"}),
    choiceCaseName);

// --- the real probes ---------------------------------------------------------------

namespace {

/// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
public:
    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        if (m_saved.count(name) == 0)
            m_saved[name] = qEnvironmentVariableIsSet(name)
                                ? std::optional<QByteArray>(qgetenv(name))
                                : std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

/// An X display number no server listens on here.
QByteArray unusedXDisplay()
{
    for (int number = 4711;; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return ":" + QByteArray::number(number);
    }
}

} // namespace

TEST(DisplayProbes, AnXDisplayWithoutServerIsNamedInTheReason)
{
    const QByteArray display = unusedXDisplay();
    EXPECT_EQ(x11DisplayProblem(display),
              QStringLiteral("cannot connect to display %1").arg(QString::fromLatin1(display)));
    EXPECT_EQ(problemReaching({WindowSystem::X11, "xcb", display}),
              QStringLiteral("cannot connect to display %1").arg(QString::fromLatin1(display)));
}

TEST(DisplayProbes, AWaylandSocketIsLookedForInTheRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    environment.unset("WAYLAND_SOCKET");

    environment.set("WAYLAND_DISPLAY", "nobody-here");
    EXPECT_EQ(waylandDisplayProblem("nobody-here"),
              QStringLiteral("cannot connect to Wayland display nobody-here"));

    // Whatever listens there is taken for the compositor; Qt finds out the rest.
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("wayland-test"))));
    environment.set("WAYLAND_DISPLAY", "wayland-test");
    EXPECT_EQ(waylandDisplayProblem("wayland-test"), std::nullopt);

    // An absolute path names the socket itself.
    environment.set("WAYLAND_DISPLAY", QFile::encodeName(compositor.fullServerName()));
    environment.unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(waylandDisplayProblem("x"), std::nullopt);
}

TEST(DisplayProbes, PlatformPluginsAreFoundByTheirKeys)
{
    // The tests themselves run on "offscreen", so it is installed.
    EXPECT_TRUE(platformPluginInstalled("offscreen"));
    EXPECT_TRUE(platformPluginInstalled("OFFSCREEN:options=ignored"));
    EXPECT_FALSE(platformPluginInstalled("no-such-platform"));
    EXPECT_EQ(
        problemReaching({WindowSystem::Wayland, "no-such-wayland", "wayland-0"}),
        QStringLiteral("Qt's platform plugin \"no-such-wayland\" is not installed (Debian package "
                       "qt6-wayland)"));
    // Other platforms are Qt's business.
    EXPECT_EQ(problemReaching({WindowSystem::Other, "no-such-platform", ""}), std::nullopt);
}
