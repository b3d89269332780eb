/*
 * Carries out the day-ahead and the regulating calculation of the trading module. Both refresh the
 * trade data and then go through RunTradeCalculation: LockPass fixes the decided steps in the
 * members' trade records, Step lets the solver plan the rest, and BidPass turns the result into
 * bids. The regulating run starts with a day-ahead calculation, repeats the core with one hour
 * forced at a time, and prices each change by the difference in income. The rules for locks,
 * prices and hours are free functions on plain values. The solver state is shared by the process,
 * so a second run is refused while one is active.
 */
#include "trading/TradeRuns.h"

#include "bridge/EngDataCalcContext.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/MonthReport.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/kMarktCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

namespace kx {

namespace {

// Added to the start of a step before a lookup, so that the time falls inside the step and not on
// the boundary with the one before it.
constexpr double RunSecond = 1.0 / 86400.0;
constexpr double RunHour = 1.0 / 24.0;
// A record can carry this value, with either sign, in place of a real price. CountedSpotBidPrice
// exchanges it before prices are averaged; left in, one such record would swamp the mean of the
// others.
constexpr double NoBid = 2147483647.0;
const QString Section = QStringLiteral("kMarkt");

// Marks the trading calculation as started by the schedule (or by hand) for the length
// of a run, and gives the earlier mark back after it.
// Runs under way in this process. The engine and the trade-calculation state are one
// per process, so a run that starts while another calculates (the schedule's timer or a
// button, reached while the solver lets events through) would replace them under it.
int GRunsActive = 0;

// Counts a run for as long as the object lives, so the count also goes down on an early return or
// an exception. It cannot be copied, since a copy would count down once too often.
class TRunScope {
public:
    TRunScope() { ++GRunsActive; }
    ~TRunScope() { --GRunsActive; }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
};

// The earlier mark is read in the initialiser list, before the constructor's body overwrites it.
// The destructor puts it back on every way out, so nested use ends with the outermost value.
class TUnattendedRun {
public:
    explicit TUnattendedRun(bool Unattended) : FKept(GetKMarktCalc().FUnattended)
    {
        GetKMarktCalc().FUnattended = Unattended;
    }
    ~TUnattendedRun() { GetKMarktCalc().FUnattended = FKept; }
    TUnattendedRun(const TUnattendedRun&) = delete;
    TUnattendedRun& operator=(const TUnattendedRun&) = delete;

private:
    bool FKept;
};

// Without a settings object the answer is false, so the switches read here are off by default.
bool ReadKmarktBool(const char* Ident)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg && reg->AXReadBoolean(Section, QString::fromLatin1(Ident), false, true);
}

QString ReadKmarktString(const char* Ident)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadString(Section, QString::fromLatin1(Ident), QString(), true) : QString();
}

// This accessor and the two after it ask for the calculation object only while a project is
// current. Otherwise they give nullptr, which callers have to test.
TKaloriMarktDataCalc* Trading() { return CurrentKVMain() ? GetKaloriMarktDataCalc() : nullptr; }

TExtCondCalc* Ext() { return CurrentKVMain() ? GetExtCondCalc() : nullptr; }

TProjectID* Pid() { return CurrentKVMain() && GetProjectIDCalc() ? GetProjectIDCalc()->GetData() : nullptr; }

// Seven days when no strategy data can be reached; the calculation period and the prognosis period
// are both measured with this number.
int32_t OptiDaysAhead()
{
    TStrategyDataCalc* s = CurrentKVMain() ? GetStrategyDataCalc() : nullptr;
    return s && s->GetData() ? s->GetData()->OptiDaysAhead() : 7;
}

// Id 0 stands for "no series chosen" and gives nullptr without a lookup.
TExtCondWeather* Series(uint32_t Id)
{
    TExtCondCalc* ext = Ext();
    return ext && Id ? ext->GetWeatherUID(Id) : nullptr;
}

// The production unit of that id, or nullptr.
TEnergyPlant* ProdUnit(uint32_t Id)
{
    TEnergyPlantCalc* pc = CurrentKVMain() ? GetEnergyPlantCalc() : nullptr;
    if (!pc || !Id) return nullptr;
    for (int32_t i = 0; i < pc->ProductionUnitCount(); ++i)
        if (TEnergyPlant* u = pc->GetProdUnit(i); u && u->UniqueID() == Id) return u;
    return nullptr;
}

// The members of a traded unit that are production units, in list order.
std::vector<TEnergyPlant*> Members(const TKmTradedUnit& U)
{
    // Ids that belong to no production unit are dropped, so the result can be shorter than the
    // unit's own list. The order matters: LockPass hands out a plan in this order, filling the
    // first member before the next.
    std::vector<TEnergyPlant*> out;
    for (int32_t i = 0; i < U.KaloUnits().Count(); ++i)
        if (TEnergyPlant* p = ProdUnit(uint32_t(U.KaloUnits()[i]))) out.push_back(p);
    return out;
}

// Gives nullptr for id 0 as well as without a project; a set id alone does not prove that a
// provider exists.
TDataProviderBaseData* Provider(uint32_t Id)
{
    TDataProviderCalc* c = CurrentKVMain() ? GetDataProviderCalc() : nullptr;
    return c && Id ? c->GetDataFromId(Id) : nullptr;
}

// The last time of the planned-production series (or of its time-stamp series); 0
// without one.
TDateTime LastPlannedTime(const TKmTradedUnit& U)
{
    // A separate time-stamp series takes precedence over the planned series itself. A result of 0
    // lies before any step, so LockedPlanOfStep then locks nothing to the plan.
    const uint32_t id = U.FData.TSPlannedElProdLastTimeStamp ? U.FData.TSPlannedElProdLastTimeStamp
                                                              : U.FData.TSPlannedElProd;
    const TExtCondWeather* w = Series(id);
    if (!w || w->WeatherData().Times().empty()) return 0;
    return w->WeatherData().Times().back();
}

// A member's realised electricity over [T0, T1] (MW, positive): its calculated
// production (consumption for a consuming unit), else its operation state times the
// capacity.
double MemberRealised(const TEnergyPlant& P, bool Consuming, TDateTime T0, TDateTime T1, const TTradeRecord& R)
{
    const TTimeValue* s = Consuming ? P.AEnergyTypeConsumptionTimeSeries(0, kElectricityFuelID)
                                    : P.AEnergyTypeProductionTimeSeries(0, kElectricityFuelID);
    // The sign is dropped because callers put it back for consuming units. Without calculated
    // values the state decides: 0.5 at a capacity of 4 MW gives 2 MW, and a negative state counts
    // as 0.
    if (s && s->Count() > 0) return std::fabs(s->MeanValue(T0, T1));
    return std::max(0.0, R.OperationState) * UnitElCapacity(P, Consuming);
}

double EvalFormula(TKXArtExpression* E, TDateTime T, const QString& Stored)
{
    // Without an expression object the value is 0. The text is kept in its storage form and has to
    // be converted before it can be evaluated.
    if (!E) return 0;
    return E->ComputeStrN(T, FormulaFromStorage(Stored));
}

// The hour of a step is the forced hour (0: none); hours counted on from a first one
// may differ from a rounded step time in the last bits.
bool SameHour(TDateTime Step, TDateTime Forced) { return Forced != 0 && std::fabs(Step - Forced) < 1e-7; }

// Floor as the day boundary of a date-time (whole days).
TDateTime Day(TDateTime T) { return std::floor(T); }

}  // namespace

// ---- TRegCalcData ---------------------------------------------------------------------------

TRegCalcData::TRegCalcData(int32_t Count)
{
    // One slot per traded unit, at the unit's index in the trading data. Zero means "nothing set"
    // in these vectors: a time of 0 is no forced hour for SameHour, and a limit of 0 is no primary
    // limit for LockPass.
    const size_t n = size_t(std::max(0, Count));
    UpTime.assign(n, 0);
    DownTime.assign(n, 0);
    UpAmount.assign(n, 0);
    DownAmount.assign(n, 0);
    PrimPosLimit.assign(n, 0);
    PrimNegLimit.assign(n, 0);
}

// Leaves the forced hour alone and takes away the primary limits of all units.
void TRegCalcData::ClearPrim()
{
    for (size_t i = 0; i < UpTime.size(); ++i) PrimPosLimit[i] = PrimNegLimit[i] = 0;
}

// Leaves the primary limits alone. The regulating run relies on this: it clears the forced hour
// between its calculations but goes on with the limits that the day-ahead calculation settled on.
void TRegCalcData::ClearReg()
{
    for (size_t i = 0; i < UpTime.size(); ++i) UpTime[i] = DownTime[i] = UpAmount[i] = DownAmount[i] = 0;
}

TTradeRunHooks& TradeRunHooks()
{
    // Built at the first call and shared from then on, so a hook set through the reference is seen
    // by later callers.
    static TTradeRunHooks hooks;
    return hooks;
}

// ---- the rules ------------------------------------------------------------------------------

double CountedSpotBidPrice(double Price, bool Consuming)
{
    // The kind of unit decides the replacement, not the sign that was stored: a producing unit
    // gets -2500 and a consuming one 2500, for NoBid and for -NoBid alike.
    if (Price == NoBid || Price == -NoBid) return Consuming ? 2500.0 : -2500.0;
    return Price;
}

// Decides whether a step is already settled and at what amount; a plan of -1 means that it is
// free. The sources are asked in a fixed order: the planned series, then what was offered for the
// next day, then a user-defined bid. A later source is used only while the plan is still -1.
TLockStep LockedPlanOfStep(const TLockStepCase& C)
{
    TLockStep r;
    const TDateTime t1 = C.T + RunSecond;
    // Consumption is stored as a negative amount, while the plan of a step is counted positive: a
    // consuming unit with a mean of -5 gets a plan of 5.
    const double sign = C.Consuming ? -1.0 : 1.0;
    if (C.HasProvider && C.LockToPlan) {
        if (t1 < C.LastPlanned) r.Plan = sign * C.PlanMean;
        // After today's deadline tomorrow's offers count as settled. With a deadline at 12:00 and
        // the time now 14:00 on the 3rd, a step on the 4th beyond the planned series takes its
        // offered mean, even when that is 0; a step on the 5th stays free.
        if (C.LockNextDayAfterDeadline && r.Plan == -1 && C.DeadLineToday < C.Now && Day(C.Now + 1) == Day(t1))
            r.Plan = sign * C.OfferedMean;
    }
    // Marks the plan as the user's own, which LockPass passes on to the trade records. A step
    // already locked above keeps its plan and does not get the mark.
    if (r.Plan == -1 && C.UserDefinedAtT) {
        r.Plan = sign * C.CalcMean;
        r.UserBid = true;
    }
    return r;
}

double OfferedBidPrice(TKmDayAheadBidType Type, bool UserDefPriceDep, double UserDefValue, double Offered,
                       double PriceSum, int32_t PriceCount, bool Consuming)
{
    // An offer of 0 has price 0 whatever the bid type. Otherwise the price-independent type bids a
    // fixed extreme, a user-defined price is taken as it is, and the rest use the mean over the
    // members: a sum of 90 from 3 members gives 30.
    if (Type == kmDABPriceIndep) return Offered == 0 ? 0 : Consuming ? 1500.0 : -1500.0;
    if (UserDefPriceDep) return Offered == 0 ? 0 : UserDefValue;
    return PriceCount > 0 && Offered != 0 ? PriceSum / PriceCount : 0;
}

