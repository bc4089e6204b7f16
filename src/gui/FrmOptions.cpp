// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmOptions.h"

#include "FormHost.h"
#include "Looks.h"
#include "SharedDialogs.h"
#include "SharedResources.h"
#include "common/FilePaths.h"
#include "common/Nicknames.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "core/NicknameChange.h"
#include "core/PeerDirectory.h"
#include "core/Session.h"
#include "core/WebShare.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "lumtrans.h"
#include "messaging/OtherNetworks.h"
#include "platform/Beeper.h"
#include "platform/HostInfo.h"
#include "platform/desktop/Dialogs.h"
#include "platform/desktop/ModalWindows.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "settings/SettingsKeys.h"
#include "web/HttpServer.h"
#include "web/SharePage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <exception>
#include <functional>

namespace tolvex {

namespace {

constexpr int ClientWidth = 540;
constexpr int ClientHeight = 418;
constexpr int NicknameTypingLimit = 12;
constexpr int BusyTextTypingLimit = 50;

// The project has no public site or mailbox of its own yet. These names sit
// under the reserved ".example" domain, so they can never lead a user to a
// stranger's site or mailbox; this is the one place to change them.
const QString AuthorAddress = QStringLiteral("www.tolvex.example");
const QString ProductAddress = QStringLiteral("www.tolvex.example");

/// How long typing in the list of other networks pauses before the list is
/// taken: a name half typed is not looked up.
constexpr int NetworksTypingPauseMilliseconds = 800;

/// The entries of the list as typed: one a line; commas split too, since the
/// settings file keeps them comma-separated.
QStringList networkEntries(const QString& typed)
{
    QStringList entries;
    for (const QString& line : typed.split(u'\n'))
        entries += splitNetworkList(line);
    return entries;
}
const QString AuthorMail = QStringLiteral("bugs@tolvex.example");

const QColor Navy = windowsColor(colors::Navy);
const QColor Maroon = windowsColor(colors::Maroon);
const QColor Silver = windowsColor(colors::Silver);
const QColor Yellow = windowsColor(colors::Yellow);
const QColor ShareBoxText(72, 86, 106);
const QColor PageText(148, 162, 182);
const QColor AboutText(63, 74, 92);

} // namespace

/// Limits what the user types, as a desktop edit control's text limit does:
/// typing and pasting stop at the limit. A longer text that the program puts
/// in through putText (a nickname or busy text from the settings file) stays
/// whole and can be shortened, but not lengthened. QLineEdit's own maximum
/// length would cut such a text as soon as it is set.
class TypingLimit final : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int limit)
        : QValidator(edit), m_edit(edit), m_limit(limit), m_allowed(limit)
    {
        edit->setValidator(this);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_allowed = std::max<qsizetype>(m_limit, text.size());
        });
    }

    void putText(const QString& text)
    {
        m_allowed = std::max<qsizetype>(m_limit, text.size());
        m_edit->setText(text);
    }

    State validate(QString& input, int& position) const override
    {
        const qsizetype excess = input.size() - m_allowed;
        if (excess > 0) {
            // What was just typed or pasted ends at the cursor: drop its end.
            const qsizetype from = std::max<qsizetype>(0, position - excess);
            input.remove(from, excess);
            position = static_cast<int>(from);
        }
        return Acceptable;
    }

private:
    QLineEdit* m_edit;
    qsizetype m_limit;
    qsizetype m_allowed;
};

namespace {

/// A read-only memo that reports the mouse moving over it, after it has
/// handled the move itself (a drag may have changed its selection).
class MouseMoveMemo final : public QPlainTextEdit {
public:
    MouseMoveMemo(QWidget* parent, std::function<void()> onMouseMove)
        : QPlainTextEdit(parent), m_onMouseMove(std::move(onMouseMove))
    {
        viewport()->setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QPlainTextEdit::mouseMoveEvent(event);
        m_onMouseMove();
    }

private:
    std::function<void()> m_onMouseMove;
};

void setBoxColors(QWidget* widget, const QColor& background, const QColor& text)
{
    setTextColor(widget, text);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    widget->setPalette(palette);
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QPoint at,
                 const QColor& color, bool bold = false)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setFont(formFont(11, bold));
    setTextColor(label, color);
    label->adjustSize();
    label->move(at);
    return label;
}

QCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setFont(formFont(11, true));
    setTextColor(box, Navy);
    // The boxes were measured for a narrower face than the desktop's: let the
    // caption and the whole tick box show, within the rows' pitch of 16.
    place.setWidth(std::max(place.width(), box->sizeHint().width()));
    place.setHeight(std::max(place.height(), 16));
    box->setGeometry(place);
    return box;
}

/// A flat button: no frame until the mouse is over it.
QToolButton* addFlatButton(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setGeometry(place);
    return button;
}

/// A page's lowered panel, filling the page; the page's controls sit on it.
QFrame* addLoweredPanel(QWidget* page, const char* name)
{
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* panel = named(new QFrame(page), name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    pageLayout->addWidget(panel);
    return panel;
}

QPlainTextEdit* makeMemo(QPlainTextEdit* memo, const char* name)
{
    named(memo, name);
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

/// Sets a check box to a state; its click handler runs when, and only when,
/// the state changes, as if the user had clicked it.
void setTicked(QCheckBox* box, bool ticked, const std::function<void()>& clickHandler)
{
    if (box->isChecked() == ticked)
        return;
    box->setChecked(ticked);
    clickHandler();
}

} // namespace

TFrmOptions::TFrmOptions(FormHost& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("FrmOptions"));
    buildForm();
    FormCreate();
}

TFrmOptions::~TFrmOptions()
{
    FormDestroy();
}

void TFrmOptions::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    keepModalWindowShown(*this, *event);
}

void TFrmOptions::buildForm()
{
    // A fixed-size dialog with only a close box in its title bar. Window
    // managers give an ordinary dialog a button to minimise it whatever it
    // asks for; a tool window gets its title and a close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Options - Tolvex by dunmarL - ") + AuthorAddress);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(formFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, ClientWidth, 369);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);

    PageControl1 = named(new QTabWidget(Panel1), "PageControl1");
    // Tabs drawn as flat buttons in navy that light up under the mouse.
    PageControl1->tabBar()->setStyleSheet(flatTabStyle(Navy, 2, 8));
    panelLayout->addWidget(PageControl1);

    buildGeneralPage();
    buildSharingPage();
    buildWebPage();
    buildHistoryPage();
    buildAboutPage();
    connectWebControls();

    CmdOk = addFlatButton(this, "CmdOk", QStringLiteral("&Ok"), {383, 378, 71, 33});
    CmdCancel = addFlatButton(this, "CmdCancel", QStringLiteral("&Cancel"), {463, 378, 71, 33});
    Label4 = addLabel(this, "Label4", ProductAddress, {0, 376}, Navy);
    Label7 =
        addLabel(this, "Label7", QStringLiteral("mail bugs, suggestions etc etc to ") + AuthorMail,
                 {0, 400}, Navy);

    connect(CmdOk, &QToolButton::clicked, this, m_app.guard([this] { CmdOkClick(); }));
    connect(CmdCancel, &QToolButton::clicked, this, m_app.guard([this] { CmdCancelClick(); }));
}

