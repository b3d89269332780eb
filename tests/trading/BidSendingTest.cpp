// Sending bids through recording providers: the order of the calls, the deadline rules,
// the periods, failures that stop the sending, "AllowBids", and that every call's text
// counts for itself (an error cannot be hidden by a later call, a stale text does not fail
// a delivered sending).
#include "tests/trading/SendingFixture.h"

#include "trading/BidSending.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class BidSending : public SendingFixture {
protected:
    // Interactive sendings answer the period dialog with these.
    TBidSendContext Context(TDateTime TableDate, bool AllDays = false, bool Prog = false)
    {
        TBidSendContext c;
        c.TableDate = [TableDate] { return TableDate; };
        c.CalcEnd = [] { return At(0, 0, 0, 10); };
        c.SelectSendPeriod = [this, AllDays, Prog](bool ShowBidType, bool& A, bool& P) {
            Asked << ShowBidType;
            A = AllDays;
            P = Prog;
            return true;
        };
        c.UpdateNotificationWindow = [this] { ++WindowUpdates; };
        return c;
    }
    QList<bool> Asked;
    int WindowUpdates = 0;
};

enum class Kind { DayAhead, Regulating, Primary };

TBidSendResult Send(TKmarktBidSender& S, Kind K, bool Silent)
{
    switch (K) {
        case Kind::DayAhead: return S.SendDayAhead(Silent, false, false);
        case Kind::Regulating: return S.SendRegBids(Silent, false, false);
        case Kind::Primary: return S.SendPrimBids();
    }
    return {};
}

TEST_F(BidSending, ProvidersArePreparedOnceDeliveredPerUnitFinishedInOrderAndFetchedBack)
{
    TRecordingProvider& a = AddProvider("A");
    TRecordingProvider& b = AddProvider("B");
    AddUnit("1", &a, 1);
    AddUnit("2", &a, 2);
    AddUnit("3", &b, 3);
    AddUnit("none", nullptr, 4);
    Refresh();
    const QStringList order{"A prepare", "A deliver 1", "A deliver 2", "B prepare", "B deliver 3",
                            "A final",   "B final",     "A fetch 1",   "A fetch 2", "B fetch 3"};
    const struct {
        Kind K;
        const char* Guid;
    } cases[] = {{Kind::DayAhead, KmarktTypeGuids::DayAheadSent},
                 {Kind::Regulating, KmarktTypeGuids::RegulatingSent},
                 {Kind::Primary, KmarktTypeGuids::PrimarySent}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.K));
        TRecordingProvider::Log().clear();
        THeadlessDialogs::Clear();
        TKmarktBidSender s(Context(At(0, 0, 0, 2)));
        const TBidSendResult r = Send(s, c.K, false);
        EXPECT_TRUE(r.Success) << r.Errors.join("; ").toStdString();
        EXPECT_EQ(TRecordingProvider::Log(), order);
        EXPECT_EQ(Notified(c.Guid), 2);
        EXPECT_EQ(Shown(), QStringList{"ShowMessage: Bids sent correctly"});
    }
    // The accepted bids came back into the units.
    const TKmTradedUnit& u1 = *Calc(*M).GetTradedUnit(0);
    EXPECT_EQ(u1.PlannedDayAheadData.HourlyBids().Amount().Count(), 1);
    EXPECT_EQ(u1.PlannedRegUpData.Amount().Count(), 1);
    EXPECT_EQ(u1.PlannedPrimPosData.Amount().Count(), 1);
    EXPECT_GT(Setup(*M).DayAheadLastSentTime, 0);
    EXPECT_EQ(Setup(*M).RegulatingLastSentTime, KmarktClock().Now());
    EXPECT_EQ(WindowUpdates, 6);
}

TEST_F(BidSending, TheDayAheadDeadlineHoldsForTomorrowOnly)
{
    TRecordingProvider& a = AddProvider("A");
    AddUnit("1", &a, 1);
    Refresh();
    const struct {
        TDateTime Now;
        bool Silent;
        TDateTime TableDate;
        bool Delivered;
        TDateTime Start;
    } cases[] = {
        {At(12), false, At(0, 0, 0, 1), false, 0},          // tomorrow after 11:00: refused
        {At(12), true, At(0, 0, 0, 1), true, At(0, 0, 0, 2)},  // silent: the day after tomorrow
        {At(12), false, At(0, 0, 0, 2), true, At(0, 0, 0, 2)},  // two days ahead: no deadline
        {At(10, 59), false, At(0, 0, 0, 1), true, At(0, 0, 0, 1)},
        {At(10, 59), true, At(0, 0, 0, 5), true, At(0, 0, 0, 1)},  // silent always starts tomorrow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDateTime("dd hh:nn", c.Now).toStdString() + (c.Silent ? " silent" : ""));
        TradingAt(c.Now);
        TRecordingProvider::Log().clear();
        THeadlessDialogs::Clear();
        TKmarktBidSender s(Context(c.TableDate));
        const TBidSendResult r = s.SendDayAhead(c.Silent, false, false);
        EXPECT_EQ(r.Success, c.Delivered);
        if (c.Delivered) {
            EXPECT_EQ(a.LastStart, c.Start);
            EXPECT_EQ(a.LastEnd, c.Start + 1);
        } else {
            EXPECT_TRUE(TRecordingProvider::Log().isEmpty());
            EXPECT_EQ(Shown(), QStringList{"MessageDlg: Day-ahead bids can not be send after the dead line of: " +
                                           DateTimeToStr(At(11))});
        }
    }
}

