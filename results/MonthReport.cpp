/*
 * Fills a report of one calculation year, with a total and twelve month values per row, drawn from
 * the shared calculation objects. GetData either runs an export or starts printing; printing and
 * table filling both end in PrintRows, which calls the sections in their fixed order. The sections
 * hand labels, totals and month functions to small helpers such as ValueRow, and these write to
 * the page when FCanvas is set and to the table when ClipBoardData() gives one. PrintRows must set
 * FM0 before a section runs, because ValueRow counts its months from it.
 */
#include "results/MonthReport.h"


#include <cmath>
#include <vector>

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "formula/KVCTimeValue.h"
#include "results/ConversionExport.h"
#include "results/FuelImbalance.h"
#include "results/MonthYearTable.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {
const QString kMonthReportTitle = QStringLiteral("Energy conversion, monthly");

// " [" + the CO2 unit + "]".
QString MonthReportCo2Unit()
{
    // Without settings the label is simply left without a unit.
    const TSettings* s = Settings();
    return s ? s->GetCo2UnitStr(QStringLiteral("]")) : QString();
}
}  // namespace

TMonthReport::TMonthReport() { SetNeedCalculation(true); }

bool TMonthReport::NeedCalculationUncond()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // A report opened from the node never asks for a calculation here. Otherwise one is needed
    // while the units object is absent or holds no power series.
    return !ExportConfig().FromNodeFlag && !(units && units->AnyPowerTimeseriesPresent());
}

void TMonthReport::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    TExtCondCalc* ext = GetExtCondCalc();
    // The period is set before CBegin() is read below, since the month captions start from it.
    // With no ExtCondCalc the period is left as the base class call left it.
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    FStartOrientation = poLandScape;
    FReportTitle = kMonthReportTitle;
    const int32_t m = MonthOf(CBegin());
    // Turns the calendar so that the first caption is the month the period begins in. For a start
    // in April m is 4: i = 1 gives index (1 + 4 - 2) % 12 = 3, April, and i = 10 gives 12 % 12 =
    // 0, January.
    for (int32_t i = 1; i <= 12; ++i) TheMonths[size_t(i - 1)] = FormatSettings().ShortMonthNames[size_t((i + m - 2) % 12)];
    // Every path through this block returns, so DoPrintNow has an effect only when FromNode is
    // true.
    if (!FromNode) {
        const TExportConfig& cfg = ExportConfig();
        // Month and year values go out as a table of their own; the other resolutions take the
        // conversion export, and rExit starts neither. An export that returns false ends the
        // method without the notice.
        if (cfg.DataResolution == rTSMonth || cfg.DataResolution == rTSYear) {
            TMonthYearTableOptions o;
            o.Format = FormatSettings();
            o.Resolution = cfg.DataResolution;
            o.Destination = cfg.DataDestination;
            o.FileName = cfg.ExportFileSaveName;
            o.ProjectFile = KXAppContext().CurrentFile();
            if (!CopyMonthYearValues(o)) return;
        } else if (cfg.DataResolution != rExit) {
            TConversionExportOptions o = TConversionExportOptions::FromConfig(cfg, FormatSettings());
            o.ProjectFile = KXAppContext().CurrentFile();
            if (!TConversionExport(o).Run()) return;
        }
        if (cfg.DataResolution == rExit || cfg.DataDestination == ddSL) return;
        // The user sees for a moment where the energy conversion went. The notice goes by
        // itself while the program goes on: waiting here would leave it unpainted and
        // the windows behind it deaf to clicks.
        GetStatusMsg()->ShowNotice(cfg.StatusText(QStringLiteral("Energy conversion"), true));
        return;
    }
    if (DoPrintNow) {
        TKVMain* alt = CurrentKVMain();
        // The alternative's name joins the title only when the project has at least two
        // alternatives and one is current; otherwise the plain title is enough.
        const QString title = KVMainList().Count() < 2 || !alt ? FReportTitle : ReportHeader(FReportTitle, alt->GetAltName());
        ExecutePrintedReport(title, RowPrintEvent(), poLandScape, this, true);
    }
}

bool TMonthReport::CopyValuesToCsvFile(TDateTime AStartDt, TDateTime AEndDt)
{
    // Takes the same configured options as GetData, but the caller's start and end times bound the
    // export.
    TConversionExportOptions o = TConversionExportOptions::FromConfig(ExportConfig(), FormatSettings());
    o.ProjectFile = KXAppContext().CurrentFile();
    // The status window goes also when the export fails.
    TFinally hide([] { GetStatusMsg()->Hide(); });
    return TConversionExport(o).Run(AStartDt, AEndDt);
}

void TMonthReport::ExtractInternalHourlyValues(QStringList& SL, TResolution ARes)
{
    // The kx:: prefix is required: without it the name would find this method itself, which hides
    // the free function of the same name.
    kx::ExtractInternalHourlyValues(SL, ARes, KXAppContext().CurrentFile());
}

