#include "results/MonthReport.h"

#include <vector>

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/ReportClipBoardData.h"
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
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

namespace {
const QString kMonthReportTitle = QStringLiteral("Energy conversion, monthly");
}  // namespace

TMonthReport::TMonthReport() { SetNeedCalculation(true); }

bool TMonthReport::NeedCalculationUncond()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    return !ExportConfig().FromNodeFlag && !(units && units->AnyPowerTimeseriesPresent());
}

void TMonthReport::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    FStartOrientation = poLandScape;
    FReportTitle = kMonthReportTitle;
    const int32_t m = MonthOf(CBegin());
    for (int32_t i = 1; i <= 12; ++i) TheMonths[size_t(i - 1)] = FormatSettings().ShortMonthNames[size_t((i + m - 2) % 12)];
    if (!FromNode) {
        const TExportConfig& cfg = ExportConfig();
        if (cfg.DataResolution == rTSMonth || cfg.DataResolution == rTSYear) {
            TMonthYearTableOptions o;
            o.Format = FormatSettings();
            o.Resolution = cfg.DataResolution;
            o.Destination = cfg.DataDestination;
            o.FileName = cfg.ExportFileSaveName;
            o.ProjectFile = KXAppContext().CurrentFile();
            CopyMonthYearValues(o);
        } else if (cfg.DataResolution != rExit) {
            TConversionExportOptions o = TConversionExportOptions::FromConfig(cfg, FormatSettings());
            o.ProjectFile = KXAppContext().CurrentFile();
            TConversionExport(o).Run();
        }
        return;
    }
    if (DoPrintNow) {
        TKVMain* alt = CurrentKVMain();
        const QString title = KVMainList().Count() < 2 || !alt ? FReportTitle : ReportHeader(FReportTitle, alt->GetAltName());
        ExecutePrintedReport(title, RowPrintEvent(), poLandScape, this, true);
    }
}

void TMonthReport::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    Valid = false;
    FCanvas = &ReportPrinter;
    PrintRows();
    FCanvas = nullptr;
}

void TMonthReport::FillTable()
{
    FCanvas = nullptr;
    PrintRows();
}

void TMonthReport::PrintRows()
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    FM0 = ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * FYearNdx)) - 1;
    PrintHeading();
    SectionDemands();
    SectionMarkets(true);
    SectionMarkets(false);
    SectionUnits();
    SectionMissing(true);
    SectionMissing(false);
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
        const float w = float((c->SectionRight() - c->SectionLeft() - 50 - 20) / 12);
        c->ClearTabs();
        c->SetTab(c->SectionLeft() + 5, pjLeft, 43.5);
        c->SetTab(kTabAfterPrevious, pjRight, 20);
        for (int32_t i = 0; i < 12; ++i) c->SetTab(kTabAfterPrevious, pjRight, w);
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
        t->AddEmptyCells(3);
        t->AddCell(QStringLiteral("Total"));
        for (const QString& m : TheMonths) t->AddCell(m);
        t->CommitLine();
    }
}

void TMonthReport::NewPageCheck(int32_t ALines)
{
    if (FCanvas) CheckNewPage(*FCanvas, ALines);
}

void TMonthReport::TitleLine(const QString& ATitle)
{
    if (FCanvas) PrintlnBold("\t" + ATitle);
    if (TReportClipBoardData* t = ClipBoardData()) t->AddLine(ATitle);
}

void TMonthReport::ValueRow(TLabelForm AForm, const QString& ALabel, const QString& AFormat, double ATotal,
                            const std::function<double(int32_t)>& AMonth)
{
    const QString total = Format(AFormat, {ATotal});
    std::array<QString, 12> months;
    for (int32_t j = 1; j <= 12; ++j) months[size_t(j - 1)] = Format(AFormat, {AMonth(FM0 + j)});
    if (TReportCanvas* c = FCanvas) {
        c->SetBold(true);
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
        t->AddCell(AForm == lfNone ? QString() : ALabel);
        t->AddEmptyCells(1);
        t->AddCell(total);
        for (const QString& m : months) t->AddCell(m);
        t->CommitLine();
    }
}

void TMonthReport::BlockEnd()
{
    if (FCanvas) FCanvas->CrLf();
    if (TReportClipBoardData* t = ClipBoardData()) t->AddLine(QString());
}

