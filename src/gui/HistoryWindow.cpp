// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryWindow.h"

#include "FormHost.h"
#include "Looks.h"
#include "core/Core.h"
#include "core/HistoryRecorder.h"
#include "history/HistorySearch.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "platform/desktop/ModalWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvex {

using history::Conversation;
using history::HistoryHit;
using history::HistoryLine;

namespace {

// Lets the user search the kept history and read the day around a line found. Each change of words
// or filters leads to searchNow, which sends a query to m_search; the answer arrives later by
// signal in showHits. Opening a line found goes the same way, from openHit to showDay. The text in
// LblState is put together by showState from offMessage, m_readError and m_found, so a change to
// any of these has to be followed by showState. The entries of CmbConversation and m_choices match
// by index and must be changed together.
constexpr int Width = 640;
constexpr int Height = 480;
/// Lines found at most: the newest; more words narrow them down.
constexpr int MostHits = 200;
/// Lines shown before and after each line found.
constexpr int HitContext = 1;

const QString BoardName = QStringLiteral("Public board");

QString conversationName(const Conversation& conversation)
{
    return conversation.isBoard() ? BoardName : conversation.partner();
}

/// A kept line on one line of a list, whatever breaks it holds.
QString oneLine(QString text)
{
    // Each break becomes one blank, so "\r\n" gives two. A break left in would look like a further
    // line of context in showHits, which joins its lines with '\n'.
    for (const char16_t lineBreak : {u'\n', u'\r', u'\u2028', u'\u2029', u'\v', u'\f'})
        text.replace(QChar(lineBreak), u' ');
    return text;
}

/// What the reader is asked for: the word being typed (the last, while no
/// blank follows it) finds every word it begins.
QString wordsToFind(const QString& typed)
{
    // "good mor" becomes "good mor*", while "good " and "good*" stay as they are. An empty text
    // stays empty, so a lone "*" is never made here.
    QString words = typed;
    if (!words.isEmpty() && !words.back().isSpace() && !words.endsWith(u'*'))
        words += u'*';
    return words;
}

// Watches the keys of the search box on behalf of the list. The box is its parent and deletes it,
// so nobody has to keep a pointer to it.
class SearchKeys final : public QObject {
public:
    SearchKeys(QLineEdit* edit, QListWidget* list) : QObject(edit), m_list(list)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Down from the search box goes on into the lines found.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus();
            // A line already selected stays selected; only a list without a current line starts at
            // the top.
            if (m_list->currentRow() < 0)
                m_list->setCurrentRow(0);
            // True ends the event here, so the search box doesn't get the key as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* m_list;
};

} // namespace

HistoryWindow::HistoryWindow(FormHost& app) : QWidget(nullptr, Qt::Window), m_app(app)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History - Tolvex"));
    resize(Width, Height);
    // Has to come first: the steps below write to the widgets made here.
    buildForm();

    const QString& file = m_app.platform().historyFile;
    // Without a file m_search stays null for the life of the window. Whatever uses it tests for
    // that, and offMessage gives the reason.
    if (!file.isEmpty()) {
        m_search = std::make_unique<history::HistorySearch>(file);
        connect(m_search.get(), &history::HistorySearch::searched, this,
                m_app.guard([this](int request, const QList<HistoryHit>& hits,
                                   const QString& error) { showHits(request, hits, error); }));
        connect(m_search.get(), &history::HistorySearch::dayRead, this,
                m_app.guard([this](int, qint64 lineId, const QList<HistoryLine>& lines,
                                   const QString& error) { showDay(lineId, lines, error); }));
        connect(m_search.get(), &history::HistorySearch::conversationsRead, this,
                m_app.guard([this](const QList<Conversation>& conversations, const QString&) {
                    fillConversations(conversations);
                }));
    }
    // What the window says of the history follows the history.
    HistoryRecorder& recorder = m_app.core().history();
    connect(&recorder, &HistoryRecorder::opened, this, [this] { showState(); });
    connect(&recorder, &HistoryRecorder::turnedOff, this, [this] { showState(); });
    // What was found is gone with the lines.
    connect(&recorder, &HistoryRecorder::cleared, this, m_app.guard([this] {
        LstDay->clear();
        LblDay->clear();
        // LstHits isn't cleared here; the answer to this search replaces its lines in showHits.
        searchNow();
    }));
    if (history::HistorySettings* settings = m_app.historySettings())
        connect(settings, &history::HistorySettings::keepHistoryChanged, this,
                [this] { showState(); });
    // Puts in the two fixed entries, all conversations and the board, so that there is a choice
    // before the partners have been read.
    fillConversations({});
    showState();
}

