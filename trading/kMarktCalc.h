// The trade-calculation state: where a walk through the calculation period stands (the
// current step and its time, the lock by the day-ahead trade, who drives the walk), the
// step and index arithmetic of the project's calculation step, the calculation modes
// and their names, one calculation in a mode, and one step of the walk: the planning
// tool's simulated trading or the trading module's single situation. One instance per
// process (GetKMarktCalc); the engine data bridge reaches it as its TBridgeTradeState.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "bridge/TradeState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/DateUtils.h"
#include "sites/StrategyData.h"
#include "units/EnergyPlant.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

enum TRegDir : int32_t { rdUp, rdDown, rdNone };

// What the walk reads of the project, taken by ReadProject (the current alternative).
struct TTradeProjectView {
    int32_t StepMinutes = 60;       // the project's calculation step
    TDateTime CalcStart = 0, CalcEnd = 0;
    int32_t WholesaleCount = 0;     // wholesale markets
    TDateTime FirstWholesaleGateClosure = 0.5;
    bool HasSpotMarket = false;     // a wholesale market of a spot type
    TDateTime SpotGateClosure = 0.5;
    bool FixedTariffMarketPresent = false;
    bool HasRegulatingUnit = false;  // a production unit with a regulating market
    bool AllUnitsHeatProducing = true;
    TStrategyMode StrategyMode = smMinimizeNPC;
    TBiddingType SpotBiddingPriceMethod = btCalculated;
    TBiddingType OtherBiddingPriceMethod = btCalculated;
    int32_t OptiDaysAhead = 7;
};

// A regulating trial's values of one production unit.
struct TRegPowerTempValuesRecord {
    bool IsPartialExamined = false, IsFullyExamined = false;
    double BiddingPrice = 0, OrginalDelta = 0, NewDelta = 0, OperIncome = 0;
    std::array<std::vector<double>, 4> StorageContActStepUltimoAr;
    std::vector<double> FuelStorageContActStepUltimoAr;
};

// What the regulating trade reads and sets of the production units, their engine units
// in the regulating period and the markets (the engine model of the running
// calculation by default; tests give their own).
class TTradeRegUnits {
public:
    virtual ~TTradeRegUnits() = default;
    virtual int32_t Count() const = 0;
    virtual uint32_t UniqueID(int32_t U) const = 0;
    virtual bool Produces(int32_t U) const = 0;
    virtual bool Consumes(int32_t U) const = 0;
    virtual bool HasMarket(int32_t U, TMainMarketType Kind) const = 0;
    // The engine unit in period P: operation value, lock, first priority row, and the
    // electricity of the unit in the period after P.
    virtual double Value(int32_t U, int32_t P) const = 0;
    virtual void SetValue(int32_t U, int32_t P, double V) = 0;
    virtual bool Locked(int32_t U, int32_t P) const = 0;
    virtual void SetLocked(int32_t U, int32_t P, bool V) = 0;
    virtual double Priority(int32_t U, int32_t P) const = 0;
    virtual double ElectricityAmount(int32_t U, int32_t P) const = 0;
    // The bid formula of the unit's market of that kind at T.
    virtual double FixedBiddingPrice(int32_t U, TMainMarketType Kind, TDateTime T) const = 0;
    virtual TTradeRecord* Record(int32_t U, int32_t Step) = 0;
    virtual TRegPowerTempValuesRecord& EvalRec(int32_t U) = 0;
    // Markets of the kind; the regulation signal (1 up, -1 down) and the regulating
    // price of the first one at T.
    virtual int32_t MarketCount(TMainMarketType Kind) const = 0;
    virtual bool RegulationSignal(TMainMarketType Kind, TDateTime T, double& Value) const = 0;
    virtual double RegulatingPrice(TMainMarketType Kind, TDateTime T) const = 0;
    // The storage check of a trial: the first store's content next to primo plus the
    // first unit's heat of its first power curve (MW / 1000) is above 0.
    virtual bool StorageCheck() const = 0;
};

class TkMarktcalc : public TBridgeTradeState {
public:
    TkMarktcalc();
    ~TkMarktcalc() override;
    TkMarktcalc(const TkMarktcalc&) = delete;
    TkMarktcalc& operator=(const TkMarktcalc&) = delete;

    // --- fields of the walk (the bridge's part lives in TBridgeTradeState) -------------
    TDateTime FF7EndTime = 0, FF7StartTime = 0;
    bool FF7Stepping = false, FF7SteppingNow = false, FF7Continue = false;
    int32_t FSizeOfOptimizeMat = 0;
    std::unique_ptr<TReportClipBoardData> FLogEventClipBoardData, FLogClipBoardData, FLogDetailedEventClipBoardData;
    bool kMArktProgramFlag = false;
    bool FKMarktUpdateProdGraphics = true;
    bool FRegCalc = false;
    // A run the schedule started (no one at the screen): its calculation opens no box.
    bool FUnattended = false;
    int32_t FRegulatingStep = 0;
    double FRegulatingAmount = 0;
    int32_t LogIndent = 0;
    bool TestMode = false;  // the "Test" switch: the three logs are written

