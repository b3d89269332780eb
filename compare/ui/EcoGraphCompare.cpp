/*
 * Builds the charts that compare the project's alternatives with the reference and shows them in a
 * window or prints them. A builder turns the calculated values into a graph definition; GetData
 * and ReportRowPrint both go through the virtual BuildGraph, whose argument selects the target:
 * null draws into GraphicForm, a canvas prints. The two ways part only in ShowOrPrint, so screen
 * and paper use the same definitions. Names and values are matched by position in the global
 * project list, where item 0 is the reference.
 */
#include "compare/ui/EcoGraphCompare.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoAlternativeCompare.h"
#include "economy/EcoReportRows.h"
#include "overviews/ui/TableGraphicFrm.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/ui/GraphicResultFrm.h"
#include "results/ui/TimeSeries.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Looks the text up in the context "EcoGraphCompare"; Qt gives back the English text when it finds
// no translation.
QString GraphTr(const char* Text) { return QCoreApplication::translate("EcoGraphCompare", Text); }

// The builders' common look: 200 x 100 mm at 5 mm from the left, the writer below it.
std::unique_ptr<TGraphResultDefine> NewGraph(const QString& Title, const QString& Unit, TGraphType Type, bool Legend)
{
    // The caller still has to add the series and, for a bar chart, the column names; ownership
    // goes with the returned pointer.
    auto d = std::make_unique<TGraphResultDefine>();
    d->FGraphDataSpec->FGraphName = Title;
    d->FGraphDataSpec->FyAxisUnit = Unit;
    TGraphVisSpec& v = *d->FGraphVisualSpec;
    v.FGraphType = Type;
    v.FUseDefault = false;
    v.FWidth = 200;
    v.FHeight = 100;
    v.FShowLegend = Legend;
    return d;
}

TProjectID* ProjectModules()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// The visibility condition of the payback and rate-of-return windows; it answers false while there
// is no project to ask.
bool InvestOrBudgetModule()
{
    const TProjectID* p = ProjectModules();
    return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
}

}  // namespace

QStringList ComparedAlternativeNames()
{
    QStringList names;
    // Starts at 1 to leave out the reference: three alternatives give two names, the reference
    // alone gives none.
    for (int32_t i = 1; i < KVMainList().Count(); ++i) names << KVMainList().Items(i)->GetName();
    return names;
}

QString PayBackSeriesName(const QString& Name, const std::vector<double>& Row)
{
    if (Row.size() < 2) return Name;
    // Searches backwards, so the last negative month decides even when the sum turned positive
    // earlier and dropped again. The unsigned counter is tested before it is decremented, which
    // lets k reach 0 without wrapping.
    for (size_t k = Row.size(); k-- > 0;) {
        // A NaN compares false here and is passed over like a month that is not negative.
        if (!(Row[k] < 0)) continue;
        // Still negative at the end of the period: it never paid back.
        if (k + 1 == Row.size()) return Name + QStringLiteral(" (") + GraphTr("Not found") + QLatin1Char(')');
        // With 36 months and the last negative one at index 17, k + 1 is 18 and 18 / 12 gives 1.5
        // years; the cast keeps the fraction.
        return Name + QStringLiteral(" (") + FloatToStrF(double(k + 1) / 12, ffNumber, 3, 1) + QLatin1Char(' ') +
               GraphTr("years") + QLatin1Char(')');
    }
    return Name;
}

void IRRColumns(const QStringList& Names, std::vector<double>& Rates, QStringList& Columns)
{
    Columns.clear();
    for (qsizetype i = 0; i < Names.size(); ++i) {
        // The negated comparison also catches NaN, which would fail a plain test for large values.
        // Names A and B with rates 8.5 and 1000000 leave the rates 8.5 and 0 and the columns "A"
        // and "B IRR not found". A name without a rate keeps its plain column.
        if (size_t(i) < Rates.size() && !(std::fabs(Rates[size_t(i)]) < 1000)) {
            Rates[size_t(i)] = 0;
            Columns << Names[i] + QLatin1Char(' ') + GraphTr("IRR not found");
        } else {
            Columns << Names[i];
        }
    }
}

