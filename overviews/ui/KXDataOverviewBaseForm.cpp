/*
 * Implements the base window of the overview grids, which shows a category node's items as rows,
 * lets them be edited in place and writes the edits back on request. UpdateData is the centre: it
 * rebuilds the rows from the node, and most commands end in it, directly or through RefreshData.
 * Edits live only in the grid, marked in FChangedCells, until ApplyChanges validates them and
 * writes them to the items. While a walk changes items, FBusy keeps UpdateData from rebuilding the
 * rows under it. The window is built by FormCreate, then given its node and ribbon tab by
 * PrepareRibbon. A register at the end makes one window per base id and hands it out again on
 * later requests.
 */
#include "overviews/ui/KXDataOverviewBaseForm.h"

#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "foundation/axsDialogs.h"
#include "formula/KXArtExpression.h"
#include "overviews/ui/KXDataGroupOverview.h"
#include "overviews/ui/OverviewTreeListHelper.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace kx {

namespace {

// The overview colours when no skin answers.
QColor OverviewSkinColor(const QString& Name)
{
    // A valid colour from the skin wins. An absent hook or an invalid answer leads to the table
    // below, and a name the table lacks ends in the dark grey that also serves as the bold text
    // colour.
    if (MainFormServices().SkinColor) {
        const QColor c = MainFormServices().SkinColor(Name);
        if (c.isValid()) return c;
    }
    static const QHash<QString, QColor> fallback = {
        {QStringLiteral("OverviewContentEven"), QColor(0xFF, 0xFF, 0xFF)},
        {QStringLiteral("OverviewContentOddFirstBand"), QColor(0xE8, 0xEE, 0xEA)},
        {QStringLiteral("OverviewContentOddOtherBand"), QColor(0xF1, 0xF4, 0xF2)},
        {QStringLiteral("OverviewBackgroundColor"), QColor(0xC8, 0xD6, 0xCE)},
        {QStringLiteral("OverviewCellHighlightColor"), QColor(0x2E, 0x8B, 0x57)},
        {QStringLiteral("OverviewBoldTextColor"), QColor(0x20, 0x20, 0x20)},
    };
    return fallback.value(Name, QColor(0x20, 0x20, 0x20));
}

// Puts the flag back at the end of a scope, also when an exception passes.
struct TBusyScope {
    // The old value is kept, not assumed false, so a scope nested in another leaves the flag true
    // until the outer one ends.
    bool& Flag;
    bool Old;
    explicit TBusyScope(bool& F) : Flag(F), Old(F) { Flag = true; }
    ~TBusyScope() { Flag = Old; }
};

// Puts the verb wherever the text has %s; with "deleted" the sentence names that command.
// PrepareItemCommand shows the result when edits are still pending.
QString VerbMessage(const char* Verb)
{
    return QString::fromLatin1(PendingChangesText).replace(QStringLiteral("%s"), QString::fromLatin1(Verb));
}

}  // namespace

// The answer depends on the extension alone. An empty one, "JSON" and "KXJSON" in any letter case
// give false, so "json" and "KxJson" are refused while every other extension is accepted.
bool DataKindSupportsJson(const QString& JsonFileExt)
{
    return !JsonFileExt.isEmpty() && JsonFileExt.compare(QLatin1String("JSON"), Qt::CaseInsensitive) != 0 &&
           JsonFileExt.compare(QLatin1String("KXJSON"), Qt::CaseInsensitive) != 0;
}

TKXDataOverviewBaseForm::TKXDataOverviewBaseForm(QWidget* parent) : QWidget(parent) {}

TKXDataOverviewBaseForm::~TKXDataOverviewBaseForm()
{
    // The model's callbacks reach into this window: they go before its members do.
    if (FGrid) {
        FGrid->Model()->OnValueEdited = nullptr;
        FGrid->Model()->CanEdit = nullptr;
        FGrid->Model()->ExtraData = nullptr;
        // The grid is a child widget, so the QWidget destructor deletes it only after
        // FChangedCells and the other members of this class are gone. Cutting the pointer here
        // keeps the grid from reading a dead list in between.
        FGrid->ChangedCells = nullptr;
    }
}

// --- creation -------------------------------------------------------------------------------------------------------

void TKXDataOverviewBaseForm::ReadColors()
{
    // Runs once in FormCreate before the grid is constructed with ColorCache, and again from
    // changeEvent whenever the style or palette changes.
    ColorCache.ContentEven = OverviewSkinColor(QStringLiteral("OverviewContentEven"));
    ColorCache.ContentOddFirstBand = OverviewSkinColor(QStringLiteral("OverviewContentOddFirstBand"));
    ColorCache.ContentOddOtherBand = OverviewSkinColor(QStringLiteral("OverviewContentOddOtherBand"));
    ColorCache.Background = OverviewSkinColor(QStringLiteral("OverviewBackgroundColor"));
    ColorCache.Highlight = OverviewSkinColor(QStringLiteral("OverviewCellHighlightColor"));
    ColorCache.BoldText = OverviewSkinColor(QStringLiteral("OverviewBoldTextColor"));
}

