/*
 * Prints one alternative's key financial figures: rates of return, present values per payment
 * group and the user's yearly ratios. GetData prepares the calculation, title and page orientation
 * and, on request, starts the print; ReportRowPrint then writes the whole report in one pass. Text
 * goes to the page and, when there is one, to the copy-as-data table alongside it. During the pass
 * the shared economy report state points to that table, and the pointer is cleared at the end.
 */
#include "ecoforms/EcoKeyNumbers.h"

#include "document/KVBaseDataTypes.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "formula/KXArtExpression.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <cmath>

namespace kx {

namespace {

// Compared for exact equality in KeyFigureRatioText, so it must be passed on unscaled; a ratio
// that really had this value would also show as "NA".
constexpr double kRatioNotAvailable = 987654321;

QString KeyAlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

// False without a project, so the present value and rate of return blocks then follow the report
// set-up alone.
bool DesignOrOperationModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    const TProjectID* p = pid ? pid->GetData() : nullptr;
    return p && (p->DesignModuleSelected() || p->OperationModuleSelected());
}

bool BudgetModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->BudgetModuleSelected();
}

}  // namespace

// The two markers are tested before the number range, so they are not formatted as rates. A rate
// of 12.34 gives two decimals, a percent sign and four blanks; NaN, infinities and values of -1000
// or lower give "Not found".
QString KeyFigureRateText(double Rate)
{
    if (Rate == kIRRAbove100) return QStringLiteral("> 100 %");
    if (Rate == kIRRBelowMinus100) return QStringLiteral("< -100 %");
    if (std::isfinite(Rate) && Rate > -1000) return Format(QStringLiteral("%.2n"), {Rate}) + QStringLiteral("%    ");
    return QStringLiteral("Not found");
}

// Non-finite values, such as a floating-point division by zero leaves, show like the marker.
// Examples: 0.256 as a percentage gives 25.6, the plain number 250.4 gives 250, and exactly 100
// still gets its one decimal because the limit itself is not above 100.
QString KeyFigureRatioText(double Value, bool Percentage)
{
    if (Value == kRatioNotAvailable || !std::isfinite(Value)) return QStringLiteral("NA");
    if (Percentage) return Format(QStringLiteral("%.1n"), {Value * 100});
    return Format(std::fabs(Value) > 100 ? QStringLiteral("%.0n") : QStringLiteral("%.1n"), {Value});
}