void TMonthReport::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Set after the base call so that this value is the one the caller sees. A single call prints
    // all rows.
    Valid = false;
    // The canvas is borrowed for the length of PrintRows only. Clearing it afterwards keeps the
    // helpers from writing to a canvas that may be gone.
    FCanvas = &ReportPrinter;
    PrintRows();
    FCanvas = nullptr;
}

void TMonthReport::FillTable()
{
    // With no canvas the helpers skip their page half, so the same sections fill just the table.
    FCanvas = nullptr;
    PrintRows();
}

void TMonthReport::PrintRows()
{
    TExtCondCalc* ext = GetExtCondCalc();
    // PrintHeading uses the same object without a test of its own and relies on this return.
    if (!ext) return;
    // FM0 is the index just before the year's first month, so FM0 + 1 to FM0 + 12 are its months.
    // If the year starts at month index 12, FM0 is 11 and the months run from 12 to 23. A later
    // year only moves the start by 12 months for each step of FYearNdx.
    FM0 = ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * FYearNdx)) - 1;
    PrintHeading();
    SectionDemands();
    SectionMarkets(true);
    SectionMarkets(false);
    SectionUnits();
    SectionRejection();
    SectionMissing(true);
    SectionMissing(false);
    SectionStorageLosses();
    SectionTransmissions();
    SectionInletOutletStores();
    SectionResources();
    ClosingNotes();
}

void TMonthReport::PrintHeading()
{
    TExtCondCalc* ext = GetExtCondCalc();
    const QString period = ext->StartTimeStr(FYearNdx);
    TReportClipBoardData* t = ClipBoardData();
    if (TReportCanvas* c = FCanvas) {
        c->RestoreFont(3);
        c->SetBold(true);
        c->PrintLeft(QStringLiteral("Calculated period: "), c->SectionLeft() + 5);
        c->SetBold(false);
        c->Print(period);
        c->CrLf();
        c->CrLf();
        // The 50 and 20 taken off make room for the left offset of 5, the label column of 43.5 and
        // the total column of 20, together 68.5. The rest is shared by twelve equal month columns:
        // a section 310 wide gives (310 - 70) / 12 = 20 for each.
        const float w = float((c->SectionRight() - c->SectionLeft() - 50 - 20) / 12);
        c->ClearTabs();
        c->SetTab(c->SectionLeft() + 5, pjLeft, 43.5);
        c->SetTab(kTabAfterPrevious, pjRight, 20);
        for (int32_t i = 0; i < 12; ++i) c->SetTab(kTabAfterPrevious, pjRight, w);
        // This tab steps into the label column and leaves it empty; the tab before "Total" then
        // reaches the total column. ValueRow uses the same tab order, so a change to the stops or
        // tabs here has to be matched there.
        c->Print(QStringLiteral("\t"));
        c->SetBold(true);
        c->Print(QStringLiteral("\tTotal"));
        c->SetBold(false);
        for (const QString& m : TheMonths) c->Print("\t" + m);
        c->CrLf();
    }
    if (t) {
        t->AddCell(QStringLiteral("Calculated period: "));
        t->AddCell(period);
        t->CommitLine();
        t->AddLine(QString());
        // Three empty cells put "Total" in the fourth column, where ValueRow places its totals
        // after an empty cell, the label and another empty cell.
        t->AddEmptyCells(3);
        t->AddCell(QStringLiteral("Total"));
        for (const QString& m : TheMonths) t->AddCell(m);
        t->CommitLine();
    }
}

void TMonthReport::NewPageCheck(int32_t ALines)
{
    // Only the page can break; the table has no pages, so filling it makes this call do nothing.
    if (FCanvas) CheckNewPage(*FCanvas, ALines);
}

void TMonthReport::TitleLine(const QString& ATitle)
{
    // The title starts at the label column on the page but is handed to the table as a line of its
    // own, without the leading empty cell that CellLine adds.
    if (FCanvas) PrintlnBold("\t" + ATitle);
    if (TReportClipBoardData* t = ClipBoardData()) t->AddLine(ATitle);
}

