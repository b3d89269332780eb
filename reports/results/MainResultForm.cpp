/*
 * Builds the energy conversion report for the calculation year FYearNdx as tab-separated rows and
 * writes them out at the end of Run. Run clears the state, then appends fuel balances, stores,
 * market exchange, CO2 and key figures in that order. For the energy and CO2 tables, FList holds
 * one table's records and PrintEnergyTable turns them into rows of FLines. FBlockCaption,
 * FFuelCaption and FHeadingDone carry pending headings from call to call, so call order decides
 * which heading a table gets. The finished FLines feeds the text list, the clipboard and the
 * canvas, where present.
 */
#include "reports/results/MainResultForm.h"

#include <algorithm>

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Compared with a fuel's uid in PrintEnergyTable, where a match suppresses the site name row.
constexpr uint32_t kElectricityId = 103;
// Cell separator. Table rows also begin with it, so the cell before the first separator is empty
// and captions start in the cell after it.
const QString T = QStringLiteral("\t");

QString Num(const QString& AFormat, double AValue) { return Format(AFormat, {AValue}); }

// Empty without settings. PrintEnergyTable compares a table's energy unit with this text to decide
// whether the extra unit column exists.
QString Co2UnitText()
{
    const TSettings* s = Settings();
    return s ? UnitDisplayText(s->muMassCO2Str, QString()) : QString();
}

// A negative AMarket asks whether at least one wholesale market shows CO2. The recursion is one
// level deep, since the loop passes indices from 0 up.
bool MarketShowsCO2(int32_t AMarket)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return false;
    if (AMarket >= 0) {
        const TPriorityPeriods* m = markets->GetData(mmtWholesale, AMarket);
        // A market without data counts as not showing CO2, which is why PrintMarketCO2 can use the
        // data pointer unchecked after a true answer.
        return m && m->ShowCO2Factor();
    }
    for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m)
        if (MarketShowsCO2(m)) return true;
    return false;
}

// A / B, 0 where B is 0.
double Ratio(double A, double B) { return B == 0 ? 0 : A / B; }

}  // namespace

TMainResultForm::TMainResultForm() { SetNeedCalculation(true); }

// Prepares the period and title, and prints at once if DoPrintNow is set. The title has to be
// complete before ExecutePrintedReport, which receives it as an argument.
void TMainResultForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FStartOrientation = poPortrait;
    if (TExtCondCalc* ext = GetExtCondCalc()) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    const TSettings* s = Settings();
    // Without settings the condition is false, so the title falls back to the "annual" form.
    const QString title = s && s->MainApplication == maKaloriMARKT ? QStringLiteral("Energy conversion")
                                                                   : QStringLiteral("Energy conversion, annual");
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(title, alt ? alt->GetAltName() : QString());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TMainResultForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Run lays out the whole report in this one call, so no row is left for a later one. Set after
    // the base call so that it overrides whatever the base stored in Valid.
    Valid = false;
    Run(&ReportPrinter);
}

// The null canvas makes Run skip its drawing steps; the rows are still built and still go to the
// text list and the clipboard.
void TMainResultForm::FillTable() { Run(nullptr); }

// Appends a row together with its format item, which the list then owns. ATabs names the column
// layout of the row. Spacer rows bypass this and use FLines.Add without an item.
void TMainResultForm::Add(const QString& AText, bool ABold, int32_t AFont, TTabsType ATabs)
{
    FLines.AddObject(AText, std::make_unique<TStrFormatItem>(ABold, AFont, 0, btNone, ATabs));
}

// With the operation module selected the text gives the exact start and end of the calculation;
// otherwise it is the start text of the year FYearNdx. Empty if there is no calculation period
// object.
QString TMainResultForm::PeriodText()
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return QString();
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (pid && pid->GetData() && pid->OperationModuleSelected()) {
        const QString f = QStringLiteral("dd-mm-yyyy  hh:mm");
        return QStringLiteral(" from ") + FormatDateTime(f, ext->CalcStartTime()) + QStringLiteral(" to ") +
               FormatDateTime(f, ext->CalcEndTime());
    }
    return ext->StartTimeStr(FYearNdx);
}

