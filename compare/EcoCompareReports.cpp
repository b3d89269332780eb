/*
 * Builds three comparison reports with one value column per alternative. GetData gathers the
 * economy, sets orientation and title and starts the printing, which gets ReportRowPrint through
 * the row print event. ReportRowPrint fills a TEcoReportList from top to bottom with merged trees
 * and section rows, while vectors with one entry per alternative carry the sums from section to
 * section. The row routines share the global EcoReportState, so StartCompareRows must come before
 * the first row and FinishCompareRows after the last.
 */
#include "compare/EcoCompareReports.h"

#include "compare/AlternativeMethods.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoMergedTree.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <memory>
#include <numeric>

namespace kx {

namespace {

// Looks the text up in the context EcoCompareReports; a text without a translation comes back as
// written.
QString CmpTr(const char* Text) { return QCoreApplication::translate("EcoCompareReports", Text); }

int32_t Alternatives() { return KVMainList().Count(); }

// Gives null when there is no project id object, so callers test the pointer before they ask for a
// module.
TProjectID* ProjectModules()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

std::unique_ptr<TStrFormatItem> RowFormat(bool Bold, int32_t Indent, TTabsType Tabs)
{
    return std::make_unique<TStrFormatItem>(Bold, -1, Indent, btNone, Tabs);
}

double Sum(const std::vector<double>& V) { return std::accumulate(V.begin(), V.end(), 0.0); }

// "Calculated period: " and the report year's months, or the whole planning period to
// the minute in the operation module.
QString CalculatedPeriodLine(int32_t YearNdx)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Stays empty without external conditions; the line then shows its caption alone.
    QString period;
    const TProjectID* p = ProjectModules();
    if (ext && p && p->OperationModuleSelected()) {
        const QString fmt = QStringLiteral("dd-mm-yyyy  hh:mm");
        period = QStringLiteral("  from  ") + FormatDateTime(fmt, ext->CalcStartTime()) + QStringLiteral("  to  ") +
                 FormatDateTime(fmt, ext->CalcEndTime());
    } else if (ext) {
        period = ext->StartTimeStr(YearNdx);
    }
    return QStringLiteral("\t") + CmpTr("Calculated period") + QStringLiteral(": ") + period;
}

// The bold heading of the value columns: the alternatives' names.
// Below it the method each alternative is calculated by: alternatives may differ in it.
void AddAlternativeNamesLine(TEcoReportList& List, TTabsType Tabs, int32_t Indent)
{
    // Tabs separate the cells of a line: nothing stands before the first tab, the caption follows
    // it, and alternative a has the cell after tab a + 2. Here the caption cell is left empty.
    // MergedTreeTotals counts on the same layout.
    QString line = QStringLiteral("\t");
    for (int32_t a = 0; a < Alternatives(); ++a) line += QStringLiteral("\t") + KVMainList().Items(a)->GetName();
    List.AddObject(line, RowFormat(true, Indent, Tabs));
    QString methods = QStringLiteral("\t") + CmpTr("Calculation method");
    // The names go into the columns by position alone, so they must come in the order of the
    // project's alternatives.
    for (const QString& m : AlternativeMethodNames()) methods += QStringLiteral("\t") + m;
    List.AddObject(methods, RowFormat(false, Indent, Tabs));
}

// A caption column of 70 and one right-justified column of 20 per alternative, boxed on
// all sides; the box lines white, so the cells only show as shaded.
void SetAlternativeColumnTabs(TReportCanvas& C, int32_t Shade)
{
    // Old tab stops go first, since the new ones are placed one after the other. Three
    // alternatives take 70 + 3 * 20 = 130 in width, four take 150.
    C.ClearTabs();
    C.SetBoxLineColor(Qt::white);
    C.SetTab(C.SectionLeft(), pjLeft, 70, 2, BOXLINEALL, Shade);
    for (int32_t a = 0; a < Alternatives(); ++a) C.SetTab(kTabAfterPrevious, pjRight, 20, 2, BOXLINEALL, Shade);
}

// The report's rows set up: the report kind, the copy table, the number format.
void StartCompareRows(TKVBaseReportEcoForm& Form, TReportCanvas& C, uint8_t Kind)
{
    // This state is global and outlives the report, so fields that an earlier report may have
    // changed are set again before any row is built.
    TEcoReportState& st = EcoReportState();
    st.ReportKind = Kind;
    st.FirstYear = st.LastYear = 0;
    st.IndexedPriceMarked = false;
    st.Depth = 0;
    // Lent to the row routines until FinishCompareRows sets it back to null.
    st.ClipBoard = Form.ClipBoardData();
    Form.SetReportPrinter(&C);
    // No decimals, with thousands separators: 1234567.8 prints as 1,234,568 where the comma is the
    // separator. Totals that MergedTreeTotals reads back from the text carry this rounding.
    Form.NumFmt = QStringLiteral("%.0n");
    C.SetPen(Qt::black);
}

void FinishCompareRows(TKVBaseReportEcoForm& Form, TEcoReportList& List, TReportCanvas& C)
{
    // The form may have no copy table; the lines are then printed without being copied.
    if (TReportClipBoardData* cb = Form.ClipBoardData()) AddReportLinesToClipBoard(List, rDummy, *cb);
    PrintReportLines(List, C);
    // The table belongs with the form, and the global state must not go on pointing to it once the
    // report is done.
    EcoReportState().ClipBoard = nullptr;
}

// The merged tree of Type printed into List; its totals per alternative in currency units.
std::vector<double> PrintMergedTree(TEcoMergedTree& Tree, TEcoReportList& List, TEcoMergeType Type, int32_t YearNdx,
                                    const QString& NumFmt)
{
    // One tree object serves several types in turn, so the nodes of the type before have to go
    // first.
    Tree.Clear();
    Tree.MergeTrees(Type);
    // Taken before printing, so that only this tree's lines are searched for a total. With 6 lines
    // already in the list its own start at index 6; if it prints none, the count stays 6 and the
    // totals are 0.
    const int32_t first = List.Count();
    Tree.PrintTree(List, Type, YearNdx, NumFmt);
    return MergedTreeTotals(List, first, Alternatives());
}

// A comparison's data and printing: the economy of every alternative gathered, then the
// title, the orientation and the printing of the report; afterwards, also when an error passes, the alternative that
// was current before is current again and (outside a combined report) the main window
// shows its diagram again.
template <class F>
void CompareGetData(TKVBaseReportEcoForm& Form, F&& Print)
{
    TKVMain* was = CurrentKVMain();
    // Set up before the gathering and the printing, because an exception in either must still
    // bring the former alternative back.
    TFinally restore([&Form, was] {
        SetCurrentKVMain(was);
        if (!Form.CalledFromCombinedReportForm)
            if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
    });
    // Into the preview, not the economy's table window.
    Form.TKVBaseReportEcoForm::GetData(false, false);
    // The call above names the base class on purpose: through the virtual function it would reach
    // the form's own GetData, which leads back here without end.
    Print();
}

// Up to three value columns stay upright; the fourth turns the page.
TOrientation CompareOrientation() { return Alternatives() >= 4 ? poLandScape : poPortrait; }

}  // namespace

