/*
 * Builds the text grids from which a calculated series is picked, and turns a picked cell into a
 * request with its values, unit and titles. GetData resets the selection and fills the site and
 * year lists, then both grids; SelectSite and SelectYear rebuild the grids for a new selection.
 * Rows carries the visible text and Cells maps column and row to the series behind it, so the two
 * must be filled together. A window is reached only through the two hooks.
 */
#include "results/InvestigatorSelector.h"

#include "document/KVBaseData.h"
#include "formula/KVCUtils.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <algorithm>

namespace kx {

// The static is constructed on the first call, so a window can register during start-up whatever
// the initialization order. An empty function means that no window is attached, and callers test
// for that first.
std::function<void(TTimeseriesInvestigatorSelectorform&)>& InvestigatorSelectorWindow()
{
    static std::function<void(TTimeseriesInvestigatorSelectorform&)> hook;
    return hook;
}

std::function<void(const TTimeseriesInvestigatorSelectorform*)>& InvestigatorSelectorGone()
{
    static std::function<void(const TTimeseriesInvestigatorSelectorform*)> hook;
    return hook;
}

TTimeseriesInvestigatorSelectorform::~TTimeseriesInvestigatorSelectorform()
{
    // Members still exist while the destructor body runs, but the receiver must not keep the
    // pointer afterwards.
    if (InvestigatorSelectorGone()) InvestigatorSelectorGone()(this);
}

TTimeseriesInvestigatorSelectorform::TTimeseriesInvestigatorSelectorform()
{
    FReportTitle = QStringLiteral("Production, carpets");
    SetNeedCalculation(true);
}

bool TTimeseriesInvestigatorSelectorform::NeedCalculationUncond()
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    return !plants || !plants->AnyPowerTimeseriesPresent();
}

QString TTimeseriesInvestigatorSelectorform::Text(int32_t Column, int32_t Row) const
{
    if (Row < 0 || Row >= int32_t(Rows.size()) || Column < 0 || Column >= int32_t(Rows[size_t(Row)].size())) return {};
    return Rows[size_t(Row)][size_t(Column)];
}

void TTimeseriesInvestigatorSelectorform::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    Cells.clear();
    list.clear();
    SiteTexts.clear();
    SiteIds.clear();
    SiteBoxShown = false;
    if (TSitesDataCalc* sites = GetSitesDataCalc(); sites && sites->SiteCount() > 1) {
        TObjectStringList names;
        sites->SiteNames(names);
        // Entry 0 stands for all sites, so box entry n belongs to site index n - 1. SiteIds is
        // filled in step with SiteTexts to keep that offset valid for both.
        SiteTexts << QStringLiteral("Combined");
        SiteIds.push_back(0);
        for (int32_t i = 0; i < names.Count(); ++i) {
            SiteTexts << names.Strings[i];
            SiteIds.push_back(uint32_t(names.Objects[i]));
        }
        SiteBoxShown = true;
    }
    YearTexts.clear();
    // One entry per started 12-month span: a 30-month calculation gives offsets 0, 12 and 24, thus
    // three years, while exactly 24 months gives two.
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t y = 0; y < 1000 && IncMonth(ext->CalcStartTime(), 12 * y) < ext->CalcEndTime(); ++y)
            YearTexts << ext->StartTimeStr(y);
    SelSiteNdx = -1;
    SelYearNdx = 0;
    BuildProductionGrid();
    BuildDemandGrid();
    // Called last, so that the window receives lists and grids already built.
    if (InvestigatorSelectorWindow()) InvestigatorSelectorWindow()(*this);
}

void TTimeseriesInvestigatorSelectorform::SelectSite(int32_t BoxIndex)
{
    // Entry 0 gives -1 (all sites) and entry 3 gives site 2; a box index of -1 is clamped to all
    // sites as well.
    SelSiteNdx = std::max<int32_t>(-1, BoxIndex - 1);
    BuildProductionGrid();
    BuildDemandGrid();
}