void TMainResultForm::Run(TReportCanvas* ACanvas)
{
    // PrintMarketCO2 adds to this total, so without the reset a second Run on the same form would
    // continue from the previous sum.
    FCO2GrandTotal = 0;
    FLines.Clear();
    FList.clear();
    // An empty block caption makes PrintEnergyTable head its tables with the fuel name, as the
    // balances need.
    FBlockCaption.clear();
    FFuelCaption.clear();
    // Every layout-0 row keeps the tabs this report sets, whatever printed before it.
    EcoReportState().ReportKind = uint8_t(ECA);
    const QString label = QStringLiteral("Calculated period: ");
    const QString period = PeriodText();
    // The period goes straight to the canvas and the clipboard, not through FLines, so the text
    // list filled from FLines does not contain it.
    if (ACanvas) {
        ACanvas->RestoreFont(3);
        ACanvas->SetBold(true);
        ACanvas->PrintLeft(label, ACanvas->SectionLeft());
        ACanvas->SetBold(false);
        ACanvas->Print(period);
    }
    TReportClipBoardData* clip = ClipBoardData();
    if (clip) {
        clip->AddCell(label);
        clip->AddCell(period);
    }
    FLines.Add(QString());
    FLines.Add(QString());

    TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t fuelCount = fuels ? fuels->FuelCount() : 0;
    for (int32_t i = 0; i < fuelCount; ++i) {
        // Reset per fuel, so the fuel name appears once, above the first of its tables that has
        // records, however many sites follow.
        FHeadingDone = false;
        PrintFuelBalance(i);
    }
    PrintInletOutletStore(FLines);
    PrintMarketExhange(FLines);

    // From here the heading reads "CO2" instead of a fuel name. FHeadingDone is reset before the
    // loop and not inside it, so the fuels share one heading.
    FBlockCaption = QStringLiteral("CO2");
    FHeadingDone = false;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    for (int32_t i = 0; i < fuelCount; ++i) {
        // Left pending until PrintEnergyTable prints it above a table with records. A fuel that
        // prints nothing has its caption overwritten by the next fuel, or cleared after the loop.
        FFuelCaption = fuels->FuelName(i);
        if (markets && markets->GetCO2FactorCheckedFromFuel(fuels->NdxToUid(i))) PrintFuelCO2(i);
    }
    FFuelCaption.clear();
    // No fuel printed a CO2 table, so the heading is still due; without this the market rows would
    // follow with no "CO2" line above them.
    if (!FHeadingDone && MarketShowsCO2(-1)) Add(T + FBlockCaption + T + T, true, 5);
    PrintMarketCO2();

    // One left-aligned name column of 70, four right-aligned of 28 and one of 15, together 197.
    // The tabs must be in place before PrintReportLines draws the rows; the white line colour
    // keeps the cell frames invisible on white paper.
    if (ACanvas) {
        ACanvas->ClearTabs();
        ACanvas->SetBoxLineColor(Qt::white);
        ACanvas->SetTab(ACanvas->SectionLeft(), pjLeft, 70, 2, BOXLINEALL, 30);
        for (int i = 0; i < 4; ++i) ACanvas->SetTab(kTabAfterPrevious, pjRight, 28, 2, BOXLINEALL, 30);
        ACanvas->SetTab(kTabAfterPrevious, pjRight, 15, 2, BOXLINEALL, 30);
    }
    PrintVariousKeyfiguresNew(FLines);

    // Output comes last because all three targets read FLines, which is complete only after the
    // key figures have been added.
    if (TableAsStrList) *TableAsStrList = FLines.Texts();
    if (clip) AddReportLinesToClipBoard(FLines, uint8_t(rDummy), *clip);
    if (ACanvas) PrintReportLines(FLines, *ACanvas);
    FList.clear();
}