void TFrmOptions::buildGeneralPage()
{
    TabSheet1 = named(new QWidget, "TabSheet1");
    Panel4 = addLoweredPanel(TabSheet1, "Panel4");
    PageControl1->addTab(TabSheet1, QStringLiteral("General options"));

    Label12 = addLabel(Panel4, "Label12", QStringLiteral("General..."), {24, 4}, Yellow, true);
    ChkAlign =
        addCheckBox(Panel4, "ChkAlign", QStringLiteral("Align to the right"), {8, 24, 127, 15});
    chklist =
        addCheckBox(Panel4, "chklist", QStringLiteral("Computer names only!"), {8, 40, 153, 15});
    ChkStay = addCheckBox(Panel4, "ChkStay", QStringLiteral("Stay on top"), {8, 56, 87, 13});
    chkweb = addCheckBox(Panel4, "chkweb", QStringLiteral("Enable Web"), {8, 72, 95, 13});
    // Shown ticked and disabled; it does nothing.
    CheckBox1 =
        addCheckBox(Panel4, "CheckBox1", QStringLiteral("shares as well.."), {102, 72, 119, 13});
    CheckBox1->setChecked(true);
    CheckBox1->setEnabled(false);

    TxtPort = named(new QLineEdit(QStringLiteral("80"), Panel4), "TxtPort");
    TxtPort->setGeometry(8, 88, 41, 21);
    Label5 = addLabel(Panel4, "Label5", QStringLiteral("Port"), {56, 88}, Navy, true);

    Label2 = addLabel(Panel4, "Label2", QStringLiteral("Handle"), {4, 124}, Navy);
    TxtHandle = named(new QLineEdit(Panel4), "TxtHandle");
    TxtHandle->setGeometry(4, 136, 97, 21);
    setBoxColors(TxtHandle, Silver, Maroon);
    m_nicknameLimit = new TypingLimit(TxtHandle, NicknameTypingLimit);
    CmdChnick = addFlatButton(Panel4, "CmdChnick", QStringLiteral("Ok"), {108, 138, 31, 17});
    CmdChnick->setFont(formFont(11, true));
    setTextColor(CmdChnick, Navy);
    NicknameRefusal = addLabel(Panel4, "NicknameRefusal", QString(), {146, 140}, Maroon);
    NicknameRefusal->setTextFormat(Qt::PlainText);

    Label1 = addLabel(Panel4, "Label1", QStringLiteral("when i am busy..."), {4, 160}, Navy);
    txtbusy = named(new QLineEdit(QStringLiteral("User is busy"), Panel4), "txtbusy");
    txtbusy->setGeometry(4, 176, 509, 21);
    setBoxColors(txtbusy, Silver, Maroon);
    m_busyTextLimit = new TypingLimit(txtbusy, BusyTextTypingLimit);

    // Below the rest, the other networks: the list on the left, what was
    // left out of it on the right, the explanation underneath.
    LblNetworks = addLabel(Panel4, "LblNetworks", QStringLiteral("other networks to reach..."),
                           {4, 204}, Navy);
    TxtNetworks = named(new QPlainTextEdit(Panel4), "TxtNetworks");
    TxtNetworks->setGeometry(4, 220, 200, 68);
    TxtNetworks->setTabChangesFocus(true);
    TxtNetworks->setLineWrapMode(QPlainTextEdit::NoWrap);
    setBoxColors(TxtNetworks, Silver, Maroon);
    NetworkRefusals = addLabel(Panel4, "NetworkRefusals", QString(), {212, 220}, Maroon);
    NetworkRefusals->setTextFormat(Qt::PlainText);
    NetworkRefusals->setWordWrap(true);
    NetworkRefusals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NetworkRefusals->setGeometry(212, 220, 301, 68);
    NetworksExplained = addLabel(
        Panel4, "NetworksExplained",
        QStringLiteral("One a line: a network's broadcast address (10.1.2.255), a computer's "
                       "address or its name. It works both ways only: the other network must "
                       "list this one too. The settings file is the whole computer's, so one "
                       "file copied to every computer of the office does it."),
        {4, 290}, Navy);
    NetworksExplained->setTextFormat(Qt::PlainText);
    NetworksExplained->setWordWrap(true);
    NetworksExplained->setGeometry(4, 290, 509, 42);
    m_networksPause = new QTimer(this);
    m_networksPause->setSingleShot(true);
    m_networksPause->setInterval(NetworksTypingPauseMilliseconds);
    connect(m_networksPause, &QTimer::timeout, this, m_app.guard([this] { applyNetworks(); }));
    connect(TxtNetworks, &QPlainTextEdit::textChanged, m_networksPause,
            qOverload<>(&QTimer::start));
    OtherNetworks& networks = m_app.core().otherNetworks();
    connect(&networks, &OtherNetworks::verdictsChanged, this, [this] { showNetworkVerdicts(); });
    connect(&m_app.options(), &Options::otherNetworksChanged, this,
            [this](const QStringList& entries) {
                if (networkEntries(TxtNetworks->toPlainText()) != entries)
                    TxtNetworks->setPlainText(entries.join(u'\n'));
            });

    connect(ChkAlign, &QCheckBox::clicked, this, m_app.guard([this] { ChkAlignClick(); }));
    connect(chklist, &QCheckBox::clicked, this, m_app.guard([this] { chklistClick(); }));
    connect(ChkStay, &QCheckBox::clicked, this, m_app.guard([this] { ChkStayClick(); }));
    connect(CmdChnick, &QToolButton::clicked, this, m_app.guard([this] { CmdChnickClick(); }));
    // Enter in the nickname box applies it, like its "Ok" beside it.
    connect(TxtHandle, &QLineEdit::returnPressed, this, m_app.guard([this] { CmdChnickClick(); }));
    // Typing anew takes back what was said of the last refusal.
    connect(TxtHandle, &QLineEdit::textEdited, this, [this] { refuseNickname(QString()); });
}