void TTimeseriesInvestigatorSelectorform::SelectYear(int32_t BoxIndex)
{
    SelYearNdx = std::max<int32_t>(0, BoxIndex);
    BuildProductionGrid();
    BuildDemandGrid();
}

// Columns must be complete before the first row is made, because a row takes its width from
// Columns at that moment. Column 0 holds the row labels and has no carrier, so the loops over
// carriers start at 1.
void TTimeseriesInvestigatorSelectorform::BuildProductionGrid()
{
    Cells.clear();
    Rows.clear();
    Columns.clear();
    Columns.push_back({QStringLiteral("Priorities"), MakeValidSymbolName(QStringLiteral("Priorities")), QString(), 0, QString(), false});
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!fuels) return;
    const int32_t y = SelYearNdx;
    auto missing = [&](uint32_t Id, bool Production) -> TTimeValue* {
        if (!sites) return nullptr;
        if (SelSiteNdx < 0) return Production ? sites->GetTotalAMissingDemand(Id, y) : sites->GetTotalAMissingProduction(Id, y);
        TSitedata* site = sites->GetSiteData(SelSiteNdx);
        if (!site) return nullptr;
        return Production ? site->AInternalMissingProduction().GetValue(Id, y) : site->AInternalMissingConsumption().GetValue(Id, y);
    };
    // Consumption columns first, then production columns, each in fuel order.
    for (bool production : {false, true})
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            TFuels* fuel = fuels->GetData(f);
            if (!fuel) continue;
            const uint32_t id = fuel->UniqueID();
            // The unit test is not limited to the selected site, so a column can stay without unit
            // cells for that site. A carrier without units still gets a column if it has an
            // imbalance series in the selected year.
            const bool units = plants && (production ? plants->AnyFuelProducingUnitsWithID(id) : plants->AnyFuelConsumingUnitsWithID(id));
            if (!units && !missing(id, production)) continue;
            const QString name = fuel->GetDataName();
            TColumn c;
            c.Caption = production ? name + QStringLiteral(" (") + QStringLiteral("production") + QStringLiteral(")") : name;
            c.Name = MakeValidSymbolName(name) + (production ? QStringLiteral("_FuelProd") : QStringLiteral("_FuelCons"));
            c.FuelId = id;
            c.FuelName = name;
            c.Production = production;
            Columns.push_back(c);
        }
    auto ensureRow = [&](int32_t Row) {
        while (int32_t(Rows.size()) <= Row) Rows.emplace_back(Columns.size());
    };
    const uint32_t siteId = SelSiteNdx >= 0 && size_t(SelSiteNdx + 1) < SiteIds.size() ? SiteIds[size_t(SelSiteNdx + 1)] : 0;
    // The row of a unit is its index among the production units, as its series are kept.
    for (int32_t u = 0; plants && u < plants->ProductionUnitCount(); ++u) {
        TEnergyPlant* unit = plants->GetProdUnit(u);
        if (!unit) continue;
        if (SelSiteNdx >= 0 && unit->GetSiteID() != siteId) continue;
        // Skipped units leave blank rows so that later ones keep their index: if only unit 4
        // belongs to the site, rows 0 to 3 are empty. A unit without a power curve also gets its
        // row, but no label.
        ensureRow(u);
        const TOperState* state = unit->State0();
        if (!state || state->PowerCurve().Count() == 0) continue;
        const TPowerCurve& curve = state->PowerCurve().Items(0);
        Rows[size_t(u)][0] = unit->GetDataName();
        for (int32_t c = 1; c < int32_t(Columns.size()); ++c) {
            TColumn& col = Columns[size_t(c)];
            const bool can = col.Production ? curve.CanUseThisOutputType(col.FuelName) : curve.CanUseThisInputType(col.FuelName);
            if (!can) continue;
            Rows[size_t(u)][size_t(c)] = unit->GetDataName();
            // The series may be null here; ProductionCellRequest tests it before use.
            Cells[{c, u}] = {col.Production ? plants->AGetPowerOutputTimeSeries2(u, col.FuelName, y)
                                            : plants->AGetPowerInputTimeSeries2(u, col.FuelName, y),
                             unit};
            if (TFuels* fuel = fuels->GetDataUID(col.FuelId)) col.AltCaption = fuel->GraphPUStr();
        }
    }
    // The unbalanced energy: one row each for missing production and consumption.
    for (bool production : {true, false}) {
        // The row is added at the first series found, so a side without imbalance takes no row.
        // With rows 0 to 4 in use, it becomes row 5.
        int32_t row = -1;
        for (int32_t c = 1; c < int32_t(Columns.size()); ++c) {
            TColumn& col = Columns[size_t(c)];
            if (col.Production != production) continue;
            TTimeValue* series = missing(col.FuelId, production);
            if (!series) continue;
            if (row < 0) {
                row = int32_t(Rows.size());
                ensureRow(row);
                Rows[size_t(row)][0] = production ? QStringLiteral("Missing production") : QStringLiteral("Missing consumption");
            }
            Rows[size_t(row)][size_t(c)] = col.FuelName;
            // No unit stands behind an imbalance, so the request's Item is null for these cells.
            Cells[{c, row}] = {series, nullptr};
            if (TFuels* fuel = fuels->GetDataUID(col.FuelId)) col.AltCaption = fuel->UIReportPUStr();
        }
    }
}

