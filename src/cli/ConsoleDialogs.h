// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBoxes.h"

#include <cstdio>

namespace tolvex::cli {

/// Boxes for a program without windows: a box becomes one line on a stream
/// (normally stderr).
class ConsoleDialogs final : public MessageBoxes {
public:
    explicit ConsoleDialogs(std::FILE* stream = stderr) : m_stream(stream) {}

    /// While quiet, boxes are not written. The command line reports some
    /// conditions (the port held by another copy) in its own words.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    void messageBox(QObject* owner, const QString& text, const QString& caption) override;
    void errorBox(const QString& text) override;

    /// A box as its line: "tolvex-cli: caption: text", line breaks as blanks.
    static QByteArray lineOf(const QString& caption, const QString& text);

private:
    void write(const QByteArray& line);

    std::FILE* m_stream;
    bool m_quiet = false;
};

} // namespace tolvex::cli
