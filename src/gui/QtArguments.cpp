// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvex {

namespace {

// QGuiApplication's, QApplication's, QCoreApplication's and the X11
// platform's options, as Qt 6.4 takes them out of argv.
constexpr std::array<std::string_view, 17> OptionsWithValue{"platform",        "platformpluginpath",
                                                            "platformtheme",   "plugin",
                                                            "qwindowgeometry", "geometry",
                                                            "qwindowtitle",    "title",
                                                            "qwindowicon",     "icon",
                                                            "session",         "style",
                                                            "stylesheet",      "qmljsdebugger",
                                                            "display",         "name",
                                                            "visual"};
constexpr std::array<std::string_view, 7> Flags{"reverse", "testability", "widgetcount", "qdevel",
                                                "qdebug",  "nograb",      "dograb"};
// The "=" is part of each prefix, so "-style=x" matches here and takes no further argument, while
// a bare "-style" is found in OptionsWithValue and takes the next one.
constexpr std::array<std::string_view, 3> OptionsWithValueAttached{
    "style=", "stylesheet=", "qmljsdebugger="};

bool oneOf(std::string_view name, const auto& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool attachedValue(std::string_view name)
{
    return std::any_of(OptionsWithValueAttached.begin(), OptionsWithValueAttached.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

} // namespace

QtArguments readQtArguments(int argc, char** argv)
{
    QtArguments arguments;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        std::string_view name;
        // Two dashes are tested first, since "--name" also starts with "-" and would otherwise
        // keep one dash in its name.
        if (argument.starts_with("--"))
            name = argument.substr(2);
        else if (argument.starts_with("-"))
            name = argument.substr(1);
        // The name is empty for a plain word, "-" and "--". All three go to the others, and
        // options after a "--" are still read.
        if (name.empty() ||
            (!oneOf(name, OptionsWithValue) && !oneOf(name, Flags) && !attachedValue(name))) {
            arguments.others.append(QByteArray(argv[i]));
            continue;
        }
        // Flags and options with an attached value end here: they are known, so they are not among
        // the others, and nothing of them is kept.
        if (!oneOf(name, OptionsWithValue))
            continue;
        // Kept with its dashes, as typed; missingValue stays empty when no value is missing.
        if (i + 1 == argc) {
            arguments.missingValue = QByteArray(argv[i]);
            break;
        }
        // Steps past the value whatever it looks like: in "-title -reverse", "-reverse" is the
        // title and not a flag.
        const QByteArray value(argv[++i]);
        // Values of other options are dropped; of a repeated option, the last value stays.
        if (name == "platform")
            arguments.platform = value;
        else if (name == "display")
            arguments.display = value;
    }
    return arguments;
}

} // namespace tolvex
