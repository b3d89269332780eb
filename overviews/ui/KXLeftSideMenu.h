// The narrow menu at the left edge of an alternative's data main window (the ribbon
// interface): one large icon row per data category; choosing a row asks the data
// main window to open that category's overview grid, choosing it again closes it.
// Its collapsed state ("UI"/"LeftSideMenuExpanded") is shared by all alternatives.
#pragma once

#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

class TKVSubData;

// One row of the menu.
class TKXLeftSideItem {
public:
    int32_t ImgNdx = -1;           // image of the row in the menu's images
    TKVSubData* Data = nullptr;    // the category's data-tree node
    int32_t SubId = 0;             // base id of the overview page to open
    QTreeWidgetItem* Node = nullptr;  // the row
};

using TLeftSideNotifyEvent = std::function<void(TKXLeftSideItem* Item)>;
using TLeftSideCheckErrorCB = std::function<bool(TKXLeftSideItem* Item)>;

// Skin colours by name ("ErrorColor", "GeneralText", "ContentOddColor", ...). Without
// a skin the menu uses fixed colours of its own.
QColor LeftSideSkinColor(const QString& Name);

// The panel behind the menu (and behind a data main window's content): takes the
// skin's colour, and hands its font and colour to the tree list it holds.
class TKXLeftsidePanel : public QFrame {
    Q_OBJECT
public:
    explicit TKXLeftsidePanel(QWidget* parent = nullptr);
    QTreeWidget* Treelist = nullptr;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TKXLeftSideMainForm : public QWidget {
    Q_OBJECT
public:
    // Row heights and widths of the layout.
    static constexpr int TopRowHeight = 60;
    static constexpr int NestedRowHeight = 20;
    static constexpr int CollapsedWidth = 59;
    static constexpr int ExpandedExtraWidth = 42;
    // Background of the selected row ($D4E4DC) and its font colour ($1A4123).
    static QColor SelectedBackground() { return QColor(0xDC, 0xE4, 0xD4); }
    static QColor SelectedText() { return QColor(0x23, 0x41, 0x1A); }

    explicit TKXLeftSideMainForm(QWidget* parent = nullptr);
    ~TKXLeftSideMainForm() override;

    // --- filling --------------------------------------------------------------------
    void StartFill();
    // A child row of Parent, or a new top row when Parent is nullptr.
    QTreeWidgetItem* AddItem(QTreeWidgetItem* Parent, const QString& Caption, int32_t ImgNdx, TKVSubData* Obj,
                             int32_t SubId);
    void EndFill();
    bool InFill() const { return FInFill; }
    // Removes the rows whose node Released names (with the rows below them) before the
    // document frees those nodes; Released only compares the pointer, never reads it.
    void RemoveItemsOf(const std::function<bool(const TKVSubData* Data)>& Released);

    // --- selection ------------------------------------------------------------------
    int32_t SelectedIndex() const { return FSelectedIndex; }
    // The selected row's item, nullptr for none.
    TKXLeftSideItem* SelectedItem() const;
    void SetSelectedIndex(int32_t Value);
    void ClearSelection();
    // Focuses the menu and its first row.
    void SetFocusMenu();

    // --- look -----------------------------------------------------------------------
    void SetImages(const QList<QIcon>& Images);
    bool Expanded() const { return FExpanded; }
    // Lays the menu out for its expanded state (width, caption column, picture).
    void UpdateGrid();
    // The expand picture's click: toggles, stores the setting, tells FOnToggle.
    void imgExpandClick();
    // The vertical centre of Item's row in this window's coordinates (the data main
    // window places the overview beside it).
    int RowCentre(const TKXLeftSideItem* Item) const;
    // The caption of Item's row; the hint over its icon while collapsed.
    QString Caption(const TKXLeftSideItem* Item) const;
    QString RowHint(const TKXLeftSideItem* Item) const;
    // The colours a row is drawn with (background, font; bold for the selected row).
    struct TRowLook {
        QColor Background;  // invalid: the list's own
        QColor Text;
        bool Bold = false;
    };
    TRowLook RowLook(const TKXLeftSideItem* Item) const;

    // --- input ----------------------------------------------------------------------
    // A click (or double click) on Row; Ctrl held: the Ctrl event.
    void tlMainClick(QTreeWidgetItem* Row, bool CtrlHeld);
    // A key in the menu (Qt key code); true when it was consumed.
    bool tlMainKeyDown(int Key);

    const std::vector<std::unique_ptr<TKXLeftSideItem>>& Items() const { return FItems; }
    QTreeWidget* TreeList() const { return tlMain; }
    QTreeWidgetItem* FocusedRow() const;

    // --- events ---------------------------------------------------------------------
    // Called by the selection handler when the chosen row did not open (the shown grid
    // kept its edits, or the category has no grid): the selection stays where it was.
    void RefuseSelection() { FSelectionRefused = true; }
    TLeftSideNotifyEvent FOnLeftSideSelectionChanged;
    TLeftSideNotifyEvent FOnCtrlClick;
    TLeftSideNotifyEvent FOnToggle;
    TLeftSideCheckErrorCB FTLeftSideCheckErrorCB;
    std::function<void(QObject* Sender)> FOnRightArrowClicked;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    TKXLeftSideItem* ItemOf(const QTreeWidgetItem* Row) const;
    int32_t IndexOfRow(const QTreeWidgetItem* Row) const;
    void FocusRow(QTreeWidgetItem* Row);
    QList<QTreeWidgetItem*> VisibleRows() const;
    void ApplyFilter();

    TKXLeftsidePanel* FPanel = nullptr;
    QWidget* panBody = nullptr;
    QWidget* gbBottom = nullptr;
    QLabel* imgExpand = nullptr;
    QTreeWidget* tlMain = nullptr;
    QList<QIcon> FImages;
    QIcon FExpandPictures[2];

    std::vector<std::unique_ptr<TKXLeftSideItem>> FItems;
    bool FExpanded = true;
    bool FInFill = false;
    bool FSelectionRefused = false;
    int32_t FSelectedIndex = -1;
};

}  // namespace kx
