/*
 * Gathers the heading rows of a report's copy-as-data table, works out the year it covers and
 * prints its rows through hooks that other subsystems fill in. GetData sets up the table and
 * publishes it in a process-wide pointer; FreeData, the destructor and ClearNonOwnedClipData
 * withdraw that pointer only while it still names this form's table. Printing runs from
 * ExecutePrintedReport through the callback of RowPrintEvent to ReportRowPrint, which keeps the
 * canvas that the bold helpers print on.
 */
#include "document/KVBaseReportForm.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFileInfo>

#include <atomic>

namespace kx {

namespace {

TReportClipBoardData* GCurrentClipBoardData = nullptr;

}  // namespace

TReportClipBoardData* CurrentClipBoardData()
{
    return GCurrentClipBoardData;
}

void SetCurrentClipBoardData(TReportClipBoardData* Value)
{
    GCurrentClipBoardData = Value;
}

TReportServices& ReportServices()
{
    // Built on the first call, so code that runs during static initialization can fill in hooks
    // whatever the order of the source files.
    static TReportServices services;
    return services;
}

void ExecutePrintedReport(const QString& Title, const TReportRowPrintEvent& RowPrint, TOrientation Orientation,
                          TKVBaseReportForm* RepForm, bool DirectPreview)
{
    const auto& run = ReportServices().ExecutePrintedReport;
    if (!run)
        throw Exception(QStringLiteral("Printed reports are not available in this program"));
    run(Title, RowPrint, Orientation, RepForm, DirectPreview);
}

// The pre-increment hands out 1 first, and the atomic keeps numbers distinct even if forms are
// created on several threads.
TKVBaseReportForm::TKVBaseReportForm() : FIdentity([] {
    static std::atomic<uint64_t> last{0};
    return ++last;
}())
{
}

TKVBaseReportForm::~TKVBaseReportForm()
{
    if (GCurrentClipBoardData && GCurrentClipBoardData == FClipBoardData)
        GCurrentClipBoardData = nullptr;
}

void TKVBaseReportForm::GetData(bool /*FromNode*/, bool /*DoPrintNow*/)
{
    if (!CalledFromCombinedReportForm) {
        // Assigning the new table below frees the old one, so the shared pointer must let go of it
        // first.
        if (GCurrentClipBoardData == FClipBoardData)
            GCurrentClipBoardData = nullptr;
        FOwnedClipBoardData = std::make_unique<TReportClipBoardData>();
        FClipBoardData = FOwnedClipBoardData.get();
        GCurrentClipBoardData = FClipBoardData;
    }
    FStartOrientation = poDefault;
    // Still null inside a combined report if SetNonOwnedClipData was not called before; the
    // heading is then skipped but the refreshes below still run.
    if (FClipBoardData) {
        FClipBoardData->delim = KXAppContext().XMLModCMD() ? ReportServices().XMLReportOutputDelimiter : QLatin1Char('\t');
        if (const auto& reset = ReportServices().ResetTextColumnCount)
            reset();
        FClipBoardData->AddLine(QFileInfo(KXAppContext().CurrentFile()).completeBaseName());
        FClipBoardData->AddLine(QString());
        FClipBoardData->AddLine(Settings() ? Settings()->ProductVersion() : QString());
        FClipBoardData->AddLine(DateTimeToStr(Now()));
    }
    // An empty hook counts as no automatic spot market, which leaves the flag true.
    const auto& spot = ReportServices().AnySpotMarketAuto;
    FNotSpotAutoCalc = !(spot && spot());
    if (const auto& update = ReportServices().UpdatePowerUnitsInAllPowercurves) {
        TCurrentKVMainGuard keep;
        update();
    }
}

void TKVBaseReportForm::CopyToClb()
{
    if (FClipBoardData && FClipBoardData->LinesCount() > 0) FClipBoardData->CopyToClipBoard();
}

void TKVBaseReportForm::FreeData()
{
    FGotData = false;
    if (GCurrentClipBoardData && GCurrentClipBoardData == FClipBoardData)
        GCurrentClipBoardData = nullptr;
    // A borrowed table is only forgotten here; the reset below frees just the table this form
    // created itself.
    FClipBoardData = nullptr;
    FOwnedClipBoardData.reset();
    TableAsStrList.reset();
}

void TKVBaseReportForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& /*ReportShell*/, bool& /*Valid*/)
{
    FReportPrinter = &ReportPrinter;
    TableAsStrList = std::make_unique<QStringList>();
    if (!KXAppContext().XMLModCMD()) {
        ReportPrinter.StatusFontSize = 8;
        ReportPrinter.StatusFormat = QStringLiteral("Generating page %p") + QStringLiteral(": ") + FReportTitle;
        ReportPrinter.UpdateStatus();
    }
}

