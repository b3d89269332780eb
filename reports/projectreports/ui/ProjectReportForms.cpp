/*
 * Provides the group form and the editor for project reports, and prepares two kinds of report
 * window for the combined printout. The editor works on its own copy of the entry list: GetData
 * fills the controls and the copy, and SaveEditsToData hands a fresh copy back to the data item.
 * The selected row decides which settings page is shown; ShowItemSettings moves an entry's values
 * into that page and StoreItemSettings moves them back. Values must be stored before the
 * selection, the page or the order of entries changes, since both methods go by the current row
 * and page.
 */
#include "reports/projectreports/ui/ProjectReportForms.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EcoDataCalc.h"
#include "economy/KVBaseReportEcoForm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "reports/economy/EcoNPCStrategyForm.h"
#include "reports/projectreports/CombinedReportForm.h"
#include "reports/projectreports/ProjectReportData.h"
#include "results/ui/DurationCurveForm.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>
#include <cmath>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// One translation context for the form classes and the free functions of the anonymous namespace,
// which have no tr() of their own.
QString Tr(const char* Text) { return QCoreApplication::translate("ProjectReportForms", Text); }

// Both roles have the same number but do not clash: this one is used on the tree's items, the
// other on the items of the selection list.
constexpr int kNodeRow = Qt::UserRole;     // the node's register row (-1: a group of years)
constexpr int kEntryRole = Qt::UserRole;  // the entry's position in the working copy

// Shared by the group form and the editor, so that both work with the same names, classes and file
// extension.
void SetUpProjectReportForm(TKVBaseForm& F)
{
    F.DefName = QStringLiteral("Project report");
    F.DefNew = QStringLiteral("New");
    F.DefFormClassName = QStringLiteral("TProjectReportForm");
    F.DefDataClassName = QStringLiteral("TProjectReportData");
    F.FileExt = QStringLiteral("rep");
}

// The selected reports; a drop onto an entry exchanges it with the dragged one.
class TSelectedReportsList : public QListWidget {
public:
    explicit TSelectedReportsList(TProjectReportForm& Form, QWidget* Parent) : QListWidget(Parent), FForm(Form)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    // The base handler is not called, because it would insert the dragged row between others
    // instead of exchanging two entries. The form changes the list itself and then rebuilds the
    // rows.
    void dropEvent(QDropEvent* e) override
    {
        const int dragged = currentRow();
        QListWidgetItem* target = itemAt(e->position().toPoint());
        // With a move action the view would remove the dragged row once the drag ends, although
        // the form has already rebuilt the list.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        // A drop on the empty area below the entries hits no item and changes nothing.
        if (!target || dragged < 0) return;
        FForm.DropEntryOnto(dragged, row(target));
    }

private:
    TProjectReportForm& FForm;
};

}  // namespace

// --- the group form -------------------------------------------------------------------------

TProjectReportBaseForm::TProjectReportBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ProjectReportBaseForm"));
    FNewLevel = true;
    SetUpProjectReportForm(*this);
    EditBtn->hide();
}