// Prints a demand table and then a supply table for each site in the range, refilling FList for
// each of them.
void TMainResultForm::PrintFuelBalance(int32_t AFuelNdx)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // The range includes both ends: 0 to 2 gives three passes, and a last below first gives none.
    // A range of -1 to -1 gives one pass with site -1, for which PrintEnergyTable writes no site
    // name.
    int32_t first = -1, last = -1;
    AnnualTableSites(fuels->NdxToUid(AFuelNdx), first, last);
    for (int32_t s = first; s <= last; ++s) {
        TResolutionRec r;
        r._ResPeriod = rpYear;
        r._ResPeriodIndex = FYearNdx;
        r._SiteNdx = s;
        r._FuelNdx = AFuelNdx;
        FList.clear();
        AddDemandSideRecs(r, FList);
        AddSharesAndTotal(FList);
        // Added after AddSharesAndTotal, so the missing energy is not in the list when shares and
        // total are worked out. The supply side keeps the same order.
        AddMissingConsumptionRec(r, FList);
        PrintEnergyTable(s, true, AFuelNdx, false);
        FList.clear();
        AddSupplySideRecs(r, FList);
        AddSharesAndTotal(FList);
        AddMissingProductionRec(r, FList);
        PrintEnergyTable(s, false, AFuelNdx, false);
    }
}

// One emission table for the fuel, with site index -1 instead of a table per site. Headings come
// from the captions Run has set.
void TMainResultForm::PrintFuelCO2(int32_t AFuelNdx)
{
    FList.clear();
    TResolutionRec r;
    r._ResPeriod = rpYear;
    r._ResPeriodIndex = FYearNdx;
    r._SiteNdx = -1;
    r._FuelNdx = AFuelNdx;
    r._aType = TeType::etCo2;
    AddCO2UnitRecs(r, FList);
    AddSharesAndTotal(FList);
    // The demand-side argument has no effect here: with ACO2 set the caption is "Emission" and the
    // site name row is skipped.
    PrintEnergyTable(-1, true, AFuelNdx, true);
}

// Turns FList into rows: pending headings, a column header, one row per record and a blank line.
// The header and the record rows test the same unitColumn and pu conditions, so a change to one
// must be made in the other or the cells shift.
void TMainResultForm::PrintEnergyTable(int32_t ASite, bool ADemandSide, int32_t AFuelNdx, bool ACO2)
{
    // Leaving before the headings keeps FHeadingDone and FFuelCaption untouched, so an empty table
    // prints nothing and the next one with records still gets its heading.
    if (FList.empty()) return;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    TFuels* fuel = fuels->GetData(AFuelNdx);
    EcoReportState().ReportKind = uint8_t(ECA);
    if (!FHeadingDone) {
        if (FBlockCaption.isEmpty())
            Add(T + fuels->FuelName(AFuelNdx) + T + T + T + T, true, 5);
        else
            Add(T + FBlockCaption + T + T, true, 5);
        FHeadingDone = true;
    }
    // The site is named above the demand table only, as the supply table of the same site follows
    // it, and only where there are several sites to tell apart.
    if (!ACO2 && ADemandSide && sites && sites->SiteListCount() > 1 && ASite >= 0 &&
        fuels->NdxToUid(AFuelNdx) != kElectricityId)
        Add(T + sites->SiteName(ASite) + T + T + T + T, true, 4);
    // Cleared once printed, so the caption stands above one table only.
    if (!FFuelCaption.isEmpty()) {
        Add(T + FFuelCaption + T + T, true, 4);
        FFuelCaption.clear();
    }
    const QString co2 = Co2UnitText();
    const QString eu = ACO2 ? co2 : (fuel ? fuel->UIReportEUStr() : QString());
    const QString pu = ACO2 || !fuel ? QString() : fuel->UIReportPUStr();
    const QString caption = ACO2         ? QStringLiteral("Emission")
                            : ADemandSide ? QStringLiteral("Demand loss consumption transmission and export")
                                          : QStringLiteral("Production transmission and import");
    // The carrier's own unit beside the energy unit, or a blank column in its place.
    enum { ucNone, ucBlank, ucUnit } unitColumn = ucNone;
    // Emission tables have eu equal to co2 and get no extra column. For other fuels the blank
    // column keeps Share and Peak in the same place as in tables with a carrier unit: both have
    // five cells when there is a peak unit, while an emission table has three.
    if (eu != co2) unitColumn = fuel && fuel->UseUserUnit() && fuel->GetHeatValueChecked() ? ucUnit : ucBlank;
    const QString unitName = fuel ? fuel->GetUnitName() : QString();
    QString header = caption + T + "Quantity " + eu + T;
    if (unitColumn == ucUnit) header += "Quantity " + unitName + T;
    if (unitColumn == ucBlank) header += " " + T;
    header += QStringLiteral("Share %");
    if (!pu.isEmpty()) header += T + "Peak  " + pu;
    Add(T + header, true, 3);
    // ucUnit is chosen only when fuel is set, so the pointer is valid here. An energy of 100 with
    // a scale factor of 10 is shown as 10.0 in the carrier's unit; a factor of 0 gives 0 through
    // Ratio.
    const double scale = unitColumn == ucUnit ? fuel->GetEnergyUnitScaleFactor(unitName) : 1;
    for (const TEnergyRec& r : FList) {
        QString row = r.Name + T + Num(QStringLiteral("%.1n"), r.Energy) + T;
        if (unitColumn == ucUnit) row += Num(QStringLiteral("%.1n"), Ratio(r.Energy, scale)) + T;
        if (unitColumn == ucBlank) row += " " + T;
        row += Num(QStringLiteral("%.2f"), r.EnergyPct);
        // NoPeakValue marks a record without a peak; it gets a blank cell, so the marker is not
        // printed as a number.
        if (!pu.isEmpty()) row += T + (r.MaxPower == NoPeakValue ? " " + T : Num(QStringLiteral("%.2n"), r.MaxPower));
        Add(T + row, false, 3);
    }
    // A line's quantity is what it carried, its peak what arrived: said under the table,
    // in two lines that each fit the name column.
    if (!pu.isEmpty() && std::any_of(FList.begin(), FList.end(), [](const TEnergyRec& r) { return r.NetPeak; })) {
        Add(T + QStringLiteral("Transmission peak: largest net transmission") + T, false, 3);
        Add(T + QStringLiteral("(flow less losses; the quantity includes them)") + T, false, 3);
    }
    FLines.Add(QString());
}

