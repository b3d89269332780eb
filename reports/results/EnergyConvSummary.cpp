/*
 * Prints the yearly energy figures of the whole plant side by side, one column for each year of
 * the calculation, and fills the copy-as-data table with the same rows. Printing and table filling
 * both end in Run, which gets a canvas in the first case and null in the second. Run works through
 * fixed sections, from demands to resources and footnotes, and describes each row by a label and a
 * function from year index to value. The nested writer sends the row to both targets, so a section
 * must close the printed line and the table line together to keep them in step. Run also sets the
 * report kind and the number of text columns in the shared economy report state.
 */
#include "reports/results/EnergyConvSummary.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "results/FuelImbalance.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/SiteData.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QLocale>

#include <cmath>
#include <functional>
#include <vector>

namespace kx {

namespace {

const QString kSumTab = QStringLiteral("\t");
const QString kSumF0 = QStringLiteral("%.0n");
const QString kSumF1 = QStringLiteral("%.1n");
const QString kSumF2 = QStringLiteral("%.2n");
const QString kSumF3 = QStringLiteral("%.3n");

QString SummaryBracket(const QString& AUnit) { return TKVBaseReportForm::AddSquareBracket(AUnit); }

// " [unit]" of the settings' CO2 mass unit (it begins with a blank).
QString SummaryCo2Unit()
{
    // The closing bracket is passed in to complete the text; without settings an empty pair of
    // brackets stands in for the unit.
    const TSettings* s = Settings();
    return s ? s->GetCo2UnitStr(QStringLiteral("]")) : QStringLiteral(" []");
}

}  // namespace

// Writes each row to the canvas (when there is one) and to the copy-as-data table in step.
class TEnergyConversionSummary::TWriter {
public:
    using TValueOf = std::function<double(int32_t)>;

    // Both pointers are borrowed and either may be null. Each method tests its own target, so the
    // sections need no test as long as they go through the writer.
    TWriter(TReportCanvas* ACanvas, TReportClipBoardData* AClip, int32_t AColumns)
        : C(ACanvas), Clip(AClip), Columns(AColumns)
    {
    }

    void Print(const QString& S)
    {
        if (C) C->Print(S);
    }
    void End()
    {
        if (C) C->NewLine();
    }
    void Bold(bool B)
    {
        if (C) C->SetBold(B);
    }
    // Cells gather into the open table line until Commit closes it. A row that forgets Commit
    // would run into the next one.
    void Cell(const QString& S)
    {
        if (Clip) Clip->AddCell(S);
    }
    void Commit()
    {
        if (Clip) Clip->CommitLine();
    }
    // Adds a complete table line by itself, so headings written this way need no Commit, while
    // their printed counterpart still needs End.
    void Line(const QString& S)
    {
        if (Clip) Clip->AddLine(S);
    }
    // Only paper has pages, so nothing happens without a canvas. Call it before the first line of
    // a block; Lines is the room the block asks for.
    void CheckPage(int32_t Lines)
    {
        if (C) TKVBaseReportForm::CheckNewPage(*C, Lines);
    }

    // Calls V once for each year, in column order, and uses the result for both targets. The
    // functions run before this method returns, which is why callers may capture their loop
    // variables by reference.
    void Values(const TValueOf& V, const QString& F)
    {
        for (int32_t j = 0; j < Columns; ++j) {
            const QString s = Format(F, {V(j)});
            Print(kSumTab + s);
            Cell(s);
        }
    }
    // The label fills the middle one of three text cells, which matches the TextColumnCount set in
    // Run. Indent shifts the printed label only; the table gets it without blanks.
    void LabelRow(const QString& L, const TValueOf& V, const QString& F, bool BoldLabel = true, bool Indent = false)
    {
        Bold(BoldLabel);
        Print(kSumTab + (Indent ? QStringLiteral("  ") : QString()) + L);
        Bold(false);
        Print(kSumTab);
        Cell(QString());
        Cell(L);
        Cell(QString());
        Values(V, F);
        End();
        Commit();
    }
    // The heading on its own printed line, its values on the next; one table line.
    void HeadingWithValues(const QString& H, const TValueOf& V, const QString& F)
    {
        Bold(true);
        Print(kSumTab + H);
        End();
        Cell(H);
        Bold(false);
        // Two tabs step over both label stops, so the first value lands in the first year column.
        // The heading and two empty cells give the table line the same three text cells as in
        // LabelRow.
        Print(kSumTab + kSumTab);
        Cell(QString());
        Cell(QString());
        Values(V, F);
        End();
        Commit();
    }
    void BlockEnd()
    {
        End();
        Line(QString());
    }