void TFrmOptions::buildSharingPage()
{
    TabSheet2 = named(new QWidget, "TabSheet2");
    Panel3 = addLoweredPanel(TabSheet2, "Panel3");
    PageControl1->addTab(TabSheet2, QStringLiteral("sharing"));

    TxtScroll = makeMemo(new MouseMoveMemo(Panel3, [this] { Memo2MouseMove(); }), "TxtScroll");
    TxtScroll->setFont(formFont(13, true));
    setTextColor(TxtScroll, Navy);
    auto* layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(TxtScroll);
}

void TFrmOptions::buildWebPage()
{
    TabSheet3 = named(new QWidget, "TabSheet3");
    Panel2 = addLoweredPanel(TabSheet3, "Panel2");
    PageControl1->addTab(TabSheet3, QStringLiteral("Web"));

    Label6 = addLabel(Panel2, "Label6", QStringLiteral("share path"), {8, 8}, Qt::black);
    TxtShared = named(new QLineEdit(Panel2), "TxtShared");
    TxtShared->setGeometry(8, 24, 401, 21);
    setBoxColors(TxtShared, windowsColor(colors::Slate), ShareBoxText);
    SpeedButton1 = addFlatButton(Panel2, "SpeedButton1", QStringLiteral("..."), {416, 24, 25, 22});
    SpeedButton1->setFont(formFont(19, true));
    setTextColor(SpeedButton1, Navy);
    Button1 = named(new QPushButton(QStringLiteral("Generate"), Panel2), "Button1");
    Button1->setGeometry(8, 48, 89, 17);
    // Enter in a box of the dialog must not press it.
    Button1->setAutoDefault(false);

    Memo1 = makeMemo(new QPlainTextEdit(Panel2), "Memo1");
    setBoxColors(Memo1, windowsColor(colors::Slate), PageText);
    // Held against the bottom of the page, across its width.
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addStretch(1);
    Memo1->setFixedHeight(263);
    layout->addWidget(Memo1);

    connect(SpeedButton1, &QToolButton::clicked, this,
            m_app.guard([this] { SpeedButton1Click(); }));
}

