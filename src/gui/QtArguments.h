// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

namespace tolvex {

/// The command line as QApplication will take it: Qt's own options, read
/// before Qt starts so that a wrong command line is refused even where no
/// window can be opened.
struct QtArguments {
    /// -platform NAME.
    QByteArray platform;
    /// -display NAME (an X display).
    QByteArray display;
    /// The arguments Qt leaves for the program, in order.
    QList<QByteArray> others;
    /// An option of Qt's that came last, without the value it takes.
    QByteArray missingValue;
};

/// Reads Qt 6's options the way QApplication does: "-name" or "--name", an
/// option that takes a value with the next argument, and "-style=NAME",
/// "-stylesheet=FILE", "-qmljsdebugger=..." in one.
QtArguments readQtArguments(int argc, char** argv);

} // namespace tolvex
