/*
 * Prints the monthly cash flow of one calculation year in twelve columns, and exports payments
 * over the whole calculation period as separated text. GetData chooses between them: from a node
 * it sets up the report, whose rows ReportRowPrint then builds and prints; otherwise it calls
 * ExportPayments. That method gets its lines from PaymentExportLines and delivers them to a string
 * list, the clipboard or a file. Resolution, separators and destination come from the shared
 * ExportConfig, which ExtractInternalHourlyValues changes for a single export and then puts back.
 * While it builds rows, the report also shares its year, kind and clipboard through
 * EcoReportState.
 */
#include "ecoforms/EcoCashFlowMonth.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportSections.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/GridClock.h"
#include "foundation/KXAppContext.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "reports/economy/EnvironmentReports.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

bool InvestOrBudgetModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Without a project or its data the answer is false, and the report then leaves out
    // investments, financing, taxes and the interest and surplus rows.
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

QString CurrentAlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

// Accumulator times Sign into the cumulative cash, then the accumulator is 0.
void MoveInto(std::vector<double>& Cumulative, std::vector<double>& Accumulator, int32_t Sign)
{
    // Cumulative is both source and target, so this is a running sum: cumulative 100, accumulator
    // 30 and Sign -1 leave 70 and 0.
    AddScaledArrayAndClear(Cumulative, Sign, Cumulative, Accumulator);
}

// Adds the step values whose time falls in the half-open period from T0 to T1. A step exactly on a
// boundary counts only in the period that starts there, so adjoining periods neither lose nor
// double it. The times must be ascending for the binary search, and the values must run parallel
// to them. A missing series sums to 0.
double SeriesSum(const TTimeValue* TS, TDateTime T0, TDateTime T1)
{
    if (!TS) return 0;
    const auto& t = TS->Times();
    const auto& v = TS->ValuesArray();
    // A hair below the period start: step times carry rounding of their own.
    constexpr double kTol = 1e-9;
    // Both ends are shifted by the same tolerance; shifting only one would count a boundary step
    // twice or not at all.
    auto from = std::lower_bound(t.begin(), t.end(), T0 - kTol);
    double sum = 0;
    for (auto it = from; it != t.end() && *it < T1 - kTol; ++it) sum += v[size_t(it - t.begin())];
    return sum;
}

// Selects what PaymentExportLines puts in each item column: the group, the header, the currency or
// the amount. stTotal leaves the column empty.
enum TStrType : uint8_t { stTotal, stMainGroup, stHeader, stCurrency, stValue };

}  // namespace

bool TEconomyCashFlowMonthfrm::NeedCalculationUncond()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // True only for an export that does not come from a node, and only while no power time series
    // is present.
    return !ExportConfig().FromNodeFlag && !(units && units->AnyPowerTimeseriesPresent());
}

