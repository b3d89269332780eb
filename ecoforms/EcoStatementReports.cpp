/*
 * Builds the income statements, the balance sheets and the operation income report. Each form's
 * GetData sets the period, orientation and title and can start the print; its ReportRowPrint
 * resets the shared report state, gathers rows in a list and hands the list to Finish, which fills
 * the copy-as-data table and the page. The annual and summary forms of a statement share one row
 * builder and differ in the number of columns and in the years put into the state. The row
 * builders keep their sums in arrays with one element per column, so arrays used together must
 * have the same length.
 */
#include "ecoforms/EcoStatementReports.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoAnnualReport.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "reports/economy/CashFlowReports.h"
#include "timeseries/ExtCondCalc.h"

#include <algorithm>

namespace kx {

namespace {

QString StatementAlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

// The base's data of every alternative into the preview (not the economy's table
// window), the report period the calculation's.
void StatementSetUp(TKVBaseReportEcoForm& Form)
{
    // The qualified name calls the base version directly. A virtual call would land in the
    // statement's own GetData, which is the caller, and recurse without end.
    Form.TKVBaseReportEcoForm::GetData(false, false);
    if (TExtCondCalc* ext = GetExtCondCalc()) Form.SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
}

// Gives a default record when there is no economy calculation or the index is past the end, so the
// balance sheets can loop over years without testing the range.
TRepAnnualRec AnnualRow(size_t r)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco && r < eco->RepAnnual().size() ? eco->RepAnnual()[r] : TRepAnnualRec{};
}

// The calendar years of the calculation start and end, the start month beside them.
void SetCalculationYears(TEcoReportState& St)
{
    // Without a calculation both dates are 0 and the two years are equal, so a summary then counts
    // a single year.
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime s = ext ? ext->CalcStartTime() : 0, e = ext ? ext->CalcEndTime() : 0;
    St.FirstYear = uint16_t(YearOf(s));
    St.LastYear = uint16_t(YearOf(e));
    St.StartMonth = uint16_t(MonthOf(s));
}

// The rows into the copy-as-data table, then onto the page (printing uses up the
// rows' formats, not their texts).
void Finish(TKVBaseReportForm& Form, TEcoReportList& List, TReportCanvas& C, uint8_t CopyKind)
{
    if (TReportClipBoardData* cb = Form.ClipBoardData()) AddReportLinesToClipBoard(List, CopyKind, *cb);
    PrintReportLines(List, C);
    // The shared state would otherwise keep a pointer to this form's table after the report is
    // done.
    EcoReportState().ClipBoard = nullptr;
}

// The rows both income statements share (n columns).
void IncomeStatementRows(TEcoReportList& List, int32_t YearNdx, size_t n)
{
    // values collects one group of rows, acc carries the sum since it was last moved, and result
    // carries the sum over the whole statement. Total rows are given zero as their values, so they
    // add nothing of their own. Example: operation income 100, financial expenditures 30, deferred
    // income 5 and tax 10 give 75 before tax and 65 as the result of the year.
    std::vector<double> values(n, 0.0), acc(n, 0.0), scratch(n, 0.0), result(n, 0.0), zero(n, 0.0);
    // Needed before each new group, because the row helpers add into values and the previous group
    // would be counted again.
    auto fresh = [&] { values.assign(n, 0.0); };
    AddRevenueRows(values, YearNdx, QStringLiteral("Revenues"), List);
    AddValueRow(List, QStringLiteral("Revenues"), false, 1, acc, scratch, values);
    fresh();
    AddOperationExpenditureRows(values, YearNdx, QStringLiteral("Operating Expenditures"), List);
    AddValueRow(List, QStringLiteral("Operating Expenditures"), false, -1, acc, scratch, values);
    fresh();
    AddDepreciationRows(values, List, YearNdx);
    AddValueRow(List, QStringLiteral("Depreciations"), false, -1, acc, scratch, values);
    fresh();
    AddValueRow(List, QStringLiteral("Operation Income"), true, 1, acc, scratch, zero);
    // Moves the operation income into result and empties acc, so that the next group starts from
    // zero. The same step follows financing, grants and taxes; financing and taxes are moved with
    // factor -1 because they reduce the result.
    AddScaledArrayAndClear(result, 1, result, acc);
    bool found = false;
    fresh();
    AddFinancialExpenditureRows(values, List, YearNdx, found);
    // Printed also without financing items.
    AddValueRow(List, QStringLiteral("Financial Expenditures"), false, 1, acc, scratch, values);
    AddScaledArrayAndClear(result, -1, result, acc);
    fresh();
    found = false;
    AddGrantRows(values, List, YearNdx, found);
    // Without grants there is no caption line and acc is still empty, so the move that follows
    // adds nothing.
    if (found) AddValueRow(List, QStringLiteral("Deferred income"), false, 1, acc, scratch, values);
    AddScaledArrayAndClear(result, 1, result, acc);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Without taxes the line before tax would only repeat the final result, so a single result
    // line is printed.
    if (eco && eco->TaxCount() > 0) {
        AddValueRow(List, QStringLiteral("Result Of The Year (before tax)"), true, 1, result, scratch, zero);
        fresh();
        found = false;
        AddTaxPaymentRows(values, List, YearNdx, found);
        if (found) AddValueRow(List, QStringLiteral("Tax payments"), false, 1, acc, scratch, values);
        AddScaledArrayAndClear(result, -1, result, acc);
    }
    AddValueRow(List, QStringLiteral("Result Of The Year"), true, 1, result, scratch, zero);
}

// The rows both balance sheets share: n columns, the cash account and the transferred
// result given by the report.
void BalanceSheetRows(TEcoReportList& List, int32_t YearNdx, size_t n, int32_t TitleTabs, int32_t TitleSize,
                      const std::vector<double>& Cash, const std::vector<double>& Transferred)
{
    // Both halves of the sheet use the same acc. Every group goes in with factor 1, unlike the
    // income statement, where costs are subtracted.
    std::vector<double> values(n, 0.0), acc(n, 0.0), scratch(n, 0.0), zero(n, 0.0);
    auto fresh = [&] { values.assign(n, 0.0); };
    bool found = false;
    // In the caption column (the first, narrow one would cut it).
    AddBoldLine(List, QStringLiteral("\tASSETS") + QString(TitleTabs, QLatin1Char('\t')), TitleSize, ttRepDef);
    AddFixedAssetRows(values, List, YearNdx, found);
    if (found) AddValueRow(List, QStringLiteral("Fixed assets"), false, 1, acc, scratch, values);
    // The cash figures come ready from the report and replace values instead of being added; the
    // resize makes the copy fit the other arrays if the caller's array has another length.
    values = Cash;
    values.resize(n, 0.0);
    AddValueRow(List, QStringLiteral("Cash Account"), false, 1, acc, scratch, values);
    fresh();
    AddRevenueRows(values, YearNdx, QStringLiteral("Other Current Assets"), List);
    AddValueRow(List, QStringLiteral("Other Current Assets"), false, 1, acc, scratch, values);
    AddValueRow(List, QStringLiteral("ASSETS"), true, 1, acc, scratch, zero);
    // The assets are still in acc after their total row; without this the liabilities would start
    // from the sum of the assets.
    acc.assign(n, 0.0);

    AddBoldLine(List, QStringLiteral("\tLIABILITIES") + QString(TitleTabs, QLatin1Char('\t')), TitleSize, ttRepDef);
    fresh();
    found = false;
    AddOwnersCapitalRows(values, List, YearNdx, found);
    if (found) AddValueRow(List, QStringLiteral("Owners Capital"), false, 1, acc, scratch, values);
    // Like the cash account, given by the report and printed even when it is zero.
    values = Transferred;
    values.resize(n, 0.0);
    AddValueRow(List, QStringLiteral("Transferred Result"), false, 1, acc, scratch, values);
    fresh();
    found = false;
    AddNegativeBookValueRows(values, List, YearNdx, found);
    if (found) AddValueRow(List, QStringLiteral("Reserves"), false, 1, acc, scratch, values);
    fresh();
    found = false;
    AddGrantRows(values, List, YearNdx, found);
    if (found) AddValueRow(List, QStringLiteral("Left for income"), false, 1, acc, scratch, values);
    fresh();
    found = false;
    AddTaxPaymentRows(values, List, YearNdx, found);
    // Printed whether or not tax rows were found, unlike the groups around it that test found.
    AddValueRow(List, QStringLiteral("Short Term Liabilities"), false, 1, acc, scratch, values);
    fresh();
    found = false;
    AddLongTermLiabilityRows(values, List, YearNdx, found);
    if (found) AddValueRow(List, QStringLiteral("Long Term Liabilities"), false, 1, acc, scratch, values);
    AddValueRow(List, QStringLiteral("LIABILITIES"), true, 1, acc, scratch, zero);
}

// Clears what an earlier report left in the shared state. The years are set to 0, so a summary
// must call SetCalculationYears after this and not before. IndexedPriceMarked has to start as
// false because the operation income report prints its footnote by it.
void StartRows(TKVBaseReportForm& Form, TReportCanvas& C, uint8_t Kind)
{
    TEcoReportState& st = EcoReportState();
    st.ReportKind = Kind;
    st.FirstYear = st.LastYear = 0;
    st.IndexedPriceMarked = false;
    st.Depth = 0;
    st.ClipBoard = Form.ClipBoardData();
    C.SetPen(Qt::black);
}

}  // namespace

