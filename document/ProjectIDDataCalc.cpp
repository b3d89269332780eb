/*
 * Bridges the project's setup item, number 100 in the current main object, to calculation,
 * warnings and stored meta information. The item is looked up on demand and its pointer kept until
 * Clear or UpdateInternalData drops it, so a change of alternative must be followed by one of
 * these. Warning texts are built as a chain, in which each step takes the text so far and returns
 * it extended. Questions to other subsystems go through installable callbacks, which are tested
 * before they are called.
 */
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataCast.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QCoreApplication>

namespace kx {

// Empty until installed, so it must be tested before a call; calling an empty std::function
// throws.
std::function<void(bool)> OnSetDiagramFuelBus;

TMilpWarningProbes& MilpWarningProbes()
{
    // Built on the first call, so a subsystem can install its probes during start-up whatever the
    // order of static initialisation. All callers share this one record.
    static TMilpWarningProbes probes;
    return probes;
}

TProjectIDCalc* GetProjectIDCalc() { return CachedRootDataAs<TProjectIDCalc>(ridProjectIDCalc); }

void MarkProjectIDCalcChanged()
{
    TKVMain* main = CurrentKVMain();
    if (!main) return;
    // Reaches the item directly, not through the calculation object, so the mark is set even when
    // no such object exists.
    if (auto* pid = dynamic_cast<TProjectID*>(main->GetDataLevel0(100))) pid->SetCalcChanged(true);
}

void RegisterProjectIDCalcUnit()
{
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TProjectIDCalc); });
}

TProjectID* TProjectIDCalc::GetData()
{
    // A failed lookup leaves the pointer null, so the next call tries again.
    if (!FData)
        if (TKVMain* main = CurrentKVMain()) FData = dynamic_cast<TProjectID*>(main->GetDataLevel0(100));
    return FData;
}

void TProjectIDCalc::UpdateInternalData(TDateTime, TDateTime)
{
    // GetData keeps a non-null pointer, so without this reset the item of the earlier alternative
    // would stay in use.
    FData = nullptr;
    GetData();
}

int32_t TProjectIDCalc::TimestepsPerHour()
{
    // Always the current alternative's item, whichever object is asked.
    TProjectIDCalc* current = GetProjectIDCalc();
    // Falls back to this object's own item only when there is no current calculation object.
    TProjectID* data = current ? current->GetData() : GetData();
    const int32_t step = data ? data->CalcPeriodLengthForCalculation() : 60;
    // A 15-minute step gives 4. A 40-minute step gives 1.5, which becomes 2.
    return int32_t(Round(60.0 / step));
}

TKVBaseData* TProjectIDCalc::GetProjectReports()
{
    TKVMain* main = CurrentKVMain();
    if (!main) return nullptr;
    TKVSubData* node = main->SubDataById(100);
    // The count is tested first because item 0 exists only in a non-empty list.
    if (!node || node->SubData().Count() == 0) return nullptr;
    return node->SubData().GetItems(0).BaseData();
}

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("ProjectIDDataCalc", text); }

QString Append(const QString& Init, const QString& Warning)
{
    QString r = Init;
    // The separator goes in only between warnings, so the first one starts without a blank line.
    if (!r.isEmpty()) r += QStringLiteral("\n\r");
    return r + Warning;
}
QString NotIncluded(const char* constraint)
{
    // The constraint name is translated on its own and then put in place of %s, so a translated
    // sentence must keep that marker.
    return Tr("The constraint \"%s\" has not yet been included in the MILP solver, and will thus not necessarily be "
              "complied with. ")
               .replace(QLatin1String("%s"), Tr(constraint)) +
           QLatin1Char(' ') +
           Tr("Shift to the calculation method \"Analytic method\", if you want it to be complied with, or read more "
              "about it in the How To Guide \"The MILP solver calculation method\"");
}
}  // namespace

