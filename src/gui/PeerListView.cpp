// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerListView.h"

#include "ImageList.h"
#include "core/PeerDirectory.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace tolvex {

namespace {

// Room between the items of a row.
constexpr int ItemPadding = 4;
// Items placed per turn of the event loop: more than a window shows.
constexpr int LayoutBatch = 200;

} // namespace

class PeerListView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(PeerListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    ItemLook look;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const ImageList* images = m_view.stateImages()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = images->icon(index.data(PeerStateRole).toInt());
            option->decorationSize = images->size();
        }
        QColor color = Qt::black;
        QFont font = m_view.font();
        if (look)
            look(index.row(), color, font);
        option->font = font;
        option->palette.setColor(QPalette::Text, color);
    }

private:
    PeerListView& m_view;
};

PeerListView::PeerListView(PeerDirectory& peers, QWidget* parent)
    : QListView(parent), m_peers(peers), m_delegate(new Delegate(*this))
{
    setModel(&peers);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setViewMode(QListView::ListMode);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Each new item makes the view place every item again. In batches, one
    // batch per turn of the event loop, a flood of new peers costs a batch
    // per turn however long the list is, and the program keeps answering.
    setLayoutMode(QListView::Batched);
    setBatchSize(LayoutBatch);
    setListStyle(true);
    connect(&peers, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { growGrid(first, last); });
    connect(&peers, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                growGrid(first.row(), last.row());
            });
    setGrid();
}

PeerListView::~PeerListView() = default;

void PeerListView::setItemLook(ItemLook look)
{
    m_delegate->look = std::move(look);
    measureAgain();
    viewport()->update();
}

void PeerListView::setStateImages(const ImageList* images)
{
    m_images = images;
    setIconSize(images ? images->size() : QSize());
    measureAgain();
    viewport()->update();
}

void PeerListView::setListStyle(bool listStyle)
{
    // List style: captions in columns, filled top to bottom; small icons:
    // rows, filled left to right. Both wrap and rearrange when resized.
    setFlow(listStyle ? QListView::TopToBottom : QListView::LeftToRight);
    viewport()->update();
}

std::optional<int> PeerListView::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first().row();
}

std::optional<int> PeerListView::focusedRow() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.row();
}

void PeerListView::repaintItems()
{
    // The own item may be another one now, and bold.
    measureAgain();
    viewport()->update();
}

void PeerListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

void PeerListView::growGrid(int firstRow, int lastRow)
{
    // Each item measured as the delegate draws it, in its own font (the own
    // item is bold) with the style's margins beside its picture and caption:
    // a caption measured in any other way is cut short by an ellipsis.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = m_widestItem;
    for (int row = firstRow; row <= lastRow && row < m_peers.count(); ++row)
        widest = std::max(widest, m_delegate->sizeHint(option, m_peers.index(row)).width());
    if (widest == m_widestItem)
        return;
    m_widestItem = widest;
    setGrid();
}

void PeerListView::measureAgain()
{
    m_widestItem = 0;
    growGrid(0, m_peers.count() - 1);
    setGrid();
}

void PeerListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureAgain();
}

void PeerListView::setGrid()
{
    const int pictureHeight = m_images ? m_images->size().height() : 0;
    const int textHeight = QFontMetrics(font()).height();
    setGridSize(QSize(m_widestItem + ItemPadding, std::max(pictureHeight, textHeight) + 2));
}

} // namespace tolvex