void TMonthReport::ValueRow(TLabelForm AForm, const QString& ALabel, const QString& AFormat, double ATotal,
                            const std::function<double(int32_t)>& AMonth, const std::optional<QString>& ATableLabel)
{
    // The total is taken as given and never summed from the months, because rows such as peaks,
    // COP and efficiencies don't add up. Page and table share the same formatted strings and so
    // cannot differ.
    const QString total = Format(AFormat, {ATotal});
    std::array<QString, 12> months;
    // AMonth receives the absolute month index, not 1 to 12: with FM0 = 11, j = 1 asks for month
    // 12 and fills months[0]. All twelve calls happen before this method returns, which is why
    // callers may pass lambdas that capture their locals by reference.
    for (int32_t j = 1; j <= 12; ++j) months[size_t(j - 1)] = Format(AFormat, {AMonth(FM0 + j)});
    if (TReportCanvas* c = FCanvas) {
        c->SetBold(true);
        // lfNone leaves the label column blank and ignores ALabel. The two spaces of lfIndented
        // appear on the page only; the table gets the label without them.
        if (AForm == lfNone)
            c->Print("\t\t" + total);
        else
            c->Print((AForm == lfIndented ? QStringLiteral("\t  ") : QStringLiteral("\t")) + ALabel + "\t" + total);
        c->SetBold(false);
        for (const QString& m : months) c->Print("\t" + m);
        c->CrLf();
    }
    if (TReportClipBoardData* t = ClipBoardData()) {
        t->AddEmptyCells(1);
        // A caller can give the table a wording different from the page; without one both use
        // ALabel.
        t->AddCell(AForm == lfNone ? QString() : ATableLabel.value_or(ALabel));
        t->AddEmptyCells(1);
        t->AddCell(total);
        for (const QString& m : months) t->AddCell(m);
        t->CommitLine();
    }
}

void TMonthReport::CellLine(const QString& AText, bool ABold)
{
    if (TReportCanvas* c = FCanvas) {
        c->SetBold(ABold);
        c->Print("\t" + AText);
        c->SetBold(false);
        c->CrLf();
    }
    if (TReportClipBoardData* t = ClipBoardData()) {
        // The empty cell moves the text to the second column, under the labels written by
        // ValueRow.
        t->AddEmptyCells(1);
        t->AddCell(AText);
        t->CommitLine();
    }
}

void TMonthReport::EmptyLines(int32_t APrinted, int32_t ATable)
{
    // Page and table have separate counts because they are spaced differently: EmptyLines(1, 3)
    // leaves one blank line on the page and three in the table.
    if (FCanvas)
        for (int32_t i = 0; i < APrinted; ++i) FCanvas->CrLf();
    if (TReportClipBoardData* t = ClipBoardData())
        for (int32_t i = 0; i < ATable; ++i) t->AddLine(QString());
}

void TMonthReport::BlockEnd() { EmptyLines(1, 1); }

void TMonthReport::SectionDemands()
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!fuels || !demands) return;
    const QString f1 = QStringLiteral("%.1n");
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        // An energy type without demands gets no title either.
        if (demands->GetDemandCount(id) == 0) continue;
        NewPageCheck(2);
        TitleLine(fuels->FuelName(f) + " demand" + AddSquareBracket(fuels->GetData(f)->GeteuFuelEnergyStr()));
        // The last argument selects the site: -1 here takes the total over the sites, while the
        // rows below pass a site index.
        ValueRow(lfNone, QString(), f1, demands->GetADemand(FYearNdx, id, -1, -1, -1),
                 [&](int32_t m) { return demands->GetMDemand(m, id, -1, -1, -1); });
        // With a single site, its row would only repeat the total above.
        if (sites && sites->SiteListCount() > 1)
            for (int32_t s = 0; s < sites->SiteCount(); ++s) {
                if (demands->GetDemandSiteCount(s, id) <= 0) continue;
                NewPageCheck(2);
                ValueRow(lfIndented, sites->GetSiteData(s)->GetDataName(), f1,
                         demands->GetADemand(FYearNdx, id, -1, -1, s),
                         [&](int32_t m) { return demands->GetMDemand(m, id, -1, -1, s); });
            }
        BlockEnd();
    }
}