TEST_F(BidSending, PeriodsOfAllDaysAndTheBidTypeDialog)
{
    TRecordingProvider& a = AddProvider("A");
    TRecordingProvider& none = AddProvider("unused");
    AddUnit("no provider first", nullptr, 9);
    AddUnit("1", &a, 1);
    (void)none;
    Refresh();
    const TDateTime table = At(0, 0, 0, 2);
    {
        TKmarktBidSender s(Context(table, true));
        ASSERT_TRUE(s.SendDayAhead(false, false, false).Success);
        EXPECT_EQ(a.LastStart, table);
        EXPECT_EQ(a.LastEnd, At(0, 0, 0, 10));  // the calculation period's end
        ASSERT_TRUE(s.SendRegBids(false, false, false).Success);
        EXPECT_EQ(a.LastEnd, table + 2);  // two days, not the period
        ASSERT_TRUE(s.SendPrimBids().Success);
        EXPECT_EQ(a.LastEnd, At(0, 0, 0, 10));
    }
    // The first unit has no provider: the dialog asks the period only.
    EXPECT_EQ(Asked, (QList<bool>{false, false, false}));
    Asked.clear();
    AddUnit("first", &a, 1);
    // The new unit is last; make a provider with prognoses the first unit's.
    a.SupportsProg = true;
    Calc(*M).GetTradedUnit(0)->FData.DayAheadProvider = a.UniqueID();
    TKmarktBidSender s(Context(table, true, true));
    ASSERT_TRUE(s.SendDayAhead(false, false, false).Success);
    EXPECT_EQ(Asked, QList<bool>{true});
    // A prognosis is fetched back into the prognosis bids.
    EXPECT_EQ(Calc(*M).GetTradedUnit(1)->PlannedProgDayAheadData.HourlyBids().Amount().Count(), 1);
    // Cancelled: nothing at all.
    TRecordingProvider::Log().clear();
    TBidSendContext cancel = Context(table);
    cancel.SelectSendPeriod = [](bool, bool&, bool&) { return false; };
    TKmarktBidSender c(cancel);
    EXPECT_FALSE(c.SendDayAhead(false, false, false).Attempted);
    EXPECT_FALSE(c.SendRegBids(false, false, false).Attempted);
    EXPECT_FALSE(c.SendPrimBids().Attempted);
    EXPECT_TRUE(TRecordingProvider::Log().isEmpty());
    // With the automatic calculation running the primary sending asks nothing.
    cancel.AutoCalcTimerEnabled = [] { return true; };
    EXPECT_TRUE(TKmarktBidSender(cancel).SendPrimBids().Success);
}

// A failed sending is listed with its text; only a sending started by hand (the primary
// sending without the automatic calculation) shows it in a box as well.
TEST_F(BidSending, AFailedDeliveryStopsTheSendingWithoutFinalCallsOrSentNotifications)
{
    TRecordingProvider& a = AddProvider("A");
    TRecordingProvider& b = AddProvider("B");
    AddUnit("1", &a, 1);
    AddUnit("2", &a, 2);
    AddUnit("3", &b, 3);
    a.FailDeliver = {2};
    a.FailText = "market closed";
    Refresh();
    for (Kind k : {Kind::DayAhead, Kind::Regulating, Kind::Primary}) {
        SCOPED_TRACE(int(k));
        TRecordingProvider::Log().clear();
        THeadlessDialogs::Clear();
        TKmarktBidSender s(Context(At(0, 0, 0, 2)));
        const TBidSendResult r = Send(s, k, true);
        EXPECT_FALSE(r.Success);
        EXPECT_EQ(TRecordingProvider::Log(), (QStringList{"A prepare", "A deliver 1", "A deliver 2"}));
        EXPECT_EQ(Shown(), k == Kind::Primary ? QStringList{"MessageDlg: Error in delivering data: A: market closed"}
                                              : QStringList{});
        const TKmarktNotifications& list = Setup(*M).Notifications();
        ASSERT_GT(list.Count(), 0);
        QStringList details;
        list.Items(list.Count() - 1)->GetDetails(details);
        EXPECT_EQ(details.value(1), "Error in delivering data: A: market closed");
    }
    EXPECT_EQ(Notified(KmarktTypeGuids::SendingFailed), 3);
    EXPECT_EQ(Setup(*M).Notifications().Count(), 3);
    EXPECT_EQ(Setup(*M).DayAheadLastSentTime, 0);
    EXPECT_EQ(Setup(*M).RegulatingLastSentTime, 0);
    EXPECT_EQ(Setup(*M).PrimaryLastSentTime, 0);
}