std::vector<double> MergedTreeTotals(const TEcoReportList& List, int32_t First, int32_t Alternatives)
{
    // A negative count would turn into a huge size, hence the lower limit of 0.
    std::vector<double> totals(size_t(std::max(Alternatives, 0)), 0.0);
    // The tree's total line is the last one it printed, a bold group total; a payment row
    // there means the tree has no group around its payments.
    if (List.Count() <= First) return totals;
    const TEcoReportLine& last = List.Line(List.Count() - 1);
    if (!last.Format || !last.Format->FBold) return totals;
    QString text = last.Text;
    // Separators would keep the number from converting. A line of tab, Total, tab, 12,500, tab,
    // 8,000 splits into an empty cell, "Total", "12500" and "8000", so alternative 0 is found in
    // cell 2 and alternative 1 in cell 3.
    text.remove(FormatSettings().ThousandSeparator);
    const QStringList cells = text.split(QLatin1Char('\t'));
    const double factor = EcoReportState().ValueFactor;
    for (int32_t a = 0; a < Alternatives && 2 + a < cells.size(); ++a) {
        double v = 0;
        // Undoes the scaling of the printed figures: 12500 at a factor of 0.001 becomes 12500000.
        // A factor of 0 gives 0 rather than a division by zero, and a cell that is absent or no
        // number leaves its alternative at 0.
        if (TryStrToFloat(cells[2 + a].trimmed(), v)) totals[size_t(a)] = factor != 0 ? v / factor : 0.0;
    }
    return totals;
}

// --- income statement -------------------------------------------------------------------------

TecoIncomeStatementCompareForm::TecoIncomeStatementCompareForm()
{
    SetNeedCalculation(true);
    FIsCompareReport = true;
}

