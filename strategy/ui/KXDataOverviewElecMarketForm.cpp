/*
 * Shows the markets as rows of an overview grid and writes the edited cells back to them. The
 * constructor makes the columns and gives them functions that choose an editor per row;
 * FillEditorLists then resets the lists and hides the optional columns, and ShowDataInNode fills a
 * row and shows those columns again where a market needs them. An edit stays in the row and in
 * ChangedCells until ApplyNodeToData copies the recorded cells to the market. The editor objects
 * are shared by all rows, so their item lists are rebuilt for the row at hand.
 */
#include "strategy/ui/KXDataOverviewElecMarketForm.h"

#include "sites/EnergyCarrierIds.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/kALODataModule.h"
#include "formula/FunctionList.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "strategy/ui/Prio.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// Falls back to a static empty list when the module has no such unit list, so callers can use the
// reference without a test and it stays valid after the return.
const TUnitSelectionList& MassUnits()
{
    static const TUnitSelectionList none{QStringLiteral("cboMassRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboMassRep"));
    return l ? *l : none;
}

// Id 0 (no series), an unknown id and a missing calculation object all give an empty text.
QString SeriesName(uint32_t Id)
{
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext && Id ? ext->GetWeatherUID(Id) : nullptr;
    return w ? w->GetDataName() : QString();
}

// Compares the exact name and returns the first match, so of two series with the same name the
// later one can't be reached by name. FillEditorLists offers such a name once for the same reason.
TExtCondWeather* SeriesNamed(const QString& Name)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || Name.isEmpty()) return nullptr;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
        if (TExtCondWeather* w = ext->GetWeather(i); w && w->GetDataName() == Name) return w;
    return nullptr;
}

TFuels* FuelById(uint32_t Id)
{
    TFuelDataCalc* calc = GetFuelDataCalc();
    return calc && Id ? calc->GetDataUID(Id) : nullptr;
}

QStringList Texts(const TUnitEntries& L)
{
    QStringList out;
    for (const TUnitEntry& e : L) out << e.Text;
    return out;
}