void TMonthReport::SectionMarkets(bool ASales)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!markets || !fuels) return;
    for (int32_t e = 0; e < markets->GetMarketCount(mmtWholesale); ++e) {
        // A market without results (no calculation ran since it was made) has nothing to show.
        if (!markets->HasYearResults(e, FYearNdx)) continue;
        // Asks for room for the title, the total and the peak, plus one line for each priority
        // group, so a market with 4 groups asks for 7 lines.
        NewPageCheck(markets->PriorityGroupCount(e) + 3);
        const double total = ASales ? markets->GetAElecSale(FYearNdx, -1, e) : markets->GetAElecPurchase(FYearNdx, -1, e);
        // Written as a negated comparison so that a total that is not a number is skipped along
        // with zero and negative ones.
        if (!(total > 0)) continue;
        const TPriorityPeriods* data = markets->GetData(mmtWholesale, e);
        // A market without data or with an unknown energy type is still listed, with empty unit
        // texts.
        const TFuels* fuel = data ? fuels->GetDataUID(data->FuelId()) : nullptr;
        const QString U = AddSquareBracket(fuel ? fuel->GeteuFuelEnergyStr() : QString());
        const QString P = AddSquareBracket(fuel ? fuel->puFuelEnergyStr() : QString());
        TitleLine(markets->MarketName(e) + " " + QString(ASales ? "Exported" : "Imported").toLower() + " " + U);
        // The months past a planning period that ends within the year hold nothing.
        const int32_t end = markets->EndMonthOfYear(FYearNdx);
        // Wraps a month function so that it is never called at or past end, which is exclusive.
        // With end = 18 in a year of months 12 to 23, months 12 to 17 are read and 18 to 23 show
        // 0.0. F is copied into the result because the function passed in may be a temporary that
        // is gone before ValueRow calls the wrapper.
        const auto held = [end](const std::function<double(int32_t)>& F) {
            return [end, F](int32_t m) { return m < end ? F(m) : 0.0; };
        };
        // g is -1 for all priority groups together. The inner function captures g by value, since
        // it is called after this lambda has returned and its parameter no longer exists.
        auto month = [&](int32_t g) {
            return held([markets, e, g, ASales](int32_t m) {
                return ASales ? markets->GetMElecSale(m, g, e) : markets->GetMElecPurchase(m, g, e);
            });
        };
        ValueRow(lfNone, QString(), QStringLiteral("%.1n"), total, month(-1));
        // The split into priority groups is shown for the first market only, and only when it has
        // more than one group, as a single group would repeat the total.
        if (NotSpotAutoCalc() && e == 0 && markets->PriorityGroupCount(0) > 1)
            for (int32_t g = 0; g < markets->PriorityGroupCount(0); ++g)
                ValueRow(lfIndented, markets->PriorityName(e, g), QStringLiteral("%.1n"),
                         ASales ? markets->GetAElecSale(FYearNdx, g, e) : markets->GetAElecPurchase(FYearNdx, g, e),
                         month(g));
        // The peak has its own unit text and three decimals. Its year value comes from the
        // calculation and is not worked out from the months here.
        ValueRow(lfIndented, "Peak" + P, QStringLiteral("%.3n"),
                 ASales ? markets->GetAElecSalePeak(FYearNdx, -1, e) : markets->GetAElecPurchasePeak(FYearNdx, -1, e),
                 held([&](int32_t m) {
                     return ASales ? markets->GetMElecSalePeak(m, -1, e) : markets->GetMElecPurchasePeak(m, -1, e);
                 }));
        if (markets->ShowCO2Electricity(e))
            ValueRow(lfIndented, (ASales ? QStringLiteral("Avoided CO2 emission") : QStringLiteral("CO2 emission")) +
                                     MonthReportCo2Unit(),
                     QStringLiteral("%.1n"),
                     ASales ? markets->GetACO2ExportedElec(FYearNdx, e) : markets->GetACO2ImportedElec(FYearNdx, e),
                     held([&](int32_t m) {
                         return ASales ? markets->GetMCO2ExportedElec(m, e) : markets->GetMCO2ImportedElec(m, e);
                     }));
        BlockEnd();
    }
}

