// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tolvex {

class TFrmMain;
class TFrmOptions;
class TFrmPublic;
class TFrmStuff;

/// One running copy of Tolvex: the four forms, created once in the program's
/// start-up order and handed a reference to this object so that each reaches
/// the others by name. Several can live side by side in one process, each on
/// its own transport; that is how the tests run two or three users at once.
class TolvexApp : public QObject {
    Q_OBJECT
public:
    /// Creates the main window (which starts the messaging component and sends
    /// the first probe), the options dialog, the shared resources form and the
    /// public news board, hidden. Nothing is shown yet.
    explicit TolvexApp(const Platform& platform, QObject* parent = nullptr);

    /// Destroys the forms in the reverse order of their creation.
    ~TolvexApp() override;

    /// Shows the main window; the event loop does the rest.
    void start();

    const Platform& platform() const { return m_platform; }

    /// Minimises the program: every window of this copy that is shown.
    void minimize();
    /// Brings back what minimize() took away, the main window included.
    void restore();

    TFrmMain* FrmMain = nullptr;
    TFrmOptions* FrmOptions = nullptr;
    TFrmStuff* FrmStuff = nullptr;
    TFrmPublic* FrmPublic = nullptr;

Q_SIGNALS:
    /// The main window has closed: this copy of the program ends.
    void finished();

private:
    QList<QWidget*> shownWindows() const;

    Platform m_platform;
    QList<QPointer<QWidget>> m_minimized;
};

} // namespace tolvex
