// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorSeam.h"

#include "MessageBoxes.h"

#include <QString>

#include <exception>

namespace tolvex {

void ErrorSeam::run(const std::function<void()>& handler) const noexcept
{
    QString text;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred.");
    }
    // The box itself must not throw past this point either.
    try {
        m_boxes.errorBox(text);
    } catch (...) {
    }
}

} // namespace tolvex
