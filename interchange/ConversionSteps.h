// The conversion steps of the driver's list and the helpers they share to reach the
// data of the alternative being converted.
#pragma once

#include "interchange/VersionConversion.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;
class TEnergyPlant;
class TOperState;
class TFuels;
class TPowerCurve;
class TenergyType;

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
// The fuels of the fuel category in tree order (without the built-in carriers of the
// demand types, which older projects did not have, unless asked for), and the fuel of
// an id (nullptr for 0 or an id no fuel has).
std::vector<TFuels*> ProjectFuels(TKVMain& Alt, bool WithBuiltInCarriers);
TFuels* FuelOfId(TKVMain& Alt, uint32_t Id);
// The energy conversion units with their nodes (the node's form tells the unit's kind).
void ForEachUnitNode(TKVMain& Alt, const std::function<void(TKVSubData&, TEnergyPlant&)>& Visit);
// Deletes an item's connections to fuel consumers, from the last to the first.
void DeleteFuelConsumerConnections(TKVBaseData& Item);
// Removes that entry from the point's energy types; false when the point has none such.
bool RemoveEnergyType(TPowerCurve& Point, const TenergyType* Type);

// --- formula texts ----------------------------------------------------------------------
// The first occurrence of Old (case ignored) replaced by New.
QString ReplaceFirst(const QString& Text, const QString& Old, const QString& New);
// Number replaced by With wherever it stands as a whole number (not inside a longer
// number, a name or a decimal part).
QString ReplaceWholeNumber(const QString& Text, const QString& Number, const QString& With);
// Equal when the ASCII letters are compared without case (other letters as they are).
bool SameAsciiText(const QString& A, const QString& B);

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

// --- versions 4.7.20 to 4.8.461 -----------------------------------------------------------
void WindSolarTextsAndTransmissionMarkets(TVersionConversion& C);
void CO2UnitsAndMarketFactors(TVersionConversion& C);
void NoDotsInSeriesNames(TVersionConversion& C);
void BoilerSubstitutionInTrading(TVersionConversion& C);
void SeveralFuelsPerUnit(TVersionConversion& C);
void StorageContentsAndDuplicateIds(TVersionConversion& C);
void UseNonAvailabilityPeriods(TVersionConversion& C);
void EmptyPowerCurveTexts(TVersionConversion& C);
void SeriesFunctionConversionTypes(TVersionConversion& C);
void ProductionHistoryMapLists(TVersionConversion& C);

// The older history ids of a unit as entries of its map list ("Elec_Prod;<id>" or
// "Elec_Cons;<id>", "Heat_Prod;<id>"); the ids become 0. The map list is emptied first
// when one of the ids is set.
void HistoryIdsToMapList(QStringList& Map, uint32_t& ElProd, uint32_t& HeatProd, bool ProducesElectricity);

// What the trading module converts of its own set-up (category 720) for data saved up to
// 4.8.461: its traded units' and the set-up's history ids. It adds the unique ids of the
// units that belong to a traded unit to TradedUnitIds; those keep their own ids. Empty
// until the trading module fills it.
struct TConversionHooks {
    std::function<void(TKVMain& Alt, TKVSubData& TradingSetUp, QList<uint32_t>& TradedUnitIds)> TradingHistoryMaps;
};
TConversionHooks& ConversionHooks();

// --- versions 4.9.1 to 4.9.412 ------------------------------------------------------------
void PaymentElectricityFunctions(TVersionConversion& C);
void SingleOutputOfSolarAndHeatPumps(TVersionConversion& C);
void FuelOutputsOfUnits(TVersionConversion& C);
void WindFuelInputAndIncomeGraphic(TVersionConversion& C);
void InletOutletCapacityTexts(TVersionConversion& C);
void EnergyTypesOfSolarAndHeatPumps(TVersionConversion& C);
void SeriesPrognosisIds(TVersionConversion& C);

// --- versions 5.0.070 to 5.0.380 ----------------------------------------------------------
void ProjectDescriptionTexts(TVersionConversion& C);
void SeriesNamesInFunctions(TVersionConversion& C);
void PoundsAndStorageLossFormulas(TVersionConversion& C);
void SeriesColoursOnActiveList(TVersionConversion& C);
void BuiltInProductionFunctions(TVersionConversion& C);
void ProjectIdentFromReference(TVersionConversion& C);
void RestrictionPlanPeriods(TVersionConversion& C);
void SiteHydraulicDataOfThreeCarriers(TVersionConversion& C);
void RestrictionsSpanningPeriod(TVersionConversion& C);

// A warning of the conversion in the program's event log (never a message box).
void LogConversionWarning(const QString& Text);

}  // namespace kx
