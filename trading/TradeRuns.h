// The trading module's calculation runs, without windows: the day-ahead run (bring the
// project up to now, step the trade-calculation state through the period, turn the
// result into day-ahead, block and primary-reserve bids and the realised production),
// the regulating-market run (force each regulating hour and price the change in income)
// and the two files a run writes (the trade-array dump and the energy-conversion export
// with its clean-up by age). The trading main window owns one TKmarktTradeRuns and fills
// its window side (TTradeRunWindow); headless callers and tests leave it empty.
#pragma once

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "trading/KaloriMarktData.h"
#include "units/EnergyPlant.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKXArtExpression;
class TKmarktFailPlanProdNotification;

// The forced regulating hours and the held-back primary reserve of one run, one slot per
// traded unit in the trading calculation object's order.
class TRegCalcData {
public:
    explicit TRegCalcData(int32_t Count);
    std::vector<TDateTime> UpTime, DownTime;      // 0: none
    std::vector<double> UpAmount, DownAmount;     // MW forced at that hour
    std::vector<double> PrimPosLimit, PrimNegLimit;  // MW held back; 0: none
    void ClearPrim();
    void ClearReg();
};

// Whole hours in ascending order.
using TRegDateTimes = std::vector<TDateTime>;

// What the regulating set-up dialog is asked and answers: the candidate hours, the
// chosen period item (0 next hour, 1 rest of day, 2 all hours with planned production,
// 3 specific hours), the two kinds and the ticked hours of item 3.
struct TRegSetupRequest {
    std::vector<TDateTime> Hours;  // one line per candidate hour
    bool Debug = false;            // item 3 and the hour list offered
    int32_t Period = 0;
    bool Upwards = true, Downwards = true;
    std::vector<bool> Checked;     // per candidate hour
};

// The window side of the runs; each empty slot is simply not served.
struct TTradeRunWindow {
    // The result chart: free, gather, period and days, update timer on.
    std::function<void(TDateTime Start, TDateTime End, int32_t Days)> RefreshResultChart;
    std::function<void()> UpdateNotifications;  // the notification list
    std::function<void()> UpdateBidTable;       // the bid and production table
    std::function<void()> UpdateBtnColors;
    // The tags of the time-series buttons, and a hint for one.
    std::function<std::vector<uint32_t>()> TimeSeriesButtonTags;
    std::function<void(uint32_t Tag, const QString& Hint)> SetTimeSeriesHint;
    // Debug output of the regulating run: print the chart, gather the income report.
    std::function<void()> RegulatingDebugOutput;
    // The progress group: visible, position, maximum.
    std::function<void(bool Visible, int32_t Pos, int32_t Max)> Progress;
};

// The program-wide side: the regulating set-up dialog (filled by the windows layer;
// empty: every request is cancelled).
struct TTradeRunHooks {
    std::function<bool(TRegSetupRequest&)> RegSetupDialog;
};
TTradeRunHooks& TradeRunHooks();

// ---- the rules of the runs, one step or hour at a time ------------------------------------

// A spot bid price as it counts in a step's mean price: the no-bid markers
// +-2147483647 count as 2500 for a consuming and -2500 for a producing unit.
double CountedSpotBidPrice(double Price, bool Consuming);

// What the lock pass fixes of one step of a traded unit.
struct TLockStepCase {
    bool HasProvider = true;
    bool LockToPlan = true;           // the provider's LockUnitProdToPlanProd
    bool LockNextDayAfterDeadline = false;
    bool Consuming = false;
    TDateTime T = 0;                  // the step's start
    TDateTime Now = 0;                // the trading clock
    TDateTime LastPlanned = 0;        // the last value of the planned-production series
    TDateTime DeadLineToday = 0;      // the provider's day-ahead deadline of today
    double PlanMean = 0;              // planned production over the step
    double OfferedMean = 0;           // offered hourly bids over the step plus block bids at T
    bool UserDefinedAtT = false;      // the set-up's user-defined day-ahead series at T + 1 s
    double CalcMean = 0;              // calculated hourly bids over the step plus block bids at T
};
struct TLockStep {
    double Plan = -1;  // -1: the step is free
    bool UserBid = false;
};
TLockStep LockedPlanOfStep(const TLockStepCase& C);

// The price of an offered day-ahead bid of a free step.
double OfferedBidPrice(TKmDayAheadBidType Type, bool UserDefPriceDep, double UserDefValue, double Offered,
                       double PriceSum, int32_t PriceCount, bool Consuming);

