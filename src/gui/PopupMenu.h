// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QPointer>

namespace tolvex {

/// A popup menu that a component may open by itself. With AutoPopup off, the
/// components it is given to leave it shut and only code opens it.
class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent = nullptr);

    /// Whether the component the menu belongs to opens it on a click.
    bool AutoPopup = true;
    /// The component that opened the menu last.
    QPointer<QObject> PopupComponent;
};

} // namespace tolvex
