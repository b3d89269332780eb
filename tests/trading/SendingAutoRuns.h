// The trading main window's side of the automatic operation as the tests stand it in:
// the bid table is a date, the sendings are the real ones into the providers, the
// postpone dialog always goes ahead. The calculations are the test's.
#pragma once

#include "trading/BidSending.h"
#include "trading/KmarktAutoOperation.h"

#include <functional>

namespace kx::test {

struct TSendingAutoRuns : IKmarktAutoRuns {
    TKmarktAutoOperation* Op = nullptr;
    TDateTime TableDate = 0;
    std::function<TDateTime()> CalcEnd;  // empty: the external conditions'

    void SetBidTableDate(TDateTime D) override { TableDate = D; }
    TBidSendContext Context()
    {
        TBidSendContext c;
        c.TableDate = [this] { return TableDate; };
        if (CalcEnd) c.CalcEnd = CalcEnd;
        c.AutoCalcTimerEnabled = [this] { return Op && Op->tiAutoCalc().Enabled(); };
        return c;
    }
    void SendDayAhead(bool S, bool A, bool P) override { TKmarktBidSender(Context()).SendDayAhead(S, A, P); }
    void SendRegBids(bool S, bool A, bool P) override { TKmarktBidSender(Context()).SendRegBids(S, A, P); }
    void SendPrimBids() override { TKmarktBidSender(Context()).SendPrimBids(); }
    int ShowStartCalcDialog(bool) override { return KmarktAnswerNo; }
};

}  // namespace kx::test