void TProjectReportBaseForm::SetUpMenuLocal()
{
    // The base call comes first, so that the items looked up below have been set up.
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

bool TProjectReportBaseForm::AcceptLoadFile(const QString& File)
{
    // Read once aside: a damaged file, or one that holds another kind of item, must not
    // leave a half-read node in the project.
    QString problem;
    // The scratch node lives only inside this block and is gone before the answer is given.
    // Standard exceptions from reading end up as a message to the user and a refusal; other
    // exception types pass through to the caller.
    try {
        TKVSubData scratch;
        ReadObjectFromFile(File, scratch, true);
        if (!dynamic_cast<TProjectReportData*>(scratch.BaseData()))
            problem = Tr("The file \"%1\" holds no project report.").arg(File);
    } catch (const std::exception& e) {
        problem = Tr("The file \"%1\" cannot be read as a project report: %2").arg(File, QString::fromUtf8(e.what()));
    }
    if (problem.isEmpty()) return true;
    axsMessageDlg(problem, mtError, {mbOK}, 0);
    return false;
}

// --- the editor -----------------------------------------------------------------------------

TProjectReportForm::TProjectReportForm(QWidget* parent)
    : TKVBaseSiteForm(parent), FCurrentRepCol(std::make_unique<TCombinedReportCollection>())
{
    setObjectName(QStringLiteral("ProjectReportForm"));
    FNewLevel = false;
    SetUpProjectReportForm(*this);
    EditBtn->hide();

    auto* body = new QWidget(gboxBase);
    auto* grid = new QGridLayout(body);
    auto* available = new QGroupBox(Tr("Available reports"), body);
    auto* av = new QVBoxLayout(available);
    reportsTreeView = new QTreeWidget(available);
    reportsTreeView->setObjectName(QStringLiteral("reportsTreeView"));
    reportsTreeView->setHeaderHidden(true);
    reportsTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportsTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    av->addWidget(reportsTreeView);
    av->addWidget(new QLabel(Tr("(Double click to add)"), available));
    QObject::connect(reportsTreeView, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem* Node, int) { reportsTreeViewDblClick(Node); });

    auto* selected = new QGroupBox(Tr("Selected reports"), body);
    auto* sv = new QVBoxLayout(selected);
    // The list gets the form itself, since a drop has to change the working copy and not just the
    // rows.
    selRepTreeView = new TSelectedReportsList(*this, selected);
    selRepTreeView->setObjectName(QStringLiteral("selRepTreeView"));
    sv->addWidget(selRepTreeView);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(Tr("(Drag reports to change order)"), selected));
    removeButton = new QPushButton(Tr("Remove"), selected);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    row->addWidget(removeButton);
    sv->addLayout(row);
    QObject::connect(removeButton, &QPushButton::clicked, this, [this] { removeButtonClick(); });
    // Fires for clicks and keys, but also for changes made by code, which is why RebuildSelected
    // blocks the list's signals.
    QObject::connect(selRepTreeView, &QListWidget::currentRowChanged, this, [this](int r) { selRepTreeViewChange(r); });

    auto* config = new QGroupBox(Tr("Single Report Configuration"), body);
    auto* cv = new QVBoxLayout(config);
    PageControl = new QStackedWidget(config);
    cv->addWidget(PageControl);
    // Pages are later chosen by pointer, not by index, so the order in which they are created has
    // no effect on the selection.
    auto page = [this](const char* Name) {
        auto* w = new QWidget(PageControl);
        w->setObjectName(QLatin1String(Name));
        PageControl->addWidget(w);
        return w;
    };
    prodGraphTabSheet = page("prodGraphTabSheet");
    noEditTabSheet = page("noEditTabSheet");
    durCurveTabSheet = page("durCurveTabSheet");
    ecoGenTabSheet = page("ecoGenTabSheet");
    strategyTabSheet = page("strategyTabSheet");

    auto* pg = new QGridLayout(prodGraphTabSheet);
    pg->addWidget(new QLabel(Tr("Start time: "), prodGraphTabSheet), 0, 0);
    prodGraphStartDateEdit = new QDateEdit(prodGraphTabSheet);
    prodGraphStartDateEdit->setObjectName(QStringLiteral("prodGraphStartDateEdit"));
    prodGraphStartDateEdit->setCalendarPopup(true);
    pg->addWidget(prodGraphStartDateEdit, 0, 1);
    pg->addWidget(new QLabel(Tr("Days to show:"), prodGraphTabSheet), 1, 0);
    prodGraphDaysSpinEdit = new QSpinBox(prodGraphTabSheet);
    prodGraphDaysSpinEdit->setObjectName(QStringLiteral("prodGraphDaysSpinEdit"));
    // The spin box keeps the value within its bounds (1 to 365) as it is typed.
    prodGraphDaysSpinEdit->setRange(1, 365);
    prodGraphDaysSpinEdit->setValue(7);
    pg->addWidget(prodGraphDaysSpinEdit, 1, 1);
    // There is one site selector for two pages. It starts here, and PlaceSiteSelector moves it to
    // the duration-curve page and back when needed.
    SiteLabel = new QLabel(Tr("Site:"), prodGraphTabSheet);
    SiteNdxCombo = new QComboBox(prodGraphTabSheet);
    SiteNdxCombo->setObjectName(QStringLiteral("SiteNdxCombo"));
    pg->addWidget(SiteLabel, 2, 0);
    pg->addWidget(SiteNdxCombo, 2, 1);
    // Stays hidden until GetData finds more than one site.
    SiteLabel->hide();
    SiteNdxCombo->hide();
    pg->setRowStretch(3, 1);

    auto* ne = new QVBoxLayout(noEditTabSheet);
    auto* none = new QLabel(Tr("<No editable data>"), noEditTabSheet);
    none->setAlignment(Qt::AlignCenter);
    ne->addWidget(none);

    auto* dc = new QGridLayout(durCurveTabSheet);
    dc->addWidget(new QLabel(Tr("Resource: "), durCurveTabSheet), 0, 0);
    cbEnergyType = new QComboBox(durCurveTabSheet);
    cbEnergyType->setObjectName(QStringLiteral("cbEnergyType"));
    cbEnergyType->setPlaceholderText(Tr("None selected"));
    dc->addWidget(cbEnergyType, 0, 1);
    durCurveRadioGroup = new QGroupBox(Tr("Graph type"), durCurveTabSheet);
    durCurveRadioGroup->setObjectName(QStringLiteral("durCurveRadioGroup"));
    durCurveButtons = new QButtonGroup(this);
    // The button ids run from 0 in the order of these texts and are stored as DurCurveType, so
    // reordering the texts would change the meaning of saved entries.
    FillRadioGroup(durCurveRadioGroup, durCurveButtons,
                   {Tr("Demand only"), Tr("Operation time order"), Tr("Input data order"),
                    Tr("Productions as duration curve")},
                   1);
    dc->addWidget(durCurveRadioGroup, 1, 0, 1, 2);
    // Row 2 stays free for the site selector that PlaceSiteSelector puts there; the stretch goes
    // to the row below it.
    dc->setRowStretch(3, 1);

    auto* eg = new QVBoxLayout(ecoGenTabSheet);
    ecoRepDesignRadioGroup = new QGroupBox(Tr("Report design"), ecoGenTabSheet);
    ecoRepDesignRadioGroup->setObjectName(QStringLiteral("ecoRepDesignRadioGroup"));
    // This group and the currency group below get their buttons in GetData, each time an item is
    // loaded.
    ecoRepDesignButtons = new QButtonGroup(this);
    eg->addWidget(ecoRepDesignRadioGroup);

    auto* st = new QVBoxLayout(strategyTabSheet);
    st->addWidget(new QLabel(Tr("Choose Month for Strategy calculation"), strategyTabSheet));
    strategyMonthSelector = new QListWidget(strategyTabSheet);
    strategyMonthSelector->setObjectName(QStringLiteral("strategyMonthSelector"));
    st->addWidget(strategyMonthSelector);

    ecoCurRadioGroup = new QGroupBox(Tr("All amounts in"), body);
    ecoCurRadioGroup->setObjectName(QStringLiteral("ecoCurRadioGroup"));
    ecoCurButtons = new QButtonGroup(this);

    grid->addWidget(available, 0, 0, 2, 1);
    grid->addWidget(selected, 0, 1);
    grid->addWidget(config, 1, 1);
    grid->addWidget(ecoCurRadioGroup, 2, 0, 1, 2);
    // Relies on gboxBase having a vertical box layout, as the cast is not checked. Position 0 puts
    // the editor above whatever the layout already holds.
    static_cast<QVBoxLayout*>(gboxBase->layout())->insertWidget(0, body);
    PageControl->setCurrentWidget(noEditTabSheet);
}