void TEconomyCashFlowMonthfrm::GetData(bool FromNode, bool DoPrintNow)
{
    // Into the preview rather than the economy's table window.
    TKVBaseReportEcoForm::GetData(false, false);
    if (!FromNode) {
        // With no list to fill, the result goes where ExportConfig points; under ddSL nothing is
        // delivered.
        ExportPayments(nullptr);
        return;
    }
    FNeedEcoSetup = true;
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    // The month names start at the month of CBegin(), so the period is set first.
    EcoReportState().MonthNames = ReportYearMonthNames(MonthOf(CBegin()));
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Cash flow, monthly"), CurrentAlternativeName());
    // Without DoPrintNow the title, orientation and period are prepared but nothing is printed.
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEconomyCashFlowMonthfrm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    // The whole report is produced in this one call, so Valid ends false whatever the base call
    // left in it.
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = CFM;
    st.FirstYear = st.LastYear = 0;
    st.IndexedPriceMarked = false;
    st.Depth = 0;
    st.ClipBoard = ClipBoardData();
    const size_t n = 12;
    // One element per month. values collects the detail amounts of a section, acc its signed
    // total, and cumulative all cash movements except interest. investments and financing are kept
    // apart because the interest is worked out from them.
    std::vector<double> values(n, 0.0), acc(n, 0.0), scratch(n, 0.0), cumulative(n, 0.0), investments(n, 0.0),
        financing(n, 0.0), interest(n, 0.0), surplus(n, 0.0), account(n, 0.0);
    C.SetPen(Qt::black);
    C.RestoreFont(3);

    TExtCondCalc* ext = GetExtCondCalc();
    const QString period = ext ? ext->StartTimeStr(FYearNdx) : QString();
    C.SetXPos(C.SectionLeft() + 5);
    C.SetBold(true);
    C.Print(QStringLiteral("Calculated Period") + QStringLiteral(":   "));
    C.SetBold(false);
    C.Print(period);
    C.NewLine();
    if (TReportClipBoardData* cb = ClipBoardData()) {
        cb->AddCell(QStringLiteral("Calculated Period") + QLatin1Char(':'));
        cb->AddCell(period);
        cb->CommitLine();
        cb->CommitLine();
    }
    C.LineFeed();

    TEcoReportList list;
    AddReportUnitCaption(list);
    SetReportTabs(C, 0);
    AddReportHeaderLine(list);

    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TRepAnnual none;
    const TRepAnnual& rows = eco ? eco->RepAnnual() : none;
    const size_t y = size_t(std::max(FYearNdx, 0));
    // The cash account brought into the year. A negative year index reads year 0, and an index
    // beyond the annual rows, or no calculation at all, opens at 0.
    const double opening = y < rows.size() ? rows[y].CashAccount : 0.0;

    AddRevenueRows(values, FYearNdx, QStringLiteral("Revenues"), list);
    AddValueRow(list, QStringLiteral("Revenues"), false, 1, acc, scratch, values);
    AddOperationExpenditureRows(values, FYearNdx, QStringLiteral("Operating Expenditures"), list);
    AddValueRow(list, QStringLiteral("Operating Expenditures"), false, -1, acc, scratch, values);
    AddValueRow(list, QStringLiteral("Net Cash from Operation"), true, 1, acc, scratch, values);
    // Also empties acc, so the next section starts its total from zero.
    MoveInto(cumulative, acc, 1);

    const bool investOrBudget = InvestOrBudgetModule();
    if (investOrBudget && AnyInvestments()) {
        bool found = false;
        values.assign(n, 0.0);
        AddInvestmentRows(values, list, FYearNdx, found);
        double sum = 0;
        for (double v : values) sum += v;
        // Here the total row depends on a sum other than zero; the sections below go by found
        // instead.
        if (sum != 0) AddValueRow(list, QStringLiteral("Investments"), false, -1, acc, scratch, values);
        values.assign(n, 0.0);
        // Copied before MoveInto clears acc; the interest loop needs the month's investments on
        // their own.
        investments = acc;
        MoveInto(cumulative, acc, 1);

        found = false;
        AddLongTermFinancingCashRows(values, list, FYearNdx, found);
        if (found) AddValueRow(list, QStringLiteral("Cash From Long Term ..."), false, 1, acc, scratch, values);
        values.assign(n, 0.0);
        // Kept for the interest loop for the same reason, and again before the clearing.
        financing = acc;
        MoveInto(cumulative, acc, 1);

        found = false;
        AddDebtServiceRows(values, list, FYearNdx, found);
        if (found) AddValueRow(list, QStringLiteral("Debt service"), false, 1, acc, scratch, values);
        values.assign(n, 0.0);
        // Debt service is accumulated with sign 1 for its row and is turned into an outflow only
        // here. The tax payments below work the same way.
        MoveInto(cumulative, acc, -1);

        found = false;
        AddGrantRows(values, list, FYearNdx, found);
        if (found) AddValueRow(list, QStringLiteral("Grants"), false, 1, acc, scratch, values);
        values.assign(n, 0.0);
        MoveInto(cumulative, acc, 1);
    }
    if (investOrBudget && AnyTaxations()) {
        bool found = false;
        values.assign(n, 0.0);
        AddTaxPaymentRows(values, list, FYearNdx, found);
        if (found) AddValueRow(list, QStringLiteral("Tax payments"), false, 1, acc, scratch, values);
        values.assign(n, 0.0);
        MoveInto(cumulative, acc, -1);
    }

    // The cash account month by month: interest on what stands in it after the month's
    // investments and financing, at the rate of its sign.
    for (size_t i = 0; i < n; ++i) {
        // Each month builds on the one before, so the loop must run in order. With 1000 brought
        // forward, investments of -400 and financing of 200, the interest base is 800.
        const double previous = i == 0 ? opening : account[i - 1];
        const double base = previous + financing[i] + investments[i];
        const double rate = !eco ? 0.0 : base >= 0 ? eco->CashAccountpositive() : eco->CashAccountNegative();
        // The twelfth root of the yearly growth, so that twelve months compound to the yearly
        // rate; a plain division by twelve would give more. At 12.6825 % the factor is about 1.01,
        // and a base of 800 earns about 8. The rate must be above -100, or the logarithm has no
        // finite value.
        const double factor = std::exp(std::log(1 + rate / 100) / 12);
        interest[i] = base * (factor - 1);
        // cumulative already contains the month's investments and financing, so only the interest
        // is added. If it is 50 and the interest 8, the surplus is 58 and an account of 1000
        // becomes 1058.
        surplus[i] = cumulative[i] + interest[i];
        account[i] = previous + surplus[i];
    }
    std::vector<double> zero(n, 0.0);
    if (investOrBudget) {
        // The surplus already includes the interest, so this row gets a throwaway accumulator and
        // a copy of the amounts.
        std::vector<double> ignored(n, 0.0), shown = interest;
        AddValueRow(list, QStringLiteral("Interest on Cash Account"), false, 1, ignored, scratch, shown);
        AddValueRow(list, QStringLiteral("Cash Surplus"), true, 1, surplus, scratch, zero);
    }
    AddValueRow(list, QStringLiteral("Cash Account"), true, 999, account, scratch, zero);

    PrintReportLines(list, C);
    if (ClipBoardData()) AddReportLinesToClipBoard(list, rDummy, *ClipBoardData());
    // The state outlives this call, so it must not keep a pointer to this report's clipboard data.
    st.ClipBoard = nullptr;
}