TRegHourPlan PlanRegHour(const TRegHourCase& C)
{
    TRegHourPlan p;
    // A user-defined bid gets its price from a formula and needs no calculation of its own; a
    // plant out of operation cannot be regulated.
    const bool plain = C.Operational && !C.UserDef;
    if (C.Up) {
        if (C.Consuming) {
            p.Forced = C.RegDownMin - C.Prim;
            if (C.MaxDiff != 0) p.Forced = std::max(p.Forced, C.MaxDiff - C.Planned);
            // The planned amount of a consuming unit is negative, so -Planned is its consumption.
            // Going up means consuming less, and a forced consumption at or above the planned one
            // leaves nothing to cut: with -6 planned, 1 goes on and 6 is skipped.
            if (plain && p.Forced >= -C.Planned) p.Skip = true;
        } else {
            p.Forced = C.MaxEl - C.Prim;
            // Caps the rise at the allowed difference; 0 means no cap. A maximum of 10 with 2 kept
            // for primary reserve gives 8, and 5 planned with a difference of 2 lowers that to 7.
            if (C.MaxDiff != 0) p.Forced = std::min(p.Forced, C.Planned + C.MaxDiff);
        }
    } else {
        if (C.Consuming) {
            p.Forced = C.MaxEl - C.Prim;
            if (C.MaxDiff != 0) p.Forced = std::min(p.Forced, C.Planned + C.MaxDiff);
        } else {
            p.Forced = C.RegDownMin - C.Prim;
            if (C.MaxDiff != 0) p.Forced = std::max(p.Forced, C.Planned - C.MaxDiff);
            // Forcing more than the unit delivers anyway would be no reduction. With a minimum of
            // 3, primary 1, planned 8 and a difference of 4 the amount is first 2, then 4; a
            // realised mean of 7 leaves it at 4, one of 3 lowers it to 3.
            p.Forced = std::min(p.Forced, C.RealisedMean);
            if (C.Planned <= p.Forced) p.Skip = true;
        }
    }
    // Skip and Run are separate: a user-defined hour, or one out of operation, is not calculated,
    // yet unless it is skipped it still gets its entry in the bid series.
    p.Run = !p.Skip && plain;
    return p;
}

// Turns the outcome of a regulating hour into a bid. The amount is the change against the plan,
// positive for upward and negative for downward; the price is the change in income spread over
// that amount. A user-defined bid takes its price from the formula instead. Changes below 0.1 or
// below the unit's minimum difference give an empty bid, which also keeps the divisions away from
// zero.
TRegBid RegHourBid(const TRegHourCase& C, double Realised, double Income, double Income0)
{
    TRegBid b;
    if (!C.Operational) return b;
    if (C.Up) {
        if (C.Consuming) {
            double w = 0, price = 0;
            if (C.UserDef) {
                w = C.Planned;
                price = C.UserPrice;
            } else {
                // Both amounts are negative here. Planned -6 and realised -1 give -5, so the bid
                // is 5 upward; an income that falls from 100 to 80 gives -20 / -5, a price of 4.
                w = C.Planned - Realised;
                price = Income - Income0;
            }
            if (std::fabs(w) < 0.1 || std::fabs(w) < C.MinDiff) return {};
            b.Amount = -w;
            b.Price = C.UserDef ? price : price / w;
        } else {
            if (C.UserDef) {
                if (!C.DepsMet) return {};
                b.Amount = C.MaxEl - C.Planned;
                b.Price = C.UserPrice;
            } else {
                b.Amount = Realised - C.Planned;
            }
            if (b.Amount < 0.1 || b.Amount < C.MinDiff) return {};
            // The price makes up for the lost income: planned 5 and realised 8 give an amount of
            // 3, and an income that falls from 100 to 40 a price of 20.
            if (!C.UserDef) b.Price = -(Income - Income0) / b.Amount;
        }
    } else {
        if (C.Consuming) {
            if (C.UserDef && !C.DepsMet) return {};
            if (C.UserDef) {
                // Planned is negative, so the sum is the consumption still free: a maximum of 10
                // and a plan of -6 leave 4. A maximum difference of 3 cuts that to 3, and the bid
                // is -3.
                double x = C.MaxEl + C.Planned;
                if (C.MaxDiff != 0) x = std::min(x, C.MaxDiff);
                b.Amount = -x;
                b.Price = C.UserPrice;
            } else {
                // A consuming unit goes down by consuming more: planned -6 and realised -9 give
                // -3. An income that rises from 100 to 130 then gives a price of 10.
                b.Amount = Realised - C.Planned;
            }
            if (std::fabs(b.Amount) < 0.1 || std::fabs(b.Amount) < C.MinDiff)
                b = {};
            else if (!C.UserDef)
                b.Price = -(Income - Income0) / b.Amount;
        } else {
            double w = 0, price = 0;
            if (C.UserDef) {
                w = std::max(0.0, C.Planned - C.RegDownMin);
                price = C.UserPrice;
            } else {
                // Planned 8 and realised 5 give a reduction of 3, bid as -3. An income that rises
                // from 100 to 160 through the saved production gives a price of 20.
                w = C.Planned - Realised;
                price = Income - Income0;
            }
            if (w < 0.1 || w < C.MinDiff) {
                b = {};
            } else {
                b.Amount = -w;
                b.Price = C.UserDef ? price : price / w;
            }
        }
        // The SpecTS series lowers the price of a downward bid; a bid of no amount has none.
        if (b.Amount != 0) b.Price -= C.SpecReduction;
    }
    return b;
}

// Called for the steps of a primary block in turn; since it only lowers the amounts, the tightest
// step decides for the whole block. A producing unit with a maximum of 10, an offer of 5 and
// realised amounts of 7 and then 9 ends with 3 and then 1 upward. The result may fall below zero,
// which ClosePrimaryBlock treats as no bid.
void LimitPrimaryBlock(TPrimaryBlock& B, bool Consuming, double Realised, double MaxEl, const TKmTradedUnitData& D)
{
    if (Consuming) {
        B.Neg = std::min(B.Neg, MaxEl - Realised);
        B.Pos = std::min(B.Pos, Realised - D.PrimPosStand + D.PrimPosOffer);
    } else {
        B.Pos = std::min(B.Pos, MaxEl - Realised);
        // The standing level is the production at which the full offer can be given: with a level
        // of 5 and an offer of 2, a realised 4 leaves 1.
        B.Neg = std::min(B.Neg, Realised - D.PrimNegStand + D.PrimNegOffer);
    }
}

// Amounts of 0.1 or less are not offered, which also covers the negative ones. The downward amount
// is stored with a minus sign: 2 becomes -2.
TPrimaryBids ClosePrimaryBlock(const TPrimaryBlock& B, const TKmTradedUnitData& D)
{
    TPrimaryBids r;
    if (B.Pos > 0.1) {
        r.PosPrice = D.PrimPosPrice;
        r.PosAmount = B.Pos;
    }
    if (B.Neg > 0.1) {
        r.NegPrice = D.PrimNegPrice;
        r.NegAmount = -B.Neg;
    }
    return r;
}

TDateTime FirstRegHour(TDateTime Now, int32_t DeadlineMinutes)
{
    // At 10:20 with a deadline of 45 minutes the earliest moment is 11:05, so the first hour that
    // can still be bid starts at 12:00.
    return CeilToHour(Now + DeadlineMinutes / 1440.0);
}

// Gives the upward and downward lists the same hours. From a first hour of 12:00, type 1 gives
// that hour, type 2 the hours 12:00 to 23:00, and type 3 the hours whose start is not after the
// last planned time. Type 0 returns false before the lists are touched. With type 3 and a last
// planned time before the first hour the result is true with empty lists.
bool RegHoursAuto(TDateTime Now, TDateTime LastPlanned, int32_t DeadlineMinutes, uint8_t Type, TRegDateTimes& Up,
                  TRegDateTimes& Down)
{
    const TDateTime first = FirstRegHour(Now, DeadlineMinutes);
    TDateTime end = 0;
    switch (Type) {
    case 0: return false;
    case 1: end = first + RunHour; break;
    case 2: end = std::floor(first + 1.0); break;
    case 3: end = LastPlanned + RunSecond; break;
    default:
        axsShowMessage(QStringLiteral("Error in \"GetRegSetupConfAUTO in kmarktCalcRegform\" Please contact QEL"));
        return false;
    }
    Up.clear();
    Down.clear();
    for (int32_t k = 0;; ++k) {
        // Hours counted from the first, so that a long list does not drift.
        const TDateTime h = first + k * RunHour;
        // The small margin keeps rounding in the sum from adding an hour that starts at the end
        // itself.
        if (!(h < end - 1e-9)) break;
        Up.push_back(h);
        Down.push_back(h);
    }
    return true;
}

// Turns the dialog's answer into hour lists. Period 0 is one hour, 1 the rest of the day, and
// higher values run to the last planned time. Upwards and Downwards choose the lists to fill; with
// neither set both come back empty.
void RegHoursOfAnswer(const TRegSetupRequest& R, TDateTime First, TDateTime LastPlanned, TRegDateTimes& Up,
                      TRegDateTimes& Down)
{
    TDateTime end = 0;
    switch (R.Period) {
    case 0: end = First + RunHour; break;
    case 1: end = std::floor(First + 1.0); break;
    default: end = LastPlanned + RunSecond; break;
    }
    Up.clear();
    Down.clear();
    for (int32_t k = 0;; ++k) {
        const TDateTime h = First + k * RunHour;
        if (!(h < end - 1e-9)) break;
        // From period 3 on the user's ticks decide. They are matched by index, so First has to be
        // the hour from which the request's own list was built. An hour beyond the end of the
        // ticks counts as not chosen.
        const bool take = R.Period < 3 || (size_t(k) < R.Checked.size() && R.Checked[size_t(k)]);
        if (!take) continue;
        if (R.Upwards) Up.push_back(h);
        if (R.Downwards) Down.push_back(h);
    }
}

// ---- the files ----------------------------------------------------------------------------

QStringList TradeArrLines(const TTradeAr& Ar)
{
    // One heading line and then one line per record. The columns of both are joined by tabs and
    // have to keep the same order.
    QStringList lines;
    lines << QStringList{QStringLiteral("TradeDateTime"), QStringLiteral("OperationState"),
                         QStringLiteral("PlannedElecProd"), QStringLiteral("SpotOffered"), QStringLiteral("SpotWon"),
                         QStringLiteral("SpotWonMW"), QStringLiteral("SpotDelta"),
                         QStringLiteral("SpotWonandCompleted"), QStringLiteral("SpotWonAndDropped"),
                         QStringLiteral("SpotBidPrice")}
                 .join(QLatin1Char('\t'));
    const auto yes = [](bool B) { return B ? QStringLiteral("YES") : QStringLiteral("NO"); };
    for (const TTradeRecord& r : Ar)
        lines << QStringList{DateTimeToStr(r.TradeDateTime), FloatToStr(r.OperationState),
                             FloatToStr(r.PlannedElecProd), yes(r.SpotOffered), QString::number(int(r.SpotWon)),
                             FloatToStr(r.SpotWonMW), FloatToStr(r.SpotDelta), yes(r.SpotWonandCompleted),
                             yes(r.SpotWonAndDropped), FloatToStr(r.SpotBidPrice)}
                     .join(QLatin1Char('\t'));
    return lines;
}

void DumpTradeArr(const TTradeAr& Ar, const QString& FileName)
{
    // The whole text is collected first and written in one go, in code page 1252 with a carriage
    // return and line feed after each line.
    QByteArray bytes;
    for (const QString& l : TradeArrLines(Ar)) bytes += StringToCodePage(TCodePage::cp1252, l) + "\r\n";
    WriteWholeFile(FileName, bytes);
}

// Not every file system records when a file was created. Where that time is missing the last
// modification is used, and if the call itself fails Qt's own modification time is the answer.
QDateTime FileCreationTime(const QString& FileName)
{
    struct statx st {};
    const QByteArray path = QFile::encodeName(FileName);
    // The answer's mask tells which of the requested times were really filled in, so it is tested
    // before a time is read.
    if (statx(AT_FDCWD, path.constData(), 0, STATX_BTIME | STATX_MTIME, &st) == 0) {
        if (st.stx_mask & STATX_BTIME)
            return QDateTime::fromMSecsSinceEpoch(qint64(st.stx_btime.tv_sec) * 1000 + st.stx_btime.tv_nsec / 1000000);
        if (st.stx_mask & STATX_MTIME)
            return QDateTime::fromMSecsSinceEpoch(qint64(st.stx_mtime.tv_sec) * 1000 + st.stx_mtime.tv_nsec / 1000000);
    }
    return QFileInfo(FileName).lastModified();
}

