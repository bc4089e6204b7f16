// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file's rules that IniDocument reads by and IniFile promises to
// its users: how much of a file is read whole, and how a value reads as an
// integer. They stand here, below both, so that the document needs nothing of
// IniFile.

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace tolvex {

namespace settings_detail {

/// The largest settings file that is read and written whole (IniFile::MaxFileSize).
inline constexpr qint64 MaxFileSize = 1024 * 1024;

} // namespace settings_detail

/// Reads a value as an integer the way a boolean setting is read: an optional
/// "+" or "-", then decimal digits, or hexadecimal digits after "0x", "0X" or
/// "$"; blanks and tabs around it are ignored. Decimal values must lie within
/// 32-bit signed integers, hexadecimal ones within 32 bits (0xFFFFFFFF is -1).
/// Anything else (an empty text, "1.0", "true", an overflow) is no integer.
std::optional<qint32> readIntegerValue(QStringView text);

} // namespace tolvex
