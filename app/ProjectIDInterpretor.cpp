/*
 * Keeps the rules for changing a project's calculation module: when a change needs the user's
 * consent, how the planning period is fitted and how the new module reaches the data trees. The
 * module in force is read from the settings at each call, so the order of calls matters.
 * setPreModuleSelection, CheckForWarningFlags and UpdateProjectModule look at the old module and
 * belong before the flags are written; WriteModuleDataToKVMain belongs after. The remembered
 * module lives in the one interpretor that GetProjectIDInterpretor hands out.
 */
#include "app/ProjectIDInterpretor.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondData.h"

namespace kx {

namespace {

const char* const WarningSimplerModule =
    "Warning: You may lose data if you change \"Projecting\" to a simpler module. Do you still wish to change?";
const char* const WarningFromOperation =
    "Warning: You may lose data if you change from \"Operation\" to another module. Do you still wish to change?";
const char* const WarningDepreciations = "Warning: Depreciations will be lost. Do you still wish to change?";

// Settings numbers of the modules.
constexpr int32_t SettingsDesign = 1, SettingsFinance = 2, SettingsOperation = 3, SettingsAccounts = 5;

// Investments, and financing and taxation items, anywhere below the economy root.
void CountEconomyItems(TKVMain& Alt, TKVBaseData* Data, int32_t& Investments, int32_t& Others)
{
    if (!Data) return;
    // Belongs to the parent alone: direct children of a finance node count whatever their class,
    // while deeper ones need a finance parent of their own or a taxation class.
    const bool financing = dynamic_cast<TEcoFinanceBaseData*>(Data) != nullptr;
    for (int32_t i = 0; i < Alt.GetDataCount(Data); ++i) {
        TKVBaseData* c = Alt.GetData(Data, i);
        if (!c) continue;
        // Investments are tested first, so one that lies under a finance node is not counted among
        // the others too.
        if (dynamic_cast<TInvestmentData*>(c)) ++Investments;
        else if (financing || dynamic_cast<TTaxationData*>(c)) ++Others;
        // Counted items are searched as well. The totals only grow, so the caller starts them at
        // 0.
        CountEconomyItems(Alt, c, Investments, Others);
    }
}

}  // namespace

QString ModuleTypeName(TModuleTypes Module)
{
    switch (Module) {
    case DESIGN: return QStringLiteral("DESIGN");
    case FINANCE: return QStringLiteral("FINANCE");
    case ACCOUNTING: return QStringLiteral("ACCOUNTS");
    case OPERATION: return QStringLiteral("OPERATION");
    }
    // Reached only by a number outside the enumeration.
    return QString();
}

// The cast gives null for a missing item and for one of another class alike, so callers have one
// test to make.
TProjectID* ProjectIDOf(TKVMain& Alt) { return dynamic_cast<TProjectID*>(Alt.GetDataLevel0(100)); }
TExtCond* ExtCondOf(TKVMain& Alt) { return dynamic_cast<TExtCond*>(Alt.GetDataLevel0(200)); }
TecoExtCondBaseData* EconomyRootOf(TKVMain& Alt) { return dynamic_cast<TecoExtCondBaseData*>(Alt.GetDataLevel0(800)); }

// Looks only at direct children of the economy root; the first match wins.
TEcoFinanceBaseData* FinanceBaseOf(TKVMain& Alt)
{
    TKVBaseData* root = EconomyRootOf(Alt);
    if (!root) return nullptr;
    for (int32_t i = 0; i < Alt.GetDataCount(root); ++i)
        if (auto* f = dynamic_cast<TEcoFinanceBaseData*>(Alt.GetData(root, i))) return f;
    return nullptr;
}

int32_t TProjectIDInterpretor::CurrentModule()
{
    const TSettings* s = Settings();
    return s ? s->GetSelectedModule() : -1;
}

// The settings numbers are not the enumeration's: 5 becomes ACCOUNTING, which is 2. On false,
// Module keeps what the caller put there.
bool TProjectIDInterpretor::CurrentModuleType(TModuleTypes& Module)
{
    switch (CurrentModule()) {
    case SettingsDesign: Module = DESIGN; return true;
    case SettingsFinance: Module = FINANCE; return true;
    case SettingsAccounts: Module = ACCOUNTING; return true;
    case SettingsOperation: Module = OPERATION; return true;
    default: return false;
    }
}

// If this ran after the flags were written, WriteModuleDataToKVMain would find no difference and
// leave the trees as they were.
void TProjectIDInterpretor::setPreModuleSelection() { FoldModuleselected = CurrentModule(); }

// Only ever raises the warning: without a reason to ask, WFVars stays as passed, so the caller
// hands it in cleared.
void TProjectIDInterpretor::CheckForWarningFlags(TWarningFlagVars& WFVars)
{
    bool economyItems = false, investments = false;
    {
        // The inner block ends the guard before CurrentModule is read below, which must see the
        // caller's alternative and not the last one of the loop.
        TCurrentKVMainGuard restore;
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain& alt = *list.Items(i);
            SetCurrentKVMain(&alt);
            int32_t invest = 0, others = 0;
            CountEconomyItems(alt, EconomyRootOf(alt), invest, others);
            // One alternative with items is enough, since the flags are never reset between
            // alternatives.
            if (invest + others > 0) economyItems = true;
            if (invest > 0) investments = true;
        }
    }
    const int32_t current = CurrentModule();
    const bool projecting = current == SettingsFinance || current == SettingsAccounts;
    const char* text = nullptr;
    switch (WFVars.senderType) {
    case DESIGN:
        if (projecting && economyItems) text = WarningSimplerModule;
        else if (current == SettingsOperation) text = WarningFromOperation;
        break;
    case FINANCE:
        // Going from accounts to finance asks only when there are investments; financing or
        // taxation items alone raise no question.
        if (current == SettingsOperation) text = WarningFromOperation;
        else if (current == SettingsAccounts && investments) text = WarningDepreciations;
        break;
    case ACCOUNTING:
        if (current == SettingsOperation) text = WarningFromOperation;
        break;
    case OPERATION:
        if (projecting && economyItems) text = WarningSimplerModule;
        break;
    }
    if (!text) return;
    WFVars.warningFlag = true;
    WFVars.warningStr = QString::fromUtf8(text);
}

