// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/QtTopLevelWindows.h"

#include <QList>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace tolvex::test {

/// The program's real top-level windows (the offscreen platform keeps each
/// window's opacity), with every opacity change written down in order.
class RecordingWindows final : public TopLevelWindows {
public:
    struct Change {
        /// The window's object name, or its title when it has none; empty for
        /// no window.
        QString window;
        int alpha;
        /// Whether the window was on the screen when it changed.
        bool shown = false;

        friend bool operator==(const Change&, const Change&) = default;
    };

    QWidget* findWindow(const QString& title) const override { return m_real.findWindow(title); }
    bool managed() const override { return m_real.managed(); }
    void setOpacity(QWidget* window, std::uint8_t alpha) override
    {
        QString name;
        if (window)
            name = window->objectName().isEmpty() ? window->windowTitle() : window->objectName();
        changes << Change{name, alpha, window && window->isVisible()};
        if (refuse)
            throw std::runtime_error("the window system refused the opacity");
        m_real.setOpacity(window, alpha);
    }

    /// The alphas applied to one window, in order.
    QList<int> alphasOf(const QString& window) const
    {
        QList<int> alphas;
        for (const Change& change : changes) {
            if (change.window == window)
                alphas << change.alpha;
        }
        return alphas;
    }

    /// Whether every change of the window's opacity came while it was shown.
    bool shownAtEveryChange(const QString& window) const
    {
        return std::all_of(changes.cbegin(), changes.cend(), [&](const Change& change) {
            return change.window != window || change.shown;
        });
    }

    QList<Change> changes;
    /// Makes every change fail as a window system that refuses would.
    bool refuse = false;

private:
    QtTopLevelWindows m_real;
};

} // namespace tolvex::test