// Lists import, export and their sum for each wholesale market that shows CO2, then the grand
// total. The closing blank line is added even when no market qualifies.
void TMainResultForm::PrintMarketCO2()
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (markets && MarketShowsCO2(-1)) {
        const QString co2 = Co2UnitText();
        Add(T + "By Electricity market" + T + T, true, 3);
        for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m) {
            if (!MarketShowsCO2(m)) continue;
            const TPriorityPeriods* data = markets->GetData(mmtWholesale, m);
            Add(T + data->GetDataName() + T + "Quantity " + co2 + T, true, 3);
            // A market without results for the year is still listed, with zeros, and the yearly
            // getters are not called for it.
            const bool has = markets->HasYearResults(m, FYearNdx);
            const double a = has ? markets->GetACO2ImportedElec(FYearNdx, m) : 0;
            // The sign is turned so that export offsets import: 12 imported and 5 exported print
            // as 12.0, -5.0 and a total of 7.0, and 7 goes into the grand total.
            const double e = has ? -markets->GetACO2ExportedElec(FYearNdx, m) : 0;
            Add(T + "Imported" + T + Num(QStringLiteral("%.1n"), a) + T, false, 3);
            Add(T + "Exported" + T + Num(QStringLiteral("%.1n"), e) + T, false, 3);
            Add(T + "Total" + T + Num(QStringLiteral("%.1n"), a + e) + T, false, 3);
            FCO2GrandTotal += a + e;
        }
        FLines.Add(QString());
        Add(T + "Total CO2 Emissions" + T + Num(QStringLiteral("%.1n"), FCO2GrandTotal) + T, false, 3);
    }
    FLines.Add(QString());
}