QString TProjectIDCalc::MilpIslandOperationWarning(const QString& AInitWarnings)
{
    return Append(AInitWarnings, NotIncluded("Island operation"));
}

QString TProjectIDCalc::MilpAllowInFixedperiodsWarning(const QString& AInitWarnings)
{
    return Append(AInitWarnings, NotIncluded("Enable units to operate in fixed periods"));
}

QString TProjectIDCalc::MilpUserDefinedWarning(const QString& AInitWarnings)
{
    return Append(AInitWarnings, NotIncluded("User defined operation strategy"));
}

QString TProjectIDCalc::MilpNonLiniearFunctionUsedWarning(const QString& AInitWarnings)
{
    const auto& probe = MilpWarningProbes().PaymentsUseNonLinear;
    if (probe && probe()) return Append(AInitWarnings, NotIncluded("Non-linear functions in payments, such as Max, Min and If"));
    // With no non-linear payments, an empty text stays empty, which lets a caller still read it as
    // no warning; a text already begun gets a line break.
    return AInitWarnings.isEmpty() ? AInitWarnings : AInitWarnings + QStringLiteral("\n\r");
}

QString TProjectIDCalc::MilpRegionsBoilerWarning(const QString& AInitWarnings)
{
    const QString c = Tr("The constraint \"%s\" has been incomplete implemented in the MILP solver.")
                          .replace(QLatin1String("%s"), Tr("Energy conversion units not allowed produce to store but "
                                                           "allowed to transmit to other sites"));
    const QString d = Tr("Read more about it in the How To Guide \"The MILP solver calculation method\", how to make a "
                         "work around for remedying this.");
    return Append(AInitWarnings, c + QLatin1Char(' ') + d);
}

QString TProjectIDCalc::MilpHighLowPrioWarning(const QString& AInitWarnings)
{
    const QString e = Tr("The constraints \u201CHigh\u201D and \u201CLow\u201D in \u201CSelected priority in operation "
                         "strategy\u201D are only partly included in the MILP solver, and will thus not necessarily "
                         "result in the optimal solution.");
    const QString f = Tr("Shift to the calculation method \u201CAnalytic method\u201D or include artificial payments "
                         "giving the energy conversion unit a higher or lower cost.");
    const QString g = Tr("Read more about it in the How To Guide \u201CThe MILP solver calculation method\u201D");
    return Append(AInitWarnings, e + QLatin1Char(' ') + f + QLatin1Char(' ') + g);
}

bool TProjectIDCalc::RaiseMilpSolverWarnings(const QString& AUIWarnStr)
{
    const TMilpWarningProbes& p = MilpWarningProbes();
    // A probe that is not installed counts as false.
    auto holds = [](const std::function<bool()>& f) { return f && f(); };
    QString w;
    if (holds(p.IslandOperationActive)) w = MilpIslandOperationWarning(w);
    // This condition comes from the project item itself, so it needs no probe, only a null test.
    if (GetData() && GetData()->AllowOperationInFixedPeriods()) w = MilpAllowInFixedperiodsWarning(w);
    if (holds(p.AnyHighLowPriority)) w = MilpHighLowPrioWarning(w);
    if (holds(p.RegionBoilerWarningForHeat)) w = MilpRegionsBoilerWarning(w);
    // An empty argument leaves the decision to the probe. "UserDef" in any letter case adds the
    // warning without asking it, and any other text suppresses this warning.
    if ((AUIWarnStr.isEmpty() && holds(p.StrategyUserDefined)) ||
        AUIWarnStr.compare(QLatin1String("UserDef"), Qt::CaseInsensitive) == 0)
        w = MilpUserDefinedWarning(w);
    if (holds(p.PaymentsUseNonLinear)) w = MilpNonLiniearFunctionUsedWarning(w);
    if (w.isEmpty()) return false;
    // Everything collected goes out as one message, in the order of the tests above; the result
    // tells the caller whether there was one.
    ReportEventMessage(w, etWarning);
    return true;
}