void TMonthReport::SectionDemands()
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!fuels || !demands) return;
    const QString f1 = QStringLiteral("%.1n");
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        if (demands->GetDemandCount(id) == 0) continue;
        NewPageCheck(2);
        TitleLine(fuels->FuelName(f) + " demand" + AddSquareBracket(fuels->GetData(f)->GeteuFuelEnergyStr()));
        ValueRow(lfNone, QString(), f1, demands->GetADemand(FYearNdx, id, -1, -1, -1),
                 [&](int32_t m) { return demands->GetMDemand(m, id, -1, -1, -1); });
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
        NewPageCheck(markets->PriorityGroupCount(e) + 3);
        const double total = ASales ? markets->GetAElecSale(FYearNdx, -1, e) : markets->GetAElecPurchase(FYearNdx, -1, e);
        if (!(total > 0)) continue;
        const TPriorityPeriods* data = markets->GetData(mmtWholesale, e);
        const TFuels* fuel = data ? fuels->GetDataUID(data->FuelId()) : nullptr;
        const QString U = AddSquareBracket(fuel ? fuel->GeteuFuelEnergyStr() : QString());
        const QString P = AddSquareBracket(fuel ? fuel->puFuelEnergyStr() : QString());
        TitleLine(markets->MarketName(e) + " " + QString(ASales ? "Exported" : "Imported").toLower() + " " + U);
        auto month = [&](int32_t g) {
            return [markets, e, g, ASales](int32_t m) {
                return ASales ? markets->GetMElecSale(m, g, e) : markets->GetMElecPurchase(m, g, e);
            };
        };
        ValueRow(lfNone, QString(), QStringLiteral("%.1n"), total, month(-1));
        if (NotSpotAutoCalc() && e == 0 && markets->PriorityGroupCount(0) > 1)
            for (int32_t g = 0; g < markets->PriorityGroupCount(0); ++g)
                ValueRow(lfIndented, markets->PriorityName(e, g), QStringLiteral("%.1n"),
                         ASales ? markets->GetAElecSale(FYearNdx, g, e) : markets->GetAElecPurchase(FYearNdx, g, e),
                         month(g));
        ValueRow(lfIndented, "Peak" + P, QStringLiteral("%.3n"),
                 ASales ? markets->GetAElecSalePeak(FYearNdx, -1, e) : markets->GetAElecPurchasePeak(FYearNdx, -1, e),
                 [&](int32_t m) {
                     return ASales ? markets->GetMElecSalePeak(m, -1, e) : markets->GetMElecPurchasePeak(m, -1, e);
                 });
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
        for (bool input : {true, false}) {
            const QString word = input ? QStringLiteral("consumption") : QStringLiteral("prod.");
            for (int32_t b = 0; b < fuels->FuelCount(); ++b) {
                const TFuels* F = fuels->GetData(b);
                const QString N = F->GetDataName();
                if (input ? !units->CanUseThisInputEnergyType(u, N) : !units->CanUseThisOutputEnergyType(u, N)) continue;
                const bool checked = F->GetHeatValueChecked();
                const bool unitRow = !(checked && F->GetThermalValue() == 1.0 &&
                                       F->GetUnitName().compare(F->GeteuFuelEnergyStr(), Qt::CaseInsensitive) == 0);
                if (unitRow)
                    ValueRow(lfPlain, N + " " + word + " [" + F->GetUnitName() + "]", f1,
                             input ? units->GetAFuelConsumptionFuelUnit2(y, u, -1, b)
                                   : units->GetAFuelProductionFuelUnit2(y, u, -1, b),
                             [&](int32_t m) {
                                 return input ? units->GetMFuelConsumptionFuelUnit2(m, u, -1, b)
                                              : units->GetMFuelProductionFuelUnit2(m, u, -1, b);
                             });
                if (checked)
                    ValueRow(lfPlain, N + " " + word + AddSquareBracket(F->GeteuFuelEnergyStr()), f1,
                             input ? units->GetAFuelConsumption2(y, u, b, fctEnergy)
                                   : units->GetAFuelProduction2(y, u, b, fctEnergy),
                             [&](int32_t m) {
                                 return input ? units->GetMFuelConsumption2(m, u, b, fctEnergy)
                                              : units->GetMFuelProduction2(m, u, b, fctEnergy);
                             });
            }
        }
        ValueRow(lfPlain, "Turn ons", f0, units->GetATurnOns(y, u), [&](int32_t m) { return units->GetMTurnOns(m, u); });
        ValueRow(lfPlain, "Turn offs", f0, units->GetAStops(y, u), [&](int32_t m) { return units->GetMStops(m, u); });
        ValueRow(lfPlain, "Operating hours", f0, units->GetAOperTime(y, u, -1),
                 [&](int32_t m) { return units->GetMOperTime(m, u, -1); });
        ValueRow(lfPlain, "Full load operating hours", f0, units->GetAFullLoadHours(y, u),
                 [&](int32_t m) { return units->GetMFullLoadHours(m, u); });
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
        BlockEnd();
    }
}

void TMonthReport::SectionMissing(bool AMissingDemand)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    std::vector<int32_t> withSeries;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        if (AMissingDemand ? GetMissingDemand(id, FYearNdx, -1) : GetMissingProduction(id, FYearNdx, -1))
            withSeries.push_back(f);
    }
    if (withSeries.empty()) return;
    NewPageCheck(int32_t(withSeries.size()) + 1);
    TitleLine(AMissingDemand ? QStringLiteral("Missing production") : QStringLiteral("Missing consumption"));
    for (int32_t f : withSeries) {
        const uint32_t id = fuels->NdxToUid(f);
        const TTimeValue* ts = AMissingDemand ? GetMissingDemand(id, FYearNdx, -1) : GetMissingProduction(id, FYearNdx, -1);
        ValueRow(lfPlain, fuels->GetData(f)->GetDataName() + " " + AddSquareBracket(fuels->GetData(f)->GeteuFuelEnergyStr()),
                 QStringLiteral("%.1n"), ts->Total(), [&](int32_t m) {
                     return AMissingDemand ? GetMonthMissingDemand(id, m, -1) : GetMonthMissingProduction(id, m, -1);
                 });
    }
    BlockEnd();
}

}  // namespace kx
