/*
 * Builds the data window of one alternative and switches it between two ways of working: a side
 * menu whose rows open a floating overview over the page area, or a classic column with a report
 * tree above a data tree. A click in the menu or the data tree first asks the open overview to
 * close, and a refusal stops the switch. The overview, its five grips and the page area share one
 * parent widget, so their geometries are compared and assigned without conversion. The trees, the
 * menu and the overview hold plain pointers to the alternative's nodes, so ReleaseNode has to run
 * before a node is freed. The registration at the end hooks the window into the program's service
 * tables and supplies the function that clears those hooks.
 */
#include "overviews/ui/KXDataMainForm.h"
#include "document/ui/KVMainDataForms.h"
#include "document/ui/KVBaseForm.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "document/KXSingletons.h"
#include "document/RepFormDataRegister.h"
#include "foundation/QELVerRegDm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/RtlMath.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

// --- geometry ---------------------------------------------------------------------------

TGripLayout PlaceGrips(const QRect& Host, const TGripLayout& Current)
{
    // Only the thickness of the edge bars and the size of the corner grips are taken from Current;
    // positions and bar lengths are worked out anew from Host, so repeated calls do not drift.
    const int L = Host.x(), T = Host.y(), W = Host.width(), Hh = Host.height();
    TGripLayout g = Current;
    const int rightW = Current.Right.width();
    const int topH = Current.Top.height();
    // The corners come first because the bars are measured from them. For a host at (100, 50) of
    // 400 x 300, corners of 28 and bars of 7, TopRight lands at (479, 43) and BottomRight at (479,
    // 329).
    g.TopRight.moveTo(L + W - g.TopRight.width() + rightW, T - topH);
    g.BottomRight.moveTo(L + W - g.BottomRight.width() + rightW, g.TopRight.y() + Hh - g.BottomRight.height() / 2);
    // The bars end at the corner centres, so no gap shows between them. With the same numbers Top
    // is 393 wide and starts at y 43, while Right starts at y 57 and is 286 high, ending at 343,
    // the centre of BottomRight.
    g.Top = QRect(L, T - topH, (g.TopRight.x() - L) + g.TopRight.width() / 2, topH);
    g.Right = QRect(L + W, g.TopRight.y() + g.TopRight.height() / 2, rightW, g.BottomRight.y() - g.TopRight.y());
    g.Bottom = QRect(L, T + Hh, (g.BottomRight.x() - L) + g.BottomRight.width() / 2, Current.Bottom.height());
    return g;
}

// Works from the state at the mouse press, not from the last step, so rounding or refused steps
// cannot add up. An empty result means that this mouse position is refused and the caller leaves
// the overview as it is.
std::optional<QRect> DragGripBounds(TGripKind Grip, const QRect& InitialHost, const QPoint& InitialMouse,
                                    const QPoint& P, const QRect& PageArea)
{
    if (P.x() < PageArea.x() + 4 || P.x() > PageArea.x() + PageArea.width() || P.y() < PageArea.y() ||
        P.y() > PageArea.y() + PageArea.height())
        return std::nullopt;
    const int dx = P.x() - InitialMouse.x();
    const int dy = P.y() - InitialMouse.y();
    const int newW = InitialHost.width() + dx;
    // Dragging a top grip upwards gives a negative dy and must enlarge the host. A 400 x 300 host
    // at (100, 50) whose TopRight grip moves by (20, -10) becomes 420 x 310 at (100, 40), so its
    // bottom stays at 350.
    const bool fromTop = Grip == TGripKind::Top || Grip == TGripKind::TopRight;
    const int newH = fromTop ? InitialHost.height() - dy : InitialHost.height() + dy;
    // Both sizes are tested whichever grip is dragged, and 30 is the smallest size accepted.
    if (newW < 30 || newH < 30) return std::nullopt;
    const int l = InitialHost.x(), t = InitialHost.y(), w = InitialHost.width(), h = InitialHost.height();
    switch (Grip) {
    case TGripKind::TopRight: return QRect(l, t + dy, newW, newH);
    case TGripKind::BottomRight: return QRect(l, t, newW, newH);
    case TGripKind::Top: return QRect(l, t + dy, w, newH);
    case TGripKind::Right: return QRect(l, t, newW, h);
    case TGripKind::Bottom: return QRect(l, t, w, newH);
    }
    // Reached only by a value outside the five grip kinds; the switch has no default, so a
    // compiler can warn when a new kind is left out.
    return std::nullopt;
}

int OverviewTopAtItem(int ItemCentre, int HostHeight, int PageTop, int PageHeight)
{
    // Centres the host on the menu row, at least 34 below the page top, then pulls it up if it
    // would pass the page's height. With a page top of 0, a page height of 700 and a host of 400,
    // a row centre of 300 gives 134, while 600 gives 434, which is cut to 300.
    const int half = int(Round(double(HostHeight) / 2.0));
    return std::min(std::max(0, ItemCentre - half) + PageTop + 34, PageHeight - HostHeight);
}

int ReportNodeImage(int32_t RootBaseID)
{
    // These four ids get image 1 although they lie above the limit tested next. So 900 and 12000
    // both give 1, while 901 gives 5.
    if (RootBaseID == 12000 || RootBaseID == 21000 || RootBaseID == 21500 || RootBaseID == 20090) return 1;
    return RootBaseID < 901 ? 1 : 5;
}