void TMonthReport::SectionUnits()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!units || !fuels) return;
    const QString f1 = QStringLiteral("%.1n"), f0 = QStringLiteral("%.0n"), f2 = QStringLiteral("%.2n");
    const int32_t y = FYearNdx;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        const TEnergyPlant* unit = units->GetProdUnit(u);
        NewPageCheck(16);
        TitleLine("Energy unit: " + units->EnergyPlantName(u));
        // All consumption rows of the unit come first, then all production rows; the same loop
        // body serves both and picks its getters by input.
        for (bool input : {true, false}) {
            const QString word = input ? QStringLiteral("consumption") : QStringLiteral("prod.");
            for (int32_t b = 0; b < fuels->FuelCount(); ++b) {
                const TFuels* F = fuels->GetData(b);
                const QString N = F->GetDataName();
                // The unit is asked by the energy type's name, while the values below are read by
                // its index b in the same list.
                if (input ? !units->CanUseThisInputEnergyType(u, N) : !units->CanUseThisOutputEnergyType(u, N)) continue;
                const bool checked = F->GetHeatValueChecked();
                // Drops the fuel unit row when it would repeat the energy row: the heat value is
                // checked, it is exactly 1.0 and both units have the same name apart from case,
                // such as "MWh" and "mwh". With the heat value unchecked there is no energy row,
                // so the unit row is always kept and no usable energy type ends up without a row.
                const bool unitRow = !(checked && F->GetThermalValue() == 1.0 &&
                                       F->GetUnitName().compare(F->GeteuFuelEnergyStr(), Qt::CaseInsensitive) == 0);
                // Needed even when the unit row is dropped, because the additional units below are
                // scaled from it.
                const double unitTotal = input ? units->GetAFuelConsumptionFuelUnit2(y, u, -1, b)
                                               : units->GetAFuelProductionFuelUnit2(y, u, -1, b);
                auto unitMonth = [&](int32_t m) {
                    return input ? units->GetMFuelConsumptionFuelUnit2(m, u, -1, b)
                                 : units->GetMFuelProductionFuelUnit2(m, u, -1, b);
                };
                if (unitRow) ValueRow(lfPlain, N + " " + word + " [" + F->GetUnitName() + "]", f1, unitTotal, unitMonth);
                if (checked)
                    ValueRow(lfPlain, N + " " + word + AddSquareBracket(F->GeteuFuelEnergyStr()), f1,
                             input ? units->GetAFuelConsumption2(y, u, b, fctEnergy)
                                   : units->GetAFuelProduction2(y, u, b, fctEnergy),
                             [&](int32_t m) {
                                 return input ? units->GetMFuelConsumption2(m, u, b, fctEnergy)
                                              : units->GetMFuelProduction2(m, u, b, fctEnergy);
                             });
                // Each additional unit is the fuel unit amount times its factor, for the total and
                // the months alike: 200 with a factor of 0.5 shows 100.
                if (checked)
                    for (int32_t k = 0; k < F->MoreUnits().Count(); ++k) {
                        const TFuelUnitItem& more = F->MoreUnits().Items(k);
                        ValueRow(lfPlain, N + " " + word + AddSquareBracket(more.NameStr), f1, unitTotal * more.Value,
                                 [&](int32_t m) { return unitMonth(m) * more.Value; });
                    }
            }
        }
        ValueRow(lfPlain, "Turn ons", f0, units->GetATurnOns(y, u), [&](int32_t m) { return units->GetMTurnOns(m, u); });
        ValueRow(lfPlain, "Turn offs", f0, units->GetAStops(y, u), [&](int32_t m) { return units->GetMStops(m, u); });
        ValueRow(lfPlain, "Operating hours", f0, units->GetAOperTime(y, u, -1),
                 [&](int32_t m) { return units->GetMOperTime(m, u, -1); });
        ValueRow(lfPlain, "Full load operating hours", f0, units->GetAFullLoadHours(y, u),
                 [&](int32_t m) { return units->GetMFullLoadHours(m, u); });
        // A unit without data or without a state counts as a boiler, which leads to neither of the
        // COP rows.
        const TProductionUnitType kind = unit && unit->State0() ? unit->State0()->ProductionUnitType() : puBoiler;
        if (kind == puElHeatPump)
            ValueRow(lfPlain, "COP heating", f2, units->GetACOPHeat(y, u), [&](int32_t m) { return units->GetMCOPHeat(m, u); });
        if (kind == puAbsorpCool || kind == puElectricalCool)
            ValueRow(lfPlain, "COP cooling", f2, units->GetACOPCooling(y, u),
                     [&](int32_t m) { return units->GetMCOPCooling(m, u); });
        ValueRow(lfPlain, "Utilization factor [%]", f2, units->GetAUtilzationFactor(y, u),
                 [&](int32_t m) { return units->GetMUtilzationFactor(m, u); });
        ValueRow(lfPlain, "Total efficiency [%]", f2, units->GetATotalEfficiency(y, u),
                 [&](int32_t m) { return units->GetMTotalEfficiency(m, u); });
        // The state is tested again because the fallback above only chose a kind and gave no
        // object to ask.
        if (unit && unit->State0() && unit->State0()->DoUseOrProduceCO2()) {
            ValueRow(lfPlain, "CO2 emission" + MonthReportCo2Unit(), f2, units->GetACO2Prod(y, u),
                     [&](int32_t m) { return units->GetMCO2Prod(m, u); });
            ValueRow(lfPlain, "Avoided CO2 emission" + MonthReportCo2Unit(), f2, units->GetACO2Consum(y, u),
                     [&](int32_t m) { return units->GetMCO2Consum(m, u); });
        }
        BlockEnd();
    }
}

void TMonthReport::SectionMissing(bool AMissingDemand)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    // The energy types are gathered first, so that no title is written without rows and the page
    // check can ask for the title plus all of them.
    std::vector<int32_t> withSeries;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        // A null series means there is nothing to report for this energy type in the year.
        if (AMissingDemand ? GetMissingDemand(id, FYearNdx, -1) : GetMissingProduction(id, FYearNdx, -1))
            withSeries.push_back(f);
    }
    if (withSeries.empty()) return;
    NewPageCheck(int32_t(withSeries.size()) + 1);
    TitleLine(AMissingDemand ? QStringLiteral("Missing production") : QStringLiteral("Missing consumption"));
    for (int32_t f : withSeries) {
        const uint32_t id = fuels->NdxToUid(f);
        // The same lookup gave a series in the first pass, which is why ts is used without a test.
        // A missing demand series is the one titled "Missing production", and the other way round.
        const TTimeValue* ts = AMissingDemand ? GetMissingDemand(id, FYearNdx, -1) : GetMissingProduction(id, FYearNdx, -1);
        ValueRow(lfPlain, fuels->GetData(f)->GetDataName() + " " + AddSquareBracket(fuels->GetData(f)->GeteuFuelEnergyStr()),
                 QStringLiteral("%.1n"), ts->Total(), [&](int32_t m) {
                     return AMissingDemand ? GetMonthMissingDemand(id, m, -1) : GetMonthMissingProduction(id, m, -1);
                 });
    }
    BlockEnd();
}