QString EnergyConversionFileName(const QString& Folder, const QDateTime& Now)
{
    QString dir = Folder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    // Date and time run from year to second with fixed widths, so sorting by name is sorting by
    // time. CleanUpEnergyConversionExports depends on that.
    return dir + QStringLiteral("KmarktEnergyConversion_") + Now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

// Deletes earlier exports that have grown too old. Other files in the folder are left alone
// because the names are filtered by pattern. A file that cannot be removed raises an exception,
// which ends the clean-up at that point.
void CleanUpEnergyConversionExports(const QString& Folder, int32_t MaxHourAge, const QDateTime& Now,
                                    const std::function<QDateTime(const QString&)>& Creation)
{
    QDir dir(Folder);
    QStringList names = dir.entryList({QStringLiteral("KmarktEnergyConversion_*.csv")}, QDir::Files, QDir::Name);
    std::sort(names.begin(), names.end());
    for (const QString& n : names) {
        const QString file = dir.filePath(n);
        const QDateTime born = Creation ? Creation(file) : FileCreationTime(file);
        const double hours = std::fabs(double(born.msecsTo(Now))) / 3600000.0;
        // The names come oldest first, so the first file young enough ends the loop. With a limit
        // of 24 a file of exactly 24 hours stays. The age is taken without its sign, so a creation
        // time in the future counts by its distance too.
        if (!(hours > MaxHourAge)) break;
        QFile f(file);
        if (!f.remove()) throw EInOutError(f.errorString() + QStringLiteral(": ") + file);
    }
}

// ---- the runs -------------------------------------------------------------------------------

TKmarktTradeRuns::TKmarktTradeRuns() = default;
TKmarktTradeRuns::~TKmarktTradeRuns() = default;

// RealNow, when set, takes the place of the system clock. This is the real time for stamps and
// file names, apart from the time that can be simulated for the calculation.
QDateTime TKmarktTradeRuns::Clock() const { return RealNow ? RealNow() : QDateTime::currentDateTime(); }

void TKmarktTradeRuns::Status(const QString& Text)
{
    if (TStatusMsg* st = GetStatusMsg()) st->SetStatus(Text);
}

void TKmarktTradeRuns::SetProgress(bool Visible, int32_t Pos, int32_t Max)
{
    // Kept even when no window listens, since ProgressStep counts on from these values.
    FProgressPos = Pos;
    FProgressMax = Max;
    if (Window.Progress) Window.Progress(Visible, Pos, Max);
}

void TKmarktTradeRuns::ProgressStep() { SetProgress(true, FProgressPos + 1, FProgressMax); }

bool TKmarktTradeRuns::UserAborted()
{
    // The hook, when set, is the sole answer; otherwise the status window's flag is read, and
    // without a window nothing counts as aborted.
    if (Aborted) return Aborted();
    const TStatusMsg* st = GetStatusMsg();
    return st && st->Aborted;
}

double TKmarktTradeRuns::OperationIncome() { return CalcOperationIncome(-1); }

void TKmarktTradeRuns::GiveSpotMarketsATimeStep()
{
    TProjectID* p = Pid();
    IMarketsCalc* markets = CurrentKVMain() ? GetMarketsCalc() : nullptr;
    if (!p || !p->MarketModuleSelected() || !markets) return;
    // As the project window does when the market module is chosen there: the trading
    // run chooses it itself, and the data check refuses a spot market without a step.
    const int32_t step = p->CalcPeriodLengthMinutes();
    // Only spot markets whose step is still 0 are changed. A calculation period of 30 minutes or
    // more is taken over, a shorter one such as 15 gives 60.
    for (int32_t i = 0; i < markets->GetMarketCount(mmtWholesale); ++i)
        if (TPriorityPeriods* m = markets->GetData(mmtWholesale, i);
            m && IsSpotMarket(m->MarketType()) && m->TimeIntervalOfMarketMinutes() == 0)
            m->SetTimeIntervalOfMarketMinutes(step < 30 ? 60 : step);
}

// Records why a run did not happen, in LastRefusal and, where trading data exist, in the
// notification list. The result is always false, so that callers can return it directly.
bool TKmarktTradeRuns::Refuse(const QString& Reason)
{
    LastRefusal = Reason;
    TKaloriMarktDataCalc* km = Trading();
    if (TKaloriMarktData* setup = km ? km->Data() : nullptr) setup->Notifications().AddCalcNotPossible(Reason);
    if (Window.UpdateNotifications) Window.UpdateNotifications();
    return false;
}

// Clears the last reason first, so that a reason found afterwards belongs to this attempt. The
// messages of the data check are joined into one reason without duplicates, and a failed check
// without messages gets a general text.
bool TKmarktTradeRuns::ReadyToRun(const QString& Run)
{
    LastRefusal.clear();
    TKVMain* alt = CurrentKVMain();
    if (!alt) return Refuse(Run + QStringLiteral(": no project"));
    GiveSpotMarketsATimeStep();
    if (alt->ReadyForCalculation(true)) return true;
    QStringList reasons = alt->ErrorList();
    reasons.removeDuplicates();
    return Refuse(Run + QStringLiteral(" not possible: ") +
                  (reasons.isEmpty() ? QStringLiteral("the data check failed") : reasons.join(QStringLiteral("; "))));
}

bool TKmarktTradeRuns::RunActive() { return GRunsActive > 0; }

bool TKmarktTradeRuns::DayAheadCalculation(bool FromButton)
{
    // Refused without a word: the state the running run reports through stays its own.
    if (RunActive()) return false;
    // Taken right after the test above, so that a call arriving while this run handles events is
    // refused. A refusal further down releases it again.
    const TRunScope scope;
    if (!ReadyToRun(QStringLiteral("Day-ahead calculation"))) return false;
    GetKMarktCalc().FRegCalc = false;
    const TUnattendedRun unattended(!FromButton);
    TStatusMsg* st = GetStatusMsg();
    if (st) st->Show();
    SetProgress(true, 0, 4);
    TKaloriMarktDataCalc* km = Trading();
    TRegCalcData reg(km ? km->TradedUnitCount() : 0);
    // Clears the progress display and hides the status window on every way out. It is declared
    // after the run scope and therefore ends before it, while other runs are still refused.
    struct THide {
        TKmarktTradeRuns& R;
        TStatusMsg* S;
        ~THide()
        {
            R.SetProgress(false, 0, 0);
            if (S) S->Hide();
        }
    } hide{*this, st};
    TDateTime start = 0, end = 0;
    RefreshTradeData(start, end);
    if (TDemandCalc* d = GetDemandCalc()) d->CollateDemands(-2);
    // These two modes make a single calculation, so two progress steps are enough; trying out both
    // variants needs up to four.
    if (TKaloriMarktData* s = km ? km->Data() : nullptr)
        if (s->PrimCalcSetup() == kmPrimNoLimit || s->PrimCalcSetup() == kmPrimLimitForPos) FProgressMax = 2;
    ProgressStep();
    CalculateDayAhead(start, end, reg);
    ProgressStep();
    if (FromButton) FLeakCheck = !FLeakCheck;
    return !RunStopped();
}

// Brings all input up to date before a calculation and returns the data period in its two
// arguments, which stay untouched without a project. The order carries the result: provider data
// come first, then planned bids, then the demand groups that build on them, and at the end one
// update over the whole period with the final selection of demands.
void TKmarktTradeRuns::RefreshTradeData(TDateTime& lStartTime, TDateTime& lEndTime)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    const TDateTime now = CurrentOrSimulatedTime();
    const bool simulated = IsSimulatedTime();
    const int32_t days = OptiDaysAhead();
    // The start is the current full hour and the end a midnight. At 14:35 on the 3rd with seven
    // days the calculation runs from 14:00 on the 3rd to the start of the 10th. The small addition
    // keeps a time that is a full hour from slipping to the hour before by rounding.
    const TDateTime calcStart = std::floor(now * 24.0 + 1e-9) / 24.0;
    const TDateTime calcEnd = std::floor(calcStart + days);
    TExtCondCalc* ext = Ext();
    if (ext && ext->GetData()) {
        ext->GetData()->SetCalcStart(calcStart);
        ext->GetData()->SetCalcEnd(calcEnd);
    }
    const TProjectID* pid = Pid();
    // The data period is wider than the calculation: it starts at today's midnight, less the
    // extension days of the project, and in the same example ends at the start of the 11th.
    lStartTime = std::floor(now) - (pid ? pid->ExtendTSDays() : 0);
    lEndTime = std::ceil(now) + days;

    Status(QStringLiteral("Updating data providers"));
    if (TDataProviderCalc* pc = GetDataProviderCalc()) {
        // With a simulated time nothing is fetched, so that present data do not replace those of
        // the simulated day; only the time of the update is noted.
        if (!simulated)
            pc->UpdateProviderData(lStartTime, lEndTime, true);
        else
            pc->LastProviderUpdate = QDateTimeToDateTime(Clock());
    }
    if (!simulated && ext) {
        ext->DeleteWeatherDataOlderThan(lStartTime);
        ext->UpdateWeatherWithProvider(lStartTime, lEndTime);
    }
    UpdateTimeSeriesHints();

    Status(QStringLiteral("Updating offered bids"));
    TKaloriMarktDataCalc* km = Trading();
    if (km && !simulated) km->UpdatePlannedBids(lStartTime, lEndTime);
    if (km)
        for (int32_t i = 0; i < km->TradedUnitCount(); ++i) km->GetTradedUnit(i)->SortUnits();

    Status(QStringLiteral("Updating demand groups"));
    alt->FFullUpdateTimeseriesFlag = true;
    if (ext) ext->TimeSeriesFullUpdate();
    TDemandCalc* demands = GetDemandCalc();
    const TTimeValue* heat = demands ? demands->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, -1) : nullptr;
    // Replaces the calculation period of a group's series by the heat demand. The demand pointer
    // is captured by reference, so it has to be fetched anew after an update and before this is
    // called. Without a demand the period is left empty.
    const auto feed = [&](TKmDemandGroup& g) {
        TExtCondWeather* w = Series(g.FData.TSUid);
        if (!w) return;
        w->WeatherData().DeletePeriod(calcStart, calcEnd, nullptr);
        if (heat) w->WeatherData().AddTimeValue(*heat, nullptr);
    };
    const auto enableDemands = [&](const std::function<bool(int32_t Group)>& On) {
        for (int32_t g = 0; km && g < km->DemandGroupCount(); ++g) {
            TKmDemandGroup* grp = km->GetDemandGroup(g);
            for (int32_t k = 0; k < grp->Demands().Count(); ++k)
                if (TDemandData* d = demands ? demands->DemandFromUID(uint32_t(grp->Demands()[k])) : nullptr)
                    d->TradeEnabled = On(g);
        }
    };
    const int32_t groups = km ? km->DemandGroupCount() : 0;
    // With several groups the demand of one group cannot be read from the total. So one group at a
    // time is enabled, the data are updated, and the total, now that group's own, is stored in its
    // series. A group without a series is passed over.
    if (groups > 1) {
        for (int32_t g = 0; g < groups; ++g) {
            TKmDemandGroup& grp = *km->GetDemandGroup(g);
            if (!Series(grp.FData.TSUid)) continue;
            enableDemands([g](int32_t G) { return G == g; });
            alt->FFullUpdateTimeseriesFlag = true;
            alt->RootDataRegister().UpdateInternalData(calcStart, calcEnd);
            heat = demands ? demands->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, -1) : nullptr;
            feed(grp);
        }
        TKaloriMarktData* setup = km->Data();
        if (setup && ProdPlanDiffersFromHistory()) {
            setup->Notifications().AddProdPlanNotRealized();
            if (Window.UpdateNotifications) Window.UpdateNotifications();
        }
        if (setup && StorageContentSeriesOutdated()) {
            setup->Notifications().AddStorageContentNotUpdated();
            if (Window.UpdateNotifications) Window.UpdateNotifications();
        }
    }
    if (groups > 0) {
        // Goes back to the groups that are selected, after the loop above has enabled them one by
        // one. A single group needs no separate pass: the total after this update is written to it
        // below.
        enableDemands([km](int32_t G) { return km->GetDemandGroup(G)->FData.Selected; });
        alt->FFullUpdateTimeseriesFlag = true;
        alt->RootDataRegister().UpdateInternalData(calcStart, calcEnd);
    }
    if (groups == 1) {
        heat = demands ? demands->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, -1) : nullptr;
        feed(*km->GetDemandGroup(0));
    }

    // Heat-only units with a heat history run from the start when the history says so.
    if (TEnergyPlantCalc* pc = GetEnergyPlantCalc())
        for (int32_t i = 0; i < pc->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = pc->GetProdUnit(i);
            // Units that produce or consume electricity are left out, as are units without any
            // heat production.
            if (!u || !u->Heatproduction() || u->Elproduction() || u->ElConsumption()) continue;
            const QString heatType = QStringLiteral("Heat_Prod");
            auto* hist = dynamic_cast<TExtCondWeather*>(u->HistoryTS(heatType));
            TOperState* s0 = u->State0();
            if (!hist || !s0) continue;
            constexpr int32_t OperatingFromStart = 32;
            const int32_t flags = s0->ControlFlags();
            // Sets or clears this one bit and keeps the other flags. A history value of exactly 0
            // at the start counts as not running.
            s0->SetControlFlags(hist->WeatherData().Value(calcStart) > 0 ? flags | OperatingFromStart
                                                                         : flags & ~OperatingFromStart);
        }

    Status(QStringLiteral("Calculating"));
    alt->RootDataRegister().UpdateInternalData(lStartTime, lEndTime);
    GetKMarktCalc().SetTradeCaller(tccKaloriMARKT);
    if (TProjectID* p = Pid()) {
        // ReadyToRun may have passed while the module was off, and then the markets got no time
        // step. Hence the step is handed out again once the module is on.
        p->SetMarketModuleSelected(true);
        GiveSpotMarketsATimeStep();
        if (!p->MarketModuleSelected())
            axsShowMessage(QStringLiteral("Aborted: Market module not selected in projectidentification"));
    }
}

