/*
 * Prints the comparison of the alternatives with alternative 0, the reference: present values,
 * discounted payback periods, accumulated cash flow and internal rates of return, as text and as
 * graphs. GetData prepares the economy data and starts the printout; ReportRowPrint then draws the
 * whole report from top to bottom, one block per helper function. The helpers write text lines to
 * the canvas and, where a clipboard table exists, the matching cells to that table. They work on
 * whichever alternative is current, so loops select an alternative before they calculate, and the
 * selection is put back at the end. Results indexed by alternative leave slot 0 unused, while the
 * accumulated rows start with alternative 1.
 */
#include "compare/ui/InvestKeyFiguresCompare.h"

#include "compare/AlternativeMethods.h"
#include "compare/ui/EcoGraphCompare.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "ecoforms/EcoKeyNumbers.h"
#include "economy/EcoAlternativeCompare.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "formula/ui/KxChartView.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "reports/ui/GenGraph.h"
#include "results/ui/GraphicResultFrm.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCore/QCoreApplication>

#include <algorithm>

namespace kx {

namespace {

// The context string is part of the lookup key, as is the English text itself: changing either one
// loses the translation, and Qt then returns the English text.
QString KeyTr(const char* Text) { return QCoreApplication::translate("InvestKeyFiguresCompare", Text); }

int32_t Alternatives() { return KVMainList().Count(); }

// One line of the present value table: which payments go into it and how the amount is shown.
struct TPresentValueRow {
    const char* Label;
    TPresentValueFlags Flags;
    // Flips the sign for display only; the totals are calculated from their own flags and keep
    // their sign.
    bool Negated;
    bool Bold;
    // The row is skipped when BudgetWithTaxes is false.
    bool TaxOnly;
};

// In print order. A total is not summed from the lines above it but calculated from its own
// combined flags, so a new payment kind must be added to the totals' flags as well. With revenues
// of 1000 and expenditures of -400 the lines read 1000, 400 and, for the operational total, 600.
const TPresentValueRow kPresentValueRows[] = {
    {"Revenues", TPresentValueFlags{pvfRev}, false, false, false},
    {"Operating Expenditures", TPresentValueFlags{pvfOperEx}, true, false, false},
    {"Operational payments in total", TPresentValueFlags{pvfRev, pvfOperEx}, false, true, false},
    {"Investments", TPresentValueFlags{pvfInvest}, true, false, false},
    {"Operational payments and investments in total", TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest}, false, true,
     false},
    {"Financing", TPresentValueFlags{pvfFinDept, pvfFinDisb}, false, false, false},
    {"Tax payments", TPresentValueFlags{pvfTax}, false, false, true},
    {"All payments in total", TPresentValueFlags{pvfAll}, false, true, false},
};

// The graphs below the tables: as wide as the alternatives need, up to 170 mm.
std::unique_ptr<TGraphResultDefine> CompareBarGraph(const QString& Unit, const QStringList& Columns,
                                                    const QString& Series, std::vector<double> Values)
{
    auto d = std::make_unique<TGraphResultDefine>();
    d->FGraphDataSpec->FyAxisUnit = Unit;
    d->FGraphDataSpec->FColNameList = Columns;
    d->FGraphDataSpec->FSeriesNameList << Series;
    d->FGraphDataSpec->FSeriesDataList.push_back(std::move(Values));
    TGraphVisSpec& v = *d->FGraphVisualSpec;
    v.FUseDefault = false;
    v.FShiftYPos = true;
    // Two alternatives give 55, four give 85, nine give 160; from ten on the limit of 170 applies,
    // as 55 + 15 * 8 would be 175.
    v.FWidth = std::min(170, 55 + 15 * (Alternatives() - 2));
    v.FHeight = 50;
    return d;
}

// Takes no alternative as argument: the answer is for the current one, so the caller selects the
// alternative first. Missing project or economy data counts as no taxes.
bool BudgetWithTaxes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return pid && pid->GetData() && pid->BudgetModuleSelected() && eco && eco->TaxCount() > 0;
}