void TProjectIDInterpretor::UpdateProjectModule(TModuleTypes ModuleType)
{
    TKVMain* alt = CurrentKVMain();
    TExtCond* ec = alt ? ExtCondOf(*alt) : nullptr;
    if (!ec) return;
    // Both dates are read before either is set, so the old end can be written back unchanged
    // below.
    const TDateTime start = ec->GetCalcStart();
    const TDateTime end = ec->GetCalcEnd();
    if (ModuleType != OPERATION) {
        const TDateTime newStart = StartOfTheMonth(start);
        ec->SetCalcStart(newStart);
        // Design, or leaving operation, gives twelve months from the first of the month: a start
        // of 15 March becomes 1 March, ending 1 March a year later.
        if (ModuleType == DESIGN || CurrentModule() == SettingsOperation) ec->SetCalcEnd(IncMonth(newStart, 12));
        else ec->SetCalcEnd(end);
    } else if (end - start > 366) {
        // Operation keeps its start and any shorter period. The difference is in days, so a full
        // leap year of 366 still passes uncut.
        ec->SetCalcEnd(IncMonth(start, 12));
    }
}

void RebuildTreesForModule(TKVMain& Alt)
{
    Alt.InitializeDataTree(true);
    if (KVMainHooks().UpdateTree) KVMainHooks().UpdateTree(Alt);
    // Looked up only after the data tree was rebuilt, so the dates come from the item that the
    // tree holds now.
    if (TExtCond* ec = ExtCondOf(Alt)) Alt.UpdateReportTree(ec->GetCalcStart(), ec->GetCalcEnd());
}

void SetModuleFlag(TProjectID& Item, TModuleTypes Module)
{
    switch (Module) {
    case DESIGN: Item.SetDesignModuleSelected(true); break;
    case FINANCE: Item.SetInvestModuleSelected(true); break;
    case ACCOUNTING: Item.SetBudgetModuleSelected(true); break;
    case OPERATION: Item.SetOperationModuleSelected(true); break;
    }
}

void TProjectIDInterpretor::WriteModuleDataToKVMain(TProjectID& BaseData)
{
    // Without a real change of module the costly part is skipped, and the calculation is not
    // marked as changed.
    if (CurrentModule() == FoldModuleselected) return;
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    RebuildTreesForModule(*alt);
    BaseData.SetCalcChanged(true);
    TKVMainList& list = KVMainList();
    // Only the first alternative, the reference, passes its module on; a change in another one
    // stays there.
    if (list.IndexOf(alt) != 0 || list.Count() < 2) return;
    TCurrentKVMainGuard restore;
    for (int32_t i = 1; i < list.Count(); ++i) {
        TKVMain& other = *list.Items(i);
        SetCurrentKVMain(&other);
        if (TProjectID* pid = ProjectIDOf(other)) {
            pid->SetDesignModuleSelected(BaseData.DesignModuleSelected());
            pid->SetInvestModuleSelected(BaseData.InvestModuleSelected());
            pid->SetBudgetModuleSelected(BaseData.BudgetModuleSelected());
            pid->SetOperationModuleSelected(BaseData.OperationModuleSelected());
        }
        RebuildTreesForModule(other);
    }
    // The reference was current on entry, as the test above ensures, so this is the same
    // alternative again.
    SetCurrentKVMain(list.Items(0));
}

QString TProjectIDInterpretor::CalcStepCaption(int32_t Minutes)
{
    return QStringLiteral(" %1 %2").arg(Minutes).arg(QStringLiteral("Minutes"));
}

void TProjectIDInterpretor::GenerateCalcStepLengths(QStringList& Items, std::vector<int32_t>& PeriodMinuteList)
{
    Items.clear();
    PeriodMinuteList.clear();
    // Each length divides 60, so whole steps fill an hour. Both lists share their index: entry 8
    // is " 15 Minutes" and 15.
    for (int32_t m : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}) {
        Items << CalcStepCaption(m);
        PeriodMinuteList.push_back(m);
    }
}

TProjectIDInterpretor& GetProjectIDInterpretor()
{
    static TProjectIDInterpretor interpretor;
    return interpretor;
}

}  // namespace kx