void TMonthReport::SectionRejection()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!units || !fuels || !sites || units->BlowOffCount() <= 0) return;
    const QString f0 = QStringLiteral("%.0n");
    for (int32_t s = 0; s < sites->SiteCount(); ++s)
        for (int32_t b = 0; b < fuels->FuelCount(); ++b) {
            const uint32_t id = fuels->NdxToUid(b);
            // This test takes the site's unique id, whereas the value getters below take the site
            // index s; the two must not be swapped.
            if (!units->BlowOffAtSite(id, sites->SiteNdxToUID(s))) continue;
            const double total = units->GetABlowOff(int32_t(id), FYearNdx, s);
            // Only an exact zero is left out; any other total, however small, gets its block.
            if (total == 0) continue;
            const QString T = QStringLiteral("%1 rejection").arg(fuels->FuelName(b));
            const QString U = AddSquareBracket(fuels->GetData(b)->GeteuFuelEnergyStr());
            NewPageCheck(6);
            const TSitedata* site = sites->GetSiteData(s);
            // Page and table are written apart here because their headings differ: the page names
            // the site after the title, the table has the title alone and a blank line.
            if (TReportCanvas* c = FCanvas) {
                c->SetBold(true);
                c->Print("\t" + T + ": " + (site ? site->GetDataName() : QString()));
                c->SetBold(false);
                c->CrLf();
            }
            if (TReportClipBoardData* t = ClipBoardData()) {
                t->AddEmptyCells(1);
                t->AddCell(T);
                t->CommitLine();
                t->AddLine(QString());
            }
            ValueRow(lfPlain, T + U, f0, total, [&](int32_t m) { return units->GetMBlowOff(int32_t(id), m, s); });
            EmptyLines(0, 1);
            for (int32_t c = 0; c < fuels->FuelCount(); ++c) {
                const uint32_t eid = fuels->NdxToUid(c);
                const double E = units->GetABlowOffEC(int32_t(id), int32_t(eid), FYearNdx, s);
                // One row for each energy type consumed in connection with the rejection; those
                // with a year total of exactly zero are passed over.
                if (E == 0) continue;
                ValueRow(lfPlain, fuels->FuelName(c) + " consumption" + U, f0, E,
                         [&](int32_t m) { return units->GetMBlowOffEC(int32_t(id), int32_t(eid), m, s); });
                EmptyLines(1, 3);
            }
        }
}

void TMonthReport::SectionStorageLosses()
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!stores || !fuels) return;
    // Writes the heading once, at the first store that includes losses, and not at all when there
    // is none.
    for (int32_t i = 0; i < stores->GetDataCount(); ++i)
        if (const TStStorageBaseData* d = stores->GetData(i); d && d->IncludeLoss()) {
            CellLine(QStringLiteral("Losses"), true);
            break;
        }
    // Also false when there is no sites object, so that the rows below fall back to the
    // single-site form and never touch sites.
    const bool manySites = sites && sites->SiteListCount() > 1;
    const QString f1 = QStringLiteral("%.1n");
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        // The -1 counts the stores of all sites; the count also sizes the page check, with one
        // line more for the title.
        const int32_t n = stores->GetStorageWithLossCount(-1, id);
        if (n <= 0) continue;
        NewPageCheck(n + 1);
        const QString U = AddSquareBracket(fuels->GetData(f)->GeteuFuelEnergyStr());
        const QString title = fuels->GetData(f)->GetDataName() + " Store Loss (total for site)";
        auto lossRow = [&](int32_t s, const QString& ALabel) {
            ValueRow(lfPlain, ALabel, f1, stores->GetAStorageLoss(FYearNdx, s, id, false),
                     [&](int32_t m) { return stores->GetMStorageLoss(m, s, id, false); });
        };
        if (manySites) {
            CellLine(title, true);
            for (int32_t s = 0; s < sites->SiteCount(); ++s)
                if (stores->GetStorageWithLossCount(s, id) > 0) lossRow(s, sites->SiteName(s) + U);
        } else {
            // One site: the values stand on the title's own line.
            lossRow(0, title);
        }
        BlockEnd();
    }
}

