/*
 * Shows the sites of a project as rows of an overview grid and writes edited cells back to them.
 * The base form drives the cycle of filling lists, showing rows, validating and applying; each
 * override runs the base step first and then adds the site part. The flow and return temperatures
 * belong to one fuel at a time, held in FSelectedEnergyTypeId and chosen in a combo box. They come
 * into play only while the project includes transmission constraints, which is asked anew at each
 * step. Zone temperatures are worked out from the sites that share a zone.
 */
#include "diagram/ui/KXDataOverviewSitesForm.h"

#include "diagram/GraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramUi.h"
#include "diagram/ui/LoadSitesCommand.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "formula/FunctionList.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace kx {

namespace {

// Counts as off when there is no project calculation or it has no data yet.
bool ConstraintsOn()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->IncludeTransmissionConstraints();
}

QString Number(double V) { return FloatToStr(V); }

}  // namespace

// Gives one flow and one return temperature for a zone from its sites' texts. If the highest flow
// is above the highest return, the zone counts as heating and the maxima are taken, else the
// minima. Flows 80 and 90 with returns 40 and 50 give 90 and 50; flows 6 and 8 with returns 12 and
// 14 give 6 and 12.
TZoneTemperatures ZoneTemperatures(const QStringList& FlowTexts, const QStringList& ReturnTexts)
{
    double flowMax = 0, flowMin = 100, retMax = 0, retMin = 100;
    bool flowFx = false, retFx = false;
    for (const QString& t : FlowTexts) {
        double v = 0;
        if (!TryStrToFloat(t, v)) {
            // One text that is no plain number is enough to turn this side into "(fx)", whatever
            // the other sites hold.
            flowFx = true;
            continue;
        }
        flowMax = std::max(flowMax, v);
        flowMin = std::min(flowMin, v);
    }
    for (const QString& t : ReturnTexts) {
        double v = 0;
        if (!TryStrToFloat(t, v)) {
            retFx = true;
            continue;
        }
        retMax = std::max(retMax, v);
        retMin = std::min(retMin, v);
    }
    // A flow that is not a number counts as heating, since its maximum is unknown. A formula among
    // the flows with returns 40 and 50 gives "(fx)" and 50.
    const bool heating = flowFx || flowMax > retMax;
    TZoneTemperatures z;
    z.Flow = flowFx ? QStringLiteral("(fx)") : Number(heating ? flowMax : flowMin);
    z.Return = retFx ? QStringLiteral("(fx)") : Number(heating ? retMax : retMin);
    return z;
}

