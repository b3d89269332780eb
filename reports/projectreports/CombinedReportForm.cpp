/*
 * Prints the entries of a project report as one document by borrowing each entry's own report
 * window in turn. GetData gathers the first printable entry for the title and orientation, then
 * starts the print run if asked; ReportRowPrint walks the list again, gathering and printing entry
 * after entry on one canvas. TBorrowedForm brackets each of these uses, with PrepareEntry called
 * inside it. The value factor, print design and strategy month travel through shared state, so
 * they are set before the window that reads them works.
 */
#include "reports/projectreports/CombinedReportForm.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyServices.h"
#include "economy/KVBaseReportEcoForm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "reports/engine/BaseRPReport.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/projectreports/ProjectReportData.h"

#include <QtCore/QCoreApplication>

namespace kx {

QHash<QString, TCombinedEntryPreparer>& CombinedReportEntryPreparers()
{
    static QHash<QString, TCombinedEntryPreparer> preparers;
    return preparers;
}

bool NeedsEntryPreparer(const QString& FormClassName)
{
    return FormClassName == QLatin1String("TTimeSeriesResultForm") || FormClassName == QLatin1String("TDurationCurveForm");
}

double CombinedValueFactor(int32_t CurrencyIndex, double Current)
{
    switch (CurrencyIndex) {
    case 0: return 1.0;
    case 1: return 0.001;
    case 2: return 0.000001;
    default: return Current;
    }
}

int32_t CombinedPrintDesign(int32_t EcoReportDesign, int32_t Current)
{
    switch (EcoReportDesign) {
    case 0: return 0;
    case 1: return 2;
    default: return Current;
    }
}

namespace {

TReportOrientation CanvasOrientation(TOrientation O)
{
    return O == poLandScape ? TReportOrientation::Landscape : TReportOrientation::Portrait;
}

// The entry's window prints into a table it does not own while it is borrowed; the
// borrowed state ends whatever happens.
class TBorrowedForm {
public:
    TBorrowedForm(TKVBaseReportForm& F, TReportClipBoardData* Table) : FForm(F)
    {
        FForm.CalledFromCombinedReportForm = true;
        FForm.SetNonOwnedClipData(Table);
        // A borrowed economy window gathers for the printout, not for its own window.
        TEconomyServices& eco = EconomyServices();
        FShowWindow = std::move(eco.ShowReportWindow);
        // A moved-from std::function has no specified content, so the hook is emptied explicitly.
        eco.ShowReportWindow = nullptr;
    }
    // The lent table is detached before FreeData runs, while the combined-report flag is still
    // set; keep this order.
    ~TBorrowedForm()
    {
        EconomyServices().ShowReportWindow = std::move(FShowWindow);
        FForm.ClearNonOwnedClipData();
        FForm.FreeData();
        FForm.CalledFromCombinedReportForm = false;
    }
    TBorrowedForm(const TBorrowedForm&) = delete;
    TBorrowedForm& operator=(const TBorrowedForm&) = delete;

private:
    TKVBaseReportForm& FForm;
    std::function<void(TKVBaseReportEcoForm&)> FShowWindow;
};

}  // namespace

TCombinedReportForm::TCombinedReportForm() { SetNeedCalculation(false); }

TProjectReportData* TCombinedReportForm::ProjectReport() const
{
    const QList<TProjectReportData*> reports = ProjectReportsOfCurrent();
    return FYearNdx >= 0 && FYearNdx < reports.size() ? reports[FYearNdx] : nullptr;
}

bool TCombinedReportForm::IsPrintable(const TSingleReportItem& Entry)
{
    if (!Entry.IsValid()) return false;
    TKVBaseReportForm* f = Entry.ReportForm();
    // A project report inside a project report is refused: its window would walk a list of entries
    // again and could recurse without end.
    if (!f || dynamic_cast<TCombinedReportForm*>(f)) return false;
    return !NeedsEntryPreparer(f->ClassName()) || CombinedReportEntryPreparers().contains(f->ClassName());
}

void TCombinedReportForm::PrepareEntry(TKVBaseReportForm& F, const TSingleReportItem& Entry)
{
    // A negative year index falls back to the first year: -1 becomes 0.
    F.SetYearNdx(Entry.YearNdx < 0 ? 0 : Entry.YearNdx);
    if (F.ClassName() == QLatin1String("TEcoNPCStrategyForm")) ReportSetupValues().NPCMonthNdx = Entry.StrategyMonthNdx;
    const auto preparer = CombinedReportEntryPreparers().constFind(F.ClassName());
    // A preparer replaces GetData altogether, so it has to take the entry's options and fetch the
    // data itself. The got-data mark is cleared first so that data gathered for an earlier entry
    // on the same window does not count as current.
    if (preparer != CombinedReportEntryPreparers().constEnd()) {
        F.SetGotData(false);
        (*preparer)(F, Entry);
    } else {
        F.GetData(true, false);
    }
}

void TCombinedReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    // While this is null, ReportRowPrint prints no entries.
    FReportCol = nullptr;
    TProjectReportData* report = ProjectReport();
    if (!report) {
        axsMessageDlg(QCoreApplication::translate("CombinedReportForm", "You can add project reports in the report tab"),
                      mtInformation, {mbOK}, 0);
        return;
    }
    FReportCol = &report->ReportCollection();
    TEcoReportState& eco = EcoReportState();
    eco.ValueFactor = CombinedValueFactor(report->CurrencyIndex(), eco.ValueFactor);
    // The printout opens as its first printed entry: that entry's title and orientation,
    // which its window knows once it has gathered (into a table of its own here, so
    // that the printout's table gets the entry's lines once, in their place).
    QString title = report->GetDataName();
    // Stands when no entry is printable; the title is then the project report's own name.
    FStartOrientation = poPortrait;
    for (int32_t i = 0; i < FReportCol->Count(); ++i) {
        const TSingleReportItem& entry = FReportCol->GetItems(i);
        if (!IsPrintable(entry)) continue;
        TKVBaseReportForm* f = entry.ReportForm();
        TReportClipBoardData scratch;
        {
            TBorrowedForm borrowed(*f, &scratch);
            PrepareEntry(*f, entry);
            if (!f->ReportTitle().isEmpty()) title = f->ReportTitle();
            FStartOrientation = f->GetStartOrientation() == poLandScape ? poLandScape : poPortrait;
        }
        // The current table goes back to this window's own before scratch is destroyed, so it
        // cannot be left pointing there.
        SetCurrentClipBoardData(ClipBoardData());
        break;
    }
    // An entry's own title already names the alternative where the project has several.
    TKVMain* alt = CurrentKVMain();
    const QString altName = alt ? alt->GetName() : QString();
    // With two alternatives and the current one named Plan B, the title "Balance, Plan B" is kept,
    // while "Balance" goes through ReportHeader. With a single alternative every title goes
    // through it.
    FReportTitle = KVMainList().Count() >= 2 && title.endsWith(QStringLiteral(", ") + altName)
                       ? title
                       : ReportHeader(title, altName);
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TCombinedReportForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(C, ReportShell, Valid);
    EcoReportState().ReportKind = uint8_t(rDummy);
    // The whole printout happens in this one call. Entries report into their own entryValid, so
    // none of them can change this result.
    Valid = false;
    TReportClipBoardData* table = ClipBoardData();
    // Puts the current table back on every way out, after the last borrowing has ended.
    struct TRestoreTable {
        TReportClipBoardData* Table;
        ~TRestoreTable() { SetCurrentClipBoardData(Table); }
    } restore{table};
    if (!FReportCol) return;
    // Read once before the loop, so an entry whose design is neither 0 nor 1 gets the starting
    // one, not its predecessor's. Starting at 1, entry designs 1 then 5 give 2 then 1.
    const int32_t eco0Design = EcoReportState().PrintDesign;
    bool first = true;
    for (int32_t i = 0; i < FReportCol->Count(); ++i) {
        const TSingleReportItem& entry = FReportCol->GetItems(i);
        if (!IsPrintable(entry)) continue;
        TKVBaseReportForm* f = entry.ReportForm();
        TBorrowedForm borrowed(*f, table);
        PrepareEntry(*f, entry);
        if (TBaseRPReport* run = RunningPrintedReport()) run->lTitle = f->ReportTitle();
        if (table) {
            table->AddLine(QString());
            table->AddLine(f->ReportTitle());
            table->AddLine(QString());
        }
        EcoReportState().PrintDesign = CombinedPrintDesign(entry.EcoReportDesign, eco0Design);
        // The orientation is set before NewPage so that the fresh page opens with it. The first
        // entry adds no page, as the run was started in this entry's orientation through
        // FStartOrientation.
        C.SetOrientation(CanvasOrientation(f->GetStartOrientation()));
        if (!first) C.NewPage();
        first = false;
        bool entryValid = true;
        f->ReportRowPrint(C, ReportShell, entryValid);
    }
}

