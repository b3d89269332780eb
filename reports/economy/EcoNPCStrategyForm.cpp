/*
 * Prints what each production unit's heat or cooling costs in a chosen month, per price period or,
 * on the spot market, per balance price. GetData brings demands, power curves, markets and economy
 * data up to date before it starts printing. ReportRowPrint writes the strategy text and the
 * balance price tables straight to the canvas, but gathers the unit tables in a list printed at
 * the end. Recalculate must run before each table, because the table code reads the balance prices
 * and costs it leaves in the units and the formulas it leaves in FFormulas.
 */
#include "reports/economy/EcoNPCStrategyForm.h"

#include "document/KVMain.h"
#include "foundation/KXAppContext.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "reports/assumptions/OperationStrategyText.h"
#include "reports/engine/ReportSetupValues.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsServices.h"

#include <algorithm>

namespace kx {

namespace {

const QString kNTab = QStringLiteral("\t");

std::unique_ptr<TStrFormatItem> NpcFmt(bool Bold, int32_t Font, TTabsType Tabs)
{
    return std::make_unique<TStrFormatItem>(Bold, Font, 0, btNone, Tabs);
}

QString NpcPrice(double V) { return FloatToStrF(V, ffNumber, 8, 2); }

QString NpcCurrency()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetCurrency() : QString();
}

// The pointer to member lets callers pick which energy unit text they want; without settings it is
// empty and the labels print without a unit.
QString NpcEu(QString TSettings::*Member)
{
    const TSettings* s = Settings();
    return s ? s->*Member : QString();
}

// Gives the text before the first slash, "Peak" for "Peak/Day", or the whole text when there is no
// slash.
QString FirstWord(const QString& S) { return S.section(QLatin1Char('/'), 0, 0); }

bool NpcIsCoolingUnit(const TEnergyPlant& U) { return U.PUType() == puAbsorpCool || U.PUType() == puElectricalCool; }

// Decides whether the report has a second variant, the one for covering own electricity demand.
bool NpcHasElDemand()
{
    const TDemandCalc* d = GetDemandCalc();
    return d && d->GetDemandCount(DemandTypeFuelID(dtElectricity)) >= 1;
}

// The market a unit is priced on: the dummy market without wholesale markets, the
// first when the unit's market is not (or no longer) among them.
TPriorityPeriods* NpcUnitMarket(const TEnergyPlant& U, int32_t& Ndx)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // Set before any exit, so the caller has index 0 for the dummy market and for the fallback to
    // the first market as well.
    Ndx = 0;
    if (!markets) return nullptr;
    const int32_t n = markets->GetMarketCount(mmtWholesale);
    if (n == 0) return &markets->DummyMarketData();
    for (int32_t i = 0; i < n; ++i)
        if (TPriorityPeriods* m = markets->GetData(mmtWholesale, i); m && m->UniqueID() == U.ElectricityMarketID()) {
            Ndx = i;
            return m;
        }
    return markets->GetData(mmtWholesale, 0);
}

TPriorityPeriods* NpcMarketAt(int32_t Ndx)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return nullptr;
    // Without wholesale markets any index gives the dummy market. CalculateBalancePrices relies on
    // this, as it counts at least one market.
    if (markets->GetMarketCount(mmtWholesale) == 0) return &markets->DummyMarketData();
    return markets->GetData(mmtWholesale, Ndx);
}

bool NpcMarketModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
}

// The value each external-condition series gives the cost formulas: the report month's
// mean, or with the market module the mean of the report year's data.
void NpcSetSeriesValues(int32_t MonthNdx, int32_t YearNdx, bool WithoutOperImpactOnly)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const bool market = NpcMarketModule();
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        // With WithoutOperImpactOnly set, series that have an operation impact keep the value they
        // already hold, for instance from the full pass at the start of ReportRowPrint.
        if (!w || (WithoutOperImpactOnly && w->HasOperImpact)) continue;
        if (market) {
            const TTimeValue* tv = ext->GetACalcWeatherData(YearNdx, i);
            // A series without data for the year is set to 0, so a value from an earlier
            // evaluation cannot stay behind.
            w->SetEvalValue(tv ? tv->MeanValue(ext->CalcStartTime(), ext->CalcEndTime()) : 0.0);
        } else {
            w->SetEvalValue(w->MTSMean().GetItem(MonthNdx));
        }
    }
}

