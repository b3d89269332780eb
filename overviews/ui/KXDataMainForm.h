// The data main window of one alternative: its data tree and report tree, the
// left-side menu of the categories and the overview host with its five resize grips
// (the new user interface), or the column of the two trees (the classic one, switch
// "OldUI"). The main window makes one per alternative through
// MainFormServices().CreateDataMainWindow and docks it in the alternative's tab.
#pragma once

#include "app/ui/DataMainWindow.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>

#include <cstdint>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
class QWidget;

namespace kx {

class TKVSubData;
class TKXDataOverviewForm;
class TKXDataTreeModel;
class TKXLeftSideItem;
class TKXLeftSideMainForm;
class TKXRibbon;

// The five grips around the overview host.
enum class TGripKind { TopRight, BottomRight, Top, Right, Bottom };

// Where the grips go around a host at Host (left, top, width, height). Edge grips keep
// their thickness (Top and Bottom their height, Right its width), corner grips their
// size; halves are integer divisions.
struct TGripLayout {
    QRect TopRight, BottomRight, Top, Right, Bottom;
};
TGripLayout PlaceGrips(const QRect& Host, const TGripLayout& Current);
// The host's bounds after dragging a grip from InitialMouse to P (client coordinates of
// the data main window); nothing when the move is ignored: P outside the data-form
// area, or the host would be narrower or lower than 30 pixels.
std::optional<QRect> DragGripBounds(TGripKind Grip, const QRect& InitialHost, const QPoint& InitialMouse,
                                    const QPoint& P, const QRect& PageArea);
// The host's top beside a left-side row whose vertical centre is ItemCentre: half the
// host's height to the nearest integer (halves to even) above it, not above the page
// area's top + 34 and not below the page area's height minus the host's height.
int OverviewTopAtItem(int ItemCentre, int HostHeight, int PageTop, int PageHeight);
// The image of a report-tree row by its report's root base id.
int ReportNodeImage(int32_t RootBaseID);

class TKXDataMainForm : public TKXDataMainWindowBase {
    Q_OBJECT
public:
    TKXDataMainForm(TKVMain& Alt, TKXRibbon* Ribbon, QWidget* parent = nullptr);
    ~TKXDataMainForm() override;

    // TKXDataMainWindowBase
    QTreeView* DataTree() const override { return TreeView1; }
    QTreeView* ReportTree() const override { return TreeView2; }
    QStackedWidget* PageControl() const override { return PageControl1; }
    QStackedWidget* ReportPageControl() const override { return FPageControlRep; }
    void Refresh() override;
    bool AddTreeEntry(TKVSubData* Parent, TKVSubData* Node) override;
    void SelectTreeEntry(TKVSubData* Node, bool ExpandParent, bool EditText) override;
    void ReleaseNode(TKVSubData* Node) override;
    void NodeTextChanged(TKVSubData* Node) override;
    void SaveFormParamTomRegistry() override;
    void InitializeFormParamFromRegistry() override;
    void SetFocusLeftSideMenu() override;
    void UpdateDataTree() override;
    void OpenLeftSideItem(TKVSubData* ItemSubdata) override;
    void RepaintLeftSideMenu() override;
    bool ShowingOverview() const override;
    bool TryToCloseOverview() override;
    void ForceCloseOverview() override;
    void UpdateOverview(TKVSubData* DataToFocus) override;
    void SyncLeftSideExpanded() override;
    void ToggleLeftSide() override;
    void LimitLowerPanel(int MaxHeight) override;
    void TreeView2PublicClick() override;
    void SetLookOnly(bool On) override;

    // The report tree's click (nothing while a calculation asks to stop on warnings).
    void TreeView2Click();
    // The data tree's click, double click (edit in the dialog).
    void TreeView1Click();
    void TreeView1DblClick();

    // The overview host next to a left-side row; the grips around the host.
    void OpenOverviewForItem(TKXLeftSideItem* Item);
    void PlaceOverviewAtItem(TKXLeftSideItem* Item);
    void PlaceAnchors();
    void ShowAnchors(bool Visible);
    // Grip drags, in this window's client coordinates.
    void AnchorMouseDown(QWidget* Anchor, const QPoint& Pos);
    void AnchorMouseMove(const QPoint& Pos);
    void AnchorMouseUp();

    TKXDataOverviewForm* OverviewHost() const { return FKXDataOverviewForm; }
    TKXLeftSideMainForm* LeftSideMenu() const { return FKXLeftSideForm; }
    TKXDataTreeModel* DataTreeModel() const { return FDataModel; }
    QWidget* Anchor(TGripKind Grip) const;
    QGroupBox* TreeColumn() const { return Panel1; }
    QWidget* SplitterBar() const { return cxSplitter2Bar; }
    QGroupBox* DataTreePanel() const { return Panel4; }
    // The node of the data tree's current entry (nullptr for none).
    TKVSubData* SelectedNode() const;
    // A report click is being processed.
    bool IsCalculating() const { return FIsCalulating; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildWindow();
    void SetupAnchors();
    void RefreshReportTree();
    void ApplyAnchorColour();

    // Controls (the names other parts and tests look for).
    QWidget* bgGroupBox = nullptr;
    QGroupBox* Panel1 = nullptr;
    QWidget* cxSplitter2Bar = nullptr;  // beside the tree column; hidden with it
    QGroupBox* Panel2 = nullptr;
    QGroupBox* Panel4 = nullptr;
    QTreeView* TreeView1 = nullptr;
    QTreeView* TreeView2 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QStackedWidget* FPageControlRep = nullptr;
    QWidget* TopAnchor = nullptr;
    QWidget* TopRightAnchor = nullptr;
    QWidget* RightAnchor = nullptr;
    QWidget* BottomRightAnchor = nullptr;
    QWidget* BottomAnchor = nullptr;
    TKXDataTreeModel* FDataModel = nullptr;
    QStandardItemModel* FReportModel = nullptr;

    // Fields.
    bool FIsCalulating = false;
    TKXDataOverviewForm* FKXDataOverviewForm = nullptr;
    TKXLeftSideMainForm* FKXLeftSideForm = nullptr;
    bool FResizing = false;
    QWidget* FAnchor = nullptr;
    QPoint FInitialMousePos;
    QRect FInitialPanelRect;
    bool FShown = false;
    bool FNewUI = true;
};

}  // namespace kx

namespace kx {
class TStartup;
// Fills the main window's factory of data main windows (and clears it, with the overview
// grids, at the end of the program).
void RegisterDataMainWindow(TStartup& Startup);
}  // namespace kx