void TKmarktTradeRuns::UpdateTimeSeriesHints()
{
    // Needs both callbacks: one lists the series ids behind the buttons, the other takes the text.
    // Series without a prognosis time keep the hint they have.
    if (!Window.TimeSeriesButtonTags || !Window.SetTimeSeriesHint) return;
    for (uint32_t tag : Window.TimeSeriesButtonTags()) {
        const TExtCondWeather* w = Series(tag);
        if (!w || !(w->FDataProviderProgTime > 0)) continue;
        Window.SetTimeSeriesHint(tag, QStringLiteral("Prognosis time") + QStringLiteral(": ") +
                                          DateTimeToStr(w->FDataProviderProgTime));
    }
}

// ---- the production-plan checks ------------------------------------------------------------

bool TKmarktTradeRuns::ProdPlanDiffersFromHistory()
{
    TKaloriMarktDataCalc* km = Trading();
    TExtCondCalc* ext = Ext();
    if (!km || !km->Data() || !ext) return false;
    // Yesterday's start, seen from the calculation's first day: the last whole day the
    // history can hold.
    const TDateTime d = std::floor(ext->CalcStartTime()) - 1;
    // The difference has to exceed the limit, not just reach it: 5.0 planned against 4.2 in the
    // history is reported at a limit of 0.5, but not at 0.8 or more. Units lacking one of the two
    // series are not compared.
    const double limit = km->Data()->NotificationTypes().GetProdNotRealizedConfValue();
    for (int32_t i = 0; i < km->TradedUnitCount(); ++i) {
        const TKmTradedUnit& u = *km->GetTradedUnit(i);
        const TExtCondWeather* plan = Series(u.FData.TSPlannedElProd);
        const TExtCondWeather* history = u.HistoryTS(QStringLiteral("Elec_Prod"));
        if (plan && history && std::fabs(plan->WeatherData().Value(d) - history->WeatherData().Value(d)) > limit)
            return true;
    }
    return false;
}

// Compares the planned with the realised production of each unit per day. The findings of all
// units go into one notification, created at the first finding, so that nothing is raised when the
// days agree.
void TKmarktTradeRuns::CheckDailyPlannedProduction()
{
    TKaloriMarktDataCalc* km = Trading();
    TExtCondCalc* ext = Ext();
    if (!km || !km->Data() || !ext) return;
    TKaloriMarktData& setup = *km->Data();
    const double limit = setup.NotificationTypes().GetDailyPlanConfValue();
    const TDateTime end = ext->CalcEndTime();
    std::unique_ptr<TKmarktFailPlanProdDailyNotification> fail;
    for (int32_t i = 0; i < km->TradedUnitCount(); ++i) {
        const TKmTradedUnit& u = *km->GetTradedUnit(i);
        const TExtCondWeather* planned = Series(u.FData.TSPlannedElProd);
        if (!planned) continue;
        // From the next full hour, day by day, over the hours the plan covers: the plan
        // holds up to its last point, the hours after it are free and not compared.
        const std::vector<double>& planTimes = planned->WeatherData().Times();
        if (planTimes.empty()) continue;
        const TDateTime planEnd = std::min(end, TDateTime(planTimes.back()));
        TDateTime a = std::max(CeilToMultiple(CurrentOrSimulatedTime(), 1.0 / 24), TDateTime(planTimes.front()));
        // The first stretch ends at the next midnight, the following ones are whole days: at 14:20
        // it goes from 15:00 to midnight. The added second makes a start at midnight end one day
        // later and not at the same moment.
        TDateTime e = CeilToMultiple(a + 1.0 / 86400, 1.0);
        while (a < planEnd) {
            const TDateTime to = std::min(e, planEnd);
            const double plan = planned->WeatherData().SumValue(a, to);
            const double real = u.RealizedElProduction.SumValue(a, to);
            // A stretch whose plan sums to 0 is not reported, whatever was realised.
            if (std::fabs(plan) > 0 && std::fabs(plan - real) > limit) {
                if (!fail) fail = std::make_unique<TKmarktFailPlanProdDailyNotification>();
                // The end is the midnight after the compared day, so a minute is taken off before
                // the date is formed.
                fail->AddFail(std::floor(e - 60.0 / 86400), u.GetDataName(), plan, real);
            }
            a = e;
            e += 1;
        }
    }
    if (fail) setup.Notifications().Add(std::move(fail));
    if (Window.UpdateNotifications) Window.UpdateNotifications();
}

bool TKmarktTradeRuns::StorageContentSeriesOutdated()
{
    TStorageDataCalc* storages = CurrentKVMain() ? GetStorageDataCalc() : nullptr;
    TExtCondCalc* ext = Ext();
    if (!storages || !ext) return false;
    // The start content of the last heat storage that takes it from a series.
    QString r;
    // A start content that is a plain number does not depend on a series and is passed over. Where
    // several storages qualify, the last one in the list decides.
    for (int32_t i = 0; i < storages->GetDataCount(); ++i) {
        const TStStorageBaseData* st = storages->GetData(i);
        double number = 0;
        if (st && st->DemandType() == dtHeat && !st->PrimoStorageEx().isEmpty() &&
            !TryStrToFloat(st->PrimoStorageEx(), number))
            r = st->PrimoStorageEx();
    }
    if (r.isEmpty()) return false;
    const TDateTime now = CurrentOrSimulatedTime();
    const auto lastTime = [](const TExtCondWeather& W) {
        const auto& times = W.WeatherData().Times();
        return times.empty() ? TDateTime(0) : times.back();
    };
    // The formula has to be nothing but the symbol followed by "(_)", with case ignored; a longer
    // expression matches no series, and the answer is then false.
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        if (!w || QString::compare(w->Symbol() + QStringLiteral("(_)"), r, Qt::CaseInsensitive) != 0) continue;
        TDateTime last = 0;
        if (w->WeatherDataType() == wdtTSFunctions) {
            // A formula series is as new as the newest stored series it reads.
            for (const TExtCondWeather* used : w->Precedents1Level)
                if (used && used->WeatherDataType() == wdtTimeseries) last = std::max(last, lastTime(*used));
        } else {
            last = lastTime(*w);
        }
        // A series without points has the time 0 and therefore counts as outdated. With a last
        // value at 10:00 the series is still current at 10:30 and outdated at 10:31.
        if (MinutesBetween(now, last) > 30) return true;
    }
    return false;
}

// Carries out the day-ahead calculation in the way the primary-reserve setting asks for. Without a
// unit that offers primary reserve a single run is enough. Otherwise the setting decides whether
// to run without limits, with limits, or both ways in order to keep the one with the better
// income.
void TKmarktTradeRuns::CalculateDayAhead(TDateTime lStartTime, TDateTime lEndTime, TRegCalcData& lRegData)
{
    TKaloriMarktDataCalc* km = Trading();
    const int32_t n = km ? km->TradedUnitCount() : 0;
    std::vector<std::vector<float>> oldVals(static_cast<size_t>(n)), oldChange(static_cast<size_t>(n));
    // Gives the units their minimum times back on every way out. The count goes up after each
    // change, so an exception halfway restores just the units that were changed.
    struct TRestore {
        TKaloriMarktDataCalc* K;
        std::vector<std::vector<float>>& V;
        std::vector<std::vector<float>>& C;
        int32_t Done = 0;
        ~TRestore()
        {
            for (int32_t i = 0; i < Done; ++i) K->GetTradedUnit(i)->SetMinTimeFromOldVals(V[size_t(i)], C[size_t(i)]);
        }
    } restore{km, oldVals, oldChange};
    for (int32_t i = 0; i < n; ++i) {
        TKmTradedUnit* u = km->GetTradedUnit(i);
        u->SetMinTimeForBlockBid(oldVals[size_t(i)], oldChange[size_t(i)]);
        restore.Done = i + 1;
    }
    // Comes before any of the calculations below, once the minimum times are set.
    if (km) km->PreCalcDayAheadProviders();
    bool hasPrim = false;
    for (int32_t i = 0; i < n; ++i) {
        const TKmTradedUnit* u = km->GetTradedUnit(i);
        if (u->FData.PrimaryEnabled && u->FData.PrimPosOffer > 0) hasPrim = true;
    }
    const QString calculating = QStringLiteral("Calculating");
    Status(hasPrim ? calculating + QStringLiteral(" - ") + QStringLiteral("without primary reserve") : calculating);
    if (!hasPrim) {
        RunTradeCalculation(lStartTime, lEndTime, lRegData, false);
        return;
    }
    const TKmPrimReserveCalcSetup mode = km->Data() ? km->Data()->PrimCalcSetup() : kmPrimFindBest;
    const bool silent = mode == kmPrimFindBest;
    // When both variants are tried, this run is a trial and stays silent; when it is the chosen
    // variant it reports its results.
    if (mode == kmPrimNoLimit || mode == kmPrimFindBest) RunTradeCalculation(lStartTime, lEndTime, lRegData, silent);
    if (RunStopped()) return;
    if (mode == kmPrimLimitForPos || mode == kmPrimFindBest) {
        Status(calculating + QStringLiteral(" - ") + QStringLiteral("with positive primary reserve"));
        // Has to be read before the next run replaces the results it is computed from.
        const double income0 = OperationIncome();
        for (int32_t i = 0; i < n; ++i) {
            const TKmTradedUnit* u = km->GetTradedUnit(i);
            const bool cons = u->ConsumptionUnit();
            // A producing unit holds its upward offer free below its maximum, a consuming unit its
            // downward offer. LockPass subtracts these values from the combined maximum of the
            // unit.
            if (!cons && u->FData.PrimaryEnabled && u->FData.PrimPosOffer > 0)
                lRegData.PrimPosLimit[size_t(i)] = u->FData.PrimPosOffer;
            if (cons && u->FData.PrimaryEnabled && u->FData.PrimNegOffer > 0)
                lRegData.PrimNegLimit[size_t(i)] = u->FData.PrimNegOffer;
        }
        RunTradeCalculation(lStartTime, lEndTime, lRegData, silent);
        if (RunStopped()) return;
        ProgressStep();
        if (OperationIncome() < income0) {
            Status(calculating + QStringLiteral(" - ") + QStringLiteral("without primary reserve"));
            // Besides the run below, the regulating hours that go on with the same data also lose
            // the limits, so that they compare with the same variant.
            lRegData.ClearPrim();
            if (mode == kmPrimFindBest) RunTradeCalculation(lStartTime, lEndTime, lRegData, false);
        }
        ProgressStep();
    }
}

void TKmarktTradeRuns::Step()
{
    TKaloriMarktDataCalc* km = Trading();
    TKVMain* alt = CurrentKVMain();
    // With traded units the trading walk does the work. Without them the ordinary calculation is
    // made, with the market module switched off for its duration.
    if (km && km->TradedUnitCount() > 0) {
        // One situation of the walk: the bridge reads the trade records only during one.
        TkMarktcalc& tc = GetKMarktCalc();
        struct TWalk {
            TkMarktcalc& S;
            ~TWalk() { S.Walking = false; }
        } walk{tc};
        tc.Walking = true;
        tc.Trade1TimeStep(0);
        return;
    }
    TProjectID* pid = Pid();
    if (pid) pid->SetMarketModuleSelected(false);
    // The module is switched on again by the destructor, so a calculation that throws does not
    // leave the project with it off.
    struct TBack {
        TProjectID* P;
        ~TBack()
        {
            if (P) P->SetMarketModuleSelected(true);
        }
    } back{pid};
    if (alt) GetKMarktCalc().CalculateGuarded([alt] { return alt->CalculateQornNew(); });
}