namespace {

// Keeps the register index of the row's report, which TreeView2PublicClick reads back. It may be
// negative for a row that stands for no report of its own.
constexpr int ReportIndexRole = Qt::UserRole + 1;
constexpr int ReportImageRole = Qt::UserRole + 2;

// A splitter bar between two panels: dragging it sizes the panel it belongs to
// (its width beside it, or its height below it), as a fixed size of that panel.
class TDataMainSplitterBar : public QWidget {
public:
    TDataMainSplitterBar(QWidget* Target, Qt::Orientation Orientation, QWidget* parent)
        : QWidget(parent), FTarget(Target), FOrientation(Orientation)
    {
        if (Orientation == Qt::Horizontal) {
            setFixedWidth(5);
            setCursor(Qt::SplitHCursor);
        } else {
            setFixedHeight(5);
            setCursor(Qt::SplitVCursor);
        }
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Global coordinates are needed because the bar itself moves as the panel is resized; a
        // position relative to the bar would shift under the mouse.
        FStart = e->globalPosition().toPoint();
        FStartSize = FOrientation == Qt::Horizontal ? FTarget->width() : FTarget->height();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Without a held left button the move is ignored, so a drag with another button leaves the
        // panel alone.
        if (!(e->buttons() & Qt::LeftButton)) return;
        // The distance counts from the press and is added to the size at the press. A column 185
        // wide becomes 225 after 40 to the right; 200 to the left would give -15 and is held at 0.
        const QPoint d = e->globalPosition().toPoint() - FStart;
        // The tree column grows to the right; the data-tree panel below grows upwards.
        if (FOrientation == Qt::Horizontal)
            FTarget->setFixedWidth(std::max(0, FStartSize + d.x()));
        else
            FTarget->setFixedHeight(std::max(0, FStartSize - d.y()));
    }

private:
    // Not owned: the bar only resizes this panel, and both belong to the same window.
    QWidget* FTarget;
    Qt::Orientation FOrientation;
    QPoint FStart;
    int FStartSize = 0;
};

// Gives null when the alternative has no top-level data under BaseID, which UpdateDataTree takes
// as the sign to leave the row out.
TKVSubData* DataMainRootNode(TKVMain& Alt, int32_t BaseID)
{
    TKVBaseData* d = Alt.GetDataLevel0(BaseID);
    return d ? Alt.GetSubData(d) : nullptr;
}

// Whether P is Top or a node below it. P is only compared, so a pointer the view kept
// to a node already freed is never read.
bool DataMainSubtreeHolds(TKVSubData& Top, const TKVSubData* P)
{
    // Top must still be alive, since its children are read from here down. The search goes depth
    // first and stops at the first match.
    if (&Top == P) return true;
    TKVSubDataColl& kids = Top.SubData();
    for (int32_t i = 0; i < kids.Count(); ++i)
        if (DataMainSubtreeHolds(kids.Items(i), P)) return true;
    return false;
}

void AddDataMainReportRows(const std::vector<TReportTreeNode>& Nodes, QStandardItem* Parent)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (const TReportTreeNode& n : Nodes) {
        auto* row = new QStandardItem(n.Text);
        row->setEditable(false);
        row->setData(n.Data, ReportIndexRole);
        // The row is appended before its children are added, so the model already owns it if the
        // recursion throws.
        Parent->appendRow(row);
        AddDataMainReportRows(n.Children, row);
        int image = 1;
        int32_t ndx = n.Data;
        // A grouping row without an index borrows that of its first child for the image alone; the
        // stored index stays negative, so a click on the row opens no report. With Data -1 and a
        // first child of 3, the image comes from register entry 3. If no valid index is found,
        // image 1 remains.
        if (ndx < 0 && !n.Children.empty()) ndx = n.Children.front().Data;
        if (ndx >= 0 && ndx < reg.Count()) image = ReportNodeImage(reg.Entry(ndx).RootBaseID);
        row->setData(image, ReportImageRole);
    }
}

// The texts of the expanded report rows, as paths, to open them again after a rebuild.
void CollectExpandedReportRows(QTreeView* View, QStandardItemModel* Model, const QModelIndex& Parent,
                               const QString& Path, QStringList& Out)
{
    for (int r = 0; r < Model->rowCount(Parent); ++r) {
        const QModelIndex i = Model->index(r, 0, Parent);
        // The separator keeps the levels apart, so "A" above "BC" and "AB" above "C" give
        // different paths. Siblings with the same text share one path, so after a rebuild both
        // open if either was open.
        const QString p = Path + QLatin1Char('\x1f') + i.data().toString();
        if (View->isExpanded(i)) Out << p;
        // Goes below collapsed rows too, so a branch left open inside a closed one is remembered.
        CollectExpandedReportRows(View, Model, i, p, Out);
    }
}

void ExpandReportRows(QTreeView* View, QStandardItemModel* Model, const QModelIndex& Parent, const QString& Path,
                      const QStringList& Paths)
{
    for (int r = 0; r < Model->rowCount(Parent); ++r) {
        const QModelIndex i = Model->index(r, 0, Parent);
        // The path must be put together exactly as in CollectExpandedReportRows, or no row would
        // match and the tree would come back closed.
        const QString p = Path + QLatin1Char('\x1f') + i.data().toString();
        if (Paths.contains(p)) View->setExpanded(i, true);
        ExpandReportRows(View, Model, i, p, Paths);
    }
}

}  // namespace

// --- the window ---------------------------------------------------------------------------

