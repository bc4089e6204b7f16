// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmOptions.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tolvex {

// Builds a parentless dialog around one line edit, which takes at most 50 characters and is
// deleted with the dialog; ShowModal blocks in exec() and drops its result code.
TFrmOptions::TFrmOptions(TolvexApp& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("FrmOptions"));
    auto* layout = new QVBoxLayout(this);
    txtbusy = new QLineEdit(QStringLiteral("User is busy"), this);
    txtbusy->setObjectName(QStringLiteral("txtbusy"));
    txtbusy->setMaxLength(50);
    layout->addWidget(txtbusy);
}

TFrmOptions::~TFrmOptions() = default;

void TFrmOptions::ShowModal()
{
    exec();
}

} // namespace tolvex