// A four-hour primary-reserve block: what is still offered up and down.
struct TPrimaryBlock {
    double Pos = 0, Neg = 0;
};
// One step of the block: the offers limited by the step's realised power (MW, positive)
// and the unit's capacity MaxEl (production, or consumption for a consuming unit).
void LimitPrimaryBlock(TPrimaryBlock& B, bool Consuming, double Realised, double MaxEl, const TKmTradedUnitData& D);
// The block's bids: an offer of 0.1 MW or less bids nothing at no price; the downward
// amount is negative.
struct TPrimaryBids {
    double PosPrice = 0, PosAmount = 0, NegPrice = 0, NegAmount = 0;
};
TPrimaryBids ClosePrimaryBlock(const TPrimaryBlock& B, const TKmTradedUnitData& D);

// One regulating hour of one traded unit. Planned, realised and income are the run's
// figures of the hour; MaxEl is CombinedMaxElProd (upward) or CombinedMaxElCons
// (downward) at the hour.
struct TRegHourCase {
    bool Up = true;
    bool Consuming = false;
    bool Operational = true;
    bool UserDef = false;
    bool DepsMet = true;
    double Planned = 0;
    double MaxEl = 0;
    double Prim = 0;          // the primary reserve of the side (0 without primary)
    double RegDownMin = 0;
    double MaxDiff = 0;       // RegUpMaxDiff / RegDownMaxDiff
    double MinDiff = 0;       // RegUpMinDiff / RegDownMinDiff
    double RealisedMean = 0;  // mean of the realised copy over the hour
    double UserPrice = 0;     // the user-defined price formula at the hour
    double SpecReduction = 0; // SpecMargin times the SpecTS series at the hour (downward only)
};
struct TRegHourPlan {
    double Forced = 0;  // the power forced in the hour's run
    bool Skip = false;  // nothing is written for the hour
    bool Run = false;   // the hour is calculated
};
TRegHourPlan PlanRegHour(const TRegHourCase& C);
struct TRegBid {
    double Amount = 0, Price = 0;
};
// The bid of a hour that is not skipped; Realised and Income only count after a run.
TRegBid RegHourBid(const TRegHourCase& C, double Realised, double Income, double Income0);

// A series' figure of a regulating hour: its value at the middle of the hour, or its
// mean over the hour.
double RegValueInHour(const TTimeValue& Series, TDateTime h, TKmRegEffectCalcType Type);

// The hours of the automatic variant (type 1 next hour, 2 rest of day, 3 all hours with
// planned production; 0 false without touching the lists).
bool RegHoursAuto(TDateTime Now, TDateTime LastPlanned, int32_t DeadlineMinutes, uint8_t Type,
                  TRegDateTimes& Up, TRegDateTimes& Down);
// The first regulating hour: now plus the deadline, up to a whole hour.
TDateTime FirstRegHour(TDateTime Now, int32_t DeadlineMinutes);
// The hours a dialog's answer chooses from its request.
void RegHoursOfAnswer(const TRegSetupRequest& R, TDateTime First, TDateTime LastPlanned, TRegDateTimes& Up,
                      TRegDateTimes& Down);

// ---- the files --------------------------------------------------------------------------

// The dump's lines (header first), one per element of the array.
QStringList TradeArrLines(const TTradeAr& Ar);
// Writes them in the ANSI code page with CR LF; a file that cannot be written raises.
void DumpTradeArr(const TTradeAr& Ar, const QString& FileName);
// When the file came into being: its birth time where the file system keeps one, else
// its modification time.
QDateTime FileCreationTime(const QString& FileName);
// "KmarktEnergyConversion_yyyymmdd_hhnnss.csv" in Folder.
QString EnergyConversionFileName(const QString& Folder, const QDateTime& Now);
// Deletes the oldest exports whose creation lies more than MaxHourAge hours from Now,
// by name from the oldest, up to the first that does not; a file that cannot be deleted
// raises. Creation: the time of a file (FileCreationTime when empty).
void CleanUpEnergyConversionExports(const QString& Folder, int32_t MaxHourAge, const QDateTime& Now,
                                    const std::function<QDateTime(const QString&)>& Creation = {});

// ---- the runs ------------------------------------------------------------------------------

class TKmarktTradeRuns {
public:
    TKmarktTradeRuns();
    virtual ~TKmarktTradeRuns();

    TTradeRunWindow Window;
    // The status window's abort; empty: TStatusMsg's.
    std::function<bool()> Aborted;
    // The real clock (LastCalculated, the export's name); empty: the system's.
    std::function<QDateTime()> RealNow;

    TDateTime LastCalculated = 0;  // when the last run ended (real clock)
    bool FLeakCheck = false;
    bool LastRunAborted = false;
    // The last run's calculation failed: the run kept the earlier bids, wrote nothing
    // and listed why as a refused run (LastRefusal).
    bool LastRunFailed = false;
    QString LastExportFile;        // the export the last run wrote

