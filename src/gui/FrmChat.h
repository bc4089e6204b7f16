// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputLine.h"
#include "TranscriptView.h"

#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;
class QTimer;

namespace tolvex {

class FormHost;

/// A private conversation with one partner: the transcript above an input
/// line. It stays above ordinary windows; closing it only hides it, and it
/// lives, transcript, flood state and all, until the main window goes.
class TFrmChat : public QWidget {
    Q_OBJECT
public:
    /// A hidden window owned by `owner` (the main window), destroyed with it.
    TFrmChat(FormHost& app, QWidget* owner);
    ~TFrmChat() override;

    /// The partner's nickname. The creator sets it, and the caption with it.
    QString PeerNick;

    TranscriptView* txtinc = nullptr;
    QLineEdit* txtsend = nullptr;
    /// Lifts a flood halt after 30 seconds.
    QTimer* FloodTimer = nullptr;
    /// Holds the window's actions.
    QObject* ActionList1 = nullptr;
    /// "Clear" (F1): empties the transcript.
    QAction* Clear = nullptr;
    /// "Font" (F2): the transcript's font from the shared font dialog. Its
    /// object name is "font"; the member is named apart from QWidget::font().
    QAction* fontAction = nullptr;
    /// "History..." (Ctrl+H): what was written with the partner, searched.
    /// Also in the transcript's context menu.
    QAction* History = nullptr;

    /// The last five non-empty lines entered here, for the flood test, and
    /// the slot the next one goes to.
    const std::array<QString, ChatLineRules::Slots>& RecentLines() const;
    int RecentCount() const;

    /// Appends one plain line to the transcript.
    void appendLine(const QString& line);

    // Handlers.
    void TxtSendKeyPress();
    void FormActivate();
    void FloodTimerTimer();
    void ClearExecute();
    void fontExecute();
    void HistoryExecute();
    void txtincChange();
    void FormCloseQuery();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    FormHost& m_app;
    std::unique_ptr<InputLine<ChatLineRules>> m_inputLine;
};

} // namespace tolvex
