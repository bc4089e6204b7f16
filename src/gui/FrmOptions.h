// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tolvex {

class IniFile;
class FormHost;
class TypingLimit;

/// The options dialog. Created once at start-up, right after the main window:
/// it reads the settings file and applies it to the main window, the messaging
/// component and its own controls. Most of its controls act the moment they
/// are clicked; "&Ok" only stores four settings and "&Cancel" stores nothing,
/// and neither undoes anything.
class TFrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOptions(FormHost& app);
    ~TFrmOptions() override;

    /// Shows the dialog modally, on the page it showed last.
    void ShowModal();

    /// The machine-wide settings file: read once at creation, written by "&Ok".
    std::unique_ptr<IniFile> SettingsFile;

    QFrame* Panel1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QToolButton* CmdOk = nullptr;
    QToolButton* CmdCancel = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;

    // "General options"
    QWidget* TabSheet1 = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label12 = nullptr;
    QCheckBox* ChkAlign = nullptr;
    QCheckBox* chklist = nullptr;
    QCheckBox* ChkStay = nullptr;
    QCheckBox* chkweb = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* TxtPort = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TxtHandle = nullptr;
    QToolButton* CmdChnick = nullptr;
    /// Why the nickname typed last was refused; empty once one is taken.
    QLabel* NicknameRefusal = nullptr;
    QLabel* Label1 = nullptr;
    /// The busy text sent as the automatic reply while away.
    QLineEdit* txtbusy = nullptr;
    QLabel* LblNetworks = nullptr;
    /// The other networks, one entry a line; in force a moment after typing
    /// stops, and at "&Ok", which stores them.
    QPlainTextEdit* TxtNetworks = nullptr;
    /// The entries of TxtNetworks left out, each with why.
    QLabel* NetworkRefusals = nullptr;
    /// What an entry may be, and that the other side must list this network.
    QLabel* NetworksExplained = nullptr;

    // "sharing": the web server's log.
    QWidget* TabSheet2 = nullptr;
    QFrame* Panel3 = nullptr;
    QPlainTextEdit* TxtScroll = nullptr;

    // "Web": the shared folder and its index page.
    QWidget* TabSheet3 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* TxtShared = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // "History": the user's own history settings, applied by "&Ok".
    QWidget* TabSheet5 = nullptr;
    QFrame* Panel6 = nullptr;
    QCheckBox* ChkHistory = nullptr;
    QSpinBox* SpnHistoryDays = nullptr;
    QSpinBox* SpnHistoryMegabytes = nullptr;
    QLabel* LblHistoryFile = nullptr;
    QPushButton* CmdClearHistory = nullptr;

    // "About"
    QWidget* TabSheet4 = nullptr;
    QFrame* Panel5 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

    void CmdOkClick();
    void CmdCancelClick();
    void CmdChnickClick();
    void ChkAlignClick();
    void ChkStayClick();
    void chklistClick();
    void SpeedButton1Click();
    void Memo2MouseMove();
    /// "Enable Web": starts or stops the web share.
    void chkwebClick();
    /// "Generate": writes the share folder's index page and serves the folder.
    void Button1Click();
    /// "Clear history...": every line of the history deleted, once the user
    /// says yes.
    void CmdClearHistoryClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    /// Puts the entries of TxtNetworks into the options, where the core
    /// follows them.
    void applyNetworks();
    /// Shows, beside TxtNetworks, what the core left out of the list.
    void showNetworkVerdicts();
    /// Says why a typed nickname was refused (nothing for none).
    void refuseNickname(const QString& why);
    void buildForm();
    void buildGeneralPage();
    void buildSharingPage();
    void buildWebPage();
    void buildHistoryPage();
    /// Shows the history settings in force.
    void showHistorySettings();
    /// Applies the page's history settings; the file's complaint, if any.
    QString applyHistorySettings();
    void buildAboutPage();
    void connectWebControls();
    void FormCreate();
    void FormDestroy();
    /// The fade that ends "&Ok" and "&Cancel", down towards the floor.
    void fadeOutBeforeClosing(int floor);

    FormHost& m_app;
    /// "&Ok" or "&Cancel" is fading the dialog out; further clicks wait for
    /// nothing and are ignored.
    bool m_fadingOut = false;
    TypingLimit* m_nicknameLimit = nullptr;
    TypingLimit* m_busyTextLimit = nullptr;
    /// Typing in TxtNetworks applies the list once it pauses for this.
    QTimer* m_networksPause = nullptr;
};

} // namespace tolvex
