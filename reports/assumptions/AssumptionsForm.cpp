/*
 * Prints the technical assumptions in two stages. GetData brings the demands and the units' power
 * curves up to date and then, on request, starts the printed report; ReportRowPrint writes the
 * whole catalogue in one call, chapter after chapter. The chapters share the running numbers Pnum
 * and Snum, so these must be advanced before a heading or a chapter entry reads them. Each table
 * line goes through AddLine, or through AddCell followed by CommitLine. The economy report state
 * is shared beyond this form and is filled before the first chapter and given up after the last.
 */
#include "reports/assumptions/AssumptionsForm.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "reports/assumptions/OperationStrategyText.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"

namespace kx {

namespace {
const QString ReportTitleText = QStringLiteral("Catalogue of technical assumptions");

// Uses the same test as PrintTimeSeriesFunctions, so a count above zero means that section has at
// least one series to list. Without external conditions the count is 0.
int32_t TimeSeriesFunctionCount(TExtCondCalc* Ext)
{
    int32_t n = 0;
    for (int32_t i = 0; Ext && i < Ext->GetWeatherCount(); ++i)
        if (TExtCondWeather* w = Ext->GetWeather(i); w && w->WeatherDataType() == wdtTSFunctions) ++n;
    return n;
}
}  // namespace

TTAssumptionsForm::TTAssumptionsForm() { SetNeedCalculation(false); }

void TTAssumptionsForm::AddLine(const QString& Text)
{
    // The three table helpers do nothing when the window has no table, so the printing code can
    // call them without a test.
    if (TReportClipBoardData* cb = ClipBoardData()) cb->AddLine(Text);
}

void TTAssumptionsForm::AddCell(const QString& Text)
{
    if (TReportClipBoardData* cb = ClipBoardData()) cb->AddCell(Text);
}

void TTAssumptionsForm::CommitLine()
{
    if (TReportClipBoardData* cb = ClipBoardData()) cb->CommitLine();
}

void TTAssumptionsForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FStartOrientation = poPortrait;
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(ReportTitleText, alt ? alt->GetName() : QString());
    // Demands and power curves are refreshed before the report is started below, because the
    // sections read them while printing.
    if (TDemandCalc* demands = GetDemandCalc()) demands->CollateDemands(-1);
    // The power-curve tables read the units' carrier tables and power units; problems
    // found here are the data windows' business, not the report's.
    if (const TEnergyPlantCalc* units = GetEnergyPlantCalc()) units->UpdatePowerUnitsInAllPowercurves(nullptr, false);
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TTAssumptionsForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    TReportCanvas& C = ReportPrinter;
    // Emptied first, so that a second run does not append its chapters to those of the first.
    FChapters.clear();
    TExtCondCalc* ext = GetExtCondCalc();
    TEcoReportState& st = EcoReportState();
    st.ReportKind = uint8_t(TAS);
    st.ClipBoard = ClipBoardData();
    if (ext) {
        uint16_t y = 0, m = 0, d = 0;
        DecodeDate(ext->CalcStartTime(), y, m, d);
        st.FirstYear = y;
        // The month must be stored before the next DecodeDate call, which overwrites y, m and d
        // with the end date.
        firstMonth = m;
        st.StartMonth = m;
        DecodeDate(ext->CalcEndTime(), y, m, d);
        st.LastYear = y;
    }
    Valid = false;
    Pnum = 1;
    PrintProjectDescription(C, Pnum, Snum);
    Chapter(QStringLiteral("Project Description"));

    ++Pnum;
    PrintExternalConditions(C);