bool TCombinedReportForm::NeedCalculationUncond()
{
    TProjectReportData* report = ProjectReport();
    if (!report) return false;
    FReportCol = &report->ReportCollection();
    FIsCompareReport = HasAnyCompareReports();
    SetNeedCalculation(false);
    for (int32_t i = 0; i < FReportCol->Count(); ++i) {
        const TSingleReportItem& e = FReportCol->GetItems(i);
        if (!IsPrintable(e)) continue;
        TKVBaseReportForm* f = e.ReportForm();
        // Called for its effect on the entry's own flag, which is read next. The first entry that
        // needs a calculation settles this window's flag.
        f->NeedCalculationUncond();
        if (f->NeedCalculation()) {
            SetNeedCalculation(true);
            break;
        }
    }
    // The return value is a separate answer from the flag: true as soon as one printable entry's
    // own check returns true.
    for (int32_t i = 0; i < FReportCol->Count(); ++i) {
        const TSingleReportItem& e = FReportCol->GetItems(i);
        if (IsPrintable(e) && e.ReportForm()->NeedCalculationUncond()) return true;
    }
    return false;
}

bool TCombinedReportForm::HasAnyCompareReports()
{
    TProjectReportData* r = ProjectReport();
    if (!r) return false;
    const TCombinedReportCollection& col = r->ReportCollection();
    for (int32_t i = 0; i < col.Count(); ++i) {
        const TSingleReportItem& e = col.Items(i);
        if (IsPrintable(e) && e.ReportForm()->IsCompareReport()) return true;
    }
    return false;
}

void RegisterProjectReportUnits()
{
    RegisterProjectReportClasses();
    RegisterReportFormClass(QStringLiteral("TCombinedReportForm"), [] { return std::make_unique<TCombinedReportForm>(); });
    ReportChildListProviders()[QStringLiteral("TCombinedReportForm")] = [](QStringList& List) {
        GetProjectReportNames(List);
    };
}

void FinalizeProjectReportUnits()
{
    ReportChildListProviders().remove(QStringLiteral("TCombinedReportForm"));
    UnregisterReportFormClass(QStringLiteral("TCombinedReportForm"));
    // RegisterProjectReportUnits adds no preparers itself, so after a new registration the windows
    // named in NeedsEntryPreparer stay out of printouts until theirs are added again.
    CombinedReportEntryPreparers().clear();
    UnregisterProjectReportClasses();
}

}  // namespace kx