namespace {

// What the lock pass changes of a traded unit, kept so that an aborted run leaves the
// unit as the last run left it.
struct TUnitSnapshot {
    TKmTradedUnit* U = nullptr;
    std::unique_ptr<TDayAheadData> CalcDayAhead;
    TTimeValue Realized;
    double PrimIncome = 0;
    TLongintAr Members{1};
    TUnitSnapshot() = default;
    // The snapshots are kept in a deque, which builds its elements in place and needs no copy or
    // move to grow.
    TUnitSnapshot(const TUnitSnapshot&) = delete;
    std::vector<std::pair<TEnergyPlant*, TTradeAr>> Trade;
};

}  // namespace

// Fixes the steps that are already decided and leaves the others to the solver, by writing into
// the trade records of the members. Plans receives the amount of each step per traded unit, -1 for
// a free one, for BidPass to read later. FirstFree ends as the lowest free index over all units,
// LastProvider as the last day-ahead provider found. Units without a provider id keep an empty
// plan list.
void TKmarktTradeRuns::LockPass(TRegCalcData& lRegData, std::vector<std::vector<double>>& Plans, int32_t& FirstFree,
                                TDataProviderBaseData*& LastProvider)
{
    TKaloriMarktDataCalc* km = Trading();
    TkMarktcalc& tc = GetKMarktCalc();
    TKaloriMarktData* setup = km ? km->Data() : nullptr;
    const bool lockNextDay = ReadKmarktBool("LockNextDayAfterDeadline");
    const TDateTime now = CurrentOrSimulatedTime();
    const int32_t n = km ? km->TradedUnitCount() : 0;
    Plans.assign(size_t(n), {});
    for (int32_t ui = 0; ui < n; ++ui) {
        TKmTradedUnit& u = *km->GetTradedUnit(ui);
        if (!u.FData.DayAheadProvider) continue;
        // The id can be set while no provider is found for it. The unit is still handled then, but
        // a step can be locked only by a user-defined bid or a forced hour.
        TDataProviderBaseData* p = Provider(u.FData.DayAheadProvider);
        if (p) LastProvider = p;
        u.PrimIncome = 0;
        u.IncludeKaloUnit(false, 0);
        if (u.CalcDayAheadData.HourlyBids().Amount().Count() == 0 || u.CalcDayAheadData.HourlyBids().Price().Count() == 0) {
            u.CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(now, 0);
            u.CalcDayAheadData.HourlyBids().Price().InsertTimeValue(now, 0);
        }
        const TDateTime lastPlanned = LastPlannedTime(u);
        u.RealizedElProduction.Clear();
        u.CalcDayAheadData.BlockBids().DeleteAllAfter(lastPlanned, setup ? &setup->UserDefinedDayAhead : nullptr);
        TEnergyPlantRes* first = u.GetFirstEplant();
        if (!first || !first->InData()) continue;
        const TTradeAr& tr0 = first->InData()->TradeAr();
        const bool cons = u.ConsumptionUnit();
        const TExtCondWeather* plannedSeries = Series(u.FData.TSPlannedElProd);
        const std::vector<TEnergyPlant*> members = Members(u);
        std::vector<double>& plans = Plans[size_t(ui)];
        // A step lasts from its record to the next one, so the last record only marks the end. The
        // first plant's records give the times for all members.
        for (int32_t i = 0; i + 1 < int32_t(tr0.size()); ++i) {
            const TDateTime t = tr0[size_t(i)].TradeDateTime, t2 = tr0[size_t(i + 1)].TradeDateTime;
            double posRes = 0, negRes = 0;
            if (u.FData.RegulatingReserveEnabled) {
                posRes = u.PlannedRegReservePosData.Amount().Value(t + RunSecond);
                negRes = u.PlannedRegReserveNegData.Amount().Value(t + RunSecond);
            }
            TLockStepCase c;
            c.HasProvider = p != nullptr;
            c.LockToPlan = p && p->LockUnitProdToPlanProd();
            c.LockNextDayAfterDeadline = lockNextDay;
            c.Consuming = cons;
            c.T = t;
            c.Now = now;
            c.LastPlanned = lastPlanned;
            c.DeadLineToday = p ? p->DayAheadDeadLine(std::trunc(now)) : 0;
            c.PlanMean = plannedSeries ? plannedSeries->WeatherData().MeanValue(t + RunSecond, t2) : 0;
            c.OfferedMean = u.PlannedDayAheadData.HourlyBids().Amount().MeanValue(t, t2) +
                            u.PlannedDayAheadData.BlockBids().GetAmount(t);
            c.UserDefinedAtT = setup && setup->UserDefinedDayAhead.Value(t + RunSecond) != 0;
            c.CalcMean = u.CalcDayAheadData.HourlyBids().Amount().MeanValue(t, t2) +
                         u.CalcDayAheadData.BlockBids().GetAmount(t);
            const TLockStep lock = LockedPlanOfStep(c);
            // These are remainders that are handed out from member to member below. The limit has
            // two special values: -1 is no limit, and -2 keeps the unit out of the day-ahead
            // market for this step.
            double plan = lock.Plan, won = plan, limit = -1;
            int32_t reduction = -100;
            const bool userBid = lock.UserBid;
            const TDateTime hour = RoundToHour(t);
            const bool upHour = SameHour(hour, lRegData.UpTime[size_t(ui)]);
            // The hour of a regulating calculation overrides whatever lock was found. The won
            // amount keeps the earlier plan, so with 5 won and 7 forced the records show 5 as won
            // and 7 as planned, and the regulating amount is 2.
            if (upHour || SameHour(hour, lRegData.DownTime[size_t(ui)])) {
                const bool up = upHour;
                tc.FKMarktUpdateProdGraphics = false;
                plan = up ? lRegData.UpAmount[size_t(ui)] : lRegData.DownAmount[size_t(ui)];
                reduction = -50;
                tc.FRegCalc = true;
                tc.FRegulatingStep = TkMarktcalc::TradeNdxToStepNdx(i);
                tc.FRegulatingAmount = plan - won;
            } else if ((!cons && posRes != 0) || (cons && negRes != 0)) {
                // Regulating reserve already promised keeps the unit off the day-ahead market in a
                // step that is still free.
                limit = -2;
            }
            // Comes last, so a primary limit replaces the -2 above: a maximum of 10 with 2 held
            // back allows 8.
            if (!cons && lRegData.PrimPosLimit[size_t(ui)] != 0)
                limit = u.CombinedMaxElProd(t) - lRegData.PrimPosLimit[size_t(ui)];
            if (cons && lRegData.PrimNegLimit[size_t(ui)] != 0)
                limit = u.CombinedMaxElCons(t) - lRegData.PrimNegLimit[size_t(ui)];
            const bool free = plan == -1;
            plans.push_back(plan);
            for (TEnergyPlant* e : members) {
                // A member with fewer records than the first plant has no such step.
                if (size_t(i) >= e->TradeAr().size()) continue;
                if (TOperState* s0 = e->State0()) s0->SetPrioritizeEmptyStorage(false);
                const double capacity = UnitElCapacity(*e, cons);
                TTradeRecord rec = e->TradeAr()[size_t(i)];
                rec.LimitElecProd = -1;
                if (free) {
                    FirstFree = std::min(FirstFree, i);
                    rec.PlannedElecProd = -1;
                    if (limit == -2 || !e->TradeDayAheadParticipate()) {
                        rec.LimitElecProd = -2;
                    } else if (limit != -1) {
                        // The first member takes as much of the limit as its capacity allows: a
                        // limit of 8 over two members of 5 gives them 5 and 3.
                        rec.LimitElecProd = std::min(limit, capacity);
                        limit -= rec.LimitElecProd;
                    }
                } else {
                    // The plan is shared out in the same way: 7 over capacities of 4 and 5 gives 4
                    // and 3. A plan beyond the combined capacity leaves a rest that no member
                    // takes up.
                    rec.PlannedElecProd = std::min(plan, capacity);
                    plan -= rec.PlannedElecProd;
                    rec.UserDefinedBid = userBid;
                    rec.SpotOffered = true;
                    rec.SpotWon = swAllWon;
                    // Shared out separately from the plan, because in a forced hour the two
                    // amounts differ.
                    rec.SpotWonMW = std::min(won, capacity);
                    won -= rec.SpotWonMW;
                    rec.SpotWonandCompleted = true;
                    rec.PlannedElecProdPrioReduction = reduction;
                }
                // The record is worked on as a copy and stored once it is complete.
                e->TradeAr()[size_t(i)] = rec;
            }
        }
    }
}

