// The trading report (report 100000): for each day of a period and each traded unit the
// 24 hours with the planned production and the calculated and offered day-ahead,
// regulating and primary-reserve bids, one section per table kind or all seven side by
// side (kind 99). What it prints comes from the report specifier, which the bid table
// fills before it asks for the report; every printed line also goes into the report's
// copy-as-data table.
#pragma once

#include "document/KVBaseReportForm.h"
#include "trading/KmarktReportSpecifier.h"

namespace kx {

class TDayAheadBlockBids;

class TkmarktMainReportForm : public TKVBaseReportForm {
public:
    QString ClassName() const override { return QStringLiteral("TkmarktMainReportForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    int32_t TradeBids = 0;
    TDateTime dtBegin = 0;
    int32_t Days = 1;

    // The report title of a table kind (empty for a kind without one).
    static QString TitleOfKind(int32_t Kind);
    // The summed amounts of the bids with StartTime <= t < EndTime.
    static double BlockBidAmountAt(const TDayAheadBlockBids& List, TDateTime t);
    static QString CurrencyHeader();
    static QString PowerUnitHeader();
};

// True when the trading set-up has at least one traded unit.
bool KmarktReportVisible();

// The report class in the report windows' factory and its visibility; taken back by the
// finaliser.
void RegisterKmarktMainReport();
void FinalizeKmarktMainReport();

}  // namespace kx