// Builds the controls, the base columns and all connections. Many methods test FGrid for null
// because they can be reached before this has run. The colours are read before the grid is made,
// and the closing UpdateControls needs both the columns and the grid.
void TKXDataOverviewBaseForm::FormCreate()
{
    setAttribute(Qt::WA_StyledBackground, true);
    FUseDefaultAddRibbon = true;
    FUseDefaultLoadRibbon = true;
    // PrepareRibbon reads this list. Only membership and size matter there: the four entries give
    // small buttons with the text beside the icon, a single entry would give one large button, and
    // an empty list leaves the "Selected" group out.
    FSelectedButtons = {sbOpen, sbDelete, sbSave, sbCopy};
    FPreviousWidth = 0;
    ReadColors();
    QFont segoe(QStringLiteral("Segoe UI"));
    setFont(segoe);

    gbTopBox = new QWidget(this);
    gbTopBox->setObjectName(QStringLiteral("gbTopBox"));
    gbTopBox->setFixedHeight(44);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setBold(true);
    btApplyChanges = new QPushButton(QStringLiteral("Apply"), gbTopBox);
    btApplyChanges->setObjectName(QStringLiteral("btApplyChanges"));
    btRevertChanges = new QPushButton(QStringLiteral("Revert"), gbTopBox);
    btRevertChanges->setObjectName(QStringLiteral("btRevertChanges"));
    for (QPushButton* b : {btApplyChanges, btRevertChanges}) {
        b->setFixedSize(75, 31);
        b->setFont(verdana);
    }
    imgCopyData = new QToolButton(gbTopBox);
    imgCopyData->setObjectName(QStringLiteral("imgCopyData"));
    imgCopyData->setFixedSize(31, 31);
    imgCopyData->setAutoRaise(true);
    imgCopyData->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    imgCopyData->setToolTip(QStringLiteral("Copy overview data to clipboard"));
    imgExpand = new QToolButton(gbTopBox);
    imgExpand->setObjectName(QStringLiteral("imgExpand"));
    imgExpand->setFixedSize(22, 22);
    imgExpand->setAutoRaise(true);
    imgClose = new QToolButton(gbTopBox);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setFixedSize(20, 20);
    imgClose->setAutoRaise(true);
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(btApplyChanges, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    connect(btRevertChanges, &QPushButton::clicked, this, [this] { RevertChanges(); });
    connect(imgCopyData, &QToolButton::clicked, this, [this] { CopyToClipboard(); });
    connect(imgExpand, &QToolButton::clicked, this, [this] { ToggleExpanded(!FExpanded); });
    connect(imgClose, &QToolButton::clicked, this, [this] {
        if (FOnCloseOverview) FOnCloseOverview();
    });

    FGrid = new TKXOverviewTreeList(ColorCache, this);
    // The grid gets a pointer to this window's list, not a copy, so RecordEdit and the clearing in
    // UpdateData show up in the grid without a further call.
    FGrid->ChangedCells = &FChangedCells;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(gbTopBox);
    layout->addWidget(FGrid, 1);
    FilterBox = new QWidget(this);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    auto* filterLayout = new QHBoxLayout(FilterBox);
    filterLayout->setContentsMargins(6, 2, 6, 2);
    btClearFilter = new QToolButton(FilterBox);
    btClearFilter->setObjectName(QStringLiteral("btClearFilter"));
    btClearFilter->setAutoRaise(true);
    btClearFilter->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btClearFilter->setToolTip(QStringLiteral("Clear filter"));
    lbFilter = new QLabel(FilterBox);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    filterLayout->addWidget(btClearFilter);
    filterLayout->addWidget(lbFilter, 1);
    layout->addWidget(FilterBox);
    FilterBox->hide();
    connect(btClearFilter, &QToolButton::clicked, this, [this] { FGrid->ClearFilters(); });
    // The bar at the bottom follows the filter state of the grid: each change renews its text and
    // then shows or hides it. It starts hidden because a new grid has no filter.
    FGrid->OnFilterChanged = [this] {
        lbFilter->setText(FGrid->FilterText());
        FilterBox->setVisible(FGrid->Filtered());
    };

    // The base columns of band 0.
    TKXOverviewModel* m = FGrid->Model();
    TKXOverviewColumn c;
    c.Name = QStringLiteral("colBaseData");
    c.Visible = false;
    c.Properties = &erBlankTextEdit;
    // The index AddColumn returns is kept for each column, and all later access goes through these
    // members, so code must not rely on fixed column numbers.
    colBaseData = m->AddColumn(c);
    // The one variable serves all the base columns, so it is reset before each. Without the reset
    // the name column would inherit Visible = false from the column before it.
    c = {};
    c.Name = QStringLiteral("colName");
    c.Caption = QStringLiteral("Name");
    c.Tag = 1;
    c.HeaderAlign = Qt::AlignLeft | Qt::AlignBottom;
    c.Properties = &erNameTextEdit;
    colName = m->AddColumn(c);
    c = {};
    c.Name = QStringLiteral("colOpenEdit");
    c.Caption = QStringLiteral("Edit");
    c.Tag = 1;
    c.Sortable = false;
    c.Filterable = false;
    c.Properties = &erEditButton;
    colOpenEdit = m->AddColumn(c);
    c = {};
    c.Name = QStringLiteral("colColor");
    c.Caption = QStringLiteral("Color");
    c.Width = c.MinWidth = c.BestFitMaxWidth = 60;
    c.Properties = &erColorComboBox;
    colColor = m->AddColumn(c);
    c = {};
    c.Name = QStringLiteral("colShowAsChart");
    c.Caption = QStringLiteral("Chart");
    // The tag switches the charts: with 1 PrepareRibbon adds the "Show line charts" button, and
    // with 0 colShowAsChartGetEditProperties leaves every cell of the column blank.
    c.Tag = 1;
    c.Sortable = false;
    c.Filterable = false;
    // The editor is chosen per row here, because rows without editable data and bold rows must not
    // offer a tick box.
    c.GetEditProperties = [this](TKXOverviewRow* Row) { return colShowAsChartGetEditProperties(Row); };
    colShowAsChart = m->AddColumn(c);
    FGrid->NameColumn = colName;
    FGrid->ColorColumn = colColor;
    erNameTextEdit.Align = Qt::AlignLeft | Qt::AlignVCenter;

    // These callbacks capture this window. The three set on the model are taken back in the
    // destructor; a new one that the model may call late has to be cleared there too.
    m->CanEdit = [this](TKXOverviewRow* Row, int Col) { return CanEditCell(Row, Col); };
    m->OnValueEdited = [this](TKXOverviewRow* Row, int Col) { RecordEdit(Row, Col); };
    m->ExtraData = [this](TKXOverviewRow* Row, int Col, int Role) { return RowLook(Row, Col, Role); };
    FGrid->OnKey = [this](QKeyEvent* e) { return KeyPressed(e); };
    FGrid->CanStartDrag = [this](TKXOverviewRow* Row) { return CanDragRow(Row); };
    FGrid->CanDrop = [this](TKXOverviewRow* D, TKXOverviewRow* T) { return CanDropRow(D, T); };
    FGrid->OnDrop = [this](TKXOverviewRow* D, TKXOverviewRow* T) { DropRow(D, T); };
    FGrid->OnHeaderClicked = [this](int Col) { HeaderClicked(Col); };
    FGrid->OnEditButton = [this](TKXOverviewRow* Row) { EditButtonClick(Row); };
    // The frozen part is a view of its own with its own click signals, so both views are wired
    // alike. A handler attached to one of them alone would miss the clicks in the other's columns.
    for (QTreeView* v : {static_cast<QTreeView*>(FGrid), static_cast<QTreeView*>(FGrid->Frozen())}) {
        connect(v, &QTreeView::clicked, this, [this, v](const QModelIndex& i) {
            if (FIsReadOnly) return;
            // A button cell acts at one click: the Edit cell opens the row's item menu, a
            // descendant's button cell (the sites' Goto) does what its button does.
            TKXOverviewRow* row = FGrid->Model()->RowOf(i);
            // The editor is asked for by row because a column can give different rows different
            // editors; a null result simply means the cell is no button.
            const TKXEditorProps* p = FGrid->Model()->EditProps(row, i.column());
            // CanEditCell refuses the Edit column, so that cell is recognised by its column
            // number. Other button cells act only while they are editable.
            if (i.column() == colOpenEdit ||
                (p && p->Kind == TKXEditorKind::EditButton && (FGrid->model()->flags(i) & Qt::ItemIsEditable))) {
                if (FGrid->OnEditButton) FGrid->OnEditButton(row);
                return;
            }
            // A click opens the cell's editor at once, except in the name column.
            if (i.column() != colName && (FGrid->model()->flags(i) & Qt::ItemIsEditable)) v->edit(i);
        });
        connect(v, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { tlMainDblClick(i); });
    }
    // The buttons for the selected item depend on the focused row, so each change of the current
    // cell has to renew them.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateControls(); });
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position of the request is dropped: ShowItemMenu works from the focused cell and opens
    // the menu at the mouse cursor.
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this] { ShowItemMenu(); });
    // SetExpanded and not ToggleExpanded, so that the host is not told about a button click nobody
    // made.
    SetExpanded(false);
    UpdateControls();
}

// Adds a column for a descendant and returns its index, which the caller has to keep. The column
// holds only the pointer to Props, so the editor properties must live as long as the grid uses
// them; the base columns pass members of this window.
int TKXDataOverviewBaseForm::AddColumn(const QString& Name, const QString& Caption, const TKXEditorProps* Props,
                                       int Band)
{
    TKXOverviewColumn c;
    c.Name = Name;
    c.Caption = Caption;
    c.Band = Band;
    c.Properties = Props;
    // Captions of more than one line fit in at most 123 pixels.
    if (Caption.contains(QLatin1Char('\n'))) c.BestFitMaxWidth = 123;
    return FGrid->Model()->AddColumn(c);
}

// --- the host's side ---------------------------------------------------------------------------------------------------

QTreeView* TKXDataOverviewBaseForm::tlMain() const { return FGrid; }

void TKXDataOverviewBaseForm::ClearRows()
{
    // Each recorded edit carries its row's number and pointer, so the list is emptied before the
    // rows it refers to go.
    FChangedCells.Clear();
    if (FGrid) FGrid->Model()->Clear();
}