// Letter case is ignored, so a unit typed as "mwh" counts as present when the list has "MWh".
bool ListHas(const TUnitEntries& L, const QString& S)
{
    for (const TUnitEntry& e : L)
        if (e.Text.compare(S, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The CO2 per-unit cells show "/MWh" while the market holds "MWh". One leading slash is taken off;
// a text without one passes unchanged.
QString WithoutSlash(const QString& S) { return S.startsWith(QLatin1Char('/')) ? S.mid(1) : S; }

struct TGridMarketSetup {
    TNewMarketKind Kind;
};

// Callback for AddNewData that gives the new market its type and main type. Data points to a local
// variable of AddMarketButtonClick, so it must not be kept after the call.
void ApplyNewKind(TKVBaseData* Item, TKVSubData*, void* Data)
{
    auto* market = dynamic_cast<TPriorityPeriods*>(Item);
    const auto* setup = static_cast<const TGridMarketSetup*>(Data);
    if (!market || !setup) return;
    market->SetMarketType(setup->Kind.Kind);
    market->SetMainMarketType(setup->Kind.MainKind);
}

}  // namespace

// A type outside the three groups gives an empty cell.
QString MarketTypeText(TMarketType Kind)
{
    if (IsFixedTariffMarket(Kind)) return QStringLiteral("Fixed tariff");
    if (IsSpotMarket(Kind)) return QStringLiteral("Day ahead");
    if (Kind == mtFuelMarket) return QStringLiteral("Resource market");
    return QString();
}

TKXDataOverviewElecMarketForm::TKXDataOverviewElecMarketForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewElecMarketForm"));
    FormCreate();
    FUseDefaultAddRibbon = false;
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    // The mass units don't depend on the resource, so this list is filled once; the energy and
    // power unit lists are rebuilt per row by the functions below.
    for (const TUnitListItem& i : MassUnits().Items) erMassUnitCombo.Items << i.Text;
    TKXOverviewModel* m = Grid()->Model();
    colType = AddColumn(QStringLiteral("colType"), QStringLiteral("Type"), &erBlankTextEdit);
    colEnergyType = AddColumn(QStringLiteral("colEnergyType"), QStringLiteral("Resource"), &erResourceCombo);
    colSettlementPrices =
        AddColumn(QStringLiteral("colSettlementPrices"), QStringLiteral("Settlement prices"), &erSeriesCombo);
    colPlanningPrices = AddColumn(QStringLiteral("colPlanningPrices"), QStringLiteral("Planning prices"), &erSeriesCombo);
    colCO2Import = AddColumn(QStringLiteral("colCO2Import"), QStringLiteral("CO2 import"), &erFormulaTextEdit);
    colCO2Export = AddColumn(QStringLiteral("colCO2Export"), QStringLiteral("CO2 export replaced"), &erFormulaTextEdit);
    colCO2Unit = AddColumn(QStringLiteral("colCO2Unit"), QString(), &erMassUnitCombo);
    colCO2PerUnit = AddColumn(QStringLiteral("colCO2PerUnit"), QString(), &erEnergyUnitCombo);
    colMaxImport = AddColumn(QStringLiteral("colMaxImport"), QStringLiteral("Max import"), &erFormulaTextEdit);
    colMaxImportUnit = AddColumn(QStringLiteral("colMaxImportUnit"), QString(), &erPowerUnitCombo);
    colMaxExport = AddColumn(QStringLiteral("colMaxExport"), QStringLiteral("Max export"), &erFormulaTextEdit);
    colMaxExportUnit = AddColumn(QStringLiteral("colMaxExportUnit"), QString(), &erPowerUnitCombo);

    // Wraps a column's choice of editor: a row without a market gets the blank editor before F is
    // asked, so F can count on a market, and NotEditableWhenBold has the last word. F is captured
    // by value because the stored function outlives this constructor.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TKXOverviewRow*)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) {
            return NotEditableWhenBold(Row, MarketOf(Row) ? F(Row) : &erBlankTextEdit);
        };
    };
    chooser(colType, [this](TKXOverviewRow*) { return &erBlankTextEdit; });
    chooser(colEnergyType, [this](TKXOverviewRow*) { return &erResourceCombo; });
    for (int c : {colSettlementPrices, colPlanningPrices})
        chooser(c, [this](TKXOverviewRow* Row) { return SeriesEditor(Row); });
    for (int c : {colCO2Import, colCO2Export})
        chooser(c, [this](TKXOverviewRow* Row) { return CO2Editor(Row, &erFormulaTextEdit); });
    chooser(colCO2Unit, [this](TKXOverviewRow* Row) { return CO2Editor(Row, &erMassUnitCombo); });
    chooser(colCO2PerUnit, [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
        // CO2Editor hands back the pointer it was given when the cell may be edited, so comparing
        // pointers tells whether the list is needed at all.
        if (CO2Editor(Row, &erEnergyUnitCombo) != &erEnergyUnitCombo) return &erBlankTextEdit;
        erEnergyUnitCombo.Items.clear();
        // The entries carry the slash because the cell text does; without it the current value
        // "/MWh" would not match any entry.
        for (const QString& t : Texts(EnergyUnitsOf(FuelById(RowFuelId(Row))))) erEnergyUnitCombo.Items << QLatin1Char('/') + t;
        return &erEnergyUnitCombo;
    });
    for (int c : {colMaxImport, colMaxExport})
        chooser(c, [this](TKXOverviewRow* Row) { return LimitEditor(Row, &erFormulaTextEdit); });
    for (int c : {colMaxImportUnit, colMaxExportUnit})
        chooser(c, [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
            if (LimitEditor(Row, &erPowerUnitCombo) != &erPowerUnitCombo) return &erBlankTextEdit;
            // The list follows the resource shown in the row, which may be a choice not yet
            // applied to the market.
            erPowerUnitCombo.Items = Texts(PowerUnitsOf(FuelById(RowFuelId(Row))));
            return &erPowerUnitCombo;
        });
    // A resource market has no series to chart.
    m->Column(colShowAsChart).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
        const TPriorityPeriods* p = MarketOf(Row);
        if (p && p->MarketType() == mtFuelMarket) return &erBlankTextEdit;
        return colShowAsChartGetEditProperties(Row);
    };

    std::function<void(TKXOverviewRow*, int)> record = m->OnValueEdited;
    // The handler already installed is kept and runs first; replacing it outright would lose what
    // the base form does with an edit. CellEdited then adds the consequences of a new resource.
    m->OnValueEdited = [this, record](TKXOverviewRow* Row, int Col) {
        if (record) record(Row, Col);
        CellEdited(Row, Col);
    };
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusedNodeChanged(); });
    // The frozen columns are a tree view of their own, so a double click there needs its own
    // connection.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] { DblClick(); });
}