TKXDataMainForm::TKXDataMainForm(TKVMain& Alt, TKXRibbon* Ribbon, QWidget* parent) : TKXDataMainWindowBase(Alt, parent)
{
    setObjectName(QStringLiteral("TKXDataMainForm"));
    // Everything after this needs the widgets and models made here. The overview is created after
    // the pages and the grips after the overview, so as later siblings they lie on top of what
    // came before.
    BuildWindow();
    // The overview host floats over the data-form area; it is made once and hidden.
    FKXDataOverviewForm = new TKXDataOverviewForm(bgGroupBox);
    FKXDataOverviewForm->SetRibbon(Ribbon);
    FKXDataOverviewForm->hide();
    FKXDataOverviewForm->OnOverviewClosed = [this](QObject*) {
        if (FKXLeftSideForm) FKXLeftSideForm->ClearSelection();
        ShowAnchors(false);
    };
    // A change of height changes where the overview must stand to be centred on its row. Without a
    // selected row it stays where it is.
    FKXDataOverviewForm->OnOverviewSizeChanged = [this] {
        if (TKXLeftSideItem* item = FKXLeftSideForm->SelectedItem()) PlaceOverviewAtItem(item);
    };
    // Runs the change of row as a whole: close the old overview, open the new one, and undo the
    // selection if either step does not work out.
    FKXLeftSideForm->FOnLeftSideSelectionChanged = [this](TKXLeftSideItem* item) {
        if (!item) {
            TryToCloseOverview();
            return;
        }
        // The shown grid may keep its edits (the user's Cancel): it stays, and so does the
        // menu's selection of its row.
        if (!TryToCloseOverview()) {
            FKXLeftSideForm->RefuseSelection();
            return;
        }
        OpenOverviewForItem(item);
        // If no overview came up, the selection is taken back, so the menu does not mark a row
        // whose overview is not there. isHidden() looks at the overview's own state and does not
        // depend on this window being on screen.
        if (FKXDataOverviewForm->isHidden()) FKXLeftSideForm->RefuseSelection();
    };
    FKXLeftSideForm->FOnCtrlClick = [this](TKXLeftSideItem* item) {
        if (item) FKXDataOverviewForm->ShowModalForm(item->Data, item->SubId);
    };
    // Opening or closing a row moves the rows below it, so the overview is placed again.
    FKXLeftSideForm->FOnToggle = [this](TKXLeftSideItem* item) {
        if (item) PlaceOverviewAtItem(item);
    };
    FKXLeftSideForm->FTLeftSideCheckErrorCB = [](TKXLeftSideItem* item) {
        return item && item->Data && item->Data->StatusVal == 3;
    };
    FKXLeftSideForm->FOnRightArrowClicked = [this](QObject*) {
        if (FKXDataOverviewForm->isVisible()) FKXDataOverviewForm->FormActivate();
    };
    SetupAnchors();
    Refresh();
}

// The child widgets are deleted later, by QWidget's destructor, when this class's own part is
// already gone. A callback that captured this window would then work on destroyed members.
TKXDataMainForm::~TKXDataMainForm()
{
    // No callback may reach this window while its parts go.
    FKXDataOverviewForm->OnOverviewClosed = nullptr;
    FKXDataOverviewForm->OnOverviewSizeChanged = nullptr;
    if (FKXLeftSideForm) FKXLeftSideForm->ClearSelection();
}

void TKXDataMainForm::BuildWindow()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TKXLeftsidePanel(this);
    outer->addWidget(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    bgGroupBox = new QWidget(panel);
    bgGroupBox->setObjectName(QStringLiteral("bgGroupBox"));
    panelLayout->addWidget(bgGroupBox);
    auto* row = new QHBoxLayout(bgGroupBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FKXLeftSideForm = new TKXLeftSideMainForm(bgGroupBox);
    row->addWidget(FKXLeftSideForm);

    Panel1 = new QGroupBox(bgGroupBox);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The default width, which SaveFormParamTomRegistry and InitializeFormParamFromRegistry also
    // fall back to; the three values belong together.
    Panel1->setFixedWidth(185);
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel2 = new QGroupBox(QStringLiteral("Reports"), Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* reports = new QVBoxLayout(Panel2);
    reports->setContentsMargins(0, 0, 0, 0);
    TreeView2 = new QTreeView(Panel2);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    TreeView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reports->addWidget(TreeView2);
    Panel4 = new QGroupBox(QStringLiteral("Input data"), Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(300);
    auto* data = new QVBoxLayout(Panel4);
    data->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeView(Panel4);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // Keeps clicks and keys from starting an editor. The Rename command still can, because a
    // direct call of edit() does not depend on the triggers.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    data->addWidget(TreeView1);
    // The report panel takes the height that is left over, while Panel4 has a fixed one. That is
    // why the bar between them resizes Panel4 and Panel2 follows.
    column->addWidget(Panel2, 1);
    auto* bar1 = new TDataMainSplitterBar(Panel4, Qt::Vertical, Panel1);
    bar1->setObjectName(QStringLiteral("cxSplitter1"));
    column->addWidget(bar1);
    column->addWidget(Panel4);
    row->addWidget(Panel1);
    auto* bar2 = new TDataMainSplitterBar(Panel1, Qt::Horizontal, bgGroupBox);
    bar2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2Bar = bar2;
    row->addWidget(bar2);

    // Takes all the width that the menu or the tree column leaves free. Its geometry is the
    // reference for placing the overview and the limit for dragging the grips.
    PageControl1 = new QStackedWidget(bgGroupBox);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    row->addWidget(PageControl1, 1);
    // The report windows' pages hold no controls of their own: kept out of the layout.
    FPageControlRep = new QStackedWidget(bgGroupBox);
    FPageControlRep->setObjectName(QStringLiteral("PageControlRep"));
    FPageControlRep->hide();

    FDataModel = new TKXDataTreeModel(Alternative(), this);
    TreeView1->setModel(FDataModel);
    FReportModel = new QStandardItemModel(this);
    TreeView2->setModel(FReportModel);

    connect(TreeView1, &QTreeView::clicked, this, [this](const QModelIndex&) { TreeView1Click(); });
    connect(TreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { TreeView1DblClick(); });
    // The right button shows the item menu of the node under it.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QTreeView::customContextMenuRequested, this, [this](const QPoint& Pos) {
        const QModelIndex i = TreeView1->indexAt(Pos);
        TKVSubData* node = FDataModel->NodeOf(i);
        if (!node || FLookOnly) return;
        // The node under the mouse is made current before the menu is set up, so commands that
        // work on the selected node act on the one that was clicked.
        TreeView1->setCurrentIndex(i);
        UpdateMenus(node);
        if (TKVBaseForm* f = DataTreeMenuForm()) {
            const QPoint at = TreeView1->viewport()->mapToGlobal(Pos);
            f->PopupMenuPopup(&at);
        }
    });
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the earlier one would stay silent.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { FDataModel->SetSelectedNode(FDataModel->NodeOf(i)); });
    // The alternative is told of each opening and closing, so the state is held there and not in
    // the view alone.
    connect(TreeView1, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        Alternative().NodeExpanded(FDataModel->NodeOf(i), true);
    });
    connect(TreeView1, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        Alternative().NodeExpanded(FDataModel->NodeOf(i), false);
    });
    connect(TreeView2, &QTreeView::clicked, this, [this](const QModelIndex&) { TreeView2Click(); });
    // Opening or closing a branch is not a request for its report: the next pass through
    // TreeView2PublicClick finds the flag, clears it and stops.
    connect(TreeView2, &QTreeView::expanded, this, [this](const QModelIndex&) { FExpanding = true; });
    connect(TreeView2, &QTreeView::collapsed, this, [this](const QModelIndex&) { FExpanding = true; });
    TreeView1->installEventFilter(this);
    TreeView2->installEventFilter(this);
}

