/*
 * Sends the calculated bids of the traded units to the data providers assigned to them, for the
 * day-ahead market and for two kinds of reserve. A sending settles its period, prepares each
 * provider once, delivers unit by unit, makes a final call per provider and then reads the planned
 * values back. Provider errors are collected in the TBidSendResult, and a failed stage keeps the
 * later ones from running. SendDayAhead does this walk itself, while SendRegBids and SendPrimBids
 * share SendReserve and pass it their own members, period and notification.
 */
#include "trading/BidSending.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktClock.h"
#include "trading/providers/DataProviderCalc.h"

#include <algorithm>
#include <vector>

namespace kx {

namespace {

// An id of 0 means that no provider is assigned. The result is also null without a provider
// calculation, and the sendings pass over such a unit.
TDataProviderBaseData* ProviderOf(uint32_t Id)
{
    TDataProviderCalc* providers = GetDataProviderCalc();
    return providers && Id ? providers->GetDataFromId(Id) : nullptr;
}

// Collects plain pointers in the calculation's order, without owning the units. With no
// calculation the list is empty, and the sendings then end with HandlerFoundText as their error.
std::vector<TKmTradedUnit*> TradedUnits()
{
    std::vector<TKmTradedUnit*> units;
    if (const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc())
        for (int32_t i = 0; i < calc->GetTradedUnitCount(); ++i) units.push_back(calc->GetTradedUnit(i));
    return units;
}

// A provider call that raises fails with the raised text: a refused login or a broken
// connection ends in the sending's error message instead of leaving the button's click.
template <class F>
bool Guarded(QString& Msg, F&& Call)
{
    // Msg is replaced here only when something is raised; if Call merely returns false, whatever
    // text it left in Msg stays.
    try {
        return Call();
    } catch (const Exception& e) {
        Msg = e.Message();
    } catch (const std::exception& e) {
        Msg = QString::fromUtf8(e.what());
    }
    return false;
}

// Null when there is no calculation, so callers test it before they notify or store a time.
TKaloriMarktData* Setup()
{
    const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    return calc ? calc->Data() : nullptr;
}

QString Failed(const TDataProviderBaseData& P, const QString& Msg)
{
    return P.GetDataName() + QStringLiteral(": ") + Msg;
}

// The providers prepared by one sending, in the order first met.
class TPrepared {
public:
    // True when P is met for the first time (the caller prepares it then).
    bool Add(TDataProviderBaseData* P)
    {
        // Compared by address: two units with the same provider give one entry, so that provider
        // is prepared once and gets one final call.
        if (std::find(FList.begin(), FList.end(), P) != FList.end()) return false;
        FList.push_back(P);
        return true;
    }
    const std::vector<TDataProviderBaseData*>& List() const { return FList; }

private:
    std::vector<TDataProviderBaseData*> FList;
};

// Which provider, item and bid sets a reserve sending of a unit uses.
struct TReserveKind {
    // Pointers to members rather than values, so that one description serves every unit:
    // u->FData.*K.Provider reads the id from the unit at hand.
    uint32_t TKmTradedUnitData::*Provider;
    uint32_t TKmTradedUnitData::*Item;
    TPriceAmountData TKmTradedUnit::*CalcUp;
    TPriceAmountData TKmTradedUnit::*CalcDown;
    TPriceAmountData TKmTradedUnit::*PlannedUp;
    TPriceAmountData TKmTradedUnit::*PlannedDown;
};

}  // namespace

bool TKmarktBidSender::BiddingDisabled()
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg && reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("AllowBids"), false, true);
}

TDateTime TKmarktBidSender::TableDate() const
{
    // The context's date wins; without a callback it is tomorrow by the trading clock.
    if (FContext.TableDate) return FContext.TableDate();
    return DateOf(KmarktClock().TradingNow() + 1);
}

TDateTime TKmarktBidSender::CalcEnd() const
{
    // A result of 0 stands for an unknown end, and SendDayAhead then skips its check against the
    // calculated range.
    if (FContext.CalcEnd) return FContext.CalcEnd();
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcEndTime() : 0;
}

void TKmarktBidSender::UpdateNotificationWindow() const
{
    if (FContext.UpdateNotificationWindow) FContext.UpdateNotificationWindow();
}