TKXDataOverviewElecMarketForm::~TKXDataOverviewElecMarketForm() = default;

// Gives null for no row, a row without data, or data that is not a market. The other methods use
// this as their test for a market row.
TPriorityPeriods* TKXDataOverviewElecMarketForm::MarketOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TPriorityPeriods*>(Row->Data->BaseData()) : nullptr;
}

// The resource name in the cell goes before the market's own id, because an edit reaches the
// market only in ApplyNodeToData. If the market holds id 5 and the user picks a resource with id
// 8, this returns 8 and the unit lists follow at once. An empty or unknown name falls back to 5,
// and a row without a market gives 0.
uint32_t TKXDataOverviewElecMarketForm::RowFuelId(const TKXOverviewRow* Row) const
{
    const TPriorityPeriods* p = MarketOf(Row);
    const QString name = Row ? Row->Value(colEnergyType).toString() : QString();
    if (TFuelDataCalc* calc = GetFuelDataCalc(); calc && !name.isEmpty())
        if (const uint32_t id = calc->DataNameToUid(name)) return id;
    return p ? p->FuelId() : 0;
}

// Only spot markets take their prices from a series; for other types both price cells stay blank.
const TKXEditorProps* TKXDataOverviewElecMarketForm::SeriesEditor(TKXOverviewRow* Row) const
{
    const TPriorityPeriods* p = MarketOf(Row);
    return p && IsSpotMarket(p->MarketType()) ? &erSeriesCombo : &erBlankTextEdit;
}

// Returns Props itself when the market shows a CO2 factor, otherwise the blank editor. Callers
// compare the result with what they passed, so it must not return a copy.
const TKXEditorProps* TKXDataOverviewElecMarketForm::CO2Editor(TKXOverviewRow* Row, const TKXEditorProps* Props) const
{
    const TPriorityPeriods* p = MarketOf(Row);
    return p && p->ShowCO2Factor() ? Props : &erBlankRight;
}

// Works like CO2Editor, with the market's restrictions deciding.
const TKXEditorProps* TKXDataOverviewElecMarketForm::LimitEditor(TKXOverviewRow* Row, const TKXEditorProps* Props) const
{
    const TPriorityPeriods* p = MarketOf(Row);
    return p && p->IsMarketRestrictionsPresent() ? Props : &erBlankRight;
}

void TKXDataOverviewElecMarketForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    TKXOverviewModel* m = Grid()->Model();
    // The optional columns start hidden and ShowDataInNode only ever turns them on. This has to
    // run before the rows are filled, or it would hide columns that a market has just asked for.
    for (int c : {colCO2Import, colCO2Export, colCO2Unit, colCO2PerUnit, colMaxImport, colMaxImportUnit, colMaxExport,
                  colMaxExportUnit})
        m->Column(c).Visible = false;
    erSeriesCombo.Items.clear();
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (TExtCondWeather* w = ext->GetWeather(i); w && !erSeriesCombo.Items.contains(w->GetDataName()))
                erSeriesCombo.Items << w->GetDataName();
    // Every resource is offered until a market row gets the focus; FocusedNodeChanged then narrows
    // the list.
    FEnergyTypeDM->AllowAll();
    erResourceCombo.Items.clear();
    for (const TCarrierEntry& e : FEnergyTypeDM->EnergyTypes()) erResourceCombo.Items << e.Name;
}

void TKXDataOverviewElecMarketForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TPriorityPeriods* p = MarketOf(Row);
    if (!p || Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    m->SetValue(Row, colColor, p->Color());
    const TFuels* fuel = FuelById(p->FuelId());
    m->SetValue(Row, colEnergyType, fuel ? fuel->GetDataName() : QString());
    m->SetValue(Row, colType, MarketTypeText(p->MarketType()));
    if (IsSpotMarket(p->MarketType())) {
        m->SetValue(Row, colSettlementPrices, SeriesName(p->ExternID()));
        // A wholesale market has no planning series of its own: the cell shows the forecast series
        // linked to its settlement series. Other spot markets hold the planning series themselves,
        // as RegulationID. ApplyNodeToData has to write to the same two places.
        if (p->MainMarketType() == mmtWholesale) {
            TExtCondCalc* ext = GetExtCondCalc();
            const TExtCondWeather* settlement = ext && p->ExternID() ? ext->GetWeatherUID(p->ExternID()) : nullptr;
            m->SetValue(Row, colPlanningPrices, settlement ? SeriesName(settlement->PrognosisID()) : QString());
        } else {
            m->SetValue(Row, colPlanningPrices, SeriesName(p->RegulationID()));
        }
    }
    const uint32_t id = p->FuelId();
    if (p->ShowCO2Factor()) {
        // One market with a CO2 factor is enough to show the columns for the whole grid; rows
        // without one keep blank, uneditable cells there.
        for (int c : {colCO2Import, colCO2Export, colCO2Unit, colCO2PerUnit}) m->Column(c).Visible = true;
        m->SetValue(Row, colCO2Import, FormulaToEdit(p->CO2ImportFactorEx()));
        m->SetValue(Row, colCO2Export, FormulaToEdit(p->CO2ExportFactorEx()));
        const QString mass = GetConvAbbrev(MassUnits(), p->muCO2Str());
        // A unit without an abbreviation in the list is shown as stored, so it doesn't vanish from
        // the cell.
        m->SetValue(Row, colCO2Unit, mass.isEmpty() ? p->muCO2Str() : mass);
        m->SetValue(Row, colCO2PerUnit,
                    QLatin1Char('/') + FEnergyTypeDM->ResolveEnergyUnitStr(id, p->euCO2perEnergyStr()));
    }
    if (p->IsMarketRestrictionsPresent()) {
        for (int c : {colMaxImport, colMaxImportUnit, colMaxExport, colMaxExportUnit}) m->Column(c).Visible = true;
        m->SetValue(Row, colMaxImport, FormulaToEdit(p->MaxImportCapacityEX()));
        m->SetValue(Row, colMaxImportUnit, FEnergyTypeDM->ResolvePowerUnitStr(id, p->puMaxImportCapacityAsStr()));
        m->SetValue(Row, colMaxExport, FormulaToEdit(p->MaxExportCapacityEX()));
        m->SetValue(Row, colMaxExportUnit, FEnergyTypeDM->ResolvePowerUnitStr(id, p->puMaxExportCapacityAsStr()));
    }
}

// Sets a cell from code as if the user had edited it. ApplyNodeToData writes only the cells
// recorded in ChangedCells, so a value that is set but not recorded would be shown and then lost.
void TKXDataOverviewElecMarketForm::SetChanged(TKXOverviewRow* Row, int Col, const QVariant& V)
{
    Grid()->Model()->SetValue(Row, Col, V);
    ChangedCells().AddRowCol(Row->AbsoluteIndex, Col, Row);
}

// Only a new resource affects other cells of the row. Its units are brought in line first, then
// the grid is repainted and the controls updated.
void TKXDataOverviewElecMarketForm::CellEdited(TKXOverviewRow* Row, int Col)
{
    if (!Row || Col != colEnergyType) return;
    EnergyTypeChanged(Row);
    Grid()->viewport()->update();
    UpdateControls();
}

