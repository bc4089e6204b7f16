// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainListView.h"

#include <QStyledItemDelegate>

namespace tolvex {

namespace {

class FixedHeightDelegate final : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The width is the list's: a line reaches as far as the list does.
        return {1, m_height};
    }

private:
    int m_height;
};

} // namespace

PlainListView::PlainListView(int itemHeight, QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FixedHeightDelegate(itemHeight, this));
}

} // namespace tolvex
