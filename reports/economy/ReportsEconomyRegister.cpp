/*
 * Puts the economy report windows into the form factory under their class names and sets
 * conditions for offering some of them. The factory and the condition map are reached through
 * shared accessors, and the finaliser takes out what the registration put in. Conditions are
 * stored as functions, so they look at the project data when they are called, not at registration.
 */
#include "reports/economy/ReportsEconomyRegister.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "reports/economy/CashFlowReports.h"
#include "reports/economy/EcoNPCStrategyForm.h"
#include "reports/economy/EnvironmentReports.h"
#include "reports/economy/GraphicalReportForm.h"
#include "sites/StrategyData.h"

namespace kx {

namespace {

// Has to name every class registered below: FinalizeReportsEconomyUnits works from this list
// alone, so a class left out would stay in the factory.
const char* const kEconomyReportClasses[] = {"TEcoNPCStrategyForm",       "TCashFlowSummary",   "TecoCashFlowAnnualform",
                                             "TEnvironmentsummaryReport", "TenvMonthlyRepForm", "TEnvironmentAnnualReport",
                                             "TGraphicalReportForm"};

// Also false when there is no project service or no project data, so the reports that depend on it
// are not offered then.
bool InvestOrBudget()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

}  // namespace

void RegisterReportsEconomyUnits()
{
    RegisterReportFormClass(QStringLiteral("TEcoNPCStrategyForm"), [] { return std::make_unique<TEcoNPCStrategyForm>(); });
    RegisterReportFormClass(QStringLiteral("TCashFlowSummary"), [] { return std::make_unique<TCashFlowSummary>(); });
    RegisterReportFormClass(QStringLiteral("TecoCashFlowAnnualform"),
                            [] { return std::make_unique<TecoCashFlowAnnualform>(); });
    RegisterReportFormClass(QStringLiteral("TEnvironmentsummaryReport"),
                            [] { return std::make_unique<TEnvironmentsummaryReport>(); });
    RegisterReportFormClass(QStringLiteral("TenvMonthlyRepForm"), [] { return std::make_unique<TenvMonthlyRepForm>(); });
    RegisterReportFormClass(QStringLiteral("TEnvironmentAnnualReport"),
                            [] { return std::make_unique<TEnvironmentAnnualReport>(); });
    RegisterReportFormClass(QStringLiteral("TGraphicalReportForm"), [] { return std::make_unique<TGraphicalReportForm>(); });
    // The strategy report explains the automatic strategy only.
    ReportVisibilityConditions()[QStringLiteral("TEcoNPCStrategyForm")] = [] {
        TStrategyDataCalc* sc = GetStrategyDataCalc();
        const TStrategyData* s = sc ? sc->GetData() : nullptr;
        // Missing strategy data gives false, the same answer as a user-defined strategy.
        return s && s->StrategyMode() != smUserDefined;
    };
    for (const char* c : {"TCashFlowSummary", "TecoCashFlowAnnualform", "TEnvironmentsummaryReport"})
        ReportVisibilityConditions()[QString::fromLatin1(c)] = InvestOrBudget;
    // Listed as conditional in the register, yet always offered.
    ReportVisibilityConditions()[QStringLiteral("TenvMonthlyRepForm")] = [] { return true; };
}

void FinalizeReportsEconomyUnits()
{
    for (const char* c : kEconomyReportClasses) {
        UnregisterReportFormClass(QString::fromLatin1(c));
        // TEnvironmentAnnualReport and TGraphicalReportForm are given no condition above; they are
        // in the list for the factory's sake.
        ReportVisibilityConditions().remove(QString::fromLatin1(c));
    }
}

}  // namespace kx