// Sets the state, the arrow (left to collapse, right to expand) and the columns without telling
// the host. Use ToggleExpanded where the host has to adapt its width as well.
void TKXDataOverviewBaseForm::SetExpanded(bool Value)
{
    FExpanded = Value;
    if (imgExpand)
        imgExpand->setIcon(style()->standardIcon(Value ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    ShowExpandedColumns();
}

void TKXDataOverviewBaseForm::ToggleExpanded(bool Value)
{
    SetExpanded(Value);
    // Called after the state has changed, so a host that asks for GetIdealWidth here gets the
    // width of the columns now showing.
    if (FOnExpandButtonClicked) FOnExpandButtonClicked(this);
}

// Assumes one row height for all rows and adds the header, the top box, a horizontal scroll bar
// and 4 pixels. With 10 rows of 20 pixels the rows, the 44 pixel box and the margin make 248, and
// header and scroll bar come on top. Before FormCreate the answer is a flat 400.
int TKXDataOverviewBaseForm::GetIdealHeight() const
{
    if (!FGrid) return 400;
    const int rows = FGrid->Model()->RowCount();
    return rows * FGrid->DefaultRowHeight + FGrid->header()->sizeHint().height() + gbTopBox->height() +
           FGrid->horizontalScrollBar()->sizeHint().height() + 4;
}

// Sums the visible columns of every band plus 4 pixels, but never answers less than 440: columns
// of 300 pixels give 304 and so 440, columns of 500 give 504. The scroll bar counts only while the
// grid is visible, since only then is its viewport height meaningful.
int TKXDataOverviewBaseForm::GetIdealWidth() const
{
    if (!FGrid) return 600;
    int w = 4;
    const TKXOverviewModel* m = FGrid->Model();
    for (size_t i = 0; i < m->Columns.size(); ++i)
        if (!FGrid->isColumnHidden(int(i))) w += FGrid->columnWidth(int(i));
    // The vertical scroll bar when the rows do not all fit.
    if (m->RowCount() * FGrid->DefaultRowHeight > FGrid->viewport()->height() && FGrid->isVisible())
        w += FGrid->verticalScrollBar()->sizeHint().width();
    return std::max(w, 440);
}

// Counts the visible columns of band 0 alone, so the other bands may be scrolled out of view. The
// scroll bar is added when the host's MaxHeight cannot hold the ideal height. Unlike GetIdealWidth
// it has no lower bound of 440.
int TKXDataOverviewBaseForm::GetMinWidth() const
{
    if (!FGrid) return 200;
    int w = 0;
    const TKXOverviewModel* m = FGrid->Model();
    for (size_t i = 0; i < m->Columns.size(); ++i)
        if (!FGrid->isColumnHidden(int(i)) && m->Columns[i].Band == 0) w += FGrid->columnWidth(int(i));
    if (MaxHeight < GetIdealHeight()) w += FGrid->verticalScrollBar()->sizeHint().width();
    return w;
}

// Asks for the current alternative at each call and stores nothing, so a command always works on
// the one current at that moment. The answer can be null, which the commands test before they
// change anything.
TKVMain* TKXDataOverviewBaseForm::Alternative() const { return CurrentKVMain(); }

TKVBaseForm* TKXDataOverviewBaseForm::KVBaseForm() const { return FKVBaseForm; }

TKXRibbon* TKXDataOverviewBaseForm::Ribbon() const { return FRibbon; }

// --- the ribbon tab ----------------------------------------------------------------------------------------------------

QToolButton* TKXDataOverviewBaseForm::AddRibbonButton(const QString& Group, const QString& Caption,
                                                      std::function<void()> Click, bool Large, int Tag)
{
    // Without a ribbon or a tab there is nothing to add to, so callers have to expect null.
    if (!FRibbon || FRibbonTab.isEmpty()) return nullptr;
    // The name carries the base id and a running number, as in "Overview12.3.Open". The number
    // keeps names apart when "Add new" and "Load" use the same caption, and PrepareRibbon finds
    // this window's buttons by the part up to the first dot.
    const QString name = QStringLiteral("Overview%1.%2.%3").arg(BaseID).arg(++FButtonSerial).arg(Caption);
    QToolButton* b = FRibbon->AddButton(FRibbonTab, Group, name, Caption);
    b->setToolButtonStyle(Large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setProperty("Tag", Tag);
    // The add and load groups' pictures (icons 0 and 1 of the grid's own list).
    if (QAction* a = b->defaultAction(); a && a->icon().isNull()) {
        if (Group == QLatin1String("Add new")) a->setIcon(RibbonIcon(QStringLiteral("imlLocIcons:0")));
        else if (Group == QLatin1String("Load")) a->setIcon(RibbonIcon(QStringLiteral("imlLocIcons:1")));
    }
    // Either the action or the button is connected, never both: a click on a tool button also
    // triggers its default action, so two connections would run the command twice.
    if (QAction* a = b->defaultAction()) connect(a, &QAction::triggered, this, [Click] { Click(); });
    else connect(b, &QToolButton::clicked, this, [Click] { Click(); });
    return b;
}

// May be called again for another node. Each call renews FNode and the form of the node, but the
// tab and its buttons are built only once per ribbon. It has to follow FormCreate, since it reads
// the grid's columns.
void TKXDataOverviewBaseForm::PrepareRibbon(TKXRibbon* Ribbon, TKVSubData* Node)
{
    FNode = Node;
    TKVMain* alt = Alternative();
    // The form is fetched again on every call because both the node and the current alternative
    // may have changed since the last one.
    if (Created() && Node && alt) FKVBaseForm = GetOrCreateDataForm(*alt, Node->FormClassName);
    if (!Created() || FRibbon || !Ribbon) return;
    FRibbon = Ribbon;
    FSelectedGroupButtons.clear();
    FOwnButtons.clear();
    // A ribbon that goes takes the grid's buttons along; a later one gets a tab anew.
    connect(Ribbon, &QObject::destroyed, this, [this] {
        // The buttons belong to the ribbon and die with it, so all pointers to them are dropped
        // here; UpdateControls would otherwise enable deleted buttons.
        FSelectedGroupButtons.clear();
        FOwnButtons.clear();
        FGraphsButton = nullptr;
        FSaveJSONButton = nullptr;
        FRibbonTab.clear();
    });
    // The tab of the category the left-side menu named (two grids of one category node
    // would otherwise share the tab of its caption).
    FRibbonTab = FormDataRegister().GetRootNodeTextByBaseID(BaseID);
    // The text by form class is only the second choice, for a base id the register has no text
    // for. If both are empty the window works without a tab.
    if (FRibbonTab.isEmpty() && Node) FRibbonTab = FormDataRegister().GetRootNodeTextByFormClassName(Node->FormClassName);
    if (FRibbonTab.isEmpty()) return;
    TKXRibbonUpdate update(*Ribbon);
    Ribbon->Tab(FRibbonTab);
    Ribbon->SetTabVisible(FRibbonTab, false);
    const QString defName = FKVBaseForm ? FKVBaseForm->DefName : QString();
    Ribbon->Group(FRibbonTab, QStringLiteral("Add new"));
    // The default buttons take the form's DefName as caption, so a node without a form, or a form
    // without that name, gets none of them.
    if (FUseDefaultAddRibbon && !defName.isEmpty())
        AddRibbonButton(QStringLiteral("Add new"), defName, [this] { DefaultAddClick(); }, true);
    Ribbon->Group(FRibbonTab, QStringLiteral("Load"));
    if (FUseDefaultLoadRibbon && !defName.isEmpty())
        AddRibbonButton(QStringLiteral("Load"), defName, [this] { DefaultLoadClick(); }, true);
    const bool json = DataKindSupportsJson(JsonFileExt());
    if (json && FUseDefaultJsonLoadRibbon && !defName.isEmpty())
        AddRibbonButton(QStringLiteral("Load"), QStringLiteral("Load %1 from JSON").arg(defName),
                        [this] { LoadJsonClick(); }, true);
    if (!FSelectedButtons.empty()) {
        const bool large = FSelectedButtons.size() == 1;
        auto has = [this](TSelectedButton b) {
            return std::find(FSelectedButtons.begin(), FSelectedButtons.end(), b) != FSelectedButtons.end();
        };
        const QString g = QStringLiteral("Selected");
        // Save as JSON depends on the data kind and not on the entries of FSelectedButtons. An
        // empty list still leaves it out, because the whole group is skipped.
        if (json)
            if ((FSaveJSONButton = AddRibbonButton(g, QStringLiteral("Save as JSON"), [this] { SaveJsonClick(); }, true))) {
                FSaveJSONButton->defaultAction()->setIcon(RibbonIcon(QStringLiteral("ilIcons:8")));
                FSelectedGroupButtons << FSaveJSONButton;
            }
        struct TEntry {
            TSelectedButton B;
            const char* Caption;
            const char* Icon;  // in the shared list of the grids' icons
            std::function<void()> Click;
        };
        // The order in the ribbon comes from this table (Open, Delete, Copy, Save), whatever the
        // order in FSelectedButtons. A new command needs a row here as well as its value in that
        // list.
        const TEntry entries[] = {
            {sbOpen, "Open", "ilIcons:3", [this] { OpenClick(); }},
            {sbDelete, "Delete", "ilIcons:6", [this] { DeleteClick(); }},
            {sbCopy, "Copy", "ilIcons:5", [this] { CopyClick(); }},
            {sbSave, "Save", "ilIcons:4", [this] { SaveClick(); }},
        };
        for (const TEntry& e : entries) {
            if (!has(e.B)) continue;
            if (QToolButton* b = AddRibbonButton(g, QString::fromLatin1(e.Caption), e.Click, large)) {
                b->defaultAction()->setIcon(RibbonIcon(QLatin1String(e.Icon)));
                FSelectedGroupButtons << b;
            }
        }
    }
    if (FGrid->Model()->Column(colShowAsChart).Tag == 1) {
        FGraphsButton = AddRibbonButton(QStringLiteral("Graphs"), QStringLiteral("Show line charts"),
                                        [this] { ShowLineChartsClick(); }, true);
        if (FGraphsButton) FGraphsButton->defaultAction()->setIcon(RibbonIcon(QStringLiteral("ilIcons:7")));
    }
    AddOwnRibbonItems();
    // Runs after every button has been added. It collects those of this window by the name prefix,
    // leaving out the "Selected" group and the charts button, so the default add and load buttons
    // end up in FOwnButtons too. The dot in the prefix keeps id 12 from matching the buttons of id
    // 120.
    for (QToolButton* b : Ribbon->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QStringLiteral("Overview%1.").arg(BaseID)) && !FSelectedGroupButtons.contains(b) &&
            b != FGraphsButton)
            FOwnButtons << b;
    UpdateControls();
}

// --- rows ------------------------------------------------------------------------------------------------------------

void TKXDataOverviewBaseForm::AddRows(TKXOverviewRow* Parent, TKVSubData& Node)
{
    // An invisible item takes its whole subtree out of the grid, even if items below it are
    // visible. A node without base data counts as visible.
    if (Node.BaseData() && !Node.BaseData()->IsVisible()) return;
    // The row is added and filled before its children, so a parent's values are in place when
    // ShowDataInNode runs for the rows below it.
    TKXOverviewRow* row = FGrid->Model()->AddRow(Parent, &Node);
    ShowDataInNode(row, &Node);
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) AddRows(row, Node.SubData().Items(i));
}

void TKXDataOverviewBaseForm::UpdateData(TKVSubData* Node, bool Full, void* ExtraData)
{
    (void)Full;
    (void)ExtraData;
    // Stored even while FBusy is set: the rebuild that follows the walk uses FNode and so shows
    // the node named last.
    FNode = Node;
    if (FBusy) return;  // the walk ends with a rebuild of its own
    // A rebuild discards every edit not yet applied, without asking. Callers that must not lose
    // edits have to check ChangesPending first.
    FChangedCells.Clear();
    if (!FGrid) return;
    // The host's closing switches the view's own sorting off, and with it header clicks.
    FGrid->header()->setSectionsClickable(true);
    // Painting is off until TEnd goes out of scope, so the half-built rows never show. The
    // destructor also turns it on again when an exception passes.
    FGrid->setUpdatesEnabled(false);
    struct TEnd {
        QWidget* W;
        ~TEnd() { W->setUpdatesEnabled(true); }
    } end{FGrid};
    TKXOverviewModel* m = FGrid->Model();
    // The Chart ticks are the person's choice of rows, not data: a rebuild (an item added
    // elsewhere, a data provider) keeps them on the items still shown.
    QSet<const TKVSubData*> charted;
    // Nodes are remembered instead of rows because the rebuild replaces all rows. The pointers are
    // only compared, never followed, so a node deleted in the meantime does no harm; its tick just
    // finds no row.
    if (colShowAsChart >= 0)
        for (TKXOverviewRow* r : m->AllRows())
            if (r->Data && r->Value(colShowAsChart).toBool()) charted.insert(r->Data);
    m->BeginRebuild();
    try {
        FillEditorLists();
        // No node leaves the grid empty. IncludeChild is asked for the direct children only;
        // deeper levels are filtered by visibility alone, in AddRows.
        if (Node)
            for (int32_t i = 0; i < Node->SubData().Count(); ++i)
                if (IncludeChild(i)) AddRows(nullptr, Node->SubData().Items(i));
        if (!charted.isEmpty())
            for (TKXOverviewRow* r : m->AllRows())
                if (r->Data && charted.contains(r->Data) && size_t(colShowAsChart) < r->Values.size())
                    r->Values[size_t(colShowAsChart)] = true;
    } catch (...) {
        // BeginRebuild and EndRebuild must stay paired even when a row fails, so the model is
        // closed before the exception goes on to the caller.
        m->EndRebuild();
        throw;
    }
    // Taken before the rebuild ends and put back near the end, once sorting, expanding and fitting
    // the columns have settled the layout the position refers to.
    const TScrollPosition scroll = GetScrollPosition(*FGrid);
    m->EndRebuild();
    // The rows were added in document order, so a sorting chosen by header click is applied anew.
    // A SortColumn of -1 means none and keeps the document order.
    if (FGrid->SortColumn >= 0) m->SortRows(FGrid->SortColumn, FGrid->SortDescending);
    FGrid->setRootIsDecorated(HasChildLevels(*FGrid));
    FGrid->expandAll();
    FitColumnsToRows();
    // The host is told only after the columns are fitted, because GetIdealWidth adds up the real
    // column widths.
    if (FOnIdealWidthChanged) FOnIdealWidthChanged(this);
    if (FOnNodeAmountChanged) FOnNodeAmountChanged(this);
    RestoreScrollPosition(*FGrid, scroll);
    UpdateControls();
}

void TKXDataOverviewBaseForm::FitColumnsToRows()
{
    // The three steps depend on their order: hidden columns must not count, and the name column
    // can take up what is left only when the others have their final width.
    HideEmptyColumns(*FGrid);
    FGrid->BestFitColumns();
    StretchNameColumn();
}

// Widens the name column so that the visible columns of band 0 fill at least 440 pixels. With the
// others at 250 and the name at 100 the sum is 350, so the name becomes 190. Where the sum reaches
// 440 already the width stays; the column is never narrowed.
void TKXDataOverviewBaseForm::StretchNameColumn()
{
    int others = 0;
    const TKXOverviewModel* m = FGrid->Model();
    for (size_t i = 0; i < m->Columns.size(); ++i)
        if (int(i) != colName && m->Columns[i].Band == 0 && !FGrid->isColumnHidden(int(i)))
            others += FGrid->columnWidth(int(i));
    if (others + FGrid->columnWidth(colName) < 440) FGrid->setColumnWidth(colName, 440 - others);
}

void TKXDataOverviewBaseForm::RefreshData(TKVSubData* DataToFocus)
{
    // Rows are new after this call, so the row to focus is looked up by its node. With null the
    // grid is rebuilt and no row is chosen. While FBusy is set nothing was rebuilt, hence the
    // return below.
    UpdateData(FNode, true, nullptr);
    if (!FGrid || !DataToFocus || FBusy) return;
    if (TKXOverviewRow* r = FindNodeByData(*FGrid, DataToFocus)) {
        const QModelIndex i = FGrid->Model()->IndexOf(r, colName);
        FGrid->setCurrentIndex(i);
        FGrid->scrollTo(i);
    }
}

void TKXDataOverviewBaseForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    // AddRows calls this for each new row and AddNewData once more after the dialog. The dots in
    // the Edit cell appear only on rows with editable data.
    if (!Row || !Data) return;
    TKXOverviewModel* m = FGrid->Model();
    m->SetValue(Row, colName, Data->GetName());
    m->SetValue(Row, colOpenEdit, NodeHasEditableData(Row) ? QStringLiteral("…") : QString());
}

void TKXDataOverviewBaseForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    // Writes the name only if its cell was edited. The change is looked up by the row's number,
    // which is why the rows must not be rebuilt between the edit and this call.
    if (!Row || !Data || !FChangedCells.HasItem(Row->AbsoluteIndex, colName)) return;
    TKVMain* alt = Alternative();
    if (!alt) return;
    alt->SetName(Data, Row->Value(colName).toString(), false, true, true);
    if (KVMainHooks().ValidateGraphicalComponents) KVMainHooks().ValidateGraphicalComponents(*alt);
}

// Runs in every rebuild, so each list is cleared before it is filled and does not grow. Without
// the palette hook or the fuel calculation the lists concerned stay empty.
void TKXDataOverviewBaseForm::FillEditorLists()
{
    // The palette of the plant diagram as the colour combo's colours, "Color 1" on.
    erColorComboBox.Items.clear();
    if (BaseFormHooks().DiagramPalette) {
        const std::vector<int32_t> palette = BaseFormHooks().DiagramPalette();
        // Each entry is a caption, an equals sign and the colour number, counted from 1: a palette
        // of 255 and 128 gives "Color 1=255" and "Color 2=128".
        for (size_t i = 0; i < palette.size(); ++i)
            erColorComboBox.Items << QStringLiteral("Color %1=%2").arg(i + 1).arg(palette[i]);
    }
    erEnergyTypeComboBox.Items.clear();
    erEnergyTypeRestrictedTransComboBox.Items.clear();
    if (TFuelDataCalc* fuels = GetFuelDataCalc()) {
        TObjectStringList all, restricted;
        fuels->FuelNames(all);
        fuels->FuelWithTransRestrictionNames(restricted);
        erEnergyTypeComboBox.Items = all.Strings;
        erEnergyTypeRestrictedTransComboBox.Items = restricted.Strings;
    }
}

bool TKXDataOverviewBaseForm::NodeHasEditableData(TKXOverviewRow* Row) const
{
    return Row && Row->Data && Row->Data->HasEditableData();
}

const TKXEditorProps* TKXDataOverviewBaseForm::colShowAsChartGetEditProperties(TKXOverviewRow* Row) const
{
    const TKXOverviewColumn& c = FGrid->Model()->Columns[size_t(colShowAsChart)];
    // Three cases have no tick box: the charts are switched off for the column, the node has no
    // editable data, or it is a bold row. The blank editor stands in for it.
    if (c.Tag == 0 || !NodeHasEditableData(Row) || (Row->Data && Row->Data->HasBoldData())) return &erBlankTextEdit;
    return &erChartCheckBox;
}

// For columns that fit single items only: a bold row gets the blank editor, and any other row gets
// Props back unchanged, null included.
const TKXEditorProps* TKXDataOverviewBaseForm::NotEditableWhenBold(TKXOverviewRow* Row,
                                                                   const TKXEditorProps* Props) const
{
    return Row && Row->Data && Row->Data->HasBoldData() ? &erBlankTextEdit : Props;
}

// Matches the row's AbsoluteIndex and not its place in the list. The search is linear and gives
// null for an unknown number, which RowName turns into an empty text and CellValue into an invalid
// value.
TKXOverviewRow* TKXDataOverviewBaseForm::RowAt(int32_t RowNdx) const
{
    for (TKXOverviewRow* r : FGrid->Model()->AllRows())
        if (r->AbsoluteIndex == RowNdx) return r;
    return nullptr;
}

QString TKXDataOverviewBaseForm::RowName(int32_t RowNdx) const
{
    const TKXOverviewRow* r = RowAt(RowNdx);
    return r ? r->Value(colName).toString() : QString();
}

QVariant TKXDataOverviewBaseForm::CellValue(int32_t RowNdx, int32_t Col) const
{
    const TKXOverviewRow* r = RowAt(RowNdx);
    return r ? r->Value(Col) : QVariant();
}

// --- look ------------------------------------------------------------------------------------------------------------