void TMonthReport::SectionTransmissions()
{
    TTransmissionCalc* lines = GetTransmissionCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!lines || !fuels) return;
    const QString f0 = QStringLiteral("%.0n"), f1 = QStringLiteral("%.1n");
    for (int32_t l = 0; l < lines->GetDataCount(); ++l) {
        TTransmissionData* D = lines->GetData(l);
        const uint32_t fuelId = D->FuelId();
        // The energy type and either site may be absent; the transmission is still listed, with
        // empty names in their place.
        const TFuels* fuel = fuels->GetDataUID(fuelId);
        const QString U = AddSquareBracket(fuel ? fuel->GeteuFuelEnergyStr() : QString());
        const TSitedata* a = D->GetSiteAAsSiteData();
        const TSitedata* b = D->GetSiteBAsSiteData();
        const QString nameA = a ? a->GetDataName() : QString(), nameB = b ? b->GetDataName() : QString();
        NewPageCheck(6);
        TitleLine((fuel ? fuel->GetDataName() : QString()) + " " +
                  QStringLiteral("Transmission between %1 and %2").arg(nameA, nameB));
        // The returned function keeps only a reference to the month array. That is enough because
        // ValueRow has made all its calls before the statement ends.
        auto monthOf = [](const TDoubleAr& AMonths) {
            return [&AMonths](int32_t m) { return AMonths[m]; };
        };
        // A direction is shown when the line is able to carry it, even if nothing was sent that
        // way in the year.
        if (D->SiteACanTransmitToB())
            ValueRow(lfPlain, QStringLiteral("From %1").arg(nameA) + U, f0, lines->GetATransmittedAB(FYearNdx, l, fuelId),
                     monthOf(D->MTransmittedAB()));
        if (D->SiteBCanTransmitToA()) {
            NewPageCheck(6);
            ValueRow(lfPlain, QStringLiteral("From %1").arg(nameB) + U, f0, lines->GetATransmittedBA(FYearNdx, l, fuelId),
                     monthOf(D->MTransmittedBA()));
        }
        NewPageCheck(6);
        // One row covers both directions: losses of 3 from A to B and 2 from B to A show as 5.
        ValueRow(lfPlain, "Loss " + U, f1, lines->GetALossAB(FYearNdx, l, fuelId) + lines->GetALossBA(FYearNdx, l, fuelId),
                 [D](int32_t m) { return D->MLossAB()[m] + D->MLossBA()[m]; });
        BlockEnd();
    }
}

void TMonthReport::SectionInletOutletStores()
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!stores || !sites || !fuels) return;
    const QString f1 = QStringLiteral("%.1n");
    const int32_t y = FYearNdx;
    for (int32_t s = 0; s < sites->SiteCount(); ++s)
        for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(s); ++k) {
            IStStorageInletOutletData* X = stores->GetInletOutletStore(s, k);
            // A store that was neither charged nor discharged in the year gets no block.
            if (!X || !(X->GetAInput(y) > 0 || X->GetAOutput(y) > 0)) continue;
            TKVBaseData* SD = X->GetStoreData();
            const TFuels* fuel = fuels->GetDataUID(X->GetStoreFuelID());
            const QString U = AddSquareBracket(fuel ? fuel->GeteuFuelEnergyStr() : QString());
            NewPageCheck(6);
            // Without store data the name comes from the inlet and outlet object itself, and the
            // cycle rows further down are left out.
            const QString head = (SD ? SD->GetDataName() : X->GetDataName()) + " " + U;
            if (TReportCanvas* c = FCanvas) {
                c->SetBold(true);
                c->Print("\t" + head);
                c->SetBold(false);
                c->CrLf();
            }
            if (TReportClipBoardData* t = ClipBoardData()) {
                // The heading goes into the first table column, which CellLine would leave empty.
                t->AddCell(head);
                t->CommitLine();
            }
            // These arrays cover the whole calculation and are indexed by the absolute month that
            // ValueRow passes in.
            const TDoubleAr& in = X->GetMInput();
            const TDoubleAr& out = X->GetMOutput();
            // Charging plus discharging (shown as leaving the site's side) less the losses
            // is the content's change, in the year and in every month.
            const TInletOutletStoreFlows year = InletOutletStoreYear(*X, y);
            // Works out all flows of a month; each row below picks out the one it shows.
            auto month = [X](int32_t i) { return InletOutletStoreMonth(*X, i); };
            ValueRow(lfPlain, QStringLiteral("Charging"), f1, year.Charging, [&](int32_t i) { return in[i]; });
            // Year and months are both negated, so the column can be added up. The total must keep
            // the same sign as its months.
            ValueRow(lfPlain, QStringLiteral("Discharging"), f1, -year.Discharging, [&](int32_t i) { return -out[i]; });
            // The outflow leaves the content like discharging, on a row of its own.
            if (X->GetOutflowTimeSeries() != 0) {
                const TDoubleAr& outflow = X->GetMOutflow();
                ValueRow(lfPlain, QStringLiteral("Outflow"), f1, -year.Outflow, [&](int32_t i) { return -outflow[i]; });
            }
            // A reservoir's inflow comes into the content like charging.
            if (X->GetInflowTimeSeries() != 0)
                ValueRow(lfPlain, QStringLiteral("Inflow"), f1, year.Inflow, [&](int32_t i) { return month(i).Inflow; });
            // For a store without inflow and outflow, charging 100, discharging shown as -90 and
            // losses of 4 give a change of 100 - 90 - 4 = 6.
            ValueRow(lfPlain, QStringLiteral("Change in storage content"), f1, year.Change,
                     [&](int32_t i) { return month(i).Change; });
            ValueRow(lfPlain, QStringLiteral("Losses"), f1, year.Losses, [&](int32_t i) { return month(i).Losses; });
            if (SD && stores->HasCycleCounter(SD->UniqueID())) {
                const TDoubleAr& cycles = X->GetMCycles();
                ValueRow(lfPlain, QStringLiteral("Full discharge equivalent cycles"), f1, X->GetACycles(y),
                         [&](int32_t i) { return cycles[i]; });
                // The counter runs on across the years, so it starts from the state at the end of
                // the year before; the first year starts from 0.
                const double before = y > 0 ? X->GetACyclesAccumulated(y - 1) : 0;
                ValueRow(lfPlain, QStringLiteral("Full discharge equivalent cycle counter"), f1,
                         X->GetACyclesAccumulated(y), [&](int32_t i) {
                             // Adds the year's months up to and including i to the starting state.
                             // With 40 before the year and 3 and 2 cycles in its first two months,
                             // these show 43 and 45. The sum starts at FM0 + 1, the year's first
                             // month, because earlier months are already in the starting value.
                             double sum = before;
                             for (int32_t m = FM0 + 1; m <= i; ++m) sum += cycles[m];
                             return sum;
                         });
            }
            BlockEnd();
        }
}

