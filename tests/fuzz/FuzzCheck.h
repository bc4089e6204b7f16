// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares: a property that does not hold is a finding as
// much as a crash is. FUZZ_CHECK says which property failed and aborts, so that
// libFuzzer keeps the input that broke it.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace tolvex::fuzz {

[[noreturn]] inline void propertyFailed(const char* property, const char* file, int line,
                                        const QString& detail)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

/// A text for a failure report, every character visible.
inline QString shown(const QString& text)
{
    QString result;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            result += c;
        else
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return u'"' + result + u'"';
}

inline QString shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace tolvex::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void()                                                                          \
                 : ::tolvex::fuzz::propertyFailed(#condition, __FILE__, __LINE__, QString()))

/// Like FUZZ_CHECK, with a text that tells what was compared.
#define FUZZ_CHECK_SAYING(condition, detail)                                                       \
    ((condition) ? void()                                                                          \
                 : ::tolvex::fuzz::propertyFailed(#condition, __FILE__, __LINE__, (detail)))
