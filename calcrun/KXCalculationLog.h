// The calculation log of one run: when it ended, with which program and solver, how
// long it took, its totals, one record per optimisation period of a mixed-integer run
// and what went wrong. It turns all of this into three lists of ";"-separated lines (a
// general block, a MILP table and the warning sections) that the run copies into the
// project identification, where they are saved with the project and printed by the
// calculation-log report.
//
// The warnings are kept as records (carrier and site, storage and site), not packed
// into texts, and a field that holds ";", a double quote or a line break is quoted the
// CSV way on export ("a;b" -> "\"a;b\""), so a name never shifts the columns. Read the
// lines back with SplitCalcLogLine, not by splitting at ";".
#pragma once

#include "bridge/EngDataCalcWarnings.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kx {

// The record of one optimisation period.
struct TMilpRec {
    double PreProcessSeconds = 0;
    double CalcTimeSeconds = 0;
    double PostProcessSeconds = 0;
    double TotalObjective = 0;
    double Gap = 0;  // percent
    bool StoppedOnTimeLimit = false;
    std::vector<TMissDemandItem> WarnMissDemand;
    QStringList WarnProdNotPos;
    QString WarnStoppedOnTimeLimit;  // one line, empty when the solve did not stop on the limit
    std::vector<TStorageContentItem> WarnStorageContentNotMet;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
};

struct TSimulMarketWarning {
    QString MarketName;
    int32_t Steps = 0;
    TDateTime FirstDt = 0;
};

class TCalculationLog {
public:
    TDateTime CalcTimeStamp() const { return FCalcTimeStamp; }
    void SetCalcTimeStamp(TDateTime Value) { FCalcTimeStamp = Value; }
    const QString& KalorimaxVersion() const { return FKalorimaxVersion; }
    void SetKalorimaxVersion(const QString& Value) { FKalorimaxVersion = Value; }
    std::vector<TMilpRec>& MilpCalcInfoList() { return FMilpCalcInfoList; }
    const std::vector<TMilpRec>& MilpCalcInfoList() const { return FMilpCalcInfoList; }
    const QString& SolverName() const { return FSolverName; }
    void SetSolverName(const QString& Value) { FSolverName = Value; }
    const QString& SolverVersion() const { return FSolverVersion; }
    void SetSolverVersion(const QString& Value) { FSolverVersion = Value; }
    int32_t TotalCalcTimeMilliS() const { return FTotalCalcTimeMilliS; }
    void SetTotalCalcTimeMilliS(int32_t Value) { FTotalCalcTimeMilliS = Value; }
    double TotalObjective() const { return FTotalObjective; }
    void SetTotalObjective(double Value) { FTotalObjective = Value; }
    // One offending item per line (line feeds), empty when none.
    const QString& TimeStepWarnings() const { return FTimeStepWarnings; }
    void SetTimeStepWarnings(const QString& Value) { FTimeStepWarnings = Value; }
    double TotalResult() const { return FTotalResult; }
    void SetTotalResult(double Value) { FTotalResult = Value; }
    // The economy's currency text that follows the total result.
    const QString& Currency() const { return FCurrency; }
    void SetCurrency(const QString& Value) { FCurrency = Value; }

    // The run's method: the mixed-integer solver, or the dispatch by priority (which has no
    // solver and no optimisation periods).
    bool UsesMilpSolver = true;

    bool AnyStoppedOnTimeLimit = false;
    bool AnyWarnMissDemand = false;
    bool AnyWarnProdNotPos = false;
    bool AnyWarnStorageContent = false;
    std::vector<TSimulMarketWarning> SimulMarketWarnings;
    // The solver's objective beside the result: the money the result books for the
    // payments the operation strategy includes (NaN: not known), and the part of the
    // objective on the extra days of the periods (which the result leaves to the next).
    double StrategyResult = std::numeric_limits<double>::quiet_NaN();
    double ObjectiveOfExtraDays = 0;
    // Over the result's days: the objective's money (without the stand-ins' penalty on
    // energy not met, which is no money; NaN: the objective less its extra days) and
    // that penalty.
    double ObjectiveAsMoney = std::numeric_limits<double>::quiet_NaN();
    double ObjectiveOfStandIns = 0;
    // The objective the result's payments are compared with: the money over its days.
    double ObjectiveOfResultDays() const
    {
        return std::isnan(ObjectiveAsMoney) ? FTotalObjective - ObjectiveOfExtraDays : ObjectiveAsMoney;
    }

    QStringList ExportLogSLGeneral;
    QStringList ExportLogSLMilp;
    QStringList ExportLogSLWarnings;

    // Fills the three export lists from the fields with the process-wide number and
    // date conventions: the general list anew, the other two appended to (the run
    // calls it once, on empty lists).
    void GenerateExportLogAsStringlist();

private:
    TDateTime FCalcTimeStamp = 0;
    QString FKalorimaxVersion;
    std::vector<TMilpRec> FMilpCalcInfoList;
    QString FSolverName;
    QString FSolverVersion;
    int32_t FTotalCalcTimeMilliS = 0;
    double FTotalObjective = 0;
    QString FTimeStepWarnings;
    double FTotalResult = 0;
    QString FCurrency;
};

// One exported line from its fields: joined by ";", a field with ";", '"', a line feed
// or a carriage return in double quotes (inner quotes doubled).
QString JoinCalcLogFields(const QStringList& Fields);
// The fields of an exported line; a line without quotes simply splits at ";". An
// unclosed quote runs to the end of the line.
QStringList SplitCalcLogLine(const QString& Line);

// The log of the calculation now running or last run (nullptr when none exists). Each
// calculation object makes its own and points this at it while it lives.
TCalculationLog* CurrentCalculationLog();
void SetCurrentCalculationLog(TCalculationLog* Log);

}  // namespace kx