// Prints and copies one report line at a time.
class TKeyFigurePrinter {
public:
    // The canvas is held by reference and the clipboard table by plain pointer, so both must
    // outlive the printer. A null table is allowed: the cell methods then do nothing and only the
    // printed output remains.
    TKeyFigurePrinter(TReportCanvas& C, TReportClipBoardData* Cb) : FC(C), FCb(Cb) {}
    void Cell(const QString& S)
    {
        if (FCb) FCb->AddCell(S);
    }
    void EmptyCells(int N)
    {
        if (FCb) FCb->AddEmptyCells(N);
    }
    void Commit()
    {
        if (FCb) FCb->CommitLine();
    }
    // The printed line ended and the table's line committed.
    void EndLine()
    {
        FC.NewLine();
        Commit();
    }
    void PrintBoldTab(const QString& S)
    {
        // The font is pushed and popped so that bold ends with this text and the font set by the
        // caller comes back.
        FC.PushFont();
        FC.SetBold(true);
        FC.Print(QStringLiteral("\t") + S);
        FC.PopFont();
    }
    TReportCanvas& FC;
    TReportClipBoardData* FCb;
};

// Prints the title, the discount rate, the project period and one line per alternative with its
// calculation method, the reference included.
void PrintHeading(TKeyFigurePrinter& P)
{
    TReportCanvas& C = P.FC;
    const QString heading = KeyTr("Net present values of the alternatives relative to the reference scenario");
    PrintBoldLine(C, heading, 12);
    C.NewLine();
    P.Commit();
    P.Cell(heading);
    P.Commit();
    C.NewLine();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const QString rate = Format(KeyTr("Nominal discount rate: %s"),
                                {FloatToStrF(eco ? eco->CalcRate() : 0.0, ffNumber, 8, 1)});
    C.Print(QStringLiteral("\t") + rate);
    P.Cell(rate);
    P.EndLine();
    TExtCondCalc* ext = GetExtCondCalc();
    // The end time is exclusive, so one day is taken off before the month is formatted: a
    // calculation ending on 1 January 2030 at midnight is shown as ending in December 2029.
    // Without calculation conditions the line shows 0 years and empty dates.
    const QString period = QStringLiteral("\t") +
                           Format(KeyTr("Project period : %s years from %s to %s"),
                                  {QString::number(ext ? std::max(0, ext->YearsInCalculation()) : 0),
                                   ext ? FormatDateTime(QStringLiteral("mmmm yyyy"), ext->CalcStartTime()) : QString(),
                                   ext ? FormatDateTime(QStringLiteral("mmmm yyyy"), ext->CalcEndTime() - 1) : QString()});
    C.Print(period);
    P.Cell(period);
    P.EndLine();
    // The differences compare the methods too where the alternatives are calculated by
    // different ones.
    for (int32_t a = 0; a < Alternatives(); ++a) {
        TKVMain* alt = KVMainList().Items(a);
        const QString method = Format(KeyTr("Calculation method of %s: %s"), {alt->GetName(), AlternativeMethodName(*alt)});
        C.Print(QStringLiteral("\t") + method);
        P.Cell(method);
        P.EndLine();
    }
    P.EndLine();
    P.EndLine();
}

void PrintPresentValueTables(TKVBaseReportEcoForm& Form, TKeyFigurePrinter& P)
{
    TReportCanvas& C = P.FC;
    TCurrentKVMainGuard guard;
    // Starts at 1 because alternative 0 is the reference that the others are measured against.
    for (int32_t i = 1; i < Alternatives(); ++i) {
        TKVMain* alt = KVMainList().Items(i);
        // Must come before the tax check, the period and the cash flow arrays below, which are
        // fetched anew for each alternative.
        SetCurrentKVMain(alt);
        TKVBaseReportForm::CheckNewPage(C, 10);
        const QString heading = Format(KeyTr("Increased net present values of %s relative to reference"), {alt->GetName()});
        P.PrintBoldTab(heading);
        P.Cell(heading);
        P.EndLine();
        const bool taxes = BudgetWithTaxes();
        TExtCondCalc* ext = GetExtCondCalc();
        TCashFlowArrays a;
        if (ext) Form.SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
        // Fills the arrays once per alternative; the rows below only pick different payments from
        // them.
        InitializeMyArraysWithReference(a, -1);
        for (const TPresentValueRow& r : kPresentValueRows) {
            if (r.TaxOnly && !taxes) continue;
            const QString label = KeyTr(r.Label);
            const QString line = QStringLiteral("\t") + label + QStringLiteral("\t:\t");
            if (r.Bold)
                P.PrintBoldTab(label + QStringLiteral("\t:\t"));
            else
                C.Print(line);
            P.EmptyCells(2);
            P.Cell(label);
            P.EmptyCells(1);
            // Costs are shown as positive amounts.
            const double value =
                (r.Negated ? -1 : 1) * CalcPresentValue(a, r.Flags) * EcoReportState().ValueFactor;
            const QString amount = Format(Form.NumFmt, {value});
            if (r.Bold)
                P.PrintBoldTab(amount + QLatin1Char(' ') + ScaledCurrencyText());
            else
                C.Print(QStringLiteral("\t") + amount + QLatin1Char(' ') + ScaledCurrencyText());
            P.Cell(amount);
            const TEconomyDataCalc* eco = GetEconomyDataCalc();
            P.Cell(eco ? eco->GetCurrency() : QString());
            P.EndLine();
        }
        P.EndLine();
    }
}

