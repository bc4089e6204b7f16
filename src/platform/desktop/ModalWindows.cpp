// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalWindows.h"

#include <QApplication>
#include <QPointer>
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
