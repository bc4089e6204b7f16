// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/TrayShell.h"

#include <QList>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace tolvex::test {

/// A notification area that writes down every request and answers as the
/// real one does: adding an icon that is there, or changing or removing one
/// that is not, is refused. Mouse messages are injected by the test.
class FakeTrayShell final : public TrayShell {
public:
    enum class Kind { Add, Modify, Delete };

    struct Request {
        Kind kind;
        QString tip;
        bool hasPicture;
        bool accepted;
    };

    struct Popup {
        QPointer<QMenu> menu;
        QPoint at;
    };

    bool isAvailable() const override { return available; }
    bool addIcon(const IconData& data) override
    {
        return record(Kind::Add, data, available && !present, true);
    }
    bool modifyIcon(const IconData& data) override
    {
        return record(Kind::Modify, data, present, present);
    }
    bool deleteIcon() override { return record(Kind::Delete, {}, present, false); }
    std::optional<QPoint> cursorPosition() const override { return cursor; }
    Qt::KeyboardModifiers keyboardModifiers() const override { return modifiers; }
    void popupMenu(QMenu* menu, const QPoint& at) override
    {
        popups << Popup{menu, at};
        if (whilePopupOpen)
            whilePopupOpen(menu);
    }

    /// The shell reports the mouse on the icon.
    void inject(int message) { Q_EMIT mouseMessage(message); }

    /// Whether the desktop has a notification area.
    bool available = true;
    /// Whether the icon is in it now.
    bool present = false;
    /// What the icon shows now.
    IconData shown;
    QList<Request> requests;
    std::optional<QPoint> cursor = QPoint(600, 10);
    Qt::KeyboardModifiers modifiers;
    QList<Popup> popups;
    /// Runs while a menu is "open", as the menu's own event loop would.
    std::function<void(QMenu*)> whilePopupOpen;
    /// Sees every request as it is made (the shell may be gone afterwards).
    std::function<void(const Request&)> onRequest;

private:
    bool record(Kind kind, const IconData& data, bool accepted, bool presentAfter)
    {
        requests << Request{kind, data.tip, !data.icon.isNull(), accepted};
        if (onRequest)
            onRequest(requests.constLast());
        if (accepted) {
            present = presentAfter;
            shown = data;
        }
        return accepted;
    }
};

} // namespace tolvex::test
