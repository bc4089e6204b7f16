// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the conversation and board tests do as users and see as users: the
// datagrams on the subnet, the lines of a transcript, the windows a user has,
// double clicks, activation and timers that run out.

#include "EventLoop.h"
#include "TestUser.h"

#include "LoopbackHub.h"
#include "gui/FrmChat.h"
#include "gui/FrmMain.h"
#include "gui/PeerListView.h"
#include "messaging/WireFormat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tolvex::test {

/// Every datagram on the subnet so far, as clear text.
inline QStringList clearTexts(const LoopbackHub& hub)
{
    QStringList texts;
    for (const QByteArray& datagram : hub.traffic())
        texts << wire::fromDatagram(datagram);
    return texts;
}

/// The lines a transcript shows.
inline QStringList transcript(const QPlainTextEdit* view)
{
    const QString text = view->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

inline QStringList transcript(const TFrmChat* window)
{
    return transcript(window->txtinc);
}

/// The conversation windows of a user as "partner:shown", in list order.
inline QStringList windows(TestUser& user)
{
    QStringList result;
    for (const TFrmChat* window : std::as_const(user.main().ChatWindows()))
        result << window->PeerNick + (window->isVisible() ? ":shown" : ":hidden");
    return result;
}

/// A private message from anyone, as if a copy outside the test had sent it.
inline void injectMessage(LoopbackHub& hub, const QString& from, const QString& to,
                          const QString& text)
{
    hub.inject(wire::toDatagram(wire::privateMessageText(from, to, text)));
    settle(hub);
}

/// Double-clicks an entry of a list, which selects it first, as a user does.
inline void doubleClickEntry(QAbstractItemView* list, const QString& text)
{
    QAbstractItemModel* model = list->model();
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->scrollTo(found.first());
    const QPoint at = list->visualRect(found.first()).center();
    // The first click of a double click selects; the test tool sends only the
    // second one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

/// Double-clicks the list's blank space with nothing selected.
inline void doubleClickBlank(QAbstractItemView* list)
{
    list->clearSelection();
    const QPoint at(list->viewport()->width() - 2, list->viewport()->height() - 2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

/// Makes a window the active one, as a click on it would.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return waitUntil([window] { return QApplication::activeWindow() == window; });
}

/// Lets a running timer run out now instead of after its interval; the
/// interval stays what it was for the next start.
inline bool runOut(QTimer* timer)
{
    if (!timer->isActive())
        return false;
    const int interval = timer->interval();
    timer->start(0);
    const bool ranOut = waitUntil([timer] { return !timer->isActive(); });
    timer->setInterval(interval);
    return ranOut;
}

} // namespace tolvex::test