QVariant TKXDataOverviewBaseForm::RowLook(TKXOverviewRow* Row, int Col, int Role) const
{
    // Styles the name column only; the empty answer for any other cell or role means there is
    // nothing special to apply.
    if (!Row || !Row->Data || Col != colName) return {};
    const TKVBaseData* item = Row->Data->BaseData();
    const bool modified = item && item->ModifiedInAlternative();
    if (Role == Qt::FontRole) {
        QFont f(QStringLiteral("Verdana"));
        f.setPointSize(8);
        f.setBold(Row->Data->HasBoldData());
        f.setItalic(modified);
        return f;
    }
    if (Role == Qt::ForegroundRole) {
        // Status 3 is tested before the modified flag, so an item that is both shows red. It stays
        // italic, as the font does not look at the status.
        if (Row->Data->StatusVal == 3) return QColor(Qt::red);
        if (modified) return QColor(Qt::blue);
        return ColorCache.BoldText;
    }
    return {};
}

// --- editing ---------------------------------------------------------------------------------------------------------

bool TKXDataOverviewBaseForm::CanEditCell(TKXOverviewRow* Row, int Col) const
{
    // The model asks this through CanEdit. A read-only window refuses every cell, and the columns
    // not named below are allowed here.
    if (FIsReadOnly || !Row) return false;
    // The Edit cell's click and Enter open the item menu; it has no editor to type into.
    if (Col == colOpenEdit) return false;
    if (Col == colName) {
        // The name only in the focused row, and never a category's own name.
        if (FGrid->FocusedRow() != Row) return false;
        return Row->Data && Row->Data->BaseID() <= 0;
    }
    return true;
}

void TKXDataOverviewBaseForm::RecordEdit(TKXOverviewRow* Row, int Col)
{
    // The Chart ticks only choose the rows of the line charts.
    if (Col != colShowAsChart && Row) FChangedCells.AddRowCol(Row->AbsoluteIndex, Col, Row);
    FGrid->viewport()->update();
    UpdateControls();
}

void TKXDataOverviewBaseForm::tlMainDblClick(const QModelIndex& Index)
{
    if (FIsReadOnly || !Index.isValid()) return;
    // The double click on a name opens the item's dialog, while any other cell opens its editor if
    // it is editable.
    if (Index.column() == colName)
        OpenClick();
    else if (FGrid->model()->flags(Index) & Qt::ItemIsEditable)
        FGrid->edit(Index);
}

bool TKXDataOverviewBaseForm::KeyPressed(QKeyEvent* e)
{
    // The keypad flag is masked out by this, so Ctrl+Shift with an arrow of the numeric keypad
    // equals the exact comparison below too.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                                                         Qt::MetaModifier);
    // Enter opens the item menu only on the Edit cell and only with no editor open, so that Enter
    // can still finish a running edit. Returning true tells the grid the key has been used.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && FGrid->FocusedColumn() == colOpenEdit &&
        !FGrid->Editing()) {
        EditButtonClick(FGrid->FocusedRow());
        return true;
    }
    // Escape is taken with any modifiers. It drops the running edit and then asks the host to
    // close; what becomes of the edits already made is the host's decision.
    if (e->key() == Qt::Key_Escape) {
        FGrid->CancelEdit();
        if (FOnCloseOverview) FOnCloseOverview();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (e->key()) {
        case Qt::Key_Left:
            ToggleExpanded(false);
            return true;
        case Qt::Key_Right:
            ToggleExpanded(true);
            return true;
        case Qt::Key_R:
            RevertChanges();
            return true;
        case Qt::Key_S:
            ApplyChanges();
            return true;
        default:
            break;
        }
    }
    return false;
}

// --- apply and revert ------------------------------------------------------------------------------------------------

void TKXDataOverviewBaseForm::ShowMessage(const QString& Text, bool Error) const
{
    axsMessageDlg(Text, Error ? mtError : mtInformation, {mbOK}, 0);
}

void TKXDataOverviewBaseForm::ApplyChanges()
{
    if (!FGrid) return;
    // Gives the grid the focus on every way out, also after a message box. The test keeps it from
    // focusing a grid that was hidden or disabled meanwhile.
    struct TRefocus {
        TKXOverviewTreeList* G;
        ~TRefocus()
        {
            if (G->isEnabled() && G->isVisible()) G->setFocus();
        }
    } refocus{FGrid};
    // A value still in its editor is not in the model yet. It is passed on first, so that it is
    // recorded as an edit and validated with the rest; then the editor is closed.
    if (QWidget* w = FGrid->indexWidget(FGrid->currentIndex()); w && FGrid->Editing()) {
        // The running edit counts as made.
        FGrid->itemDelegate()->setModelData(w, FGrid->model(), FGrid->currentIndex());
        FGrid->CancelEdit();
    }
    // The list starts empty on each attempt, since OkToClose and EditButtonClick read it
    // afterwards to learn whether validation passed.
    FCellErrorList.clear();
    ValidateNumberCells();
    ValidateChangedCells();
    // Validation is all or nothing: one bad cell stops the whole apply before any item is written,
    // and the edits stay in the grid to be corrected.
    if (!FCellErrorList.isEmpty()) {
        QString msg = QString::fromLatin1(ApplyErrorsText);
        for (const QString& l : FCellErrorList) msg += QStringLiteral("\r\n") + l;
        ShowMessage(msg);
        return;
    }
    TKVMain* alt = Alternative();
    if (!alt) return;
    // Pairs with RestoreDataChanged after the walk. No return may be placed between the two, or
    // the saved change flags would not come back.
    alt->BackupDataChanged();
    QString failure;
    {
        // Writing an item may lead to a call of UpdateData, which would replace the rows this loop
        // walks over. The scope ends before the rebuild further down, which would otherwise be
        // skipped as well.
        TBusyScope busy(FBusy);
        try {
            for (TKXOverviewRow* r : FGrid->Model()->AllRows()) {
                if (!FChangedCells.AnyWithRowNdx(r->AbsoluteIndex)) continue;
                ApplyNodeToData(r, r->Data);
                if (KVMainHooks().ValidateNodeGraphicalComponents) KVMainHooks().ValidateNodeGraphicalComponents(r->Data);
            }
        } catch (const std::exception& e) {
            // The exception ends the walk at the failing row. Rows before it stay written and
            // later ones are not touched, so the text is kept and shown after the rebuild.
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty()) failure = QStringLiteral("unknown error");
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
    }
    // Also after a failed row: the flags of the earlier edits come back with those of the
    // rows written so far, and the grid shows what the items now hold.
    alt->RestoreDataChanged([alt](TKVBaseData* Item) { alt->PropagateEditToAlternatives(Item); });
    // Reads all values back from the items and clears FChangedCells, which ends the pending state
    // after a success and after a failure alike.
    UpdateData(FNode, true, nullptr);
    alt->UpdateErrorInAlternatives();
    if (!failure.isEmpty())
        ShowMessage(QStringLiteral("The changes could not all be applied: %1\r\nThe overview shows the values the items "
                                   "hold now.")
                        .arg(failure),
                    true);
}