void TFrmOptions::buildHistoryPage()
{
    using history::HistorySettings;
    TabSheet5 = named(new QWidget, "TabSheet5");
    Panel6 = addLoweredPanel(TabSheet5, "Panel6");
    PageControl1->addTab(TabSheet5, QStringLiteral("History"));

    ChkHistory =
        named(new QCheckBox(QStringLiteral("&Keep a history of every conversation"), Panel6),
              "ChkHistory");
    ChkHistory->setFont(formFont(11, true));
    setTextColor(ChkHistory, Navy);
    const auto spinBox = [this](const char* name, int most, const QString& unit) {
        auto* box = named(new QSpinBox(Panel6), name);
        box->setRange(1, most);
        box->setSuffix(unit);
        box->setAccelerated(true);
        return box;
    };
    SpnHistoryDays = spinBox("SpnHistoryDays", HistorySettings::MostDays, QStringLiteral(" days"));
    SpnHistoryMegabytes =
        spinBox("SpnHistoryMegabytes", HistorySettings::MostMegabytes, QStringLiteral(" MB"));
    auto* daysLabel = new QLabel(QStringLiteral("Keep lines for &at most"), Panel6);
    daysLabel->setBuddy(SpnHistoryDays);
    auto* sizeLabel = new QLabel(QStringLiteral("and &no more than"), Panel6);
    sizeLabel->setBuddy(SpnHistoryMegabytes);
    for (QLabel* label : {daysLabel, sizeLabel})
        setTextColor(label, Navy);
    auto* oldestFirst = new QLabel(
        QStringLiteral("The oldest lines go first, whichever bound they cross."), Panel6);
    setTextColor(oldestFirst, Navy);
    LblHistoryFile = named(new QLabel(Panel6), "LblHistoryFile");
    LblHistoryFile->setTextFormat(Qt::PlainText);
    LblHistoryFile->setWordWrap(true);
    LblHistoryFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(LblHistoryFile, Navy);
    CmdClearHistory =
        named(new QPushButton(QStringLiteral("C&lear history..."), Panel6), "CmdClearHistory");
    CmdClearHistory->setAutoDefault(false);

    auto* layout = new QGridLayout(Panel6);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(ChkHistory, 0, 0, 1, 3);
    layout->addWidget(daysLabel, 1, 0);
    layout->addWidget(SpnHistoryDays, 1, 1);
    layout->addWidget(sizeLabel, 2, 0);
    layout->addWidget(SpnHistoryMegabytes, 2, 1);
    layout->addWidget(oldestFirst, 3, 0, 1, 3);
    layout->addWidget(LblHistoryFile, 4, 0, 1, 3);
    layout->addWidget(CmdClearHistory, 5, 0, Qt::AlignLeft);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(6, 1);

    const QString& file = m_app.platform().historyFile;
    if (!m_app.historySettings() || file.isEmpty()) {
        LblHistoryFile->setText(QStringLiteral("This copy of Tolvex keeps no history."));
        for (QWidget* control :
             {static_cast<QWidget*>(ChkHistory), static_cast<QWidget*>(SpnHistoryDays),
              static_cast<QWidget*>(SpnHistoryMegabytes), static_cast<QWidget*>(CmdClearHistory)})
            control->setEnabled(false);
        return;
    }
    LblHistoryFile->setText(
        QStringLiteral("The history is kept for you alone in %1; its settings in %2. Switched "
                       "off, nothing new is kept, and what was kept stays until it is cleared.")
            .arg(QDir::toNativeSeparators(file),
                 QDir::toNativeSeparators(m_app.historySettings()->filePath())));
    connect(CmdClearHistory, &QPushButton::clicked, this,
            m_app.guard([this] { CmdClearHistoryClick(); }));
}

void TFrmOptions::showHistorySettings()
{
    const history::HistorySettings* settings = m_app.historySettings();
    if (!settings)
        return;
    ChkHistory->setChecked(settings->keepHistory());
    SpnHistoryDays->setValue(settings->keepDays());
    SpnHistoryMegabytes->setValue(settings->maxMegabytes());
}