    TTradeCalcCaller TradeCaller() const { return FTradeCaller; }
    void SetTradeCaller(TTradeCalcCaller C) { FTradeCaller = C; }

    // --- the project ----------------------------------------------------------------------
    TTradeProjectView Project;
    // Takes Project from the current alternative.
    void ReadProject();

    // --- step arithmetic ---------------------------------------------------------------------
    int32_t CalcStepsPerDay() const;
    int32_t CalcStepsPerHour() const;
    int32_t StepsInDay() const override;
    int32_t DtToStepInDay(TDateTime ADt) const;
    TDateTime NdxtoDT(int32_t ATimeStepNdx) const;
    int32_t DtToAbsStepNdx(TDateTime ADt) const;
    static int32_t TradeNdxToStepNdx(int32_t Ndx) { return Ndx + 1; }

    // --- the walk ----------------------------------------------------------------------------
    void InitializeTimes();
    void InitializeEnergyUnitsTradeArray();
    void InitializeTestClipBoardData() {}
    void AdvanceToNextTimeStep();
    void Trade1TimeStep(int32_t AStepNdx);
    void PlanDayAhead();
    bool IsSpotTradedInThisTimeStep() const override;
    void SetLastLockedNdx();
    bool AnyPriceDependent() const override;
    bool SpotTradePlanned() const override;
    TBiddingType SpotBiddingPriceMethod() const override { return Project.SpotBiddingPriceMethod; }
    bool RunWindow(TDateTime& Start, TDateTime& End) const override;
    QString fCalcModeTypeToString(TCalcModeType ACalcModeType) const;
    void CalculateInMode(TCalcModeType Mode);
    bool UpdateProdGraphics() const;
    bool IsFixedTariffMarketPresent() const { return Project.FixedTariffMarketPresent; }
    bool IsAllEnergyUnitsHeatProducing() const { return Project.AllUnitsHeatProducing; }

    // --- logs (test mode only) -------------------------------------------------------------
    void Log(const QString& AlogStr);
    void LogCommitLine();
    void LogDetailed(const QString& Text);
    // Writes the three logs into the test-log folder (test mode, when it exists).
    void SaveTestLogs() const;

    // --- what a calculation is, and the abort (set by the program; tests set their own) ---
    // Runs the alternative's calculation once in the mode now set; empty: the current
    // alternative's Calculate.
    std::function<void(TCalcModeType Mode)> Calculate;
    // The status window's abort; empty: TStatusMsg's.
    std::function<bool()> Aborted;
    // The engine context the modes are set in; empty: the market module's shared one.
    TeEngDataCalcContext* Context = nullptr;
    // The regulating trade's view of the units; empty: the running calculation's model.
    TTradeRegUnits* RegUnits = nullptr;
    // The operation income of the whole period; empty: the economy's.
    std::function<double()> OperationIncome;
    // The heat production of the first result month of the production unit of boiler
    // rank I (nullptr when none has the rank), and its automatic priority type; empty:
    // the current alternative's units.
    std::function<bool(int32_t Rank, double& MonthHeat, TAutoPrioType& Prio)> BoilerOfRank;

    TeEngDataCalcContext& Ctx() const;
    bool UserAborted() const;
    // Forgets an abort or a failed calculation seen before: a trading run starts
    // afresh, as a walk does.
    void ClearSeenAbort()
    {
        FAbortSeen = false;
        FCalcFailure.clear();
    }
    // Why a calculation of the walk failed (its error list's new lines); empty while
    // none has. A failed walk calculates nothing more, as an aborted one.
    const QString& CalcFailure() const { return FCalcFailure; }
    void CalculationFailed(const QString& Why);
    // Runs one calculation of the alternative; false records it as failed. In a trading
    // run the calculation's errors are not shown as boxes (a timer's run must not wait
    // on one): the run reports them as its result.
    bool CalculateGuarded(const std::function<bool()>& Run);
    // Runs the simulated walk over the calculation period (the main window's
    // "Stepping" and, in the market module, its calculate); false when it was aborted.
    bool RunSimulation();
    // The same walk over the Project as it stands.
    bool Walk();

private:
    mutable bool FAbortSeen = false;  // an abort stays seen until the next walk
    QString FCalcFailure;
    TTradeRegUnits* FActiveRegUnits = nullptr;  // the view of the regulating trade running
    void RegulatingTrade();
    bool RegulationActive(TMainMarketType Kind) const;
    double NewDeltaOf(TTradeRegUnits& R, int32_t U, TMainMarketType Kind) const;
    double Income() const;
    void FreeEngine();
};

// The one process-wide state.
TkMarktcalc& GetKMarktCalc();

}  // namespace kx
