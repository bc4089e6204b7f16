// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;

namespace tolvex {

class TolvexApp;

/// The options dialog: it reads the settings file when the program starts and
/// writes it back on "&Ok".
class TFrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOptions(TolvexApp& app);
    ~TFrmOptions() override;

    /// Shows the dialog modally.
    void ShowModal();

    /// The busy text sent as the automatic reply while away.
    QLineEdit* txtbusy = nullptr;

private:
    TolvexApp& m_app;
};

} // namespace tolvex