void TKXDataMainForm::SetupAnchors()
{
    // Size is the thickness of a bar or the diameter of a corner. The length of a bar does not
    // matter here, since PlaceGrips works it out from the overview. The corners' 28 must agree
    // with the masks in ShowAnchors.
    const struct {
        QWidget** Field;
        const char* Name;
        int Size;
    } grips[] = {{&TopAnchor, "TopAnchor", 7},
                 {&TopRightAnchor, "TopRightAnchor", 28},
                 {&RightAnchor, "RightAnchor", 7},
                 {&BottomRightAnchor, "BottomRightAnchor", 28},
                 {&BottomAnchor, "BottomAnchor", 7}};
    for (const auto& g : grips) {
        auto* w = new QWidget(bgGroupBox);
        w->setObjectName(QString::fromLatin1(g.Name));
        w->resize(g.Size, g.Size);
        w->setAutoFillBackground(true);
        w->hide();
        // The grips are plain widgets without handlers of their own; eventFilter turns their mouse
        // events into a drag.
        w->installEventFilter(this);
        *g.Field = w;
    }
    TopAnchor->setCursor(Qt::SizeVerCursor);
    BottomAnchor->setCursor(Qt::SizeVerCursor);
    RightAnchor->setCursor(Qt::SizeHorCursor);
    TopRightAnchor->setCursor(Qt::SizeBDiagCursor);
    BottomRightAnchor->setCursor(Qt::SizeFDiagCursor);
    ApplyAnchorColour();
}

void TKXDataMainForm::ApplyAnchorColour()
{
    const QColor c = LeftSideSkinColor(QStringLiteral("OverviewBackgroundColor"));
    for (QWidget* w : {TopAnchor, TopRightAnchor, RightAnchor, BottomRightAnchor, BottomAnchor}) {
        QPalette p = w->palette();
        // The grips fill their background automatically, and that fill uses the Window colour of
        // the palette.
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
    }
}

QWidget* TKXDataMainForm::Anchor(TGripKind Grip) const
{
    switch (Grip) {
    case TGripKind::TopRight: return TopRightAnchor;
    case TGripKind::BottomRight: return BottomRightAnchor;
    case TGripKind::Top: return TopAnchor;
    case TGripKind::Right: return RightAnchor;
    case TGripKind::Bottom: return BottomAnchor;
    }
    return nullptr;
}

void TKXDataMainForm::ShowAnchors(bool Visible)
{
    for (QWidget* w : {TopAnchor, TopRightAnchor, RightAnchor, BottomRightAnchor, BottomAnchor}) {
        w->setVisible(Visible);
        // Raised at each showing, because the overview may have come to the front since and would
        // cover the halves of the corner grips that lie over it.
        if (Visible) w->raise();
    }
    if (Visible) {
        // The mask clips the mouse as well as the painting, so the square's corners outside the
        // circle let clicks through to what lies below.
        TopRightAnchor->setMask(QRegion(0, 0, 28, 28, QRegion::Ellipse));
        BottomRightAnchor->setMask(QRegion(0, 0, 28, 28, QRegion::Ellipse));
    }
}

void TKXDataMainForm::PlaceAnchors()
{
    // The present geometries serve as the source of the grip sizes. To be called after each change
    // of the overview's position or size, since nothing else ties the grips to it.
    TGripLayout g;
    g.TopRight = TopRightAnchor->geometry();
    g.BottomRight = BottomRightAnchor->geometry();
    g.Top = TopAnchor->geometry();
    g.Right = RightAnchor->geometry();
    g.Bottom = BottomAnchor->geometry();
    g = PlaceGrips(FKXDataOverviewForm->geometry(), g);
    TopRightAnchor->setGeometry(g.TopRight);
    BottomRightAnchor->setGeometry(g.BottomRight);
    TopAnchor->setGeometry(g.Top);
    RightAnchor->setGeometry(g.Right);
    BottomAnchor->setGeometry(g.Bottom);
}

void TKXDataMainForm::AnchorMouseDown(QWidget* Anchor, const QPoint& Pos)
{
    FResizing = true;
    FAnchor = Anchor;
    FInitialMousePos = Pos;
    // Kept for the whole drag: AnchorMouseMove derives each new rectangle from this one and the
    // first mouse position.
    FInitialPanelRect = FKXDataOverviewForm->geometry();
}

void TKXDataMainForm::AnchorMouseMove(const QPoint& Pos)
{
    if (!FResizing || !FAnchor) return;
    TGripKind kind = TGripKind::Right;
    for (TGripKind k : {TGripKind::TopRight, TGripKind::BottomRight, TGripKind::Top, TGripKind::Right,
                        TGripKind::Bottom})
        if (Anchor(k) == FAnchor) kind = k;
    const std::optional<QRect> r = DragGripBounds(kind, FInitialPanelRect, FInitialMousePos, Pos,
                                                  PageControl1->geometry());
    // A refused position leaves the last accepted size in place, and the drag goes on once the
    // mouse is back in range.
    if (!r) return;
    FKXDataOverviewForm->SetGeometryByHand(*r);
    // Reads the geometry back from the overview instead of using the rectangle asked for, so the
    // grips match what the overview really took.
    PlaceAnchors();
}

