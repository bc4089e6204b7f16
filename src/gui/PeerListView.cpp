// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerListView.h"

#include "ImageList.h"
#include "core/Limits.h"
#include "core/PeerDirectory.h"

#include <QAccessible>
#include <QCache>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tolvex {

namespace {

// Room between the items of a row.
constexpr int ItemPadding = 4;
// During a burst of changes the list is repainted at most once a frame, at
// 60 frames a second, which is all a screen shows.
constexpr int FrameMilliseconds = 16;
// While a flood of new or departing peers lasts, the items are placed anew
// (with thousands listed, the most a change costs) at most ten times a second.
constexpr int FloodLayoutMilliseconds = 100;

/// Everything of an item's look that differs between items.
struct PictureKey {
    QString text;
    QSize size;
    qreal ratio = 1;
    int state = 0;
    qint64 icon = 0;
    QRgb color = 0;
    bool bold = false;
    bool pictured = false;

    friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.state, key.icon,
                      key.color, key.bold);
}

} // namespace

class PeerListView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(PeerListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    ItemLook look;

    /// Draws each item as the style does, from a picture of it kept from the
    /// last time it looked the same: laying out and shaping the captions of
    /// every item shown is most of what a repaint costs.
    void paint(QPainter* painter, const QStyleOptionViewItem& given,
               const QModelIndex& index) const override
    {
        const QRect room = given.rect;
        const qreal ratio = painter->device()->devicePixelRatio();
        const PictureKey key = pictureKey(given, index, ratio);
        if (const QPixmap* picture = m_pictures.object(key)) {
            painter->drawPixmap(room.topLeft(), *picture);
            return;
        }
        auto picture = std::make_unique<QPixmap>(room.size() * ratio);
        picture->setDevicePixelRatio(ratio);
        picture->fill(Qt::transparent);
        {
            QPainter drawing(picture.get());
            QStyleOptionViewItem placed = given;
            placed.rect = QRect(QPoint(0, 0), room.size());
            QStyledItemDelegate::paint(&drawing, placed, index);
        }
        painter->drawPixmap(room.topLeft(), *picture);
        const qsizetype bytes = qsizetype(picture->width()) * picture->height() * 4;
        if (bytes <= limits::PeerItemPictureBytes)
            m_pictures.insert(key, picture.release(), bytes);
    }

    /// For a change of font, style, palette or look, which the pictures'
    /// keys do not hold.
    void forgetPictures() { m_pictures.clear(); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const ImageList* images = m_view.stateImages()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = images->icon(index.data(PeerStateRole).toInt());
            option->decorationSize = images->size();
        }
        const auto [color, font] = lookOf(index.row());
        option->font = font;
        // Set only when it differs: setting it copies the palette.
        if (option->palette.color(QPalette::Text) != color)
            option->palette.setColor(QPalette::Text, color);
    }

private:
    /// The colour and font the item at the row is drawn in.
    std::pair<QColor, QFont> lookOf(int row) const
    {
        QColor color = Qt::black;
        QFont font = m_view.font();
        if (look)
            look(row, color, font);
        return {color, font};
    }

    /// What the item will look like, found without laying it out.
    PictureKey pictureKey(const QStyleOptionViewItem& given, const QModelIndex& index,
                          qreal ratio) const
    {
        constexpr QStyle::State Drawn = QStyle::State_Selected | QStyle::State_HasFocus |
                                        QStyle::State_MouseOver | QStyle::State_Active |
                                        QStyle::State_Enabled;
        const auto [color, font] = lookOf(index.row());
        const ImageList* images = m_view.stateImages();
        return {index.data(Qt::DisplayRole).toString(),
                given.rect.size(),
                ratio,
                int(given.state & Drawn),
                images ? images->icon(index.data(PeerStateRole).toInt()).cacheKey() : 0,
                color.rgba(),
                font.bold(),
                images != nullptr};
    }

    PeerListView& m_view;
    mutable QCache<PictureKey, QPixmap> m_pictures{limits::PeerItemPictureBytes};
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
    // Each new item makes the view place every item again, in one pass (in a
    // flood at most ten times a second, see doItemsLayout). Qt's own batches
    // would start again from the first item at every new peer and, with
    // thousands listed, keep the event loop placing items for as long as a
    // flood of new peers lasts.
    setLayoutMode(QListView::SinglePass);
    setListStyle(true);
    connect(&peers, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { growGrid(first, last); });
    // A change of state alone leaves the caption, and so the item's width,
    // as it was: only a new caption is measured.
    connect(&peers, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    growGrid(first.row(), last.row());
            });
    // An item that moves (a nickname change sorts it elsewhere) leaves every
    // place of the grid as it was; Qt lays all items out again all the same,
    // which with thousands listed is most of what a burst of nickname changes
    // costs. Where this Qt version lets that reaction go, a move only repaints.
    // The selection and the current item follow the move either way: the
    // model keeps them.
    // A screen reader is told the list changed, as Qt would have told it.
    const bool movesRepaintOnly =
        QObject::disconnect(&peers, SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)),
                            this, SLOT(_q_rowsMoved(QModelIndex, int, int, QModelIndex, int)));
    if (movesRepaintOnly) {
        connect(&peers, &QAbstractItemModel::rowsMoved, this, [this] {
            repaintSoon(viewport()->rect());
            if (QAccessible::isActive()) {
                QAccessibleTableModelChangeEvent changed(
                    this, QAccessibleTableModelChangeEvent::ModelReset);
                QAccessible::updateAccessibility(&changed);
            }
        });
    }
    connect(&peers, &QAbstractItemModel::rowsInserted, this, &PeerListView::noteChange);
    connect(&peers, &QAbstractItemModel::rowsRemoved, this, &PeerListView::noteChange);
    connect(&peers, &QAbstractItemModel::dataChanged, this, &PeerListView::noteChange);
    connect(&peers, &QAbstractItemModel::rowsMoved, this, &PeerListView::noteChange);
    connect(&peers, &QAbstractItemModel::layoutChanged, this, &PeerListView::noteChange);
    connect(&peers, &QAbstractItemModel::modelReset, this, &PeerListView::noteChange);
    m_nextFrame = new QTimer(this);
    m_nextFrame->setSingleShot(true);
    m_nextFrame->setInterval(FrameMilliseconds);
    connect(m_nextFrame, &QTimer::timeout, this, &PeerListView::resumeRepaints);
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

void PeerListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles)
{
    // A wrapping list view lays every item out again when one changes, in
    // case its size changed: with thousands listed, a state change would
    // cost a layout of them all and a repaint of everything shown. Here each
    // item has the grid's size (growGrid widens the grid first when a caption
    // needs more room), so a change moves nothing: repainting the changed
    // items is enough.
    if (!m_layoutWaiting && !m_holdingRepaints) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Items waiting to be placed are placed anew and repainted whole soon:
    // nothing to repaint now (which would place them first). Held repaints
    // wait for the end of the frame. A screen reader is told at once.
    // (After a move in the frame everything shown is repainted anyway.)
    if (!m_layoutWaiting && !(QRegion(viewport()->rect()) - m_heldRegion).isEmpty())
        repaintSoon(regionOfRows(topLeft.row(), bottomRight.row()));
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent changed(this,
                                                 QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(topLeft.row());
        changed.setLastRow(bottomRight.row());
        changed.setFirstColumn(topLeft.column());
        changed.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&changed);
    }
}

void PeerListView::repaintSoon(const QRegion& region)
{
    if (m_holdingRepaints)
        m_heldRegion += region;
    else
        viewport()->update(region);
}

QRegion PeerListView::regionOfRows(int firstRow, int lastRow) const
{
    // Beyond a column or so of items, the rectangles would cost more than
    // the repaint they save.
    constexpr int RowsAtMost = 64;
    const QRect shown = viewport()->rect();
    if (lastRow - firstRow >= RowsAtMost)
        return shown;
    QRegion region;
    for (int row = firstRow; row <= lastRow; ++row)
        region += QListView::visualRect(m_peers.index(row)) & shown;
    return region;
}

void PeerListView::scrollContentsBy(int dx, int dy)
{
    // Scrolling moves the pixels shown, and what Qt is to repaint with them;
    // what is held is handed to Qt first, so that it moves along.
    if (m_holdingRepaints && !m_heldRegion.isEmpty())
        viewport()->update(std::exchange(m_heldRegion, QRegion()));
    QListView::scrollContentsBy(dx, dy);
}

void PeerListView::paintEvent(QPaintEvent* event)
{
    // Beyond some rectangles, one pass over their bounding rectangle.
    constexpr int PartsAtMost = 32;
    const QRegion& region = event->region();
    if (region.rectCount() <= 1 || region.rectCount() > PartsAtMost) {
        QListView::paintEvent(event);
        return;
    }
    for (const QRect& part : region) {
        QPaintEvent partEvent(part);
        QListView::paintEvent(&partEvent);
    }
}

void PeerListView::noteChange()
{
    if (!m_frameStart.isValid() || m_frameStart.elapsed() >= FrameMilliseconds) {
        m_frameStart.start();
        m_changesInFrame = 0;
    }
    ++m_changesInFrame;
    m_flooding = m_lastChange.isValid() && m_lastChange.elapsed() < FrameMilliseconds;
    m_lastChange.start();
}

bool PeerListView::inFlood() const
{
    return m_flooding && m_lastChange.elapsed() < FrameMilliseconds;
}