std::unique_ptr<TGraphResultDefine> NetPresentValueGraph()
{
    auto d = NewGraph(GraphTr("Net Present Value"), ScaledCurrencyText(), gtBarSeriesStacked, false);
    d->FGraphDataSpec->FColNameList = ComparedAlternativeNames();
    d->FGraphDataSpec->FSeriesNameList << GraphTr("All payments in total");
    // One series holds all the bars, so the array must have one value per name in FColNameList, in
    // the same order and without the reference.
    d->FGraphDataSpec->FSeriesDataList.push_back(GetPresentValueAr(TPresentValueFlags{pvfAll}));
    return d;
}

std::unique_ptr<TGraphResultDefine> PayBackGraph()
{
    auto d = NewGraph(GraphTr("Discounted Payback Period"), ScaledCurrencyText(), gtLineSeriesXTime, true);
    const QStringList names = ComparedAlternativeNames();
    std::vector<std::vector<double>> rows = GetPayBackValueAr(false);
    for (size_t i = 0; i < rows.size() && qsizetype(i) < names.size(); ++i) {
        // The name is made from the row's values, so this has to come before the row is moved
        // away.
        d->FGraphDataSpec->FSeriesNameList << PayBackSeriesName(names[qsizetype(i)], rows[i]);
        d->FGraphDataSpec->FSeriesDataList.push_back(std::move(rows[i]));
    }
    return d;
}

std::unique_ptr<TGraphResultDefine> IRRGraph()
{
    auto d = NewGraph(GraphTr("Internal Rate of Return (IRR)"), QStringLiteral("%"), gtBarSeriesStacked, false);
    std::vector<double> rates = GetIRRValueAr(false);
    // IRRColumns changes the rates in place and fills the column names, so it has to run before
    // the rates are moved into the definition.
    IRRColumns(ComparedAlternativeNames(), rates, d->FGraphDataSpec->FColNameList);
    d->FGraphDataSpec->FSeriesNameList << GraphTr("IRR");
    d->FGraphDataSpec->FSeriesDataList.push_back(std::move(rates));
    return d;
}

// --- the base window ----------------------------------------------------------------------

TKVBaseReportEcoGraphForm::TKVBaseReportEcoGraphForm(QWidget* Parent) : QWidget(Parent)
{
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFlat(true);
    auto* inner = new QVBoxLayout(cxGroupBox1);
    inner->setContentsMargins(0, 0, 0, 0);
    root->addWidget(cxGroupBox1);
    SetNeedCalculation(true);
    FIsCompareReport = true;
    GraphicForm = new TGraphicResultForm(cxGroupBox1);
    GraphicForm->setObjectName(QStringLiteral("GraphicForm"));
    inner->addWidget(GraphicForm);
    GraphicForm->setVisible(true);
}

TKVBaseReportEcoGraphForm::~TKVBaseReportEcoGraphForm() = default;

void TKVBaseReportEcoGraphForm::GetData(bool FromNode, bool DoPrintNow)
{
    // Not into the economy's table window: the chart is this window.
    TKVBaseReportEcoForm::GetData(false, DoPrintNow);
    {
        TKVMain* was = CurrentKVMain();
        // Puts the current alternative back however the block ends, also by an exception. The
        // title is made after the block and so names the alternative that was current on entry.
        TFinally restore([was] { SetCurrentKVMain(was); });
        GraphicForm->Chart1->setVisible(false);
        if (GotData()) {
            // Shown again as it was built.
            GraphicForm->Chart1->setVisible(true);
        } else {
            if (QChart* c = GraphicForm->Chart1->chart()) c->removeAllSeries();
            BuildGraph(nullptr);
            // Set only after BuildGraph has returned: if it throws, the next call builds the chart
            // again instead of showing an unfinished one.
            SetGotData(true);
        }
    }
    FStartOrientation = poLandScape;
    TKVMain* cur = CurrentKVMain();
    FReportTitle = ReportHeader(RootNodeText(), cur ? cur->GetName() : QString());
    setWindowTitle(FReportTitle);
    if (!FromNode) return;
    // The alternative's window stands over the main window's work area.
    ShowOverMainWindow(this);
    activateWindow();
}