// Replaces units the new resource doesn't know and keeps those it does. With energy units MWh and
// kWh, a cell "/kWh" stays, while "/kg" is tested as "kg", not found, and becomes a slash plus the
// resource's own unit name. Empty unit cells are filled the same way, but only for a market that
// uses them.
void TKXDataOverviewElecMarketForm::EnergyTypeChanged(TKXOverviewRow* Row)
{
    const TPriorityPeriods* p = MarketOf(Row);
    const TFuels* fuel = FuelById(RowFuelId(Row));
    if (!p || !fuel) return;
    // The checks that leave early stand above this line on purpose: a return between here and the
    // last line would leave the grid without repainting.
    Grid()->setUpdatesEnabled(false);
    const TUnitEntries power = PowerUnitsOf(fuel), energy = EnergyUnitsOf(fuel);
    for (int c : {colMaxImportUnit, colMaxExportUnit}) {
        const QString unit = Row->Value(c).toString();
        if (p->IsMarketRestrictionsPresent() && (unit.isEmpty() || !ListHas(power, unit)))
            SetChanged(Row, c, fuel->PowerUnitStr());
    }
    const QString per = WithoutSlash(Row->Value(colCO2PerUnit).toString());
    if (p->ShowCO2Factor() && (per.isEmpty() || !ListHas(energy, per)))
        SetChanged(Row, colCO2PerUnit, QLatin1Char('/') + fuel->GetUnitName());
    Grid()->setUpdatesEnabled(true);
}

void TKXDataOverviewElecMarketForm::FocusedNodeChanged()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    const TPriorityPeriods* p = MarketOf(row);
    if (!p) return;
    // The resources that may carry a market, and always the row's own.
    const uint32_t own = RowFuelId(row);
    FEnergyTypeDM->AllowMarketLegal(own);
    FEnergyTypeDM->SelectEnergyType(own);
    erResourceCombo.Items.clear();
    for (const TCarrierEntry& e : FEnergyTypeDM->EnergyTypes()) erResourceCombo.Items << e.Name;
}

// Only the four formula columns open the function list; a double click elsewhere does nothing
// here.
void TKXDataOverviewElecMarketForm::DblClick()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    const int col = Grid()->FocusedColumn();
    if (!row || !MarketOf(row)) return;
    if (col == colCO2Import || col == colCO2Export || col == colMaxImport || col == colMaxExport)
        ShowFunctionListForm(row, col, flMarket, row->Data);
}

void TKXDataOverviewElecMarketForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    for (int c : {colCO2Import, colCO2Export, colMaxExport, colMaxImport})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) {
            // The row's data goes along so that the formula is checked for its own market; if the
            // row is not found, the check runs without it.
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            ValidateFormulaCell(cell, flMarket, row ? row->Data : nullptr);
        }
}

// Copies only the cells recorded as changed, so untouched values are not rewritten from their
// display form. AbsoluteIndex is the key here as in SetChanged; both must use the same one or
// changes would not be found.
void TKXDataOverviewElecMarketForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TPriorityPeriods* p = MarketOf(Row);
    if (!p) return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    auto text = [&](int c) { return Row->Value(c).toString(); };
    if (changed(colColor)) p->SetColor(Row->Value(colColor).toInt());
    if (changed(colEnergyType))
        if (const uint32_t id = RowFuelId(Row)) p->SetFuelId(id);
    // A text that is neither a known series nor the "no series" entry leaves the present series in
    // place.
    if (changed(colSettlementPrices)) {
        if (TExtCondWeather* w = SeriesNamed(text(colSettlementPrices))) p->SetExternID(w->UniqueID());
        // "(No time series attached)" is kept as chosen, as the market's window keeps it.
        else if (text(colSettlementPrices) == QLatin1String(NoSeriesText)) p->SetExternID(0);
    }
    // Must come after the settlement prices, because a wholesale market's planning series is
    // stored on its settlement series. If a row changes from A with forecast P to B with forecast
    // Q, ExternID is B by now and Q is linked to B; in the other order A would get Q. The link
    // belongs to the series, so other wholesale spot markets settled on B show Q too.
    if (changed(colPlanningPrices))
        if (TExtCondWeather* w = SeriesNamed(text(colPlanningPrices))) {
            if (p->MainMarketType() == mmtWholesale && IsSpotMarket(p->MarketType())) {
                TExtCondCalc* ext = GetExtCondCalc();
                if (TExtCondWeather* settlement = ext && p->ExternID() ? ext->GetWeatherUID(p->ExternID()) : nullptr)
                    settlement->SetPrognosisID(w->UniqueID());
            } else if (p->MainMarketType() == mmtRegPowerUp || p->MainMarketType() == mmtRegPowerDown) {
                p->SetRegulationID(w->UniqueID());
            }
        }
    if (changed(colCO2Import)) p->SetCO2ImportFactorEx(FormulaFromEdit(text(colCO2Import)));
    if (changed(colCO2Export)) p->SetCO2ExportFactorEx(FormulaFromEdit(text(colCO2Export)));
    if (changed(colCO2Unit)) {
        // Turns the abbreviation back into the stored key, the reverse of ShowDataInNode; a text
        // without a key is stored as it stands.
        const QString key = SetConvAbbrev(MassUnits(), text(colCO2Unit));
        p->SetmuCO2Str(key.isEmpty() ? text(colCO2Unit) : key);
    }
    if (changed(colCO2PerUnit)) p->SeteuCO2perEnergyStr(WithoutSlash(text(colCO2PerUnit)));
    if (changed(colMaxImport)) p->SetMaxImportCapacityEX(FormulaFromEdit(text(colMaxImport)));
    if (changed(colMaxExport)) p->SetMaxExportCapacityEX(FormulaFromEdit(text(colMaxExport)));
    if (changed(colMaxImportUnit)) p->SetpuMaxImportCapacityAsStr(text(colMaxImportUnit));
    if (changed(colMaxExportUnit)) p->SetpuMaxExportCapacityAsStr(text(colMaxExportUnit));
}

