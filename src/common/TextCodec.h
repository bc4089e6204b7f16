// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one rule for text that arrives as bytes (a datagram, a value
// of the settings file) and for text it writes.

#include <QByteArray>
#include <QString>

namespace tolvex {

/// Outgoing texts are UTF-8.
QByteArray encodeText(const QString& text);

/// Incoming bytes are UTF-8 when they are valid UTF-8, otherwise Windows-1252,
/// so that older peers that write in the ANSI code page still read right. A
/// leading byte order mark stays a character: the text is the bytes.
QString decodeText(const QByteArray& bytes);

/// Lowers the letters A to Z and nothing else.
QString asciiLower(const QString& text);

} // namespace tolvex