// Reads the solved records back and writes the realised production, the day-ahead bids and the
// primary bids of each traded unit. Hourly or block bids are made for free steps, since locked
// ones were decided earlier. Deviations from a locked plan are collected in Fail, unless the run
// is silent, and the caller raises them.
void TKmarktTradeRuns::BidPass(TDateTime lStartTime, TDateTime lEndTime,
                               const std::vector<std::vector<double>>& Plans, bool lSilent, TKXArtExpression* A,
                               std::unique_ptr<TKmarktFailPlanProdNotification>& Fail)
{
    (void)lStartTime;
    // Keeps the bids inside the calculation when the data period reaches further.
    const TDateTime bidEnd = Ext() ? std::min(lEndTime, Ext()->CalcEndTime()) : lEndTime;
    TKaloriMarktDataCalc* km = Trading();
    TkMarktcalc& tc = GetKMarktCalc();
    TKaloriMarktData* setup = km ? km->Data() : nullptr;
    TEconomyDataCalc* eco = CurrentKVMain() ? GetEconomyDataCalc() : nullptr;
    TeEngDataCalcContext costs;
    costs.FKVMain = CurrentKVMain();
    // These pointers borrow the expressions that the cost context owns; the context is declared
    // first and so outlives them.
    std::vector<TKXArtExpression*> P, Am;
    bool hasStart = false, hasStop = false;
    if (eco) {
        costs.CreateExpressions();
        for (const auto& e : costs.fPayPriceArtExpr) P.push_back(e.get());
        for (const auto& e : costs.fPayAmountArtExpr) Am.push_back(e.get());
        hasStart = eco->SetCalcTypePaymentFunctions(ectSolverStartCosts, P, Am, 0);
        hasStop = eco->SetCalcTypePaymentFunctions(ectSolverStopCosts, P, Am, 0);
    }
    const QString dumpBase = ReadKmarktString("DumpTradeArrBaseFn");
    const double deviationLimit =
        setup ? setup->NotificationTypes().GetPlanNotPossibleConfValue() : 0;
    const TDateTime now = CurrentOrSimulatedTime();
    const int32_t n = km ? km->TradedUnitCount() : 0;
    for (int32_t ui = 0; ui < n; ++ui) {
        TKmTradedUnit& u = *km->GetTradedUnit(ui);
        if (!u.FData.DayAheadProvider) continue;
        TEnergyPlantRes* firstRes = u.GetFirstEplant();
        TEnergyPlant* first = firstRes ? firstRes->InData() : nullptr;
        if (!first) continue;
        // Writes the records of the first member, in a file per traded unit, when a base name is
        // configured.
        if (!dumpBase.isEmpty()) DumpTradeArr(first->TradeAr(), dumpBase + u.GetDataName() + QStringLiteral(".csv"));
        const TTradeAr& tr0 = first->TradeAr();
        const bool cons = u.ConsumptionUnit();
        const double sign = cons ? -1.0 : 1.0;
        const std::vector<TEnergyPlant*> members = Members(u);
        const std::vector<double>& plans = Plans[size_t(ui)];
        TDataProviderBaseData* q = Provider(u.FData.PrimProvider);
        const bool blocks = u.FData.DayAheadBidType == kmDABBlockBids;
        // Per member: the block being built (start, amount, price, count) and its steps.
        struct TBlock {
            TDateTime Start = 0;
            double Amount = 0, Price = 0;
            // Counts the steps after the first. The price sum also starts with the second step, so
            // the price is divided by this count and the amount by one more.
            int32_t Count = 0;
            std::vector<std::pair<TDateTime, TDateTime>> Steps;
            std::vector<double> StepAmounts, StepPrices;
        };
        std::vector<TBlock> block(members.size());
        TDayAheadData& calc = u.CalcDayAheadData;
        int32_t primBlockStart = -1;
        TPrimaryBlock prim;
        const auto closeBlock = [&](TBlock& b, TDateTime t, double startCost, double stopCost) {
            if (b.Start != 0 && b.Amount != 0) {
                // A count of 3 means four steps, the shortest run that becomes a block bid.
                if (b.Count >= 3) {
                    // Four steps of 5 give a sum of 20 and a count of 3, so the amount is 5.
                    // Prices of 30 for the last three steps give a mean of 30, and start and stop
                    // costs of 150 add 150 / (5 * 3) = 10, so the block is bid at 40.
                    const double amount = b.Amount / (b.Count + 1);
                    const double price = u.FData.UserDefBlock
                                             ? EvalFormula(A, b.Start, u.FData.UserDefBlockValue)
                                             : (startCost + stopCost) / (amount * b.Count) + b.Price / b.Count;
                    calc.BlockBids().Add(price, sign * amount, RoundToHour(b.Start), RoundToHour(t), 0, false);
                } else {
                    // Too short for a block: the steps are bid by the hour.
                    for (size_t k = 0; k < b.Steps.size(); ++k) {
                        calc.HourlyBids().Amount().InsertPeriodValue(b.Steps[k].first, b.Steps[k].second,
                                                                     sign * b.StepAmounts[k]);
                        calc.HourlyBids().Price().InsertPeriodValue(b.Steps[k].first, b.Steps[k].second,
                                                                    b.StepPrices[k]);
                    }
                }
            }
            // Also empties a block that produced no bid, so the next step with production starts a
            // new one.
            b = TBlock{};
        };
        // The trade records reach days past the calculation; only its steps are bid.
        int32_t records = int32_t(tr0.size());
        while (records > 1 && tr0[size_t(records - 2)].TradeDateTime >= bidEnd - RunSecond) --records;
        for (int32_t i = 0; i + 1 < records; ++i) {
            const TDateTime t = tr0[size_t(i)].TradeDateTime, t2 = tr0[size_t(i + 1)].TradeDateTime;
            double realised = 0, priceSum = 0;
            int32_t priceCount = 0;
            bool free = true;
            double startCost = hasStart ? eco->CalcSolverStartCosts(t, first->UniqueID(), P, Am) : 0;
            double stopCost = hasStop ? eco->CalcSolverStopCosts(t, first->UniqueID(), P, Am) : 0;
            // The costs raise the price of a producing unit's block and have to lower the price at
            // which a consuming unit buys.
            if (cons) {
                startCost = -startCost;
                stopCost = -stopCost;
            }
            std::vector<double> memberRealised(members.size(), 0);
            for (size_t m = 0; m < members.size(); ++m) {
                TEnergyPlant* e = members[m];
                if (size_t(i) >= e->TradeAr().size()) continue;
                const TTradeRecord& rec = e->TradeAr()[size_t(i)];
                // One locked member makes the step locked for the whole traded unit.
                if (rec.PlannedElecProd != -1) free = false;
                priceSum += CountedSpotBidPrice(rec.SpotBidPrice, cons);
                ++priceCount;
                memberRealised[m] = MemberRealised(*e, cons, t, t2, rec);
                realised += memberRealised[m];
            }
            u.RealizedElProduction.InsertPeriodValue(RoundToHour(t), RoundToHour(t2), sign * realised);
            const double plan = size_t(i) < plans.size() ? plans[size_t(i)] : -1;
            if (!lSilent && plan != -1 && std::fabs(sign * plan - realised) > deviationLimit) {
                if (!Fail) Fail = std::make_unique<TKmarktFailPlanProdNotification>();
                Fail->AddFail(t, u.GetDataName(), sign * plan, realised);
            }
            if (free) {
                const double stepPrice = priceCount > 0 ? priceSum / priceCount : 0;
                // With block bids the hours are first offered with 0. When a run of steps proves
                // too short, closeBlock writes its steps over these zeros.
                double offered = blocks ? 0 : realised;
                double price = OfferedBidPrice(
                    u.FData.DayAheadBidType, u.FData.UserDefPriceDep,
                    u.FData.UserDefPriceDep && offered != 0 ? EvalFormula(A, t, u.FData.UserDefPriceDepValue) : 0,
                    offered, priceSum, priceCount, cons);
                calc.HourlyBids().Amount().InsertPeriodValue(t, t2, sign * offered);
                calc.HourlyBids().Price().InsertPeriodValue(t, t2, price);
                if (blocks)
                    for (size_t m = 0; m < members.size(); ++m) {
                        TBlock& b = block[m];
                        // A block does not reach over midnight. Production that goes on is split
                        // there, and each part has to be long enough on its own.
                        const bool dayTurn = b.Start != 0 && Day(t + RunSecond) != Day(b.Start + RunSecond);
                        // The block has to be closed before the present step is added, because its
                        // end is the start of this step.
                        if (memberRealised[m] <= 1e-6 || dayTurn) closeBlock(b, t, startCost, stopCost);
                        if (memberRealised[m] <= 1e-6) continue;
                        if (b.Start == 0) {
                            b.Start = t;
                            b.Amount = memberRealised[m];
                        } else {
                            b.Amount += memberRealised[m];
                            b.Price += stepPrice;
                            ++b.Count;
                        }
                        b.Steps.emplace_back(t, t2);
                        b.StepAmounts.push_back(memberRealised[m]);
                        // Each step also keeps its own price, for the case that the block is
                        // broken up into hours.
                        b.StepPrices.push_back(OfferedBidPrice(kmDABPriceDep, false, 0, memberRealised[m],
                                                               priceSum, priceCount, cons));
                    }
            } else if (blocks) {
                // A locked step interrupts the production that can be offered, so open blocks end
                // at its start.
                for (TBlock& b : block) closeBlock(b, t, startCost, stopCost);
            }
            // After the last step nothing else would close an open block; it ends where that step
            // ends.
            if (i + 2 == records)
                for (TBlock& b : block) closeBlock(b, t2, startCost, stopCost);

            // Primary reserve, in blocks of four hours.
            if (!q || tc.FRegCalc || !u.FData.PrimaryEnabled || (setup && setup->UserDefinedPrimary.Value(t + RunSecond) != 0))
                continue;
            const TDateTime t1 = t + RunSecond;
            // Primary reserve can no longer be offered for today, nor for tomorrow once the
            // deadline has passed. Such steps get zeros in place of a bid.
            const bool locked =
                Day(t1) == Day(now) || (q->PrimaryDeadLine(std::trunc(now)) < now && Day(t1) == Day(now + 1));
            if (locked) {
                for (TPriceAmountData* d : {&u.CalcPrimPosData, &u.CalcPrimNegData}) {
                    d->Price().InsertTimeValue(t, 0);
                    d->Amount().InsertTimeValue(t, 0);
                }
                continue;
            }
            const int32_t hourOfDay = int32_t(std::floor((t1 - Day(t1)) * 24.0 + 1e-9));
            // A block opens at 0, 4, 8 and so on, in the first step of the hour. The tested time
            // lies one second inside the step, hence the allowance of two seconds; with
            // quarter-hour steps the later quarters do not open it again.
            if (hourOfDay % 4 == 0 && (t1 - Day(t1)) * 24.0 - hourOfDay < 2.0 / 3600.0 + 1e-9) {
                primBlockStart = i;
                prim = {u.FData.PrimPosOffer, u.FData.PrimNegOffer};
            }
            LimitPrimaryBlock(prim, cons, realised, cons ? u.CombinedMaxElCons(t) : u.CombinedMaxElProd(t), u.FData);
            // Closes in the last hour of the block, at the step that ends on a full hour: with
            // quarter hours that is 03:45 to 04:00. A calculation that starts at 14:00 has opened
            // no block by 16:00 and bids none for that rest.
            if (hourOfDay % 4 == 3 && primBlockStart >= 0 && t2 - RoundToHour(t2) > -1e-9 &&
                std::fabs(t2 - RoundToHour(t2)) < 1e-7) {
                const TPrimaryBids bid = ClosePrimaryBlock(prim, u.FData);
                const TDateTime b0 = tr0[size_t(primBlockStart)].TradeDateTime;
                const size_t endNdx = std::min(tr0.size() - 1, size_t(i + 1));
                const TDateTime b1 = tr0[endNdx].TradeDateTime;
                u.CalcPrimPosData.Price().InsertPeriodValue(b0, b1, bid.PosPrice);
                u.CalcPrimPosData.Amount().InsertPeriodValue(b0, b1, bid.PosAmount);
                u.CalcPrimNegData.Price().InsertPeriodValue(b0, b1, bid.NegPrice);
                u.CalcPrimNegData.Amount().InsertPeriodValue(b0, b1, bid.NegAmount);
            }
        }
    }
}

