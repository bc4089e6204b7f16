// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/HistoryLine.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace tolvex {

class FormHost;

namespace history {
class HistorySearch;
struct HistoryHit;
} // namespace history

/// The History window: finds what was written in every conversation as the
/// user types, each line found with the lines around it, and shows the whole
/// day of a conversation around a line found. It reads the user's history on
/// a thread of its own, so typing never waits for the disk. One per copy.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(FormHost& app);
    ~HistoryWindow() override;

    /// Shows the window (or brings it forward), searching the conversation
    /// given, or every one.
    void showFor(const std::optional<history::Conversation>& only);

    /// The words to find, as typed.
    QLineEdit* TxtSearch = nullptr;
    /// Every conversation, the board, or one partner.
    QComboBox* CmbConversation = nullptr;
    /// The dates the lines are from, each bound only while ticked.
    QCheckBox* ChkFrom = nullptr;
    QDateEdit* DateFrom = nullptr;
    QCheckBox* ChkTo = nullptr;
    QDateEdit* DateTo = nullptr;
    /// Whether the history is kept, or how many lines were found.
    QLabel* LblState = nullptr;
    /// The lines found, newest first, each with the lines around it.
    QListWidget* LstHits = nullptr;
    /// The conversation and day shown below.
    QLabel* LblDay = nullptr;
    /// The whole day of a line found, with that line selected.
    QListWidget* LstDay = nullptr;
    QAction* FindAction = nullptr;  ///< Ctrl+F: back to the search box
    QAction* CloseAction = nullptr; ///< Esc

    /// Why the window finds nothing new: the history is off for this run or
    /// not kept. Empty while it is kept.
    QString offMessage() const;
    /// True while a search or a day asked for has not been answered yet.
    bool busy() const { return m_searchPending || m_dayPending; }

    /// Searches again with what the window shows.
    void searchNow();
    /// Shows the day of the line found at the row of LstHits.
    void openHit(int row);

private:
    void buildForm();
    void showState();
    void fillConversations(const QList<history::Conversation>& conversations);
    void showHits(int request, const QList<history::HistoryHit>& hits, const QString& error);
    void showDay(qint64 lineId, const QList<history::HistoryLine>& lines, const QString& error);
    std::optional<history::Conversation> chosenConversation() const;
    void chooseConversation(const std::optional<history::Conversation>& only);

    FormHost& m_app;
    std::unique_ptr<history::HistorySearch> m_search;
    /// What each entry of CmbConversation stands for.
    QList<std::optional<history::Conversation>> m_choices;
    bool m_searchPending = false;
    bool m_dayPending = false;
    /// A reader's complaint, told while the history is not off anyway.
    QString m_readError;
    int m_found = -1;
};

} // namespace tolvex