void TMonthReport::SectionResources()
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    const QString f1 = QStringLiteral("%.1n");
    const int32_t y = FYearNdx;
    bool first = true;
    for (int32_t l = 0; l < fuels->FuelCount(); ++l) {
        // Amounts within 1e-12 of zero count as rounding residue; the absolute value lets negative
        // amounts through as well.
        const bool consumed = std::abs(fuels->GetAFuelConsumptionFuelUnit(y, l)) > 1e-12;
        const bool produced = std::abs(fuels->GetAFuelProductionFuelUnit(y, l)) > 1e-12;
        if (!consumed && !produced) continue;
        // The common title waits for the first energy type that has something to show, so it never
        // stands over an empty list.
        if (first) {
            NewPageCheck(10);
            TitleLine(QStringLiteral("Resources"));
            first = false;
        }
        NewPageCheck(5);
        TitleLine(fuels->FuelName(l));
        const TFuels* F = fuels->GetData(l);
        const QString V = fuels->FuelUnit(l);
        for (bool consumption : {true, false}) {
            if (consumption ? !consumed : !produced) continue;
            const QString word = consumption ? QStringLiteral("Consumption") : QStringLiteral("Production");
            const double unitTotal =
                consumption ? fuels->GetAFuelConsumptionFuelUnit(y, l) : fuels->GetAFuelProductionFuelUnit(y, l);
            auto unitMonth = [&](int32_t m) {
                return consumption ? fuels->GetMFuelConsumptionFuelUnit(m, l) : fuels->GetMFuelProductionFuelUnit(m, l);
            };
            // The page shows the consumption word of the unit row in lower case.
            const QString printedWord = consumption ? QStringLiteral("consumption") : word;
            // The last argument is the table's label, which keeps the capital letter in
            // "Consumption". For production both labels are the same.
            ValueRow(lfPlain, printedWord + " [" + V + "]", f1, unitTotal, unitMonth, word + " [" + V + "]");
            const bool checked = F && F->GetHeatValueChecked();
            // The energy row is left out when the fuel unit's text is exactly the energy unit's
            // text, as the row above already has that unit. The F test inside checked also guards
            // the use of F here and in the loop below.
            if (checked && V != F->GeteuFuelEnergyStr())
                ValueRow(lfPlain, word + AddSquareBracket(F->GeteuFuelEnergyStr()), f1,
                         consumption ? fuels->GetAFuelConsumption(y, l) : fuels->GetAFuelProduction(y, l),
                         [&](int32_t m) {
                             return consumption ? fuels->GetMFuelConsumption(m, l) : fuels->GetMFuelProduction(m, l);
                         });
            if (checked)
                for (int32_t k = 0; k < F->MoreUnits().Count(); ++k) {
                    const TFuelUnitItem& more = F->MoreUnits().Items(k);
                    ValueRow(lfPlain, word + AddSquareBracket(more.NameStr), f1, unitTotal * more.Value,
                             [&](int32_t m) { return unitMonth(m) * more.Value; });
                }
        }
        BlockEnd();
    }
    // Comes on top of the blank line that ends each energy type, and is written even when none was
    // listed.
    BlockEnd();
}

void TMonthReport::ClosingNotes()
{
    // The notes are written in plain type whatever the sections before them have shown.
    CellLine(QStringLiteral("Consumption: The sum of demands, inputs, exports and losses"), false);
    CellLine(QStringLiteral("Production: The sum of outputs and imports"), false);
    BlockEnd();
}

}  // namespace kx