TProjectReportForm::~TProjectReportForm() = default;

// Gives the buttons the ids 0, 1, 2 and so on, which the form stores directly as settings. Can be
// called again on the same box: old buttons are deleted and the layout is reused.
void TProjectReportForm::FillRadioGroup(QGroupBox* Box, QButtonGroup* Buttons, const QStringList& Items, int Columns)
{
    // buttons() returns a copy of the list, so removing a button does not disturb the loop.
    for (QAbstractButton* b : Buttons->buttons()) {
        Buttons->removeButton(b);
        delete b;
    }
    auto* g = qobject_cast<QGridLayout*>(Box->layout());
    if (!g) g = new QGridLayout(Box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], Box);
        Buttons->addButton(b, i);
        // Fills row by row: with 3 columns, item 4 goes to row 1, column 1.
        g->addWidget(b, i / Columns, i % Columns);
    }
    // Checks the first button so that the group starts with a choice; callers then check the
    // stored one if its id exists.
    if (QAbstractButton* first = Buttons->button(0)) first->setChecked(true);
}

void TProjectReportForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// The common range check for rows. FCurSelected is -1 when nothing is selected, and that gives
// null here, which the callers take as nothing to do.
TSingleReportItem* TProjectReportForm::EntryAt(int Row) const
{
    return Row >= 0 && Row < FCurrentRepCol->Count() ? &FCurrentRepCol->Items(Row) : nullptr;
}