TKXDataOverviewSitesForm::TKXDataOverviewSitesForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewSitesForm"));
    // Comes before the grid and column work below, which adds to what the base sets up.
    FormCreate();
    FSelectedEnergyTypeId = 100;
    // The base's own load and add items are switched off because AddOwnRibbonItems supplies both
    // with site-specific commands.
    FUseDefaultLoadRibbon = false;
    FUseDefaultAddRibbon = false;
    FSelectedButtons = {sbDelete};
    TKXOverviewModel* m = Grid()->Model();
    colGoto = AddColumn(QStringLiteral("colGoto"), QStringLiteral("Goto"), &erGoto, 0);
    {
        TKXOverviewColumn& c = m->Column(colGoto);
        c.Tag = 1;
        // Equal width, minimum and best-fit limit hold the column at the size of its button.
        c.Width = c.MinWidth = c.BestFitMaxWidth = 37;
        c.Sortable = false;
        c.Filterable = false;
    }
    colMinSupplyTemp =
        AddColumn(QStringLiteral("colMinSupplyTemp"), QStringLiteral("Min. Required\nFlow Temperature"), &erTempText);
    colMinReturnTemp = AddColumn(QStringLiteral("colMinReturnTemp"), QStringLiteral("Min. Delivered\nReturn Temperature"),
                                 &erTempText);
    colTempZone = AddColumn(QStringLiteral("colTempZone"), QStringLiteral("Temperature\nZone"), &erZone);
    colSupplyTempInZone =
        AddColumn(QStringLiteral("colSupplyTempInZone"), QStringLiteral("Flow Temperature\nin the Zone"), &erZone);
    colReturnTempInZone =
        AddColumn(QStringLiteral("colReturnTempInZone"), QStringLiteral("Return Temperature\nin the Zone"), &erZone);
    // The editor is chosen per row when asked for, so switching the constraints needs no new
    // columns. Rows without a site get a blank editor.
    for (int c : {colMinSupplyTemp, colMinReturnTemp})
        m->Column(c).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
            if (!SiteOf(Row)) return &erBlankTextEdit;
            return ConstraintsOn() ? &erFormulaTextEdit : &erTempText;
        };
    // A blank from the base's rule wins; otherwise the check box is offered only with the
    // constraints on.
    m->Column(colShowAsChart).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
        if (colShowAsChartGetEditProperties(Row) == &erBlankTextEdit) return &erBlankTextEdit;
        return ConstraintsOn() ? &erCheckBox : &erBlankTextEdit;
    };
    // The Goto cell's button; every other button cell keeps the base's command.
    std::function<void(TKXOverviewRow*)> edit = Grid()->OnEditButton;
    // The handler from the base is copied before it is replaced and is called for the other
    // columns; without the copy their buttons would do nothing. The frozen part is a view with a
    // current cell of its own, so both are asked whether Goto was hit.
    Grid()->OnEditButton = [this, edit](TKXOverviewRow* Row) {
        if (Grid()->FocusedColumn() == colGoto || (Grid()->Frozen() && Grid()->Frozen()->currentIndex().column() == colGoto))
            colGotoPropertiesButtonClick(Row);
        else if (edit)
            edit(Row);
    };
    // Both views are connected, as a double click reaches only the one under the mouse. The
    // function list opens just for the two editable temperature columns of a site row.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            const int col = Grid()->FocusedColumn();
            if (row && SiteOf(row) && (col == colMinSupplyTemp || col == colMinReturnTemp))
                ShowFunctionListForm(row, col, FlTemperature, row->Data);
        });

    cboEnergyType = new QComboBox(gbTopBox);
    cboEnergyType->setObjectName(QStringLiteral("cboEnergyType"));
    cboEnergyType->setEditable(false);
    cboEnergyType->setMinimumWidth(140);
    // Stays hidden until FillEditorLists has read whether the constraints are on.
    cboEnergyType->hide();
    connect(cboEnergyType, &QComboBox::currentIndexChanged, this, [this] { EnergyTypeChanged(); });
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
}

// Gives nullptr for a missing row, a row without data and data of another type, so callers test
// this one result.
TSitedata* TKXDataOverviewSitesForm::SiteOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TSitedata*>(Row->Data->BaseData()) : nullptr;
}

int TKXDataOverviewSitesForm::SiteCount() const
{
    const TSitesDataCalc* calc = GetSitesDataCalc();
    return calc ? calc->SiteListCount() : 0;
}

void TKXDataOverviewSitesForm::resizeEvent(QResizeEvent* e)
{
    TKXDataOverviewBaseForm::resizeEvent(e);
    if (!cboEnergyType || !imgExpand) return;
    // Sits 10 pixels left of the expand image: with the image at x 500 and a width of 140, the
    // combo starts at 350.
    cboEnergyType->move(imgExpand->x() - cboEnergyType->width() - 10,
                        (imgExpand->y() + imgExpand->height()) / 2 - cboEnergyType->height() / 2);
}

void TKXDataOverviewSitesForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    // The zones are recalculated at each fill; ShowDataInNode only reads the zone index of a site.
    if (TSitesDataCalc* calc = GetSitesDataCalc()) calc->CalcTemperatureZones();
    const bool on = ConstraintsOn();
    if (TKVMain* alt = Alternative())
        if (auto* form = dynamic_cast<TKVBaseForm*>(GetOrCreateDataForm(*alt, QStringLiteral("TSitesfrm"))))
            if (QAction* a = form->MenuItem(QStringLiteral("meEditSiteProperties"))) a->setVisible(on);
    TKXOverviewModel* m = Grid()->Model();
    for (int c : {colShowAsChart, colMinSupplyTemp, colMinReturnTemp}) m->Column(c).Tag = on ? 1 : 0;
    {
        // Clearing and filling change the current index. Unblocked, the first fuel added would
        // reach EnergyTypeChanged, replace the selected id and start a refresh in the middle of
        // this one.
        const QSignalBlocker quiet(cboEnergyType);
        cboEnergyType->clear();
        if (TFuelDataCalc* fuels = GetFuelDataCalc()) {
            TObjectStringList restricted;
            fuels->FuelWithTransRestrictionNames(restricted);
            for (int i = 0; i < restricted.Strings.size(); ++i)
                cboEnergyType->addItem(restricted.Strings[i], QVariant::fromValue(uint32_t(restricted.Objects[i])));
        }
        const int at = cboEnergyType->findData(QVariant::fromValue(FSelectedEnergyTypeId));
        // An empty list ends at -1, the case in which EnergyTypeChanged and ApplyNodeToData stop
        // early.
        cboEnergyType->setCurrentIndex(at >= 0 ? at : (cboEnergyType->count() > 0 ? 0 : -1));
    }
    cboEnergyType->setVisible(on);
}

void TKXDataOverviewSitesForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TSitedata* site = SiteOf(Row);
    if (!site) return;
    TKXOverviewModel* m = Grid()->Model();
    TKVGraphComponentCollection& links = site->GetPrimaryGraphComponents();
    // White stands in when the site has no graphic link or its first link has no component.
    m->SetValue(Row, colColor,
                links.Count() > 0 && links.Items(0).GraphicalComponent() ? links.GetColor() : int32_t(0xFFFFFF));
    if (!ConstraintsOn()) return;
    TSitesHydraulicCollItem& e = site->HydraulicSiteDataColl().GetItemByFuelID(FSelectedEnergyTypeId);
    m->SetValue(Row, colMinSupplyTemp, e.RequiredSupplyTempMin());
    m->SetValue(Row, colMinReturnTemp, e.DeliveredReturnTempMin());
    // The index counts from 0 and the display from 1, so index 0 is shown as zone 1.
    m->SetValue(Row, colTempZone, e.TempZoneNdx + 1);
    QStringList flows, returns;
    // Collects the texts of each site in this row's zone for the selected fuel, the row's own site
    // included. Rows of one zone therefore show the same pair. The walk is repeated per row, so 30
    // sites mean 900 lookups in a full refresh.
    if (TSitesDataCalc* calc = GetSitesDataCalc())
        for (int32_t i = 0; i < calc->SiteListCount(); ++i) {
            TSitedata* other = calc->GetSiteData(i);
            if (!other) continue;
            TSitesHydraulicCollItem& o = other->HydraulicSiteDataColl().GetItemByFuelID(FSelectedEnergyTypeId);
            if (o.TempZoneNdx != e.TempZoneNdx) continue;
            flows << o.RequiredSupplyTempMin();
            returns << o.DeliveredReturnTempMin();
        }
    const TZoneTemperatures z = ZoneTemperatures(flows, returns);
    m->SetValue(Row, colSupplyTempInZone, z.Flow);
    m->SetValue(Row, colReturnTempInZone, z.Return);
}

void TKXDataOverviewSitesForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TSitedata* site = SiteOf(Row);
    if (!site) return;
    // Changed cells are recorded by absolute row index, so this is the key to look them up. Cells
    // the user left alone are not written back.
    const int32_t r = Row->AbsoluteIndex;
    if (ChangedCells().HasItem(r, colColor)) {
        site->SetColor(Row->Value(colColor).toInt());
        if (TGraphicalController* gc = GetGraphicalController()) gc->RedrawGraphicalComponents(true);
    }
    // The colour above does not depend on a fuel; the temperatures do, so without a chosen fuel
    // the work ends here.
    if (cboEnergyType->currentIndex() < 0) return;
    TSitesHydraulicCollItem& e =
        site->HydraulicSiteDataColl().GetItemByFuelID(cboEnergyType->currentData().value<uint32_t>());
    // Stored as text, not as a number, so a formula is kept as entered.
    if (ChangedCells().HasItem(r, colMinSupplyTemp)) e.SetRequiredSupplyTempMin(Row->Value(colMinSupplyTemp).toString());
    if (ChangedCells().HasItem(r, colMinReturnTemp)) e.SetDeliveredReturnTempMin(Row->Value(colMinReturnTemp).toString());
}

void TKXDataOverviewSitesForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // Formulas are checked against the data of their own row; a row that can't be found passes
    // nullptr.
    for (int c : {colMinSupplyTemp, colMinReturnTemp})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) {
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            ValidateFormulaCell(cell, FlTemperature, row ? row->Data : nullptr);
        }
}

void TKXDataOverviewSitesForm::UpdateControls()
{
    TKXDataOverviewBaseForm::UpdateControls();
    if (!Grid() || !cboEnergyType) return;
    const int selected = Grid()->selectionModel() ? int(Grid()->selectionModel()->selectedRows().size()) : 0;
    // With nothing selected, the focused row counts as the one selected row.
    const bool one = selected == 1 || (selected == 0 && Grid()->FocusedRow());
    // This can only narrow what is already set, never enable a button. With one site left the
    // buttons go off, so the last site can't be deleted here.
    for (QToolButton* b : SelectedButtons()) b->setEnabled(b->isEnabled() && SiteCount() > 1 && one);
    // Locked while edits are pending: ApplyNodeToData writes to the fuel shown in the combo, and a
    // switch would send them to another fuel.
    cboEnergyType->setEnabled(!ChangesPending());
    const int at = cboEnergyType->findData(QVariant::fromValue(FSelectedEnergyTypeId));
    if (at >= 0 && at != cboEnergyType->currentIndex()) {
        // Only the display is brought in line with the stored id, so no change of fuel may be
        // reported.
        const QSignalBlocker quiet(cboEnergyType);
        cboEnergyType->setCurrentIndex(at);
    }
    if (FLoadSites) FLoadSites->setEnabled(GraphicData() && GraphicData()->AllowLoadingSites());
}

void TKXDataOverviewSitesForm::EnergyTypeChanged()
{
    if (cboEnergyType->currentIndex() < 0) return;
    const uint32_t id = cboEnergyType->currentData().value<uint32_t>();
    if (id == FSelectedEnergyTypeId) return;
    // Stored before the refresh, because ShowDataInNode reads the id to pick the values of each
    // row.
    FSelectedEnergyTypeId = id;
    RefreshData(nullptr);
}

void TKXDataOverviewSitesForm::colGotoPropertiesButtonClick(TKXOverviewRow* Row)
{
    const QModelIndexList rows = Grid()->selectionModel() ? Grid()->selectionModel()->selectedRows() : QModelIndexList();
    // The first selected row takes precedence over the row whose button was clicked, which serves
    // when nothing is selected.
    TKXOverviewRow* first = rows.isEmpty() ? Row : Grid()->Model()->RowOf(rows.first());
    TSitedata* site = SiteOf(first ? first : Row);
    TSitesDataCalc* calc = GetSitesDataCalc();
    // The diagram is switched by site index, so the site's unique id is translated first.
    if (site && calc) ChangeSiteGraphical(calc->UIDToSiteNdx(site->UniqueID()));
}

void TKXDataOverviewSitesForm::AddOwnRibbonItems()
{
    FAddSite = AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Add Site"), [this] { AddSiteClick(); }, true, 0);
    FLoadSites = AddRibbonButton(QStringLiteral("Load"), QStringLiteral("Load site from project file"),
                                 [this] { LoadSitesClick(); }, true, 1);
    // The button may be missing, hence the test; UpdateControls repeats this check later on.
    if (FLoadSites) FLoadSites->setEnabled(GraphicData() && GraphicData()->AllowLoadingSites());
}

void TKXDataOverviewSitesForm::AddSiteClick()
{
    // Read before the add, which may change the pending state. With edits pending the default
    // command still runs, but no jump to a new site follows.
    const bool refused = ChangesPending();
    DefaultAddClick();
    if (refused) return;
    // The new site is taken to be the last in the list: with 4 sites after the add, index 3 is
    // shown.
    ChangeSiteGraphical(SiteCount() - 1);
    RefreshData(nullptr);
}

void TKXDataOverviewSitesForm::LoadSitesClick()
{
    // The grid is refilled only when the command reports success.
    if (RunLoadSitesCommand(*OpenDialog, *SaveDialog)) RefreshData(nullptr);
}

void RegisterSitesOverview()
{
    // Registers a factory under the class name; no form is built until the factory is called.
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewSitesForm"),
                                                     [] { return new TKXDataOverviewSitesForm(); });
}

}  // namespace kx