// --- income statements ------------------------------------------------------------------------

void TEcoIncomeStatfrm::GetData(bool, bool DoPrintNow)
{
    StatementSetUp(*this);
    FNeedEcoSetup = true;
    FStartOrientation = poPortrait;
    // Built after StatementSetUp, with the year index in the title. The set-up leaves printing
    // off, so the print on the next line is the only one and already has its title.
    FReportTitle = ReportHeader(AnnualReportTitle(QStringLiteral("Income Statement"), FYearNdx), StatementAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEcoIncomeStatfrm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    StartRows(*this, C, ISA);
    Indent = 0;
    C.RestoreFont(3);
    TEcoReportList list;
    AddReportUnitCaption(list);
    SetReportTabs(C, 0);
    // Twelve columns for the single year chosen by FYearNdx.
    IncomeStatementRows(list, FYearNdx, 12);
    Finish(*this, list, C, ISA);
}

void TEcoIncomeStatementSummaryFrm::GetData(bool, bool DoPrintNow)
{
    StatementSetUp(*this);
    FNeedEcoSetup = true;
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Income Statement, summary"), StatementAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEcoIncomeStatementSummaryFrm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    StartRows(*this, C, ISS);
    TEcoReportState& st = EcoReportState();
    SetCalculationYears(st);
    Indent = 0;
    // Both end years count: 2020 to 2023 gives 4 columns.
    const int32_t columns = int32_t(st.LastYear) - int32_t(st.FirstYear) + 1;
    C.RestoreFont(StatementFontSlot(columns));
    TEcoReportList list;
    AddReportUnitCaption(list);
    SetReportTabs(C, 0);
    AddReportHeaderLine(list);
    // The arrays have at least the 12 elements of the annual layout. Four columns still give
    // arrays of 12, while 20 columns give arrays of 20.
    IncomeStatementRows(list, FYearNdx, size_t(std::max(columns, 12)));
    Finish(*this, list, C, rDummy);
}

// --- balance sheets ---------------------------------------------------------------------------

void TecoBalanceSheetAnnual::GetData(bool, bool DoPrintNow)
{
    StatementSetUp(*this);
    FNeedEcoSetup = true;
    // Node k ("Opening Balance" is 0): the state at the end of year index k - 1. The
    // node's year stays the window's, so a new design run shows the same sheet.
    FSheetYear = FYearNdx - 1;
    // The sheet is dated one day before the following year starts. With a calculation from 1
    // January 2020, node 1 has sheet year 0 and the date 31 December 2020; node 0 has sheet year
    // -1 and the day before the calculation starts.
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime asOn = (ext ? ext->YearNdxToTime(FSheetYear + 1) : 0.0) - 1;
    FStartOrientation = poPortrait;
    FReportTitle = ReportHeader(QStringLiteral("Balance Sheet as on ") + FormatDateTime(QStringLiteral("mmmmm d, yyyy"), asOn),
                                StatementAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TecoBalanceSheetAnnual::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    // Has to come before AnnualRow is read below.
    CalcAnnualReportRows();
    StartRows(*this, C, BSA);
    C.RestoreFont(3);
    TEcoReportList list;
    AddReportUnitCaption(list);
    SetReportTabs(C, 0);
    const size_t n = 12;
    std::vector<double> cash(n, 0.0), transferred(n, 0.0);
    // The annual layout shows the sum of the array: the own values go into element 1.
    cash[1] = AnnualRow(size_t(FSheetYear + 1)).CashAccount;
    // Starts from the opening balance and adds each year's result after tax. Node 2 has sheet year
    // 1 and takes rows 1 and 2: an opening balance of 100, results before tax of 50 and 60 and
    // taxes of 10 and 15 give 185. For node 0 the loop does not run and the opening balance stands
    // alone.
    transferred[1] = CalcOpeningBalance(-1);
    for (int32_t r = 1; r <= FSheetYear + 1; ++r) {
        const TRepAnnualRec a = AnnualRow(size_t(r));
        transferred[1] += a.IncomeStatementBT - a.TaxAnnual;
    }
    BalanceSheetRows(list, FSheetYear, n, 11, 12, cash, transferred);
    Finish(*this, list, C, BSA);
}

void TecoBalanceSheetSummaryfrm::GetData(bool, bool DoPrintNow)
{
    StatementSetUp(*this);
    FNeedEcoSetup = true;
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Balance Sheet, summary"), StatementAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TecoBalanceSheetSummaryfrm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    StartRows(*this, C, BSS);
    TEcoReportState& st = EcoReportState();
    SetCalculationYears(st);
    // Column 0 is the opening balance and columns 1 to n - 1 are the years. From 2020 to 2023, n
    // is 4: the opening and three years.
    const int32_t n = int32_t(st.LastYear) - int32_t(st.FirstYear) + 1;
    // One element more than the columns in use and at least 12. With n = 15 the arrays have 16
    // elements, and the last one stays 0 in cash and transferred.
    const size_t size = size_t(std::max(12, n + 1));
    C.RestoreFont(StatementFontSlot(n));
    SetReportTabs(C, 0);
    TEcoReportList list;
    AddReportUnitCaption(list);
    AddReportHeaderLine(list);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    std::vector<double> cash(size, 0.0), transferred(size, 0.0);
    // The opening column has its own sources instead of annual row 0.
    cash[0] = eco ? eco->OpeningCashAccount() : 0.0;
    transferred[0] = CalcOpeningBalance(-1);
    // Each column carries on from the one before, so the order of the loop matters. With the
    // opening 100 and yearly results after tax of 40 and 45 the columns show 100, 140 and 185, as
    // the annual sheets do for nodes 0, 1 and 2.
    for (int32_t i = 1; i < n; ++i) {
        const TRepAnnualRec a = AnnualRow(size_t(i));
        cash[size_t(i)] = a.CashAccount;
        transferred[size_t(i)] = transferred[size_t(i - 1)] + a.IncomeStatementBT - a.TaxAnnual;
    }
    BalanceSheetRows(list, FYearNdx, size, n + 1, 11, cash, transferred);
    Finish(*this, list, C, rDummy);
}

// --- operation income -------------------------------------------------------------------------

void TEcoOperationIncomeform::GetData(bool, bool DoPrintNow)
{
    TKVBaseReportEcoForm::GetData(false, false);
    FNeedEcoSetup = true;
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
    SetBeginEndDirect(start, end);
    FStartOrientation = poPortrait;
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Only the title uses the shifted end; the form has already been given the real one. 0.0001
    // day is 8.64 seconds, so an end at 01-01-2021 00:00 is shown as 31-12-2020 23:59.
    const bool design = pid && pid->GetData() && pid->GetData()->DesignModuleSelected();
    // The design module's period ends at midnight: its last minute shows as 23:59.
    const TDateTime shownEnd = design ? end - 0.0001 : end;
    const QString fmt = QStringLiteral("dd-mm-yyyy  hh:mm");
    FReportTitle = ReportHeader(QStringLiteral("Operation Income  from  ") + FormatDateTime(fmt, start) +
                                    QStringLiteral("  to  ") + FormatDateTime(fmt, shownEnd),
                                StatementAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEcoOperationIncomeform::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    // Runs under the same report kind as the annual income statement, and its rows are copied
    // under that kind too.
    StartRows(*this, C, ISA);
    C.RestoreFont(3);
    const size_t n = 12;
    std::vector<double> values(n, 0.0), acc(n, 0.0), scratch(n, 0.0), result(n, 0.0), zero(n, 0.0);
    TEcoReportList list;
    AddReportUnitCaption(list);
    SetReportTabs(C, 0);
    AddRevenueRows(values, FYearNdx, QStringLiteral("Revenues"), list);
    AddValueRow(list, QStringLiteral("Revenues"), false, 1, acc, scratch, values);
    values.assign(n, 0.0);
    AddOperationExpenditureRows(values, FYearNdx, QStringLiteral("Operating Expenditures"), list);
    AddValueRow(list, QStringLiteral("Operating Expenditures"), false, -1, acc, scratch, values);
    // Moves revenues less expenditures from acc into result, which the total row below then
    // prints; without this step the total would be zero.
    AddScaledArrayAndClear(result, 1, result, acc);
    AddValueRow(list, QStringLiteral("Operation Income"), true, 1, result, scratch, zero);
    // Read only after the rows are built; StartRows cleared the mark, so a footnote here belongs
    // to this report. An empty line sets it apart from the total.
    if (EcoReportState().IndexedPriceMarked) {
        list.Add(QString());
        list.Add(QStringLiteral("\t* Average price"));
    }
    Finish(*this, list, C, ISA);
}

}  // namespace kx