namespace {

// Leaves out nodes at root level only. Below a root the widget has the same children in the same
// order as the report tree, which matters because a child's position is stored as YearNdx and
// later compared with the position in that tree.
void CopyTreeNodes(const std::vector<TReportTreeNode>& Nodes, QTreeWidgetItem* Parent, QTreeWidget* Tree,
                   bool NoDemands)
{
    for (const TReportTreeNode& n : Nodes) {
        // A group of years has no register row of its own, so its first child's row tells which
        // report it stands for. Without this the test below would not recognise a root that only
        // groups years.
        const int32_t id = ReportIDOfTreeNode(n.Data < 0 && !n.Children.empty() ? n.Children.front().Data : n.Data);
        // Project reports cannot hold project reports; duration curves need demands.
        if (!Parent && (id == 20095 || (NoDemands && id == 400))) continue;
        auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        item->setText(0, n.Text);
        item->setData(0, kNodeRow, n.Data);
        CopyTreeNodes(n.Children, item, Tree, NoDemands);
    }
}

}  // namespace

void TProjectReportForm::GetData()
{
    TKVBaseSiteForm::GetData();
    // Reset before the controls are filled, so that a StoreItemSettings call cannot write
    // half-filled controls into an entry of the previous item.
    FCurSelected = -1;
    auto* item = dynamic_cast<TProjectReportData*>(Data());
    TopPanelUpDate(0, false, true);
    PageControl->setCurrentWidget(noEditTabSheet);
    if (!item) return;

    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const QString currency = eco ? eco->GetCurrency() : QString();
    // The ids 0, 1 and 2 are the values of CurrencyIndex: single units, thousands and millions. An
    // index without a button leaves the first one checked.
    FillRadioGroup(ecoCurRadioGroup, ecoCurButtons,
                   {QStringLiteral("1 ") + currency, QStringLiteral("1.000 ") + currency,
                    QStringLiteral("1.000.000 ") + currency},
                   3);
    if (QAbstractButton* b = ecoCurButtons->button(item->CurrencyIndex())) b->setChecked(true);
    FillRadioGroup(ecoRepDesignRadioGroup, ecoRepDesignButtons,
                   {Tr("All Payments"), Tr("Visible payments in the Input data folder structure")}, 1);

    strategyMonthSelector->clear();
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
        // The end is exclusive: a period of exactly 12 months gives the rows 0 to 11, because
        // start plus 12 months is no longer before the end. The row number is what an entry stores
        // as StrategyMonthNdx. The second condition limits the list to 1200 rows.
        for (int32_t m = 0; IncMonth(start, m) < end && m < 1200; ++m) strategyMonthSelector->addItem(NPCReportMonthText(m));
    }
    strategyMonthSelector->setCurrentRow(0);

    SiteNdxCombo->clear();
    SiteNdxCombo->hide();
    SiteLabel->hide();
    // With a single site there is nothing to choose, so the selector stays hidden and the entries
    // keep their SiteUID. "Combined" carries 0, the SiteUID of a new entry.
    if (TSitesDataCalc* sites = GetSitesDataCalc(); sites && sites->SiteListCount() > 1) {
        SiteNdxCombo->addItem(Tr("Combined"), 0u);
        for (int32_t i = 0; i < sites->SiteListCount(); ++i) SiteNdxCombo->addItem(sites->SiteName(i), sites->SiteNdxToUID(i));
        SiteNdxCombo->show();
        SiteLabel->show();
    }

    cbEnergyType->clear();
    TDemandCalc* demands = GetDemandCalc();
    if (TFuelDataCalc* fuels = GetFuelDataCalc())
        for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
            const uint32_t uid = fuels->NdxToUid(i);
            // Offers only resources that have a demand. The uid is kept with the text, because the
            // row in this box differs from the fuel's index as soon as one fuel is left out.
            if (demands && demands->GetDemandCount(uid) > 0) cbEnergyType->addItem(fuels->FuelName(i), uid);
        }

    reportsTreeView->clear();
    if (TKVMain* alt = Alternative())
        CopyTreeNodes(alt->ReportTV().Nodes, nullptr, reportsTreeView, !demands || demands->GetDataCountD() == 0);

    FCurrentRepCol = std::make_unique<TCombinedReportCollection>();
    // From here on the form edits this copy; the item's own list stays as it is until
    // SaveEditsToData.
    FCurrentRepCol->Assign(item->ReportCollection());
    RebuildSelected(-1);
}

