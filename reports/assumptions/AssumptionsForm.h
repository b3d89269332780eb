// The report window "Catalogue of technical assumptions" (report id 12000): every input of
// the current alternative, chapter by chapter, printed onto the report canvas and, line
// by line, into the copy-as-data table: the project description, the external
// conditions (planning period, holidays, weather series, indexes), the sites and
// transmissions of every carrier, the resources, the demands, the energy units and the
// storages, the markets, the operation strategy, the emissions and the formula appendix.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "document/KVBaseReportForm.h"

namespace kx {

class TDemandData;
class TEnergyPlant;
class TKVBaseData;
class TReportCanvas;
class TTimeValue;

class TTAssumptionsForm : public TKVBaseReportForm {
public:
    TTAssumptionsForm();
    QString ClassName() const override { return QStringLiteral("TTAssumptionsForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The sections; each writes its lines into the window's table as it prints them.
    void PrintExternalConditions(TReportCanvas& C);
    void PrintSites(TReportCanvas& C, uint32_t FuelId);
    void PrintTransmissions(TReportCanvas& C, uint32_t FuelId);
    void PrintResources(TReportCanvas& C);
    // A carrier's demands: list, markets, amounts with their total, peaks and details.
    void PrintDemands(TReportCanvas& C, uint32_t FuelId);
    // Every wholesale market, then which units and demands are connected to which.
    void PrintMarkets(TReportCanvas& C);
    void PrintMarketConnections(TReportCanvas& C);
    void PrintEmissions(TReportCanvas& C);
    // The appendix: the emissions' payment formulas and the time-series functions.
    void PrintEmissionFormulas(TReportCanvas& C);
    void PrintTimeSeriesFunctions(TReportCanvas& C);
    // The "Energy units" chapter (production units, then rejection units) and the
    // "Storages" chapter, both under the current chapter number.
    void PrintEnergyUnitsAndStorages(TReportCanvas& C);
    void PrintRejectionUnit(TReportCanvas& C, int32_t Index);
    void PrintProductionUnit(TReportCanvas& C, int32_t Index);
    void PrintStorage(TReportCanvas& C, int32_t Index);
    // The first operation state's power curve as a boxed table, with the efficiencies
    // of the outputs where the unit has exactly one input in a power unit.
    void PrintPowerCurveTable(TReportCanvas& C, TEnergyPlant& Unit);
    // The label of a power-curve point (with its leading tab): "Linear", "Max.", 2, ...
    static QString PowerCurveRowLabel(int32_t Point, int32_t PointCount);
    // An output's efficiency in per cent of the summed input; "-" without input.
    static QString EfficiencyText(double OutputKW, double InputSumKW);
    // The (first, last) columns of each block of the power-curve table for the columns'
    // widths in characters.
    static std::vector<std::pair<int32_t, int32_t>> PowerCurveBlocks(const std::vector<int32_t>& Widths);
    // The periods in which a unit, a storage or a transmission is not available, and
    // the months it operates in when the investment or budget module is in use.
    void PrintNonAvailability(TReportCanvas& C, TKVBaseData& Owner);
    // Monthly average, minimum and maximum of a series from its first to its last month,
    // the whole period in bold and, unless WithoutNote, how the series moves on.
    void PrintMonthlyStatistics(TReportCanvas& C, TTimeValue& TV, bool WeekBasis, bool WithoutNote);
    // The decimals (0 to 3) the values of the series need.
    static int32_t TimeValueDecimals(TTimeValue& TV);
    // The pattern a holiday's day and month are written in, from a short date format.
    static QString DayMonthPattern(const QString& ShortDateFormat, QChar DateSeparator);
    // A holiday's day and month in that pattern (see the source for dates that do not
    // exist in year 1).
    static QString HolidayText(int32_t Day, int32_t Month, const QString& Pattern);

    // The chapter headings of the last run as (chapter number, title).
    const std::vector<std::pair<int32_t, QString>>& Chapters() const { return FChapters; }

    int32_t Pnum = 0;
    int32_t Snum = 0;
    uint16_t firstMonth = 1;

private:
    void Chapter(const QString& Title) { FChapters.emplace_back(Pnum, Title); }
    void PrintPlanningPeriod(TReportCanvas& C);
    void PrintHolidays(TReportCanvas& C);
    void PrintWeatherTimeseries(TReportCanvas& C);
    void PrintIndexes(TReportCanvas& C);
    void PrintIndexAnnualChanges(TReportCanvas& C, int32_t FirstYear, double FirstChange);
    void PrintDemandDetails(TReportCanvas& C, uint32_t FuelId, const std::vector<TDemandData*>& List);
    void PrintOrdinaryRows(TReportCanvas& C, TEnergyPlant& U);
    void PrintElectrolyzerRows(TReportCanvas& C, TEnergyPlant& U);
    void PrintSolarRows(TReportCanvas& C, TEnergyPlant& U);
    void PrintHeatPumpRows(TReportCanvas& C, TEnergyPlant& U);
    void PrintWindFarmRows(TReportCanvas& C, TEnergyPlant& U, int32_t Index);
    // "\t" label "\t" value ["\t" unit], the texts as cells; a title line alone.
    void ValueRow(TReportCanvas& C, const QString& Label, const QString& Value, const QString& Unit);
    void ValueRowNoUnit(TReportCanvas& C, const QString& Label, const QString& Value);
    void TitleLine(TReportCanvas& C, const QString& Title, bool Bold);
    void BlankLine(TReportCanvas& C);
    void AddLine(const QString& Text);
    void AddCell(const QString& Text);
    void CommitLine();

    std::vector<std::pair<int32_t, QString>> FChapters;
};

}  // namespace kx