    TReportCanvas* C;
    TReportClipBoardData* Clip;
    int32_t Columns;
};

TEnergyConversionSummary::TEnergyConversionSummary() { SetNeedCalculation(true); }

// A year that has begun counts as a whole column: from 1 January 2020 to 1 July 2021 gives 2, and
// an end at or before the start gives 0. Each step is reckoned from Start, not from the previous
// step, so a start on 29 February doesn't drift to the 28th for good.
int32_t TEnergyConversionSummary::YearColumnCount(TDateTime Start, TDateTime End)
{
    int32_t n = 0;
    while (IncMonth(Start, 12 * n) < End) ++n;
    return n;
}

TEnergyConversionSummary::TStoreRows TEnergyConversionSummary::StoreRows(double In, double Out, double InletEfficiency,
                                                                         double OutletEfficiency, double StandingLoss)
{
    const TInletOutletStoreFlows f = InletOutletStoreFlows(In, Out, InletEfficiency, OutletEfficiency, StandingLoss);
    TStoreRows r;
    r.Charging = f.Charging;
    // Energy leaving the store is shown as negative, so a discharge of 80 becomes -80. Run applies
    // the same sign to its yearly rows.
    r.Discharging = -f.Discharging;
    r.Change = f.Change;
    r.Losses = f.Losses;
    return r;
}

// The tolerance hides resources whose sums are mere rounding remains. One side above it is enough,
// and the sign doesn't matter.
bool TEnergyConversionSummary::ResourceListed(double Consumption, double Production)
{
    return std::fabs(Consumption) > 1E-12 || std::fabs(Production) > 1E-12;
}

void TEnergyConversionSummary::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    // The period comes from the calculation and must be set before printing starts; without
    // external conditions the one from the base class stays.
    if (TExtCondCalc* ext = GetExtCondCalc()) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    // The years stand side by side: landscape from the start, also in a combined report.
    FStartOrientation = poLandScape;
    FReportTitle = QStringLiteral("Energy conversion, summary");
    // When nothing is to be printed now, the call only prepares period, orientation and title.
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poLandScape, this, true);
}

void TEnergyConversionSummary::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Run prints the whole report in this one call, so Valid goes back to false after the base
    // method, whatever that has set.
    Valid = false;
    Run(&ReportPrinter);
}

// Same sections without a canvas: page checks, fonts and tabs drop out and only the table is
// written.
void TEnergyConversionSummary::FillTable() { Run(nullptr); }

