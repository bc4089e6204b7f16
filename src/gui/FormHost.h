// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ApplicationEvents.h"
#include "history/HistoryLine.h"
#include "platform/ErrorSeam.h"
#include "platform/Platform.h"

#include <optional>

class QWidget;

namespace tolvex {

namespace history {
class HistorySettings;
}

class Core;
class Options;
class PeerListView;
class Session;
class SharedResources;
class TTrayIcon;
class Tlumtrans;

/// The application object as the forms see it: the copy's core and options,
/// the desktop's services every window uses, and the few things one window
/// asks of another. A form is handed this and includes no other form's
/// header; TolvexApp makes the forms and answers for them.
class FormHost {
public:
    virtual const Platform& platform() const = 0;
    /// What the copy decides and keeps: the messaging component, the peer
    /// directory, the session, the conversations, the web share.
    virtual Core& core() const = 0;
    virtual Session& session() const = 0;
    /// What the user decided in the options dialog.
    virtual Options& options() const = 0;
    /// The user's own history settings; none when the copy keeps no history
    /// at all (no history file).
    virtual history::HistorySettings* historySettings() const = 0;

    /// Where handlers run from the event loop meet errors they do not handle.
    virtual const ErrorSeam& errors() const = 0;
    template <typename Handler> auto guard(Handler handler) const
    {
        return errors().guard(std::move(handler));
    }

    /// The icon in the desktop's notification area.
    virtual TTrayIcon& TrayIcon1() const = 0;
    /// Fades the windows of the program.
    virtual Tlumtrans& lumtrans() const = 0;
    /// The dialogs, pictures, menus and player commands the windows share.
    virtual SharedResources& shared() const = 0;
    /// The main window, as the owner of boxes and to hide it.
    virtual QWidget& mainWindow() const = 0;
    /// The main window's peer list, whose items the shared menus act on.
    virtual PeerListView& peerList() const = 0;

    /// The main window's menu items that other menus mirror: a click on the
    /// mirror clicks the item, so that one handler holds the logic.
    enum class MainMenuItem { Online, Away, Exit };
    virtual void clickMainMenu(MainMenuItem item) = 0;

    /// Shows the options dialog modally.
    virtual void showOptions() = 0;
    /// Shows the public board, or hides it.
    virtual void toggleBoard() = 0;
    /// Shows the History window (there is one), searching one conversation or
    /// every one.
    virtual void showHistory(const std::optional<history::Conversation>& only) = 0;

    /// Minimises the program: every window of this copy that is shown.
    virtual void minimize() = 0;
    /// Brings back what minimize() took away, the main window included.
    virtual void restore() = 0;
    /// The main window has closed: this copy of the program ends.
    virtual void mainWindowClosed() = 0;

    /// Whose a window of the process is: this copy's, another copy's, or
    /// nobody's.
    virtual TApplicationEvents::Owner windowOwner(const QWidget* window) const = 0;

protected:
    ~FormHost() = default;
};

} // namespace tolvex