// Groups the stores by site and, within a site, by fuel, scanning the site's stores once per fuel.
// Rows go to AList with the ttECAElStores layout: a name and six further cells.
void TMainResultForm::PrintInletOutletStore(TEcoReportList& AList)
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    auto add = [&AList](const QString& AText, bool ABold, int32_t AFont) {
        AList.AddObject(AText, std::make_unique<TStrFormatItem>(ABold, AFont, 0, btNone, ttECAElStores));
    };
    if (stores && sites && fuels && ext) {
        const QString yearText = FormatDateTime(QStringLiteral("yyyy"), ext->YearNdxToTime(FYearNdx));
        const QString f1 = QStringLiteral("%.1n");
        bool first = true;
        for (int32_t s = 0; s < sites->SiteCount(); ++s)
            for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
                // Set anew for each fuel at each site, so the column header appears only where a
                // store matches, and again for the same fuel at another site.
                bool fuelLinePending = true;
                for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(s); ++k) {
                    IStStorageInletOutletData* X = stores->GetInletOutletStore(s, k);
                    if (!X || X->GetStoreFuelID() != fuels->NdxToUid(f)) continue;
                    // The "Storages" title waits for the first matching store, so a plant without
                    // one gets no title, just the closing blank line.
                    if (first) {
                        AList.Add(QString());
                        add(T + "Storages" + T + T + T + T + T + T, true, 4);
                        first = false;
                    }
                    if (fuelLinePending) {
                        add(T + fuels->FuelName(f) + T + "Charging" + T + "Discharging" + T + "Change in content" + T +
                                "Losses" + T + "Cycles " + yearText + T + "Cycles lifetime",
                            true, 3);
                        fuelLinePending = false;
                    }
                    // Discharging shown as what leaves the site's side: charging plus
                    // discharging less the losses is the content's change.
                    const TInletOutletStoreFlows flows = InletOutletStoreYear(*X, FYearNdx);
                    // With 100 charged, 80 discharged and losses of 5, the row shows 100, -80, a
                    // change of 15 and losses of 5. Losses keep their positive sign although they
                    // reduce the content.
                    const double charging = flows.Charging, discharging = -flows.Discharging;
                    const double change = flows.Change, losses = flows.Losses;
                    TKVBaseData* item = X->GetStoreData();
                    double cycles = 0, lifetime = 0;
                    // A store without an item or a cycle counter keeps both values at 0 and prints
                    // 0.0 in the two cycle columns.
                    if (item && stores->HasCycleCounter(item->UniqueID())) {
                        cycles = X->GetACycles(FYearNdx);
                        lifetime = X->GetACyclesAccumulated(FYearNdx);
                    }
                    const TFuels* own = fuels->GetDataUID(X->GetStoreFuelID());
                    QString row = QStringLiteral("%1 [%2]").arg(item ? item->GetDataName() : X->GetDataName(),
                                                                own ? own->UIReportEUStr() : QString());
                    for (double v : {charging, discharging, change, losses, cycles, lifetime}) row += T + Num(f1, v);
                    add(T + row, false, 3);
                    // What the outflow took from the content, under Discharging: it leaves
                    // the content as that does, so charging + discharging + outflow + inflow
                    // - losses is the change.
                    if (X->GetOutflowTimeSeries() != 0)
                        add(T + QStringLiteral("Outflow of %1").arg(item ? item->GetDataName() : X->GetDataName()) + T +
                                T + Num(f1, -flows.Outflow) + T + T + T + T,
                            false, 3);
                    // What a reservoir's inflow brought into the content, under Charging.
                    if (X->GetInflowTimeSeries() != 0)
                        add(T + QStringLiteral("Inflow of %1").arg(item ? item->GetDataName() : X->GetDataName()) + T +
                                Num(f1, flows.Inflow) + T + T + T + T + T,
                            false, 3);
                }
            }
    }
    AList.Add(QString());
}