// Relies on MyPayPacktimeArr, which ReportRowPrint fills beforehand and which is indexed by the
// alternative's own number.
void PrintPayBackBlock(TecoInvestmentKeynumbersCompare& Form, TKeyFigurePrinter& P)
{
    TReportCanvas& C = P.FC;
    C.SetBold(true);
    PrintBoldLine(C, KeyTr("Discounted Payback Period"), 12);
    P.EmptyCells(1);
    P.EndLine();
    C.SetBold(false);
    for (int32_t i = 1; i < Alternatives(); ++i) {
        const QString name = KVMainList().Items(i)->GetName();
        // An alternative without an entry is treated like one that never pays back.
        const double years = size_t(i) < Form.MyPayPacktimeArr.size() ? Form.MyPayPacktimeArr[size_t(i)] : -1;
        if (years > 0) {
            const QString number = FloatToStrF(years, ffFixed, 3, 1);
            C.Print(QStringLiteral("\t") + PayBackLine(name, years));
            P.Cell(name + QStringLiteral(":  ") + number);
            P.Cell(KeyTr("years"));
        } else {
            C.Print(QStringLiteral("\t") + KeyTr("Not found"));
            P.Cell(KeyTr("Not found"));
        }
        P.EndLine();
    }
    C.NewLine();
    C.NewLine();
    P.Commit();
}

// The accumulated present value of all payments, one stairs line per alternative.
void PrintAccumulatedChart(TecoInvestmentKeynumbersCompare& Form, TReportCanvas& C)
{
    TGenGraphForm form;
    TKxChart* chart = form.Chart1;
    QChart* q = chart->chart();
    q->setBackgroundBrush(Qt::white);
    q->setBackgroundRoundness(0);
    q->legend()->setColor(Qt::white);
    q->legend()->setVisible(true);
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    // Row 0 belongs to alternative 1, hence the shift by one here and in the series name. The
    // second condition keeps surplus rows from reaching past the last alternative.
    for (size_t r = 0; r < Form.MyAccNPVAr.size() && int32_t(r) + 1 < Alternatives(); ++r) {
        const std::vector<double>& row = Form.MyAccNPVAr[r];
        TChartSeriesData d;
        for (size_t m = 0; m < row.size(); ++m) {
            // Counted from the start each time rather than month by month, so a start on the 31st
            // that is shortened in February is back on the 31st in March.
            const double x = IncMonth(start, int(m));
            // Stairs: each month's value holds until the next month.
            if (m > 0) d.Add(x, row[m - 1]);
            d.Add(x, row[m]);
        }
        chart->AddSeries(KVMainList().Items(int32_t(r) + 1)->GetName(), std::move(d));
    }
    chart->SetBottomDateTime(true);
    chart->SetBottomLabelFormat(QStringLiteral("yyyy"), 365);
    // The bottom axis spans the points: the chart does not follow its data by itself.
    if (double lo = 0, hi = 0; chart->XRange(lo, hi)) chart->SetBottomRange(lo, hi);
    const double top = C.YPos();
    form.PrintGraph(C, C.SectionLeft(), top, C.SectionLeft() + 150, top + 75, false);
    // The graph is 75 high; the extra 10 keep the next text clear of it.
    C.SetYPos(top + 85);
}

// The key figures' first column: its left end from the section's and its width (mm).
constexpr double kKeyNameLeft = 5, kKeyNameWidth = 45;

