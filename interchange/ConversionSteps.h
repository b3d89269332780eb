// The conversion steps of the driver's list and the helpers they share to reach the
// data of the alternative being converted.
#pragma once

#include "interchange/VersionConversion.h"

#include <functional>

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;
class TEnergyPlant;
class TOperState;

// The step the final pass runs, and the one that runs after the list in a final pass.
const TConversionStep& FinalPassStep();
const TConversionStep& UnifyIdsStep();

// --- reaching the data ---------------------------------------------------------------
// The category node of a base id (nullptr when the tree has none).
TKVSubData* CategoryNode(TKVMain& Alt, int32_t BaseId);
// Child Index of a category (a group node), nullptr when missing.
TKVSubData* GroupNode(TKVMain& Alt, int32_t BaseId, int32_t Index);
// The items of the child nodes of a node, in tree order.
void ForEachItem(TKVSubData* Node, const std::function<void(TKVBaseData&)>& Visit);
// The payments of a group: its items and, below payment groups, theirs.
void ForEachPayment(TKVSubData* Node, const std::function<void(TKVBaseData&)>& Visit);
// The energy conversion units, the production units among them, and a unit's first
// operation state (nullptr without one).
void ForEachEnergyPlant(TKVMain& Alt, const std::function<void(TEnergyPlant&)>& Visit);
void ForEachProductionUnit(TKVMain& Alt, const std::function<void(TEnergyPlant&)>& Visit);
TOperState* FirstOperState(TEnergyPlant& Unit);

// --- formula texts ----------------------------------------------------------------------
// The first occurrence of Old (case ignored) replaced by New.
QString ReplaceFirst(const QString& Text, const QString& Old, const QString& New);

// --- the steps ----------------------------------------------------------------------------
void MoveInvestmentsToMonthStart(TVersionConversion& C);
void SetDataProviderClass(TVersionConversion& C);
void ExtendShortCalcPeriod(TVersionConversion& C);
void RenamePrivateWireSymbols(TVersionConversion& C);
void ReplacePriorityWords(TVersionConversion& C);
void SortWindConversionTables(TVersionConversion& C);
void RenewPaymentUniqueIds(TVersionConversion& C);
void FillEmptyPriorities(TVersionConversion& C);
void RenameTaxFunctions(TVersionConversion& C);
void TidyWeatherDependence(TVersionConversion& C);
void TakeFirstPointPowerUnits(TVersionConversion& C);
void StorageCapacitiesAsTexts(TVersionConversion& C);
void SetTimeSeriesDataTypes(TVersionConversion& C);
void EnablePrivateWireOperation(TVersionConversion& C);
void UnifyCategoryUniqueIDs(TVersionConversion& C);

void HeatPumpFormulas(TVersionConversion& C);
void ElectricCarsAndMarketNames(TVersionConversion& C);
void ConstantEnvironmentIndexes(TVersionConversion& C);
void BlowOffToRejection(TVersionConversion& C);
void UnitsOfMeasureAsTexts(TVersionConversion& C);
void PrioritiesAsReals(TVersionConversion& C);

void GeneralStorages(TVersionConversion& C);

}  // namespace kx