void TKmarktBidSender::ShowFailure(const TBidSendResult& R, bool Silent) const
{
    const QString text = QStringLiteral("Error in delivering data: ") + R.Errors.join(QLatin1Char('\n'));
    // Listed (and so logged) always; a box only for a sending started by hand, since
    // the automatic operation must not wait for a click.
    if (TKaloriMarktData* setup = Setup()) setup->Notifications().AddSendingFailed(text);
    UpdateNotificationWindow();
    if (!Silent) axsMessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
}

TBidSendResult TKmarktBidSender::SendDayAhead(bool Silent, bool AllDays, bool Prog)
{
    TBidSendResult r;
    if (BiddingDisabled()) {
        if (!Silent) axsShowMessage(QStringLiteral("Bidding is disabled"));
        return r;
    }
    const std::vector<TKmTradedUnit*> units = TradedUnits();
    // For a sending started by hand the dialog decides, so the flags passed in are reset before it
    // opens. The first unit's provider alone determines whether a bid type is offered.
    if (!Silent) {
        TDataProviderBaseData* first = units.empty() ? nullptr : ProviderOf(units.front()->FData.DayAheadProvider);
        const bool showBidType = first && first->SupportsDayAheadProg(false);
        AllDays = false;
        Prog = false;
        // Cancelling, like having no dialog to ask with, returns before anything is attempted and
        // shows no error.
        if (!FContext.SelectSendPeriod || !FContext.SelectSendPeriod(showBidType, AllDays, Prog)) return r;
    }
    const TDateTime now = KmarktClock().TradingNow();
    TPrepared prepared;
    bool periodSet = false;
    bool delivered = true;
    for (TKmTradedUnit* u : units) {
        TDataProviderBaseData* p = ProviderOf(u->FData.DayAheadProvider);
        if (!p) continue;
        if (!periodSet) {
            // Worked out at the first unit with a provider, with that provider's deadline.
            periodSet = true;
            r.Start = Silent ? DateOf(now + 1) : DateOf(TableDate());
            const TDateTime deadline = p->DayAheadDeadLine(now);
            // Example: on Monday at 13:00 with a deadline of 12:00, the bids for Tuesday are late.
            // A sending by hand stops with the message, while an automatic one moves its start to
            // Wednesday.
            if (SameDate(r.Start, now + 1) && deadline < now) {
                if (!Silent) {
                    axsMessageDlg(QStringLiteral("Day-ahead bids can not be send after the dead line of: ") +
                                      DateTimeToStr(deadline),
                                  mtError, TMsgDlgButtons{mbOK}, 0);
                    return r;
                }
                r.Start += 1;
            }
            r.End = AllDays ? CalcEnd() : r.Start + 1;
            // A day the calculation did not reach has no bids of its own: sending it
            // would replace the stored bids with nothing.
            const TDateTime calcEnd = CalcEnd();
            // Start + 1 is the end of the first day, and the second of tolerance absorbs rounding
            // in the fractional day. With Start 100, a calculation ending at 100.99999 passes,
            // while one ending at 100.5 is refused.
            if (calcEnd > 0 && r.Start + 1 > calcEnd + OneSecond) {
                const QString text = QStringLiteral("Day-ahead bids for %1 not sent: the calculation ends %2")
                                         .arg(DateToStr(r.Start), DateTimeToStr(calcEnd));
                r.Errors << text;
                if (TKaloriMarktData* setup = Setup()) setup->Notifications().AddSendingFailed(text);
                UpdateNotificationWindow();
                if (!Silent) axsMessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
                return r;
            }
        }
        // Comes before the provider's first delivery and is not repeated for further units that
        // share it.
        if (prepared.Add(p)) p->PrepareDayAheadDelivery(r.Start, r.End);
        // The default text, for a provider that fails without giving one of its own.
        QString msg = HandlerFoundText();
        if (!Guarded(msg, [&] {
                return p->DeliverDayAheadData(u->FData.DayAheadProviderItem, r.Start, r.End, u->CalcDayAheadData,
                                              u->DayAheadBidType() == kmDABPriceDep, Prog, msg);
            })) {
            r.Errors << Failed(*p, msg);
            // One failed delivery ends the walk, and this flag then keeps the final call from
            // every provider, including those that accepted their units.
            delivered = false;
            break;
        }
    }
    r.Attempted = true;
    if (!periodSet) r.Errors << HandlerFoundText();
    if (delivered && periodSet) {
        TKaloriMarktData* setup = Setup();
        for (TDataProviderBaseData* p : prepared.List()) {
            QString msg = HandlerFoundText();
            // The first failing final call ends the loop; providers finished before it have
            // already been notified as sent.
            if (!Guarded(msg, [&] { return p->DeliverDayAheadDataFinal(msg); })) {
                r.Errors << Failed(*p, msg);
                break;
            }
            if (setup) setup->Notifications().AddDayAHeadSend(r.Start, r.End);
            UpdateNotificationWindow();
        }
        if (r.Errors.isEmpty())
            for (TKmTradedUnit* u : units)
                if (TDataProviderBaseData* p = ProviderOf(u->FData.DayAheadProvider)) {
                    // A provider without a fetch answers false and leaves the text empty.
                    QString msg;
                    // The returned flag is not looked at: only a text counts as an error, and
                    // Guarded supplies one when the call raises.
                    Guarded(msg, [&] {
                        return p->UpdateDayAheadData(u->FData.DayAheadProviderItem, r.Start, r.End,
                                                     Prog ? u->PlannedProgDayAheadData : u->PlannedDayAheadData,
                                                     Prog, msg);
                    });
                    if (!msg.isEmpty()) r.Errors << Failed(*p, msg);
                }
    }
    r.Success = r.Errors.isEmpty();
    if (r.Success) {
        // The bids are already out at this point, so a problem with the prognosis does not turn
        // the sending into a failure.
        QString ignored;
        if (TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc())
            calc->UpdateHeatDemandPrognosis(r.Start, r.End, false, ignored);
        if (TKaloriMarktData* setup = Setup()) setup->DayAheadLastSentTime = KmarktClock().Now();
        if (!Silent) axsShowMessage(QStringLiteral("Bids sent correctly"));
    } else {
        ShowFailure(r, Silent);
    }
    return r;
}

