/*
 * Builds the icon menu as a one-column tree and decides what a click or key on a row does. Each
 * row carries a raw pointer to an item owned by FItems. A fill runs StartFill, AddItem and EndFill
 * in that order, and FInFill blocks clicks and focus moves meanwhile. The selection is
 * FSelectedIndex, a row position counted from the top over all levels, and the row delegate asks
 * RowLook for colours at each paint. A choice is reported to the callback first, and the selection
 * then follows unless the handler called RefuseSelection. UpdateGrid redoes the layout after a
 * fill, a removal, a toggle or a show.
 */
#include "overviews/ui/KXLeftSideMenu.h"

#include "app/ui/MainFormServices.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QEvent>
#include <QtCore/QSet>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

const QString kLeftSideSection = QStringLiteral("UI");
const QString kLeftSideIdent = QStringLiteral("LeftSideMenuExpanded");
// Width of the caption column while expanded.
constexpr int kLeftSideCaptionWidth = 170;
constexpr int kLeftSideIconSize = 32;

// Rows draw with the colours the menu chooses for them (selection, focus, errors).
class TLeftSideRowDelegate : public QStyledItemDelegate {
public:
    // The menu becomes the QObject parent and so deletes the delegate; setItemDelegate does not
    // take ownership of it.
    TLeftSideRowDelegate(TKXLeftSideMainForm& Menu) : QStyledItemDelegate(&Menu), FMenu(Menu) {}

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // Only the height is replaced. UpdateGrid adds up the same two constants to see whether
        // the rows overflow the list, so the heights drawn and the heights counted must stay
        // equal.
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        s.setHeight(Index.parent().isValid() ? TKXLeftSideMainForm::NestedRowHeight
                                             : TKXLeftSideMainForm::TopRowHeight);
        return s;
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem opt(Option);
        initStyleOption(&opt, Index);
        // AddItem stored this pointer under Qt::UserRole. The row does not own the item, so no row
        // may be painted after its entry in FItems is gone.
        const auto* item = static_cast<const TKXLeftSideItem*>(Index.data(Qt::UserRole).value<void*>());
        const TKXLeftSideMainForm::TRowLook look = FMenu.RowLook(item);
        // Without these two states the style draws no highlight or focus frame of its own over the
        // background filled next.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (look.Background.isValid()) Painter->fillRect(opt.rect, look.Background);
        opt.palette.setColor(QPalette::Text, look.Text);
        opt.font.setBold(look.Bold);
        // The caption is dropped for this paint alone; the row keeps its text, which Caption and
        // RowHint still read while the menu is collapsed.
        if (!FMenu.Expanded()) opt.text.clear();
        QStyledItemDelegate::paint(Painter, opt, Index);
    }

private:
    TKXLeftSideMainForm& FMenu;
};

QIcon LeftSideExpandPicture(QStyle::StandardPixmap Arrow)
{
    return QApplication::style()->standardIcon(Arrow);
}

}  // namespace

// The skin is asked first. A missing hook or an invalid colour from it leads to the fixed colours
// below, and a name not listed there gets the dark text colour instead of an error.
QColor LeftSideSkinColor(const QString& Name)
{
    if (MainFormServices().SkinColor) {
        const QColor c = MainFormServices().SkinColor(Name);
        if (c.isValid()) return c;
    }
    if (Name == QLatin1String("ErrorColor")) return QColor(0xFF, 0x00, 0x00);
    if (Name == QLatin1String("ContentOddColor")) return QColor(0xE8, 0xEE, 0xEA);
    if (Name == QLatin1String("OverviewBackgroundColor")) return QColor(0xC8, 0xD6, 0xCE);
    if (Name == QLatin1String("LeftsideMenu")) return QColor(0xF4, 0xF6, 0xF5);
    return QColor(0x20, 0x20, 0x20);  // "GeneralText" and anything else
}

// --- TKXLeftsidePanel ------------------------------------------------------------------

TKXLeftsidePanel::TKXLeftsidePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LeftsideMenu"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
}

void TKXLeftsidePanel::paintEvent(QPaintEvent* Event)
{
    QFrame::paintEvent(Event);
    const QColor colour = LeftSideSkinColor(QStringLiteral("LeftsideMenu"));
    QPainter(this).fillRect(rect(), colour);
    // The font and colour are handed on during painting, so a changed skin reaches the list with
    // the next repaint. The comparisons matter: setFont and setPalette can request another paint,
    // and calling them unconditionally here could keep the widget repainting.
    if (parentWidget() && font() != parentWidget()->font()) setFont(parentWidget()->font());
    if (Treelist) {
        QPalette p = Treelist->palette();
        if (p.color(QPalette::Base) != colour) {
            p.setColor(QPalette::Base, colour);
            Treelist->setPalette(p);
        }
        if (Treelist->font() != font()) Treelist->setFont(font());
    }
}