    TFuelDataCalc* fuels = GetFuelDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    TDemandCalc* demands = GetDemandCalc();
    const int32_t fuelCount = fuels ? fuels->FuelCount() : 0;
    auto transCount = [&](uint32_t Fuel) { return trans ? trans->GetDataCountByType(Fuel) : 0; };

    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool constraints = pid && pid->GetData() && pid->GetData()->IncludeTransmissionConstraints();
    if (constraints) {
        Snum = 1;
        ++Pnum;
        NewReportPageIfNeeded(C, 10);
        PrintNumberedHeading(C, QStringLiteral("Sites"), 1, Pnum, Snum);
        Chapter(QStringLiteral("Sites"));
        // Carriers without a transmission are passed over, so the sites chapter covers the same
        // carriers as the transmissions chapter.
        for (int32_t i = 0; i < fuelCount; ++i)
            if (const uint32_t id = fuels->NdxToUid(i); transCount(id) > 0) PrintSites(C, id);
    }
    if (trans && trans->GetDataCount() > 0) {
        Snum = 1;
        ++Pnum;
        NewReportPageIfNeeded(C, 10);
        PrintNumberedHeading(C, QStringLiteral("Transmissions"), 1, Pnum, Snum);
        Chapter(QStringLiteral("Transmissions"));
    }
    for (int32_t i = 0; i < fuelCount; ++i)
        if (const uint32_t id = fuels->NdxToUid(i); transCount(id) > 0) {
            PrintTransmissions(C, id);
            // Advanced after a printed carrier only, which keeps the section numbers free of gaps:
            // if the first and third carriers have transmissions, they become sections 1 and 2.
            ++Snum;
        }
    if (fuelCount > 0) {
        ++Pnum;
        PrintResources(C);
    }
    if (demands && demands->GetDataCountD() > 0) {
        ++Pnum;
        Snum = 1;
        NewReportPageIfNeeded(C, 10);
        PrintNumberedHeading(C, QStringLiteral("Demands"), 1, Pnum, Snum);
        Chapter(QStringLiteral("Demands"));
        for (int32_t i = 0; i < fuelCount; ++i)
            if (const uint32_t id = fuels->NdxToUid(i); demands->GetDemandCount(id) > 0) {
                PrintDemands(C, id);
                ++Snum;
            }
        ++Pnum;
    }
    Chapter(QStringLiteral("Energy units"));
    Chapter(QStringLiteral("Storages"));
    PrintEnergyUnitsAndStorages(C);
    ++Pnum;
    // No Chapter call is needed here, since PrintMarkets records its own entry as "Market" or
    // "Markets".
    PrintMarkets(C);
    ++Pnum;
    Snum = 1;
    Chapter(QStringLiteral("Operation strategy"));
    PrintOperationStrategy(C, TAS, ClipBoardData(), Pnum, 1);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const int32_t emissions = eco ? eco->EmissionsCount() : 0;
    if (emissions > 0) {
        ++Pnum;
        Snum = 1;
        NewReportPageIfNeeded(C, 15);
        Chapter(QStringLiteral("Emissions"));
        PrintEmissions(C);
    }
    const int32_t functions = TimeSeriesFunctionCount(ext);
    if (emissions > 0 || functions > 0) {
        NewReportPageIfNeeded(C, 0);
        PrintNumberedHeading(C, QStringLiteral("APPENDIX: Formulas"), 3, Pnum, Snum);
        // Entered directly instead of through Chapter, because the appendix is listed under number
        // 0 and not under the current Pnum.
        FChapters.emplace_back(0, QStringLiteral("APPENDIX: Formulas"));
        C.NewLine();
        AddLine(QString());
    }
    // The formulas keep the number of the emissions chapter, while the functions below take the
    // next one: with emissions in chapter 10, the functions get 11.
    if (emissions > 0) PrintEmissionFormulas(C);
    if (functions > 0) {
        ++Pnum;
        Snum = 1;
        NewReportPageIfNeeded(C, 15);
        PrintTimeSeriesFunctions(C);
    }
    // The table belongs to this window, so the shared state must not keep pointing to it after the
    // run.
    st.ClipBoard = nullptr;
}

}  // namespace kx
