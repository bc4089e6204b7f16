// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalWindows.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace tolvex {

namespace {

// How long a box may take to reach the screen before it is left as it is.
constexpr int ShownWaitSteps = 100;
constexpr int ShownWaitStepMs = 20;

bool shownWindow(const QWidget* window)
{
    return window && window->isWindow() && window->isVisible() && !window->isMinimized() &&
           window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip;
}

bool staysOnTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// A modal window that should be back is looked at after 0.25 s and, while it
// is still not on the screen, asked for again after 0.5 s, 1 s, 2 s and 4 s.
constexpr int RestoreChecks = 4;
// Set on a window while its restoring is being looked after.
constexpr char RestoringProperty[] = "tolvexRestoring";
constexpr int FirstRestoreCheckMs = 250;

void checkRestored(const QPointer<QWidget>& window, int checksLeft, int waitMs)
{
    if (!window)
        return;
    const QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle || handle->isExposed()) {
        window->setProperty(RestoringProperty, QVariant());
        return;
    }
    if (checksLeft < RestoreChecks) {
        // Qt took the window for restored while the window manager was still
        // minimising it (it tells the state in more than one step), so the
        // request to show it went out before the window was hidden and did
        // nothing. Minimised and restored once more, it is asked for again.
        window->showMinimized();
        window->showNormal();
    }
    if (checksLeft == 0) {
        window->setProperty(RestoringProperty, QVariant());
        return;
    }
    QTimer::singleShot(waitMs, window.data(), [window, checksLeft, waitMs] {
        checkRestored(window, checksLeft - 1, waitMs * 2);
    });
}

void bringForwardStep(const QPointer<QWidget>& box, int stepsLeft)
{
    if (!box || !box->isVisible())
        return;
    const QWindow* window = box->windowHandle();
    if (window && window->isExposed()) {
        box->raise();
        box->activateWindow();
        return;
    }
    if (stepsLeft > 0)
        QTimer::singleShot(ShownWaitStepMs, box,
                           [box, stepsLeft] { bringForwardStep(box, stepsLeft - 1); });
}

} // namespace

void keepModalWindowShown(QWidget& window, const QEvent& event)
{
    if (event.type() != QEvent::WindowStateChange || !window.isModal() || !window.isMinimized())
        return;
    const QPointer<QWidget> guarded(&window);
    QTimer::singleShot(0, &window, [guarded] {
        if (!guarded || !guarded->isVisible() || !guarded->isMinimized())
            return;
        guarded->showNormal();
        // One look after the restoring at a time: asking again minimises the
        // window for a moment, which comes here again.
        if (guarded->property(RestoringProperty).toBool())
            return;
        guarded->setProperty(RestoringProperty, true);
        QTimer::singleShot(FirstRestoreCheckMs, guarded.data(), [guarded] {
            checkRestored(guarded, RestoreChecks, FirstRestoreCheckMs * 2);
        });
    });
}

QWidget* userWindow(QWidget* concerns)
{
    QWidget* active = QApplication::activeWindow();
    if (shownWindow(active) && staysOnTop(active))
        return active;
    // Window managers keep a box in the layer of the window that owns it: one
    // owned by an ordinary window stays below every window that stays on top,
    // however often it is raised.
    QWidget* onTop = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (shownWindow(window) && staysOnTop(window))
            onTop = window;
    }
    if (onTop)
        return onTop;
    if (shownWindow(active))
        return active;
    return concerns ? concerns->window() : nullptr;
}

void ownBoxBy(QWidget& box, QWidget* owner)
{
    if (owner == &box)
        owner = nullptr;
    bool othersOnTop = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &box && shownWindow(window) && staysOnTop(window))
            othersOnTop = true;
    }
    if (staysOnTop(&box) != othersOnTop) {
        const bool wasShown = box.isVisible();
        box.setWindowFlag(Qt::WindowStaysOnTopHint, othersOnTop);
        if (wasShown)
            box.show();
    }
    if (box.parentWidget() && box.parentWidget()->window() == owner)
        return; // Qt makes it transient for its parent's window
    box.winId();
    if (owner && box.windowHandle()) {
        owner->winId();
        box.windowHandle()->setTransientParent(owner->windowHandle());
    }
}

void bringForwardWhenShown(QWidget& box)
{
    const QPointer<QWidget> guarded(&box);
    QTimer::singleShot(0, &box, [guarded] { bringForwardStep(guarded, ShownWaitSteps); });
}

} // namespace tolvex
