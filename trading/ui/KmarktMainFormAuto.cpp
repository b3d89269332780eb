/*
 * Carries out on the trading window what the unattended operation asks for: calculations go to the
 * window's one run object, sendings to a bid sender made for the single call. The bid table is
 * looked up afresh at each use, and the date last set is kept beside it, so that a sending still
 * has a date when no table is placed. For that, SetBidTableDate has to come before the sending.
 */
#include "trading/ui/KmarktMainFormAuto.h"

#include "foundation/ShowStatus.h"
#include "trading/BidSending.h"
#include "trading/TradeRuns.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"
#include "trading/ui/SendBidsForms.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace kx {

TKmarktMainFormAuto::TKmarktMainFormAuto(TkmarktMainForm& Form)
    : FForm(Form), FOperation(std::make_unique<TKmarktAutoOperation>(*this))
{
}

TKmarktMainFormAuto::~TKmarktMainFormAuto() = default;

void TKmarktMainFormAuto::Start()
{
    FOperation->LastEndOfAutoCalculateOrProviderUpdate = FForm.LastEndOfAutoCalculateOrProviderUpdate;
    FOperation->Start();
    ShowStatusPanels(FOperation->sbAutoCalcStr, FOperation->sbAutoUpdateProvStr);
}

TkMarktBidProdTableForm* TKmarktMainFormAuto::BidTable() const
{
    // The table is placed in the bids panel; the expanded copy is a dialog of its own.
    if (!FForm.gbBids) return nullptr;
    // The search covers the panel's whole widget tree, and no pointer is kept that could outlive
    // the table.
    for (TkMarktBidProdTableForm* t : FForm.gbBids->findChildren<TkMarktBidProdTableForm*>())
        if (!t->IsExpandedCopy()) return t;
    return nullptr;
}

TKmarktTradeRuns& TKmarktMainFormAuto::Runs()
{
    // One run object per window: the schedule's runs share the buttons' state.
    return KmarktMainFormRunsOf(FForm);
}

bool TKmarktMainFormAuto::CalculateDayAhead()
{
    TKmarktTradeRuns& runs = Runs();
    // btnSpotCalcClick returns nothing, so the outcome is read from the run object; a refusal left
    // by an earlier run would otherwise count as this one's.
    runs.LastRefusal.clear();
    FForm.btnSpotCalcClick(false);
    return runs.LastRefusal.isEmpty() && !runs.LastRunAborted;
}

bool TKmarktMainFormAuto::CalculateRegulating(bool Silent, TKmarktHourType HourType)
{
    const bool ran = Runs().CalculateRegulating(Silent, uint8_t(HourType));
    // This run goes straight to the run object, past the window's hook with its refresh of the
    // list, so the refresh is done here, whatever the result.
    UpdateNotificationWindow();
    return ran;
}

void TKmarktMainFormAuto::RefreshTradeData()
{
    TDateTime start = 0, end = 0;
    Runs().RefreshTradeData(start, end);
}

void TKmarktMainFormAuto::SetBidTableDate(TDateTime Date)
{
    FBidDate = Date;
    if (TkMarktBidProdTableForm* t = BidTable()) t->SetDate(Date);
}

namespace {

TBidSendContext ContextOf(const TKmarktMainFormAuto& Auto, TDateTime FallbackDate)
{
    if (TkMarktBidProdTableForm* t = Auto.BidTable()) return t->SendContext();
    TBidSendContext c;
    // A date of 0 means that none was set; TableDate then stays empty.
    if (FallbackDate > 0) c.TableDate = [FallbackDate] { return FallbackDate; };
    c.SelectSendPeriod = [](bool ShowBidType, bool& AllDays, bool& Prog) {
        return SelectSendPeriod(ShowBidType, AllDays, Prog);
    };
    // The operation is looked up when the sender asks; without one the timer counts as off.
    c.AutoCalcTimerEnabled = [] {
        TKmarktAutoOperation* op = CurrentKmarktAutoOperation();
        return op && op->tiAutoCalc().Enabled();
    };
    c.UpdateNotificationWindow = [] {
        if (kmarktMainForm && kmarktMainForm->notiTable) kmarktMainForm->notiTable->Update();
    };
    return c;
}

}  // namespace

void TKmarktMainFormAuto::SendDayAhead(bool Silent, bool AllDays, bool Prog)
{
    TKmarktBidSender(ContextOf(*this, FBidDate)).SendDayAhead(Silent, AllDays, Prog);
}

void TKmarktMainFormAuto::SendRegBids(bool Silent, bool AllDays, bool Prog)
{
    TKmarktBidSender(ContextOf(*this, FBidDate)).SendRegBids(Silent, AllDays, Prog);
}

void TKmarktMainFormAuto::SendPrimBids() { TKmarktBidSender(ContextOf(*this, FBidDate)).SendPrimBids(); }

// The kx:: is needed: the bare name would find this member, which would call itself without end.
int TKmarktMainFormAuto::ShowStartCalcDialog(bool ForProviderUpdate) { return kx::ShowStartCalcDialog(ForProviderUpdate); }

void TKmarktMainFormAuto::UpdateNotificationWindow()
{
    if (FForm.notiTable) FForm.notiTable->Update();
}

void TKmarktMainFormAuto::HideStatusWindow()
{
    if (TStatusMsg* st = GetStatusMsg()) st->Hide();
}

void TKmarktMainFormAuto::ShowStatusPanels(const QString& Panel1, const QString& Panel2)
{
    FForm.sbAutoCalcStr = Panel1;
    FForm.sbAutoUpdateProvStr = Panel2;
    const QString texts[2] = {Panel1, Panel2};
    for (int i = 0; i < 2; ++i) {
        QLabel* panel = FForm.sbPanels[i];
        // A missing panel is skipped, but the window's strings above already hold its text.
        if (!panel) continue;
        // Widened, never narrowed, so the bar does not jump as the countdown runs.
        if (const int need = StatusPanelWidth(*panel, texts[i]); need > panel->width()) panel->setFixedWidth(need);
        panel->setText(texts[i]);
    }
}

}  // namespace kx
