/*
 * Carries out the day's calculation schedule, the periodic provider refresh and the reminders from
 * timer ticks, with nobody at the window. Each tick reads the set-up afresh and works on shared
 * public state: status texts, which the status bar tick passes on, and flags that keep calculation
 * and provider update apart. Both record the end of their work in
 * LastEndOfAutoCalculateOrProviderUpdate, which holds the next scheduled calculation back for 60
 * seconds. The provider tick also reads SecToNexAutocalc, written by the calculation tick, to give
 * way to a calculation that is near. Start has to follow construction before the timers do their
 * work.
 */
#include "trading/KmarktAutoOperation.h"

#include "document/KVMain.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktClock.h"
#include "trading/TradeRuns.h"
#include "trading/providers/DataProviderCalc.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cmath>
#include <exception>

namespace kx {

namespace {

// The operation constructed last, or null. The set-up hooks look it up at each call and keep no
// pointer of their own.
TKmarktAutoOperation* CurrentOperation = nullptr;

TKaloriMarktDataCalc* Calc() { return GetKaloriMarktDataCalc(); }

// Null while there is no calculation object; Start takes that as both automatics switched off, and
// the ticks end early.
TKaloriMarktData* AutoSetup()
{
    const TKaloriMarktDataCalc* calc = Calc();
    return calc ? calc->Data() : nullptr;
}

// Ceil of a count that the day fractions give with a rounding error in the last digits.
int CeilCount(double X) { return int(std::ceil(X - 1e-6)); }

QString MinutesText(int Minutes)
{
    return Minutes == 1 ? QStringLiteral("Next Autocalc in 1 minute")
                        : QStringLiteral("Next Autocalc in %1 minutes").arg(Minutes);
}

// What names the event counted down to: 1 gives "Next Autocalc in 1 second", 12 with "Next Data
// update" gives "Next Data update in 12 seconds".
QString SecondsText(int Seconds, const char* What = "Next Autocalc")
{
    return QString::fromLatin1(What) +
           (Seconds == 1 ? QStringLiteral(" in 1 second") : QStringLiteral(" in %1 seconds").arg(Seconds));
}

}  // namespace

// The calculation object is asked for only while a main document exists. Without a set-up the
// message is not listed, but the window update is called all the same.
void IKmarktAutoRuns::ShowError(const QString& Msg)
{
    TKaloriMarktDataCalc* calc = CurrentKVMain() ? GetKaloriMarktDataCalc() : nullptr;
    if (TKaloriMarktData* setup = calc ? calc->Data() : nullptr) setup->Notifications().AddCalcNotPossible(Msg);
    UpdateNotificationWindow();
}

// The callbacks hold a plain this and FRuns is a reference, so Runs must outlive this object; the
// timers are members and go with it. Constructing a second operation makes that one the current
// one.
TKmarktAutoOperation::TKmarktAutoOperation(IKmarktAutoRuns& Runs) : FRuns(Runs)
{
    FAutoCalc = std::make_unique<TSharedTimer>(false, 1000, [this](TSharedTimer*) { tiAutoCalcTimer(); });
    FUpdateProviders = std::make_unique<TSharedTimer>(false, 1000, [this](TSharedTimer*) { tiUpdateProvidersTimer(); });
    FUpdateStatusbar = std::make_unique<TSharedTimer>(false, 1000, [this](TSharedTimer*) { tiUpdateStatusbarTimer(); });
    FProdPlanValue = std::make_unique<TSharedTimer>(false, 10000, [this](TSharedTimer*) { tiProdPlanValueTimer(); });
    FAutoCalcSend = std::make_unique<TSharedTimer>(false, 10000, [this](TSharedTimer*) { tiAutoCalcSendTimer(); });
    FAutoCalc->Name = QStringLiteral("tiAutoCalc");
    FUpdateProviders->Name = QStringLiteral("tiUpdateProviders");
    FUpdateStatusbar->Name = QStringLiteral("tiUpdateStatusbar");
    FProdPlanValue->Name = QStringLiteral("tiProdPlanValue");
    FAutoCalcSend->Name = QStringLiteral("tiAutoCalcSend");
    CurrentOperation = this;
}

TKmarktAutoOperation::~TKmarktAutoOperation()
{
    // An older operation destroyed after a newer one was constructed must not clear the newer
    // one's entry.
    if (CurrentOperation == this) CurrentOperation = nullptr;
}

TKmarktAutoOperation* CurrentKmarktAutoOperation() { return CurrentOperation; }

// A text is written here just for an automatic that is off; one that is on writes its own text at
// its ticks.
void TKmarktAutoOperation::Start()
{
    const TKaloriMarktData* setup = AutoSetup();
    const bool autoCalc = setup && setup->AutoRecalculationEnabled();
    const bool autoUpdate = setup && setup->AutoDataProviderUpDateEnabled();
    FAutoCalc->SetEnabled(autoCalc);
    if (!autoCalc) sbAutoCalcStr = QStringLiteral("Autocalc not enabled");
    FUpdateProviders->SetEnabled(autoUpdate);
    if (!autoUpdate) sbAutoUpdateProvStr = QStringLiteral("Auto Data update not enabled");
    FUpdateStatusbar->SetEnabled(true);
    FProdPlanValue->SetEnabled(true);
    FAutoCalcSend->SetEnabled(true);
}

// Switching on leaves the old text standing until the next tick of the timer replaces it.
void TKmarktAutoOperation::EnableAutoCalcTimer(bool Enabled)
{
    if (Enabled) LastCalculated = KmarktClock().Now();
    else sbAutoCalcStr = QStringLiteral("Autocalc not enabled");
    FAutoCalc->SetEnabled(Enabled);
}

void TKmarktAutoOperation::EnableUpdateProvidersTimer(bool Enabled)
{
    if (!Enabled) sbAutoUpdateProvStr = QStringLiteral("Auto Data update not enabled");
    FUpdateProviders->SetEnabled(Enabled);
}

int TKmarktAutoOperation::SecondsToNextAutoCalc()
{
    // With 20 seconds since the last end 40 are left, and from 60 on the result is 0. A clock that
    // was set back gives a negative difference, which counts as 0 and leaves the full 60. Before
    // the first automatic action the stored time is 0 and the difference runs to billions of
    // seconds; the cap at 1e9 keeps the conversion to int in range.
    const double e = std::max(0.0, std::round((KmarktClock().Now() - LastEndOfAutoCalculateOrProviderUpdate) * 86400.0));
    return std::max(0, 60 - int(std::min(e, 1e9)));
}

// ---- automatic calculation ---------------------------------------------------------------

void TKmarktAutoOperation::tiAutoCalcTimer()
{
    // Off for the length of the tick: AutoCalcTick may open the postpone dialog or run a whole
    // calculation, and another tick must not start on top of that.
    FAutoCalc->SetEnabled(false);
    try {
        AutoCalcTick();
    } catch (const std::exception& e) {
        // The next scheduled run must not wait behind a run that ended in an error.
        CalculationInProgress = false;
        FAutoCalc->SetEnabled(true);
        FRuns.ShowError(QString::fromUtf8(e.what()));
        return;
    }
    FAutoCalc->SetEnabled(true);
}

void TKmarktAutoOperation::AutoCalcTick()
{
    // Takes up the answer an earlier tick got from its dialog. Yes (postpone) is used up here,
    // while No stays stored so that the same countdown does not ask again; it is forgotten once
    // more than 45 seconds are left.
    if (mrResultCalc == KmarktAnswerYes) {
        LastCalculated = KmarktClock().Now() - OneSecond;
        CalcPostponeFormActive = false;
        mrResultCalc = 0;
    } else if (mrResultCalc == KmarktAnswerNo) {
        CalcPostponeFormActive = false;
    }
    TKaloriMarktData* setup = AutoSetup();
    // A run started by hand holds the schedule off; a record that falls due meanwhile
    // runs at the first tick after it.
    if (TKmarktTradeRuns::RunActive()) {
        sbAutoCalcStr = QStringLiteral("Autocalc waiting for running calculation");
        return;
    }
    // Calculation and provider update exclude each other through these two flags. The schedule
    // record stays unused while it waits, so it can still run at a later tick.
    if (CalculationInProgress || ProviderUpdateInProgess) {
        if (CalculationInProgress && setup && setup->AutoDataProviderUpDateEnabled())
            sbAutoUpdateProvStr = QStringLiteral("Provider update waiting for calc.");
        if (ProviderUpdateInProgess) sbAutoCalcStr = QStringLiteral("Calc. waiting for provider update.");
        return;
    }
    TKaloriMarktDataCalc* calc = Calc();
    if (!setup || !calc) {
        sbAutoCalcStr.clear();
        return;
    }
    const TDateTime t = KmarktClock().TradingNow();
    // A negative index means that no record has come up yet; the first record is then the next
    // one.
    int32_t idx = calc->GetLastestAutoCalcSpecRecordNdx(t);
    std::vector<TAutoCalcRec>& ar = calc->KmarktAutoCalcAr();
    if (ar.empty()) {
        // Nothing is scheduled today.
        sbAutoCalcStr.clear();
        return;
    }
    // The lower bound keeps the access in range for a negative index, and the test of idx below
    // then rules out a run.
    const TAutoCalcRec cur = ar[size_t(std::max(idx, 0))];
    // A record that falls due within the 60-second pause is not lost: it stays unused and runs at
    // the first tick after the pause, provided it is still the one the index names.
    if (!cur.ThisAutoCalcRecUsed && SecondsToNextAutoCalc() == 0 && idx >= 0) {
        RunScheduled(idx, t);
        return;
    }
    idx = calc->GetLastestAutoCalcSpecRecordNdx(t);
    // The record after the current one, or the last one again at the end of the list. With three
    // records, index -1 gives 0, 1 gives 2, and 2 stays at 2.
    const size_t nextIdx = idx + 1 < int32_t(ar.size()) ? size_t(idx + 1) : ar.size() - 1;
    TAutoCalcRec& next = ar[nextIdx];
    if (next.ThisAutoCalcRecUsed) {
        sbAutoCalcStr = QStringLiteral("Next Autocalc at: ....");
        return;
    }
    sbAutoCalcStr = QStringLiteral("Next Autocalc at: ") + FormatDateTime(QStringLiteral("hh:nn"), next.dt);
    const int p = SecondsToNextAutoCalc();
    // The rest of the pause is added to the time up to the record. A record 90 seconds away gives
    // 2 minutes and 90 seconds without a pause, and 2 minutes and 120 seconds with 30 seconds of
    // pause left.
    const int minutes = CeilCount((next.dt - t) * 1440.0 + p / 60.0);
    const int seconds = CeilCount((next.dt - t) * 86400.0) + p;
    // Read by tiUpdateProvidersTimer to decide whether its update has to give way.
    SecToNexAutocalc = seconds;
    if (seconds > 45) {
        sbAutoCalcStr = MinutesText(minutes);
        // Far enough from the record for a new countdown: the old answer is dropped so that the
        // dialog can come up again.
        mrResultCalc = 0;
        return;
    }
    sbAutoCalcStr = SecondsText(std::max(seconds, 0));
    // Asks with 6 to 30 seconds left. An answer other than Yes or No leaves the active flag set,
    // and RunScheduled clears it when it ends.
    if (seconds > 5 && seconds < 31 && !CalcPostponeFormActive && mrResultCalc == 0) {
        CalcPostponeFormActive = true;
        mrResultCalc = FRuns.ShowStartCalcDialog(false);
        if (mrResultCalc == KmarktAnswerYes) {
            // The schedule may have been rebuilt while the dialog was open.
            std::vector<TAutoCalcRec>& now = calc->KmarktAutoCalcAr();
            // Postponing drops the record: marked as used, it is passed over when its time comes.
            // The current record is marked too, since it may still be unused and waiting for the
            // pause to end.
            if (nextIdx < now.size()) now[nextIdx].ThisAutoCalcRecUsed = true;
            if (idx >= 0 && size_t(idx) < now.size()) now[size_t(idx)].ThisAutoCalcRecUsed = true;
            CalcPostponeFormActive = false;
        }
    }
}

// Calculates, then sends what the record asks for: prognosis, day-ahead bids, primary bids and,
// after a calculation of their own, regulating bids. Idx must be a valid index of the schedule.
// All dates derive from t, the trading time of the tick, so a run that lasts past 13:00 or
// midnight keeps the day it began with.
void TKmarktAutoOperation::RunScheduled(int32_t Idx, TDateTime t)
{
    TKaloriMarktDataCalc* calc = Calc();
    // A copy, so that the send choices read after the calculation do not depend on the schedule
    // array staying as it is.
    const TAutoCalcRec cur = calc->KmarktAutoCalcAr()[size_t(Idx)];
    sbAutoCalcStr = QStringLiteral("Updating calculation");
    // Shown at once: the status bar's own timer does not tick while the run waits for its
    // solver, which it may reach within its first second.
    FRuns.ShowStatusPanels(sbAutoCalcStr, sbAutoUpdateProvStr);
    // Marked before the run, so that a run that fails or throws is not started again at the next
    // tick.
    calc->KmarktAutoCalcAr()[size_t(Idx)].ThisAutoCalcRecUsed = true;
    CalculationInProgress = true;
    // Cleared once for both calculations below and tested after each of them.
    KmarktCalculationCancelled = false;
    // Every return after this point has to call it, or CalculationInProgress would hold off the
    // later ticks. An exception passes it by; tiAutoCalcTimer clears that flag then.
    const auto end = [this] {
        CalculationInProgress = false;
        CalcPostponeFormActive = false;
        LastEndOfAutoCalculateOrProviderUpdate = KmarktClock().Now();
    };
    // A run that did not run leaves the bids of an earlier run: nothing is sent as
    // today's (the run has listed why).
    if (!FRuns.CalculateDayAhead() || KmarktCalculationCancelled) {
        end();
        return;
    }
    if (calc->GetTradedUnitCount() > 0) {
        // From 13:00 on the table goes to the day after tomorrow: a run at 12:59 on the 10th sets
        // the 11th, one at 13:00 sets the 12th.
        FRuns.SetBidTableDate(DateOf(t) + (HourOf(t) >= 13 ? 2 : 1));
        // The prognosis is a sending of its own, independent of the bids, so a record can ask for
        // either, both or neither.
        if (cur.SendPrognosis) FRuns.SendDayAhead(true, true, true);
        if (cur.SendDayAheadBids == kmdtNextDay) FRuns.SendDayAhead(true, false, false);
        else if (cur.SendDayAheadBids == kmdtAllDays) FRuns.SendDayAhead(true, true, false);
        if ((cur.IncludePrimaryBids == kmhtNextHour || cur.IncludePrimaryBids == kmhtAllHours) && cur.SendPrimaryBids)
            FRuns.SendPrimBids();
        if (cur.IncludeRegPowerBids != kmhtNO) {
            const bool regulated = FRuns.CalculateRegulating(true, cur.IncludeRegPowerBids);
            if (regulated && !KmarktCalculationCancelled && cur.SendRegPowerBids) {
                bool allDays = cur.IncludeRegPowerBids == kmhtAllHours;
                // In the last hour of the day the next hour belongs to tomorrow. The table is
                // moved there before sending, and one day is sent even for kmhtAllHours.
                if (HourOf(t) == 23) {
                    FRuns.SetBidTableDate(DateOf(t) + 1);
                    allDays = false;
                } else {
                    FRuns.SetBidTableDate(DateOf(t));
                }
                FRuns.SendRegBids(true, allDays, false);
            }
        }
    }
    end();
}

// ---- provider update ----------------------------------------------------------------------

void TKmarktAutoOperation::tiUpdateProvidersTimer()
{
    TKaloriMarktData* setup = AutoSetup();
    if (!setup) {
        sbAutoCalcStr.clear();
        return;
    }
    TDataProviderCalc* providers = GetDataProviderCalc();
    const TDateTime now = KmarktClock().Now();
    if (mrResultProviderCalc == KmarktAnswerYes) {
        // Postponed: with the last update put one second back, almost the whole interval has to
        // pass again.
        if (providers) providers->LastProviderUpdate = now - OneSecond;
        ProviderUpdatePostponeFormActive = false;
        mrResultProviderCalc = 0;
    } else if (mrResultProviderCalc == KmarktAnswerNo) {
        ProviderUpdatePostponeFormActive = false;
    }
    // With 0 there is no moment to count from. Switching the update on through the set-up hook
    // sets one.
    if (!providers || providers->LastProviderUpdate == 0) return;
    // This timer is not switched off during its own tick, so ProviderUpdateInProgess also turns
    // away a tick that arrives while the refresh is at work.
    if (CalculationInProgress || ProviderUpdateInProgess || TKmarktTradeRuns::RunActive()) {
        if (CalculationInProgress || TKmarktTradeRuns::RunActive()) sbAutoUpdateProvStr = QStringLiteral("Provider update waiting for calc.");
        if (ProviderUpdateInProgess && setup->AutoRecalculationEnabled())
            sbAutoCalcStr = QStringLiteral("Calc. waiting for provider update.");
        return;
    }
    const int64_t mSince = MinutesBetween(now, providers->LastProviderUpdate);
    const int64_t sSince = SecondsBetween(now, providers->LastProviderUpdate);
    const int64_t i = setup->ProviderUpdateIntervalMinutes();
    // Counted down from the interval, and negative once overdue: with 30 minutes and 1770 seconds
    // since the last update, 30 seconds are left.
    const int64_t mLeft = i - mSince;
    const int64_t sLeft = i * 60 - sSince;
    // Gives way when the calculation would come before the update or less than 60 seconds after
    // it. Calculation in 100 seconds and update in 50 leave 50, so the update waits; 200 and 50
    // leave 150 and it goes on.
    if (setup->AutoRecalculationEnabled() && SecToNexAutocalc - sLeft < 60) {
        ProviderUpdateInProgess = false;
        sbAutoUpdateProvStr = QStringLiteral("Will wait for auto recalculation");
        return;
    }
    // Due from two seconds past the interval, which is 1802 seconds for 30 minutes.
    if (sSince - 1 > i * 60) {
        if (setup->AutoDataProviderUpDateEnabled() && !ProviderUpdateInProgess) {
            // Set before the refresh because AutoCalcTick tests it and starts nothing while it is
            // set.
            ProviderUpdateInProgess = true;
            sbAutoUpdateProvStr = QStringLiteral("Updating data providers");
            try {
                FRuns.RefreshTradeData();
                FRuns.HideStatusWindow();
            } catch (const std::exception& e) {
                ProviderUpdateInProgess = false;
                ProviderUpdatePostponeFormActive = false;
                // A failed refresh starts the 60-second pause just as a completed one does.
                LastEndOfAutoCalculateOrProviderUpdate = KmarktClock().Now();
                FRuns.ShowError(QString::fromUtf8(e.what()));
                return;
            }
        }
        ProviderUpdateInProgess = false;
        ProviderUpdatePostponeFormActive = false;
        LastEndOfAutoCalculateOrProviderUpdate = KmarktClock().Now();
        return;
    }
    if (sLeft > 45) {
        sbAutoUpdateProvStr = MinutesText(int(mLeft));
        mrResultProviderCalc = 0;
    } else {
        sbAutoUpdateProvStr = SecondsText(int(std::max<int64_t>(sLeft, 0)), "Next Data update");
        // The warning comes with 6 to 30 seconds left, if the set-up wants it. The flag keeps a
        // second dialog from opening should ticks arrive while the first is shown.
        if (sLeft > 5 && sLeft < 31 && !ProviderUpdatePostponeFormActive && mrResultProviderCalc == 0 &&
            setup->ReceiveUpdateWarning) {
            ProviderUpdatePostponeFormActive = true;
            mrResultProviderCalc = FRuns.ShowStartCalcDialog(true);
        }
    }
    ProviderUpdateInProgess = false;
}

// ---- status bar and unsent bids -------------------------------------------------------------

void TKmarktAutoOperation::tiUpdateStatusbarTimer()
{
    FRuns.ShowStatusPanels(sbAutoCalcStr, sbAutoUpdateProvStr);
    const TDateTime now = KmarktClock().Now();
    // 0.01 of a day is 14.4 minutes: ticks in that time after midnight make the three reminders
    // possible again for the new day.
    if (TimeOf(now) < 0.01) dayAHeadNotiFlag = PrimaryNotiFlag = RegNotiFlag = false;
    TKaloriMarktData* setup = AutoSetup();
    TKaloriMarktDataCalc* calc = Calc();
    if (!setup || !calc) return;
    const TKmarktNotificationTypes& types = setup->NotificationTypes();
    TKmarktNotifications& list = setup->Notifications();
    const TDateTime today = DateOf(now);
    // The set time is a fraction of the day. With 0.5 and a last sending yesterday, the first tick
    // after 12:00 adds the reminder, and the flag stops the ticks that follow from adding it
    // again.
    if (now > today + types.GetDayAheadNotSentTime() && today > DateOf(setup->DayAheadLastSentTime) &&
        !dayAHeadNotiFlag) {
        list.AddDayAheadNOTSendYet();
        FRuns.UpdateNotificationWindow();
        dayAHeadNotiFlag = true;
    }
    TDataProviderCalc* providers = GetDataProviderCalc();
    TDataProviderBaseData* first = nullptr;
    if (calc->GetTradedUnitCount() > 0 && providers)
        if (uint32_t id = calc->GetTradedUnit(0)->FData.DayAheadProvider) first = providers->GetDataFromId(id);
    if (now > today + types.GetPrimaryNotSentTime() && first && first->SupportsPrimary(false) &&
        today > DateOf(setup->PrimaryLastSentTime) && !PrimaryNotiFlag) {
        list.AddPrimaryNOTSendYet();
        FRuns.UpdateNotificationWindow();
        PrimaryNotiFlag = true;
    }
    if (now > today + types.GetRegulatingNotSentTime() && first && first->SupportsRegulating(false) &&
        today > DateOf(setup->RegulatingLastSentTime) && !RegNotiFlag) {
        list.AddRegulatingNOTSendYet();
        FRuns.UpdateNotificationWindow();
        RegNotiFlag = true;
    }
}

// ---- production-plan watch ------------------------------------------------------------------

void TKmarktAutoOperation::tiProdPlanValueTimer()
{
    TKaloriMarktData* setup = AutoSetup();
    TKaloriMarktDataCalc* calc = Calc();
    // The ten seconds from the constructor serve for the first look; later looks come every 100
    // seconds, or 5 minutes after a reported change.
    FProdPlanValue->SetInterval(100000);
    if (!setup || !calc) return;
    const double d = setup->NotificationTypes().GetPlanValueChangedConfValue();
    TExtCondCalc* ext = GetExtCondCalc();
    bool changed = false;
    for (int32_t n = 0; n < calc->GetTradedUnitCount(); ++n) {
        TKmTradedUnit& u = *calc->GetTradedUnit(n);
        if (u.FData.IgnoreProdPlanChange) continue;
        // A unit without its planned production series has nothing to watch.
        const TExtCondWeather* s = ext && u.FData.TSPlannedElProd ? ext->GetWeatherUID(u.FData.TSPlannedElProd) : nullptr;
        if (!s) continue;
        const TTimeValue& tv = s->WeatherData();
        const TDateTime t0 = KmarktClock().TradingNow();
        const double v = tv.Value(t0 + 5 * OneMinute);
        const double last = u.LastProdPlanVal;
        double newVal = v;
        // A last value of -1 stands for none yet, so the first look stores its value without a
        // report. With d = 1, last 10, 12 in five minutes and 14 in ten, the report names 14 and
        // the later time; with 12.5 in ten minutes it stays at 12.
        if (last != -1.0 && !SameValue(last, v, d)) {
            // One closer look: a plan still moving 10 minutes ahead names that value.
            TDateTime changedAt = t0 + 5 * OneMinute;
            const TDateTime later = KmarktClock().TradingNow() + 10 * OneMinute;
            const double w = tv.Value(later);
            if (v != -1.0 && !SameValue(w, v, d)) {
                newVal = w;
                changedAt = later;
            }
            // A plan that is back at the old value ten minutes ahead, such as 10, 12, 10, is not
            // reported.
            if (newVal != last) {
                setup->Notifications().AddProdPlanValueChanged(last, newVal, t0, changedAt);
                TQELVerReg* reg = QELVerRegOrNil();
                if (reg && reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("LogProdPlanNotifications"),
                                              false, true))
                    ProdPlanChanged(u, last, newVal, t0, changedAt, later);
                changed = true;
                FRuns.UpdateNotificationWindow();
            }
        }
        // Stored even when the difference stayed within d: the next look compares with this value,
        // not with the one last reported.
        u.LastProdPlanVal = newVal;
    }
    if (changed) FProdPlanValue->SetInterval(300000);
}