void TecoIncomeStatementCompareForm::GetData(bool, bool DoPrintNow)
{
    // The same path as in the two other reports: without DoPrintNow the economy is still gathered
    // and title and orientation are set, but nothing is printed.
    CompareGetData(*this, [this, DoPrintNow] {
        FStartOrientation = CompareOrientation();
        FReportTitle = CmpTr("Compare income statement");
        if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
    });
}

void TecoIncomeStatementCompareForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    // The whole report is laid out in this one call, so Valid goes back as false whatever the base
    // class left in it.
    Valid = false;
    StartCompareRows(*this, C, ISC);
    FNeedEcoSetup = true;
    const size_t n = size_t(Alternatives());
    // running holds the sum being built, values the figures of one section, and result the outcome
    // of the year. Entry a of each belongs to alternative a.
    std::vector<double> running(n, 0.0), section(n, 0.0), values(n, 0.0), result(n, 0.0), zero(n, 0.0);
    TEcoMergedTree tree;
    TEcoReportList list;
    list.AddObject(CalculatedPeriodLine(FYearNdx), RowFormat(true, 0, ttRepDef));
    list.AddObject(QStringLiteral("\t") + ReportUnitCaption(), RowFormat(false, 0, ttRepDef));
    list.Add(QStringLiteral(" "));
    SetReportTabs(C, 0);
    AddAlternativeNamesLine(list, ttRepDef, 0);

    std::vector<double> totals = PrintMergedTree(tree, list, metRevenues, FYearNdx, NumFmt);
    // Revenues count with 1 and operating expenses with -1: 100 of revenues and 60 of expenses
    // leave an operation income of 40, before depreciation.
    AddScaledArrayAndClear(running, 1, running, totals);
    list.Add(QString());
    totals = PrintMergedTree(tree, list, metOperExp, FYearNdx, NumFmt);
    AddScaledArrayAndClear(running, -1, running, totals);
    list.Add(QString());
    list.Add(QStringLiteral("\t"));

    AddDepreciationRows(values, list, FYearNdx);
    // Whatever length the row routine left, values has one entry per alternative again, with 0 in
    // entries that are added.
    values.resize(n, 0.0);
    if (Sum(values) != 0) AddValueRow(list, CmpTr("Depreciations"), false, -1, running, section, values);
    AddValueRow(list, CmpTr("Operation Income"), true, 1, running, section, zero);
    // From here on running is used for one section at a time. The transfer into result has to
    // leave it empty, or the operation income would be counted again with the next section.
    AddScaledArrayAndClear(result, 1, result, running);

    // A section that sums to 0 over the alternatives shows no total row; its values still
    // count in the result.
    auto sectionTotal = [&](const QString& Caption) {
        values.resize(n, 0.0);
        if (Sum(values) != 0)
            AddValueRow(list, Caption, false, 1, running, section, values);
        else
            AddScaledArrayAndClear(running, 1, running, values);
    };
    bool found = false;
    AddFinancialExpenditureRows(values, list, FYearNdx, found);
    sectionTotal(CmpTr("Financial Expenditures"));
    // Expenditures are summed as positive amounts and therefore taken off here: a result of 40
    // with 15 of expenditures becomes 25.
    AddScaledArrayAndClear(result, -1, result, running);

    found = false;
    AddGrantRows(values, list, FYearNdx, found);
    values.resize(n, 0.0);
    // The flag from the row routine decides here and not the sum, so grant rows that add up to 0
    // still get their total row.
    if (found) AddValueRow(list, CmpTr("Deferred income"), false, 1, running, section, values);
    AddScaledArrayAndClear(result, 1, result, running);

    // Any alternative's taxation shows the tax rows, so that every column's result is its
    // own after tax, whichever alternative is current.
    if (!AnyTaxations()) {
        AddValueRow(list, CmpTr("Result Of The Year"), true, 1, result, section, zero);
    } else {
        // With taxation the result shows twice: 25 before tax, then, after 5 of tax payments are
        // taken off, 20 as the result of the year.
        AddValueRow(list, CmpTr("Result Of The Year (before tax)"), true, 1, result, section, zero);
        found = false;
        AddTaxPaymentRows(values, list, FYearNdx, found);
        values.resize(n, 0.0);
        if (found) AddValueRow(list, CmpTr("Tax payments"), false, 1, running, section, values);
        AddScaledArrayAndClear(result, -1, result, running);
        AddValueRow(list, CmpTr("Result Of The Year"), true, 1, result, section, zero);
    }
    FinishCompareRows(*this, list, C);
}