void TKXDataMainForm::AnchorMouseUp() { FResizing = false; }

bool TKXDataMainForm::eventFilter(QObject* Watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(Watched);
    const bool grip = w && (w == TopAnchor || w == TopRightAnchor || w == RightAnchor || w == BottomRightAnchor ||
                            w == BottomAnchor);
    if (grip) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
            e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Taken through global coordinates into those of bgGroupBox. The grip moves during the
            // drag, so its own coordinates would not do, and DragGripBounds compares the point
            // with the page area in this same system.
            const QPoint p = bgGroupBox->mapFromGlobal(me->globalPosition().toPoint());
            if (e->type() == QEvent::MouseButtonPress) AnchorMouseDown(w, p);
            else if (e->type() == QEvent::MouseMove) AnchorMouseMove(p);
            else AnchorMouseUp();
            return true;
        }
    }
    if (Watched == TreeView1) {
        // Each tree drops its current row when the other takes the focus, so the two do not both
        // show one.
        if (e->type() == QEvent::FocusIn) TreeView2->selectionModel()->clearCurrentIndex();
        // Acts on the release, because by then the tree has handled the press and moved its
        // current row; on the press the old node would be shown.
        if (e->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) TreeView1Click();
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Return ends an in-place rename (it reaches the tree from the rename's editor);
            // otherwise it opens the node's dialog.
            bool renaming = false;
            // A closed editor may stay behind hidden until it is deleted, so only a visible one
            // counts as a rename in progress.
            for (const QWidget* editor : TreeView1->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                renaming = renaming || editor->isVisible();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !renaming) {
                TreeView1DblClick();
                return true;
            }
            // The item menu's keys (delete, rename) wait for the calculation's end.
            if (FLookOnly && (key == Qt::Key_Delete || key == Qt::Key_F2 || key == Qt::Key_Insert)) return true;
        }
    }
    if (Watched == TreeView2) {
        if (e->type() == QEvent::FocusIn) {
            TreeView1->selectionModel()->clearCurrentIndex();
            TKVMain& alt = Alternative();
            // The flag is on while the forms store their data. Afterwards it takes the user's
            // setting, or true if there are no settings, and not the value it had before.
            alt.FUpdateAutomatic = true;
            if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
            FDataModel->RefreshLooks();
            const TSettings* s = Settings();
            alt.FUpdateAutomatic = s ? s->AutoCalc : true;
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TreeView2Click();
                return true;
            }
        }
    }
    return TKXDataMainWindowBase::eventFilter(Watched, e);
}

void TKXDataMainForm::showEvent(QShowEvent* e)
{
    TKXDataMainWindowBase::showEvent(e);
    // Later showings keep the first decision, also if the setting has changed since or
    // ToggleLeftSide has swapped the panels.
    if (FShown) return;
    FShown = true;
    // The user interface is decided once, at the first showing.
    const TSettings* s = Settings();
    // Missing settings give the new interface. The side menu and the tree column with its bar
    // exclude each other.
    FNewUI = !s || s->NewUICMD;
    FKXLeftSideForm->setVisible(FNewUI);
    Panel1->setVisible(!FNewUI);
    cxSplitter2Bar->setVisible(!FNewUI);
}

// A style change can arrive while the window is still being built, so TopAnchor is tested first;
// it stands for all five grips, which are made together.
void TKXDataMainForm::changeEvent(QEvent* e)
{
    TKXDataMainWindowBase::changeEvent(e);
    // The grips take the skin's colour again after a change of style.
    if (e->type() == QEvent::StyleChange && TopAnchor) ApplyAnchorColour();
}

void TKXDataMainForm::resizeEvent(QResizeEvent* e)
{
    TKXDataMainWindowBase::resizeEvent(e);
    FKXDataOverviewForm->move(PageControl1->x(), PageControl1->y() + 34);
    // Hidden grips need no placing here, since opening an overview from the menu places them
    // anyway.
    if (FKXDataOverviewForm->isVisible()) PlaceAnchors();
}

// --- trees ----------------------------------------------------------------------------------

void TKXDataMainForm::Refresh()
{
    FDataModel->Sync();
    RefreshReportTree();
    if (FMainUpdateErrorBtn) FMainUpdateErrorBtn();
}

void TKXDataMainForm::RefreshReportTree()
{
    QStringList expanded;
    // Must come before clear(), which drops the rows and with them what the view knows of open
    // branches. Texts are kept because indexes do not survive the rebuild.
    CollectExpandedReportRows(TreeView2, FReportModel, QModelIndex(), QString(), expanded);
    FReportModel->clear();
    AddDataMainReportRows(Alternative().ReportTV().Nodes, FReportModel->invisibleRootItem());
    ExpandReportRows(TreeView2, FReportModel, QModelIndex(), QString(), expanded);
}

bool TKXDataMainForm::AddTreeEntry(TKVSubData* Parent, TKVSubData* Node)
{
    (void)Node;
    // Node need not be named: the model is brought in line with the alternative as a whole. The
    // result tells whether the parent is shown in the tree.
    FDataModel->Sync();
    return FDataModel->Shows(Parent);
}

void TKXDataMainForm::SelectTreeEntry(TKVSubData* Node, bool ExpandParent, bool EditText)
{
    (void)EditText;  // names are edited in the forms, not in the tree
    // Brings in nodes added since the last pass, which would have no index yet. A node the tree
    // does not show leaves the selection unchanged.
    FDataModel->Sync();
    const QModelIndex i = FDataModel->IndexOf(Node);
    if (!i.isValid()) return;
    if (ExpandParent && i.parent().isValid()) TreeView1->expand(i.parent());
    // Changes the current row and, through currentChanged, the model's selected node. It opens no
    // form, since that hangs on clicks and keys.
    TreeView1->setCurrentIndex(i);
    TreeView1->scrollTo(i);
}