// Defaulted here and not in the header, because unique_ptr needs the full HistorySearch type to
// delete it and the header only declares its name.
HistoryWindow::~HistoryWindow() = default;

// Makes the widgets as children of the window, which deletes them. The signals are connected last,
// after the starting values are set, so setting up the form starts no search.
void HistoryWindow::buildForm()
{
    TxtSearch = named(new QLineEdit(this), "TxtSearch");
    TxtSearch->setPlaceholderText(
        QStringLiteral("Words to find (a word ending in * finds every word it begins)"));
    TxtSearch->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(QStringLiteral("&Find:"), this);
    searchLabel->setBuddy(TxtSearch);

    CmbConversation = named(new QComboBox(this), "CmbConversation");
    CmbConversation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CmbConversation->setMinimumContentsLength(16);
    auto* conversationLabel = new QLabel(QStringLiteral("&In:"), this);
    conversationLabel->setBuddy(CmbConversation);

    const QDate today = QDate::currentDate();
    const auto dateEdit = [this, today](const char* name) {
        auto* edit = named(new QDateEdit(today, this), name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Matches a check box that starts unticked; from then on the toggled connections below
        // keep the two in step.
        edit->setEnabled(false);
        return edit;
    };
    ChkFrom = named(new QCheckBox(QStringLiteral("F&rom"), this), "ChkFrom");
    DateFrom = dateEdit("DateFrom");
    ChkTo = named(new QCheckBox(QStringLiteral("&To"), this), "ChkTo");
    DateTo = dateEdit("DateTo");

    LblState = named(new QLabel(this), "LblState");
    // Left to itself a QLabel guesses the format, and an error text that looks like markup would
    // be drawn as such.
    LblState->setTextFormat(Qt::PlainText);
    LblState->setWordWrap(true);

    LstHits = named(new QListWidget(this), "LstHits");
    LstHits->setSelectionMode(QAbstractItemView::SingleSelection);
    LstHits->setAlternatingRowColors(true);
    LstHits->setWordWrap(true);
    LblDay = named(new QLabel(this), "LblDay");
    // The heading holds a partner's name, which must show as it is written, even with angle
    // brackets in it.
    LblDay->setTextFormat(Qt::PlainText);
    LstDay = named(new QListWidget(this), "LstDay");
    LstDay->setSelectionMode(QAbstractItemView::SingleSelection);
    LstDay->setWordWrap(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(conversationLabel);
    filters->addWidget(CmbConversation);
    filters->addSpacing(12);
    filters->addWidget(ChkFrom);
    filters->addWidget(DateFrom);
    filters->addWidget(ChkTo);
    filters->addWidget(DateTo);
    filters->addStretch(1);

    auto* search = new QHBoxLayout;
    search->addWidget(searchLabel);
    search->addWidget(TxtSearch, 1);

    auto* dayPane = new QWidget(this);
    auto* dayLayout = new QVBoxLayout(dayPane);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->addWidget(LblDay);
    dayLayout->addWidget(LstDay, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(LstHits);
    splitter->addWidget(dayPane);
    // Dragging the splitter can make a pane small but not hide it.
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(filters);
    layout->addWidget(LblState);
    layout->addWidget(splitter, 1);

    // The order runs from the words through the filters to the results. A date box is passed over
    // while it is disabled.
    setTabOrder(TxtSearch, CmbConversation);
    setTabOrder(CmbConversation, ChkFrom);
    setTabOrder(ChkFrom, DateFrom);
    setTabOrder(DateFrom, ChkTo);
    setTabOrder(ChkTo, DateTo);
    setTabOrder(DateTo, LstHits);
    setTabOrder(LstHits, LstDay);

    FindAction = named(new QAction(QStringLiteral("Find"), this), "FindAction");
    FindAction->setShortcut(QKeySequence::Find);
    FindAction->setShortcutContext(Qt::WindowShortcut);
    // The action is in no menu or tool bar, so the window has to hold it for its shortcut to work.
    addAction(FindAction);
    CloseAction = named(new QAction(QStringLiteral("Close"), this), "CloseAction");
    CloseAction->setShortcut(QKeySequence(Qt::Key_Escape));
    CloseAction->setShortcutContext(Qt::WindowShortcut);
    addAction(CloseAction);
    new SearchKeys(TxtSearch, LstHits);

    connect(FindAction, &QAction::triggered, this, [this] {
        TxtSearch->setFocus(Qt::ShortcutFocusReason);
        // With everything selected, typing replaces the old words.
        TxtSearch->selectAll();
    });
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);
    connect(TxtSearch, &QLineEdit::textChanged, this, m_app.guard([this] { searchNow(); }));
    // Enter in the search box opens the line found that is selected, the
    // newest when none is.
    connect(TxtSearch, &QLineEdit::returnPressed, this,
            m_app.guard([this] { openHit(std::max(0, LstHits->currentRow())); }));
    // Only a choice made in the box gets here: fillConversations and chooseConversation block the
    // signal while they change the entries.
    connect(CmbConversation, &QComboBox::currentIndexChanged, this,
            m_app.guard([this] { searchNow(); }));
    connect(ChkFrom, &QCheckBox::toggled, DateFrom, &QWidget::setEnabled);
    connect(ChkTo, &QCheckBox::toggled, DateTo, &QWidget::setEnabled);
    for (QCheckBox* box : {ChkFrom, ChkTo})
        connect(box, &QCheckBox::toggled, this, m_app.guard([this] { searchNow(); }));
    for (QDateEdit* edit : {DateFrom, DateTo})
        connect(edit, &QDateEdit::dateChanged, this, m_app.guard([this] { searchNow(); }));
    connect(LstHits, &QListWidget::itemActivated, this,
            m_app.guard([this](QListWidgetItem* item) { openHit(LstHits->row(item)); }));
}

void HistoryWindow::showFor(const std::optional<Conversation>& only)
{
    // Comes before searchNow, which reads the choice back from the box. The box is kept quiet
    // while it is set, so this starts no search by itself.
    chooseConversation(only);
    showState();
    // Asked for at each showing, so new partners turn up. The answer comes later in
    // fillConversations, which keeps the choice made above.
    if (m_search)
        m_search->conversations();
    searchNow();
    // Above the conversations when they stay on top, which would cover it.
    ownBoxBy(*this, nullptr);
    // A minimised window would stay minimised with show() alone.
    if (isMinimized())
        showNormal();
    else
        show();
    TxtSearch->setFocus(Qt::OtherFocusReason);
    TxtSearch->selectAll();
    // Raised with the keyboard once it is on the screen: the user goes on
    // typing there.
    bringForwardWhenShown(*this);
}

// The first reason that holds is the one told: no settings or file, then the user's option, then a
// store that is off. The settings are tested for null before they are asked anything.
QString HistoryWindow::offMessage() const
{
    const history::HistorySettings* settings = m_app.historySettings();
    if (!settings || m_app.platform().historyFile.isEmpty())
        return QStringLiteral("History is off: this copy of Tolvex keeps no history.");
    if (!settings->keepHistory())
        return QStringLiteral("History is off: keeping a history is switched off in the options.");
    // Turned off for this run: the words the program said on standard error.
    const history::HistoryStore* store = m_app.core().history().store();
    if (store && store->state() == history::HistoryStore::State::Off)
        return store->offMessage();
    // Having no store, or one in any other state, counts as no reason.
    return {};
}

// Only one thing is told: why the history is off, else the read error, else the count. An m_found
// of -1 means there is no count, because no search has been answered yet or the last one failed;
// the label is then empty.
void HistoryWindow::showState()
{
    const QString off = offMessage();
    QString text = off;
    if (text.isEmpty())
        text = m_readError;
    if (text.isEmpty() && m_found >= 0) {
        text = m_found == 0   ? QStringLiteral("Nothing found.")
               : m_found == 1 ? QStringLiteral("1 line found.")
                              : QStringLiteral("%1 lines found.").arg(m_found);
        // The query asks for no more than MostHits, so 200 may mean that more were left out, while
        // 199 is the true number.
        if (m_found >= MostHits)
            text =
                QStringLiteral("The newest %1 lines found; more words find fewer.").arg(MostHits);
    }
    LblState->setText(text);
    QPalette palette = LblState->palette();
    // The normal colour comes from the window's palette, because the label's own may still be
    // maroon from an earlier message.
    palette.setColor(QPalette::WindowText, off.isEmpty() && m_readError.isEmpty()
                                               ? this->palette().color(QPalette::WindowText)
                                               : windowsColor(colors::Maroon));
    LblState->setPalette(palette);
}

// Empty means all conversations. That is what entry 0 holds, and also what a box without a current
// entry gives.
std::optional<Conversation> HistoryWindow::chosenConversation() const
{
    const int index = CmbConversation->currentIndex();
    if (index < 0 || index >= m_choices.size())
        return std::nullopt;
    return m_choices[index];
}

// Rebuilds the entries without changing what is chosen, which is why no new search is needed
// afterwards.
void HistoryWindow::fillConversations(const QList<Conversation>& conversations)
{
    // Read before anything is cleared, since the choice is found through the current index and the
    // old m_choices.
    const std::optional<Conversation> chosen = chosenConversation();
    // Entry 0 is all conversations and entry 1 the board; partners follow from 2. A board in the
    // list read is skipped below, or it would appear twice.
    QList<std::optional<Conversation>> choices{std::nullopt, Conversation::board()};
    for (const Conversation& conversation : conversations) {
        if (!conversation.isBoard())
            choices << conversation;
    }
    // A partner chosen stays a choice, kept lines or not.
    if (chosen && !chosen->isBoard()) {
        const bool listed = std::any_of(choices.cbegin(), choices.cend(), [&](const auto& choice) {
            return choice && choice->sameAs(*chosen);
        });
        if (!listed)
            choices << chosen;
    }
    // Clearing and refilling move the current index, and each move would otherwise start a search
    // for a choice nobody made.
    const QSignalBlocker quiet(CmbConversation);
    CmbConversation->clear();
    m_choices = choices;
    // Stays 0, all conversations, when nothing was chosen.
    int current = 0;
    for (int i = 0; i < m_choices.size(); ++i) {
        const std::optional<Conversation>& choice = m_choices[i];
        CmbConversation->addItem(choice ? conversationName(*choice)
                                        : QStringLiteral("All conversations"));
        if (chosen && choice && choice->sameAs(*chosen))
            current = i;
    }
    CmbConversation->setCurrentIndex(current);
}

// Selects the conversation given, or entry 0 for none. One not listed yet, such as a partner
// without kept lines, is added at the end.
void HistoryWindow::chooseConversation(const std::optional<Conversation>& only)
{
    int index = 0;
    if (only) {
        // Marks "not found" until the loop meets a match.
        index = -1;
        for (int i = 0; i < m_choices.size(); ++i) {
            if (m_choices[i] && m_choices[i]->sameAs(*only))
                index = i;
        }
        if (index < 0) {
            // Added to m_choices and to the box alike, so that the new entry has the same index in
            // both.
            m_choices << only;
            const QSignalBlocker quiet(CmbConversation);
            CmbConversation->addItem(conversationName(*only));
            index = static_cast<int>(m_choices.size()) - 1;
        }
    }
    // Quiet, because the caller starts the search itself once everything is set.
    const QSignalBlocker quiet(CmbConversation);
    CmbConversation->setCurrentIndex(index);
}

void HistoryWindow::searchNow()
{
    if (!m_search)
        return;
    history::HistoryQuery query;
    query.words = wordsToFind(TxtSearch->text());
    query.conversation = chosenConversation();
    // Whole days, in local time: "to" takes in the day it names.
    if (ChkFrom->isChecked())
        query.from = DateFrom->date().startOfDay();
    // The bound is the start of the next day: 5 March gives the start of 6 March. Adding a day to
    // the date, not 24 hours to a time, keeps this right when the clocks change.
    if (ChkTo->isChecked())
        query.to = DateTo->date().addDays(1).startOfDay();
    query.limit = MostHits;
    // Set before the request goes out, so busy() is true until showHits has the answer.
    m_searchPending = true;
    m_search->search(query, HitContext);
}

// Replaces the list with the lines of the answer. Each item is one text of several rows: date and
// conversation, the lines before, the line found marked with ">", and the lines after.
void HistoryWindow::showHits(int, const QList<HistoryHit>& hits, const QString& error)
{
    m_searchPending = false;
    m_readError = error;
    // A failed search gets -1 and not 0, so it isn't reported as "Nothing found."
    m_found = error.isEmpty() ? static_cast<int>(hits.size()) : -1;
    LstHits->clear();
    for (const HistoryHit& hit : hits) {
        QStringList text{hit.line.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                         QStringLiteral("  ") + conversationName(hit.line.conversation)};
        for (const HistoryLine& line : hit.before)
            text << QStringLiteral("      ") + oneLine(line.text);
        text << QStringLiteral("  >  ") + oneLine(hit.line.text);
        for (const HistoryLine& line : hit.after)
            text << QStringLiteral("      ") + oneLine(line.text);
        // Being given the list, the item adds itself at the end and belongs to it.
        auto* item = new QListWidgetItem(text.join(u'\n'), LstHits);
        // The id is how openHit later tells the reader which line's day to fetch.
        item->setData(Qt::UserRole, hit.line.id);
    }
    // Only selects the line, so that Enter in the search box opens it; no day is read yet.
    if (LstHits->count() > 0)
        LstHits->setCurrentRow(0);
    showState();
}

void HistoryWindow::openHit(int row)
{
    // item() gives null for a row out of range, as when Enter is pressed with an empty list and
    // row 0 is asked for.
    const QListWidgetItem* item = LstHits->item(row);
    if (!item || !m_search)
        return;
    LstHits->setCurrentRow(row);
    m_dayPending = true;
    m_search->dayAround(item->data(Qt::UserRole).toLongLong());
}

void HistoryWindow::showDay(qint64 lineId, const QList<HistoryLine>& lines, const QString& error)
{
    m_dayPending = false;
    // The old day goes even if the new one can't be shown, so the lines never stand under a
    // heading that isn't theirs.
    LstDay->clear();
    // With no lines the heading shows the error, or nothing if there is none, and the keyboard
    // stays where it was.
    if (lines.isEmpty()) {
        LblDay->setText(error);
        return;
    }
    // The first line speaks for all: the heading takes the conversation and the date from it.
    const HistoryLine& first = lines.first();
    LblDay->setText(conversationName(first.conversation) + QStringLiteral(", ") +
                    QLocale().toString(first.time.date(), QLocale::LongFormat));
    QListWidgetItem* hit = nullptr;
    for (const HistoryLine& line : lines) {
        auto* item = new QListWidgetItem(line.time.toString(QStringLiteral("HH:mm:ss")) +
                                             QStringLiteral("  ") + oneLine(line.text),
                                         LstDay);
        item->setData(Qt::UserRole, line.id);
        if (line.id == lineId)
            hit = item;
    }
    // Stays null if the line asked for isn't among those read; the day is then shown without a
    // selection.
    if (hit) {
        LstDay->setCurrentItem(hit);
        LstDay->scrollToItem(hit, QAbstractItemView::PositionAtCenter);
    }
    // The arrow keys now move through the day.
    LstDay->setFocus(Qt::OtherFocusReason);
}

} // namespace tolvex