void TEnergyConversionSummary::Run(TReportCanvas* ACanvas)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Without external conditions there are no years, so neither header nor footnotes are written.
    if (!ext) return;
    TEcoReportState& eco = EcoReportState();
    eco.ReportKind = uint8_t(ECS);
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    uint16_t y0, m0, d0;
    DecodeDate(start, y0, m0, d0);
    const int32_t cols = YearColumnCount(start, end);
    TWriter w(ACanvas, ClipBoardData(), cols);

    if (ACanvas) {
        TReportCanvas& c = *ACanvas;
        c.SetPen(Qt::black, Qt::SolidLine);
        c.RestoreFont(BodyFontSlot(cols));
        // At least twelve columns are laid out, so a report of 3 years has columns as wide as one
        // of 12. With 20 years n is 20, and the narrower label column leaves more room for the
        // figures.
        const int32_t n = std::max(cols, 12);
        const bool narrow = n > 12;
        // Old stops have to go first, because each later stop is placed relative to the one before
        // it. The order is margin, label column, then the right-aligned year columns.
        c.ClearTabs();
        c.SetTab(c.SectionLeft() + 5, pjLeft, 2);
        c.SetTab(kTabAfterPrevious, pjLeft, narrow ? 28 : 43);
        const double width = (c.SectionWidth() - (narrow ? 60 : 70)) / n;
        for (int32_t i = 0; i <= n; ++i) c.SetTab(kTabAfterPrevious, pjRight, width);
    }

    // The column headers: the calendar year, or both years of a year that starts later.
    w.End();
    w.Print(kSumTab + kSumTab);
    // Three empty cells stand above the text columns, so the years line up with the values written
    // by LabelRow and HeadingWithValues.
    w.Cell(QString());
    w.Cell(QString());
    w.Cell(QString());
    for (int32_t j = 0; j < cols; ++j) {
        const TDateTime from = ext->YearNdxToTime(j);
        QString text = FormatDateTime(QStringLiteral("yyyy"), from);
        // A calculation starting in July 2020 gets the heading 2020-2021 for its first year, one
        // starting in January just 2020. The start month of the whole calculation decides for
        // every column.
        if (m0 > 1) text += QLatin1Char('-') + FormatDateTime(QStringLiteral("yyyy"), IncMonth(from, 12));
        w.Print(kSumTab + text);
        w.Cell(text);
    }
    w.End();
    w.Commit();
    eco.TextColumnCount = 3;

    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    // A missing fuel or site list counts as empty. The loops below rely on this: they use fuels
    // and sites without a null test because they don't run at all then.
    const int32_t fuelCount = fuels ? fuels->FuelCount() : 0;
    const int32_t siteCount = sites ? sites->SiteCount() : 0;
    // An unknown carrier yields a bracket without a unit, so the label can still be built.
    auto euOf = [fuels](uint32_t AId) {
        const TFuels* f = fuels ? fuels->GetDataUID(AId) : nullptr;
        return SummaryBracket(f ? f->GeteuFuelEnergyStr() : QString());
    };

    // 1: the demand of every energy type, per site when there are several.
    if (TDemandCalc* demands = GetDemandCalc())
        for (int32_t i = 0; i < fuelCount; ++i) {
            const uint32_t id = fuels->NdxToUid(i);
            if (demands->GetDemandCount(id) == 0) continue;
            w.CheckPage(2);
            // The last argument is the site: -1 takes all of them together, and the site rows
            // below pass their own index there.
            w.HeadingWithValues(fuels->FuelName(i) + QStringLiteral(" demand") + euOf(id),
                                [&](int32_t j) { return demands->GetADemand(j, id, -1, -1, -1); }, kSumF0);
            // With a single site the row would only repeat the heading's figures.
            if (siteCount > 1)
                for (int32_t s = 0; s < siteCount; ++s) {
                    if (demands->GetDemandSiteCount(s, id) <= 0) continue;
                    w.CheckPage(2);
                    w.LabelRow(sites->SiteName(s), [&](int32_t j) { return demands->GetADemand(j, id, -1, -1, s); },
                               kSumF0, false, true);
                }
            w.BlockEnd();
        }

    // 2: what went to and came from every wholesale market.
    if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc())
        for (int32_t k = 0; k < markets->GetMarketCount(mmtWholesale); ++k) {
            const TPriorityPeriods* market = markets->GetData(mmtWholesale, k);
            if (!market) continue;
            const TFuels* fuel = fuels ? fuels->GetDataUID(market->FuelId()) : nullptr;
            const QString eu = SummaryBracket(fuel ? fuel->GeteuFuelEnergyStr() : QString());
            const QString pu = SummaryBracket(fuel ? fuel->puFuelEnergyStr() : QString());
            const int32_t groups = markets->PriorityGroupCount(k);
            // A market may lack results for a year. Every getter below is guarded by this test,
            // and such a year shows 0.
            auto has = [&](int32_t j) { return markets->HasYearResults(k, j); };
            for (const bool sale : {true, false}) {
                // Group -1 stands for the whole market; the sum test, the heading and the group
                // rows all read through this one function and so can't disagree.
                auto amount = [&](int32_t j, int32_t g) {
                    if (!has(j)) return 0.0;
                    return sale ? markets->GetAElecSale(j, g, k) : markets->GetAElecPurchase(j, g, k);
                };
                w.CheckPage(groups + 3);
                double sum = 0;
                for (int32_t j = 0; j < cols; ++j) sum += amount(j, -1);
                // Exports and imports are judged separately over all years, so a market that only
                // sells has no import block. A year without trade still keeps its zero column when
                // another year has some.
                if (!(sum > 0)) continue;
                const QString verb = QLocale().toLower(sale ? QStringLiteral("Exported") : QStringLiteral("Imported"));
                w.HeadingWithValues(market->GetDataName() + QLatin1Char(' ') + verb + QLatin1Char(' ') + eu,
                                    [&](int32_t j) { return amount(j, -1); }, kSumF0);
                // A single group would repeat the heading, so the split starts at two.
                if (groups > 1)
                    for (int32_t g = 0; g < groups; ++g)
                        w.LabelRow(markets->PriorityName(k, g), [&](int32_t j) { return amount(j, g); }, kSumF0, true, true);
                w.LabelRow(QStringLiteral("Peak") + pu,
                           [&](int32_t j) {
                               // The peak is a power, hence the power unit in its label and three
                               // decimals instead of none.
                               if (!has(j)) return 0.0;
                               return sale ? markets->GetAElecSalePeak(j, -1, k) : markets->GetAElecPurchasePeak(j, -1, k);
                           },
                           kSumF3, true, true);
                if (market->ShowCO2Factor())
                    w.LabelRow((sale ? QStringLiteral("Avoided CO2 emission ") : QStringLiteral("CO2 emission")) +
                                   SummaryCo2Unit(),
                               [&](int32_t j) {
                                   if (!has(j)) return 0.0;
                                   return sale ? markets->GetACO2ExportedElec(j, k) : markets->GetACO2ImportedElec(j, k);
                               },
                               kSumF0, true, true);
                w.BlockEnd();
            }
        }

    // 3: every production unit.
    if (TEnergyPlantCalc* units = GetEnergyPlantCalc())
        for (int32_t i = 0; i < units->ProductionUnitCount(); ++i) {
            // The result or its input data may be null. The rows that need only the unit's index
            // are printed regardless, and the unit itself is used only for its type.
            const TEnergyPlantRes* res = units->GetEnergyPlantRes(i, eptProdUnit);
            const TEnergyPlant* unit = res ? res->InData() : nullptr;
            w.CheckPage(16);
            const QString heading = QStringLiteral("Energy unit: ") + units->EnergyPlantName(i);
            w.Bold(true);
            w.Print(kSumTab + heading);
            w.End();
            w.Bold(false);
            w.Line(heading);
            for (const bool input : {true, false})
                for (int32_t m = 0; m < fuelCount; ++m) {
                    const TFuels* fuel = fuels->GetData(m);
                    if (!fuel) continue;
                    const QString name = fuel->GetDataName();
                    // The unit is asked by the carrier's name, not by its index or id, and
                    // separately for inputs and outputs. A carrier used on both sides gets rows in
                    // both passes.
                    if (input ? !units->CanUseThisInputEnergyType(i, name) : !units->CanUseThisOutputEnergyType(i, name))
                        continue;
                    const QString what = input ? QStringLiteral(" consum.") : QStringLiteral(" prod.");
                    // Outputs put a blank before the energy and further units, inputs none.
                    const QString gap = input ? QString() : QStringLiteral(" ");
                    // Amounts in the carrier's own unit; they are also the base for the further
                    // units below.
                    auto own = [&](int32_t j) {
                        return input ? units->GetAFuelConsumptionFuelUnit2(j, i, -1, m)
                                     : units->GetAFuelProductionFuelUnit2(j, i, -1, m);
                    };
                    const bool heat = fuel->GetHeatValueChecked();
                    // When the carrier is measured in its energy unit and its heat value is 1, the
                    // own-unit row would equal the energy row and is left out. Upper and lower
                    // case don't matter, so MWh and mwh are the same unit here.
                    const bool sameAsEnergy = heat && fuel->GetThermalValue() == 1.0f &&
                                              fuel->GetUnitName().compare(fuel->GeteuFuelEnergyStr(), Qt::CaseInsensitive) == 0;
                    if (!sameAsEnergy) w.LabelRow(name + what + QStringLiteral(" ") + SummaryBracket(fuel->GetUnitName()), own, kSumF0);
                    // Without a heat value there is no conversion to energy, so the own-unit row
                    // is the only one.
                    if (!heat) continue;
                    w.LabelRow(name + what + gap + SummaryBracket(fuel->GeteuFuelEnergyStr()),
                               [&](int32_t j) {
                                   return input ? units->GetAFuelConsumption2(j, i, m, fctEnergy)
                                                : units->GetAFuelProduction2(j, i, m, fctEnergy);
                               },
                               kSumF0);
                    const TFuelUnitCollection& more = fuel->MoreUnits();
                    for (int32_t u = 0; u < more.Count(); ++u) {
                        const TFuelUnitItem& item = more.GetItems(u);
                        // The factor of a further unit applies to the own-unit amount, not to the
                        // energy: 100 own units with a factor of 0.5 print as 50.
                        w.LabelRow(name + what + gap + SummaryBracket(item.NameStr),
                                   [&](int32_t j) { return own(j) * item.Value; }, kSumF0);
                    }
                }
            w.LabelRow(QStringLiteral("Turn ons"), [&](int32_t j) { return units->GetATurnOns(j, i); }, kSumF0);
            w.LabelRow(QStringLiteral("Turn offs"), [&](int32_t j) { return units->GetAStops(j, i); }, kSumF0);
            w.LabelRow(QStringLiteral("Operating hours"), [&](int32_t j) { return units->GetAOperTime(j, i, -1); }, kSumF0);
            w.LabelRow(QStringLiteral("Full load operating hours"),
                       [&](int32_t j) { return units->GetAFullLoadHours(j, i); }, kSumF0);
            // A unit without data is treated as CHP, which simply keeps the COP rows away.
            const TProductionUnitType kind = unit ? unit->PUType() : puCHP;
            if (kind == puElHeatPump)
                w.LabelRow(QStringLiteral("COP heating"), [&](int32_t j) { return units->GetACOPHeat(j, i); }, kSumF2);
            if (kind == puAbsorpCool || kind == puElectricalCool)
                w.LabelRow(QStringLiteral("COP cooling"), [&](int32_t j) { return units->GetACOPCooling(j, i); }, kSumF2);
            w.LabelRow(QStringLiteral("Utilization factor [%]"),
                       [&](int32_t j) { return units->GetAUtilzationFactor(j, i); }, kSumF2);
            w.LabelRow(QStringLiteral("Total efficiency [%]"),
                       [&](int32_t j) { return units->GetATotalEfficiency(j, i); }, kSumF2);
            double co2 = 0;
            // Emission and avoided emission are added over all years to decide about both rows at
            // once. If either occurs, the other is printed too, as zeros where it has none.
            for (int32_t j = 0; j < cols; ++j) co2 += units->GetACO2Prod(j, i) + units->GetACO2Consum(j, i);
            if (co2 > 0) {
                w.LabelRow(QStringLiteral("CO2 emission") + SummaryCo2Unit(), [&](int32_t j) { return units->GetACO2Prod(j, i); },
                           kSumF1);
                w.LabelRow(QStringLiteral("Avoided CO2 emission") + SummaryCo2Unit(),
                           [&](int32_t j) { return units->GetACO2Consum(j, i); }, kSumF1);
            }
            w.BlockEnd();
        }

    // 4 and 5: the demand left uncovered and the production nobody took.
    for (const bool demand : {true, false}) {
        // The carriers are collected first, because the title must appear only when there is one
        // and the page check needs their number.
        std::vector<int32_t> listed;
        for (int32_t i = 0; i < fuelCount; ++i) {
            const uint32_t id = fuels->NdxToUid(i);
            if (demand ? HasMissingDemand(id) : HasMissingProduction(id)) listed.push_back(i);
        }
        if (listed.empty()) continue;
        // Demand that was not covered is titled as missing production, and surplus production as
        // missing consumption, the same crossing as in the balance lists.
        const QString title = demand ? QStringLiteral("Missing production") : QStringLiteral("Missing consumption");
        w.CheckPage(int32_t(listed.size()) + 1);
        w.Bold(true);
        w.Print(kSumTab + title);
        w.Line(title);
        w.End();
        w.Bold(false);
        for (const int32_t i : listed) {
            const uint32_t id = fuels->NdxToUid(i);
            const TFuels* fuel = fuels->GetData(i);
            const QString label = fuel->GetDataName() + QLatin1Char(' ') + euOf(id);
            // Written by hand and not through LabelRow, since the label starts at the second tab
            // stop and is not bold. The table line still gets the usual three text cells.
            w.Print(kSumTab + kSumTab + label);
            w.Cell(QString());
            w.Cell(label);
            w.Cell(QString());
            w.Values(
                [&](int32_t j) {
                    // A carrier may have no series for some year; that year prints 0.
                    const TTimeValue* tv = demand ? GetMissingDemand(id, j, -1) : GetMissingProduction(id, j, -1);
                    return tv ? tv->Total() : 0.0;
                },
                kSumF0);
            w.End();
            w.Commit();
        }
        w.BlockEnd();
    }

    // 6: storage losses per energy type and site.
    TStorageDataCalc* stores = GetStorageDataCalc();
    if (stores)
        for (int32_t i = 0; i < fuelCount; ++i) {
            const uint32_t id = fuels->NdxToUid(i);
            // -1 counts the stores of all sites. A carrier without any store that loses energy
            // gets no heading.
            const int32_t count = stores->GetStorageWithLossCount(-1, id);
            if (count == 0) continue;
            w.CheckPage(count + 1);
            const QString heading = fuels->FuelName(i) + QStringLiteral(" Store Loss (total for site)");
            w.Bold(true);
            w.Print(kSumTab + heading);
            w.Bold(false);
            w.Cell(QString());
            w.Cell(heading);
            w.End();
            w.Commit();
            for (int32_t s = 0; s < siteCount; ++s)
                if (stores->GetStorageWithLossCount(s, id) > 0)
                    w.LabelRow(sites->SiteName(s) + euOf(id),
                               [&](int32_t j) { return stores->GetAStorageLoss(j, s, id, false); }, kSumF1);
            w.BlockEnd();
        }

    // 7: every inlet/outlet store that charged or discharged.
    if (stores)
        for (int32_t s = 0; s < siteCount; ++s)
            for (int32_t t = 0; t < stores->GetNumberOfInletOutletStores(s); ++t) {
                IStStorageInletOutletData* x = stores->GetInletOutletStore(s, t);
                if (!x) continue;
                bool active = false;
                // The search ends at the first year with charging or discharging. A store idle in
                // all years is left out, even if it has inflow or outflow.
                for (int32_t j = 0; j < cols && !active; ++j) active = x->GetAInput(j) > 0 || x->GetAOutput(j) > 0;
                if (!active) continue;
                TKVBaseData* data = x->GetStoreData();
                w.CheckPage(6);
                const QString heading =
                    (data ? data->GetDataName() : x->GetDataName()) + QLatin1Char(' ') + euOf(x->GetStoreFuelID());
                w.Bold(true);
                w.Print(kSumTab + heading);
                w.End();
                w.Bold(false);
                w.Cell(heading);
                w.Commit();
                // The flows are worked out anew for each cell. The brace list fills the members by
                // position, so it has to follow the order charging, discharging, change and
                // losses.
                auto row = [&](int32_t j) {
                    const TInletOutletStoreFlows f = InletOutletStoreYear(*x, j);
                    return TStoreRows{f.Charging, -f.Discharging, f.Change, f.Losses};
                };
                w.LabelRow(QStringLiteral("Charging"), [&](int32_t j) { return row(j).Charging; }, kSumF1);
                w.LabelRow(QStringLiteral("Discharging"), [&](int32_t j) { return row(j).Discharging; }, kSumF1);
                // The row depends on a time series being attached, not on its amount. Outflow is
                // negated like the discharge because it leaves the store; inflow keeps its sign.
                if (x->GetOutflowTimeSeries() != 0)
                    w.LabelRow(QStringLiteral("Outflow"), [&](int32_t j) { return -InletOutletStoreYear(*x, j).Outflow; },
                               kSumF1);
                if (x->GetInflowTimeSeries() != 0)
                    w.LabelRow(QStringLiteral("Inflow"), [&](int32_t j) { return InletOutletStoreYear(*x, j).Inflow; },
                               kSumF1);
                w.LabelRow(QStringLiteral("Change in storage content"), [&](int32_t j) { return row(j).Change; }, kSumF1);
                w.LabelRow(QStringLiteral("Losses"), [&](int32_t j) { return row(j).Losses; }, kSumF1);
                // The counter is looked up by the id of the store's data item, so a store without
                // one has no cycle rows. The first row holds the cycles of the single year, the
                // second the running count.
                if (data && stores->HasCycleCounter(data->UniqueID())) {
                    w.LabelRow(QStringLiteral("Full discharge equivalent cycles"), [&](int32_t j) { return x->GetACycles(j); },
                               kSumF1);
                    w.LabelRow(QStringLiteral("Full discharge equivalent cycle counter"),
                               [&](int32_t j) { return x->GetACyclesAccumulated(j); }, kSumF1);
                }
                w.BlockEnd();
            }

    // 8: every transmission line.
    if (TTransmissionCalc* lines = GetTransmissionCalc())
        for (int32_t t = 0; t < lines->GetDataCount(); ++t) {
            TTransmissionData* line = lines->GetData(t);
            if (!line) continue;
            const uint32_t fuel = line->FuelId();
            const QString u = euOf(fuel);
            const TSitedata* a = line->GetSiteAAsSiteData();
            const TSitedata* b = line->GetSiteBAsSiteData();
            // An end without site data leaves its name empty in the title and in the direction
            // rows.
            const QString nameA = a ? a->GetDataName() : QString(), nameB = b ? b->GetDataName() : QString();
            w.CheckPage(6);
            w.Bold(true);
            w.Print(kSumTab);
            w.End();
            const QString title = line->GetEnergyTypeName() + QLatin1Char(' ') +
                                  Format(QStringLiteral("Transmission between %s and %s"), {nameA, nameB});
            // The title begins at the left edge of the section instead of a tab stop. The writer
            // has no method for that, so the canvas is used directly and needs its own null test.
            if (w.C) w.C->PrintLeft(title, w.C->SectionLeft());
            w.End();
            w.Line(title);
            // Only the directions the line is allowed to use get a row, so a one-way line has one.
            // A permitted direction without any flow still prints its zeros.
            if (line->SiteACanTransmitToB())
                w.LabelRow(Format(QStringLiteral("From %s"), {nameA}) + u,
                           [&](int32_t j) { return lines->GetATransmittedAB(j, t, fuel); }, kSumF0);
            if (line->SiteBCanTransmitToA()) {
                w.CheckPage(6);
                w.LabelRow(Format(QStringLiteral("From %s"), {nameB}) + u,
                           [&](int32_t j) { return lines->GetATransmittedBA(j, t, fuel); }, kSumF0);
            }
            w.CheckPage(6);
            // Losses of both directions come together in one row, which is printed for one-way
            // lines too.
            w.LabelRow(QStringLiteral("Loss") + u,
                       [&](int32_t j) { return lines->GetALossAB(j, t, fuel) + lines->GetALossBA(j, t, fuel); }, kSumF0);
            w.BlockEnd();
        }

    // 9: the consumption and production of every resource in its own, energy and further units.
    w.CheckPage(10);
    if (fuelCount > 0) {
        w.Bold(true);
        w.Print(kSumTab + QStringLiteral("Resources"));
        w.End();
        w.Bold(false);
        w.Line(QStringLiteral("Resources"));
        w.CheckPage(4);
    }
    for (int32_t p = 0; p < fuelCount; ++p) {
        w.CheckPage(7);
        // These sums over all years, in the resource's own unit, decide whether the resource
        // appears at all and which of its two sides do.
        double cons = 0, prod = 0;
        for (int32_t j = 0; j < cols; ++j) {
            cons += fuels->GetAFuelConsumptionFuelUnit(j, p);
            prod += fuels->GetAFuelProductionFuelUnit(j, p);
        }
        if (!ResourceListed(cons, prod)) continue;
        const TFuels* fuel = fuels->GetData(p);
        w.Bold(true);
        w.Print(kSumTab + fuels->FuelName(p));
        w.End();
        w.Bold(false);
        w.Line(fuels->FuelName(p));
        for (const bool consumption : {true, false}) {
            // A side that adds up to exactly zero is skipped, so a resource that is only consumed
            // has no production rows.
            if ((consumption ? cons : prod) == 0) continue;
            const QString what = consumption ? QStringLiteral("Consumption") : QStringLiteral("Production");
            const QString gap = consumption ? QString() : QStringLiteral(" ");
            auto own = [&](int32_t j) {
                return consumption ? fuels->GetAFuelConsumptionFuelUnit(j, p) : fuels->GetAFuelProductionFuelUnit(j, p);
            };
            w.LabelRow(what + QStringLiteral(" ") + SummaryBracket(fuels->FuelUnit(p)), own, kSumF0);
            if (!fuel || !fuel->GetHeatValueChecked()) continue;
            // The own-unit row has already been printed, so the energy row is the one to drop when
            // both units read the same. In the unit section above it is the other way round.
            if (fuels->FuelUnit(p) != fuel->GeteuFuelEnergyStr())
                w.LabelRow(what + gap + SummaryBracket(fuel->GeteuFuelEnergyStr()),
                           [&](int32_t j) {
                               return consumption ? fuels->GetAFuelConsumption(j, p) : fuels->GetAFuelProduction(j, p);
                           },
                           kSumF0);
            const TFuelUnitCollection& more = fuel->MoreUnits();
            for (int32_t u = 0; u < more.Count(); ++u) {
                const TFuelUnitItem& item = more.GetItems(u);
                // As with the production units, the factor multiplies the amount in the own unit.
                w.LabelRow(what + gap + SummaryBracket(item.NameStr), [&](int32_t j) { return own(j) * item.Value; }, kSumF0);
            }
        }
        w.End();
        w.Line(QString());
    }

    // The footnotes.
    for (const QString& note : {QStringLiteral("Consumption: The sum of demands, inputs, exports and losses"),
                                QStringLiteral("Production: The sum of outputs and imports")}) {
        w.Print(kSumTab + note);
        w.End();
        // The empty first cell puts the note into the second text column, below the row labels.
        w.Cell(QString());
        w.Cell(note);
        w.Commit();
    }
}

}  // namespace kx