void TKVBaseReportEcoGraphForm::PrintReport()
{
    TKVBaseReportEcoForm::PrintReport();
    if (!OkToPrint()) return;
    ExecutePrintedReport(FReportTitle, RowPrintEvent(), poLandScape, nullptr, true);
}

void TKVBaseReportEcoGraphForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Has to follow the base call, which takes Valid by reference and may set it.
    Valid = false;
    // From the current values, not a copy of the chart on the screen.
    BuildGraph(&ReportPrinter);
}

void TKVBaseReportEcoGraphForm::ShowOrPrint(std::unique_ptr<TGraphResultDefine> Define, TReportCanvas* ReportPrinter)
{
    if (ReportPrinter)
        PrintGraphResult(*ReportPrinter, Define.get());
    else
        GraphicForm->ShowStackedGraphicResult(Define.get(), cxGroupBox1);
    // The definition was lent as a raw pointer and is freed here, so neither the printing nor
    // GraphicForm may hold on to it.
    Define.reset();
    MakeChartBackTransparent(GraphicForm->Chart1->chart());
}

void TKVBaseReportEcoGraphForm::PrintNPVTotal(TReportCanvas* ReportPrinter)
{
    ShowOrPrint(NetPresentValueGraph(), ReportPrinter);
}

void TKVBaseReportEcoGraphForm::PrintPayBack(TReportCanvas* ReportPrinter)
{
    ShowOrPrint(PayBackGraph(), ReportPrinter);
}

void TKVBaseReportEcoGraphForm::PrintIRR(TReportCanvas* ReportPrinter)
{
    ShowOrPrint(IRRGraph(), ReportPrinter);
}

// --- the three windows ----------------------------------------------------------------------

TNetPresentValueCompareGraphForm::TNetPresentValueCompareGraphForm(QWidget* Parent) : TKVBaseReportEcoGraphForm(Parent)
{
    setObjectName(QStringLiteral("NetPresentValueCompareGraphForm"));
}

QString TNetPresentValueCompareGraphForm::RootNodeText() const { return GraphTr("Net Present Value, graphic"); }

TDiscountedPaybackPeriodGraphicForm::TDiscountedPaybackPeriodGraphicForm(QWidget* Parent)
    : TKVBaseReportEcoGraphForm(Parent)
{
    setObjectName(QStringLiteral("DiscountedPaybackPeriodGraphicForm"));
}

QString TDiscountedPaybackPeriodGraphicForm::RootNodeText() const
{
    return GraphTr("Discounted Payback Period, graphic");
}

TIRRGraphicForm::TIRRGraphicForm(QWidget* Parent) : TKVBaseReportEcoGraphForm(Parent)
{
    setObjectName(QStringLiteral("IRRGraphicForm"));
}

QString TIRRGraphicForm::RootNodeText() const { return GraphTr("Internal Rate of Return, graphic"); }

// --- registration -----------------------------------------------------------------------------

void RegisterEcoGraphCompare()
{
    RegisterReportFormClass(QStringLiteral("TNetPresentValueCompareGraphForm"),
                            [] { return std::make_unique<TNetPresentValueCompareGraphForm>(); });
    RegisterReportFormClass(QStringLiteral("TDiscountedPaybackPeriodGraphicForm"),
                            [] { return std::make_unique<TDiscountedPaybackPeriodGraphicForm>(); });
    RegisterReportFormClass(QStringLiteral("TIRRGraphicForm"), [] { return std::make_unique<TIRRGraphicForm>(); });
    ReportVisibilityConditions()[QStringLiteral("TDiscountedPaybackPeriodGraphicForm")] = InvestOrBudgetModule;
    ReportVisibilityConditions()[QStringLiteral("TIRRGraphicForm")] = InvestOrBudgetModule;
}

void UnregisterEcoGraphCompare()
{
    // The net present value window was registered without a visibility condition, so for its name
    // only the class registration is there to be undone.
    for (const char* c : {"TNetPresentValueCompareGraphForm", "TDiscountedPaybackPeriodGraphicForm", "TIRRGraphicForm"}) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
}

}  // namespace kx