void TKXDataOverviewBaseForm::RevertChanges()
{
    // Nothing has been written to the items at this point, so a rebuild is enough: it clears the
    // recorded edits and reads the old values again.
    if (axsMessageDlg(QString::fromLatin1(RevertText), mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        UpdateData(FNode, true, nullptr);
    if (FGrid && FGrid->isEnabled() && FGrid->isVisible()) FGrid->setFocus();
}

bool TKXDataOverviewBaseForm::OkToClose()
{
    if (!ChangesPending()) return true;
    switch (axsMessageDlg(QString::fromLatin1(SaveChangesText), mtConfirmation, {mbYes, mbNo, mbCancel}, 0)) {
    case mrYes:
        ApplyChanges();
        // Applying with invalid cells has already shown the errors, so the window stays open for
        // their correction. "No" lets the closing go on without applying, and Cancel or a closed
        // box prevents it.
        return FCellErrorList.isEmpty();
    case mrNo:
        return true;
    default:
        return false;
    }
}

// --- validation ------------------------------------------------------------------------------------------------------

QString TKXDataOverviewBaseForm::ColumnCaption(int Col) const
{
    const TKXOverviewModel* m = FGrid->Model();
    if (Col < 0 || size_t(Col) >= m->Columns.size()) return QString();
    // Captions may have line breaks for the header; simplified() turns "Heat\ndemand" into "Heat
    // demand" for use in a message. A column number out of range gives an empty text.
    return m->Columns[size_t(Col)].Caption.simplified();
}

void TKXDataOverviewBaseForm::ValidateNumberCells()
{
    if (!FGrid) return;
    TKXOverviewModel* m = FGrid->Model();
    std::vector<TKXOverviewRow*> rows = m->AllRows();
    for (TKXOverviewRow* r : rows)
        for (int c = 0; c < int(m->Columns.size()); ++c) {
            // Only edited cells are checked, so an odd value that came from an item does not block
            // the apply.
            if (!FChangedCells.HasItem(r->AbsoluteIndex, c)) continue;
            const TKXEditorProps* p = m->EditProps(r, c);
            if (!p || !p->HoldsNumber()) continue;
            const QVariant v = r->Value(c);
            // Values already stored as numbers need no parsing. Text is parsed without its outer
            // blanks, but the message quotes it as it was typed.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int) continue;
            double d = 0;
            const QString text = v.toString();
            if (TryStrToFloat(text.trimmed(), d)) continue;
            FCellErrorList << QStringLiteral("'%1' : '%2' is not a number in the '%3' column.")
                                  .arg(r->Value(colName).toString(), text, ColumnCaption(c));
        }
}

void TKXDataOverviewBaseForm::ValidateFormulaCell(const TKXCellIdentifier& Cell, int32_t Context, TKVSubData* Data)
{
    (void)Context;
    // Works on a copy of the cell's text: tabs become the decimal separator for the test alone,
    // and the cell keeps what it holds.
    QString text = CellValue(Cell.RowNdx, Cell.ColNdx).toString();
    text.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    bool ok = false;
    {
        // data is declared before expr, so expr, which points to it, is destroyed first. Silence
        // is set again after the weather setup so that the test runs silent whatever the setup
        // left, and any exception counts as an invalid formula.
        TKXArtExpression data;
        TKXArtExpression expr;
        expr.SetSilent(true);
        expr.SetDataExpr(&data);
        expr.SetDataObj(Data ? Data->BaseData() : nullptr);
        try {
            if (TExtCondCalc* ext = GetExtCondCalc()) ext->SetupFormularsWeather2(expr);
            expr.SetSilent(true);
            ok = expr.Test(text);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok)
        FCellErrorList << QStringLiteral("'%1' : Invalid formula entered in '%2' column.")
                              .arg(RowName(Cell.RowNdx), FGrid->Model()->Columns[size_t(Cell.ColNdx)].Caption);
}

void TKXDataOverviewBaseForm::ValidateCellsDifferentValues(int32_t RowNdx, int32_t FirstCol, int32_t SecondCol)
{
    const TKXOverviewRow* r = RowAt(RowNdx);
    if (!r) return;
    const TKXOverviewModel* m = FGrid->Model();
    // Compares the texts as displayed, not the stored values, so values that look the same after
    // formatting count as equal. The same holds for two cells that both show nothing.
    const QString a = OverviewDisplayText(r->Value(FirstCol), m->EditProps(const_cast<TKXOverviewRow*>(r), FirstCol));
    const QString b = OverviewDisplayText(r->Value(SecondCol), m->EditProps(const_cast<TKXOverviewRow*>(r), SecondCol));
    if (a == b)
        FCellErrorList << QStringLiteral("'%1' : Column '%2' and '%3' cannot have the same values.")
                              .arg(RowName(RowNdx), m->Columns[size_t(FirstCol)].Caption,
                                   m->Columns[size_t(SecondCol)].Caption);
}

void TKXDataOverviewBaseForm::ValidateDateWithinCalcPeriod(const TKXCellIdentifier& Cell)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const QVariant v = CellValue(Cell.RowNdx, Cell.ColNdx);
    // An empty cell or a missing calculation gives no error; whether a date is required has to be
    // checked elsewhere.
    if (!ext || OverviewValueIsEmpty(v)) return;
    const double d = v.toDouble();
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    const QString name = RowName(Cell.RowNdx);
    // Both ends belong to the period. With a start of 100 and an end of 200 the values 100 and 200
    // pass, while 99.5 and 200.5 each add a line.
    if (d < start)
        FCellErrorList << QStringLiteral("'%1' : The date has to lie on or after the calculation start (%2).")
                              .arg(name, DateToStr(start));
    if (d > end)
        FCellErrorList << QStringLiteral("'%1' : The date has to lie on or before the calculation end (%2).")
                              .arg(name, DateToStr(end));
}

void TKXDataOverviewBaseForm::ShowFunctionListForm(TKXOverviewRow* Row, int Col, int32_t Context, TKVSubData* Data)
{
    if (FIsReadOnly || !Row) return;
    const TKXEditorProps* p = FGrid->Model()->EditProps(Row, Col);
    // The editor is recognised by its address, so the list opens only on cells that use exactly
    // this formula editor.
    if (p != &erFormulaTextEdit || !BaseFormHooks().ShowFunctionList) return;
    // The function list edits a line of its own; a confirmed change is an edit of the cell.
    QLineEdit edit;
    edit.setText(Row->Value(Col).toString());
    BaseFormHooks().ShowFunctionList(&edit, Context, Data ? Data->BaseData() : nullptr);
    // Going through setData makes the change an ordinary edit that waits for Apply. An unchanged
    // text is not set, so closing the list without a change leaves nothing pending.
    if (edit.text() != Row->Value(Col).toString())
        FGrid->Model()->setData(FGrid->Model()->IndexOf(Row, Col), edit.text(), Qt::EditRole);
}

// --- controls --------------------------------------------------------------------------------------------------------

void TKXDataOverviewBaseForm::DisableControls()
{
    if (!FGrid) return;
    // Covers the read-only case in both views: no editing by key, no menu, and no Apply or Revert.
    // Copying to the clipboard is left available.
    for (QTreeView* v : {static_cast<QTreeView*>(FGrid), static_cast<QTreeView*>(FGrid->Frozen())}) {
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setContextMenuPolicy(Qt::NoContextMenu);
    }
    btApplyChanges->setVisible(false);
    btRevertChanges->setVisible(false);
}

// Brings all buttons in line with the current state. It is called after rebuilds, edits and focus
// changes; code that changes one of these by another way has to call it too.
void TKXDataOverviewBaseForm::UpdateControls()
{
    if (!FGrid) return;
    if (FIsReadOnly) {
        DisableControls();
    } else {
        for (QTreeView* v : {static_cast<QTreeView*>(FGrid), static_cast<QTreeView*>(FGrid->Frozen())}) {
            // Only keys start an editor through Qt. Clicks are left to the handler in FormCreate,
            // which treats button cells and the name column differently.
            v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
            v->setContextMenuPolicy(Qt::CustomContextMenu);
        }
        btApplyChanges->setVisible(ChangesPending());
        btRevertChanges->setVisible(ChangesPending());
        btApplyChanges->setEnabled(ChangesPending());
        btRevertChanges->setEnabled(ChangesPending());
        imgCopyData->setEnabled(FGrid->Model()->RowCount() > 0);
    }
    TKXOverviewRow* focused = FGrid->FocusedRow();
    const bool one = focused != nullptr;
    // Item commands work on the stored items, so they are off while edits are pending, without a
    // focused row, and on rows without editable data.
    for (QToolButton* b : FSelectedGroupButtons) b->setEnabled(!ChangesPending() && one && NodeHasEditableData(focused));
    if (FGraphsButton) {
        bool ticked = false;
        // A single ticked row is enough. The button is null without a ribbon tab or with the
        // charts switched off.
        for (TKXOverviewRow* r : FGrid->Model()->AllRows()) ticked = ticked || r->Value(colShowAsChart).toBool();
        FGraphsButton->setEnabled(ticked);
    }
}

void TKXDataOverviewBaseForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceTopButtons();
}

void TKXDataOverviewBaseForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Such events can arrive before FormCreate has made the grid. The header has a viewport of its
    // own and has to be repainted separately.
    if (FGrid && (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange)) {
        ReadColors();
        FGrid->viewport()->update();
        FGrid->header()->viewport()->update();
    }
}

void TKXDataOverviewBaseForm::PlaceTopButtons()
{
    if (!gbTopBox) return;
    // The buttons are placed by hand, the left ones from the left edge and the others from the
    // right. In the 44 pixel box a 31 pixel button gets top (44 - 31) / 2 = 6. QRect::right() is
    // the last pixel inside, hence the + 1: Apply covers 20 to 94, and Revert starts at 94 + 1 +
    // 10 = 105.
    const int top = (gbTopBox->height() - btApplyChanges->height()) / 2;
    btApplyChanges->move(20, top);
    btRevertChanges->move(btApplyChanges->geometry().right() + 1 + 10, top);
    imgCopyData->move(btRevertChanges->geometry().right() + 1 + 10, top);
    imgClose->move(gbTopBox->width() - imgClose->width() - 4, (gbTopBox->height() - imgClose->height()) / 2);
    imgExpand->move(imgClose->x() - imgExpand->width() - 2, (gbTopBox->height() - imgExpand->height()) / 2);
}

void TKXDataOverviewBaseForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Sorting lasts only while the window is shown: the next rebuild after hiding gives the
    // document order again.
    if (FGrid) FGrid->SortColumn = -1;
}

void TKXDataOverviewBaseForm::HeaderClicked(int Col)
{
    // No sorting while edits are pending, because they are tied to row numbers.
    if (!FGrid || ChangesPending() || Col < 0) return;
    const TKXOverviewModel* m = FGrid->Model();
    if (!m->Columns[size_t(Col)].Sortable) return;
    FGrid->setCurrentIndex(QModelIndex());
    // The first click on a column sorts ascending, a second one descending, a third ascending
    // again. Another column starts ascending, whatever the direction before.
    FGrid->SortDescending = FGrid->SortColumn == Col ? !FGrid->SortDescending : false;
    FGrid->SortColumn = Col;
    FGrid->Model()->SortRows(Col, FGrid->SortDescending);
    FGrid->header()->viewport()->update();
}