QString TFrmOptions::applyHistorySettings()
{
    history::HistorySettings* settings = m_app.historySettings();
    if (!settings)
        return {};
    // The bounds first: a history switched on opens with them.
    bool written = settings->setKeepDays(SpnHistoryDays->value());
    written = settings->setMaxMegabytes(SpnHistoryMegabytes->value()) && written;
    written = settings->setKeepHistory(ChkHistory->isChecked()) && written;
    if (written)
        return {};
    return QStringLiteral("The history settings could not be written to %1.")
        .arg(QDir::toNativeSeparators(settings->filePath()));
}

void TFrmOptions::CmdClearHistoryClick()
{
    Dialogs& dialogs = *m_app.platform().dialogs;
    const QString caption = QStringLiteral("Clear history");
    if (!dialogs.questionBox(this,
                             QStringLiteral("Delete every line the history keeps, from every "
                                            "conversation? This cannot be undone."),
                             caption))
        return;
    const QString& file = m_app.platform().historyFile;
    history::HistoryStore* store = m_app.core().history().store();
    // While no history is kept, the lines kept before are still in the file:
    // a store of the moment deletes them.
    std::unique_ptr<history::HistoryStore> ofTheMoment;
    if (!store) {
        if (!QFileInfo::exists(file))
            return;
        ofTheMoment =
            std::make_unique<history::HistoryStore>(file, m_app.historySettings()->retention());
        store = ofTheMoment.get();
    }
    store->clear();
    if (ofTheMoment)
        ofTheMoment->flush();
    if (store->state() == history::HistoryStore::State::Off)
        dialogs.messageBox(this, store->offMessage(), caption);
}

void TFrmOptions::buildAboutPage()
{
    TabSheet4 = named(new QWidget, "TabSheet4");
    Panel5 = addLoweredPanel(TabSheet4, "Panel5");
    PageControl1->addTab(TabSheet4, QStringLiteral("About"));

    Memo2 = makeMemo(new MouseMoveMemo(Panel5, [this] { Memo2MouseMove(); }), "Memo2");
    Memo2->setFont(formFont(13, true));
    setBoxColors(Memo2, windowsColor(colors::Slate), AboutText);
    auto* layout = new QVBoxLayout(Panel5);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(Memo2);
}

void TFrmOptions::connectWebControls()
{
    // The web server's log is the "sharing" page; it keeps the most recent
    // lines.
    TxtScroll->setMaximumBlockCount(WebShare::LogLinesKept);
    connect(&m_app.core().webShare(), &WebShare::logged, TxtScroll,
            &QPlainTextEdit::appendPlainText);
    // The port as typed is the options'; so is the busy text.
    Options& options = m_app.options();
    connect(TxtPort, &QLineEdit::textChanged, &options, &Options::setWebPort);
    connect(txtbusy, &QLineEdit::textChanged, &options, &Options::setBusyText);
    connect(&options, &Options::busyTextChanged, this, [this](const QString& text) {
        if (txtbusy->text() != text)
            m_busyTextLimit->putText(text);
    });
    // Whoever changes the options, the dialog shows what they hold: its Ok
    // stores them.
    connect(&options, &Options::webPortChanged, this, [this](const QString& port) {
        if (TxtPort->text() != port)
            TxtPort->setText(port);
    });
    connect(&options, &Options::alignedRightChanged, ChkAlign, &QCheckBox::setChecked);
    connect(&options, &Options::stayOnTopChanged, ChkStay, &QCheckBox::setChecked);
    connect(&options, &Options::peerListStyleChanged, chklist, &QCheckBox::setChecked);
    connect(chkweb, &QCheckBox::clicked, this, m_app.guard([this] { chkwebClick(); }));
    connect(Button1, &QPushButton::clicked, this, m_app.guard([this] { Button1Click(); }));
}