// --- cash flow --------------------------------------------------------------------------------

TCashFlowCompareForm::TCashFlowCompareForm()
{
    SetNeedCalculation(true);
    FIsCompareReport = true;
}

void TCashFlowCompareForm::GetData(bool, bool DoPrintNow)
{
    CompareGetData(*this, [this, DoPrintNow] {
        FStartOrientation = CompareOrientation();
        FReportTitle = CmpTr("Compare cash flow");
        if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
    });
}

void TCashFlowCompareForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    StartCompareRows(*this, C, CFC);
    FNeedEcoSetup = true;
    const size_t n = size_t(Alternatives());
    std::vector<double> running(n, 0.0), section(n, 0.0), values(n, 0.0), zero(n, 0.0);
    TEcoMergedTree tree;
    TEcoReportList list;
    list.AddObject(CalculatedPeriodLine(FYearNdx), RowFormat(true, 2, ttNoformat));
    list.AddObject(QStringLiteral("\t") + ReportUnitCaption(), RowFormat(false, 2, ttNoformat));
    list.Add(QString());
    SetAlternativeColumnTabs(C, 20);
    AddAlternativeNamesLine(list, ttRepDef, 2);

    values = PrintMergedTree(tree, list, metRevenues, FYearNdx, NumFmt);
    list.Add(QString());
    AddScaledArrayAndClear(running, 1, running, values);
    values = PrintMergedTree(tree, list, metOperExp, FYearNdx, NumFmt);
    list.Add(QString());
    // The expenses are still in values and come off the revenues in running with this row's -1:
    // 100 and 60 give 40.
    AddValueRow(list, CmpTr("Net Cash from Operation"), true, -1, running, section, values);

    const TProjectID* p = ProjectModules();
    // Financing, taxes and the cash account show under this condition; otherwise the report ends
    // with the net cash from operation.
    if (p && (p->InvestModuleSelected() || p->BudgetModuleSelected()) && AnyInvestments()) {
        list.Add(QString());
        bool rows = false;
        AddInvestmentRows(values, list, FYearNdx, rows);
        values.resize(n, 0.0);
        if (Sum(values) != 0)
            AddValueRow(list, CmpTr("Investments"), false, -1, running, section, values);
        else
            values.assign(n, 0.0);
        struct TSection {
            void (*Rows)(std::vector<double>&, TEcoReportList&, int32_t, bool&);
            const char* Caption;
        };
        // The order of this table is the order on the page. Captions stay untranslated in it and
        // pass through CmpTr when their row is added.
        for (const TSection& s : {TSection{AddLongTermFinancingCashRows, "Cash From Long Term ..."},
                                  TSection{AddDebtServiceRows, "Debt service"}, TSection{AddGrantRows, "Grants"}}) {
            // Reset for each section, since a flag left over from the one before would give an
            // empty section a total row.
            rows = false;
            s.Rows(values, list, FYearNdx, rows);
            values.resize(n, 0.0);
            if (rows) AddValueRow(list, CmpTr(s.Caption), false, 1, running, section, values);
            // Cleared whether or not a row was added, so that the next section does not start with
            // these figures.
            values.assign(n, 0.0);
        }
        if (AnyTaxations()) {
            rows = false;
            // The taxes paid in the report year are those of the year before.
            AddTaxPaymentRows(values, list, FYearNdx - 1, rows);
            values.resize(n, 0.0);
            if (rows) AddValueRow(list, CmpTr("Tax payments"), false, 1, running, section, values);
            values.assign(n, 0.0);
        }
        // The cash account from each alternative's annual rows: row y + 1 is the end of
        // report year y.
        std::vector<double> interest(n, 0.0), surplus(n, 0.0), account(n, 0.0);
        {
            // The loop changes the current alternative. The guard ends with this block, before the
            // rows below are added.
            TCurrentKVMainGuard guard;
            // A negative year index counts as year 0; converted directly it would become a huge
            // row number.
            const size_t y = size_t(std::max(FYearNdx, 0));
            for (size_t a = 0; a < n; ++a) {
                SetCurrentKVMain(KVMainList().Items(int32_t(a)));
                const TEconomyDataCalc* eco = GetEconomyDataCalc();
                // Stands in for an alternative without economy data. It must live as long as the
                // reference rows, and at() then answers with default records, as it does past the
                // last row.
                const TRepAnnual none;
                const TRepAnnual& rows = eco ? eco->RepAnnual() : none;
                auto at = [&rows](size_t k) { return k < rows.size() ? rows[k] : TRepAnnualRec{}; };
                interest[a] = at(y + 1).CashAInterest;
                // The change over the year: for year 0 it is row 1 less row 0, so accounts of 1300
                // and 1000 give a surplus of 300.
                surplus[a] = at(y + 1).CashAccount - at(y).CashAccount;
                account[a] = at(y + 1).CashAccount;
            }
        }
        section = interest;
        // The interest goes in through section, and a copy takes the place of running, which thus
        // keeps its sum.
        std::vector<double> untouched = running;
        AddValueRow(list, CmpTr("Interest on Cash Account"), false, 1, untouched, section, zero);
        // Surplus and account take the place of running here: both come from the annual rows and
        // not from the sections printed above.
        AddValueRow(list, CmpTr("Cash Surplus"), true, 1, surplus, section, zero);
        AddValueRow(list, CmpTr("Cash Account"), true, 1, account, section, zero);
    }
    FinishCompareRows(*this, list, C);
}

