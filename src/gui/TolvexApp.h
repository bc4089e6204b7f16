// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormHost.h"
#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace tolvex {

namespace history {
class HistorySettings;
}

class Core;
class HistoryWindow;
class Options;
class PeerListView;
class Session;
class SharedResources;
class TFrmMain;
class TFrmOptions;
class TFrmPublic;
class TFrmStuff;
class TTrayIcon;
class Tlumtrans;

/// One running copy of the desktop program: the core (the messaging
/// component, the peer directory, the session and the rest of what the copy
/// decides and keeps), the options the user chose, the desktop's services the
/// windows share (the notification area icon `TrayIcon1` and the
/// transparency component `lumtrans`), and the four forms, created once in
/// the program's start-up order (main window, options dialog, shared
/// resources form, public board).
///
/// The forms see it as a FormHost: they draw the core and edit the options,
/// and what one of them must ask of another goes through that small
/// interface, never through another form's header. Several copies can live
/// side by side in one process, each on its own transport; that is how the
/// tests run two or three users at once.
class TolvexApp : public QObject, public FormHost {
    Q_OBJECT
public:
    /// Creates the core, the main window (whose loading starts the messaging
    /// component and sends the first probe), the options dialog (which reads
    /// the settings file), the shared resources form and the public news
    /// board, hidden, then joins them up. Nothing is shown yet. When a form
    /// cannot be made, what was made so far is destroyed again and the error
    /// goes on to the caller.
    explicit TolvexApp(const Platform& platform, QObject* parent = nullptr);

    /// Destroys the forms in the reverse order of their creation, then the
    /// desktop's services and the core.
    ~TolvexApp() override;

    /// Shows the main window; the event loop does the rest.
    void start();

    const Platform& platform() const override { return m_platform; }
    Core& core() const override { return *m_core; }
    Session& session() const override;
    Options& options() const override { return *m_options; }
    history::HistorySettings* historySettings() const override { return m_historySettings.get(); }
    const ErrorSeam& errors() const override;
    TTrayIcon& TrayIcon1() const override { return *m_trayIcon; }
    Tlumtrans& lumtrans() const override { return *m_lumtrans; }
    SharedResources& shared() const override;
    QWidget& mainWindow() const override;
    PeerListView& peerList() const override;
    void clickMainMenu(MainMenuItem item) override;
    void showOptions() override;
    void toggleBoard() override;
    void showHistory(const std::optional<history::Conversation>& only) override;
    void minimize() override;
    void restore() override;
    void mainWindowClosed() override;
    TApplicationEvents::Owner windowOwner(const QWidget* window) const override;

    // The forms, for the program's start and for tests; forms do not use
    // these.
    TFrmMain& FrmMain() const;
    TFrmOptions& FrmOptions() const;
    TFrmStuff& FrmStuff() const;
    TFrmPublic& FrmPublic() const;
    /// The History window; none until it is first opened.
    HistoryWindow* historyWindow() const { return m_history.get(); }

Q_SIGNALS:
    /// The main window has closed: this copy of the program ends.
    void finished();

private:
    /// Joins the forms up once all of them exist.
    void wireForms();
    void minimizeAgainWhatCameBack();
    QList<QWidget*> shownWindows() const;

    Platform m_platform;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<Core> m_core;
    /// The user's own history settings; none when the copy keeps no history.
    std::unique_ptr<history::HistorySettings> m_historySettings;
    std::unique_ptr<TTrayIcon> m_trayIcon;
    std::unique_ptr<Tlumtrans> m_lumtrans;
    // In the order of creation; destroyed in the reverse order.
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<TFrmOptions> m_optionsDialog;
    std::unique_ptr<TFrmStuff> m_stuff;
    std::unique_ptr<TFrmPublic> m_public;
    /// Made when first asked for, then hidden and shown like the forms.
    std::unique_ptr<HistoryWindow> m_history;
    QList<QPointer<QWidget>> m_minimized;
};

} // namespace tolvex
