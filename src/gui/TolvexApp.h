// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ApplicationEvents.h"
#include "core/Session.h"
#include "platform/ErrorSeam.h"
#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace tolvex {

class TFrmMain;
class TFrmOptions;
class TFrmPublic;
class TFrmStuff;

/// One running copy of Tolvex: the session, the error seam and the four
/// forms, created once in the program's start-up order (main window, options
/// dialog, shared resources form, public board). Every form is handed this
/// object and reaches the others through it. Several can live side by side in
/// one process, each on its own transport; that is how the tests run two or
/// three users at once.
class TolvexApp : public QObject {
    Q_OBJECT
public:
    /// Creates the main window (which starts the messaging component and sends
    /// the first probe), the options dialog, the shared resources form and the
    /// public news board, hidden, then joins them up. Nothing is shown yet.
    /// When a form cannot be made, the ones made so far are destroyed again
    /// and the error goes on to the caller.
    explicit TolvexApp(const Platform& platform, QObject* parent = nullptr);

    /// Destroys the forms in the reverse order of their creation.
    ~TolvexApp() override;

    /// Shows the main window; the event loop does the rest.
    void start();

    const Platform& platform() const { return m_platform; }
    Session& session() { return m_session; }

    /// Where handlers run from the event loop meet errors they do not handle.
    const ErrorSeam& errors() const { return m_errors; }
    template <typename Handler> auto guard(Handler handler) const
    {
        return m_errors.guard(std::move(handler));
    }

    TFrmMain& FrmMain() const;
    TFrmOptions& FrmOptions() const;
    TFrmStuff& FrmStuff() const;
    TFrmPublic& FrmPublic() const;

    /// Minimises the program: every window of this copy that is shown.
    void minimize();
    /// Brings back what minimize() took away, the main window included.
    void restore();

    /// Whose a window of the process is: this copy's (its forms, and the
    /// conversation windows and boxes they own), another copy's, or nobody's.
    TApplicationEvents::Owner windowOwner(const QWidget* window) const;

Q_SIGNALS:
    /// The main window has closed: this copy of the program ends.
    void finished();

private:
    /// Joins the forms up once all of them exist.
    void wireForms();
    QList<QWidget*> shownWindows() const;

    Platform m_platform;
    ErrorSeam m_errors;
    Session m_session;
    // In the order of creation; destroyed in the reverse order.
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<TFrmOptions> m_options;
    std::unique_ptr<TFrmStuff> m_stuff;
    std::unique_ptr<TFrmPublic> m_public;
    QList<QPointer<QWidget>> m_minimized;
};

} // namespace tolvex