// Lists one internal rate of return per alternative, each calculated from that alternative's
// differences to the reference.
void PrintIRRTable(TKeyFigurePrinter& P)
{
    TReportCanvas& C = P.FC;
    P.EndLine();
    const QString caption = KeyTr("Including operational payments and investments");
    P.PrintBoldTab(caption);
    P.EmptyCells(2);
    P.Cell(caption);
    P.EmptyCells(1);
    P.EndLine();
    TKVBaseReportForm::CheckNewPage(C, Alternatives() + 5);
    TCurrentKVMainGuard guard;
    for (int32_t i = 1; i < Alternatives(); ++i) {
        TKVMain* alt = KVMainList().Items(i);
        SetCurrentKVMain(alt);
        TCashFlowArrays a;
        InitializeMyArraysWithReference(a, -1);
        const QString rate = KeyFigureRateText(CalcInternalRateOfReturn(a, false, true));
        // A name wider than its column has the rate after it, not printed over it.
        C.PushFont();
        // Measured in bold because the name is printed in bold, which is wider than the normal
        // font.
        C.SetBold(true);
        const double nameWidth = C.TextWidth(alt->GetName());
        const double after = C.SectionLeft() + kKeyNameLeft + C.TextWidth(alt->GetName() + QStringLiteral(":  "));
        C.PopFont();
        // The 2 keeps a gap before the rate: a name 43 wide still uses the tab column, while one
        // 44 wide gets a colon and its rate at the measured position.
        if (nameWidth + 2 <= kKeyNameWidth) {
            P.PrintBoldTab(alt->GetName());
            C.Print(QStringLiteral("\t") + rate);
        } else {
            P.PrintBoldTab(alt->GetName() + QLatin1Char(':'));
            C.PrintLeft(rate, after);
        }
        P.Cell(alt->GetName());
        P.Cell(rate);
        P.EndLine();
    }
    P.EndLine();
    P.Commit();
}

}  // namespace

// Walks back from the last month for as long as the accumulated value is not negative, so the
// result is the start of the final non-negative stretch and an earlier, temporary recovery does
// not count. For -100, 20, -50, 10, 30 it stops at month 2 and returns 3 / 12 = 0.25. An empty row
// or a negative last month gives -1; a row that is never negative gives 0.
double DiscountedPayBackYears(const std::vector<double>& Row)
{
    double years = -1;
    for (size_t m = Row.size(); m-- > 0;) {
        if (Row[m] < 0) break;
        years = double(m) / 12;
    }
    return years;
}

QString PayBackLine(const QString& Name, double Years)
{
    // Written as a negation so that NaN also ends up here, together with -1 and 0.
    if (!(Years > 0)) return KeyTr("Not found");
    return Name + QStringLiteral(":  ") + FloatToStrF(Years, ffFixed, 3, 1) + QLatin1Char(' ') + KeyTr("years");
}

TecoInvestmentKeynumbersCompare::TecoInvestmentKeynumbersCompare()
{
    SetNeedCalculation(true);
    FIsCompareReport = true;
}