    // Why the last run could not run (empty when it ran).
    QString LastRefusal;

    // True while a day-ahead or regulating run of this process calculates; another run
    // asked meanwhile does not start and answers false, leaving the run objects' state
    // (LastRefusal, the flags) as the running run keeps it.
    static bool RunActive();

    // "Day ahead calculation": FromButton false when the window's first showing or the
    // automatic timer calls it. False when the run could not run: the reason is listed
    // in the notifications (and their log) and kept in LastRefusal.
    bool DayAheadCalculation(bool FromButton);
    // "Regulating market calculation" (the dialog asks the hours).
    void RegulatingCalculation() { CalculateRegulating(false, 0); }

    void RefreshTradeData(TDateTime& lStartTime, TDateTime& lEndTime);
    // With the market module on: a spot market without a market time step gets the
    // project's (60 minutes for steps under 30).
    void GiveSpotMarketsATimeStep();
    virtual void CalculateDayAhead(TDateTime lStartTime, TDateTime lEndTime, TRegCalcData& lRegData);
    virtual void RunTradeCalculation(TDateTime lStartTime, TDateTime lEndTime, TRegCalcData& lRegData, bool lSilent);
    void UpdateTimeSeriesHints();

    // The production-plan checks of the day-ahead run: the plan of the day before the
    // calculation against the units' history; each day's planned sum against the
    // realised one ("Daily planned production is not possible"); the series of a heat
    // storage's start content more than 30 minutes old.
    bool ProdPlanDiffersFromHistory();
    void CheckDailyPlannedProduction();
    bool StorageContentSeriesOutdated();

    // False when the run did not calculate (refused as DayAheadCalculation is, no
    // day-ahead provider, or no hour to calculate).
    bool CalculateRegulating(bool lAuto, uint8_t lPeriodType);
    bool GetRegSetupConfAUTO(TDateTime lLastPlanned, int32_t lDeadlineMinutes, uint8_t lType, TRegDateTimes& lUpHours,
                             TRegDateTimes& lDownHours);
    bool GetRegSetupConf(TDateTime lLastPlanned, int32_t lDeadlineMinutes, TRegDateTimes& lUpHours,
                         TRegDateTimes& lDownHours);
    static bool IsRegSetupDebug();
    static bool IsRegulatingDebug();
    void ShowRegulatingDebug();
    // For the traded unit being calculated.
    double RegValueInHour(const TTimeValue& Series, TDateTime h) const;
    bool OperationDependenciesMet() const;

    void ExportEnergyConversion();

    // The operation income of the whole calculation.
    virtual double OperationIncome();

protected:
    // The stepping of one run (the trade calculation, or the ordinary calculation
    // without traded units).
    virtual void Step();
    void Status(const QString& Text);
    void ProgressStep();
    // The last trade calculation was aborted or failed: the run stops there.
    bool RunStopped() const { return LastRunAborted || LastRunFailed; }
    void SetProgress(bool Visible, int32_t Pos, int32_t Max);
    bool UserAborted();
    QDateTime Clock() const;

    int32_t FProgressPos = 0, FProgressMax = 0;
    TKmTradedUnit* FRegUnit = nullptr;  // the traded unit the regulating run calculates
    // Within a regulating run: its day-ahead runs are steps of it, listed as the one
    // "Regulating calculation", not each as a day-ahead calculation of its own.
    bool FInRegulatingRun = false;

private:
    // The data check before a run (Run names it in the reason); false when it refuses.
    bool ReadyToRun(const QString& Run);
    // Lists Reason as the notification "Calculation not possible"; false.
    bool Refuse(const QString& Reason);
    void LockPass(TRegCalcData& lRegData, std::vector<std::vector<double>>& Plans, int32_t& FirstFree,
                  TDataProviderBaseData*& LastProvider);
    void BidPass(TDateTime lStartTime, TDateTime lEndTime, const std::vector<std::vector<double>>& Plans,
                 bool lSilent, TKXArtExpression* A, std::unique_ptr<TKmarktFailPlanProdNotification>& Fail);
    void RegulatingHour(TKmTradedUnit& U, int32_t Slot, bool Up, TDateTime h, bool First, TRegCalcData& RegData,
                        TDateTime lStart, TDateTime lEnd, const TTimeValue& Plan, const TTimeValue& Realised,
                        double Income0, const TTimeValue* Spec, TKXArtExpression& UpExpr,
                        TKXArtExpression& DownExpr);
};

}  // namespace kx