// Writes the times and values behind one notification, followed by the planned series, to a text
// file next to the project file.
void TKmarktAutoOperation::ProdPlanChanged(TKmTradedUnit& Unit, double Last, double New, TDateTime T0,
                                           TDateTime Changed, TDateTime LastLooked)
{
    const QString project = KVMainList().FCurFilename;
    const qsizetype slash = project.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = project.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name: "/a/v1.2/plant" stays whole, while
    // "/a/plant.x" becomes "/a/plant".
    const QString base = dot > slash ? project.left(dot) : project;
    // Both texts go into one arg call, so a percent sign with a digit in the unit's name is not
    // taken for a placeholder.
    const QString name = base + QStringLiteral("debug_%1_%2.log")
                                    .arg(FormatDateTime(QStringLiteral("yyyy_mm_dd_hh_nn"), KmarktClock().Now()),
                                         Unit.GetDataName());
    QStringList lines;
    const QChar tab = QLatin1Char('\t');
    lines << QStringLiteral("GetKmarktNow") + tab + DateTimeToStr(KmarktClock().TradingNow())
          << QStringLiteral("OrigChangedDt") + tab + DateTimeToStr(T0 + 5 * OneMinute)
          << QStringLiteral("ChangedDt") + tab + DateTimeToStr(LastLooked)
          << QStringLiteral("OldChangedTime") + tab + DateTimeToStr(T0)
          << QStringLiteral("ChangedTime") + tab + DateTimeToStr(Changed)
          << QStringLiteral("LastTraded") + tab + FloatToStr(Last) << QStringLiteral("Plan") + tab + FloatToStr(New)
          << QString();
    // Without the series the file still gets the lines above.
    if (const TExtCondCalc* ext = GetExtCondCalc())
        if (const TExtCondWeather* s = ext->GetWeatherUID(Unit.FData.TSPlannedElProd)) s->WeatherData().DumpToClipboard(lines);
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + '\n';
    try {
        WriteWholeFile(name, bytes);
    } catch (const EWholeFileError&) {
        // A log that cannot be written loses only the log.
    }
}

