// "Cash flow, monthly" (report 10000, one report per calculation year): month by month
// the revenues, operating expenditures and net cash from operation and, in the
// investment and budget modules, investments, financing, grants, taxes, the interest
// on the cash account and the cash surplus, closed by the cash account.
//
// The same window writes the payment export behind the main window's "Export Economy":
// every payment item's income per period (year, calendar quarter, month, day, hour,
// calculation step, quarter hour) with an operation-income column, as separated text to
// the clipboard, a file (CP1252, written whole or not at all) or a list.
#pragma once

#include "document/InternalHourlyValues.h"
#include "economy/KVBaseReportEcoForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QStringList>

#include <functional>

namespace kx {

class TEconomyCashFlowMonthfrm : public TKVBaseReportEcoForm, public IInternalHourlyValues {
public:
    TEconomyCashFlowMonthfrm() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEconomyCashFlowMonthfrm"); }
    TReportType ReportType() override { return CFM; }
    // An export calculates unless a unit already has power series.
    bool NeedCalculationUncond() override;
    // Opened for an export (not FromNode): writes the payment export and prints nothing.
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The payment export under the export settings; SL receives the lines when the
    // destination is the list (ddSL). False when the file could not be written.
    bool ExportPayments(QStringList* SL);
    // The export into SL with "," and ";" and the fixed date forms; every export
    // setting (also the destination) is as it was afterwards.
    void ExtractInternalHourlyValues(QStringList& SL, TResolution ARes) override;

    // The clock of the heading line (tests set a fixed one).
    std::function<TDateTime()> Clock = [] { return Now(); };
};

// The lines of the payment export of the current alternative: six heading lines, then
// one line per period of Resolution (none for the month/year table resolutions).
// Numbers with Decimal as decimal mark and no thousands separator; dates in the short
// date form of Format (a midnight time left out).
QStringList PaymentExportLines(TResolution Resolution, QChar Separator, QChar Decimal, const TFormatSettings& Format,
                               const QString& ProjectFile, TDateTime Now);

}  // namespace kx
