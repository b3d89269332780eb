/*
 * Turns a constant table of report windows into registrations. RegisterProgramReportForms walks
 * the rows in order and hands the register each row's class name, node text, id and expand type,
 * with up to two callbacks. The callbacks carry just the class name and look up the shown
 * condition or the child provider when they are called, so those two registries may be filled
 * after this code has run.
 */
#include "app/ReportRegister.h"

#include "document/NeighbourServices.h"

namespace kx {

namespace {

// rsAlways leaves the visibility callback empty; rsCondition installs one that hides the report
// only if a condition registered for its class returns false.
enum TReportShown : uint8_t { rsAlways, rsCondition };

// The rows are initialised by position, so the field order must match them. The two defaulted
// fields come last so that most rows can stop after Shown.
struct TProgramReportEntry {
    // The id 200 is also tested in RegisterProgramReportForms; renumbering that row alone would
    // lose its trading text.
    int32_t BaseID;
    const char* NodeText;
    // Also the lookup key for conditions and child providers. A spelling that differs from the
    // registered key raises no error: a conditional report is then shown and a parent lists no
    // children.
    const char* FormClass;
    TExpandType Expand;
    TReportShown Shown;
    const char* PrePeriodText = "";
    bool ListsChildren = false;
};

// In tree order.
const TProgramReportEntry ProgramReportEntries[] = {
    {100, "Production, graphic", "TTimeSeriesResultForm", etDepending, rsAlways},
    {150, "Production, carpets", "TTimeseriesInvestigatorSelectorform", etNone, rsAlways},
    {175, "Transmission, graphic", "TNetModelGraphicForm", etDepending, rsCondition, "", true},
    {200, "Energy conversion, annual", "TMainResultForm", etDepending, rsAlways},
    {300, "Energy conversion, monthly", "TMonthReport", etDepending, rsAlways},
    {350, "Energy conversion, summary", "TEnergyConversionSummary", etNone, rsCondition},
    {400, "Duration Curves", "TDurationCurveForm", etDepending, rsCondition},
    {500, "Sankey diagram", "TSankeyForm", etNone, rsAlways},
    {501, "Export Dashboard", "TDashboardReportForm", etDepending, rsAlways},
    {890, "Environment, monthly", "TenvMonthlyRepForm", etAllways, rsCondition},
    {892, "Environment, annual", "TEnvironmentAnnualReport", etAllways, rsAlways},
    {900, "Environment, summary", "TEnvironmentsummaryReport", etNone, rsCondition},
    {1000, "Production Plan", "TProductionPlan", etNone, rsCondition},
    {10000, "Cash flow, monthly", "TEconomyCashFlowMonthfrm", etAllways, rsCondition},
    {10005, "Cash flow, annual", "TecoCashFlowAnnualform", etAllways, rsCondition},
    {10010, "Cash flow, summary", "TCashFlowSummary", etNone, rsCondition},
    {10020, "Cash flow, graphic", "TEcoCashFlowGraphicfrm", etNone, rsCondition},
    {10030, "Operation Income", "TEcoOperationIncomeform", etNone, rsCondition},
    {10040, "Key financial figures", "TecoInvestmentKeynumbers", etNone, rsAlways},
    {10060, "Income Statement", "TEcoIncomeStatfrm", etAllways, rsCondition},
    {10080, "Income Statement, summary", "TEcoIncomeStatementSummaryFrm", etNone, rsCondition},
    {10100, "Balance Sheet", "TecoBalanceSheetAnnual", etAllways, rsCondition, "Opening Balance"},
    {10110, "Balance Sheet, summary", "TecoBalanceSheetSummaryfrm", etNone, rsCondition},
    {12000, "Catalogue of technical assumptions", "TTAssumptionsForm", etNone, rsAlways},
    {12100, "Catalogue of economic assumptions", "TecoAssumptionsfrm", etNone, rsAlways},
    {20000, "Operation strategy calculation", "TEcoNPCStrategyForm", etNone, rsCondition},
    {20090, "Graphical layout", "TGraphicalReportForm", etNone, rsAlways},
    {20095, "Project reports", "TCombinedReportForm", etGetList, rsAlways, "", true},
    {20500, "CalculationLog", "TKXCalculationReportForm", etNone, rsAlways},
    {21000, "Compare energy conversion", "TMainResultCompareForm", etDepending, rsCondition},
    {21500, "Compare environment", "TEnvironmentCompareForm", etDepending, rsCondition},
    {22000, "Compare cash flow", "TCashFlowCompareForm", etDepending, rsCondition},
    {22100, "Compare income statement", "TecoIncomeStatementCompareForm", etDepending, rsCondition},
    {22200, "Compare key financial figures", "TecoInvestmentKeynumbersCompare", etCompList, rsCondition, "", true},
    {100000, "Test", "TkmarktMainReportForm", etAllways, rsCondition},
    {10222010, "Discounted Payback Period, graphic", "TDiscountedPaybackPeriodGraphicForm", etNone, rsCondition},
    {10222020, "Net Present Value, graphic", "TNetPresentValueCompareGraphForm", etNone, rsAlways},
    {10222030, "Internal Rate of Return, graphic", "TIRRGraphicForm", etNone, rsCondition},
};

}  // namespace

// Adds to the register without clearing it; the start-up empties it just before the call.
void RegisterProgramReportForms(TRepFormDataRegister& Register, TMainApplication MainApplication)
{
    for (const TProgramReportEntry& e : ProgramReportEntries) {
        const QString formClass = QString::fromLatin1(e.FormClass);
        QString text = QString::fromUtf8(e.NodeText);
        // Under maKaloriMARKT the node reads "Energy conversion" instead of "Energy conversion,
        // annual"; its id and window class stay the same.
        if (e.BaseID == 200 && MainApplication == maKaloriMARKT) text = QStringLiteral("Energy conversion");
        TRepIsVisibleCb visible;
        if (e.Shown == rsCondition)
            visible = [formClass] {
                // Read anew on each call, so a condition installed or replaced later takes effect
                // without registering again.
                const auto& conditions = ReportVisibilityConditions();
                const auto it = conditions.constFind(formClass);
                // No entry, or an empty one, means shown. The end test has to come first, because
                // the end iterator must not be read.
                return it == conditions.constEnd() || !*it || (*it)();
            };
        TRepGetListOfChildReports children;
        if (e.ListsChildren)
            children = [formClass](QStringList& List) {
                // Without a provider the list stays as the caller passed it.
                const auto& providers = ReportChildListProviders();
                const auto it = providers.constFind(formClass);
                if (it != providers.constEnd() && *it) (*it)(List);
            };
        // Both lambdas hold their own copy of formClass, since they outlive this pass of the loop.
        Register.RegisterReportForm(formClass, text, e.BaseID, e.Expand, std::move(visible), std::move(children),
                                    QString::fromUtf8(e.PrePeriodText));
    }
}

}  // namespace kx
