// The calculation-side object of the storages of one alternative (id 650): the storage
// items in data order and, apart, those charged through an inlet and an outlet; lookups
// by index, id, name, site and carrier; sums of losses, content changes and conversion
// losses; the formula functions of storage formulas (contents, losses, cycles) and the
// storages' names as constants; the storages' part of the project meta information.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "document/RootDataRegister.h"
#include "sites/StStorageInletOutletInterface.h"

namespace kx {

class TKVBaseData;
class TKXArtExpression;
class TStStorageBaseData;
class TStStorageFuelData;
class TTimeValue;
struct TObjectStringList;

// The monthly cycles of the storage at months 0 .. Mndx - 1 (0 for Mndx <= 0).
double StorageCyclesAccumulated(int32_t Mndx, IStStorageInletOutletData& sto);

// What a store charged and discharged through an inlet and an outlet of its own did in
// a month or a year, in its carrier's energy: what its inlet took (Charging) and its
// outlet gave (Discharging), the change of its content (what the inlet put in at its
// efficiency, less what the outlet drew at its efficiency, less the standing loss) and
// its losses (the inlet's, the outlet's and the standing loss), so that Charging -
// Discharging - Losses - Outflow + Inflow = Change in every report that shows a store. An
// efficiency of 0 leaves the content change unknown: 0, everything else counted as lost.
// Outflow is what the outflow series of the store took out of its content (served, not
// the series), Inflow what a reservoir's inflow series brought into it (the series' energy
// in the steps the store is in operation, as the calculation gives it the store; what it
// could not hold counts as lost), each a row of its own.
struct TInletOutletStoreFlows {
    double Charging = 0, Discharging = 0, Change = 0, Losses = 0, Outflow = 0, Inflow = 0;
};
// Efficiencies in percent.
TInletOutletStoreFlows InletOutletStoreFlows(double In, double Out, double InletEfficiency, double OutletEfficiency,
                                             double StandingLoss, double Outflow = 0, double Inflow = 0);
// The energy the store's inflow series brings in month M (the index of the storage's
// monthly results) and in calculation year Y, step by step as the calculation takes it;
// 0 without an inflow series.
double InletOutletStoreInflowMonth(IStStorageInletOutletData& X, int32_t M);
double InletOutletStoreInflowYear(IStStorageInletOutletData& X, int32_t Y);
// Of calculation year Y and of month M (the index of the storage's monthly results).
TInletOutletStoreFlows InletOutletStoreYear(IStStorageInletOutletData& X, int32_t Y);
TInletOutletStoreFlows InletOutletStoreMonth(IStStorageInletOutletData& X, int32_t M);

// Registers "Cycles" (no argument): the storage's cycles accumulated before the month
// (monthly optimisation) or the year (yearly) of the evaluation time; 1 without a
// storage or at time 0, 0 at a negative time.
void StorageSetUpFunctionsIncludeCycles(TKXArtExpression& AArtFormula);
// A capacity or inlet/outlet formula of the item at DT, with the series and "Cycles";
// 0 for an empty text or a formula that fails its test.
double StorageEvaluateCapacityFormula(TStStorageBaseData& Item, const QString& EvalStr, TDateTime DT);
bool StorageCapacityFormulaOK(TStStorageBaseData& Item, const QString& EvalStr);
// A plain number as it is; else the largest value at the calculation steps from the
// calculation start to its end, starting from -1.
double StorageFormulaMaximum(const QString& Formula);

class TStorageDataCalc : public TRootBaseData {
public:
    TStorageDataCalc() : TRootBaseData(ridStorageDataCalc) {}
    ~TStorageDataCalc() override;

    bool GetNeedsFullPeriodCalculation() const override;
    void Clear() override;
    // OptimizeModule when a storage of any alternative is optimised; the storages'
    // names of every alternative (first-seen order) as StorageTypes.
    void FillMetaInformation() override;
    // Rebuilds both lists from the current alternative's storages node; with automatic
    // updates, refreshes the storages changed since the last refresh (every storage
    // when CalcBegin > 0).
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

