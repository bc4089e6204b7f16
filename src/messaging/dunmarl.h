// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace tolvex {

/// The scrambling applied to every datagram. Byte i (counted from 1) of a text
/// of L bytes becomes (~byte) ^ (i mod 256) ^ (L mod 256). It has no key and is
/// its own inverse, so the same call scrambles and unscrambles.
QByteArray Scramble(const QByteArray& text);

/// The computer's name as the system reports it: cut at the first "." and to
/// 15 characters, empty when it cannot be had.
QString GetLocalComputerName();

} // namespace tolvex
