// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tolvex {

class TolvexApp;

/// The public news board: every public line on the subnet, an input line and
/// the list of the peers' nicknames.
class TFrmPublic : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPublic(TolvexApp& app);
    ~TFrmPublic() override;

    QPlainTextEdit* txtpublic = nullptr;
    QLineEdit* txtsend = nullptr;
    QListWidget* lstusers = nullptr;

private:
    TolvexApp& m_app;
};

} // namespace tolvex