void TKXDataOverviewElecMarketForm::AddOwnRibbonItems()
{
    struct TButton {
        const char* Caption;
        TAddMarketCommand Command;
    };
    for (const TButton& b : {TButton{"Fixed tariff", amFixedTariff}, TButton{"Day ahead", amDayAhead},
                             TButton{"Resource market", amResourceMarket}})
        AddRibbonButton(QStringLiteral("Add new"), QLatin1String(b.Caption),
                        [this, c = b.Command] { AddMarketButtonClick(c); }, true, int(b.Command));
}

// Asks for a resource, then adds a market of the commanded kind for it. Leaving the dialog without
// a choice adds nothing.
void TKXDataOverviewElecMarketForm::AddMarketButtonClick(TAddMarketCommand Command)
{
    TObjectStringList names;
    if (TFuelDataCalc* calc = GetFuelDataCalc()) calc->FuelNamesMarketLegal(names, 0);
    // The list is also empty when there is no fuel calculation object. The message then comes from
    // the market calculation object, or from its static text when that is missing as well.
    if (names.Count() == 0) {
        if (TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc())
            calc->AddMarketRestrictionDialog(mmtWholesale, msgNoMoreEnergyTypes);
        else
            ShowMessage(TPriorityPeriodsCalc::MarketRestrictionText(mmtWholesale, msgNoMoreEnergyTypes));
        return;
    }
    // A fixed tariff and a day-ahead market trade electricity as a rule; a resource
    // market a fuel (the first of the project's own resources, not heat, cooling or
    // electricity).
    QString usual;
    for (int i = 0; i < names.Count() && usual.isEmpty(); ++i) {
        const uint32_t id = uint32_t(names.Objects[i]);
        if (Command == amResourceMarket ? !IsBuiltInFuelID(id) : id == kElectricityFuelID) usual = names.Strings[i];
    }
    const QString chosen =
        SelectFromListDialog(QStringLiteral("Please select a resource:"), names.Strings, QString(), usual);
    if (chosen.isEmpty()) return;
    // Strings and Objects run in parallel, so the position of the chosen name gives the resource's
    // id.
    const int at = names.Strings.indexOf(chosen);
    if (at < 0) return;
    TKVMain* alt = Alternative();
    TKVSubData* markets = alt ? alt->SubDataById(690) : nullptr;
    if (!markets) return;
    // The market kind depends on the command and on whether the strategy is user defined.
    // ApplyNewKind sets it on the new item through the pointer passed below.
    TGridMarketSetup setup{NewMarketKind(Command, UserDefinedStrategy())};
    // The data type argument carries the resource's id.
    AddNewData(markets, int32_t(names.Objects[at]), setup.Kind.DefaultName, QStringLiteral("TPriorityPeriods"),
               QStringLiteral("TPrio"), ApplyNewKind, &setup);
}

}  // namespace kx
