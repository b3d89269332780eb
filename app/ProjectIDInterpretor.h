// The rules of a project's calculation module shared by the project-identification
// window and the ribbon: which change asks the user first, how the planning period
// follows the module, how a new module reaches the data trees of the alternatives,
// and the calculation-step lengths offered.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace kx {

class TEcoFinanceBaseData;
class TExtCond;
class TKVMain;
class TProjectID;
class TecoExtCondBaseData;

// The module a user asks for, in the order of the module combo box.
enum TModuleTypes : int32_t { DESIGN = 0, FINANCE = 1, ACCOUNTING = 2, OPERATION = 3 };
// "DESIGN", "FINANCE", "ACCOUNTS", "OPERATION".
QString ModuleTypeName(TModuleTypes Module);

struct TWarningFlagVars {
    TModuleTypes senderType = DESIGN;
    bool warningFlag = false;
    QString warningStr;
    static TWarningFlagVars create(TModuleTypes SenderType, bool WarningFlag, const QString& WarningStr)
    {
        return {SenderType, WarningFlag, WarningStr};
    }
};

// The items of an alternative that the module rules and the ribbon read (nullptr when
// its tree has none).
TProjectID* ProjectIDOf(TKVMain& Alt);
TExtCond* ExtCondOf(TKVMain& Alt);
TecoExtCondBaseData* EconomyRootOf(TKVMain& Alt);
TEcoFinanceBaseData* FinanceBaseOf(TKVMain& Alt);

class TProjectIDInterpretor {
public:
    // The current alternative's module as the settings report it (-1: none).
    static int32_t CurrentModule();
    // The same as a module type; false when no module is selected.
    static bool CurrentModuleType(TModuleTypes& Module);

    // Remembers the current module before its flags change.
    void setPreModuleSelection();
    // Sets warningFlag and warningStr when the change asks for the user's confirmation.
    void CheckForWarningFlags(TWarningFlagVars& WFVars);
    // Adapts the current alternative's planning period to the module asked for.
    void UpdateProjectModule(TModuleTypes ModuleType);
    // After the module flags of BaseData were written: the data trees follow, and a
    // change of the reference reaches every alternative.
    void WriteModuleDataToKVMain(TProjectID& BaseData);
    // " 1 Minutes" .. " 60 Minutes" and the minutes of each caption.
    static void GenerateCalcStepLengths(QStringList& Items, std::vector<int32_t>& PeriodMinuteList);
    // The caption of a step.
    static QString CalcStepCaption(int32_t Minutes);

    int32_t FoldModuleselected = -1;
};

TProjectIDInterpretor& GetProjectIDInterpretor();

// Sets the module flag of Module in the item (which clears the other three).
void SetModuleFlag(TProjectID& Item, TModuleTypes Module);
// Rebuilds the alternative's data tree and report tree for its module.
void RebuildTreesForModule(TKVMain& Alt);

}  // namespace kx