// Builds three title lines, three column heading lines and then one line per period. A period line
// holds start, end, one amount per economy item and the operation income, so five items give eight
// fields. Without economy data only the headings with no item columns are returned; without a
// calculation period the full headings come back but no periods.
QStringList PaymentExportLines(TResolution Resolution, QChar Separator, QChar Decimal, const TFormatSettings& Format,
                               const QString& ProjectFile, TDateTime NowTime)
{
    TFormatSettings fs = Format;
    fs.DecimalSeparator = Decimal;
    fs.ThousandSeparator = QChar();
    const QString sep(Separator);
    QStringList out;
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    QString first = QFileInfo(ProjectFile).fileName();
    if (KVMainList().Count() > 1) first += sep + CurrentAlternativeName();
    out << first;
    out << QStringLiteral("Export economy") + sep + DateToStr(NowTime, fs) + sep + TimeToStr(NowTime, fs);
    out << QString();
    // The rows' times are the grid's: the project zone's standard time all year.
    const QString clock = QStringLiteral(" (%1)").arg(GridClockName(ext ? ext->TimeZoneInfo() : TTZI()));
    const QString startEnd = QStringLiteral("Start") + clock + sep + QStringLiteral("End") + clock + sep;
    if (!eco) {
        out << startEnd + QStringLiteral("Operation Income");
        out << sep + sep + QStringLiteral("Total Operation Income");
        out << sep + sep;
        return out;
    }
    // The trees are set up before the walk below, which fixes the columns for all lines that
    // follow.
    eco->InitPaymentTree(metRevenues);
    eco->InitPaymentTree(metOperExp);
    eco->GetPaymentList();
    const QString currency = eco->GetCurrency();
    // The economy items of both trees in walking order, each with whether it is a revenue.
    std::vector<std::pair<TEconomyData*, bool>> nodes;
    for (const auto& [tree, revenue] : {std::pair{&eco->RevTree(), true}, std::pair{&eco->OperTree(), false}})
        tree->VisitDescendants([&nodes, revenue](const TEcoPaymentTreeNode& N) {
            // Nodes whose data is not a TEconomyData get no column. The stored pointers are
            // borrowed from the trees, not owned.
            if (auto* d = dynamic_cast<TEconomyData*>(N.Data())) nodes.emplace_back(d, revenue);
        });
    auto* revRoot = dynamic_cast<TEconomyData*>(eco->RevenuesRoot());
    auto* operRoot = dynamic_cast<TEconomyData*>(eco->OperationRoot());

    // Writes one field per item, each followed by a separator, so the caller can append the last
    // column directly. Value is called only for stValue; the heading lines therefore pass an empty
    // function, which would throw if it were called.
    auto part = [&](TStrType Kind, const std::function<double(TEconomyData&)>& Value) {
        QString s;
        for (const auto& [d, revenue] : nodes) {
            switch (Kind) {
            case stMainGroup: s += revenue ? QStringLiteral("Revenues") : QStringLiteral("Operating Expenditures"); break;
            case stHeader:
                if (d == revRoot) s += QStringLiteral("Total Revenues");
                else if (d == operRoot) s += QStringLiteral("Total Operating Expenditures");
                else s += d->NameWithParentName;
                break;
            case stCurrency: s += currency; break;
            case stValue: s += FloatToStr(Value(*d), fs); break;
            case stTotal: break;
            }
            s += sep;
        }
        return s;
    };
    out << startEnd + part(stMainGroup, {}) + QStringLiteral("Operation Income");
    out << sep + sep + part(stHeader, {}) + QStringLiteral("Total Operation Income");
    out << sep + sep + part(stCurrency, {}) + currency;
    if (!ext) return out;

    auto line = [&](TDateTime T0, TDateTime T1, const std::function<double(TEconomyData&)>& Value) {
        // Income comes from the two roots alone, since adding up all columns would count items
        // again beside their totals. Revenues of 500 and expenditures of 200 give 300; a missing
        // root counts as 0.
        const double income = (revRoot ? Value(*revRoot) : 0.0) - (operRoot ? Value(*operRoot) : 0.0);
        out << DateTimeToStr(T0, fs) + sep + DateTimeToStr(T1, fs) + sep + part(stValue, Value) + FloatToStr(income, fs);
    };
    const TDateTime calcStart = ext->CalcStartTime();
    const TDateTime calcEnd = ext->CalcEndTime();
    const int32_t months = ext->MonthsInCalculationNew();
    switch (Resolution) {
    case rYear:
        for (int32_t y = 0; y < ext->YearsInCalculation(); ++y) {
            const TDateTime t0 = ext->YearNdxToTime(y);
            // Uses the yearly amount directly; finer resolutions add up months or steps instead.
            line(t0, IncMonth(t0, 12), [y](TEconomyData& D) { return D.AIncome(y); });
        }
        break;
    case rQuarterYear:
        for (int32_t m = 0; m < months;) {
            const TDateTime t0 = ext->MonthNdxToTime(m);
            // Up to the next calendar quarter start (January, April, July, October).
            const int32_t k = std::min(3 - (MonthOf(t0) - 1) % 3, 12);
            // A calculation starting in February gets k = 2, so its first line covers February and
            // March and the next begins in April with k = 3. The last line is cut at the end of
            // the calculation.
            const TDateTime t1 = std::min(IncMonth(StartOfTheMonth(t0), k), calcEnd);
            line(t0, t1, [m, k](TEconomyData& D) {
                double v = 0;
                // Months beyond the stored ones add nothing.
                for (int32_t j = m; j < m + k && j < D.MIncome().Count(); ++j) v += D.MIncome().GetItem(j);
                return v;
            });
            m += k;
        }
        break;
    case rMonth:
        for (int32_t m = 0; m < months; ++m) {
            const TDateTime t0 = ext->MonthNdxToTime(m);
            line(t0, IncMonth(t0, 1), [m](TEconomyData& D) { return m < D.MIncome().Count() ? D.MIncome().GetItem(m) : 0.0; });
        }
        break;
    case rDay:
    case rHour:
    case rStep:
    case rQuarter: {
        TDateTime first = calcStart;
        double step = 1;  // days
        if (Resolution == rDay) {
            // Times are in days, so the floor gives midnight. The small addition keeps a start
            // that rounding put just below midnight from falling back a whole day.
            first = std::floor(calcStart + 1e-9);
        } else if (Resolution == rHour || Resolution == rQuarter) {
            // Quarter-hour lines also begin on a whole hour, since only the hour is rounded down:
            // a start at 10:20 gives a first line at 10:00.
            first = std::floor(calcStart * 24 + 1e-6) / 24;
            step = Resolution == rHour ? 1.0 / 24 : 1.0 / 96;
        } else {
            TProjectIDCalc* pid = GetProjectIDCalc();
            // The project's own step length, or 60 minutes without project data. The lower limit
            // of one minute below keeps the step positive, without which the loop would never end.
            const int32_t minutes = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
            step = std::max(1, minutes) / 1440.0;
        }
        // Each start counted from the first, so that a year of steps does not drift.
        for (int64_t k = 0;; ++k) {
            const TDateTime t0 = first + double(k) * step;
            // The tolerance prevents an extra, practically empty line when rounding leaves a start
            // just short of the end.
            if (t0 >= calcEnd - 1e-9) break;
            const TDateTime t1 = first + double(k + 1) * step;
            // A line takes all its steps from the series of the year in which it starts.
            const int32_t y = ext->YearNdx(t0);
            line(t0, t1, [y, t0, t1](TEconomyData& D) { return SeriesSum(D.GetAIncomeTS(y), t0, t1); });
        }
        break;
    }
    default: break;  // the month/year tables and "exit" give the heading lines only
    }
    return out;
}

