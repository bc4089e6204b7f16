// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationEvents.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace tolvex {

namespace {

/// The widget that a top-level window of the process shows, if any.
QWidget* widgetOf(const QWindow* window)
{
    const QList<QWidget*> widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        // A widget without a native window yet has a null handle, which cannot match because the
        // caller passes a real window.
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

} // namespace

TApplicationEvents::TApplicationEvents(QObject* owner, std::function<Owner(const QWidget*)> ownerOf)
    : QObject(owner), m_ownerOf(std::move(ownerOf))
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &TApplicationEvents::focusWindowChanged);
}

void TApplicationEvents::focusWindowChanged(QWindow* window)
{
    bool active = false;
    // A null window means that no window of this process has the focus, so active stays false.
    if (window) {
        const QWidget* widget = widgetOf(window);
        const Owner owner = widget ? m_ownerOf(widget) : Owner::Nobody;
        if (owner == Owner::Nobody)
            return;
        active = owner == Owner::ThisCopy;
    }
    if (active == m_active)
        return;
    // Set before the handler is queued: active() tells the new state at once, while the handler
    // runs later.
    m_active = active;
    QMetaObject::invokeMethod(
        this,
        [this, active] {
            // Chosen by the captured value, not m_active, so two quick changes still call one
            // handler each, in order.
            const auto& handler = active ? OnActivate : OnDeactivate;
            if (handler)
                handler();
        },
        Qt::QueuedConnection);
}

} // namespace tolvex
