// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformWindowOpacity.h"

#include <QGuiApplication>
#include <QString>
#include <QWindow>

#include <cstdio>

namespace tolvex {

namespace {

// Qt's own words when a plugin leaves opacity alone (QPlatformWindow::setOpacity).
const QLatin1String Refusal("does not support setting window opacity");

bool g_refused = false;
QtMessageHandler g_previousHandler = nullptr;

void listenForRefusal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(Refusal)) {
        g_refused = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool tryOnce()
{
    QWindow window;
    window.create();
    g_refused = false;
    g_previousHandler = qInstallMessageHandler(listenForRefusal);
    window.setOpacity(0.5);
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    return !g_refused;
}

} // namespace

bool platformSetsWindowOpacity()
{
    if (!qGuiApp)
        return false;
    // The platform does not change while the program runs.
    static const bool sets = tryOnce();
    return sets;
}

} // namespace tolvex