// The core that all runs share: save what will be overwritten, fix the decided steps, solve, make
// bids, then publish. An abort before the solver starts, or a failed calculation, puts the saved
// data back and shows in LastRunAborted or LastRunFailed. A silent run makes its bids too but
// raises no day-ahead notification, chart or export.
void TKmarktTradeRuns::RunTradeCalculation(TDateTime lStartTime, TDateTime lEndTime, TRegCalcData& lRegData,
                                           bool lSilent)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    TKaloriMarktDataCalc* km = Trading();
    TkMarktcalc& tc = GetKMarktCalc();
    LastRunAborted = false;
    LastRunFailed = false;

    // The economy's expressions of the run, freed with it.
    TeEngDataCalcContext expressions;
    expressions.FKVMain = alt;
    if (GetEconomyDataCalc()) {
        if (TEnergyPlantCalc* pc = GetEnergyPlantCalc()) pc->UpdatePowerUnitsInAllPowercurves(nullptr, false);
        expressions.CreateExpressions();
    }
    // Points into the context above and is valid until this method returns.
    TKXArtExpression* A = expressions.fExtCondArtExpr.get();

    // Cleared on every run, also within a regulating calculation. LockPass sets it again when it
    // meets the forced hour, and BidPass then leaves the primary bids as they are.
    tc.FRegCalc = false;
    tc.ClearSeenAbort();
    tc.ReadProject();
    tc.SetTradeCaller(tccKaloriMARKT);
    tc.InitializeTimes();

    // What an abort after the lock pass gives back.
    std::deque<TUnitSnapshot> kept;
    // Taken before the trade arrays are set up again and before LockPass writes to the units, so
    // that it holds the state of the last complete run.
    for (int32_t i = 0; km && i < km->TradedUnitCount(); ++i) {
        TKmTradedUnit* u = km->GetTradedUnit(i);
        TUnitSnapshot& s = kept.emplace_back();
        s.U = u;
        s.CalcDayAhead = std::make_unique<TDayAheadData>();
        s.CalcDayAhead->Assign(u->CalcDayAheadData);
        s.Realized.Assign(u->RealizedElProduction);
        s.PrimIncome = u->PrimIncome;
        s.Members.Assign(u->KaloUnits());
        for (TEnergyPlant* e : Members(*u)) s.Trade.emplace_back(e, e->TradeAr());
    }

    tc.InitializeEnergyUnitsTradeArray();
    tc.FKMarktUpdateProdGraphics = true;
    // Larger than any index in use, so that the first free step found becomes the minimum.
    int32_t firstFree = 9999999;
    std::vector<std::vector<double>> plans;
    TDataProviderBaseData* lastProvider = nullptr;
    LockPass(lRegData, plans, firstFree, lastProvider);
    // The last step of the locked stretch: a first free index of 12 gives 11, and a free first
    // step gives -1.
    tc.FLastLockNdx = firstFree - 1;
    tc.AdvanceToNextTimeStep();
    tc.FF7Continue = false;

    // Puts back the bids, the realised production, the members and their trade records. It works
    // on the saved objects by reference, so it has to be called before they go out of scope.
    const auto giveBack = [&kept] {
        for (TUnitSnapshot& s : kept) {
            s.U->CalcDayAheadData.Assign(*s.CalcDayAhead);
            s.U->RealizedElProduction.Assign(s.Realized);
            s.U->PrimIncome = s.PrimIncome;
            s.U->SetKaloUnits(s.Members);
            for (auto& [e, tr] : s.Trade) e->TradeAr() = tr;
        }
        if (TStatusMsg* st = GetStatusMsg()) st->Hide();
    };
    // Asked once the locks are set and before the long calculation begins.
    if (UserAborted()) {
        giveBack();
        LastRunAborted = true;
        return;
    }
    Step();
    // A failed calculation gives no plan: nothing of it may become bids, an export or
    // a realised production, and the run reports the failure as its result.
    if (!tc.CalcFailure().isEmpty()) {
        giveBack();
        LastRunFailed = true;
        Refuse(QStringLiteral("Trading calculation failed: ") + tc.CalcFailure());
        if (Window.UpdateBtnColors) Window.UpdateBtnColors();
        return;
    }

    std::unique_ptr<TKmarktFailPlanProdNotification> fail;
    BidPass(lStartTime, lEndTime, plans, lSilent, A, fail);

    // Block bids: merged over the period, and split at the price prognosis.
    const TTimeValue* prognosis = nullptr;
    // Follows the first wholesale market to its price series and from there to the prognosis of
    // that series. Calculated values are preferred to the stored ones; a gap anywhere in this
    // chain leaves no prognosis.
    if (IMarketsCalc* m = GetMarketsCalc())
        if (const TPriorityPeriods* market = m->GetMarketCount(mmtWholesale) > 0 ? m->GetData(mmtWholesale, 0) : nullptr)
            if (const TExtCondWeather* price = Series(market->ExternID()))
                if (const TExtCondWeather* prog = Series(price->PrognosisID()))
                    prognosis = prog->GetACalcWeatherData(0) ? prog->GetACalcWeatherData(0) : &prog->WeatherData();
    for (int32_t i = 0; km && i < km->TradedUnitCount(); ++i) {
        TKmTradedUnit* u = km->GetTradedUnit(i);
        // Merging comes first, so that the split works on the joined blocks. Without a prognosis
        // the blocks stay whole.
        u->CalcDayAheadData.BlockBids().Merge(lStartTime, lEndTime);
        if (u->FData.SplitBlockBids && prognosis) u->CalcDayAheadData.BlockBids().Split(lStartTime, lEndTime, *prognosis, -1);
    }

    TExtCondCalc* ext = Ext();
    const TDateTime calcStart = ext ? ext->CalcStartTime() : 0;
    const int32_t days = OptiDaysAhead();
    TKaloriMarktData* setup = km ? km->Data() : nullptr;
    // The plan is calculated now: the export and the windows take it as such.
    alt->ResetCalcDataChanged();
    alt->ResetDataChanged();
    if (TProjectID* pid = Pid()) pid->SetCalcDone(true);
    // Trials, such as the compared variants and the forced regulating hours, stop short of this
    // part, so that the user sees the results of the final run.
    if (!lSilent) {
        if (Window.RefreshResultChart) Window.RefreshResultChart(calcStart, std::floor(calcStart) + days, days);
        if (setup) {
            // A regulating run raises a notification of its own at the end, so its day-ahead parts
            // are not reported.
            if (!FInRegulatingRun) setup->Notifications().AddDayAHeadPerformed();
            if (fail) setup->Notifications().Add(std::move(fail));
        }
        CheckDailyPlannedProduction();
        ExportEnergyConversion();
        if (lastProvider && km) {
            const TDateTime now = CurrentOrSimulatedTime();
            // The prognosis begins tomorrow, or a day later once today's deadline has passed: on
            // the 3rd that is the 4th before the deadline and the 5th after it.
            TDateTime progStart = std::floor(now) + 1;
            if (lastProvider->DayAheadDeadLine(std::trunc(now)) < now) progStart += 1;
            QString msg;
            km->UpdateHeatDemandPrognosis(progStart, std::floor(calcStart) + days, true, msg);
        }
    }
    LastCalculated = QDateTimeToDateTime(Clock());
    if (Window.UpdateBidTable) Window.UpdateBidTable();
    // Done a second time, since anything between that marks data as changed would leave the new
    // plan looking out of date.
    alt->ResetCalcDataChanged();
    alt->ResetDataChanged();
    if (TProjectID* pid = Pid()) pid->SetCalcDone(true);
    if (Window.UpdateBtnColors) Window.UpdateBtnColors();
}

// Writes the plan to the configured folder. Nothing happens when the export is off or the folder
// does not exist. LastExportFile is cleared first and set only after a successful write, so it
// tells whether this run left a file.
void TKmarktTradeRuns::ExportEnergyConversion()
{
    LastExportFile.clear();
    TKaloriMarktDataCalc* km = Trading();
    TKaloriMarktData* setup = km ? km->Data() : nullptr;
    TKVMain* alt = CurrentKVMain();
    if (!setup || !alt || !setup->ProdPlanToFolderEnabled() || !QDir(setup->ProdPlanToFolderPath()).exists()) return;
    const QDateTime now = Clock();
    CleanUpEnergyConversionExports(setup->ProdPlanToFolderPath(), setup->ProdPlanToFolderMaxHourAge(), now);
    const QString file = EnergyConversionFileName(setup->ProdPlanToFolderPath(), now);
    auto* report = dynamic_cast<TMonthReport*>(alt->ReportFormByID(300));
    std::unique_ptr<TMonthReport> own;
    // An open report is used again; otherwise one is made for this export and freed at the end.
    if (!report) {
        own = std::make_unique<TMonthReport>();
        report = own.get();
    }
    // A reference to settings that live outside this method, so they have to be in place before
    // the report writes and they remain set afterwards.
    TExportConfig& cfg = ExportConfig();
    cfg.DataResolution = rStep;
    cfg.DataUnit = dPower;
    cfg.DataDestination = ddFile;
    cfg.ExportFileSaveName = file;
    // A separator that is not configured falls back to the one of the format settings, as does the
    // decimal sign below.
    cfg.DataListSeparator = setup->ProdPlanToFolderListSeparator().isNull() ? FormatSettings().ListSeparator
                                                                             : setup->ProdPlanToFolderListSeparator();
    cfg.DecimalChar = setup->ProdPlanToFolderDecimalSeparator().isNull() ? FormatSettings().DecimalSeparator
                                                                          : setup->ProdPlanToFolderDecimalSeparator();
    TExtCondCalc* ext = Ext();
    if (ext && report->CopyValuesToCsvFile(ext->CalcStartTime(), ext->CalcEndTime())) LastExportFile = file;
}

// ---- the regulating run -----------------------------------------------------------------------

bool TKmarktTradeRuns::IsRegulatingDebug() { return ReadKmarktBool("RegulatingDebug"); }

bool TKmarktTradeRuns::IsRegSetupDebug() { return FindCmdLineSwitch(QStringLiteral("Test")) || IsRegulatingDebug(); }

void TKmarktTradeRuns::ShowRegulatingDebug()
{
    if (IsRegulatingDebug() && Window.RegulatingDebugOutput) Window.RegulatingDebugOutput();
}

bool TKmarktTradeRuns::GetRegSetupConfAUTO(TDateTime lLastPlanned, int32_t lDeadlineMinutes, uint8_t lType,
                                           TRegDateTimes& lUpHours, TRegDateTimes& lDownHours)
{
    return RegHoursAuto(CurrentOrSimulatedTime(), lLastPlanned, lDeadlineMinutes, lType, lUpHours, lDownHours);
}

// Asks the user for the hours. The request lists those that can still be bid, none of them ticked.
// Without a dialog, or when it is cancelled, the result is false and both lists stay as they were.
bool TKmarktTradeRuns::GetRegSetupConf(TDateTime lLastPlanned, int32_t lDeadlineMinutes, TRegDateTimes& lUpHours,
                                       TRegDateTimes& lDownHours)
{
    const TDateTime first = FirstRegHour(CurrentOrSimulatedTime(), lDeadlineMinutes);
    TRegSetupRequest r;
    r.Debug = IsRegSetupDebug();
    for (int32_t k = 0;; ++k) {
        const TDateTime h = first + k * RunHour;
        // Uses the same end and margin as RegHoursOfAnswer, so the ticks and the hours there agree
        // by index.
        if (!(h < lLastPlanned + RunSecond - 1e-9)) break;
        r.Hours.push_back(h);
    }
    r.Checked.assign(r.Hours.size(), false);
    if (!TradeRunHooks().RegSetupDialog || !TradeRunHooks().RegSetupDialog(r)) return false;
    // The choice of single hours belongs to the debug mode. Elsewhere a higher answer is read as
    // "to the last planned time", and the ticks are ignored.
    if (!r.Debug && r.Period > 2) r.Period = 2;
    RegHoursOfAnswer(r, first, lLastPlanned, lUpHours, lDownHours);
    return true;
}

double RegValueInHour(const TTimeValue& Series, TDateTime h, TKmRegEffectCalcType Type)
{
    // For a stepwise plan of 4 in the first 20 minutes and 7 in the other 40, the middle type
    // gives 7 and the mean 6.
    if (Type == kmRECTMiddle) return Series.Value(h + RunHour / 2);
    return Series.MeanValue(h, h + RunHour);
}

double TKmarktTradeRuns::RegValueInHour(const TTimeValue& Series, TDateTime h) const
{
    // Outside a regulating pass no unit is set, and the mean is used.
    return kx::RegValueInHour(Series, h, FRegUnit ? FRegUnit->FData.RegEffectCalcType : kmRECTMean);
}

// Tests the conditions between plants for the members of the unit now being regulated. Units that
// must run have to be running and units that must stand still have to be idle, both at the current
// time. Units included in the same traded unit are left out. Without such a unit there is nothing
// to violate.
bool TKmarktTradeRuns::OperationDependenciesMet() const
{
    if (!FRegUnit) return true;
    const TDateTime now = CurrentOrSimulatedTime();
    for (int32_t i = 0; i < FRegUnit->KaloUnits().Count(); ++i) {
        const uint32_t id = uint32_t(FRegUnit->KaloUnits()[i]);
        if (!id) continue;
        TEnergyPlant* m = ProdUnit(id);
        if (!m) return true;
        const TOperState* s0 = m->State0();
        if (!s0) continue;
        for (int32_t k = 0; k < s0->OperOnlyProdIDs().Count(); ++k) {
            const uint32_t other = uint32_t(s0->OperOnlyProdIDs()[k]);
            if (!other || FRegUnit->KaloUnitIncluded(other)) continue;
            if (TEnergyPlant* o = ProdUnit(other); o && !o->IsRunning(now, 0)) return false;
        }
        for (int32_t k = 0; k < s0->OperOnlyNoProdIDs().Count(); ++k) {
            const uint32_t other = uint32_t(s0->OperOnlyNoProdIDs()[k]);
            if (!other || FRegUnit->KaloUnitIncluded(other)) continue;
            if (TEnergyPlant* o = ProdUnit(other); o && o->IsRunning(now, 0)) return false;
        }
    }
    return true;
}