// To be called while Node and its children still exist, as the test walks down from Node for each
// pointer it is given. A null Node does nothing.
void TKXDataMainForm::ReleaseNode(TKVSubData* Node)
{
    if (!Node) return;
    // Everything that shows Node or a node below it lets go, so nothing repaints from
    // them once they are freed (a load empties the whole tree this way).
    const auto released = [Node](const TKVSubData* P) { return DataMainSubtreeHolds(*Node, P); };
    FKXDataOverviewForm->ReleaseData(released);
    FKXLeftSideForm->RemoveItemsOf(released);
    FDataModel->Release(Node);
}

void TKXDataMainForm::NodeTextChanged(TKVSubData* Node) { FDataModel->NodeChanged(Node); }

TKVSubData* TKXDataMainForm::SelectedNode() const { return FDataModel->NodeOf(TreeView1->currentIndex()); }

void TKXDataMainForm::TreeView1Click()
{
    // A refusal ends the method before anything is stored or opened, so the overview keeps its
    // edits on screen.
    if (!TryToCloseOverview()) return;
    TKVMain& alt = Alternative();
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
    TKVSubData* node = SelectedNode();
    // The node's item menu becomes the tree's popup menu.
    if (node) {
        try {
            UpdateMenus(node);
        } catch (...) {
            // A menu that cannot be set up leaves the tree without one.
        }
    }
    // An item with a data-entry window of its own is shown in it.
    if (node && node->HasEditableData()) {
        // Tried before the overview in both interfaces: a node with a form of its own goes to that
        // form, and the branches below handle the rest.
        if (FormOfNode(alt, node)) {
            StartEdit(node, true);
            if (FMainCaptionUpdate) FMainCaptionUpdate();
            return;
        }
    }
    if (node) {
        // In the classic interface a click shows just this one kind of node; others are left to
        // the double click, which opens a dialog.
        if (!FNewUI) {
            if (node->DataClassName() == QLatin1String("TSitedata") && KVMainHooks().EditNodeInForm)
                KVMainHooks().EditNodeInForm(node);
        } else {
            // The node's own id tells the overview what to show, and a node without one has
            // nothing to open here.
            if (node->BaseID() == 0) return;
            FKXDataOverviewForm->ShowForm(node, node->BaseID());
            FKXDataOverviewForm->move(PageControl1->x() + 4, PageControl1->y() + 34);
        }
    }
    if (FMainCaptionUpdate) FMainCaptionUpdate();
    TreeView1->viewport()->update();
}

// The trees stay enabled so that the user can still look around. Their ways into editing, which
// are the item menu, the double click and the delete, rename and insert keys, test FLookOnly
// themselves.
void TKXDataMainForm::SetLookOnly(bool On)
{
    TKXDataMainWindowBase::SetLookOnly(On);
    PageControl1->setEnabled(!On);
    if (FKXDataOverviewForm) FKXDataOverviewForm->setEnabled(!On);
}

void TKXDataMainForm::TreeView1DblClick()
{
    TKVSubData* node = SelectedNode();
    if (FLookOnly || !node || node->DataClassName() == QLatin1String("TSitedata")) return;
    try {
        Alternative().StartEditInDlg(node);
    } catch (...) {
        // The node keeps its look; the dialog reported what it could.
    }
    if (FMainCaptionUpdate) FMainCaptionUpdate();
    TreeView1->viewport()->update();
}

void TKXDataMainForm::TreeView2Click() { TreeView2PublicClick(); }