// The net-production-cost payments of unit U (production unit UnitNdx) at the
// electricity price Price, one value per payment, evaluated exactly as the price lines
// of the balance prices are: the amounts read the unit's full-load point, the prices
// keep their payments (a spot-priced payment then takes Price).
std::vector<double> NpcUnitCosts(TEnergyPlant& U, int32_t UnitNdx, TNPCFormulaSet& F, int32_t Month, double Price,
                                 bool OwnDemand)
{
    std::vector<double> costs(F.Prices.size(), 0.0);
    // Units with a fixed priority, or an empty formula set, get zeros, one per price formula, so
    // callers can sum the result without a check.
    if (U.AutoPrioType() != aptCalc || F.Amounts.empty()) return costs;
    TPowerCurve* point = U.State0() && U.State0()->PowerCurve().Count() > 0 ? &U.State0()->PowerCurve().Items(0) : nullptr;
    // All units share the expressions in F, so each call must set unit, load point and price
    // again; otherwise the amounts would be those of the unit evaluated before. The expressions
    // stay set to U afterwards.
    for (TKXArtExpression* a : F.Amounts) {
        a->SetecoPrivateWire(OwnDemand);
        a->SetDataObj(point);
        const int32_t ndx = ProductionUnitIndex(U.UniqueID());
        // The unit's index is looked up by its unique ID; the caller's UnitNdx stands in when the
        // lookup gives a negative one.
        a->SetNPCProdUnitNdx(ndx >= 0 ? ndx : UnitNdx);
        a->SetProdUnitID(U.UniqueID());
        a->SetNPCElecPeriodNdx(-1);
        a->SetNPOSpotPrice(Price);
    }
    for (TKXArtExpression* p : F.Prices) {
        p->SetecoPrivateWire(OwnDemand);
        p->SetNPOSpotPrice(Price);
    }
    const TEcoCalcType type = U.PUType() == puAbsorpCool || U.PUType() == puElectricalCool ? ectNPOCool : ectNPO;
    // The evaluation is a service that may not be installed; the costs then stay zero.
    if (const auto& calc = UnitsServices().CalcNPCPayments) calc(F.Prices, F.Amounts, Month, 0, type, costs, F.EvalTime);
    return costs;
}

QString VariantCaption(int32_t V)
{
    return V == 0 ? QStringLiteral("when exporting electricity") : QStringLiteral("when covering own electricity demand");
}

}  // namespace

QString NPCReportMonthText(int32_t MonthNdx)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // The index counts months from the calculation start: with a start of July 1, 2024, index 3
    // gives "October 2024". Without external conditions the text is empty.
    return ext ? FormatDateTime(QStringLiteral("mmmm yyyy"), IncMonth(ext->CalcStartTime(), MonthNdx)) : QString();
}

TEcoNPCStrategyForm::TEcoNPCStrategyForm() = default;

bool TEcoNPCStrategyForm::NeedCalculationUncond()
{
    // The base method still runs, but its result is dropped: this report declines the calculation
    // beforehand, and GetData makes the updates it needs itself.
    TKVBaseReportEcoForm::NeedCalculationUncond();
    SetNeedCalculation(false);
    return false;
}

QString TEcoNPCStrategyForm::PairLabel(const QString& Name, const QString& OtherUnit, const QString& OwnUnit)
{
    // One known unit name is enough to use the unit names. Otherwise the pair name is split at its
    // first slash: "Boiler/CHP" becomes "Boiler = CHP", and "A/B/C" becomes "A = B/C".
    if (!OtherUnit.isEmpty() || !OwnUnit.isEmpty()) return OtherUnit + QStringLiteral(" = ") + OwnUnit;
    return FirstWord(Name) + QStringLiteral(" = ") + Name.section(QLatin1Char('/'), 1);
}