bool TKVBaseReportForm::OkToPrint() const
{
    const TSettings* s = Settings();
    // Without settings the form is treated as maKaloriMax, so IsShownPage decides.
    switch (s ? s->MainApplication : maKaloriMax) {
    case maKaloriMax: return IsShownPage();
    case maKaloriMARKT: return true;
    }
    axsShowMessage(QStringLiteral("Main Calculation type not found"));
    return false;
}

// The callback holds a bare pointer to this form, which must outlive it; the call is virtual, so a
// descendant's override runs.
TReportRowPrintEvent TKVBaseReportForm::RowPrintEvent()
{
    return [this](TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) {
        ReportRowPrint(ReportPrinter, ReportShell, Valid);
    };
}

QString TKVBaseReportForm::ReportHeader(const QString& AHeader, const QString& AlternativeName)
{
    if (KVMainList().Count() < 2)
        return AHeader;
    return AHeader + QStringLiteral(", ") + AlternativeName;
}

void TKVBaseReportForm::PrintBold(const QString& AStr)
{
    if (!FReportPrinter)
        return;
    FReportPrinter->SetBold(true);
    FReportPrinter->Print(AStr);
    FReportPrinter->SetBold(false);
}

void TKVBaseReportForm::PrintlnBold(const QString& AStr)
{
    if (!FReportPrinter)
        return;
    FReportPrinter->SetBold(true);
    FReportPrinter->Println(AStr);
    FReportPrinter->SetBold(false);
}

void TKVBaseReportForm::CheckNewPage(TReportCanvas& ReportPrinter, int32_t Lines)
{
    // With Lines = 5, five lines left stay on the page and four start a new one.
    if (Lines != 0 && ReportPrinter.LinesLeft() >= Lines)
        return;
    const double x = ReportPrinter.XPos();
    ReportPrinter.NewPage();
    ReportPrinter.SetXPos(x);
}

void TKVBaseReportForm::SetBeginEnd(TDateTime CalcStart, TDateTime CalcEnd)
{
    // For a calculation from 1 Jan 2020 to 30 Jun 2022, index 0 gives 1 Jan 2020 to 1 Jan 2021,
    // and index 2 gives 1 Jan 2022 to 30 Jun 2022, cut off by CalcEnd. An index past the
    // calculation would put the end before the beginning.
    FCBegin = IncMonth(CalcStart, 12 * FYearNdx);
    FCEnd = std::min(CalcEnd, IncMonth(FCBegin, 12));
}

void TKVBaseReportForm::SetBeginEndDirect(TDateTime CalcStart, TDateTime CalcEnd)
{
    FCBegin = CalcStart;
    FCEnd = CalcEnd;
}

void TKVBaseReportForm::SetNonOwnedClipData(TReportClipBoardData* aClipData)
{
    // A table this form already owns stays allocated until GetData replaces it, FreeData runs or
    // the form is destroyed.
    FClipBoardData = aClipData;
    GCurrentClipBoardData = aClipData;
}

void TKVBaseReportForm::ClearNonOwnedClipData()
{
    if (GCurrentClipBoardData && GCurrentClipBoardData == FClipBoardData)
        GCurrentClipBoardData = nullptr;
    FClipBoardData = nullptr;
}

}  // namespace kx