namespace {

// The common walk of the two reserve sendings; Period gives start and end for a unit's
// provider (false: nothing is sent).
template <class TPeriod, class TNotify>
void SendReserve(const TReserveKind& K, TBidSendResult& r, TPeriod Period, TNotify Notify)
{
    const std::vector<TKmTradedUnit*> units = TradedUnits();
    TPrepared prepared;
    bool delivered = true;
    bool any = false;
    for (TKmTradedUnit* u : units) {
        TDataProviderBaseData* p = ProviderOf(u->FData.*K.Provider);
        if (!p) continue;
        any = true;
        // Asked again for each unit, before its provider is prepared, because the period may
        // depend on that provider's deadline.
        Period(*p, r.Start, r.End);
        if (prepared.Add(p)) p->PrepareReserveDelivery(r.Start, r.End);
        QString msg = TKmarktBidSender::HandlerFoundText();
        if (!Guarded(msg, [&] {
                // The order within the pair matters: the up or positive bids come first, the down
                // or negative ones second. The planned values below use the same order.
                return p->DeliverReserveMarketData(u->FData.*K.Item, r.Start, r.End,
                                                   {&(u->*K.CalcUp), &(u->*K.CalcDown)}, msg);
            })) {
            r.Errors << Failed(*p, msg);
            delivered = false;
            break;
        }
    }
    r.Attempted = true;
    if (!any) r.Errors << TKmarktBidSender::HandlerFoundText();
    // Final calls are made only after every unit with a provider has been delivered.
    if (!delivered || !any) return;
    // A failing final call does not stop the others; each success is notified.
    for (TDataProviderBaseData* p : prepared.List()) {
        QString msg = TKmarktBidSender::HandlerFoundText();
        if (Guarded(msg, [&] { return p->DeliverReserveFinal(msg); })) Notify(r.Start, r.End);
        else r.Errors << Failed(*p, msg);
    }
    if (!r.Errors.isEmpty()) return;
    for (TKmTradedUnit* u : units)
        if (TDataProviderBaseData* p = ProviderOf(u->FData.*K.Provider)) {
            QString msg;
            // The lambda returns true whatever the update does, so an error shows only through
            // msg, set by the provider or by Guarded.
            Guarded(msg, [&] {
                p->UpdateReserveMarketData(u->FData.*K.Item, r.Start, r.End,
                                           {&(u->*K.PlannedUp), &(u->*K.PlannedDown)}, msg);
                return true;
            });
            if (!msg.isEmpty()) r.Errors << Failed(*p, msg);
        }
}

}  // namespace