void TEcoNPCStrategyForm::GetData(bool FromNode, bool DoPrintNow)
{
    TReportSetupValues& setup = ReportSetupValues();
    // In this mode the month left in the shared setup values is not used; the report is made for
    // the first month.
    if (KXAppContext().XMLModCMD()) setup.NPCMonthNdx = 0;
    TExtCondCalc* ext = GetExtCondCalc();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    setup.NPCMonthText = NPCReportMonthText(setup.NPCMonthNdx);
    // Amounts are printed unscaled; the economy reports' own choice comes back after.
    TEcoReportState& st = EcoReportState();
    // Both values live in the state shared with the other economy reports, so they are kept here
    // and put back after printing.
    const int32_t design = st.PrintDesign;
    const double factor = st.ValueFactor;
    st.PrintDesign = 0;
    st.ValueFactor = 1.0;
    if (ext) ext->TSValueMonthly = false;
    const TDateTime start = ext ? ext->CalcStartTime() : 0.0;
    // When heat demand is part of the power curves, a full year of demand from the calculation
    // start is brought up to date before the curves are worked out below.
    if (units && units->HDInPowerCurves())
        if (TDemandCalc* demands = GetDemandCalc()) demands->UpdateInternalData(start, IncMonth(start, 12));
    // Only needed while the economy has no net production cost results yet; the arrays are set up
    // for 12 months before the cache and the data are updated.
    if (eco && eco->NPCCount() == 0) {
        eco->InitializeResultArrays(12);
        eco->ClearAndUpdateCalcCache();
        eco->UpdateInternalData(0, 0);
    }
    // dt is the first moment of the report month. With a start of January 1 and index 3 it is
    // April 1, and the markets below are updated from April 1 to May 1.
    dt = IncMonth(start, setup.NPCMonthNdx);
    // Each unit's maximum values at dt come first, since the update of all power curves follows on
    // them, and the markets and the economy after that.
    for (int32_t p = 0; units && p < units->ProductionUnitCount(); ++p)
        if (TEnergyPlant* u = units->GetProdUnit(p)) u->PowerCurveMaxValuesEX(dt, 0);
    if (units) units->UpdatePowerUnitsInAllPowercurves(nullptr, false);
    if (markets) markets->UpdateInternalData(dt, IncMonth(dt, 1));
    if (eco) eco->UpdateInternalData(0, 0);
    // The printed report opens in the preview, not in the economy's table window.
    TKVBaseReportEcoForm::GetData(false, false);
    (void)FromNode;
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(QStringLiteral("Operation strategy calculation") + QStringLiteral(" (") +
                                    setup.NPCMonthText + QLatin1Char(')'),
                                alt ? alt->GetName() : QString());
    // The count starts at 1, so it holds without any market; otherwise the wholesale market with
    // the most periods decides the page width needed.
    fMaxPeriodCount = 1;
    for (int32_t m = 0; markets && m < markets->GetMarketCount(mmtWholesale); ++m)
        if (const TPriorityPeriods* p = markets->GetData(mmtWholesale, m))
            fMaxPeriodCount = std::max(fMaxPeriodCount, p->PeriodNamesCount());
    // Seven periods or more start in landscape. ReportRowPrint turns the page from six on, after
    // the strategy text, so with exactly six the report starts upright and turns later.
    FStartOrientation = fMaxPeriodCount >= 7 ? poLandScape : poPortrait;
    try {
        // Printing may throw, so the print design and value factor are put back on both ways out,
        // and the exception goes on to the caller.
        if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
    } catch (...) {
        st.PrintDesign = design;
        st.ValueFactor = factor;
        throw;
    }
    st.PrintDesign = design;
    st.ValueFactor = factor;
    if (ext) ext->TSValueMonthly = false;
    if (eco) eco->SetecoCalcStartIncluded(false);
}