// Returns false only when a file export has no name, finds the file locked or fails to write; each
// case shows a message. SL is filled only under ddSL and is otherwise left untouched.
bool TEconomyCashFlowMonthfrm::ExportPayments(QStringList* SL)
{
    const TExportConfig& cfg = ExportConfig();
    TStatusMsg* status = GetStatusMsg();
    const QString key = QStringLiteral("EconomyExport");
    status->QueueStatus(key, cfg.StatusText(QStringLiteral("Payments"), false), QString());
    // Runs on each way out, including the early returns and exceptions, so the status message does
    // not stay on screen.
    TFinally done([status, key] {
        status->Hide();
        status->FreeStatus(key);
    });
    QStringList lines = PaymentExportLines(cfg.DataResolution, cfg.DataListSeparator, cfg.DecimalChar, FormatSettings(),
                                           KXAppContext().CurrentFile(), Clock());
    switch (cfg.DataDestination) {
    case ddSL:
        if (SL) *SL = std::move(lines);
        return true;
    case ddClipboard:
        SetClipboardText(lines.join(QStringLiteral("\r\n")));
        return true;
    case ddFile: {
        const QString fn = cfg.ExportFileSaveName;
        if (fn.isEmpty()) {
            axsShowMessage(QStringLiteral("No file is chosen for the export"));
            return false;
        }
        // Checked first to give a clear message; the file can still become locked before the
        // write, which the catch below handles.
        if (FileInUseOrProtected(fn)) {
            axsShowMessage(QStringLiteral("The file is either used by another user or it is write protected"));
            return false;
        }
        QByteArray bytes;
        // Each line ends with CR LF, the last one too, whereas the clipboard text has them only
        // between lines. Characters outside Windows-1252 cannot be kept as they are.
        for (const QString& l : lines) bytes += StringToCodePage(TCodePage::cp1252, l) + "\r\n";
        // Written aside and moved into place: a failed export leaves the old file whole.
        try {
            WriteWholeFile(fn, bytes);
        } catch (const EWholeFileError& e) {
            axsShowMessage(QStringLiteral("The file \"%1\" could not be written. %2").arg(fn, e.Reason()));
            return false;
        }
        return true;
    }
    }
    return true;
}