// --- TKXLeftSideMainForm ---------------------------------------------------------------

TKXLeftSideMainForm::TKXLeftSideMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KXLeftSideMainForm"));
    FPanel = new TKXLeftsidePanel(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FPanel);

    panBody = new QWidget(FPanel);
    panBody->setObjectName(QStringLiteral("panBody"));
    auto* panelLayout = new QVBoxLayout(FPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(panBody);
    auto* body = new QVBoxLayout(panBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    tlMain = new QTreeWidget(panBody);
    tlMain->setObjectName(QStringLiteral("tlMain"));
    tlMain->setColumnCount(1);
    tlMain->setHeaderHidden(true);
    tlMain->setRootIsDecorated(false);
    tlMain->setIndentation(10);
    tlMain->setFrameShape(QFrame::NoFrame);
    tlMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The menu keeps its selection itself; the list's own is always refused.
    tlMain->setSelectionMode(QAbstractItemView::NoSelection);
    tlMain->setIconSize(QSize(kLeftSideIconSize, kLeftSideIconSize));
    tlMain->setItemDelegate(new TLeftSideRowDelegate(*this));
    tlMain->setMouseTracking(true);
    tlMain->header()->setStretchLastSection(false);
    tlMain->header()->resizeSection(0, kLeftSideCaptionWidth);
    // Both objects need the filter: the list itself receives the key and focus events, while mouse
    // and tool tip events arrive at its viewport.
    tlMain->installEventFilter(this);
    tlMain->viewport()->installEventFilter(this);
    FPanel->Treelist = tlMain;
    body->addWidget(tlMain, 1);

    gbBottom = new QWidget(panBody);
    gbBottom->setObjectName(QStringLiteral("gbBottom"));
    auto* bottom = new QHBoxLayout(gbBottom);
    bottom->setContentsMargins(4, 4, 4, 4);
    imgExpand = new QLabel(gbBottom);
    imgExpand->setObjectName(QStringLiteral("imgExpand"));
    imgExpand->setCursor(Qt::PointingHandCursor);
    imgExpand->installEventFilter(this);
    bottom->addWidget(imgExpand);
    bottom->addStretch(1);
    body->addWidget(gbBottom);

    // Picture 0 is shown while the menu is expanded and points left to fold it; picture 1 is shown
    // while it is collapsed. UpdateGrid picks between them.
    FExpandPictures[0] = LeftSideExpandPicture(QStyle::SP_ArrowLeft);
    FExpandPictures[1] = LeftSideExpandPicture(QStyle::SP_ArrowRight);

    // The stored state has to be read before the UpdateGrid call at the end of the constructor,
    // which lays the menu out by FExpanded.
    FExpanded = QELVerReg()->AXReadBoolean(kLeftSideSection, kLeftSideIdent, true, true);
    FSelectedIndex = -1;

    // A double click acts once: its first click already chose the row, and a second
    // choice would close the overview that the first one opened.
    connect(tlMain, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Row, int) {
        tlMainClick(Row, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    UpdateGrid();
}

TKXLeftSideMainForm::~TKXLeftSideMainForm() = default;

// Rows are cleared before the items because they point into FItems. FSelectedIndex is left as it
// is, so after a refill the same number refers to whatever row then stands at that position.
void TKXLeftSideMainForm::StartFill()
{
    FInFill = true;
    tlMain->setUpdatesEnabled(false);
    tlMain->clear();
    FItems.clear();
}

// Creates a row and its item and links them both ways: the row holds the item's address, the item
// holds the row in Node. The tree owns the row and FItems the item; moving the unique_ptr into the
// vector does not move the item, so the stored address stays good. Only a top row with an image
// number inside FImages gets an icon, the same test SetImages makes, so images can be set before
// or after a fill.
QTreeWidgetItem* TKXLeftSideMainForm::AddItem(QTreeWidgetItem* Parent, const QString& Caption, int32_t ImgNdx,
                                              TKVSubData* Obj, int32_t SubId)
{
    auto* row = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(tlMain);
    row->setText(0, Caption);
    auto item = std::make_unique<TKXLeftSideItem>();
    item->ImgNdx = ImgNdx;
    item->Data = Obj;
    item->SubId = SubId;
    item->Node = row;
    row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(item.get()));
    if (!Parent && ImgNdx >= 0 && ImgNdx < FImages.size()) row->setIcon(0, FImages[ImgNdx]);
    FItems.push_back(std::move(item));
    return row;
}

void TKXLeftSideMainForm::EndFill()
{
    tlMain->setUpdatesEnabled(true);
    // No row starts out focused. The parents are all expanded because nested rows are shown or
    // hidden by ApplyFilter, not by folding.
    tlMain->setCurrentItem(nullptr);
    tlMain->expandAll();
    UpdateGrid();
    FInFill = false;
}

// Works in three steps: mark the rows whose node is released, drop the items of those rows and of
// the rows below them, then delete the rows. Example: the order is A, B, B's child, C and C is
// selected at index 3; releasing B removes two rows, and the index is looked up again and becomes
// 1.
void TKXLeftSideMainForm::RemoveItemsOf(const std::function<bool(const TKVSubData* Data)>& Released)
{
    QSet<const QTreeWidgetItem*> goneRows;
    for (const auto& item : FItems)
        if (item->Data && Released(item->Data)) goneRows.insert(item->Node);
    if (goneRows.isEmpty()) return;
    // A row below a removed row goes with it (Qt frees child rows with their parent).
    auto gone = [&goneRows](const QTreeWidgetItem* Row) {
        for (const QTreeWidgetItem* r = Row; r; r = r->parent())
            if (goneRows.contains(r)) return true;
        return false;
    };
    TKXLeftSideItem* selected = SelectedItem();
    const bool selectedGone = selected && gone(selected->Node);
    // Only the highest removed rows are collected. Deleting one frees its children too, so
    // deleting a child as well would free it twice.
    std::vector<QTreeWidgetItem*> topmost;
    for (const auto& item : FItems)
        if (goneRows.contains(item->Node) && !gone(item->Node->parent())) topmost.push_back(item->Node);
    // This must come before the rows are deleted, since gone follows Node and its parents, which
    // have to exist still.
    std::erase_if(FItems, [&gone](const std::unique_ptr<TKXLeftSideItem>& I) { return gone(I->Node); });
    for (QTreeWidgetItem* row : topmost) delete row;
    // The selection is an index over the rows: it follows its row, or ends with it.
    if (selectedGone) ClearSelection();
    else if (selected) FSelectedIndex = IndexOfRow(selected->Node);
    UpdateGrid();
    tlMain->viewport()->update();
}

TKXLeftSideItem* TKXLeftSideMainForm::ItemOf(const QTreeWidgetItem* Row) const
{
    return Row ? static_cast<TKXLeftSideItem*>(Row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The row's position in the list's order from the top, over all levels.
int32_t TKXLeftSideMainForm::IndexOfRow(const QTreeWidgetItem* Row) const
{
    if (!Row) return -1;
    int32_t n = 0;
    // The iterator visits hidden rows too, so a row keeps its index when collapsing hides the
    // nested rows.
    for (QTreeWidgetItemIterator it(tlMain); *it; ++it, ++n)
        if (*it == Row) return n;
    return -1;
}

// Counts in the same order as IndexOfRow, so the two are inverse to each other. An index beyond
// the last row gives nullptr, as -1 does.
TKXLeftSideItem* TKXLeftSideMainForm::SelectedItem() const
{
    if (FSelectedIndex < 0) return nullptr;
    int32_t n = 0;
    for (QTreeWidgetItemIterator it(tlMain); *it; ++it, ++n)
        if (n == FSelectedIndex) return ItemOf(*it);
    return nullptr;
}

QTreeWidgetItem* TKXLeftSideMainForm::FocusedRow() const { return tlMain->currentItem(); }

void TKXLeftSideMainForm::FocusRow(QTreeWidgetItem* Row)
{
    if (FInFill) return;
    // NoUpdate moves the current row without touching the list's own selection.
    tlMain->setCurrentItem(Row, 0, QItemSelectionModel::NoUpdate);
}

// Stores the index, with -1 for none, and repaints because the look of a row is worked out from it
// while painting. The row at that index also becomes the focused one, except during a fill, when
// FocusRow does nothing.
void TKXLeftSideMainForm::SetSelectedIndex(int32_t Value)
{
    FSelectedIndex = Value;
    tlMain->viewport()->update();
    if (Value == -1) return;
    int32_t n = 0;
    for (QTreeWidgetItemIterator it(tlMain); *it; ++it, ++n)
        if (n == Value) {
            FocusRow(*it);
            break;
        }
}

void TKXLeftSideMainForm::ClearSelection()
{
    if (FInFill) return;
    tlMain->setCurrentItem(nullptr);
    FInFill = true;
    SetSelectedIndex(-1);
    FInFill = false;
}

void TKXLeftSideMainForm::SetFocusMenu()
{
    setFocus();
    tlMain->setFocus();
    if (tlMain->topLevelItemCount() > 0) FocusRow(tlMain->topLevelItem(0));
}

void TKXLeftSideMainForm::SetImages(const QList<QIcon>& Images)
{
    FImages = Images;
    for (const auto& item : FItems)
        if (item->Node && !item->Node->parent() && item->ImgNdx >= 0 && item->ImgNdx < FImages.size())
            item->Node->setIcon(0, FImages[item->ImgNdx]);
}

void TKXLeftSideMainForm::ApplyFilter()
{
    // Nested rows are visible only while the menu is expanded; top rows are never hidden here.
    for (const auto& item : FItems)
        if (item->Node && item->Node->parent()) item->Node->setHidden(!FExpanded);
}

void TKXLeftSideMainForm::UpdateGrid()
{
    tlMain->setUpdatesEnabled(false);
    ApplyFilter();
    // Expanded this gives 170 + 42 = 212 pixels, collapsed 59, before the scroll bar is added.
    int width = FExpanded ? kLeftSideCaptionWidth + ExpandedExtraWidth : CollapsedWidth;
    tlMain->header()->resizeSection(0, FExpanded ? kLeftSideCaptionWidth : CollapsedWidth);
    // Whether the rows need the scroll bar, by the rows' heights against the list's.
    int rowsHeight = 0;
    for (QTreeWidgetItemIterator it(tlMain); *it; ++it)
        if (!(*it)->isHidden()) rowsHeight += (*it)->parent() ? NestedRowHeight : TopRowHeight;
    // Ten top rows take 600 pixels, and five visible nested rows bring that to 700; in a list 650
    // pixels high this adds the scroll bar's width, so that the bar does not cover the captions.
    // The height is compared only once the list is visible.
    if (tlMain->verticalScrollBar()->isVisible() || (tlMain->isVisible() && rowsHeight > tlMain->viewport()->height()))
        width += tlMain->verticalScrollBar()->sizeHint().width();
    setFixedWidth(width);
    const QIcon& picture = FExpandPictures[FExpanded ? 0 : 1];
    imgExpand->setPixmap(picture.pixmap(16, 16));
    tlMain->setUpdatesEnabled(true);
    tlMain->viewport()->update();
}

void TKXLeftSideMainForm::imgExpandClick()
{
    FExpanded = !FExpanded;
    QELVerReg()->AXWriteBoolean(kLeftSideSection, kLeftSideIdent, FExpanded);
    UpdateGrid();
    // The callback comes after the new layout, so a handler that asks RowCentre gets the position
    // that now applies. With nothing selected there is nothing to report.
    if (FOnToggle && FSelectedIndex != -1) FOnToggle(SelectedItem());
}

int TKXLeftSideMainForm::RowCentre(const TKXLeftSideItem* Item) const
{
    if (!Item || !Item->Node) return 0;
    const QRect r = tlMain->visualItemRect(Item->Node);
    return tlMain->viewport()->mapTo(this, r.center()).y();
}

QString TKXLeftSideMainForm::Caption(const TKXLeftSideItem* Item) const
{
    return Item && Item->Node ? Item->Node->text(0) : QString();
}

QString TKXLeftSideMainForm::RowHint(const TKXLeftSideItem* Item) const
{
    // While expanded the caption can be read in the row itself. The empty result makes eventFilter
    // hide the tool tip.
    return FExpanded ? QString() : Caption(Item);
}

// Works out the look from the current state. The error colour wins over the selected row's font
// colour, but a selected row in error keeps its background and bold type. The focus background
// appears only while the list has the keyboard focus and the row is not the selected one. A null
// item gets the general text colour.
TKXLeftSideMainForm::TRowLook TKXLeftSideMainForm::RowLook(const TKXLeftSideItem* Item) const
{
    TRowLook look;
    const bool selected = Item && FSelectedIndex != -1 && IndexOfRow(Item->Node) == FSelectedIndex;
    if (selected) {
        look.Bold = true;
        look.Background = SelectedBackground();
    } else if (Item && Item->Node == tlMain->currentItem() && tlMain->hasFocus()) {
        look.Background = LeftSideSkinColor(QStringLiteral("ContentOddColor"));
    }
    if (Item && FTLeftSideCheckErrorCB && FTLeftSideCheckErrorCB(const_cast<TKXLeftSideItem*>(Item)))
        look.Text = LeftSideSkinColor(QStringLiteral("ErrorColor"));
    else if (selected)
        look.Text = SelectedText();
    else
        look.Text = LeftSideSkinColor(QStringLiteral("GeneralText"));
    return look;
}

// Handles a click outside a fill. With Ctrl held and a Ctrl handler set, the selection stays
// untouched. A click on the selected row passes nullptr to the handler, which means closing; a
// click on another row passes its item.
void TKXLeftSideMainForm::tlMainClick(QTreeWidgetItem* Row, bool CtrlHeld)
{
    if (FInFill || !FOnLeftSideSelectionChanged || !Row) return;
    FocusRow(Row);
    if (CtrlHeld && FOnCtrlClick) {
        FOnCtrlClick(ItemOf(Row));
        return;
    }
    const int32_t index = IndexOfRow(Row);
    if (index == FSelectedIndex) {
        // The selection itself is cleared by the data main window when its overview closes.
        FOnLeftSideSelectionChanged(nullptr);
        return;
    }
    // A choice that did not open keeps the row of what is shown selected; else the next
    // click on the chosen row would count as choosing the selected row again (a close).
    FSelectionRefused = false;
    FOnLeftSideSelectionChanged(ItemOf(Row));
    if (!FSelectionRefused) SetSelectedIndex(index);
}

QList<QTreeWidgetItem*> TKXLeftSideMainForm::VisibleRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(tlMain); *it; ++it)
        if (!(*it)->isHidden()) rows << *it;
    return rows;
}

// Returns true on every path, so eventFilter swallows each key press meant for the list, including
// keys that have no case here, and the tree's own key handling never runs.
bool TKXLeftSideMainForm::tlMainKeyDown(int Key)
{
    QTreeWidgetItem* focused = tlMain->currentItem();
    if (!focused) return true;
    tlMain->setUpdatesEnabled(false);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        TKXLeftSideItem* item = ItemOf(focused);
        FSelectionRefused = false;
        if (FOnLeftSideSelectionChanged) FOnLeftSideSelectionChanged(item);
        if (FSelectionRefused) break;
        int32_t pos = -1;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item) pos = int32_t(i);
        SetSelectedIndex(pos);
        break;
    }
    case Qt::Key_Escape:
        if (FSelectedIndex != -1 && FOnLeftSideSelectionChanged) {
            FOnLeftSideSelectionChanged(nullptr);
            // The index is read again after the handler, which may have cleared the selection
            // through ClearSelection. Setting it to itself repaints, and focuses the row if one is
            // still selected.
            SetSelectedIndex(FSelectedIndex);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows move the focus but not the selection, and they wrap: with five visible rows,
        // Down on the last goes to the first and Up on the first goes to the last. A focused row
        // that is hidden has index -1 and leads to the last row for Up, the first for Down.
        const QList<QTreeWidgetItem*> rows = VisibleRows();
        if (!rows.isEmpty()) {
            qsizetype i = rows.indexOf(focused);
            if (Key == Qt::Key_Up)
                i = i <= 0 ? rows.size() - 1 : i - 1;
            else
                i = i < 0 || i >= rows.size() - 1 ? 0 : i + 1;
            FocusRow(rows[i]);
        }
        break;
    }
    case Qt::Key_Right:
        if (FOnRightArrowClicked) FOnRightArrowClicked(this);
        break;
    default:
        break;
    }
    tlMain->setUpdatesEnabled(true);
    tlMain->viewport()->update();
    return true;
}

bool TKXLeftSideMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == imgExpand && Event->type() == QEvent::MouseButtonRelease) {
        imgExpandClick();
        return true;
    }
    if (Watched == tlMain && Event->type() == QEvent::KeyPress)
        return tlMainKeyDown(static_cast<QKeyEvent*>(Event)->key());
    // RowLook gives the focused row its background only while the list has the focus, so the row
    // must be redrawn when the focus leaves.
    if (Watched == tlMain && Event->type() == QEvent::FocusOut) tlMain->viewport()->update();
    if (Watched == tlMain->viewport()) {
        if (Event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(Event);
            const QString hint = RowHint(ItemOf(tlMain->itemAt(help->pos())));
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hint, tlMain);
            return true;
        }
        // Rows can be focused only outside a fill.
        if (FInFill && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick))
            return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TKXLeftSideMainForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The constructor's layout ran before the list was visible and could not compare the rows with
    // its height, so the width is worked out again here.
    UpdateGrid();
}

}  // namespace kx
