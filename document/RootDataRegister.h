// The register of calculation-side objects: each alternative owns one object per
// data category (project identification, external conditions, sites, ...), kept
// under fixed ids. The categories' units add a factory to the process-wide list at
// start-up; every new alternative calls all factories. Accessors of the other
// subsystems look their object up by id in the current alternative's register.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

// The fixed ids of the calculation-side objects; also their update order.
enum TRootDataId : int32_t {
    ridProjectIDCalc = 100,        // TProjectIDCalc
    ridExtCondCalc = 200,          // TExtCondCalc
    ridDataProviderCalc = 220,     // TDataProviderCalc
    ridSitesDataCalc = 350,        // TSitesDataCalc
    ridTransmissionCalc = 375,     // TTransmissionCalc
    ridFuelDataCalc = 400,         // TFuelDataCalc
    ridDemandCalc = 500,           // TDemandCalc
    ridEnergyPlantCalc = 600,      // TEnergyPlantCalc
    ridStorageDataCalc = 650,      // TStorageDataCalc
    ridPriorityPeriodsCalc = 690,  // TPriorityPeriodsCalc
    ridStrategyDataCalc = 700,     // TStrategyDataCalc
    ridKaloriMarktDataCalc = 720,  // TKaloriMarktDataCalc
    ridEconomyDataCalc = 800,      // TEconomyDataCalc
};

// Base of every calculation-side object.
class TRootBaseData {
public:
    explicit TRootBaseData(int32_t lRegisterSortOrderByBaseID) : FRegisterSortOrderByBaseID(lRegisterSortOrderByBaseID) {}
    virtual ~TRootBaseData() = default;
    TRootBaseData(const TRootBaseData&) = delete;
    TRootBaseData& operator=(const TRootBaseData&) = delete;

    int32_t RegisterSortOrderByBaseID() const { return FRegisterSortOrderByBaseID; }
    // Free for the descendants: when they last refreshed their internal data, and
    // for which interval.
    TDateTime LastModified = 0;
    TDateTime LastCalcBegin = 0;
    TDateTime LastCalcEnd = 0;

    bool NeedsFullPeriodCalculation() const { return GetNeedsFullPeriodCalculation(); }
    virtual bool GetNeedsFullPeriodCalculation() const { return false; }
    virtual void Clear() {}
    // Adds the object's facts to the project's meta information.
    virtual void FillMetaInformation() {}
    // Rebuilds lookups and derived values for the interval.
    virtual void UpdateInternalData(TDateTime /*CalcBegin*/, TDateTime /*CalcEnd*/) {}

private:
    int32_t FRegisterSortOrderByBaseID;
};

// The calculation-side objects of one alternative; owns them.
class TRootDataRegister {
public:
    TRootDataRegister() = default;
    ~TRootDataRegister();
    TRootDataRegister(const TRootDataRegister&) = delete;
    TRootDataRegister& operator=(const TRootDataRegister&) = delete;

    // Appends the object (the register owns it from now on) and enters its id; an id
    // that is already registered raises EListError after the object was appended.
    void RegisterRootData(std::unique_ptr<TRootBaseData> Data);
    // The first object, in the current order, with that id; nullptr when none.
    TRootBaseData* GetFromId(int32_t Id) const;
    int32_t Count() const { return int32_t(FItems.size()); }
    // The objects in registration order until the first UpdateInternalData, in id
    // order afterwards.
    TRootBaseData& RootDataRegisterAr(int32_t Index) const { return *FItems.at(size_t(Index)); }

    void Clear();
    void FillMetaInformation();
    bool NeedsFullPeriodCalculation() const;
    // Sorts the objects by id (kept afterwards), then updates each in that order.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd);

private:
    std::vector<std::unique_ptr<TRootBaseData>> FItems;
    QHash<int32_t, TRootBaseData*> FById;
};

// --- the process-wide factory list -------------------------------------------------
using TRootDataRegisterCB = std::function<std::unique_ptr<TRootBaseData>()>;
// Appends a factory; returns its index (0 for the first).
int32_t RegisterRootDataCB(TRootDataRegisterCB Fn);
int32_t RootDataCBCount();
// Empties the list (end of the program, tests).
void ClearRootDataCBs();
// What a new alternative does: calls every factory in list order and registers the
// results.
void FillRootDataRegister(TRootDataRegister& Register);

// --- the current alternative's register ----------------------------------------------
// The project list sets the register of the alternative that becomes current;
// nullptr while there is none.
void SetCurrentRootDataRegister(TRootDataRegister* Register);
TRootDataRegister* CurrentRootDataRegister();

// The accessor pattern of the calculation-side classes: the current alternative's
// object with that id as T, nullptr when there is none (e.g. its unit is not part of
// the build); an object of another class under the id raises EInvalidCast.
template <class T>
T* GetRootDataAs(int32_t Id)
{
    TRootDataRegister* reg = CurrentRootDataRegister();
    if (!reg) return nullptr;
    TRootBaseData* d = reg->GetFromId(Id);
    if (!d) return nullptr;
    T* t = dynamic_cast<T*>(d);
    if (!t) throw EInvalidCast();
    return t;
}

}  // namespace kx