void TKXDataMainForm::TreeView2PublicClick()
{
    const QModelIndex cur = TreeView2->currentIndex();
    // Stops a click that only toggled a branch, a call without a current row, and a second call
    // while a report is being opened. FExpanding is cleared in each case, so it suppresses one
    // call and no more.
    if (FExpanding || !cur.isValid() || FIsCalulating) {
        FExpanding = false;
        return;
    }
    // Tested before anything is locked, so this early return has nothing to restore.
    if (ReportsWaitForTheRun(Alternative())) return;
    TCurrentKVMainGuard guard;
    FIsCalulating = true;
    // Keeps input from this window while the report opens; FIsCalulating does the same for calls
    // that come from code.
    setEnabled(false);
    // Both ways out run this, the normal end and the exception; without it the window would stay
    // disabled.
    auto restore = [this] {
        setEnabled(true);
        FIsCalulating = false;
        FExpanding = false;
    };
    try {
        if (FMainCaptionUpdate) FMainCaptionUpdate();
        TKVMain& alt = Alternative();
        // The report tree is not rebuilt while the edit forms store their data.
        alt.ReportTV().Tag = 1;
        const bool savedAuto = alt.FUpdateAutomatic;
        alt.FUpdateAutomatic = true;
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
        alt.ReportTV().Tag = 0;
        // A report node opens its report for the year of its position among the year
        // nodes (after an opening-period node, if the report has one).
        const int32_t ndx = cur.data(ReportIndexRole).toInt();
        const TRepFormDataRegister& reg = RepFormDataRegister();
        if (ndx >= 0 && ndx < reg.Count()) {
            int32_t year = 0;
            if (cur.parent().isValid()) {
                year = cur.row();
                // With an opening-period node in row 0, rows 0, 1 and 2 give years 0, 0 and 1;
                // without one they give 0, 1 and 2. A top-level row opens year 0.
                if (!reg.Entry(ndx).PrePeriodText.isEmpty()) year = std::max(0, year - 1);
            }
            SetCurrentKVMain(&alt);
            OpenReportByID(reg.Entry(ndx).RootBaseID, year);
        }
        alt.FUpdateAutomatic = savedAuto;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// --- left-side menu and overview -----------------------------------------------------------

void TKXDataMainForm::UpdateDataTree()
{
    // A visible overview belongs to a row of the present menu, so the menu is not refilled under
    // it, except while a project is being read.
    if (FKXDataOverviewForm->isVisible() && !MainWindowState().DuringReadProject) return;
    TKVMain& alt = Alternative();
    const auto* pid = dynamic_cast<const TProjectID*>(alt.GetDataLevel0(100));
    // The budget module brings the investment rows with it. The investment module alone gives
    // Investments and Financing; the budget module alone gives these two and Taxation. Without
    // project data under id 100 all three are missing.
    const bool invest = pid && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
    const bool budget = pid && pid->BudgetModuleSelected();
    struct TLeftSideRow {
        int32_t BaseID;
        int32_t Image;
        int32_t SubId;
        const char* Caption;
        bool Present;
    };
    const TLeftSideRow rows[] = {
        {200, 0, 200, nullptr, true},          {350, 1, 350, nullptr, true},
        {375, 2, 375, nullptr, true},          {400, 3, 400, nullptr, true},
        {500, 4, 500, nullptr, true},          {600, 5, 600, nullptr, true},
        {650, 6, 650, nullptr, true},          {690, 7, 690, nullptr, true},
        {720, 13, 720, nullptr, true},         {750, 8, 750, nullptr, true},
        {800, 9, 800, nullptr, true},          {800, 10, 840, "Investments", invest},
        {800, 11, 850, "Financing", invest},   {800, 12, 860, "Taxation", budget},
    };
    // StartFill and EndFill form a pair, so EndFill is also called on the way out of an exception.
    FKXLeftSideForm->StartFill();
    try {
        for (const TLeftSideRow& r : rows) {
            if (!r.Present) continue;
            TKVSubData* node = DataMainRootNode(alt, r.BaseID);
            if (!node) continue;  // the category is not in this project's modules
            const QString caption = r.Caption ? QString::fromLatin1(r.Caption)
                                              : FormDataRegister().GetRootNodeTextByFormClassName(node->FormClassName);
            QTreeWidgetItem* row = FKXLeftSideForm->AddItem(nullptr, caption, r.Image, node, r.SubId);
            // The trading set-up's folders (traded units, demand groups, heat production
            // groups) are rows of their own below it, as the classic tree lists them.
            if (r.BaseID == 720)
                for (int32_t i = 0; i < node->SubData().Count(); ++i) {
                    TKVSubData& folder = node->SubData().Items(i);
                    // The first register entry with the folder's form class and a text of its own
                    // gives caption and id; the break prevents a second row for the same folder. A
                    // folder without such an entry gets no row.
                    for (const TFormDataRegisterData& e : FormDataRegister().Entries())
                        if (e.FormClassName == folder.FormClassName && !e.RootNodeText.isEmpty()) {
                            FKXLeftSideForm->AddItem(row, e.RootNodeText, r.Image, &folder, e.RootBaseID);
                            break;
                        }
                }
        }
    } catch (...) {
        FKXLeftSideForm->EndFill();
        throw;
    }
    FKXLeftSideForm->EndFill();
}

void TKXDataMainForm::OpenLeftSideItem(TKVSubData* ItemSubdata)
{
    // Looks for the row by node pointer. If no row shows the node, menu and overview stay as they
    // are.
    const auto& items = FKXLeftSideForm->Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Data == ItemSubdata) {
            FKXLeftSideForm->SetSelectedIndex(int32_t(i));
            OpenOverviewForItem(items[i].get());
        }
}

void TKXDataMainForm::OpenOverviewForItem(TKXLeftSideItem* Item)
{
    // The order matters: the closing is tried first, so a null Item or one without data still
    // closes the open overview.
    if (!TryToCloseOverview() || !Item || !Item->Data) return;
    // Painting is held back so that the overview and its grips appear in place at once and not
    // step by step. It is switched on again on the exception path too, or the window would stop
    // repainting.
    setUpdatesEnabled(false);
    try {
        // A category's node has its base id; a folder below one (the trading set-up's)
        // is told by the row's own id.
        if (Item->Data->BaseID() != 0 || Item->SubId != 0) {
            // Shown before it is placed, because the position depends on the height the overview
            // then has.
            FKXDataOverviewForm->ShowForm(Item->Data, Item->SubId);
            PlaceOverviewAtItem(Item);
            PlaceAnchors();
            ShowAnchors(true);
        }
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
}

void TKXDataMainForm::PlaceOverviewAtItem(TKXLeftSideItem* Item)
{
    if (!Item) return;
    const int c = FKXLeftSideForm->RowCentre(Item);
    const int top = OverviewTopAtItem(c, FKXDataOverviewForm->height(), PageControl1->y(), PageControl1->height());
    FKXDataOverviewForm->move(PageControl1->x() + 2, top);
    PlaceAnchors();
}

void TKXDataMainForm::RepaintLeftSideMenu() { FKXLeftSideForm->TreeList()->viewport()->update(); }

void TKXDataMainForm::SetFocusLeftSideMenu() { FKXLeftSideForm->SetFocusMenu(); }

bool TKXDataMainForm::ShowingOverview() const { return FKXDataOverviewForm->isVisible(); }

// False means that the overview stays open, and a caller about to show something else should give
// up.
bool TKXDataMainForm::TryToCloseOverview() { return FKXDataOverviewForm->TryToClose(); }

void TKXDataMainForm::ForceCloseOverview() { FKXDataOverviewForm->ForceClose(); }

void TKXDataMainForm::UpdateOverview(TKVSubData* DataToFocus) { FKXDataOverviewForm->UpdateData(DataToFocus); }

void TKXDataMainForm::SyncLeftSideExpanded()
{
    const bool stored =
        QELVerReg()->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("LeftSideMenuExpanded"), true, true);
    // The click handler switches between the two states, so it may be called only when the menu
    // differs from the stored one. If nothing is stored, the menu counts as expanded.
    if (stored != FKXLeftSideForm->Expanded()) FKXLeftSideForm->imgExpandClick();
}

void TKXDataMainForm::ToggleLeftSide()
{
    // After this line Panel1 already has its new state, and the next two follow it: the bar goes
    // with the column and the menu takes the opposite. FNewUI is not touched, so clicks in the
    // data tree keep working as decided at the first showing.
    Panel1->setVisible(Panel1->isHidden());
    cxSplitter2Bar->setVisible(!Panel1->isHidden());
    FKXLeftSideForm->setVisible(Panel1->isHidden());
}

void TKXDataMainForm::LimitLowerPanel(int MaxHeight)
{
    // Shrinks the panel but does not enlarge it: from a height of 300 a limit of 200 gives 200, a
    // limit of 400 changes nothing and a negative one gives 0.
    if (Panel4->height() > MaxHeight) Panel4->setFixedHeight(std::max(0, MaxHeight));
}

// --- settings ----------------------------------------------------------------------------------

void TKXDataMainForm::SaveFormParamTomRegistry()
{
    // A column dragged almost shut would be hard to find again at the next start, so it is put
    // back to the default before it is stored. Panel4 may be stored with a height of 0, which the
    // reading accepts.
    if (Panel1->width() < 30) Panel1->setFixedWidth(185);
    TQELVerReg* reg = QELVerReg();
    reg->AXWriteInteger(QStringLiteral("MainForm"), QStringLiteral("Panel1.Width"), Panel1->width());
    reg->AXWriteInteger(QStringLiteral("MainForm"), QStringLiteral("Panel4.Height"), Panel4->height());
}

void TKXDataMainForm::InitializeFormParamFromRegistry()
{
    TQELVerReg* reg = QELVerReg();
    // A stored size no screen can show (a damaged or hand-edited settings file: 2^31 - 1
    // ended the start in the layout) gives the default instead.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The area of all screens together, so a width chosen on a wide desktop is kept. Without a
    // screen 4096 serves as the limit.
    const QSize room = screen ? screen->virtualSize() : QSize(4096, 4096);
    const int32_t width = reg->AXReadInteger(QStringLiteral("MainForm"), QStringLiteral("Panel1.Width"), 185, true);
    const int32_t height = reg->AXReadInteger(QStringLiteral("MainForm"), QStringLiteral("Panel4.Height"), 300, true);
    // On a desktop of 1920 x 1080 a width of 1500 is kept, while 25 and 2500 both give 185. The
    // inner maximum keeps the limit from falling below the default itself.
    Panel1->setFixedWidth(width >= 30 && width <= std::max(room.width(), 185) ? width : 185);
    Panel4->setFixedHeight(height >= 0 && height <= std::max(room.height(), 300) ? height : 300);
}

}  // namespace kx