// Works through each market without, with and again without start costs, then evaluates every
// unit's payments at its balance prices. FFormulas must already be built for the same variant,
// which Recalculate sees to.
void TEcoNPCStrategyForm::CalculateBalancePrices(bool ACoveringOwnDemand)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // At least one market is counted, so the dummy market gets its turn when there are no
    // wholesale markets.
    fmarketCount = std::max(1, markets ? markets->GetMarketCount(mmtWholesale) : 0);
    const size_t n = size_t(fmarketCount);
    BalNamesExStartCost.assign(n, {});
    BalNamesInclStartCost.assign(n, {});
    BalPriceExStartCost.assign(n, {});
    BalPriceInclStartCost.assign(n, {});
    BalLabelsExStartCost.assign(n, {});
    if (!units) return;
    units->UpdatePowerUnitsInAllPowercurves(nullptr, false);
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    const int32_t month = ReportSetupValues().NPCMonthNdx;
    // The start cost choice is a flag in the economy data, so it must be set before the two
    // calculations, which cover heat and cooling separately.
    auto compute = [&](int32_t i, bool StartIncluded) {
        if (eco) eco->SetecoCalcStartIncluded(StartIncluded);
        units->CalculateBalancePrices(month, i, ACoveringOwnDemand);
        units->CalculateBalancePricesCooling(month, i, ACoveringOwnDemand);
    };
    for (int32_t i = 0; i < fmarketCount; ++i) {
        const TPriorityPeriods* market = NpcMarketAt(i);
        const uint32_t marketId = market ? market->UniqueID() : 0;
        compute(i, false);
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlant* p = units->GetProdUnit(u);
            if (!p || p->CoolProduction()) continue;
            // A unit without a market ID is listed under every market; one with ID 7 is listed
            // only under the market whose ID is 7.
            if (p->ElectricityMarketID() != 0 && p->ElectricityMarketID() != marketId) continue;
            for (const TBalPriceIntervalRec& r : p->BalPriceAr) {
                BalNamesExStartCost[size_t(i)] << r.Name;
                BalPriceExStartCost[size_t(i)] << NpcPrice(r.Value);
                BalLabelsExStartCost[size_t(i)] << PairLabel(r.Name, r.OtherUnit, r.OwnUnit);
            }
        }
        compute(i, true);
        // The included lists follow the excluded order; a pair without a balance price
        // once start costs count is missing there.
        for (const QString& name : BalNamesExStartCost[size_t(i)])
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const TEnergyPlant* p = units->GetProdUnit(u);
                if (!p || p->CoolProduction()) continue;
                for (const TBalPriceIntervalRec& r : p->BalPriceAr)
                    if (r.Name == name) {
                        BalNamesInclStartCost[size_t(i)] << r.Name;
                        BalPriceInclStartCost[size_t(i)] << NpcPrice(r.Value);
                    }
            }
        // Each pass replaces the units' balance prices. This last one brings back those without
        // start costs, which the cost arrays below, UnitPage and CostTable read from BalPriceAr.
        compute(i, false);
    }
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        TEnergyPlant* p = units->GetProdUnit(u);
        if (!p) continue;
        int32_t ndx = 0;
        const TPriorityPeriods* m = NpcUnitMarket(*p, ndx);
        // Units on the spot market, or without any market, get the series values set again before
        // their payments are evaluated.
        if (!m || m->MarketType() == mtSpotMarketAuto) NpcSetSeriesValues(month, FYearNdx, true);
        p->PUNPCArray.clear();
        auto one = [&](double Price) {
            p->PUNPCArray.push_back(NpcUnitCosts(*p, u, FFormulas, month, Price, ACoveringOwnDemand));
        };
        // One cost vector is stored per balance price, so PUNPCArray[k] belongs to BalPriceAr[k].
        // A unit without balance prices gets a single vector at a price of 100, which matches the
        // one column CostTable then makes and the 100 it falls back to.
        if (p->BalPriceAr.empty())
            one(100.0);
        else
            for (const TBalPriceIntervalRec& r : p->BalPriceAr) one(r.Value);
    }
    // The flag stays in the shared economy data, so it is left off for whatever is calculated
    // next.
    if (eco) eco->SetecoCalcStartIncluded(false);
}

void TEcoNPCStrategyForm::PrintBalancePriceTabel(TReportCanvas& C)
{
    TReportClipBoardData* clip = ClipBoardData();
    // Each cell goes to the canvas and the clipboard data together, and endLine closes the line in
    // both, which keeps the two tables in step.
    auto cell = [&](const QString& S) {
        C.Print(kNTab + S);
        if (clip) clip->AddCell(S);
    };
    auto endLine = [&] {
        C.NewLine();
        if (clip) clip->CommitLine();
    };
    for (int32_t i = 0; i < fmarketCount; ++i) {
        const TPriorityPeriods* market = NpcMarketAt(i);
        // Fixed-period markets have no balance prices to list, so only spot markets get a table.
        if (!market || market->MarketType() != mtSpotMarketAuto) continue;
        if (size_t(i) >= BalNamesInclStartCost.size() || BalNamesInclStartCost[size_t(i)].isEmpty()) {
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjLeft, 60);
            C.SetTab(kTabAfterPrevious, pjLeft, 80);
            cell(QString());
            cell(QStringLiteral("No Balance price found"));
            if (clip) clip->CommitLine();
            continue;
        }
        C.ClearTabs();
        // Three columns: the pair of units, then the price without and with start costs. The first
        // heading line has no bottom edge and the second no top edge, so the two print as one box;
        // the price rows are boxed on all sides.
        auto tabs = [&](uint8_t Box) {
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjLeft, 60, 2, Box);
            C.SetTab(kTabAfterPrevious, pjRight, 40, 2, Box);
            C.SetTab(kTabAfterPrevious, pjRight, 40, 2, Box);
        };
        C.SetPen(Qt::black);
        C.RestoreFont(3);
        C.SetBold(true);
        C.NewLine();
        if (clip) clip->AddLine(QString());
        tabs(BOXLINELEFT | BOXLINERIGHT | BOXLINETOP);
        cell(QString());
        cell(QStringLiteral("Start Cost excluded"));
        cell(QStringLiteral("Start Cost included"));
        endLine();
        tabs(BOXLINELEFT | BOXLINERIGHT | BOXLINEBOTTOM);
        const QString unit = NpcCurrency() + Format(QStringLiteral("/%s-elec"), {NpcEu(&TSettings::euElectricityStr)});
        cell(QStringLiteral("Energy units"));
        cell(unit);
        cell(unit);
        endLine();
        C.SetBold(false);
        tabs(BOXLINEALL);
        const QStringList& incl = BalNamesInclStartCost[size_t(i)];
        for (qsizetype k = 0; k < incl.size(); ++k) {
            // Index by index, as the lists were built; the label is the excluded pair's.
            const QString label = BalLabelsExStartCost[size_t(i)].value(k);
            cell(label);
            cell(BalPriceExStartCost[size_t(i)].value(k));
            cell(BalPriceInclStartCost[size_t(i)].value(k));
            endLine();
            NewReportPageIfNeeded(C, 2);
        }
        C.NewLine();
    }
}