TBidSendResult TKmarktBidSender::SendRegBids(bool Silent, bool AllDays, bool /*Prog*/)
{
    TBidSendResult r;
    if (!Silent) {
        AllDays = false;
        bool prog = false;
        if (!FContext.SelectSendPeriod || !FContext.SelectSendPeriod(false, AllDays, prog)) return r;
    }
    // Read after the dialog and once for the whole walk, so all units get the same day.
    const TDateTime day = DateOf(TableDate());
    const TReserveKind kind{&TKmTradedUnitData::RegProvider,  &TKmTradedUnitData::RegProviderItem,
                            &TKmTradedUnit::CalcRegUpData,    &TKmTradedUnit::CalcRegDownData,
                            &TKmTradedUnit::PlannedRegUpData, &TKmTradedUnit::PlannedRegDownData};
    TKaloriMarktData* setup = Setup();
    SendReserve(
        kind, r,
        [&](TDataProviderBaseData&, TDateTime& Start, TDateTime& End) {
            Start = day;
            // The end is exclusive, so all days means the selected day and the next one here,
            // regardless of how far the calculation reaches.
            End = day + (AllDays ? 2 : 1);
        },
        [&](TDateTime Start, TDateTime End) {
            if (setup) setup->Notifications().AddRegulatingSend(Start, End);
            UpdateNotificationWindow();
        });
    r.Success = r.Errors.isEmpty();
    if (r.Success) {
        if (setup) setup->RegulatingLastSentTime = KmarktClock().Now();
        if (!Silent) axsShowMessage(QStringLiteral("Bids sent correctly"));
    } else {
        ShowFailure(r, Silent);
    }
    return r;
}

TBidSendResult TKmarktBidSender::SendPrimBids()
{
    TBidSendResult r;
    // With the automatic calculation running nobody is asked; the selected day alone
    // is the cautious choice then.
    bool allDays = false;
    // A missing callback counts as no automatic calculation, so the user is asked.
    const bool silent = FContext.AutoCalcTimerEnabled && FContext.AutoCalcTimerEnabled();
    if (!silent) {
        bool prog = false;
        if (!FContext.SelectSendPeriod || !FContext.SelectSendPeriod(false, allDays, prog)) return r;
    }
    const TDateTime now = KmarktClock().TradingNow();
    const TDateTime day = DateOf(TableDate());
    // Needed only for all days; a single day ends at Start + 1 instead.
    const TDateTime calcEnd = allDays ? CalcEnd() : 0;
    const TReserveKind kind{&TKmTradedUnitData::PrimProvider,  &TKmTradedUnitData::PrimProviderItem,
                            &TKmTradedUnit::CalcPrimPosData,    &TKmTradedUnit::CalcPrimNegData,
                            &TKmTradedUnit::PlannedPrimPosData, &TKmTradedUnit::PlannedPrimNegData};
    TKaloriMarktData* setup = Setup();
    SendReserve(
        kind, r,
        [&](TDataProviderBaseData& P, TDateTime& Start, TDateTime& End) {
            Start = day;
            if (allDays) {
                // A late first day is dropped from a sending of all days: on Monday after the
                // deadline, a start on Tuesday becomes Wednesday, while the end stays at the
                // calculation's end.
                if (SameDate(Start, now + 1) && P.PrimaryDeadLine(now) < now) Start += 1;
                End = calcEnd;
            } else {
                End = day + 1;
            }
        },
        [&](TDateTime Start, TDateTime End) {
            if (setup) setup->Notifications().AddPrimarySend(Start, End);
            UpdateNotificationWindow();
        });
    r.Success = r.Errors.isEmpty();
    if (r.Success) {
        // Stored only when no error was collected, reading back included; the notifications above
        // were already added for each successful final call.
        if (setup) setup->PrimaryLastSentTime = KmarktClock().Now();
        if (!silent) axsShowMessage(QStringLiteral("Bids sent correctly"));
    } else {
        ShowFailure(r, silent);
    }
    return r;
}

}  // namespace kx