// Makes row i show entry i again, which the form relies on when it uses a list row as an entry
// position. Sets neither FCurSelected nor the page, so callers must keep those in step with
// SelectRow.
void TProjectReportForm::RebuildSelected(int SelectRow)
{
    // Clearing the list and setting the row would otherwise call selRepTreeViewChange in the
    // middle of the rebuild, and it would store the controls into whichever entry is now at the
    // old position.
    const QSignalBlocker block(selRepTreeView);
    selRepTreeView->clear();
    for (int32_t i = 0; i < FCurrentRepCol->Count(); ++i) {
        auto* n = new QListWidgetItem(FCurrentRepCol->Items(i).ReportName(), selRepTreeView);
        n->setData(kEntryRole, i);
    }
    selRepTreeView->setCurrentRow(SelectRow);
}

void TProjectReportForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // When _Exit is set after the base call, the working copy is not written back.
    if (_Exit) return;
    SaveEditsToData();
}

void TProjectReportForm::SaveEditsToData()
{
    auto* item = dynamic_cast<TProjectReportData*>(Data());
    if (!item) return;
    // The selected entry's latest changes are still only in the controls, so they have to reach
    // the working copy before it is copied.
    StoreItemSettings();
    if (ecoCurButtons->checkedId() >= 0) item->SetCurrencyIndex(ecoCurButtons->checkedId());
    // The item takes ownership of the list it is given. Handing over a second copy lets the form
    // keep editing its own without touching the stored one.
    auto copy = std::make_unique<TCombinedReportCollection>();
    copy->Assign(*FCurrentRepCol);
    item->SetReportCollection(std::move(copy));
    if (TKVMain* alt = Alternative())
        if (TExtCondCalc* ext = GetExtCondCalc()) alt->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
}

void TProjectReportForm::reportsTreeViewDblClick(QTreeWidgetItem* Node)
{
    // A node with children only groups the reports below it and cannot be added itself.
    if (!Node || Node->childCount() > 0) return;
    const int32_t reportID = ReportIDOfTreeNode(Node->data(0, kNodeRow).toInt());
    if (reportID == 150) {
        axsMessageDlg(Tr("This report is not available for this purpose"), mtInformation, {mbOK}, 0);
        return;
    }
    StoreItemSettings();
    // AddEntry, unlike AddItem, leaves the calculation start in the entry, and the year shift
    // below builds on it.
    TSingleReportItem& e = FCurrentRepCol->AddEntry();
    e.ReportID = reportID;
    if (QTreeWidgetItem* parent = Node->parent()) {
        e.YearNdx = parent->indexOfChild(Node);
        // Moves the start into the chosen year: the third child has YearNdx 2, so the start lies
        // 24 months after the calculation start.
        e.ProdGraphStart = IncMonth(e.ProdGraphStart, 12 * e.YearNdx);
    } else {
        e.YearNdx = -1;
    }
    // Keeps the earlier selection; the new entry appears at the end of the list without being
    // selected.
    RebuildSelected(FCurSelected);
}

