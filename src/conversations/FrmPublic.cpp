// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmPublic.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace tolvex {

// Builds the news board window: the read-only transcript and the user list share the upper row,
// above the input line, and all three are children that Qt deletes with the window.
TFrmPublic::TFrmPublic(TolvexApp& app) : QWidget(nullptr, Qt::Tool), m_app(app)
{
    setObjectName(QStringLiteral("FrmPublic"));
    setWindowTitle(QStringLiteral("Public news board"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    txtpublic = new QPlainTextEdit(this);
    txtpublic->setObjectName(QStringLiteral("txtpublic"));
    txtpublic->setReadOnly(true);
    lstusers = new QListWidget(this);
    lstusers->setObjectName(QStringLiteral("lstusers"));
    // Fixed, so that a wider window gives its extra width to the transcript.
    lstusers->setFixedWidth(121);
    txtsend = new QLineEdit(this);
    txtsend->setObjectName(QStringLiteral("txtsend"));
    layout->addWidget(txtpublic, 0, 0);
    layout->addWidget(lstusers, 0, 1);
    // Row 1, column 0, one row high and two columns wide.
    layout->addWidget(txtsend, 1, 0, 1, 2);
}

TFrmPublic::~TFrmPublic() = default;

} // namespace tolvex