void TecoInvestmentKeynumbersCompare::GetData(bool, bool DoPrintNow)
{
    TKVMain* was = CurrentKVMain();
    // Runs on every way out, exceptions included, and after the printing below. Inside a combined
    // report the main window's view is left alone.
    TFinally restore([this, was] {
        SetCurrentKVMain(was);
        if (!CalledFromCombinedReportForm)
            if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
    });
    // Into the preview, not the economy's table window; every alternative's annual rows.
    TKVBaseReportEcoForm::GetData(false, false);
    EcoReportState().ReportKind = IKC;
    FNeedEcoSetup = false;
    // Selects the alternative that was current on entry again before the report is executed.
    SetCurrentKVMain(was);
    FStartOrientation = poPortrait;
    FReportTitle = KeyTr("Compare key financial figures");
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

// Everything is drawn within this one call, and Valid is left false. The order of the steps
// matters, since the blocks share the canvas position, the tabs and the member arrays.
void TecoInvestmentKeynumbersCompare::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    NumFmt = QStringLiteral("%.0n");
    TEcoReportState& st = EcoReportState();
    st.ReportKind = IKC;
    st.ClipBoard = ClipBoardData();
    // Clears the pointer in the shared report state on leaving, so that later users of the state
    // do not write into this report's table.
    TFinally noTable([] { EcoReportState().ClipBoard = nullptr; });
    SetReportPrinter(&C);
    C.SetPen(Qt::black);
    const int32_t n = Alternatives();
    TCurrentKVMainGuard guard;
    if (n > 0) SetCurrentKVMain(KVMainList().Items(0));

    C.ClearTabs();
    C.SetTab(C.SectionLeft() + kKeyNameLeft, pjLeft, kKeyNameWidth);
    C.SetTab(kTabAfterPrevious, pjRight, 10);
    // The 50 is the name column with its left margin, 5 + 45. In a section 170 wide, three
    // alternatives would get 50 each and are held to 35, while five get 25. The check for more
    // than one alternative avoids a division by zero.
    const double width = n > 1 ? std::min(35.0, (C.SectionWidth() - 50 - 20) / (n - 1)) : 35.0;
    for (int32_t a = 0; a < n; ++a) C.SetTab(kTabAfterPrevious, pjRight, width);

    // The pay-back period from the operational payments and investments; the chart
    // shows all payments.
    MyAccNPVAr = GetPayBackValueAr(false);
    // Presetting -1 makes an alternative for which no row was delivered appear as "Not found".
    MyPayPacktimeArr.assign(size_t(std::max(n, 0)), -1.0);
    for (int32_t i = 1; i < n && size_t(i - 1) < MyAccNPVAr.size(); ++i)
        MyPayPacktimeArr[size_t(i)] = DiscountedPayBackYears(MyAccNPVAr[size_t(i - 1)]);
    MyAccNPVAr = GetPayBackValueAr(true);

    TKeyFigurePrinter p(C, ClipBoardData());
    PrintHeading(p);
    PrintPresentValueTables(*this, p);
    TKVBaseReportForm::CheckNewPage(C, 20);
    const QStringList names = ComparedAlternativeNames();
    {
        // The graph stays owned here and is only lent to the printing call, so it lives until the
        // end of the block.
        auto graph = CompareBarGraph(ScaledCurrencyText(), names, KeyTr("All payments in total"),
                                     GetPresentValueAr(TPresentValueFlags{pvfAll}));
        PrintGraphResult(C, graph.get());
    }
    p.EndLine();
    p.EndLine();
    C.SetBold(false);
    C.NewLine();
    TKVBaseReportForm::CheckNewPage(C, n + 3);
    PrintPayBackBlock(*this, p);
    p.Commit();
    TKVBaseReportForm::CheckNewPage(C, 30);
    PrintBoldLine(C, KeyTr("The relative changes in the company’s cash flow, caused by the alternatives"), 12);
    p.EndLine();
    PrintAccumulatedChart(*this, C);
    p.EndLine();
    TKVBaseReportForm::CheckNewPage(C, 30);
    PrintBoldLine(C, KeyTr("Internal Rate of Return (IRR)"), 12);
    p.EndLine();
    PrintIRRTable(p);
    TKVBaseReportForm::CheckNewPage(C, n + 5);
    {
        std::vector<double> rates = GetIRRValueAr(false);
        QStringList columns;
        // Has to run before the graph is built, because the rates are moved into it there.
        IRRColumns(names, rates, columns);
        auto graph = CompareBarGraph(QStringLiteral("[%]"), columns, KeyTr("Including operational payments and investments"),
                                     std::move(rates));
        PrintGraphResult(C, graph.get());
    }
    p.Commit();
    p.Commit();
}

// --- registration -----------------------------------------------------------------------------

void RegisterInvestKeyFiguresCompare()
{
    // The same class name is the key in all three registries, so it must match the one used when
    // unregistering.
    const QString cls = QStringLiteral("TecoInvestmentKeynumbersCompare");
    RegisterReportFormClass(cls, [] { return std::make_unique<TecoInvestmentKeynumbersCompare>(); });
    ReportVisibilityConditions()[cls] = [] {
        const TSettings* s = Settings();
        // Without settings the module is -1, which hides the report.
        const int32_t module = s ? s->GetSelectedModule() : -1;
        // Besides the module, at least two alternatives are needed: one alone has no reference to
        // be compared with.
        return (module == 2 || module == 5) && KVMainList().Count() > 1;
    };
    ReportChildListProviders()[cls] = [](QStringList& List) {
        List << QStringLiteral("Net Present Value, graphic") << QStringLiteral("Discounted Payback Period, graphic")
             << QStringLiteral("Internal Rate of Return, graphic");
    };
}

// Removes all three entries made on registration; an entry added there needs its counterpart here.
void UnregisterInvestKeyFiguresCompare()
{
    const QString cls = QStringLiteral("TecoInvestmentKeynumbersCompare");
    UnregisterReportFormClass(cls);
    ReportVisibilityConditions().remove(cls);
    ReportChildListProviders().remove(cls);
}

}  // namespace kx
