// The end of every calculation run, successful or not: the periods' figures become
// the calculation log, whose three lists are copied into the project identification
// (saved with the project), and the calculation's warnings go to the project
// identification's warning list: solves stopped on the time limit, demands not met,
// markets with simultaneous import and export, storage contents not met. Also the
// time-step resolution check that the run makes when it sets up its first period.
#pragma once

#include "calcrun/KXCalculationLog.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kx {

class TProjectID;
class TTimeValue;

// What one period contributes to the calculation summary.
struct TMilpCalcRes {
    TDateTime DT = 0;
    TDateTime DTTo = 0;
    bool StoppedOnTimeLimit = false;
    double ResultGap = 0;
    double PreProces = 0;
    double CalcTime = 0;
    double PostProces = 0;
    double ResultObjective = 0;
    double ObjectiveOfExtraDays = 0;  // the part of ResultObjective on the extra days
    // Over the result's days, as the solution's values give them: the objective without
    // the stand-ins' penalty on energy not met, which is no money (NaN: not known, taken
    // as ResultObjective less the extra days), and that penalty.
    double ObjectiveAsMoney = std::numeric_limits<double>::quiet_NaN();
    double ObjectiveOfStandIns = 0;
    std::vector<TMissDemandItem> WarnMissDemand;
    QStringList WarnProdNotPossible;
    std::vector<TStorageContentItem> WarnStorageContent;
    std::vector<int> SimulMarketSteps;          // per electricity market (by index)
    std::vector<TDateTime> SimulMarketFirstDt;  // per market: the first such step
};

// An electricity market as the simultaneous import-and-export warning needs it.
struct TCalcSummaryMarket {
    QString Name;
    bool PreventSimultaneousOperation = false;
};

// What the summary and the time-step check read of the program; every member may be
// empty (no project identification: the log is filled but nothing is copied or warned).
struct TCalcSummaryServices {
    std::function<TProjectID*()> ProjectID;  // the current alternative's
    std::function<QString()> AltName;
    std::function<int32_t()> SiteCount;
    std::function<std::vector<TCalcSummaryMarket>()> ElectricityMarkets;  // by market index
    std::function<QString()> ProgramVersion;
    // The economy's annual report rows are filled and the income before tax of row 1
    // handed over.
    std::function<double()> TotalResult;
    // The money the result books for the payments the operation strategy includes
    // (revenues less expenditures over the calculated months): the objective's terms.
    std::function<double()> StrategyResult;
    std::function<QString()> Currency;
    std::function<TDateTime()> Now;
    // The time-step check.
    std::function<bool()> IsCalcAutoTest;
    std::function<bool()> XMLModCMD;
    // The names of the weather series, demands and fuels with values off the step grid,
    // in that order (the weather series' flags are refreshed on the way).
    std::function<QStringList()> TimeStepOffendingItems;
    // What the run assumes of entered series that hold fewer values than it has steps:
    // a note per weather series or demand series (a single value, or values coarser than
    // the calculation step, which then hold for the steps until the next).
    std::function<QStringList()> SeriesAssumptions;
    std::function<void(const QString&)> ReportInformation;
};

// The note of a series with those points for a calculation step of StepMinutes, empty
// when each step has a value of its own.
QString SeriesAssumptionNote(const QString& Name, const TTimeValue& Series, int32_t StepMinutes);

// The services over the current alternative's calculation-side objects, the settings
// and the event log.
TCalcSummaryServices ProgramCalcSummaryServices();

// The packed warning texts of the bridge as records: missing demands are lines of
// "carrier" or "carrier;site"; productions not possible are lines; storage contents
// are ";"-separated entries of "storage\nsite". Empty lines and entries are dropped.
std::vector<TMissDemandItem> SplitMissDemandText(const std::string& Text);
QStringList SplitProdNotPossibleText(const std::string& Text);
std::vector<TStorageContentItem> SplitStorageContentText(const std::string& Text);

// The run's summary; empties List at its end.
void RunCalculationSummary(std::vector<TMilpCalcRes>& List, double TotalObjective, int32_t TotalCalcTimeMilliS,
                           const QString& TimeStepWarningStr, bool CalcOk, TCalculationLog& Log,
                           const TCalcSummaryServices& S);

// Per market without the prevention flag: the steps summed over the periods and the
// earliest first step; markets without such steps are left out.
std::vector<TSimulMarketWarning> CollectSimulMarketWarnings(const std::vector<TMilpCalcRes>& List,
                                                            const std::vector<TCalcSummaryMarket>& Markets);
void AddSimulMarketWarnings(TProjectID& PID, const std::vector<TSimulMarketWarning>& Warnings);

// The time-step resolution check: the offending items as ">name" lines (line feeds),
// warned about unless switched off; empty in automatic calculation tests.
QString CheckTimeStepResolution(const TCalcSummaryServices& S);
// The project's notes of the last run are dropped when a run starts; what the periods
// note while they run (SitesCalcLogWarning) the summary keeps after its own warnings.
void StartCalculationNotes(const TCalcSummaryServices& S);
// A note of calculation code (any thread): while a run is between its start and its
// summary, a line of the run's notes in its calculation log (Once: unless it holds the
// line already); otherwise a warning in the event log. Never a window.
void AddCalculationNote(const QString& Text, bool Once);

inline constexpr const char* TimeStepWarningHeading =
    "The following items have a resolution that doesn't match the calculation step:";
inline constexpr const char* TimeStepWarningFooter = "This check can be disabled in Calculation Setup.";

}  // namespace kx