void TKXDataOverviewBaseForm::CopyToClipboard()
{
    if (!FGrid) return;
    const TKXOverviewModel* m = FGrid->Model();
    QStringList lines, head;
    std::vector<int> cols;
    // Headings and cells use the same list of visible columns, so they stay aligned. Line breaks
    // in captions become blanks, since each row must remain one line of text.
    for (size_t i = 0; i < m->Columns.size(); ++i)
        if (!FGrid->isColumnHidden(int(i))) {
            cols.push_back(int(i));
            head << QString(m->Columns[i].Caption).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    lines << head.join(QLatin1Char('\t'));
    for (TKXOverviewRow* r : m->AllRows()) {
        QStringList cells;
        for (int c : cols) {
            const TKXEditorProps* p = m->EditProps(r, c);
            // Tick boxes have no text of their own, so they are written as True or False, and an
            // empty value stays an empty cell. Values come from the grid, so edits not yet applied
            // are copied as well.
            if (p && (p->Kind == TKXEditorKind::Check || p->Kind == TKXEditorKind::ReadOnlyCheck))
                cells << (OverviewValueIsEmpty(r->Value(c)) ? QString()
                                                             : (r->Value(c).toBool() ? QStringLiteral("True")
                                                                                     : QStringLiteral("False")));
            else
                cells << OverviewDisplayText(r->Value(c), p);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QList<TKVBaseData*> TKXDataOverviewBaseForm::CheckedItems() const
{
    QList<TKVBaseData*> items;
    if (!FGrid) return items;
    // Ticked rows whose node has no base data are passed over, so the result can be shorter than
    // the number of ticks.
    for (TKXOverviewRow* r : FGrid->Model()->AllRows())
        if (r->Value(colShowAsChart).toBool() && r->Data && r->Data->BaseData()) items << r->Data->BaseData();
    return items;
}

void TKXDataOverviewBaseForm::ShowLineChartsClick(bool SeparateCharts)
{
    if (!FGrid || !FNode) return;
    const QList<TKVBaseData*> items = CheckedItems();
    TExtCondCalc* ext = GetExtCondCalc();
    // Without a ticked item, a calculation period or a registered chart window the click does
    // nothing.
    if (items.isEmpty() || !ext || !OverviewGridHooks().ShowLineCharts) return;
    OverviewGridHooks().ShowLineCharts(FormDataRegister().GetRootNodeTextByFormClassName(FNode->FormClassName), items,
                                       ext->CalcStartTime(), ext->CalcEndTime(), SeparateCharts);
}

// One set of hooks for the program, made at first use, so it can be filled in during start-up
// without regard to the order of static objects.
TOverviewGridHooks& OverviewGridHooks()
{
    static TOverviewGridHooks hooks;
    return hooks;
}

// --- item commands ---------------------------------------------------------------------------------------------------

bool TKXDataOverviewBaseForm::PrepareItemCommand(const char* Verb, bool NeedsSelection, TKVSubData** Selected)
{
    // The common start of the item commands. Pending edits refuse the command with a message
    // naming the verb; a null verb, as SaveJsonClick passes, skips this test. Callers must stop at
    // once on false.
    if (Verb && ChangesPending()) {
        ShowMessage(VerbMessage(Verb));
        return false;
    }
    TKXOverviewRow* row = FGrid ? FGrid->FocusedRow() : nullptr;
    if (NeedsSelection && (!row || !row->Data)) return false;
    TKVMain* alt = Alternative();
    if (!alt) return false;
    // Open edit forms are ended before the chosen item is taken into editing, so two forms never
    // compete for it. Selected is written only when a selection was asked for, otherwise it keeps
    // the caller's value.
    StopEditForms(*alt);
    if (NeedsSelection) {
        *Selected = row->Data;
        StartEdit(row->Data);
    }
    return true;
}

void TKXDataOverviewBaseForm::OpenClick()
{
    TKVSubData* node = nullptr;
    if (!PrepareItemCommand("edited", true, &node)) return;
    Alternative()->StartEditInDlg(node);
    // The grid is rebuilt whether the dialog was confirmed or cancelled; its answer is not looked
    // at.
    UpdateData(FNode, true, nullptr);
}

void TKXDataOverviewBaseForm::DeleteClick()
{
    TKVSubData* node = nullptr;
    if (!PrepareItemCommand("deleted", true, &node)) return;
    TKVMain* alt = Alternative();
    // If the node has a form, that form asks and deletes. Without one the question is asked here
    // and the alternative deletes. The node may be gone after either way, so only FNode is used
    // from then on.
    if (TKVBaseForm* f = FormOfNode(*alt, node)) {
        f->SetNode(node);
        f->AskAndDeleteItem();
    } else if (axsMessageDlg(DeleteQuestion(alt, *node), mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
        alt->DelData(node, false);
    }
    UpdateData(FNode, true, nullptr);
}

void TKXDataOverviewBaseForm::SaveClick()
{
    TKVSubData* node = nullptr;
    if (!PrepareItemCommand("saved", true, &node)) return;
    if (TKVBaseForm* f = FormOfNode(*Alternative(), node)) {
        f->SetNode(node);
        f->SaveItemClick();
    }
}

void TKXDataOverviewBaseForm::CopyClick()
{
    TKVSubData* node = nullptr;
    if (!PrepareItemCommand("copied", true, &node)) return;
    TKVSubData* copy = Alternative()->CopyData(node, true, nullptr, QString(), false);
    // Puts the focus on the copy. If no copy was made the pointer is null and the grid is just
    // rebuilt.
    RefreshData(copy);
}

void TKXDataOverviewBaseForm::DefaultAddClick()
{
    TKVSubData* none = nullptr;
    if (!PrepareItemCommand("added", false, &none) || !FKVBaseForm) return;
    // The form is given the category's node, not the focused row, so the new item belongs to the
    // category.
    FKVBaseForm->SetNode(FNode);
    FKVBaseForm->AddItemClick();
}

void TKXDataOverviewBaseForm::DefaultLoadClick()
{
    TKVSubData* none = nullptr;
    if (!PrepareItemCommand("loaded", false, &none) || !FKVBaseForm) return;
    FKVBaseForm->SetNode(FNode);
    FKVBaseForm->LoadItemClick();
}

QString TKXDataOverviewBaseForm::JsonFileExt() const { return FKVBaseForm ? FKVBaseForm->JsonFileExt() : QString(); }

TKVBaseForm* TKXDataOverviewBaseForm::JsonLoadForm() const { return FKVBaseForm; }

void TKXDataOverviewBaseForm::LoadJsonClick()
{
    TKVSubData* none = nullptr;
    if (!PrepareItemCommand("added", false, &none)) return;
    TKVBaseForm* form = JsonLoadForm();
    if (!form) return;
    // Only the window's own form is pointed at this category. A different form supplied by
    // JsonLoadForm is used as it is.
    if (form == FKVBaseForm) form->SetNode(FNode);
    // The JSON form places the item (and tells the data tree); a damaged file has said so
    // and made nothing.
    if (TKVSubData* loaded = form->LoadJsonData()) RefreshData(loaded);
}

void TKXDataOverviewBaseForm::SaveJsonClick()
{
    TKVSubData* node = nullptr;
    // Null as the verb: there is no message about pending edits here.
    if (!PrepareItemCommand(nullptr, true, &node)) return;
    if (TKVBaseForm* f = FormOfNode(*Alternative(), node)) {
        f->SetNode(node);
        f->SaveAsJsonClick();
    }
}

// Creates an item under Parent and opens its dialog. The item exists before the dialog does, so a
// cancel has to delete it again. An item without editable data gets no dialog and stays.
void TKXDataOverviewBaseForm::AddNewData(TKVSubData* Parent, int32_t DataType, const QString& DefName,
                                         const QString& DataClassName, const QString& FormClassName,
                                         void (*NewDataCB)(TKVBaseData*, TKVSubData*, void*), void* CBData)
{
    TKVSubData* none = nullptr;
    if (!Parent || !PrepareItemCommand("added", false, &none)) return;
    TKVMain* alt = Alternative();
    TKVBaseData* made =
        alt->NewData(Parent, DataType, true, QStringLiteral("New"), DefName, DataClassName, FormClassName, NewDataCB, CBData);
    TKVSubData* node = made ? alt->GetSubData(made) : nullptr;
    if (!node) return;
    // Cancel in the new item's window takes the half-made item away again.
    if (node->HasEditableData() && !alt->StartEditInDlg(node)) {
        alt->DelData(node, false);
        RefreshData(nullptr);
        return;
    }
    if (!FGrid) return;
    // The new item's row shows what the dialog left in it, and the columns of what it
    // brought (a unit's carriers) come into view.
    if (TKXOverviewRow* r = FindNodeByData(*FGrid, node)) {
        ShowDataInNode(r, node);
        FitColumnsToRows();
        if (FOnIdealWidthChanged) FOnIdealWidthChanged(this);
    } else
        RefreshData(node);
}

void TKXDataOverviewBaseForm::LoadDataFromFile(const QString& FilterText, const QString& FileExt,
                                               const QString& DataClassName, const QString& FormClassName,
                                               TKVSubData* Parent)
{
    TKVSubData* none = nullptr;
    if (!Parent || !PrepareItemCommand("added", false, &none)) return;
    TKVMain* alt = Alternative();
    std::unique_ptr<TKVBaseForm> own;
    TKVBaseForm* form = FKVBaseForm;
    if (!form) {
        own = std::make_unique<TKVBaseForm>();
        form = own.get();
    }
    // Builds one filter entry: "Units" with the extension "abc" gives "Units|*.abc|".
    const QString filter = FilterText + QStringLiteral("|*.") + FileExt + QStringLiteral("|");
    TKVSubData* loaded =
        form->Load(filter, FileExt, QStringLiteral("Save") + FileExt, true, true, DataClassName, FormClassName, Parent);
    if (!loaded) return;
    // The item is already placed in the tree when its form class can be compared, so a file of
    // another kind is taken out again after the message.
    if (loaded->FormClassName != FormClassName) {
        ShowMessage(QString::fromLatin1(LoadMismatchText), true);
        alt->DelData(loaded, false);
        RefreshData(nullptr);
        return;
    }
    RefreshData(loaded);
}

// --- the item menu -----------------------------------------------------------------------------------------------------

void TKXDataOverviewBaseForm::EditButtonClick(TKXOverviewRow* Row)
{
    if (!FGrid || !Row || FIsReadOnly) return;
    // Number and node are read now because applying or dropping the edits rebuilds the grid; Row
    // must not be used after that.
    const int32_t remembered = Row->AbsoluteIndex;
    TKVSubData* data = Row->Data;
    if (ChangesPending()) {
        switch (axsMessageDlg(QString::fromLatin1(EditWhileChangedText), mtConfirmation, {mbYes, mbNo, mbCancel}, 0)) {
        case mrYes:
            ApplyChanges();
            // Goes on to the menu only if every edit has been applied. After errors the grid keeps
            // the edits, and the messages have been shown.
            if (!FCellErrorList.isEmpty() || ChangesPending()) return;
            break;
        case mrNo:
            // "No" throws the edits away: the rebuild reads the old values, and the menu then
            // opens for the item as stored.
            RefreshData(nullptr);
            break;
        default:
            return;
        }
    }
    // The row is found again by its node (the rebuild made new rows).
    TKXOverviewRow* again = FindNodeByData(*FGrid, data);
    // If the node has left the grid, the row that now has the old number is taken instead.
    if (!again) again = RowAt(remembered);
    if (again) FGrid->setCurrentIndex(FGrid->Model()->IndexOf(again, colOpenEdit));
    ShowItemMenu();
}

void TKXDataOverviewBaseForm::ShowItemMenu()
{
    // Silent while edits are pending; the question whether to apply them belongs to
    // EditButtonClick, which settles it before it comes here.
    if (!FGrid || FIsReadOnly || ChangesPending()) return;
    const int col = FGrid->FocusedColumn();
    TKXOverviewRow* row = FGrid->FocusedRow();
    if (!row || !row->Data || (col != colName && col != colOpenEdit)) return;
    TKVMain* alt = Alternative();
    if (!alt) return;
    TKVSubData* before = row->Data;
    UpdateMenus(before);
    TKVBaseForm* f = FormOfNode(*alt, before);
    if (!f) return;
    f->SetNode(before);
    // The menu is answered before the grid is rebuilt: the chosen command (an Open and
    // its dialog, a delete) has run by then, and the rebuild shows what it left. Its
    // commands may rebuild the grid themselves meanwhile; only the node is kept, and only
    // compared.
    f->PopupMenuPopup(nullptr);
    if (QMenu* menu = f->BarPopupMenu(); menu && !menu->isEmpty()) {
        // The menu runs an event loop of its own, in which a command may delete this window. The
        // guarded pointer tells that, and no member may be touched if it is null.
        QPointer<TKXDataOverviewBaseForm> self(this);
        menu->exec(QCursor::pos());
        if (!self) return;
    }
    if (!FGrid) return;
    RefreshData(FindNodeByData(*FGrid, before) ? before : nullptr);
}

// --- drag and drop ---------------------------------------------------------------------------------------------------

bool TKXDataOverviewBaseForm::CanDragRow(TKXOverviewRow* Dragged) const
{
    if (!Dragged || !Dragged->Data || ChangesPending() || FIsReadOnly) return false;
    // Bold rows at the top level stay where they are; bold rows further down can be dragged.
    return !(Dragged->Level() == 0 && Dragged->Data->HasBoldData());
}

bool TKXDataOverviewBaseForm::CanDropRow(TKXOverviewRow* Dragged, TKXOverviewRow* Target) const
{
    // A row can be dropped neither on itself nor into its own subtree. Siblings may always change
    // places. Otherwise both rows must lie below the same top row: a child of B, with B and C
    // under A, may go onto C, but not onto A or under another top row.
    if (!Dragged || !Target || Target == Dragged || Target->IsDescendantOf(Dragged)) return false;
    if (Dragged->Parent == Target->Parent) return true;
    return Dragged->Level0() == Target->Level0() && Target->Level() > 0;
}

void TKXDataOverviewBaseForm::DropRow(TKXOverviewRow* Dragged, TKXOverviewRow* Target)
{
    if (!CanDragRow(Dragged) || !CanDropRow(Dragged, Target) || !Dragged->Data || !Target->Data) return;
    TKVMain* alt = Alternative();
    if (!alt) return;
    TKVSubData* moved = Dragged->Data;
    TKVSubData* target = Target->Data;
    TKVSubData* dest = nullptr;
    TKVSubData* copy = nullptr;
    {
        // Copying, deleting and moving nodes may call UpdateData, which would free the rows used
        // here. The rebuild is done once at the end by RefreshData, after the flag has been put
        // back.
        TBusyScope busy(FBusy);
        // A bold target counts as a group even when it is a sibling of the dragged row, so the row
        // goes into it and does not change places with it.
        if (Dragged->Parent != Target->Parent || target->HasBoldData()) {
            // Into another group: a copy goes there and the old node goes.
            dest = target->GetOwner();
            // The destination is first the target's owner, so the copy lands beside the target. A
            // bold target takes the copy inside, unless it is already the dragged node's owner.
            if (target->HasBoldData() && target != moved->GetOwner()) dest = target;
            copy = alt->CopyAndInsertData(moved, dest, true, true);
            // The original goes only if the copy was made, so a failed copy loses nothing. From
            // here on moved must not be followed when copy is set.
            if (copy) alt->DelData(moved, true);
        } else {
            // Among its siblings: the dragged node takes the target's place.
            alt->Move(target, moved);
            dest = target;
        }
    }
    // After a move into another group this looks at the new owner, after a change among siblings
    // at the target itself. If its data class matches, the item of node 350 is marked as changed
    // for the calculation.
    if (dest && dest->DataClassName() == QLatin1String("TSitedata"))
        if (TKVSubData* sites = alt->SubDataById(350); sites && sites->BaseData()) sites->BaseData()->SetCalcChanged(true);
    RefreshData(copy ? copy : moved);
}

// --- the register ----------------------------------------------------------------------------------------------------

void TOverviewFormRegister::RegisterOverviewFormClass(const QString& ClassName, TOverviewFormFactory Factory)
{
    // A second registration under the same class name replaces the first. Windows already made are
    // not affected, since the factory is used only at creation.
    FFactories.insert(ClassName, std::move(Factory));
}

// Returns the window already made for the base id, or makes it. Creation needs an entry in the
// form data register: an unknown id gives null, and with several entries the first one counts.
TKXDataOverviewBaseForm* TOverviewFormRegister::GetOverviewForm(int BaseID)
{
    if (TKXDataOverviewBaseForm* f = FForms.value(BaseID)) return f;
    const TFormDataRegister& reg = FormDataRegister();
    const TFormDataRegisterData* entry = nullptr;
    for (const TFormDataRegisterData& e : reg.Entries())
        if (e.RootBaseID == BaseID) {
            entry = &e;
            break;
        }
    if (!entry) return nullptr;
    // An entry whose overview class has no factory falls back to the general group overview, so a
    // category works without a window of its own.
    const TOverviewFormFactory factory = FFactories.value(entry->OverviewFormClassName);
    TKXDataOverviewBaseForm* f = factory ? factory() : new TKXDataGroupOverview();
    f->BaseID = BaseID;
    FForms.insert(BaseID, f);
    // A grid freed with a window it was left in is not handed out again.
    QObject::connect(f, &QObject::destroyed, [this, BaseID, f] {
        // The pointer is compared because the id may by now belong to a newer window, which must
        // stay registered. f is only compared; the object is already being destroyed.
        if (FForms.value(BaseID) == f) FForms.remove(BaseID);
    });
    return f;
}

void TOverviewFormRegister::ClearOverviewForms()
{
    // The table is emptied before the deletes. Each delete runs the handler set in
    // GetOverviewForm, which then finds no entry and does not change the container this loop
    // walks. It has to run while the QApplication still exists, since widgets cannot be used
    // beyond it.
    const QHash<int, TKXDataOverviewBaseForm*> forms = std::exchange(FForms, {});
    for (TKXDataOverviewBaseForm* f : forms) delete f;
}

int TOverviewFormRegister::CreatedCount() const { return int(FForms.size()); }

TOverviewFormRegister& OverviewFormRegister()
{
    static TOverviewFormRegister reg;
    return reg;
}

}  // namespace kx
