// Sending the traded units' bids to their providers: day-ahead bids, regulating power
// bids and primary reserve bids. Every sending prepares each provider once (at the first
// unit that uses it), delivers unit by unit, makes the final call once per provider in
// the order first met, and then fetches back what the providers now hold as offered
// bids. Each call gets a message of its own: a sending fails exactly when one of its
// calls failed, and the error names that provider and its text.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace kx {

class TDataProviderBaseData;

// What the bid table gives a sending: its date, the end of the calculation period, the
// period dialog and the notification window. Unset parts fall back to the shown day
// being tomorrow, the external conditions' period end, a cancelled dialog and nothing.
struct TBidSendContext {
    std::function<TDateTime()> TableDate;
    std::function<TDateTime()> CalcEnd;
    // The period dialog: true on OK with AllDays and Prog set.
    std::function<bool(bool ShowBidType, bool& AllDays, bool& Prog)> SelectSendPeriod;
    // The trading main window's automatic-calculation timer is on (the primary
    // reserve sending then asks nothing).
    std::function<bool()> AutoCalcTimerEnabled;
    std::function<void()> UpdateNotificationWindow;
};

// The result of one sending, for the caller and the tests.
struct TBidSendResult {
    bool Attempted = false;   // not refused before the first call (disabled, cancelled, deadline)
    bool Success = false;
    TDateTime Start = 0, End = 0;
    QStringList Errors;       // "<provider>: <text>" of every failed call
};

class TKmarktBidSender {
public:
    explicit TKmarktBidSender(TBidSendContext Context = {}) : FContext(std::move(Context)) {}

    TBidSendResult SendDayAhead(bool Silent, bool AllDays, bool Prog);
    // Prog is accepted and not used.
    TBidSendResult SendRegBids(bool Silent, bool AllDays, bool Prog);
    TBidSendResult SendPrimBids();

    // The text a call starts with and that stays when no provider was reached.
    static QString HandlerFoundText() { return QStringLiteral("Handler to deliver data found"); }
    // "AllowBids" of the section "kMarkt" (written with false when missing): true turns
    // the day-ahead sending off.
    static bool BiddingDisabled();

private:
    TDateTime TableDate() const;
    TDateTime CalcEnd() const;
    void UpdateNotificationWindow() const;
    void ShowFailure(const TBidSendResult& R, bool Silent) const;

    TBidSendContext FContext;
};

}  // namespace kx
