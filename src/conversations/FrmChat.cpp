// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmChat.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tolvex {

// Builds the conversation window: a read-only transcript that takes the spare height, with the
// input line below, both children that Qt deletes with the window.
TFrmChat::TFrmChat(TolvexApp& app, QWidget* owner) : QWidget(owner, Qt::Window), m_app(app)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    txtinc = new QPlainTextEdit(this);
    txtinc->setObjectName(QStringLiteral("txtinc"));
    txtinc->setReadOnly(true);
    layout->addWidget(txtinc);
    txtsend = new QLineEdit(this);
    txtsend->setObjectName(QStringLiteral("txtsend"));
    layout->addWidget(txtsend);
    setWindowTitle(QStringLiteral("Private - ") + PeerNick);
}

TFrmChat::~TFrmChat() = default;

void TFrmChat::appendLine(const QString& line)
{
    // Plain text, so markup shows as typed; a line feed inside the line starts another paragraph.
    txtinc->appendPlainText(line);
}

} // namespace tolvex