void TProjectReportForm::removeButtonClick()
{
    if (!EntryAt(FCurSelected)) return;
    FCurrentRepCol->Delete(FCurSelected);
    // Cleared before the change handler runs. Otherwise the handler would store the deleted
    // entry's controls into the entry that has moved up to its position.
    FCurSelected = -1;
    RebuildSelected(-1);
    // RebuildSelected blocks the list's signal, so the handler is called by hand to bring up the
    // page without settings.
    selRepTreeViewChange(-1);
}

// Exchanges two entries rather than moving one: dragging row 0 onto row 2 turns A, B, C into C, B,
// A. The selection follows the dragged entry to its new row.
void TProjectReportForm::DropEntryOnto(int DraggedRow, int TargetRow)
{
    if (!EntryAt(DraggedRow) || !EntryAt(TargetRow) || DraggedRow == TargetRow) return;
    // Must come before the exchange, as FCurSelected is a position and would point to the other
    // entry afterwards.
    StoreItemSettings();
    FCurrentRepCol->Exchange(DraggedRow, TargetRow);
    FCurSelected = TargetRow;
    RebuildSelected(TargetRow);
    // The page is set before ShowItemSettings, which fills whichever page is current.
    if (TSingleReportItem* e = EntryAt(TargetRow)) PageControl->setCurrentWidget(PageForItem(*e));
    ShowItemSettings();
}

// Chooses the page by the class of the report's window, so asking for the page can create that
// window. Without a window the entry has nothing to set.
QWidget* TProjectReportForm::PageForItem(const TSingleReportItem& Entry) const
{
    const TKVBaseReportForm* f = Entry.ReportForm();
    if (!f) return noEditTabSheet;
    const QString cls = f->ClassName();
    // The three exact class names are tested before the general test for economy reports, so they
    // keep their own pages whatever their base class is.
    if (cls == QLatin1String("TEcoNPCStrategyForm")) return strategyTabSheet;
    if (cls == QLatin1String("TTimeSeriesResultForm")) return prodGraphTabSheet;
    if (cls == QLatin1String("TDurationCurveForm")) return durCurveTabSheet;
    // Other economy reports share the design page, except for these two classes, which end up on
    // the page without settings.
    if (dynamic_cast<const TKVBaseReportEcoForm*>(f) && cls != QLatin1String("TecoInvestmentKeynumbers") &&
        cls != QLatin1String("TecoAssumptionsfrm"))
        return ecoGenTabSheet;
    return noEditTabSheet;
}

void TProjectReportForm::selRepTreeViewChange(int Row)
{
    // The old entry is stored while its page is still showing, because StoreItemSettings decides
    // by the current page which controls to read.
    if (EntryAt(FCurSelected)) StoreItemSettings();
    // A row without an entry, such as -1 when the list has no current row, counts as no selection.
    FCurSelected = EntryAt(Row) ? Row : -1;
    PageControl->setCurrentWidget(FCurSelected >= 0 ? PageForItem(*EntryAt(FCurSelected)) : noEditTabSheet);
    ShowItemSettings();
}

void TProjectReportForm::PlaceSiteSelector(QWidget* Page, int Row)
{
    auto* g = qobject_cast<QGridLayout*>(Page->layout());
    // Nothing to do when the selector is already on this page; a page without a grid layout cannot
    // take it.
    if (!g || SiteLabel->parentWidget() == Page) return;
    // setParent hides a widget, so the state is remembered and put back below. isHidden tells
    // whether the selector was hidden on purpose; isVisible would also be false when just the page
    // around it is not showing.
    const bool shown = !SiteNdxCombo->isHidden();
    SiteLabel->setParent(Page);
    SiteNdxCombo->setParent(Page);
    g->addWidget(SiteLabel, Row, 0);
    g->addWidget(SiteNdxCombo, Row, 1);
    SiteLabel->setVisible(shown);
    SiteNdxCombo->setVisible(shown);
}