// Brings everything the tables read to one variant, where 1 means covering own demand. Cooling
// priorities are calculated before the heat ones, and the formulas are built before the balance
// prices because the cost arrays are evaluated with them.
void TEcoNPCStrategyForm::Recalculate(int32_t Variant)
{
    const int32_t month = ReportSetupValues().NPCMonthNdx;
    CalcPriorities(month, true, ectNPOCool, true, Variant == 1);
    CalcPriorities(month, true, ectNPO, true, Variant == 1);
    FFormulas.Build(ectNPO, Variant == 1);
    CalculateBalancePrices(Variant == 1);
}

void TEcoNPCStrategyForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = NPC;
    st.TextColumnCount = 1;
    st.ClipBoard = ClipBoardData();
    TProjectIDCalc* pidCalc = GetProjectIDCalc();
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // With the MILP solver and units that do not allow automatic calculation, the report consists
    // of this notice alone.
    if (pid && pid->UseMilpSolver() && units && !units->IsAutoCalcPossible()) {
        PrintNumberedHeading(C, QStringLiteral("When using the MILP solver calculation method this report is not available"),
                             3, 0, 0);
        return;
    }
    TExtCondCalc* ext = GetExtCondCalc();
    const bool monthly = ext ? ext->TSValueMonthly : false;
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    const int32_t month = ReportSetupValues().NPCMonthNdx;
    // Runs after a normal end and after an exception. It returns the monthly flag to its earlier
    // value, turns start costs off, and empties the lists and formulas so the next print starts
    // without old results.
    auto restore = [&] {
        if (ext) ext->TSValueMonthly = monthly;
        if (eco) eco->SetecoCalcStartIncluded(false);
        BalNamesExStartCost.clear();
        BalNamesInclStartCost.clear();
        BalPriceExStartCost.clear();
        BalPriceInclStartCost.clear();
        BalLabelsExStartCost.clear();
        FFormulas = TNPCFormulaSet{};
        st.ClipBoard = nullptr;
    };
    try {
        st.FirstYear = st.LastYear = 0;
        NpcSetSeriesValues(month, FYearNdx, false);
        if (ext) {
            // The update runs with monthly values only when the market module is not selected, in
            // line with the means NpcSetSeriesValues takes. From then on the flag is on until
            // restore.
            ext->TSValueMonthly = !NpcMarketModule();
            ext->UpdateInternalData(0, 0);
            ext->TSValueMonthly = true;
        }
        st.Depth = 0;
        C.SetPen(Qt::black);

        PrintOperationStrategy(C, NPC, ClipBoardData(), 0, 0);
        const TReportOrientation turned =
            fMaxPeriodCount >= 6 ? TReportOrientation::Landscape : TReportOrientation::Portrait;
        C.SetOrientation(turned);
        const bool hasElDemand = NpcHasElDemand();
        // Variant 0 is exporting electricity and variant 1 covering own demand; without
        // electricity demand there is only the first.
        const int32_t variants = hasElDemand ? 2 : 1;
        if (markets && markets->IsMarketTypeFound(mtSpotMarketAuto)) {
            PrintNumberedHeading(C, QStringLiteral("Balance prices"), 3, 0, 0);
            PrintNumberedHeading(C, QStringLiteral("Electricity balance prices for equal net heat production cost"), 0, 0,
                                 0);
            for (int32_t v = 0; v < variants; ++v) {
                // The table prints the lists this call fills, so it must run again for each
                // variant.
                Recalculate(v);
                if (hasElDemand) PrintNumberedHeading(C, VariantCaption(v), 0, 0, 0);
                PrintBalancePriceTabel(C);
            }
            C.NewLine();
            if (ClipBoardData()) ClipBoardData()->AddLine(QString());
        }
        if (eco) eco->SetecoCalcStartIncluded(false);

        TEcoReportList list;
        for (int32_t p = 0; units && p < units->ProductionUnitCount(); ++p) {
            TEnergyPlant* u = units->GetProdUnit(p);
            if (!u) continue;
            list.Add(QStringLiteral("\r"));
            for (int32_t v = 0; v < variants; ++v) {
                // Own electricity demand makes no difference to a unit that produces no
                // electricity, so it gets one page instead of two.
                if (v == 1 && !u->Elproduction()) continue;
                // Needed for each unit as well as each variant: after unit 0 the shared results
                // stand at variant 1, and unit 1 would otherwise begin with those.
                Recalculate(v);
                // The pointer leads to a local list, so it is set only for the length of the call;
                // UnitPage and CostTable add their lines through it.
                FPendingList = &list;
                UnitPage(C, p, v, hasElDemand);
                FPendingList = nullptr;
            }
        }
        // Headings and tables above went to the canvas at once, so the gathered unit pages follow
        // them here, and the same list then goes to the clipboard data.
        PrintReportLines(list, C);
        if (ClipBoardData()) AddReportLinesToClipBoard(list, rDummy, *ClipBoardData());
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TEcoNPCStrategyForm::UnitPage(TReportCanvas&, int32_t UnitNdx, int32_t Variant, bool HasElDemand)
{
    // The caller must have set FPendingList; the canvas is not used, as all lines go into the
    // list.
    TEcoReportList& list = *FPendingList;
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TEnergyPlant* u = units ? units->GetProdUnit(UnitNdx) : nullptr;
    if (!u) return;
    int32_t marketNdx = 0;
    TPriorityPeriods* market = NpcUnitMarket(*u, marketNdx);
    const bool spot = market && market->MarketType() == mtSpotMarketAuto;
    const bool cooling = NpcIsCoolingUnit(*u);
    const QString currency = NpcCurrency();
    // The numbers given here, from 1 on, are those of the "Balance-price" columns in CostTable, so
    // the reader can look up the pair and the spot price behind a column.
    if (spot)
        for (size_t k = 0; k < u->BalPriceAr.size(); ++k) {
            const TBalPriceIntervalRec& r = u->BalPriceAr[k];
            // Cooling units keep the pair's name as it is; the others show it as an equation of
            // two units.
            const QString pair = cooling ? r.Name : PairLabel(r.Name, r.OtherUnit, r.OwnUnit);
            list.AddObject(kNTab + Format(QStringLiteral("%d"), {int32_t(k + 1)}) + QStringLiteral(". ") +
                               QStringLiteral("Balance price") + QStringLiteral(": ") + pair +
                               Format(QStringLiteral("\t\t\t\t\t\t\t(") + QStringLiteral("Elec. spot price") +
                                          QStringLiteral(":  %.2n "),
                                      {r.Value}) +
                               QLatin1Char(' ') + currency +
                               Format(QStringLiteral("/%s-elec"), {NpcEu(&TSettings::euElectricityStr)}) +
                               QLatin1Char(')'),
                           NpcFmt(true, 3, ttNoformat));
        }
    list.Add(QString());
    const QString per = cooling ? Format(QStringLiteral("/%s-Cooling"), {NpcEu(&TSettings::euCoolingStr)})
                                : Format(QStringLiteral("/%s-heat"), {NpcEu(&TSettings::euHeatStr)});
    list.AddObject(kNTab + QStringLiteral("\t[") + QStringLiteral("All amounts in ") + QLatin1Char(' ') + currency + per +
                       QLatin1Char(']') + kNTab,
                   NpcFmt(true, 3, ttNoformat));
    list.Add(QString());
    list.AddObject(kNTab + u->GetDataName(), NpcFmt(true, 4, ttNoformat));
    list.Add(QString());
    if (u->Elproduction() && HasElDemand) list.AddObject(kNTab + VariantCaption(Variant), NpcFmt(true, 3, ttNoformat));
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (markets && markets->MoreMarkets()) {
        const QString name = markets->UidToDataName(u->ElectricityMarketID());
        if (!name.isEmpty()) list.AddObject(QStringLiteral("\t(") + name + QLatin1Char(')'), NpcFmt(true, 3, ttNoformat));
    }
    // Only a calculated priority has costs to show; a fixed one gets a line that says so in place
    // of the table.
    switch (u->AutoPrioType()) {
    case aptHigh:
        list.AddObject(kNTab + QStringLiteral("Not calculated, Priority set to High "), NpcFmt(true, 3, ttNoformat));
        break;
    case aptLow:
        list.AddObject(kNTab + QStringLiteral("Not calculated, Priority set to Low "), NpcFmt(true, 3, ttNoformat));
        break;
    case aptCalc:
        // Set before the table is built, so that the shared market data points to this unit's
        // market while the rows are added.
        if (markets) markets->NPOMarketNdx = marketNdx;
        if (market) CostTable(UnitNdx, *market, spot);
        break;
    }
    list.AddObject(kNTab + QStringLiteral("* Average price"), NpcFmt(true, 3, ttNoformat));
}

void TEcoNPCStrategyForm::CostTable(int32_t UnitNdx, const TPriorityPeriods& M, bool Spot)
{
    TEcoReportList& list = *FPendingList;
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TEnergyPlant* u = units->GetProdUnit(UnitNdx);
    // Spot markets have a column per balance price, others one per price period. At least one
    // column is kept, so e[0] and the arrays below can be used without a check.
    const size_t cols = Spot ? std::max<size_t>(1, u->BalPriceAr.size()) : std::max<size_t>(1, M.PeriodNames().size());
    QString h1 = QStringLiteral("\t\t\t\t\t"), h2 = QStringLiteral("\t\t\t\t\t");
    for (size_t j = 0; j < cols; ++j) {
        if (Spot) {
            h1 += Format(QStringLiteral("\t%d. "), {int32_t(j + 1)}) + QStringLiteral("Balance-");
            h2 += kNTab + QStringLiteral("price");
        } else {
            const QString name = M.PeriodNames().value(qsizetype(j));
            const QString first = FirstWord(name);
            // A period name is split over two heading lines, with the slash kept on the first:
            // "Peak/Day" gives "Peak/" above "Day". A name without a slash fills the first line
            // and leaves the second empty.
            h1 += kNTab + first + (name.size() > first.size() ? name.mid(first.size(), 1) : QString());
            h2 += kNTab + name.section(QLatin1Char('/'), 1, 1);
        }
    }
    list.AddObject(h1, NpcFmt(true, 3, ttRepDef));
    list.AddObject(h2, NpcFmt(true, 3, ttRepDef));
    std::vector<double> values(cols, 0.0), total(cols, 0.0), section(cols, 0.0), cost(cols, 0.0);
    // Cost := Cost + Total, Total := 0.
    auto addTotal = [&] { AddScaledArrayAndClear(cost, 1, cost, total); };
    // NpcUnitCosts left the shared amounts set to the last unit it evaluated, so they are pointed
    // back at this one before the rows are made.
    for (TKXArtExpression* a : FFormulas.Amounts) a->SetNPCProdUnitNdx(UnitNdx);
    EcoReportState().NpcUnitIndex = UnitNdx;
    AddRevenueRows(values, FYearNdx, QStringLiteral("Revenues"), list);
    AddValueRow(list, QStringLiteral("Revenues"), false, 1, total, section, values);
    // Moves the section's total into cost and clears it for the next section. If the total stands
    // at -40 after the revenues and at 65 after the expenditures, cost ends at 25.
    addTotal();
    AddOperationExpenditureRows(values, FYearNdx, QStringLiteral("Operating Expenditures"), list);
    AddValueRow(list, QStringLiteral("Operating Expenditures"), false, 1, total, section, values);
    addTotal();
    const QString title = u->PUType() == puAbsorpCool      ? QStringLiteral("Prod. Costs, heatdeliv. excluded")
                          : u->PUType() == puElectricalCool ? QStringLiteral("Cooling Production Costs")
                                                            : QStringLiteral("Heat Production Costs");
    // The row gets a copy, because cost is still needed unchanged for the heat delivery and start
    // cost parts below.
    std::vector<double> shown = cost;
    AddValueRow(list, title, true, 1, shown, values, values);

    if (u->PUType() == puAbsorpCool) {
        list.Add(QString());
        list.AddObject(kNTab + QStringLiteral("Cooling Production Costs heat delivery INCLUDED"),
                       NpcFmt(true, 3, ttNoformat));
        const int32_t month = ReportSetupValues().NPCMonthNdx;
        // An absorption chiller uses heat, so its full cost depends on the unit that delivers it;
        // there is one row for each heat producer.
        for (int32_t j = 0; j < units->ProductionUnitCount(); ++j) {
            TEnergyPlant* h = units->GetProdUnit(j);
            if (!h || !h->Heatproduction()) continue;
            QString row = QStringLiteral("\t\t") + h->GetDataName() + QStringLiteral("\t\t\t");
            for (size_t c = 0; c < cols; ++c) {
                double heat = 0;
                if (Spot) {
                    // On the spot market the heat unit's payments are evaluated at this chiller's
                    // balance price for the column, or at 100 when it has none; otherwise the heat
                    // unit's priority for the period is its cost.
                    const double price = c < u->BalPriceAr.size() ? u->BalPriceAr[c].Value : 100.0;
                    for (double a : NpcUnitCosts(*h, j, FFormulas, month, price, false)) heat += a;
                } else {
                    heat = units->Priority(j, int32_t(c));
                }
                // One unit of heat is counted per unit of cooling: heat at 20 and a chiller cost
                // of 5 give 25.
                row += kNTab + FormatFloat(QStringLiteral(".##"), heat * 1.0 + cost[c]);
            }
            list.AddObject(row, NpcFmt(false, 3, ttRepDef));
        }
        list.Add(QString());
        // The comparison needs both kinds of chiller, as the electrical one sets the limit that
        // the absorption chiller's heat has to stay under.
        if (units->IsProductionUnitTypeFoundAuto(puElectricalCool) && units->IsProductionUnitTypeFoundAuto(puAbsorpCool)) {
            list.AddObject(kNTab + QStringLiteral("Max allowed cost of consumed heat"), NpcFmt(true, 3, ttNoformat));
            // Starts very high so that a chiller's cost replaces it; each column ends with the
            // lowest cost among the electrical chillers.
            std::vector<double> e(cols, 2147483647.0);
            QString label;
            for (int32_t j = 0; j < units->ProductionUnitCount(); ++j) {
                TEnergyPlant* x = units->GetProdUnit(j);
                if (!x || x->PUType() != puElectricalCool) continue;
                // Spot: the last chiller names the row; periods: the cheapest in the first.
                if (Spot) label = x->GetDataName();
                for (size_t c = 0; c < cols; ++c) {
                    double v = 0;
                    if (Spot) {
                        // These costs were stored by CalculateBalancePrices, one vector of
                        // payments per balance price, and are summed to one figure per column.
                        if (c < x->PUNPCArray.size())
                            for (double a : x->PUNPCArray[c]) v += a;
                    } else {
                        v = x->State0() ? x->State0()->PrioritiesNew().GetItem(int32_t(c)) : 0.0;
                        if (c == 0 && v < e[0]) label = x->GetDataName();
                    }
                    e[c] = std::min(e[c], v);
                }
            }
            auto row = [&](const QString& Label, const std::vector<double>& V) {
                QString r = QStringLiteral("\t\t") + Label + QStringLiteral("\t\t\t");
                for (double x : V) r += kNTab + FloatToStrF(x, ffNumber, 8, 2);
                list.AddObject(r, NpcFmt(false, 3, ttRepDef));
            };
            row(Format(QStringLiteral("Cool. Prod. Cost, %s"), {label}), e);
            row(QStringLiteral("Prod. Costs, heatdeliv. excluded"), cost);
            list.Add(QString());
            std::vector<double> hMax(cols), one(cols, 1.0);
            // What is left for heat before the electrical chiller becomes the cheaper one: with 30
            // for it and 5 for the absorption chiller without heat, heat may cost up to 25.
            for (size_t c = 0; c < cols; ++c) hMax[c] = e[c] - cost[c];
            row(QStringLiteral("Max Prod. Cost for Heat"), hMax);
            // With a consumption of 1 MWh heat per MWh cooling, the limit per MWh of heat in the
            // next row equals the limit per MWh of cooling above.
            row(QStringLiteral("Heat Consump. [MWh/MWh-cool]"), one);
            row(QStringLiteral("Max. Heat cost per MWh-heat"), hMax);
        }
    }

    TEconomyDataCalc* eco = GetEconomyDataCalc();
    const double s0 =
        eco ? eco->CalcStartCosts(ReportSetupValues().NPCMonthNdx, u->UniqueID(), FFormulas.Prices, FFormulas.Amounts)
            : 0.0;
    // The sign is turned and the start cost spread over the minimum operating time: -600 with a
    // minimum time of 6 adds 100 to each column. With a minimum time of 0 the whole amount is
    // added, which also avoids dividing by zero.
    const double s = u->MinimumOperatingTime() != 0 ? -s0 / u->MinimumOperatingTime() : -s0;
    // Without start costs the total would only repeat the one above, so this part is left out.
    if (s != 0) {
        list.Add(QString());
        list.AddObject(kNTab + QStringLiteral("Start Cost included"), NpcFmt(true, 3, ttRepDef));
        QString r = QStringLiteral("\t\t") + QStringLiteral("Start costs") + QStringLiteral(", ") + u->GetDataName() +
                    QStringLiteral("\t\t\t");
        for (size_t c = 0; c < cols; ++c) r += kNTab + FloatToStrF(s, ffNumber, 8, 2);
        list.AddObject(r, NpcFmt(false, 3, ttRepDef));
        // The start cost is the same in every column, so it raises all the costs by one amount;
        // the total row is then shown a second time under the same title.
        for (double& c : cost) c += s;
        std::vector<double> shown2 = cost;
        AddValueRow(list, title, true, 1, shown2, values, values);
    }
}

}  // namespace kx