// Fills SL with the payments at resolution ARes in a fixed format, whatever the user has chosen:
// semicolons between fields, decimal commas, and fixed date and time patterns. It works by
// changing the shared settings around an ordinary ExportPayments call.
void TEconomyCashFlowMonthfrm::ExtractInternalHourlyValues(QStringList& SL, TResolution ARes)
{
    TExportConfig& cfg = ExportConfig();
    const QChar decimal = cfg.DecimalChar, separator = cfg.DataListSeparator;
    const TResolution resolution = cfg.DataResolution;
    const TDataDestination destination = cfg.DataDestination;
    const TFormatSettings saved = FormatSettings();
    // Every setting back as it was, the destination too: the user's next export goes
    // where the user chose.
    TFinally restore([&cfg, decimal, separator, resolution, destination, saved] {
        // Set up before the first change, so the settings also come back if the export throws.
        cfg.DecimalChar = decimal;
        cfg.DataListSeparator = separator;
        cfg.DataResolution = resolution;
        cfg.DataDestination = destination;
        SetFormatSettings(saved);
    });
    cfg.DecimalChar = QLatin1Char(',');
    cfg.DataListSeparator = QLatin1Char(';');
    cfg.DataResolution = ARes;
    cfg.DataDestination = ddSL;
    TFormatSettings fs = saved;
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    // ExportPayments reads the global format settings rather than taking them as an argument, so
    // they must be replaced before the call.
    SetFormatSettings(fs);
    SL.clear();
    // The result needs no check, because the ddSL destination set above returns true.
    ExportPayments(&SL);
}

}  // namespace kx
