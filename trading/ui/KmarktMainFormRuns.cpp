// The trading main window's bid table and its calculation runs: the window's hooks make
// the bid and production table in the bids panel and hand "Day ahead calculation" and
// "Regulating market calculation" to the window's TKmarktTradeRuns, whose window side is
// filled here from the window's own parts.
#include "trading/ui/KmarktMainForm.h"

#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "foundation/ShowStatus.h"
#include "results/ui/TimeSeriesResult.h"
#include "trading/KmarktReportSpecifier.h"
#include "trading/TradeRuns.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>

namespace kx {

namespace {

class TKmBidTable : public IKmBidTable {
public:
    explicit TKmBidTable(TkMarktBidProdTableForm* Table) : FTable(Table) {}
    // The window frees its table before the chart and the notification list.
    ~TKmBidTable() override { delete FTable.data(); }
    QWidget* Widget() override { return FTable; }
    void UpdateGridCols() override
    {
        if (FTable) FTable->UpdateGridCols();
    }
    void UpdateGridData() override
    {
        if (FTable) FTable->UpdateGridData();
    }
    void BeginUpdate() override
    {
        if (FTable) FTable->BeginUpdate();
    }
    void EndUpdate() override
    {
        if (FTable) FTable->EndUpdate();
    }

private:
    QPointer<TkMarktBidProdTableForm> FTable;
};

// The trading report of the table's specifier.
void PrintTradingReport(TkmarktMainForm& Form, const TReportSpecifier& Spec)
{
    Form.ReportSpecifier = Spec;
    TKVMain* alt = CurrentKVMain();
    if (TKVBaseReportForm* report = alt ? alt->ReportFormByID(kKmarktMainReportID) : nullptr) report->GetData(true, true);
}

std::unique_ptr<IKmBidTable> CreateBidTable(TkmarktMainForm& Form, QWidget* Parent, std::function<void()> DataChanged)
{
    TkMarktBidProdTableForm* table = PlaceBidTable(Parent, [DataChanged](QObject*) {
        if (DataChanged) DataChanged();
    });
    QPointer<TkmarktMainForm> form(&Form);
    table->OnPrintReport = [form](const TReportSpecifier& Spec) {
        if (form) PrintTradingReport(*form, Spec);
    };
    return std::make_unique<TKmBidTable>(table);
}

void FillRunWindow(TkmarktMainForm& Form, TTradeRunWindow& W)
{
    TkmarktMainForm* f = &Form;  // the runs live and die with the window
    W.RefreshResultChart = [f](TDateTime Start, TDateTime End, int32_t Days) {
        TTimeSeriesResultForm* chart = f->resForm;
        if (!chart) return;
        chart->FreeData();
        chart->GetData(true, true);
        chart->SetBeginEnd(Start, End);
        chart->SetStartAndDays(Start, Days);
        if (chart->UpdateTimer) chart->UpdateTimer->start();
    };
    W.UpdateNotifications = [f] {
        if (f->notiTable) f->notiTable->Update();
    };
    W.UpdateBidTable = [f] {
        if (f->bidTable) f->bidTable->UpdateGridData();
    };
    W.UpdateBtnColors = [f] { f->UpdateBtnColors(); };
    W.TimeSeriesButtonTags = [f] {
        std::vector<uint32_t> tags;
        for (QAction* a : f->TimeSeriesButtonActions()) tags.push_back(a->data().toUInt());
        return tags;
    };
    W.SetTimeSeriesHint = [f](uint32_t Tag, const QString& Hint) {
        for (QAction* a : f->TimeSeriesButtonActions())
            if (a->data().toUInt() == Tag) a->setToolTip(Hint);
    };
    W.RegulatingDebugOutput = [f] {
        if (f->resForm) f->resForm->PrintReport();
        if (f->opeIncome) f->opeIncome->GetData(true, true);
    };
    // The status window's progress group.
    W.Progress = [](bool Visible, int32_t Pos, int32_t Max) {
        TStatusMsg* st = GetStatusMsg();
        if (!st) return;
        st->Window().SetProgressBoxVisible(Visible);
        TProgressBarController& bar = st->progressBar();
        bar.Properties().SetMax(std::max(1, Max));
        bar.SetPosition(Pos);
    };
}

}  // namespace

TKmarktTradeRuns& KmarktMainFormRunsOf(TkmarktMainForm& Form)
{
    if (!Form.Runs) {
        Form.Runs = std::make_unique<TKmarktTradeRuns>();
        FillRunWindow(Form, Form.Runs->Window);
    }
    return *Form.Runs;
}

void RegisterKmarktMainFormRuns()
{
    TKmarktMainFormHooks& hooks = KmarktMainFormHooks();
    hooks.CreateBidTable = CreateBidTable;
    hooks.DayAheadCalculation = [](TkmarktMainForm& Form, bool FromButton) {
        TKmarktTradeRuns& runs = KmarktMainFormRunsOf(Form);
        runs.DayAheadCalculation(FromButton);
        Form.LastCalculated = runs.LastCalculated;
    };
    hooks.RegulatingCalculation = [](TkmarktMainForm& Form) {
        TKmarktTradeRuns& runs = KmarktMainFormRunsOf(Form);
        runs.RegulatingCalculation();
        Form.LastCalculated = runs.LastCalculated;
        // The run adds "Regulating calculation" after its last refresh of the list.
        if (Form.notiTable) Form.notiTable->Update();
    };
}

}  // namespace kx