void TProjectReportForm::ShowItemSettings()
{
    TSingleReportItem* e = EntryAt(FCurSelected);
    if (!e) return;
    if (!SiteNdxCombo->isHidden()) {
        const int i = SiteNdxCombo->findData(e->SiteUID);
        // If the entry's site is no longer in the list, the box keeps its present choice.
        if (i >= 0) SiteNdxCombo->setCurrentIndex(i);
    }
    const int fuel = cbEnergyType->findData(e->FuelID);
    // An unknown resource falls back to the first one, or to no choice when the box is empty. A
    // new entry with FuelID 0 thus shows the first resource, and StoreItemSettings writes that
    // into it when the duration-curve page is stored.
    cbEnergyType->setCurrentIndex(fuel >= 0 ? fuel : (cbEnergyType->count() > 0 ? 0 : -1));
    QWidget* page = PageControl->currentWidget();
    if (page == prodGraphTabSheet) {
        PlaceSiteSelector(prodGraphTabSheet, 2);
        TExtCondCalc* ext = GetExtCondCalc();
        const TDateTime start = ext ? ext->CalcStartTime() : 0;
        // An entry without a year gets the range of the first year.
        const int32_t y = e->YearNdx < 0 ? 0 : e->YearNdx;
        // The last day that still lies in the entry's year.
        prodGraphStartDateEdit->setDateRange(DateTimeToQDate(IncMonth(start, 12 * y)),
                                             DateTimeToQDate(IncMonth(start, 12 * (y + 1))).addDays(-1));
        prodGraphStartDateEdit->setDate(DateTimeToQDate(e->ProdGraphStart));
        prodGraphDaysSpinEdit->setValue(e->ProdGraphDays);
    } else if (page == durCurveTabSheet) {
        PlaceSiteSelector(durCurveTabSheet, 2);
        if (QAbstractButton* b = durCurveButtons->button(e->DurCurveType)) b->setChecked(true);
    } else if (page == ecoGenTabSheet) {
        if (QAbstractButton* b = ecoRepDesignButtons->button(e->EcoReportDesign)) b->setChecked(true);
    } else if (page == strategyTabSheet) {
        strategyMonthSelector->setCurrentRow(e->StrategyMonthNdx);
    }
}

// The reverse of ShowItemSettings. Writes just the settings of the page now showing, so the
// entry's values for other pages stay untouched. Does nothing without a selection.
void TProjectReportForm::StoreItemSettings()
{
    TSingleReportItem* e = EntryAt(FCurSelected);
    if (!e) return;
    QWidget* page = PageControl->currentWidget();
    // A hidden selector or one without a choice must not overwrite the entry's site.
    if ((page == prodGraphTabSheet || page == durCurveTabSheet) && !SiteNdxCombo->isHidden() &&
        SiteNdxCombo->currentIndex() >= 0)
        e->SiteUID = SiteNdxCombo->currentData().toUInt();
    if (page == prodGraphTabSheet) {
        // The time of day of the stored start stays.
        const TDateTime day = QDateToDateTime(prodGraphStartDateEdit->date());
        // The whole part of the value is the day and the fraction the time: a stored 45000.25 with
        // day 45010 picked becomes 45010.25.
        e->ProdGraphStart = day + (e->ProdGraphStart - std::floor(e->ProdGraphStart));
        e->ProdGraphDays = prodGraphDaysSpinEdit->value();
    } else if (page == durCurveTabSheet) {
        // Without a checked button the id is -1, and the stored value is kept. The same test
        // guards the settings below.
        if (durCurveButtons->checkedId() >= 0) e->DurCurveType = durCurveButtons->checkedId();
        if (cbEnergyType->currentIndex() >= 0) e->FuelID = cbEnergyType->currentData().toUInt();
    } else if (page == ecoGenTabSheet) {
        if (ecoRepDesignButtons->checkedId() >= 0) e->EcoReportDesign = ecoRepDesignButtons->checkedId();
    } else if (page == strategyTabSheet) {
        if (strategyMonthSelector->currentRow() >= 0) e->StrategyMonthNdx = strategyMonthSelector->currentRow();
    }
}

