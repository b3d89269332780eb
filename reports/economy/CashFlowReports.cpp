/*
 * Turns the economy's calculated data into two printed cash-flow listings, one across calendar
 * years and one for a single calculation year. GetData settles period, orientation and title first
 * and starts printing last, so the body is written with them in place. ReportRowPrint then fills
 * the shared EcoReportState, collects rows in a TEcoReportList through AddCashFlowSections, and
 * adds closing rows taken from the economy's annual records. The finished list goes to the canvas
 * and, if there is one, to the clipboard data.
 */
#include "reports/economy/CashFlowReports.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <algorithm>

namespace kx {

namespace {

// Either module is enough. Without a project or its data the answer is false, which leaves the
// investment rows out of both reports.
bool CashFlowModules()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

uint16_t CalendarYear(TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return y;
}

// The report's period and title, through the economy base (its data of every
// alternative), into the preview rather than the economy's table window.
void CashFlowSetUp(TKVBaseReportEcoForm& Form)
{
    Form.TKVBaseReportEcoForm::GetData(false, false);
    if (TExtCondCalc* ext = GetExtCondCalc()) Form.SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
}

QString AlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

}  // namespace

QString AnnualReportTitle(const QString& Title, int32_t YearNdx)
{
    // Without external conditions the start falls back to 0.0, so a title still comes out. The end
    // is twelve months on and one day back, which needs no special case for leap years: a start of
    // March 1, 2023 ends on February 29, 2024.
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime from = ext ? ext->YearNdxToTime(YearNdx) : 0.0;
    const QString fmt = QStringLiteral("mmmmm d, yyyy");
    return Title + QStringLiteral(" from ") + FormatDateTime(fmt, from) + QStringLiteral(" to ") +
           FormatDateTime(fmt, IncMonth(from, 12) - 1);
}

// Total and Section come sized by the caller and pass through each AddValueRow call, so the
// sections must stay in this order. Values is sized and cleared here.
void AddCashFlowSections(TEcoReportList& List, int32_t YearNdx, int32_t TaxYearNdx, size_t Columns,
                         std::vector<double>& Total, std::vector<double>& Section, std::vector<double>& Values)
{
    // Zeroing Values before each section keeps one section's amounts out of the next; the last
    // call hands the array back cleared.
    auto fresh = [&] { Values.assign(Columns, 0.0); };
    fresh();
    AddRevenueRows(Values, YearNdx, QStringLiteral("Revenues"), List);
    AddValueRow(List, QStringLiteral("Revenues"), false, 1, Total, Section, Values);
    fresh();
    AddOperationExpenditureRows(Values, YearNdx, QStringLiteral("Operating Expenditures"), List);
    AddValueRow(List, QStringLiteral("Operating Expenditures"), false, -1, Total, Section, Values);
    fresh();
    // Values holds only zeros here, so this row has no amounts of its own and rests on what the
    // two sections above left in Total and Section.
    AddValueRow(List, QStringLiteral("Net Cash from Operation"), true, 1, Total, Section, Values);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    bool rows = false;
    if (CashFlowModules() && eco && eco->InvestmentCount() > 0) {
        fresh();
        AddInvestmentRows(Values, List, YearNdx, rows);
        // Configured investments give their total row even in a year without any.
        AddValueRow(List, QStringLiteral("Investments"), false, -1, Total, Section, Values);
    }
    struct TSection {
        void (*Rows)(std::vector<double>&, TEcoReportList&, int32_t, bool&);
        const char* Caption;
        int32_t Sign;
    };
    // The three sections differ only in row builder, caption and sign. A section's total row
    // follows only when its builder set rows, which is why rows is reset on each turn: otherwise
    // financing rows would also bring up an empty debt service total.
    for (const TSection& s : {TSection{AddLongTermFinancingCashRows, "Cash From Long Term ...", 1},
                              TSection{AddDebtServiceRows, "Debt service", -1}, TSection{AddGrantRows, "Grants", 1}}) {
        fresh();
        rows = false;
        s.Rows(Values, List, YearNdx, rows);
        if (rows) AddValueRow(List, QString::fromLatin1(s.Caption), false, s.Sign, Total, Section, Values);
    }
    if (eco && eco->TaxCount() > 0) {
        fresh();
        rows = false;
        // Taxes take their own year index: the summary passes FYearNdx - 1, the annual report the
        // same FYearNdx as for the other sections.
        AddTaxPaymentRows(Values, List, TaxYearNdx, rows);
        if (rows) AddValueRow(List, QStringLiteral("Tax payments"), false, 1, Total, Section, Values);
    }
    fresh();
}

// --- summary --------------------------------------------------------------------------------

void TCashFlowSummary::GetData(bool, bool DoPrintNow)
{
    CashFlowSetUp(*this);
    FNeedEcoSetup = true;
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Cash flow, summary"), AlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TCashFlowSummary::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = CFS;
    st.ClipBoard = ClipBoardData();
    C.SetPen(Qt::black);
    // The whole calculation, not the report year SetBeginEnd keeps.
    TExtCondCalc* ext = GetExtCondCalc();
    st.FirstYear = CalendarYear(ext ? ext->CalcStartTime() : CBegin());
    st.LastYear = CalendarYear(ext ? ext->CalcEndTime() : CEnd());
    const int32_t years = int32_t(st.LastYear) - int32_t(st.FirstYear) + 1;
    // The arrays have at least 12 columns. The years 2024 to 2026 give years = 3 and n = 12; 2024
    // to 2038 give 15 for both. The font and the loops below go by years, not by n.
    const size_t n = size_t(std::max(years, 12));
    std::vector<double> total(n, 0.0), section(n, 0.0), values(n, 0.0);
    C.RestoreFont(BodyFontSlot(years));
    SetReportTabs(C, 0);
    st.Depth = 0;
    TEcoReportList list;
    C.SetBold(true);
    AddReportUnitCaption(list);
    C.SetBold(false);
    C.NewLine();
    AddReportHeaderLine(list);
    AddCashFlowSections(list, FYearNdx, FYearNdx - 1, n, total, section, values);

    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TRepAnnual none;
    const TRepAnnual& a = eco ? eco->RepAnnual() : none;
    // Past the end of the annual records this gives a default record, so a short or absent table
    // is not read out of range.
    auto at = [&a](size_t k) { return k < a.size() ? a[k] : TRepAnnualRec{}; };
    std::vector<double> zero(n, 0.0), shown(n, 0.0);
    for (int32_t y = 0; y < years; ++y) section[size_t(y)] = at(size_t(y) + 1).CashAInterest;
    std::vector<double> ignored = total;
    AddValueRow(list, QStringLiteral("Interest on Cash Account"), false, 1, ignored, section, zero);
    // Column y belongs to record y + 1; record 0 serves only as the opening balance. Accounts of
    // 100, 150 and 130 in records 0 to 2 give surpluses of 50 and -20.
    for (int32_t y = 0; y < years; ++y) shown[size_t(y)] = at(size_t(y) + 1).CashAccount - at(size_t(y)).CashAccount;
    AddValueRow(list, QStringLiteral("Cash Surplus"), true, 1, shown, section, zero);
    for (int32_t y = 0; y < years; ++y) shown[size_t(y)] = at(size_t(y) + 1).CashAccount;
    AddValueRow(list, QStringLiteral("Cash Account"), true, 999, shown, section, zero);

    PrintReportLines(list, C);
    if (ClipBoardData()) AddReportLinesToClipBoard(list, rDummy, *ClipBoardData());
    st.ClipBoard = nullptr;
}

// --- annual ---------------------------------------------------------------------------------

void TecoCashFlowAnnualform::GetData(bool, bool DoPrintNow)
{
    CashFlowSetUp(*this);
    FNeedEcoSetup = true;
    FStartOrientation = poPortrait;
    FReportTitle = ReportHeader(AnnualReportTitle(QStringLiteral("Cash flow, annual"), FYearNdx), AlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TecoCashFlowAnnualform::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.IndexedPriceMarked = false;
    st.ReportKind = CFA;
    st.ClipBoard = ClipBoardData();
    // The state is shared between reports, so the calendar years a summary may have left there are
    // reset.
    st.FirstYear = st.LastYear = 0;
    const size_t n = 12;
    std::vector<double> total(n, 0.0), section(n, 0.0), values(n, 0.0);
    C.SetPen(Qt::black);
    C.RestoreFont(3);
    TEcoReportList list;
    C.SetBold(true);
    AddReportUnitCaption(list);
    C.SetBold(false);
    Indent = 0;
    SetReportTabs(C, 0);
    AddCashFlowSections(list, FYearNdx, FYearNdx, n, total, section, values);

    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TRepAnnual none;
    const TRepAnnual& a = eco ? eco->RepAnnual() : none;
    auto at = [&a](size_t k) { return k < a.size() ? a[k] : TRepAnnualRec{}; };
    // A negative year index counts as the first year. For index 2 the rows below read record 3,
    // and the surplus is record 3 less record 2.
    const size_t y = size_t(std::max(FYearNdx, 0));
    // Sign 999: the row shows the sum of the section, here its one value.
    auto row = [&](const QString& Caption, double V) {
        // New arrays on each call keep the three closing rows independent of each other and of the
        // section totals.
        std::vector<double> sec(n, 0.0), zero(n, 0.0), running(n, 0.0);
        sec[0] = V;
        AddValueRow(list, Caption, false, 999, running, sec, zero);
    };
    row(QStringLiteral("Interest on Cash Account"), at(y + 1).CashAInterest);
    row(QStringLiteral("Cash Surplus"), at(y + 1).CashAccount - at(y).CashAccount);
    row(QStringLiteral("Cash Account"), at(y + 1).CashAccount);

    PrintReportLines(list, C);
    if (ClipBoardData()) AddReportLinesToClipBoard(list, CFA, *ClipBoardData());
    st.ClipBoard = nullptr;
}

}  // namespace kx