void PeerListView::doItemsLayout()
{
    if (inFlood() && !m_placesAsked) {
        if (!m_layoutWaiting) {
            m_layoutWaiting = true;
            // Nothing is painted from items that wait to be placed.
            for (QWidget* part : repaintedParts())
                part->setUpdatesEnabled(false);
            if (!m_nextFrame->isActive())
                m_nextFrame->start(FrameMilliseconds);
        }
        return;
    }
    layOutNow();
}

void PeerListView::layOutNow() const
{
    m_layoutWaiting = false;
    // Placing the items changes nothing that the list tells.
    auto* self = const_cast<PeerListView*>(this);
    self->QListView::doItemsLayout();
    self->viewport()->update();
    m_lastLayout.start();
    // The time spent placing the items is no pause in a flood: a slow machine
    // places thousands of items slower than a flood brings the next change.
    if (m_lastChange.isValid())
        m_lastChange.start();
}

void PeerListView::layOutWaitingItems() const
{
    if (m_layoutWaiting)
        layOutNow();
}

void PeerListView::updateGeometries()
{
    // Scroll bars measured from items that wait to be placed would take the
    // list back to its first column.
    if (!m_layoutWaiting)
        QListView::updateGeometries();
}

QRect PeerListView::visualRect(const QModelIndex& index) const
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    return QListView::visualRect(index);
}

QModelIndex PeerListView::indexAt(const QPoint& point) const
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    return QListView::indexAt(point);
}

void PeerListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    QListView::scrollTo(index, hint);
}

QModelIndex PeerListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    return QListView::moveCursor(cursorAction, modifiers);
}

void PeerListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    QListView::setSelection(rect, command);
}

QRegion PeerListView::visualRegionForSelection(const QItemSelection& selection) const
{
    const QScopedValueRollback asked(m_placesAsked, true);
    layOutWaitingItems();
    return QListView::visualRegionForSelection(selection);
}

bool PeerListView::viewportEvent(QEvent* event)
{
    if (m_layoutWaiting) {
        switch (event->type()) {
        case QEvent::Paint:      // repainted whole once the items are placed
        case QEvent::HoverEnter: // the item under the pointer can wait for
        case QEvent::HoverMove:  // them too: placing thousands of items at
        case QEvent::HoverLeave: // every move of the pointer costs too much
            return true;
        default:
            break;
        }
    }
    const bool handled = QListView::viewportEvent(event);
    // A burst of changes (a flood of datagrams) would repaint the list in
    // every turn of the event loop. After a repaint in a burst, the items
    // that change are repainted at the end of the frame, together; a single
    // change is still repainted alone and at once. (New, departing and
    // renamed peers in a burst wait for their placing, see doItemsLayout.)
    if (event->type() == QEvent::Paint && m_changesInFrame > 1 &&
        m_frameStart.elapsed() < FrameMilliseconds && !m_nextFrame->isActive()) {
        m_holdingRepaints = true;
        m_nextFrame->start(FrameMilliseconds);
    }
    return handled;
}

void PeerListView::resumeRepaints()
{
    // While the changes go on, items waiting to be placed wait (repaints with
    // them) until the last placing is FloodLayoutMilliseconds old; one frame
    // after the last change, they are placed and repainted at once.
    const qint64 sinceChange = m_lastChange.isValid() ? m_lastChange.elapsed() : FrameMilliseconds;
    if (m_flooding && sinceChange < FrameMilliseconds && m_layoutWaiting &&
        m_lastLayout.isValid() && m_lastLayout.elapsed() < FloodLayoutMilliseconds) {
        m_nextFrame->start(std::max<int>(1, FrameMilliseconds - int(sinceChange)));
        return;
    }
    layOutWaitingItems();
    if (m_holdingRepaints) {
        m_holdingRepaints = false;
        viewport()->update(std::exchange(m_heldRegion, QRegion()));
    }
    // Updates enabled again repaint each part whole (after a placing).
    for (QWidget* part : repaintedParts())
        part->setUpdatesEnabled(true);
}

std::array<QWidget*, 3> PeerListView::repaintedParts() const
{
    return {viewport(), horizontalScrollBar(), verticalScrollBar()};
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
    m_delegate->forgetPictures();
    m_widestItem = 0;
    growGrid(0, m_peers.count() - 1);
    setGrid();
}

void PeerListView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureAgain();
    else if (event->type() == QEvent::PaletteChange)
        m_delegate->forgetPictures();
}

void PeerListView::setGrid()
{
    const int pictureHeight = m_images ? m_images->size().height() : 0;
    const int textHeight = QFontMetrics(font()).height();
    setGridSize(QSize(m_widestItem + ItemPadding, std::max(pictureHeight, textHeight) + 2));
}

} // namespace tolvex
