// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "settings/VersionInfo.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvex {

namespace {

// Answers or refuses command-line arguments, with an exit status as the result, or nothing when
// the program should go on. Help and version go through writeOut(), which turns a failed write
// into status 1. The refusal expects an argv from which Qt's options are already gone, so the
// information options have to be looked for first.
QString helpText(const QString& settingsFile)
{
    return QStringLiteral(R"(Usage: tolvex [OPTION]...

Tolvex is a chat and presence messenger for one local network, with no server
and no accounts. It announces its user to every computer on the network by UDP
broadcast on port 16667 and lists everyone it hears.

Options:
  -h, --help     show this help and exit
  --version      show the version and exit
Qt's own options are accepted too, such as -platform NAME, -style NAME or
-display DISPLAY.

Every user of this computer shares the settings file %1.
When peers do not see each other, run 'tolvex-cli doctor'.

Messages are scrambled, not encrypted, and nicknames are not checked: use
Tolvex only on a network you trust.
)")
        .arg(settingsFile);
}

int writeOut(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The flush is part of the test because stdout may be buffered: a full disk can show up only
    // when the bytes really leave.
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                     stdout) == static_cast<std::size_t>(bytes.size()) &&
                         std::fflush(stdout) == 0;
    if (written)
        return 0;
    std::fprintf(stderr, "tolvex: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

std::optional<int> answerInformationOptions(int argc, char** argv, const QString& settingsFile)
{
    // Starts after the program's name. The first match decides, so "--version --help" prints the
    // version only, and arguments that match neither are passed over.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h")
            return writeOut(helpText(settingsFile));
        if (argument == "--version")
            return writeOut(QStringLiteral("tolvex %1\n").arg(versionNumber()));
    }
    return std::nullopt;
}

std::optional<int> refuseOtherArguments(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    // Only the first leftover is named, however many there are.
    const char* argument = argv[1];
    if (argument[0] == '-')
        std::fprintf(stderr, "tolvex: unknown option '%s'\n", argument);
    else
        std::fprintf(stderr, "tolvex: unexpected argument '%s'\n", argument);
    std::fprintf(stderr, "Try 'tolvex --help' for more information.\n");
    return 2;
}

} // namespace tolvex