// --- environment ------------------------------------------------------------------------------

TEnvironmentCompareForm::TEnvironmentCompareForm()
{
    SetNeedCalculation(true);
    FIsCompareReport = true;
}

void TEnvironmentCompareForm::GetData(bool, bool DoPrintNow)
{
    CompareGetData(*this, [this, DoPrintNow] {
        FStartOrientation = CompareOrientation();
        FReportTitle = CmpTr("Compare environment");
        if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
    });
}

void TEnvironmentCompareForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    StartCompareRows(*this, C, ENC);
    FNeedEcoSetup = true;
    TEcoMergedTree tree;
    TEcoReportList list;
    list.AddObject(CalculatedPeriodLine(FYearNdx), RowFormat(true, 0, ttNoformat));
    list.Add(QStringLiteral(" "));
    SetAlternativeColumnTabs(C, 30);
    AddAlternativeNamesLine(list, ttRepDef, 0);
    // Emissions in their own units: the value factor does not apply.
    tree.MergeTrees(metEnvironment);
    // Printed directly and not through PrintMergedTree, because no total is carried on from the
    // emissions.
    tree.PrintTree(list, metEnvironment, FYearNdx, NumFmt);
    list.Add(QString());
    list.AddObject(QStringLiteral("\t") + CmpTr("CO2 [kg/MWh] and PEF [-] factors"), RowFormat(true, 0, ttRepDef));
    // The factors need a tree of their own; without clearing, the emission nodes would still be in
    // it.
    tree.Clear();
    tree.MergeTrees(metEnvironmentMethod);
    tree.PrintTreeEnvirMethod(list, FYearNdx, NumFmt);
    list.Add(QString());
    FinishCompareRows(*this, list, C);
}

// --- registration -----------------------------------------------------------------------------

namespace {
// Must hold the names used in RegisterEcoCompareReports, as finalizing knows the forms by this
// list alone.
const char* const kCompareEcoClasses[] = {"TecoIncomeStatementCompareForm", "TCashFlowCompareForm",
                                          "TEnvironmentCompareForm"};

bool SeveralAlternatives() { return KVMainList().Count() > 1; }
}  // namespace

void RegisterEcoCompareReports()
{
    RegisterReportFormClass(QStringLiteral("TecoIncomeStatementCompareForm"),
                            [] { return std::make_unique<TecoIncomeStatementCompareForm>(); });
    RegisterReportFormClass(QStringLiteral("TCashFlowCompareForm"), [] { return std::make_unique<TCashFlowCompareForm>(); });
    RegisterReportFormClass(QStringLiteral("TEnvironmentCompareForm"),
                            [] { return std::make_unique<TEnvironmentCompareForm>(); });
    // Stored as a function and evaluated when asked, so the condition follows the project that is
    // open at that moment.
    ReportVisibilityConditions()[QStringLiteral("TecoIncomeStatementCompareForm")] = [] {
        const TProjectID* p = ProjectModules();
        return p && p->BudgetModuleSelected() && SeveralAlternatives();
    };
    ReportVisibilityConditions()[QStringLiteral("TCashFlowCompareForm")] = SeveralAlternatives;
    ReportVisibilityConditions()[QStringLiteral("TEnvironmentCompareForm")] = SeveralAlternatives;
}

void FinalizeEcoCompareReports()
{
    // Both entries of a name go: a condition left behind would still refer to a form that can no
    // longer be created.
    for (const char* c : kCompareEcoClasses) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
}

}  // namespace kx