// Works out the bid for one hour in one direction: gather the facts in a case, let PlanRegHour
// choose the forced amount, calculate if needed, and let RegHourBid price the difference. Plan,
// realised production and income come from the run before the first forced hour, so that each hour
// is measured against the same base.
void TKmarktTradeRuns::RegulatingHour(TKmTradedUnit& U, int32_t Slot, bool Up, TDateTime h, bool First,
                                      TRegCalcData& RegData, TDateTime lStart, TDateTime lEnd,
                                      const TTimeValue& Plan, const TTimeValue& Realised, double Income0,
                                      const TTimeValue* Spec, TKXArtExpression& UpExpr, TKXArtExpression& DownExpr)
{
    TPriceAmountData& bids = Up ? U.CalcRegUpData : U.CalcRegDownData;
    // Removes the hour forced before, so that a calculation contains a single forced hour.
    RegData.ClearReg();
    (Up ? RegData.UpTime : RegData.DownTime)[size_t(Slot)] = h;
    // Puts a zero just ahead of the first hour of this direction, where the new bids begin.
    if (First) {
        bids.Price().InsertTimeValue(h - RunSecond, 0);
        bids.Amount().InsertTimeValue(h - RunSecond, 0);
    }
    const bool cons = U.ConsumptionUnit();
    const TDateTime now = CurrentOrSimulatedTime();
    double prim = 0;
    if (U.FData.PrimaryEnabled) {
        const TDataProviderBaseData* q = Provider(U.FData.PrimProvider);
        // Without its provider the deadline is unknown: only today counts as locked.
        const bool locked = Day(h + RunSecond) == Day(now) ||
                            (q && q->PrimaryDeadLine(std::trunc(now)) < now && Day(h + RunSecond) == Day(now + 1));
        // Once primary reserve is settled the planned amounts hold, before that the calculated
        // ones. The amount is room that regulating power must leave free.
        const TPriceAmountData& d = Up ? (locked ? U.PlannedPrimPosData : U.CalcPrimPosData)
                                       : (locked ? U.PlannedPrimNegData : U.CalcPrimNegData);
        prim = d.Amount().Value(h);
    }
    TRegHourCase c;
    c.Up = Up;
    c.Consuming = cons;
    c.Operational = U.PlantOperational(h);
    c.UserDef = U.FData.RegulatingUserDef;
    c.Planned = RegValueInHour(Plan, h);
    c.Prim = prim;
    c.RegDownMin = U.FData.RegDownMin;
    c.MaxDiff = Up ? U.FData.RegUpMaxDiff : U.FData.RegDownMaxDiff;
    c.MinDiff = Up ? U.FData.RegUpMinDiff : U.FData.RegDownMinDiff;
    c.RealisedMean = Realised.MeanValue(h, h + RunHour);
    // The reduction applies to downward bids alone: a margin of 0.1 and a series value of 50 take
    // 5 off the price.
    if (!Up && Spec) c.SpecReduction = U.FData.SpecMargin * Spec->Value(h + RunSecond);
    // Only these two cases, more production and more consumption, are bounded by the maximum; the
    // other two work towards the lower limit.
    if ((Up && !cons) || (!Up && cons)) {
        U.SetRegBlowOffOnUnits(true);
        c.MaxEl = Up ? U.CombinedMaxElProd(h) : U.CombinedMaxElCons(h);
    }
    if (c.UserDef) {
        c.DepsMet = OperationDependenciesMet();
        c.UserPrice = EvalFormula(Up ? &UpExpr : &DownExpr, h, Up ? U.FData.RegUserDefUpValue : U.FData.RegUserDefDownValue);
    }
    const TRegHourPlan plan = PlanRegHour(c);
    (Up ? RegData.UpAmount : RegData.DownAmount)[size_t(Slot)] = plan.Forced;
    // The bid series get no entry for a skipped hour.
    if (plan.Skip) return;
    ProgressStep();
    Status(QStringLiteral("Regulating Power Calculation") + QStringLiteral(" (") +
           (Up ? QStringLiteral("Upward") : QStringLiteral("Downward")) + QStringLiteral("): ") + DateTimeToStr(h));
    // When no calculation is needed, the income stays at the base value.
    double realised = 0, income = Income0;
    if (plan.Run) {
        RunTradeCalculation(lStart, lEnd, RegData, !IsRegulatingDebug());
        // An aborted or failed calculation has no result to price, so the hour gets no bid.
        if (RunStopped()) return;
        ShowRegulatingDebug();
        realised = U.RealizedElProduction.MeanValue(h, h + RunHour);
        income = OperationIncome();
    }
    const TRegBid bid = RegHourBid(c, realised, income, Income0);
    bids.Price().InsertPeriodValue(h, h + RunHour, bid.Price);
    bids.Amount().InsertPeriodValue(h, h + RunHour, bid.Amount);
}

// Makes the regulating bids for a set of hours. A day-ahead calculation gives the base; then each
// enabled unit is taken through its upward and downward hours, and a last calculation without a
// forced hour restores the normal plan. It returns false when it is refused, when there are no
// hours, or when a calculation stops it.
bool TKmarktTradeRuns::CalculateRegulating(bool lAuto, uint8_t lPeriodType)
{
    TKaloriMarktDataCalc* km = Trading();
    if (!km || km->TradedUnitCount() == 0) return false;
    // Refused without a word: the state the running run reports through stays its own.
    if (RunActive()) return false;
    const TRunScope scope;
    if (!ReadyToRun(QStringLiteral("Regulating calculation"))) return false;
    const TUnattendedRun unattended(lAuto);
    struct TInRegulating {
        bool& F;
        explicit TInRegulating(bool& Flag) : F(Flag) { F = true; }
        ~TInRegulating() { F = false; }
    } inRegulating(FInRegulatingRun);
    TkMarktcalc& tc = GetKMarktCalc();
    const auto resetState = [&tc] {
        tc.FRegCalc = false;
        tc.FRegulatingStep = -1;
        tc.FRegulatingAmount = 0;
    };
    tc.FRegulatingStep = -1;
    tc.FRegulatingAmount = 0;
    tc.FRegCalc = true;
    // Start and end begin at opposite extremes, so the first hour handled replaces both and the
    // later ones widen the period.
    TDateTime lStart = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), lEnd = EncodeDate(100, 1, 1);
    TKmTradedUnit& first = *km->GetTradedUnit(0);
    // An hour is taken off because the hours are listed by their start: a plan that ends at
    // midnight has 23:00 as its last hour.
    const TDateTime lastPlanned = LastPlannedTime(first) - RunHour;
    TDataProviderBaseData* dayAhead = Provider(first.FData.DayAheadProvider);
    if (!dayAhead) {
        // The deadline comes from the first unit's day-ahead provider.
        resetState();
        const QString text = QStringLiteral("The first traded unit has no day ahead provider: no regulating calculation.");
        // A box only for a run started by hand; the schedule lists it.
        if (!lAuto) axsShowMessage(text);
        Refuse(text);
        if (Window.UpdateBtnColors) Window.UpdateBtnColors();
        return false;
    }
    const int32_t deadline = dayAhead->RegulatingDeadlineMinutes();
    TRegDateTimes upHours, downHours;
    if (lAuto)
        GetRegSetupConfAUTO(lastPlanned, deadline, lPeriodType, upHours, downHours);
    else
        GetRegSetupConf(lastPlanned, deadline, upHours, downHours);
    // Covers a cancelled dialog, type 0 and a plan that ends before the deadline alike.
    if (upHours.empty() && downHours.empty()) {
        resetState();
        if (Window.UpdateBtnColors) Window.UpdateBtnColors();
        return false;
    }

    TStatusMsg* st = GetStatusMsg();
    if (st) st->Show();
    TStorageDataCalc* stores = GetStorageDataCalc();
    std::vector<QString> savedUltimo;
    const TDateTime now = CurrentOrSimulatedTime();
    // For the length of this run the final content of each storage is set just above its minimum.
    // The earlier texts are kept by index, so the list must not change order before they are put
    // back.
    for (int32_t i = 0; stores && i < stores->GetDataCount(); ++i) {
        TStStorageBaseData* s = stores->GetData(i);
        savedUltimo.push_back(s->UltimoStorageEx());
        const double pct = s->GetMinStorageCapPct();
        // Aims 5 percent above the minimum: a capacity of 200 with a minimum of 10 percent gives
        // 200 * 0.1 * 1.05 = 21. A minimum of 0 stays 0.
        s->SetUltimoStorageEx(pct == 0 ? QStringLiteral("0")
                                       : FormulaToStorage(FloatToStr(s->StorageCapacity(now, false) * pct / 100.0 * 1.05)));
    }
    // Puts back the storage contents, the solver's regulating state and the windows on every way
    // out from here on. On the normal way the contents have been put back already, and doing it
    // twice changes nothing.
    struct TEnd {
        TKmarktTradeRuns& R;
        TStorageDataCalc* S;
        std::vector<QString>& Saved;
        TStatusMsg* St;
        std::function<void()> Reset;
        ~TEnd()
        {
            for (size_t i = 0; S && i < Saved.size() && int32_t(i) < S->GetDataCount(); ++i)
                S->GetData(int32_t(i))->SetUltimoStorageEx(Saved[i]);
            Reset();
            // No member keeps the run flag of the last regulating hour.
            if (TKaloriMarktDataCalc* k = GetKaloriMarktDataCalc())
                for (int32_t i = 0; i < k->TradedUnitCount(); ++i) k->GetTradedUnit(i)->SetRegBlowOffOnUnits(false);
            R.FRegUnit = nullptr;
            R.SetProgress(false, 0, 0);
            if (St) St->Hide();
            if (R.Window.UpdateBtnColors) R.Window.UpdateBtnColors();
        }
    } end{*this, stores, savedUltimo, st, resetState};

    const int32_t n = km->TradedUnitCount();
    TRegCalcData reg(n);
    TKXArtExpression upExpr, downExpr;
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) {
        eco->CreateVariableListExternCond(upExpr);
        eco->CreateVariableListExternCond(downExpr);
    }
    TDateTime start = 0, endT = 0;
    RefreshTradeData(start, endT);
    // Two upward and two downward hours for three units give 4 * 3 + 3 = 15 steps. Hours that are
    // skipped do not advance the display.
    SetProgress(true, 0, int32_t(upHours.size() + downHours.size()) * n + 3);
    CalculateDayAhead(start, endT, reg);
    if (RunStopped()) return false;
    ShowRegulatingDebug();

    // The calculations for single hours overwrite the realised production, so the base values are
    // copied before the first of them.
    std::vector<TTimeValue> planCopy(static_cast<size_t>(n)), realisedCopy(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        TKmTradedUnit& u = *km->GetTradedUnit(i);
        u.SetRegBlowOffOnUnits(false);
        if (const TExtCondWeather* w = Series(u.FData.TSPlannedElProd)) planCopy[size_t(i)].Assign(w->WeatherData());
        realisedCopy[size_t(i)].Assign(u.RealizedElProduction);
        // With a simulated time the units keep the regulating data they have; otherwise the
        // provider updates both directions before new bids are made.
        if (IsSimulatedTime()) continue;
        if (TDataProviderBaseData* rp = Provider(u.FData.RegProvider)) {
            QString msg;
            rp->UpdateReserveMarketData(u.FData.RegProviderItem, std::floor(now), std::ceil(lastPlanned),
                                        {&u.CalcRegUpData, &u.CalcRegDownData}, msg);
        }
    }
    // Read after the base run and before any forced hour; the bid prices are differences from this
    // income.
    const double income0 = OperationIncome();
    tc.FRegCalc = true;
    try {
        for (int32_t i = 0; i < n; ++i) {
            TKmTradedUnit& u = *km->GetTradedUnit(i);
            if (!u.FData.RegulatingEnabled) continue;
            // RegValueInHour and OperationDependenciesMet work on this unit, so it has to be set
            // before the hours are handled and taken back afterwards.
            FRegUnit = &u;
            const TExtCondWeather* specW = Series(u.FData.SpecTS);
            const TTimeValue* spec = specW ? (specW->GetACalcWeatherData(0) ? specW->GetACalcWeatherData(0)
                                                                           : &specW->WeatherData())
                                           : nullptr;
            u.SetRegBlowOffOnUnits(false);
            // Upward hours come first, then the downward ones.
            for (int pass = 0; pass < 2; ++pass) {
                const bool up = pass == 0;
                const TRegDateTimes& hours = up ? upHours : downHours;
                for (size_t k = 0; k < hours.size(); ++k) {
                    const TDateTime h = hours[k];
                    // Counts skipped hours as well, so the notification names the whole period
                    // that was looked at.
                    lStart = std::min(lStart, h);
                    lEnd = std::max(lEnd, h);
                    RegulatingHour(u, i, up, h, k == 0, reg, start, endT, planCopy[size_t(i)],
                                   realisedCopy[size_t(i)], income0, spec, upExpr, downExpr);
                    if (LastRunFailed) return false;
                }
            }
            FRegUnit = nullptr;
        }
    } catch (...) {
        // An exception may leave a forced hour in the results. The forcing and the changed storage
        // contents are therefore removed and the normal plan calculated again before the exception
        // goes on to the caller.
        reg.ClearReg();
        for (size_t i = 0; stores && i < savedUltimo.size() && int32_t(i) < stores->GetDataCount(); ++i)
            stores->GetData(int32_t(i))->SetUltimoStorageEx(savedUltimo[i]);
        FRegUnit = nullptr;
        RunTradeCalculation(start, endT, reg, false);
        if (km->Data()) km->Data()->Notifications().AddRegulatingPerformed(lStart, lEnd);
        throw;
    }
    // The last run must not contain a forced hour or the lowered storage contents, so both are
    // removed before it starts. Being not silent, it is also the one whose plan is shown and
    // exported.
    reg.ClearReg();
    for (size_t i = 0; stores && i < savedUltimo.size() && int32_t(i) < stores->GetDataCount(); ++i)
        stores->GetData(int32_t(i))->SetUltimoStorageEx(savedUltimo[i]);
    RunTradeCalculation(start, endT, reg, false);
    if (LastRunFailed) return false;
    if (km->Data()) km->Data()->Notifications().AddRegulatingPerformed(lStart, lEnd);
    return !LastRunAborted;
}

}  // namespace kx
