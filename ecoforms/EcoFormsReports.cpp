/*
 * Ties the class names of the economy reports to factories that build their forms and to
 * conditions that tell whether a report is offered. RegisterEcoFormsReports fills the two shared
 * tables and FinalizeEcoFormsReports takes the same names out again. The conditions are stored as
 * functions and read the module selection each time they are called, so a changed selection needs
 * no new registration.
 */
#include "ecoforms/EcoFormsReports.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "ecoforms/EcoAssumptions.h"
#include "ecoforms/EcoCashFlowMonth.h"
#include "ecoforms/EcoKeyNumbers.h"
#include "ecoforms/EcoStatementReports.h"

#include <functional>

namespace kx {

namespace {

// Null without a project calculation; the conditions that use it test for that and answer false.
const TProjectID* SelectedModules()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// An empty Visible leaves the name without an entry in the condition table, which is how the
// assumptions report is registered.
template <class T>
void Register(const char* ClassName, std::function<bool()> Visible)
{
    const QString name = QString::fromLatin1(ClassName);
    RegisterReportFormClass(name, [] { return std::make_unique<T>(); });
    if (Visible) ReportVisibilityConditions()[name] = std::move(Visible);
}

// Must hold the same names as the Register calls below: a name left out here would stay in the
// factory after FinalizeEcoFormsReports.
const char* const kClasses[] = {"TEconomyCashFlowMonthfrm",      "TEcoOperationIncomeform", "TecoInvestmentKeynumbers",
                                "TEcoIncomeStatfrm",             "TEcoIncomeStatementSummaryFrm",
                                "TecoBalanceSheetAnnual",        "TecoBalanceSheetSummaryfrm",
                                "TecoAssumptionsfrm"};

}  // namespace

void RegisterEcoFormsReports()
{
    auto budget = [] {
        const TProjectID* p = SelectedModules();
        return p && p->BudgetModuleSelected();
    };
    Register<TEconomyCashFlowMonthfrm>("TEconomyCashFlowMonthfrm", [] {
        const TProjectID* p = SelectedModules();
        return p && (p->DesignModuleSelected() || p->InvestModuleSelected() || p->OperationModuleSelected() ||
                     p->BudgetModuleSelected());
    });
    Register<TEcoOperationIncomeform>("TEcoOperationIncomeform", [] {
        const TProjectID* p = SelectedModules();
        return p && (p->DesignModuleSelected() || p->OperationModuleSelected());
    });
    Register<TecoInvestmentKeynumbers>("TecoInvestmentKeynumbers", [] { return true; });
    Register<TEcoIncomeStatfrm>("TEcoIncomeStatfrm", budget);
    Register<TEcoIncomeStatementSummaryFrm>("TEcoIncomeStatementSummaryFrm", budget);
    Register<TecoBalanceSheetAnnual>("TecoBalanceSheetAnnual", budget);
    Register<TecoBalanceSheetSummaryfrm>("TecoBalanceSheetSummaryfrm", budget);
    Register<TecoAssumptionsfrm>("TecoAssumptionsfrm", {});
    // The chart window itself is registered with the windows (ecoforms/ui).
    ReportVisibilityConditions()[QStringLiteral("TEcoCashFlowGraphicfrm")] = [] {
        const TProjectID* p = SelectedModules();
        return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
    };
}

void FinalizeEcoFormsReports()
{
    for (const char* c : kClasses) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
    // Only the chart's condition was set here, so there is no class to unregister with it.
    ReportVisibilityConditions().remove(QStringLiteral("TEcoCashFlowGraphicfrm"));
}

}  // namespace kx
