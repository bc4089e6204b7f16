// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace tolvex {

class TolvexApp;

/// A private conversation with one partner: the transcript above an input
/// line. Closing it only hides it.
class TFrmChat : public QWidget {
    Q_OBJECT
public:
    TFrmChat(TolvexApp& app, QWidget* owner);
    ~TFrmChat() override;

    /// The partner's nickname.
    QString PeerNick;

    QPlainTextEdit* txtinc = nullptr;
    QLineEdit* txtsend = nullptr;

    /// Appends one plain line to the transcript.
    void appendLine(const QString& line);

private:
    TolvexApp& m_app;
};

} // namespace tolvex