    // --- lookups --------------------------------------------------------------------------------
    // Raises "Illegal index in storage" outside the list.
    TStStorageBaseData* GetData(int32_t Ndx) const;
    int32_t GetDataCount() const { return int32_t(FData.size()); }
    TStStorageBaseData* GetDataFromId(uint32_t aID) const;
    TStStorageBaseData* UidToStorageData(double AID) const;
    // -1 when no storage has the id.
    int32_t UIDToIndex(uint32_t AId) const;
    // ERangeError outside the list.
    uint32_t IndexToUId(int32_t AIndex) const;
    // Names compared trimmed and in capitals; -1, 0 and "0" when none matches.
    double DataNameToUID(const QString& ADataName) const;
    uint32_t ElectricStorageUnitNameToId(const QString& ADataName) const;
    QString ElectricStorageIDToName(uint32_t AId) const;
    TStStorageFuelData* GetStore(int32_t aSiteNdx, int32_t aStoreIndex) const;
    TStStorageFuelData* GetStore(int32_t aSiteNdx, int32_t aStoreIndex, uint32_t aFuelID) const;
    int32_t GetNumberOfStores(int32_t aSiteNdx) const;
    int32_t GetNumberOfStores(uint32_t aFuelID, int32_t aSiteNdx) const;
    TStStorageFuelData* GetSimpleStore(int32_t aSiteNdx, int32_t aStoreIndex) const;
    TStStorageFuelData* GetSimpleStore(int32_t aSiteNdx, int32_t aStoreIndex, uint32_t aFuelID) const;
    int32_t GetNumberOfSimpleStores(int32_t aSiteNdx) const;
    int32_t GetNumberOfSimpleStores(uint32_t aFuelID, int32_t aSiteNdx) const;
    static bool IsSimpleStore(const TKVBaseData* aData);
    std::vector<TStStorageFuelData*> GetStoresForFuel(uint32_t FuelID, int32_t siteIdx) const;
    IStStorageInletOutletData* GetInletOutletStore(int32_t aSiteNdx, int32_t aStoreIndex) const;
    IStStorageInletOutletData* GetInletOutletStoreFromUID(uint32_t aStoreUid) const;
    int32_t GetNumberOfInletOutletStores(int32_t aSiteNdx) const;
    void StorageInletOutletNamesWithObject(TObjectStringList& SL) const;

    // --- sums and tests ---------------------------------------------------------------------------
    // The stores of the carrier at the site (-1: all) with losses; aOnlySimple: only those
    // on the carrier's node, whose loss the node's balance carries (a store with its own
    // inlet and outlet loses what its inlet took).
    int32_t GetStorageWithLossCount(int32_t aSiteNdx, uint32_t aFuelId, bool aOnlySimple = false) const;
    bool AnyStorageLoss(int32_t SiteNdx, uint32_t aFuelID, bool aOnlySimple = false) const
    {
        return GetStorageWithLossCount(SiteNdx, aFuelID, aOnlySimple) > 0;
    }
    bool AnyStorageWithLoss() const;
    TTimeValue* GetALossTimeSeries(int32_t aSiteNdx, uint32_t aFuelId, bool aOnlySimple, int32_t aYearNdx) const;
    double GetMStorageLoss(int32_t M, int32_t SiteNdx, uint32_t aFuelId, bool aOnlySimple) const;
    double GetAStorageLoss(int32_t Y, int32_t Sitendx, uint32_t aFuelId, bool aOnlySimple) const;
    double GetMConversionLoss(int32_t M, uint32_t aFuelId) const;
    double GetAStoreDisplacement(int32_t Y, uint32_t FuelID) const;
    double GetMStoreDisplacement(int32_t M, uint32_t FuelID) const;
    double GetContentValue(int32_t aSiteNdx, int32_t aYearNdx, uint32_t aFuelId, TDateTime aDt) const;
    bool AnyInletOutStoreTimeSeriesPresent() const;
    double CyclesAccumulated(int32_t Mndx, IStStorageInletOutletData& sto) const
    {
        return StorageCyclesAccumulated(Mndx, sto);
    }
    bool HasCycleCounter(double AID) const;
    bool AnyStorageHasCycleFormula() const;
    void InitializeResultArrays(int32_t NMonth);
    void CorrectMinStorageIfNecessary();
    // Tests a capacity formula with the series and "Cycles" at the calculation start.
    bool TestFormular(bool Silent, const QString& ATestStr) const;

    // --- formula set-up -------------------------------------------------------------------------------
    // "MinContent"(t), "FullContent"(t); existing functions of those names are kept.
    static void AddVariablesStorageContentFormula(TKXArtExpression& Aexpr);
    // "V", "h", "s", "Lambda", "Tt"(t), "Tb"(t), "Ta"(t), "Radius", replacing others.
    static void AddVariablesToLossFormula(TKXArtExpression& Aexpr);
    static void SetUpFunctionsIncludeCycles(TKXArtExpression& AArtFormula);
    // Each storage's name (trimmed, capitals) as the constant of its id; a refused
    // name becomes the storage's NameOrSymbolError.
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;

    std::array<std::vector<double>, 4> TradeContentPrimo, TradeContentNextToPrimo;

private:
    std::vector<TStStorageBaseData*> FData;
    // The storages using their inlet and outlet, with their class names, in data order.
    std::vector<TStStorageBaseData*> FInletOutlet;
    QStringList FInletOutletClassNames;
    int32_t FDatacount = 0;

    std::vector<TStStorageFuelData*> GeneralAt(int32_t aSiteNdx, bool OnlySimple, uint32_t FuelFilter) const;
    std::vector<IStStorageInletOutletData*> InletOutletAt(int32_t aSiteNdx) const;
};

// The current alternative's storages object; nullptr when none is registered.
TStorageDataCalc* GetStorageDataCalc();

}  // namespace kx
