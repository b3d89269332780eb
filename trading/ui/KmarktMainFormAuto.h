// The trading main window's unattended operation: the window as the runs the timers of
// TKmarktAutoOperation reach (day-ahead and regulating runs, the data refresh, the bid
// table's date and sendings, the postpone dialog, the notification list, the status
// panels), and the operation the window owns.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "trading/KmarktAutoOperation.h"

#include <memory>

namespace kx {

class TKmarktTradeRuns;
class TkMarktBidProdTableForm;
class TkmarktMainForm;

class TKmarktMainFormAuto : public IKmarktAutoRuns {
public:
    explicit TKmarktMainFormAuto(TkmarktMainForm& Form);
    ~TKmarktMainFormAuto() override;

    TKmarktAutoOperation& Operation() { return *FOperation; }
    // The first showing: the timers as the set-up says, the status panels at once.
    void Start();

    bool CalculateDayAhead() override;
    bool CalculateRegulating(bool Silent, TKmarktHourType HourType) override;
    void RefreshTradeData() override;
    void SetBidTableDate(TDateTime Date) override;
    void SendDayAhead(bool Silent, bool AllDays, bool Prog) override;
    void SendRegBids(bool Silent, bool AllDays, bool Prog) override;
    void SendPrimBids() override;
    int ShowStartCalcDialog(bool ForProviderUpdate) override;
    void UpdateNotificationWindow() override;
    void HideStatusWindow() override;
    void ShowStatusPanels(const QString& Panel1, const QString& Panel2) override;

    // The bid table the window placed in its bids panel, or nullptr.
    TkMarktBidProdTableForm* BidTable() const;

private:
    TKmarktTradeRuns& Runs();

    TkmarktMainForm& FForm;
    std::unique_ptr<TKmarktAutoOperation> FOperation;
    // The date a sending uses while no table is placed.
    TDateTime FBidDate = 0;
};

}  // namespace kx