TEST_F(BidSending, ARaisingDeliveryEndsInTheSendingsMessageForEveryKind)
{
    // A provider whose connection breaks raises; the sending reports it like a refusal.
    TRecordingProvider& a = AddProvider("A");
    AddUnit("1", &a, 1);
    AddUnit("2", &a, 2);
    a.RaiseDeliver = {2};
    a.FailText = "connection lost";
    Refresh();
    for (Kind k : {Kind::DayAhead, Kind::Regulating, Kind::Primary}) {
        SCOPED_TRACE(int(k));
        TRecordingProvider::Log().clear();
        THeadlessDialogs::Clear();
        TKmarktBidSender s(Context(At(0, 0, 0, 2)));
        const TBidSendResult r = Send(s, k, true);
        EXPECT_FALSE(r.Success);
        EXPECT_EQ(TRecordingProvider::Log(), (QStringList{"A prepare", "A deliver 1", "A deliver 2"}));
        EXPECT_EQ(Shown(), k == Kind::Primary ? QStringList{"MessageDlg: Error in delivering data: A: connection lost"}
                                              : QStringList{});
    }
    EXPECT_EQ(Notified(KmarktTypeGuids::SendingFailed), 3);
    EXPECT_EQ(Setup(*M).Notifications().Count(), 3);
}

TEST_F(BidSending, NoProviderFailsWithTheInitialText)
{
    AddUnit("1", nullptr, 1);
    Refresh();
    TKmarktBidSender s(Context(At(0, 0, 0, 2)));
    EXPECT_FALSE(s.SendRegBids(true, false, false).Success);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Notified(KmarktTypeGuids::SendingFailed), 1);
    EXPECT_FALSE(s.SendRegBids(false, false, false).Success);
    EXPECT_EQ(Shown(), QStringList{"MessageDlg: Error in delivering data: Handler to deliver data found"});
}

// Each call's text is its own: a provider clearing its text cannot hide an earlier
// provider's error, and a text nobody cleared does not fail a sending whose calls all
// succeeded.
TEST_F(BidSending, EveryCallIsJudgedByItsOwnText)
{
    TRecordingProvider& a = AddProvider("A");
    TRecordingProvider& b = AddProvider("B");
    AddUnit("1", &a, 1);
    AddUnit("2", &b, 2);
    Refresh();
    // A's reserve final call fails, B's succeeds and clears its text afterwards.
    a.FailFinal = true;
    a.FinalFailText = "no answer from A";
    TKmarktBidSender s(Context(At(0, 0, 0, 2)));
    TBidSendResult r = s.SendRegBids(true, false, false);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Errors, QStringList{"A: no answer from A"});
    EXPECT_EQ(Notified(KmarktTypeGuids::RegulatingSent), 1);  // B's final succeeded
    EXPECT_EQ(Setup(*M).RegulatingLastSentTime, 0);
    EXPECT_FALSE(TRecordingProvider::Log().contains("A fetch 1"));
    // A failing day-ahead final call stops the later ones; the earlier keep their note.
    a.FailFinal = false;
    b.FailFinal = true;
    TRecordingProvider::Log().clear();
    r = s.SendDayAhead(true, false, false);
    EXPECT_EQ(r.Errors, QStringList{"B: final refused"});
    EXPECT_EQ(Notified(KmarktTypeGuids::DayAheadSent), 1);
    EXPECT_EQ(TRecordingProvider::Log().mid(4), (QStringList{"A final", "B final"}));
    // A fetch-back that leaves a text fails the sending, naming its provider.
    b.FailFinal = false;
    b.FetchText = "read back failed";
    r = s.SendPrimBids();
    EXPECT_EQ(r.Errors, QStringList{"B: read back failed"});
    // Providers that never touch the text: every call answered true, so it went out.
    b.FetchText.clear();
    a.LeaveText = b.LeaveText = true;
    THeadlessDialogs::Clear();
    for (Kind k : {Kind::DayAhead, Kind::Regulating, Kind::Primary}) EXPECT_TRUE(Send(s, k, true).Success) << int(k);
    EXPECT_EQ(Shown(), QStringList{"ShowMessage: Bids sent correctly"});  // the primary sending always says so
}

TEST_F(BidSending, AllowBidsTurnsOffTheDayAheadSendingOnly)
{
    TRecordingProvider& a = AddProvider("A");
    AddUnit("1", &a, 1);
    Refresh();
    Reg->AXWriteBoolean("kMarkt", "AllowBids", true);
    TKmarktBidSender s(Context(At(0, 0, 0, 2)));
    EXPECT_FALSE(s.SendDayAhead(false, false, false).Attempted);
    EXPECT_EQ(Shown(), QStringList{"ShowMessage: Bidding is disabled"});
    THeadlessDialogs::Clear();
    EXPECT_FALSE(s.SendDayAhead(true, false, false).Attempted);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(TRecordingProvider::Log().isEmpty());
    EXPECT_TRUE(s.SendRegBids(true, false, false).Success);
    EXPECT_TRUE(s.SendPrimBids().Success);
}

}  // namespace
}  // namespace kx::test