void TProjectIDCalc::RequestFuelBusLineChange(bool NewValue)
{
    TProjectID* data = GetData();
    // An unchanged value returns early, so the user is not asked about a reset that would not
    // happen.
    if (!data || NewValue == data->ProjectUsesFuelBusLines()) return;
    const TModalResult answer = axsMessageDlg(
        Tr("Enabling/disabling distribution bars will reset current component connections, proceed regardless?"),
        mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0);
    // Any answer but Yes keeps the stored value. It is still passed to the callback below, so the
    // diagram is told the value that holds after a refusal.
    const bool value = answer == mrYes ? NewValue : data->ProjectUsesFuelBusLines();
    data->SetProjectUsesFuelBusLines(value);
    if (OnSetDiagramFuelBus) OnSetDiagramFuelBus(value);
}

void TProjectIDCalc::FillMetaInformation()
{
    TProjectID* data = GetData();
    if (!data) return;
    TProjMetaInformation& m = data->ProjMetaInfo();
    // The first selected module in this order wins: with design and operation both on, the result
    // is DESIGN. With none of the four selected, the earlier text stays.
    if (data->DesignModuleSelected()) m.Data.MainModule = QStringLiteral("DESIGN");
    else if (data->InvestModuleSelected()) m.Data.MainModule = QStringLiteral("FINANCE");
    else if (data->BudgetModuleSelected()) m.Data.MainModule = QStringLiteral("ACCOUNTS");
    else if (data->OperationModuleSelected()) m.Data.MainModule = QStringLiteral("OPERATION");
    // Taken after the main module is set but before the other fields are refreshed; this is the
    // record the text generator receives.
    const TProjMetaInformationData before = m.Data;
    TProjMetaInformationData r = m.Data;
    const int32_t alternatives = KVMainList().Count();
    // The count includes the base project: three entries give 2 alternatives and turn comparison
    // on, one entry gives 0 and leaves it off.
    r.NumOfAlternatives = alternatives - 1;
    r.CompareModule = alternatives > 1;
    r.UsesMILP = data->UseMilpSolver();
    r.Solver = data->SolverEngine();
    r.ExtSolverHandle = data->SolverEngineExternalHandle();
    r.HydraulicTransmissions = data->IncludeTransmissionConstraints();
    r.CalculationStep = data->CalcPeriodLengthMinutes();
    r.OptimisationPeriod = data->OptimizationPeriodLength() == oplYear ? Tr("Yearly Optimization") : Tr("Monthly Optimization");
    r.StorageTransfer = data->TransferInMonthCalc();
    r.FixedPeriods = data->AllowOperationInFixedPeriods();
    r.StartUp = data->StartingUPSelected();
    r.FuelProduction = data->FuelProducingUnitsSelected();
    r.GermanCHPLaw = data->AllowPrioritizingOfElecDemand();
    if (TSettings* s = Settings()) {
        const auto& items = SelectTemplateItems();
        // The cast turns a negative template index into a huge one, so this single test rejects
        // both ends of the range.
        if (size_t(s->UnitTemplate) < items.size()) r.MeassuringUnits = items[size_t(s->UnitTemplate)].Text;
        r.SaveVersion = s->SaveVersion;
    }
    r.SaveDate = Now();
    // Filled only once; a language already recorded is kept on later calls.
    if (r.Language.isEmpty())
        if (TQELVerReg* reg = QELVerRegOrNil())
            r.Language = reg->AXReadString(QStringLiteral("Locales"), QStringLiteral("ActiveLanguageName"),
                                           QStringLiteral("English"), true);
    if (OnGenerateProjMetaTexts) OnGenerateProjMetaTexts(before, m.Tags, m.Statics);
    // Fields not refreshed above, such as the descriptions, keep their values because the new
    // record began as a copy.
    m.Data = r;
}

}  // namespace kx