// ---- the set-up windows' switches -----------------------------------------------------------

void RegisterKmarktAutoOperationHooks()
{
    // The functions capture nothing and look up the running operation at each call, so they may
    // stay registered after it has gone; the timers are then left alone.
    TKaloriMarktSetupServices& svc = KaloriMarktSetupServices();
    svc.EnableAutoCalcTimer = [](bool Enabled) {
        if (TKmarktAutoOperation* op = CurrentKmarktAutoOperation()) op->EnableAutoCalcTimer(Enabled);
    };
    svc.EnableUpdateProvidersTimer = [](bool Enabled) {
        // The interval counts from the moment the update is switched on, window or not.
        if (Enabled)
            if (TDataProviderCalc* providers = GetDataProviderCalc()) providers->LastProviderUpdate = KmarktClock().Now();
        if (TKmarktAutoOperation* op = CurrentKmarktAutoOperation()) op->EnableUpdateProvidersTimer(Enabled);
    };
    svc.FollowShownSetup = [](bool AutoCalc, bool UpdateProviders) {
        if (TKmarktAutoOperation* op = CurrentKmarktAutoOperation()) {
            // While the trading window holds the calculation (its "Configuration" dialog
            // is open) the timer stays off; the window sets it from the set-up afterwards.
            if (!op->CalculationInProgress) op->tiAutoCalc().SetEnabled(AutoCalc);
            op->tiUpdateProviders().SetEnabled(UpdateProviders);
        }
    };
}

}  // namespace kx