void TFrmOptions::FormCreate()
{
    Session& session = m_app.session();
    const Platform& platform = m_app.platform();

    PageControl1->setCurrentWidget(TabSheet1);
    // The program's own folder is shared until the user picks another.
    const QString& program = platform.programFile;
    TxtShared->setText(folderOfPath(program));

    SettingsFile = std::make_unique<IniFile>(platform.settingsFile);
    // One reading of the file gives every key, each with its default for
    // whatever is missing or cannot be read.
    const StoredSettings stored =
        StoredSettings::read(SettingsFile->fileName(), platform.host->computerName());
    setTicked(ChkAlign, stored.align, [this] { ChkAlignClick(); });
    m_busyTextLimit->putText(stored.busyMessage);
    setTicked(ChkStay, stored.stayOnTop, [this] { ChkStayClick(); });
    TxtPort->setText(stored.port);
    TxtNetworks->setPlainText(stored.otherNetworks.join(u'\n'));
    m_app.options().setOtherNetworks(stored.otherNetworks);
    showNetworkVerdicts();

    // Stored as it was typed or written by hand: blanks still become "_", but
    // nothing else is checked here.
    const QString nickname = nicknameFromTyped(stored.nickname);
    m_nicknameLimit->putText(nickname);
    // Taken as it stands, without announcing it: the start-up probe's answer
    // carries it to everyone. The status bar, which has shown the computer
    // name since the messaging component started, follows.
    session.setNickname(nickname);

    if (!ChkAlign->isChecked())
        m_app.options().setResizableFrame(true);
    showHistorySettings();
}

void TFrmOptions::FormDestroy()
{
    SettingsFile.reset();
}

void TFrmOptions::ShowModal()
{
    // Over the window the user is in (conversations stay on top of the main
    // window), and raised with the keyboard once it is on the screen: a
    // modal dialog hidden below them would hold every window without a sign.
    ownBoxBy(*this, userWindow(&m_app.mainWindow()));
    bringForwardWhenShown(*this);
    // What "&Ok" did not apply last time is not shown as if it were.
    showHistorySettings();
    exec();
}

void TFrmOptions::fadeOutBeforeClosing(int floor)
{
    // The fade lets events run: a second click on "&Ok" or "&Cancel" would
    // write and close the dialog again from inside this one.
    const QScopedValueRollback fading(m_fadingOut, true);
    m_app.lumtrans().FadeOut(this, 255, static_cast<std::uint8_t>(floor), 10);
}

