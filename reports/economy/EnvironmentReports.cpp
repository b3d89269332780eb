/*
 * Builds three emission reports on one pattern: GetData prepares the span, title and orientation
 * and may start printing, and ReportRowPrint writes the whole report into one line list. The two
 * steps share the global EcoReportState, which other reports also use, so each ReportRowPrint sets
 * its report kind, clipboard and year range again before it adds rows. AddEnvironmentFactorRows
 * supplies the emission rows for all three, and EnvFinish prints and copies the list and then
 * releases the shared clipboard pointer.
 */
#include "reports/economy/EnvironmentReports.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoPaymentSections.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportRows.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyServices.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "reports/economy/CashFlowReports.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

uint16_t EnvYear(TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return y;
}

uint16_t EnvMonth(TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return m;
}

// The qualified call reaches the base GetData directly; a virtual call would come back to the
// report's own GetData and recurse without end. The calculation's span is set after it, and
// without a calculation object the form keeps the span it has. Call this before reading CBegin or
// CEnd.
void EnvSetUp(TKVBaseReportEcoForm& Form)
{
    Form.TKVBaseReportEcoForm::GetData(false, false);
    if (TExtCondCalc* ext = GetExtCondCalc()) Form.SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
}

// The environment methods once more, after the report's own set-up.
void EnvMethods()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (eco && EconomyServices().CalculateEnvirMethods) EconomyServices().CalculateEnvirMethods(*eco);
}

QString EnvAlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

std::unique_ptr<TStrFormatItem> EnvFmt(int32_t Font)
{
    return std::make_unique<TStrFormatItem>(true, Font, 0, btNone, ttNoformat);
}

// Must come last in a print run: the shared state holds a pointer to this form's clipboard data,
// and clearing it here keeps later reports from writing through it. CopyKind only affects the
// clipboard copy, not the printed lines.
void EnvFinish(TEcoReportList& List, TReportCanvas& C, TKVBaseReportEcoForm& Form, uint8_t CopyKind)
{
    PrintReportLines(List, C);
    if (Form.ClipBoardData()) AddReportLinesToClipBoard(List, CopyKind, *Form.ClipBoardData());
    EcoReportState().ClipBoard = nullptr;
}

}  // namespace

// StartMonth must be at least 1, since 0 would give a negative index for the first name. The index
// is zero-based: with StartMonth 11, i = 1 gives 10 (November) and i = 3 gives 12 % 12 = 0
// (January).
std::array<QString, 12> ReportYearMonthNames(int32_t StartMonth)
{
    std::array<QString, 12> names;
    for (int32_t i = 1; i <= 12; ++i) names[size_t(i - 1)] = FormatSettings().ShortMonthNames[size_t((StartMonth + i - 2) % 12)];
    return names;
}

void TEnvironmentsummaryReport::GetData(bool, bool DoPrintNow)
{
    EnvSetUp(*this);
    TEcoReportState& st = EcoReportState();
    TExtCondCalc* ext = GetExtCondCalc();
    st.FirstYear = EnvYear(ext ? ext->CalcStartTime() : CBegin());
    st.LastYear = EnvYear(ext ? ext->CalcEndTime() : CEnd());
    // Both end years count, so 2020 to 2030 gives 11 columns and stays portrait, while 2020 to
    // 2031 gives 12 and turns to landscape.
    NoofYears = int32_t(st.LastYear) - int32_t(st.FirstYear) + 1;
    EnvMethods();
    st.PrintDesign = 0;
    st.ValueFactor = 1.0;
    FStartOrientation = NoofYears > 11 ? poLandScape : poPortrait;
    FReportTitle = ReportHeader(QStringLiteral("Environment, summary"), EnvAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEnvironmentsummaryReport::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    // Set after the base call, which receives Valid by reference and could otherwise overwrite it.
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = EnS;
    st.ClipBoard = ClipBoardData();
    // The year range of the calculation, also when another report changed it since.
    TExtCondCalc* ext = GetExtCondCalc();
    st.FirstYear = EnvYear(ext ? ext->CalcStartTime() : CBegin());
    st.LastYear = EnvYear(ext ? ext->CalcEndTime() : CEnd());
    C.SetPen(Qt::black);
    SetReportTabs(C, 0);
    Indent = 0;
    TEcoReportList list;
    list.AddObject(QStringLiteral("\tEmissions"), EnvFmt(3));
    list.Add(QString());
    AddReportHeaderLine(list);
    std::vector<double> none;
    AddEnvironmentFactorRows(none, FYearNdx, list);
    EnvFinish(list, C, *this, rDummy);
}

void TenvMonthlyRepForm::GetData(bool, bool DoPrintNow)
{
    EnvSetUp(*this);
    EcoReportState().MonthNames = ReportYearMonthNames(EnvMonth(CBegin()));
    FStartOrientation = poLandScape;
    FReportTitle = ReportHeader(QStringLiteral("Environment, monthly"), EnvAlternativeName());
    EnvMethods();
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TenvMonthlyRepForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = ENM;
    st.ClipBoard = ClipBoardData();
    // Taken again at print time, because the names from GetData lie in shared state that another
    // report may have replaced.
    st.MonthNames = ReportYearMonthNames(EnvMonth(CBegin()));
    C.SetPen(Qt::black);
    // Clears any year range left by the summary report before the tabs and header line are built.
    st.FirstYear = st.LastYear = 0;
    TExtCondCalc* ext = GetExtCondCalc();
    TEcoReportList list;
    list.AddObject(QStringLiteral("\tCalculated Period:   ") + (ext ? ext->StartTimeStr(FYearNdx) : QString()), EnvFmt(3));
    list.Add(QString());
    list.AddObject(QStringLiteral("\tEmissions"), EnvFmt(3));
    list.Add(QString());
    C.ClearTabs();
    SetReportTabs(C, 0);
    AddReportHeaderLine(list);
    std::vector<double> none;
    AddEnvironmentFactorRows(none, FYearNdx, list);
    EnvFinish(list, C, *this, rDummy);
}

void TEnvironmentAnnualReport::GetData(bool, bool DoPrintNow)
{
    EnvSetUp(*this);
    // Unlike the other two reports, this one does not run EnvMethods itself but raises this flag
    // before printing.
    FNeedEcoSetup = true;
    FStartOrientation = poPortrait;
    FReportTitle =
        ReportHeader(AnnualReportTitle(QStringLiteral("Environment, annual"), FYearNdx), EnvAlternativeName());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TEnvironmentAnnualReport::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(C, ReportShell, Valid);
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = ENA;
    st.ClipBoard = ClipBoardData();
    st.IndexedPriceMarked = false;
    st.FirstYear = st.LastYear = 0;
    C.SetPen(Qt::black);
    // Twelve zeroed slots go to the row builder here, where the other two reports pass an empty
    // vector.
    std::vector<double> values(12, 0.0);
    C.RestoreFont(5);
    C.SetBold(true);
    TEcoReportList list;
    list.AddObject(QStringLiteral("\tEmissions"), EnvFmt(5));
    list.Add(QString());
    C.RestoreFont(3);
    SetReportTabs(C, 0);
    AddEnvironmentFactorRows(values, FYearNdx, list);
    EnvFinish(list, C, *this, ENA);
}

}  // namespace kx
