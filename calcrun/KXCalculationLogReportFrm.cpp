/*
 * Prints the three lists of a calculation log as three tables, one below the other, and mirrors
 * each line into the report's clipboard data when there is any. The lists are either handed over
 * before printing starts or fetched from the project identification by the print event. That event
 * sets the tab stops for each table from its widest line, prints the lines and then drops the
 * lists. Two small functions make the report class known by name and remove it again.
 */
#include "calcrun/KXCalculationLogReportFrm.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"

#include <algorithm>

namespace kx {

namespace {

const QString ReportTitleText = QStringLiteral("Calculation log");
// The number the code shared by the reports reads for this report.
constexpr uint8_t CalculationLogReportKind = 22;

constexpr double FirstColumnMM = 2;
constexpr double TabMargin = 2;

// An empty list gives 0, and SetColumns then makes just its given columns.
qsizetype MostParts(const QStringList& Lines)
{
    qsizetype n = 0;
    for (const QString& l : Lines) n = std::max(n, l.split(QLatin1Char(';')).size());
    return n;
}

// After the narrow first column: the given columns, then, for lines with more parts,
// further columns of the last width as long as they fit the section; what is left over
// goes after a blank past the last stop.
void SetColumns(TReportCanvas& C, std::initializer_list<std::pair<TPrintJustify, double>> Columns, qsizetype Parts)
{
    C.ClearTabs();
    C.SetPen(Qt::black, Qt::SolidLine, 0.25);
    C.SetTab(C.SectionLeft() + 5, pjLeft, FirstColumnMM, TabMargin);
    // Tracks the right edge by hand, since the stops are given as widths after the previous one.
    // Four columns of 35 end 147 mm from the section's left edge (5 + 2 + 140).
    double right = C.SectionLeft() + 5 + FirstColumnMM;
    qsizetype made = 0;
    std::pair<TPrintJustify, double> last{pjLeft, 35};
    for (const auto& c : Columns) {
        C.SetTab(kTabAfterPrevious, c.first, c.second, TabMargin);
        right += c.second;
        last = c;
        ++made;
    }
    // Parts counts a line's fields without the narrow first column. A period table with the
    // time-limit column has seven fields against six given columns, so one more right-justified
    // column of 25 is added, ending at 172 mm if the section is that wide.
    for (; made < Parts && right + last.second <= C.SectionRight(); ++made) {
        C.SetTab(kTabAfterPrevious, last.first, last.second, TabMargin);
        right += last.second;
    }
}

}  // namespace

TKXCalculationReportForm::TKXCalculationReportForm() { SetNeedCalculation(false); }

void TKXCalculationReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FStartOrientation = poPortrait;
    FReportTitle = ReportTitleText;
    TKVMain* alt = CurrentKVMain();
    // Without a current alternative the header is built with an empty name.
    FReportTitle = ReportHeader(FReportTitle, alt ? alt->GetName() : QString());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poPortrait, this, true);
}

void TKXCalculationReportForm::PrintLines(TReportCanvas& C, const QStringList& Lines, bool CheckPage)
{
    TReportClipBoardData* cb = ClipBoardData();
    for (const QString& line : Lines) {
        // Every line first steps into the narrow first column and prints nothing there; the blank
        // cell added beside it keeps the copied table's columns in step with the printed ones.
        C.Print(QStringLiteral("\t"));
        if (cb) cb->AddCell(QStringLiteral(" "));
        for (const QString& part : line.split(QLatin1Char(';'))) {
            C.Print(QLatin1Char('\t') + part);
            // A tab inside a part is turned into a blank in the copied cell; the printed text
            // keeps it.
            if (cb) cb->AddCell(QLatin1Char(' ') + QString(part).replace(QLatin1Char('\t'), QLatin1Char(' ')));
        }
        C.NewLine();
        if (cb) cb->CommitLine();
        // The check comes after each line. The general block is printed without it, the two tables
        // that can grow long with it.
        if (CheckPage) CheckNewPage(C, 1);
    }
}

void TKXCalculationReportForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    EcoReportState().ReportKind = CalculationLogReportKind;
    Valid = false;
    // Only SL is tested, yet all three lists are dereferenced below: whoever fills one beforehand
    // must fill all three. Without a project identification the lists are empty and nothing but
    // the column layout is set.
    if (!SL) {
        TProjectIDCalc* calc = GetProjectIDCalc();
        TProjectID* pid = calc ? calc->GetData() : nullptr;
        SL = std::make_unique<QStringList>(pid ? pid->CalcLogSLGeneral() : QStringList());
        SLMilp = std::make_unique<QStringList>(pid ? pid->CalcLogSLMilp() : QStringList());
        SLWarning = std::make_unique<QStringList>(pid ? pid->CalcLogSLWarnings() : QStringList());
    }
    // The lists go with this print run whatever happens, so that the next run reads the
    // project identification again.
    struct TDropLists {
        TKXCalculationReportForm& F;
        ~TDropLists()
        {
            F.SL.reset();
            F.SLMilp.reset();
            F.SLWarning.reset();
        }
    } drop{*this};
    TReportCanvas& C = ReportPrinter;
    const std::initializer_list<std::pair<TPrintJustify, double>> layoutA = {
        {pjLeft, 35}, {pjLeft, 35}, {pjLeft, 35}, {pjLeft, 35}};
    SetColumns(C, layoutA, MostParts(*SL));
    PrintLines(C, *SL, false);
    SetColumns(C, {{pjLeft, 15}, {pjRight, 25}, {pjRight, 25}, {pjRight, 25}, {pjRight, 25}, {pjRight, 25}},
               MostParts(*SLMilp));
    PrintLines(C, *SLMilp, true);
    SetColumns(C, layoutA, MostParts(*SLWarning));
    PrintLines(C, *SLWarning, true);
}

void ShowCalculationLogReport(const QStringList& General, const QStringList& Milp, const QStringList& Warnings)
{
    auto form = std::make_unique<TKXCalculationReportForm>();
    // The lists must be in place before GetData, because the print event it starts would otherwise
    // read the project identification instead of these copies.
    form->SL = std::make_unique<QStringList>(General);
    form->SLMilp = std::make_unique<QStringList>(Milp);
    form->SLWarning = std::make_unique<QStringList>(Warnings);
    form->GetData(false, true);
}

void RegisterCalculationLogReport()
{
    // The name must be the one ClassName returns and the one the unregistering below uses.
    RegisterReportFormClass(QStringLiteral("TKXCalculationReportForm"),
                            [] { return std::make_unique<TKXCalculationReportForm>(); });
}

void UnregisterCalculationLogReport() { UnregisterReportFormClass(QStringLiteral("TKXCalculationReportForm")); }

}  // namespace kx