void TFrmOptions::CmdOkClick()
{
    if (m_fadingOut)
        return;
    // The list as it stands, even while typing has not paused yet.
    applyNetworks();
    StoredSettings stored;
    // The nickname in force: one typed but not applied with its "Ok" is not
    // stored. The port is stored as typed.
    stored.nickname = m_app.session().nickname();
    const Options& options = m_app.options();
    stored.align = options.alignedRight();
    stored.stayOnTop = options.stayOnTop();
    stored.port = options.webPort();
    stored.otherNetworks = options.otherNetworks();
    QString failure;
    try {
        stored.write(*SettingsFile);
    } catch (const SettingsWriteError& error) {
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // The history's settings are the user's own, in a file of their own.
    const QString historyFailure = applyHistorySettings();
    if (!historyFailure.isEmpty())
        failure = failure.isEmpty() ? historyFailure : failure + u'\n' + historyFailure;

    fadeOutBeforeClosing(1);
    accept();

    // Whatever was written stays written; the user hears of the rest once the
    // dialog is gone.
    if (!failure.isEmpty()) {
        Dialogs* dialogs = m_app.platform().dialogs;
        QMetaObject::invokeMethod(
            this, [dialogs, failure] { dialogs->errorBox(failure); }, Qt::QueuedConnection);
    }
}

void TFrmOptions::applyNetworks()
{
    m_networksPause->stop();
    m_app.options().setOtherNetworks(networkEntries(TxtNetworks->toPlainText()));
}

void TFrmOptions::showNetworkVerdicts()
{
    QStringList lines;
    for (const NetworkVerdict& verdict : m_app.core().otherNetworks().verdicts()) {
        if (verdict.state == NetworkVerdict::State::Refused ||
            verdict.state == NetworkVerdict::State::Unresolved)
            lines << verdict.entry + QStringLiteral(": ") + verdict.reason;
    }
    NetworkRefusals->setText(lines.join(u'\n'));
    NetworkRefusals->setToolTip(NetworkRefusals->text());
}

void TFrmOptions::CmdCancelClick()
{
    if (m_fadingOut)
        return;
    fadeOutBeforeClosing(0);
    reject();
}

void TFrmOptions::CmdChnickClick()
{
    Session& session = m_app.session();
    // The rules every nickname keeps, then the peer list: a nickname someone
    // on the subnet already bears (this user's own entry included) would mix
    // up two users. A refused nickname puts the current one back for retyping,
    // and the box says why.
    const NicknameVerdict verdict =
        checkNicknameChange(TxtHandle->text(), m_app.core().peers(), session.nickname());
    if (!verdict.accepted()) {
        m_nicknameLimit->putText(session.nickname());
        refuseNickname(nicknameRefusalText(*verdict.refusal, verdict.nickname));
        if (verdict.refusal == NicknameRefusal::Taken ||
            verdict.refusal == NicknameRefusal::OwnAlready) {
            TxtHandle->setFocus();
            TxtHandle->selectAll();
        }
        return;
    }

    m_nicknameLimit->putText(verdict.nickname);
    refuseNickname(QString());
    // The status bar follows when the announcement comes back.
    session.rename(verdict.nickname);
}

void TFrmOptions::refuseNickname(const QString& why)
{
    NicknameRefusal->setText(why);
    NicknameRefusal->adjustSize();
}

void TFrmOptions::ChkAlignClick()
{
    Options& options = m_app.options();
    const bool aligned = ChkAlign->isChecked();
    options.setAlignedRight(aligned);
    options.setResizableFrame(!aligned);
}

void TFrmOptions::ChkStayClick()
{
    m_app.options().setStayOnTop(ChkStay->isChecked());
}

void TFrmOptions::chklistClick()
{
    m_app.options().setPeerListStyle(chklist->isChecked());
}

void TFrmOptions::SpeedButton1Click()
{
    // The user picks any file of the folder to share. A cancelled dialog
    // leaves the previous choice, which then applies again.
    TOpenDialog& dialog = m_app.shared().openDialog();
    dialog.Execute(this);
    const QString folder = folderOfPath(dialog.FileName);
    if (!folder.isEmpty())
        TxtShared->setText(folder);
}

void TFrmOptions::Memo2MouseMove()
{
    // Whichever memo the mouse moves over, the About text is never left selected.
    QTextCursor cursor = Memo2->textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.setPosition(cursor.selectionStart());
    Memo2->setTextCursor(cursor);
}

void TFrmOptions::chkwebClick()
{
    WebShare& share = m_app.core().webShare();
    if (!chkweb->isChecked()) {
        TxtPort->setEnabled(true);
        share.switchOff();
        return;
    }
    // The port cannot change while the box is ticked, even when the server
    // could not start: unticking is the way back.
    TxtPort->setEnabled(false);
    try {
        share.switchOn(m_app.options().webPort());
    } catch (const HttpServerError& error) {
        m_app.platform().dialogs->errorBox(error.text());
    }
}

void TFrmOptions::Button1Click()
{
    const QString folder = TxtShared->text();
    const QByteArray page = web::generateSharePage(folder, QTime::currentTime());
    // The memo shows the page's lines as the file holds them.
    QString text = QString::fromLatin1(page);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    Memo1->setPlainText(text);

    // An empty share path would put the page into the root folder and share
    // the whole file system from there.
    const std::optional<QString> failure =
        folder.isEmpty() ? std::optional(QStringLiteral("Cannot create file ") +
                                         QLatin1String(web::IndexPageName))
                         : web::writeIndexPage(folder, page);
    if (failure) {
        m_app.platform().dialogs->errorBox(*failure);
        return;
    }
    m_app.platform().beeper->beep();
    m_app.options().setSharedFolder(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace tolvex