// The base is called with printing off, whatever DoPrintNow says, because the title and the
// orientation are not set until further down; the print starts as the last step.
void TecoInvestmentKeynumbers::GetData(bool, bool DoPrintNow)
{
    // Into the preview rather than the economy's table window.
    TKVBaseReportEcoForm::GetData(false, false);
    EcoReportState().ReportKind = IKN;
    FNeedEcoSetup = true;
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    // ReportRowPrint does not calculate these arrays itself, so this has to come before the print.
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CalcKeyValueArrays();
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Key financial figures"), KeyAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

// Valid is set to false at once and the whole report is written in this single call, page breaks
// included.
void TecoInvestmentKeynumbers::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    NumFmt = QStringLiteral("%.0n");
    TEcoReportState& st = EcoReportState();
    st.ReportKind = IKN;
    st.ClipBoard = ClipBoardData();
    TReportClipBoardData* cb = ClipBoardData();
    // Adds one table line from the given cells; empty strings keep the columns in place and an
    // empty list gives a blank line. Does nothing when there is no table, so callers need no test.
    auto row = [cb](std::initializer_list<QString> Cells) {
        if (!cb) return;
        for (const QString& c : Cells) cb->AddCell(c);
        cb->CommitLine();
    };
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TReportSetupConfig& setup = ReportSetupConfig();
    // Return figures are left out for these modules. The flags are cleared through a reference to
    // the set-up, not in a local copy, and they steer the blocks below.
    if (DesignOrOperationModule()) setup.ShowNPVFlag = setup.ShowIRRFlag = setup.ShowNPV_IRRWarningFlag = false;
    C.SetPen(Qt::black);
    C.RestoreFont(3);

    // Collected once and used by both the rates of return and the present values, so the two
    // blocks rest on the same payments. Without an economy calculation the arrays keep their
    // initial state.
    TCashFlowArrays a;
    if (eco) {
        a.Revenues = eco->MRevenuesPayments();
        a.OperationExpenditures = eco->MOperExpPayments();
        a.Investments = eco->MInvestments();
        a.Taxes = eco->MTaxations();
        a.DebtService = eco->MFinDeptServices();
        a.Disbursements = eco->MFinDisbursements();
    }
    // One set of tabs serves both blocks: caption, a second caption column, the colon and the
    // right-aligned figure. The texts below count their tab characters by it.
    if (setup.ShowNPVFlag || setup.ShowIRRFlag) {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, 5);
        C.SetTab(kTabAfterPrevious, pjLeft, 130);
        C.SetTab(kTabAfterPrevious, pjRight, 5);
        C.SetTab(kTabAfterPrevious, pjRight, 30);
        // Sits inside the outer test, so the warning is printed only together with at least one of
        // the two blocks.
        if (setup.ShowNPV_IRRWarningFlag) {
            QStringList warning = {
                QStringLiteral("WARNING: The IRR and NPV shown in this report relates only to this alternative"),
                QStringLiteral("and are different from those shown in the reports of Compare key financial figures."),
                QStringLiteral("The NPV shown in this report is only calculated from the payments in this alternative.")};
            // The sentence about the reference makes sense only for another alternative, so it is
            // left out for the reference itself and when no alternative is current.
            TKVMain* alt = CurrentKVMain();
            if (alt && !alt->IsReference())
                warning << QStringLiteral("It is thus equal to the sum of the NPV of the reference and the relative NPV")
                        << QStringLiteral("for this alternative shown in the Compare key financial figures.");
            warning << QStringLiteral("The IRR shown in this report does only make sense if all payment in the project are")
                    << QStringLiteral("caused by the investments in the project \"a so-called green field project.\"")
                    << QStringLiteral("If it is not a green field project you shall instead in the COMPARE-module make both a reference")
                    << QStringLiteral("and an alternative model of the energy system, to get a correct IRR for this alternative.");
            for (const QString& l : warning) {
                C.Print(QStringLiteral("\t") + l);
                C.NewLine();
                row({QString(), l});
            }
            C.NewLine();
        }
        PrintBoldLine(C, QStringLiteral("Key investment figures"), 13);
        C.NewLine();
        if (cb) cb->CommitLine();
        if (setup.ShowIRRFlag) {
            // The second argument separates the two rates: true takes in all payments, false only
            // operational payments and investments. The results are kept in the form's fields,
            // where they can be read after the run.
            Internalrate = CalcInternalRateOfReturn(a, true, true);
            InternalrateOper = CalcInternalRateOfReturn(a, false, true);
            const std::pair<const char*, double> lines[] = {
                {"Internal Rate of Return (IRR) of the green field project, including all Payments", Internalrate},
                {"Internal Rate of Return (IRR) of the green field project, including operational payments and investments",
                 InternalrateOper}};
            for (const auto& [caption, rate] : lines) {
                const QString text = KeyFigureRateText(rate);
                C.Print(QStringLiteral("\t") + QString::fromLatin1(caption) + QStringLiteral("\t\t:\t") + text.trimmed());
                C.NewLine();
                // The page gets the trimmed text, the table the padded one. KeyFigureRateText pads
                // only numbers, so the two marker texts get their four blanks here.
                row({QString(), QString::fromLatin1(caption), QString(), QString(),
                     rate == kIRRAbove100 ? QStringLiteral("> 100 %    ")
                     : rate == kIRRBelowMinus100 ? QStringLiteral("< -100 %    ")
                                                 : text});
            }
            C.NewLine();
            row({});
        }
        if (setup.ShowNPVFlag) {
            C.PushFont();
            C.SetBold(true);
            C.Print(QStringLiteral("\tNet Present Value of\t\t\t") + ScaledCurrencyText());
            C.PopFont();
            C.NewLine();
            row({QString(), QStringLiteral("Net Present Value of"), QString(), QString(), eco ? eco->GetCurrency() : QString()});
            // Flags selects the payment groups of a line and Sign applies to that printed line
            // alone. A total is calculated from its own combined flags, not by adding the lines
            // above it, so changing a Sign does not change a total.
            struct TLine {
                const char* Caption;
                TPresentValueFlags Flags;
                double Sign;
                bool Bold;
            };
            std::vector<TLine> lines = {
                {"Revenues", TPresentValueFlags{pvfRev}, 1, false},
                {"Operating Expenditures", TPresentValueFlags{pvfOperEx}, -1, false},
                {"Operational payments in total", TPresentValueFlags{pvfRev, pvfOperEx}, 1, true},
                {"Investments", TPresentValueFlags{pvfInvest}, -1, false},
                {"Operational payments and investments in total", TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest}, 1, true},
                {"Financing", TPresentValueFlags{pvfFinDept, pvfFinDisb}, 1, false}};
            // Inserted before the grand total to keep that line last. The total asks for pvfAll
            // whether or not the tax line is shown.
            if (BudgetModule() && eco && eco->TaxCount() > 0) lines.push_back({"Tax payments", TPresentValueFlags{pvfTax}, 1, false});
            lines.push_back({"All payments in total", TPresentValueFlags{pvfAll}, 1, true});
            for (const TLine& l : lines) {
                // Example: a present value of -300000 with Sign -1 and a ValueFactor of 0.001
                // prints as 300.
                const double v = l.Sign * CalcPresentValue(a, l.Flags) * st.ValueFactor;
                const QString text = Format(NumFmt, {v});
                C.PushFont();
                C.SetBold(l.Bold);
                C.Print(QStringLiteral("\t") + QString::fromLatin1(l.Caption) + QStringLiteral("\t\t:\t") + text);
                C.PopFont();
                C.NewLine();
                row({QString(), QString(), QString::fromLatin1(l.Caption), QString(), text});
            }
            C.NewLine();
            const QString rate = QStringLiteral("        (at a nominal rate of") + QStringLiteral(":   ") +
                                 Format(QStringLiteral("%.1n"), {eco ? eco->CalcRate() : 0.0}) + QStringLiteral("% p.a.)");
            C.Print(QStringLiteral("\t") + rate);
            C.NewLine();
            row({QString(), QString(), rate});
            C.NewLine();
            C.NewLine();
            row({});
        }
    }

    TecoExtCondBaseData* base = eco ? eco->GetEconomyBase() : nullptr;
    // Does not depend on the set-up flags, so the ratios also appear where the blocks above are
    // switched off. A base exists only when eco does, which is why eco is used below without
    // another test.
    if (base && base->Ratiochecked()) {
        TExtCondCalc* ext = GetExtCondCalc();
        const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
        st.FirstYear = uint16_t(YearOf(start));
        st.LastYear = uint16_t(YearOf(end));
        st.StartMonth = uint16_t(MonthOf(start));
        const int32_t span = int32_t(st.LastYear) - int32_t(st.FirstYear);
        // More than 12 years between start and end switch to font slot 2, otherwise slot 3 is
        // used.
        C.RestoreFont(span > 12 ? 2 : 3);
        // The body font: at 12 points the year columns would not hold amounts in millions.
        SetReportTabs(C, 0);
        const TRatioTypeColl& ratios = base->Ratios();
        if (ratios.Count() > 0) {
            PrintBoldLine(C, QStringLiteral("Annual Key Figures"), 13);
            C.NewLine();
            if (cb) cb->CommitLine();
            // The year columns' heading (the table gets it too), above the values.
            const QStringList years = ReportHeaderTitles();
            C.PushFont();
            C.SetBold(true);
            // Four tabs pass the name and unit columns, matching the two leading tabs, name, tab
            // and unit of the value lines; the table skips the same two columns with empty cells.
            C.Print(QStringLiteral("\t\t\t\t") + years.join(QLatin1Char('\t')));
            C.PopFont();
            C.NewLine();
            if (cb) {
                cb->AddEmptyCells(2);
                for (const QString& y : years) cb->AddCell(y);
                cb->CommitLine();
            }
        }
        // One expression object serves every ratio and year: the payment variables are loaded once
        // and SetYndx then moves it from year to year.
        TKXArtExpression x;
        eco->CreateVariableListPayment(x);
        x.SetecoCalcType(ectKeyFigures);
        const QString decimal(FormatSettings().DecimalSeparator);
        // Last year index, counting from 0. A calculation from 1 January 2020 to 1 January 2023
        // has span 3 and indexes 0 to 2; one that starts and ends in the same calendar year has
        // span 0 and still gets index 0.
        const int32_t lastYear = std::max(0, span - 1);
        for (int32_t i = 0; i < ratios.Count(); ++i) {
            const TRatioType& r = ratios[i];
            // Tested before each ratio, so that a heading or value line does not start on the last
            // two lines of a page.
            if (C.LinesLeft() < 3) NewReportPageIfNeeded(C, 0);
            C.NewLine();
            QString line;
            // A heading has no formula to evaluate: it takes a line of its own on the page and in
            // the table, and the year loop is skipped.
            if (r.ShownAs() == TShowtype::Header) {
                C.NewLine();
                C.PushFont();
                C.SetBold(true);
                C.Print(QStringLiteral("\t\t") + r.Name());
                C.PopFont();
                if (cb) {
                    cb->AddCell(r.Name());
                    cb->CommitLine();
                }
                continue;
            }
            const bool pct = r.ShownAs() == TShowtype::Percentage;
            const QString unit = pct ? QStringLiteral("[%]") : QLatin1Char('[') + r.FormulaUnit() + QLatin1Char(']');
            line = QStringLiteral("\t\t") + r.Name() + QLatin1Char('\t') + unit;
            if (cb) {
                cb->AddCell(r.Name());
                cb->AddCell(unit);
            }
            // The stored formula carries a tab where the decimal mark belongs. With a comma as
            // decimal separator, 0, tab, 5 becomes 0,5 before it is evaluated. The replacement
            // works on a copy, so the ratio keeps its own text.
            const QString formula = QString(r.Formula()).replace(QLatin1Char('\t'), decimal);
            // Each year has its own try block, so a failure costs one cell and the remaining years
            // keep their columns.
            for (int32_t y = 0; y <= lastYear; ++y) {
                double v = kRatioNotAvailable;
                try {
                    x.SetYndx(y);
                    v = x.ComputeStrN(ext ? ext->YearNdxToTime(y) : 0.0, formula);
                } catch (const std::exception&) {
                    // A formula that cannot be evaluated for the year shows as not available.
                    v = kRatioNotAvailable;
                }
                const QString text = KeyFigureRatioText(v, pct);
                line += QLatin1Char('\t') + text;
                if (cb) cb->AddCell(text);
            }
            C.Print(line);
            if (cb) cb->CommitLine();
        }
        C.NewLine();
    }
    // The report state is shared and outlives this pass, so it must not keep pointing to this
    // form's table.
    st.ClipBoard = nullptr;
}

}  // namespace kx
