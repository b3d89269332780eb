// The trading module's unattended operation: the five timers of the trading main window
// and what their ticks do (the automatic calculation with the sending of bids along the
// day's schedule, the periodic provider update, the status texts with the "bids not sent
// yet" notifications, the watch of the planned production, and a ten-second timer
// without effect). Time is read through KmarktClock(), the timers are shared timers: a
// hand-moved clock drives both. The runs, the bid table and the dialogs are reached
// through IKmarktAutoRuns, which the trading main window implements.
#pragma once

#include "foundation/SharedTimer.h"
#include "platform/rtl/DateUtils.h"
#include "trading/KaloriMarktData.h"

#include <QtCore/QString>

#include <memory>

namespace kx {

class TKmTradedUnit;

// The postpone dialog's answers.
inline constexpr int KmarktAnswerYes = 6;
inline constexpr int KmarktAnswerNo = 7;

class IKmarktAutoRuns {
public:
    virtual ~IKmarktAutoRuns() = default;
    // The day-ahead calculation as the timer starts it (no sender); false when it could
    // not run (the run lists why).
    virtual bool CalculateDayAhead() = 0;
    virtual bool CalculateRegulating(bool Silent, TKmarktHourType HourType) = 0;
    // The data refresh of the provider update.
    virtual void RefreshTradeData() = 0;
    // The bid table: its date and its three send commands.
    virtual void SetBidTableDate(TDateTime Date) = 0;
    virtual void SendDayAhead(bool Silent, bool AllDays, bool Prog) = 0;
    virtual void SendRegBids(bool Silent, bool AllDays, bool Prog) = 0;
    virtual void SendPrimBids() = 0;
    // The timed postpone dialog: 6 postpone, 7 go ahead, anything else closed otherwise.
    virtual int ShowStartCalcDialog(bool ForProviderUpdate) = 0;
    virtual void UpdateNotificationWindow() {}
    virtual void HideStatusWindow() {}
    // The two status panels (automatic calculation, provider update).
    virtual void ShowStatusPanels(const QString& /*Panel1*/, const QString& /*Panel2*/) {}
    // An error that ended a tick: listed as "Calculation not possible" (and so logged);
    // nobody is asked, the schedule goes on.
    virtual void ShowError(const QString& Msg);
};

class TKmarktAutoOperation {
public:
    explicit TKmarktAutoOperation(IKmarktAutoRuns& Runs);
    ~TKmarktAutoOperation();
    TKmarktAutoOperation(const TKmarktAutoOperation&) = delete;
    TKmarktAutoOperation& operator=(const TKmarktAutoOperation&) = delete;

    // The timers' part of the window's first showing: the automatic calculation and
    // provider update as the set-up says, the status bar, the production-plan watch and
    // the ten-second timer always.
    void Start();
    // The set-up window's switches (the window's timers and their status texts).
    void EnableAutoCalcTimer(bool Enabled);
    void EnableUpdateProvidersTimer(bool Enabled);

    // The tick handlers.
    void tiAutoCalcTimer();
    void tiUpdateProvidersTimer();
    void tiUpdateStatusbarTimer();
    void tiProdPlanValueTimer();
    void tiAutoCalcSendTimer() {}

    // Seconds left of the 60-second pause after the last automatic action.
    int SecondsToNextAutoCalc();

    TSharedTimer& tiAutoCalc() { return *FAutoCalc; }
    TSharedTimer& tiUpdateProviders() { return *FUpdateProviders; }
    TSharedTimer& tiUpdateStatusbar() { return *FUpdateStatusbar; }
    TSharedTimer& tiProdPlanValue() { return *FProdPlanValue; }
    TSharedTimer& tiAutoCalcSend() { return *FAutoCalcSend; }

    // The window's state the timers share (names as the window has them).
    QString sbAutoCalcStr;
    QString sbAutoUpdateProvStr;
    TDateTime LastCalculated = 0;
    int SecToNexAutocalc = 0;
    bool CalculationInProgress = false;
    bool CalcPostponeFormActive = false;
    bool ProviderUpdateInProgess = false;
    bool ProviderUpdatePostponeFormActive = false;
    int mrResultCalc = 0;
    int mrResultProviderCalc = 0;
    // Set through KVMainHooks().KmarktCalculationCancelled when a calculation of the
    // running operation fails or is cancelled; a scheduled run then sends nothing.
    bool KmarktCalculationCancelled = false;
    TDateTime LastEndOfAutoCalculateOrProviderUpdate = 0;
    bool dayAHeadNotiFlag = false;
    bool PrimaryNotiFlag = false;
    bool RegNotiFlag = false;

private:
    void AutoCalcTick();
    void RunScheduled(int32_t Idx, TDateTime t);
    void ProdPlanChanged(TKmTradedUnit& Unit, double Last, double New, TDateTime T0, TDateTime Changed,
                         TDateTime LastLooked);

    IKmarktAutoRuns& FRuns;
    std::unique_ptr<TSharedTimer> FAutoCalc, FUpdateProviders, FUpdateStatusbar, FProdPlanValue, FAutoCalcSend;
};

// The operation of the trading main window while one runs, else nullptr.
TKmarktAutoOperation* CurrentKmarktAutoOperation();

// Fills KaloriMarktSetupServices(): the provider clock restarts when the automatic
// update is switched on; the running operation's timers follow both switches.
void RegisterKmarktAutoOperationHooks();

}  // namespace kx
