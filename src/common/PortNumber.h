// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The web share's port as the user gives it (the options dialog's box, the
// settings file, tolvex-cli's --port), read by one rule for every caller.

#include <QString>

#include <optional>

namespace tolvex {

/// The port number a text gives: decimal digits only, from 1 to 65535.
/// Blanks (around or inside), signs, 0 and larger numbers give nothing: a
/// port that was refused never turns into another one silently.
std::optional<quint16> parsePortNumber(const QString& text);

/// Why a text is no port number, in one wording for every caller:
///     "eighty" is not a port number (a whole number from 1 to 65535, such as 8080)
/// `shownText` is the text as the caller quotes what the user gave.
QString notAPortNumberText(const QString& shownText);

} // namespace tolvex
