// The base of every report window as far as the core needs it: the data a report
// gathers, its copy-as-data table, the year it shows, and its row printing onto the
// report canvas. The windows layer shows the printed report; the core gathers and
// prints, so batch runs and tests print reports without any window.
//
// Also here: the hook through which the subsystems reach the printed-report base
// (ExecutePrintedReport, filled by the reports folder at start-up), and the
// process-wide table of the report being printed.
#pragma once

#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportShell.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

// The page orientation a report asks for; poDefault keeps the printer's.
enum TOrientation : uint8_t { poPortrait = 0, poLandScape = 1, poDefault = 2 };

// The kinds of report.
enum TReportType : int32_t {
    CFM, CFG, CFA, ISS, ISA, BSA, BSS, IKN, CFS, EnS, ECS, NPC, TAS, ECC, IKC, ISC, CFC, ENC, ENM, EAS, ENA, ECA,
    OPR, CLF, rDummy
};

using TReportRowPrintEvent = std::function<void(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)>;

class TKVBaseReportForm {
public:
    TKVBaseReportForm();
    virtual ~TKVBaseReportForm();
    TKVBaseReportForm(const TKVBaseReportForm&) = delete;
    TKVBaseReportForm& operator=(const TKVBaseReportForm&) = delete;

    // The report window's class name, as the report register knows it.
    virtual QString ClassName() const { return QStringLiteral("TKVBaseReportForm"); }

    // --- the operations descendants override ---------------------------------------------
    virtual bool NeedCalculationUncond() { return false; }
    // A new copy-as-data table with its heading lines (unless the window prints inside a
    // combined report, whose table it keeps), default orientation, and the refreshes
    // the data of a report depends on. Descendants call it first.
    virtual void GetData(bool FromNode, bool DoPrintNow);
    virtual void FreeData();
    virtual void PrintReport() {}
    // The gathered copy-as-data table onto the clipboard (nothing before a report gathered
    // rows); chart windows copy their picture instead.
    virtual void CopyToClb();
    // Starts a new TableAsStrList and, outside command-file runs, sets the status line
    // "Generating page %p: <report title>". Descendants call it first, then print.
    virtual void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid);
    virtual bool IncludedInKaloriMarkt() { return false; }
    virtual TReportType ReportType() { return rDummy; }
    virtual bool IsFullscreenReport() { return false; }

    // The row printer bound to this window, for ExecutePrintedReport.
    TReportRowPrintEvent RowPrintEvent();
    // Whether a window's own print command prints now: the trading program prints what it
    // is asked to; the planning program only a report whose window is shown; any other
    // main application says "Main Calculation type not found" and answers false.
    bool OkToPrint() const;

    // --- state -------------------------------------------------------------------------------
    bool GotData() const { return FGotData; }
    void SetGotData(bool Value) { FGotData = Value; }
    bool NeedCalculation() const { return FNeedCalculation; }
    void SetNeedCalculation(bool Value) { FNeedCalculation = Value; }
    int32_t YearNdx() const { return FYearNdx; }
    void SetYearNdx(int32_t Value) { FYearNdx = Value; }
    TDateTime CBegin() const { return FCBegin; }
    TDateTime CEnd() const { return FCEnd; }
    bool NotSpotAutoCalc() const { return FNotSpotAutoCalc; }
    TReportCanvas* myReportPrinter() const { return FReportPrinter; }
    void SetReportPrinter(TReportCanvas* Value) { FReportPrinter = Value; }
    TReportClipBoardData* ClipBoardData() const { return FClipBoardData; }
    QString ReportTitle() const { return FReportTitle; }
    bool NeedEcoSetup() const { return FNeedEcoSetup; }
    bool IsCompareReport() const { return FIsCompareReport; }
    bool CalledFromCombinedReportForm = false;
    std::unique_ptr<QStringList> TableAsStrList;
    TOrientation GetStartOrientation() const { return FStartOrientation; }
    // This window among every report window of the run of the program (from 1, never
    // given twice): what outlives the window (a preview of its report) tells it by this,
    // not by its address, which a later window may get.
    uint64_t Identity() const { return FIdentity; }

    // --- helpers of the report windows ----------------------------------------------------------
    // AHeader, with ", " and the alternative's name when the project has two or more.
    static QString ReportHeader(const QString& AHeader, const QString& AlternativeName);
    static QString AddSquareBracket(const QString& aStr) { return QLatin1Char('[') + aStr + QLatin1Char(']'); }
    void PrintBold(const QString& AStr);
    void PrintlnBold(const QString& AStr);
    // A new page when Lines is 0 or fewer than Lines lines are left; the tab stops and
    // the horizontal position stay.
    static void CheckNewPage(TReportCanvas& ReportPrinter, int32_t Lines);
    void SetBeginEnd(TDateTime CalcStart, TDateTime CalcEnd);
    void SetBeginEndDirect(TDateTime CalcStart, TDateTime CalcEnd);
    // Writes into a table owned by someone else (the combined report), which becomes the
    // current table; ClearNonOwnedClipData forgets it without freeing it.
    void SetNonOwnedClipData(TReportClipBoardData* aClipData);
    void ClearNonOwnedClipData();

protected:
    // Whether the report's window is shown; a report without a window of its own is.
    virtual bool IsShownPage() const { return true; }

    QString FReportTitle;
    bool FNeedEcoSetup = false;
    bool FIsCompareReport = false;
    TOrientation FStartOrientation = poDefault;
    int32_t FYearNdx = 0;

private:
    bool FGotData = false;
    bool FNeedCalculation = true;
    TDateTime FCBegin = 0, FCEnd = 0;
    bool FNotSpotAutoCalc = true;
    TReportCanvas* FReportPrinter = nullptr;
    TReportClipBoardData* FClipBoardData = nullptr;
    std::unique_ptr<TReportClipBoardData> FOwnedClipBoardData;
    const uint64_t FIdentity;
};

// The copy-as-data table of the report being printed (main thread only), or nullptr.
TReportClipBoardData* CurrentClipBoardData();
void SetCurrentClipBoardData(TReportClipBoardData* Value);

// What report windows reach of later subsystems. Every member may stay empty; the
// report base then behaves as for a project without that part.
struct TReportServices {
    // The printed-report base (reports folder): runs one printed report.
    std::function<void(const QString& Title, TReportRowPrintEvent RowPrint, TOrientation Orientation,
                       TKVBaseReportForm* RepForm, bool DirectPreview)>
        ExecutePrintedReport;
    // True when one of the project's wholesale markets is an automatic spot market.
    std::function<bool()> AnySpotMarketAuto;
    // Brings the power units of every alternative's power curves up to date.
    std::function<void()> UpdatePowerUnitsInAllPowercurves;
    // The economy report routines start without leading empty cells.
    std::function<void()> ResetTextColumnCount;
    // The cell delimiter that a command-file run sets for its report outputs (a tab
    // unless the job writes CSV with another one).
    QChar XMLReportOutputDelimiter = QLatin1Char('\t');
};
TReportServices& ReportServices();

// Runs a printed report through the report base; raises when the program has none.
void ExecutePrintedReport(const QString& Title, const TReportRowPrintEvent& RowPrint, TOrientation Orientation,
                          TKVBaseReportForm* RepForm, bool DirectPreview);

}  // namespace kx