namespace {

// A duration-curve entry: its site (0 or a single-site project: combined), its energy
// type and graph type, then the curves fetched for the printout.
void PrepareDurationCurveEntry(TKVBaseReportForm& Form, const TSingleReportItem& Entry)
{
    auto* d = dynamic_cast<TDurationCurveForm*>(&Form);
    // A window of another class is left as it is.
    if (!d) return;
    TSitesDataCalc* sites = GetSitesDataCalc();
    // Stays -1 for a site that no longer exists; such an entry is printed as "Combined".
    const int32_t site = sites ? sites->UIDToSiteNdx(Entry.SiteUID) : -1;
    {
        // The window rebuilds its site list from the chosen position when it gathers.
        const QSignalBlocker quiet(d->cbSelectedSite);
        d->cbSelectedSite->clear();
        if (sites && sites->SiteListCount() > 1) {
            d->cbSelectedSite->addItem(Tr("Combined"), 0u);
            for (int32_t i = 0; i < sites->SiteListCount(); ++i)
                d->cbSelectedSite->addItem(sites->SiteName(i), sites->SiteNdxToUID(i));
            // "Combined" takes position 0, so site index 2 is at position 3.
            d->cbSelectedSite->setCurrentIndex(Entry.SiteUID != 0 && site >= 0 ? site + 1 : 0);
        }
    }
    // Resource and graph type are set before GetData, so that the fetch works with this entry's
    // choices and not with those of the entry printed before it from the same window.
    d->FFuelId = Entry.FuelID;
    d->SetGraphType(Entry.DurCurveType);
    d->SetGotData(false);
    d->GetData(true, false);
}

// A production-graph entry: its site (0 or a single-site project: combined), the graphs
// built for it, then scrolled to the entry's own first day and number of days.
void PrepareProductionGraphEntry(TKVBaseReportForm& Form, const TSingleReportItem& Entry)
{
    auto* g = dynamic_cast<TTimeSeriesResultForm*>(&Form);
    if (!g) return;
    TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t site = sites ? sites->UIDToSiteNdx(Entry.SiteUID) : -1;
    {
        // The window keeps the chosen position when it rebuilds its site list.
        const QSignalBlocker quiet(g->SiteNdxCombo);
        g->SiteNdxCombo->clear();
        // Here "Combined" is entered even for a single-site project, so position 0 exists in
        // either case.
        g->SiteNdxCombo->addItem(Tr("Combined"), 0);
        if (sites && sites->SiteCount() > 1)
            for (int32_t i = 0; i < sites->SiteCount(); ++i) g->SiteNdxCombo->addItem(sites->SiteName(i), int(sites->SiteNdxToUID(i)));
        // The site's position is shifted by one for "Combined". A single-site project, a SiteUID
        // of 0 and an unknown site all give position 0.
        g->SiteNdxCombo->setCurrentIndex(sites && sites->SiteCount() > 1 && Entry.SiteUID != 0 && site >= 0 ? site + 1 : 0);
    }
    g->SetGotData(false);
    // Not from the report tree: the graphs are built for the printout, no window opens.
    g->GetData(false, false);
    g->SetStartAndDays(Entry.ProdGraphStart, Entry.ProdGraphDays);
}

}  // namespace

void RegisterProjectReportForms()
{
    // The preparers are found by the class name of the report window. Assigning under the same
    // name again replaces the function, so repeated calls add no second one.
    CombinedReportEntryPreparers()[QStringLiteral("TDurationCurveForm")] = PrepareDurationCurveEntry;
    CombinedReportEntryPreparers()[QStringLiteral("TTimeSeriesResultForm")] = PrepareProductionGraphEntry;
    RegisterDataFormClass(QStringLiteral("TProjectReportBaseForm"), [] { return new TProjectReportBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TProjectReportForm"), [] { return new TProjectReportForm(); });
    TFormDataRegister& reg = FormDataRegister();
    // Registers the form pair only if the editor is not yet in the register, so a second call does
    // not add it twice.
    if (reg.NdxFromClassName(QStringLiteral("TProjectReportForm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TProjectReportBaseForm"), QStringLiteral("TProjectReportForm"),
                             QStringLiteral("TProjectReportData"), QString(), -1, kdNone);
}

}  // namespace kx