void TTimeseriesInvestigatorSelectorform::BuildDemandGrid()
{
    DemandRows.clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    if (!fuels || !demands) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        TFuels* fuel = fuels->GetData(f);
        if (!fuel) continue;
        TTimeValue* series = demands->GetACalcDemandSiteTimeSeries(fuel->UniqueID(), SelYearNdx, SelSiteNdx);
        if (!series) continue;
        // The list is emptied in GetData, not here, so it still holds the series of earlier
        // selections: after a first build with 2 rows, the next build's rows get indices 2 and 3.
        // A row therefore stores its index instead of relying on its position.
        list.push_back(series);
        DemandRows.push_back({Format(QStringLiteral("%s %s"), {fuel->GetDataName(), QStringLiteral("demand")}),
                              fuel->UIReportPUStr(), int32_t(list.size()) - 1});
    }
}

bool TTimeseriesInvestigatorSelectorform::ProductionCellRequest(int32_t Column, int32_t Row, TInvestigateRequest& R) const
{
    if (Text(Column, Row).isEmpty()) return false;
    const auto it = Cells.find({Column, Row});
    if (it == Cells.end() || !it->second.Series) return false;
    // Resetting after the checks leaves the caller's request unchanged on failure and clears an
    // earlier pick on success.
    R = {};
    R.Item = it->second.Item;
    it->second.Series->ExtractArray(R.Values);
    R.Unit = Columns[size_t(Column)].AltCaption;
    // The row's own label (a unit's name, "Missing production", "Missing consumption").
    R.Title = Text(0, Row).isEmpty() ? Text(Column, Row) : Text(0, Row);
    R.SubTitle = Columns[size_t(Column)].Caption;
    R.Year = YearTexts.value(SelYearNdx);
    return true;
}

bool TTimeseriesInvestigatorSelectorform::DemandCellRequest(int32_t Row, TInvestigateRequest& R) const
{
    if (Row < 0 || Row >= int32_t(DemandRows.size())) return false;
    const TDemandRow& d = DemandRows[size_t(Row)];
    // A row without a readable index has no series.
    if (d.ListNdx < 0 || d.ListNdx >= int32_t(list.size()) || !list[size_t(d.ListNdx)]) return false;
    R = {};
    list[size_t(d.ListNdx)]->ExtractArray(R.Values);
    R.Unit = d.Unit;
    R.Title = d.Text;
    // The added 1 skips the entry for all sites. Without a site box the subtitle stays empty.
    R.SubTitle = SelSiteNdx >= 0 ? SiteTexts.value(SelSiteNdx + 1) : (SiteBoxShown ? SiteTexts.value(0) : QString());
    R.Year = YearTexts.value(SelYearNdx);
    return true;
}

}  // namespace kx
