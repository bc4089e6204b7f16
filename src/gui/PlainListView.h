// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

namespace tolvex {

/// A list of plain lines of text, every line as high as given and as wide as
/// the list, laid out by arithmetic however many there are.
class PlainListView : public QListView {
    Q_OBJECT
public:
    PlainListView(int itemHeight, QWidget* parent);
};

} // namespace tolvex