// Prints exported and imported energy per wholesale market. With no such market it returns before
// adding anything, not even a blank line.
void TMainResultForm::PrintMarketExhange(TEcoReportList& AList)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!markets || !fuels || markets->GetMarketCount(mmtWholesale) == 0) return;
    auto add = [&AList](const QString& AText, bool ABold, int32_t AFont, TTabsType ATabs) {
        AList.AddObject(AText, std::make_unique<TStrFormatItem>(ABold, AFont, 0, btNone, ATabs));
    };
    const QString f1 = QStringLiteral("%.1n");
    add(T + "Market Exchange:" + T + T, true, 4, ttMarketExchange);
    // Kept in 64 bits so that -1 cannot equal an unsigned 32-bit fuel id, and the first market
    // always gets a fuel heading. Only neighbouring markets are compared: fuels in the order A, B,
    // A print the heading of A twice.
    int64_t lastFuel = -1;
    for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m) {
        const TPriorityPeriods* data = markets->GetData(mmtWholesale, m);
        if (!data) continue;
        const int32_t periods = markets->PriorityGroupCount(m);
        // Period rows appear for the two fixed-tariff types with at most four priority groups.
        // Four groups give a "Total" row and four rows below it; five give a single row without
        // the word "Total".
        const bool showPeriods =
            (data->MarketType() == mtFixedTariffsUserDef || data->MarketType() == mtFixedTariffsAuto) && periods < 5;
        const TFuels* fuel = fuels->GetDataUID(data->FuelId());
        if (int64_t(data->FuelId()) != lastFuel) {
            lastFuel = data->FuelId();
            add(T + (fuel ? fuel->GetDataName() : QString()) + T + "Exported" + T + "Imported", true, 3,
                ttMarketExchangeGroup);
        }
        const bool has = markets->HasYearResults(m, FYearNdx);
        // Index -1 fetches the figure for the market's main row, and 0 upwards one priority group.
        // Both lambdas give 0 when the year has no results.
        auto sale = [&](int32_t p) { return has ? markets->GetAElecSale(FYearNdx, p, m) : 0.0; };
        auto purchase = [&](int32_t p) { return has ? markets->GetAElecPurchase(FYearNdx, p, m) : 0.0; };
        add(T + markets->MarketName(m) + " [" + (fuel ? fuel->UIReportEUStr() : QString()) + "]" +
                (showPeriods ? QStringLiteral(" Total") : QString()) + T + Num(f1, sale(-1)) + T + Num(f1, purchase(-1)),
            false, 3, ttMarketExchange);
        if (showPeriods)
            for (int32_t j = 0; j < periods; ++j)
                add(T + "  " + markets->PriorityName(m, j) + T + Num(f1, sale(j)) + T + Num(f1, purchase(j)), false, 3,
                    ttMarketExchange);
    }
    AList.Add(QString());
}

// Adds the key figures table, one row per production unit. Without unit data the headings and the
// closing blank line remain.
void TMainResultForm::PrintVariousKeyfiguresNew(TEcoReportList& AList)
{
    auto add = [&AList](const QString& AText, bool ABold, int32_t AFont) {
        AList.AddObject(AText, std::make_unique<TStrFormatItem>(ABold, AFont, 0, btNone, ttKeyFigures));
    };
    add(T + "Key figures" + T + T + T + T + T, true, 4);
    // Column headings are stacked over four rows and read downwards: the fourth column becomes
    // "FullLoad operating hours [hours]". The empty cells hold the words in their columns, so the
    // separators in these rows must match those in the unit rows below.
    add(T + T + T + T + "FullLoad" + T + T, true, 3);
    add(T + T + T + "operating" + T + "operating" + T + "Utilization" + T + "Total", true, 3);
    add(T + T + "Turn ons" + T + "hours" + T + "hours" + T + "factor" + T + "efficiency", true, 3);
    add(T + "Various key figures:" + T + T + "[hours]" + T + "[hours]" + T + "[%]" + T + "[%]", true, 3);
    if (TEnergyPlantCalc* units = GetEnergyPlantCalc()) {
        const QString f2 = QStringLiteral("%.2n");
        const int32_t y = FYearNdx;
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            add(T + units->EnergyPlantName(u) + T + Num(f2, units->GetATurnOns(y, u)) + T +
                    Num(f2, units->GetAOperTime(y, u, -1)) + T + Num(f2, units->GetAFullLoadHours(y, u)) + T +
                    Num(f2, units->GetAUtilzationFactor(y, u)) + T + Num(f2, units->GetATotalEfficiency(y, u)),
                false, 3);
    }
    AList.Add(QString());
}

}  // namespace kx