namespace kx {

void RegisterDataMainWindow(TStartup& Startup)
{
    // The window is handed out as a plain pointer; Parent, if given, deletes it as its child.
    MainFormServices().CreateDataMainWindow = [](TKVMain& Alt, TKXMainForm& Form,
                                                 QWidget* Parent) -> TKXDataMainWindowBase* {
        return new TKXDataMainForm(Alt, Form.Ribbon(), Parent);
    };
    // The main window's commands that act on the current alternative's data main window.
    auto current = [](TKXMainForm& Form) { return qobject_cast<TKXDataMainForm*>(Form.DataFormOf(CurrentKVMain())); };
    MainFormServices().FocusLeftSideMenu = [current](TKXMainForm& Form) {
        if (TKXDataMainForm* w = current(Form)) w->SetFocusLeftSideMenu();
    };
    MainFormServices().CloseOverviewWindow = [current](TKXMainForm& Form) {
        if (TKXDataMainForm* w = current(Form)) w->ForceCloseOverview();
    };
    MainFormServices().DataMainLeftWidth = [current](TKXMainForm& Form) {
        TKXDataMainForm* w = current(Form);
        // -1 means that there is no window, as against 0, which the column and bar can really add
        // up to.
        if (!w) return -1;
        const QWidget* left = w->TreeColumn();
        const QWidget* bar = w->SplitterBar();
        // Their fixed widths, shown or not: the classic column keeps its width while hidden.
        return (left ? left->width() : 0) + (bar ? bar->width() : 0);
    };
    // The item menu's "Rename": the in-place editing of the data tree's selected node
    // below the top; the tree's model hands the new name to the alternative.
    BaseFormHooks().RenameSelectedNode = [] {
        auto* form = dynamic_cast<TKXMainForm*>(GetMainWindowIntf());
        auto* w = form ? qobject_cast<TKXDataMainForm*>(form->DataFormOf(CurrentKVMain())) : nullptr;
        if (!w) return;
        const QModelIndex i = w->DataTree()->currentIndex();
        // Top-level rows are not renamed, and without a current row there is nothing to edit.
        if (!i.isValid() || !i.parent().isValid()) return;
        // Under the side menu the tree column is hidden: it is shown for the rename.
        if (!w->DataTree()->isVisibleTo(w)) w->ToggleLeftSide();
        w->DataTree()->edit(i);
    };
    // The function given here takes back each hook set above, so that nothing calls into this unit
    // afterwards, and then empties the register of overview forms.
    Startup.UnitList().Add(QStringLiteral("DataMainWindow"), [] {
        BaseFormHooks().RenameSelectedNode = nullptr;
        MainFormServices().CreateDataMainWindow = nullptr;
        MainFormServices().FocusLeftSideMenu = nullptr;
        MainFormServices().CloseOverviewWindow = nullptr;
        MainFormServices().DataMainLeftWidth = nullptr;
        OverviewFormRegister().ClearOverviewForms();
    });
}

}  // namespace kx
