// The charging-availability options of electric-car storages with their display names
// and descriptions, as the storages overview shows and reads them, and the interface
// through which the calculation, the result views and the reports treat every storage
// that is charged and discharged through an inlet and an outlet of its own.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <vector>

#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TDoubleAr;
class TKVBaseData;
class TTimeValue;

KX_ENUM(TChargingRestrictions, crNone, crOutflowOnOff, crOutflowLinear, crTimeSeries)

// No option matched a text.
inline constexpr int32_t kNoChargingRestriction = 255;

QString ChargingRestrictionName(TChargingRestrictions AValue);
QString ChargingRestrictionDescription(TChargingRestrictions AValue);
// The four names in enumeration order.
QStringList ChargingRestrictionNames();
// The last option whose name or description equals the text, both lower-cased with
// the user's locale; kNoChargingRestriction when none does.
int32_t ChargingRestrictionFromText(const QString& AText);

// The kinds of storage results; the ordinal is the index of a storage's result holder.
KX_ENUM(TInletOutletValue, iovInput, iovOutput, iovInternalInput, iovInternalOutput, iovOfferedInlet, iovUsedInlet,
        iovOutFlow, iovCycles, iovStorageContent, iovStorageLoss)
inline constexpr int32_t kInletOutletValueCount = 10;
// The unit of a general storage's inflow series.
KX_ENUM(TStStorageInflowUnit, siuMW, siuM3H)

// A storage charged and discharged through an inlet and an outlet. Annual getters sum
// the twelve months of calculation year Y (0-based); SetA<kind> records one value at a
// time into the year's series (created when missing; a year outside the slots raises
// ERangeError); GetA<kind>TimeSeries reads a year's series (nullptr while none), and
// SetA<kind>TimeSeries stores one, which the storage owns from then on; GetM<kind>
// returns the monthly array, SetM<kind> copies into it.
class IStStorageInletOutletData {
public:
    virtual ~IStStorageInletOutletData() = default;

    virtual QString GetEnergyTypeStr() const = 0;
    virtual QString GetMyElecEnergyType() const = 0;
    virtual uint16_t euStorageBDUnit() const = 0;
    virtual bool UsesInletOutlet() const = 0;
    virtual QString GetInletProducing() const = 0;
    virtual QString GetOutletConsuming() const = 0;
    virtual QString GetInflowStr() const = 0;
    virtual QString GetInletPotentialStr() const = 0;
    virtual QString GetOutflowStr() const = 0;
    virtual void CalcMaxInletAndOutLet() = 0;
    virtual double GetUnUsedCapacity(TDateTime dt) = 0;
    virtual void SetAStorageContent(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAStorageLoss(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAInput(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAOutput(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAInternalInput(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAInternalOutput(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAOfferedInlet(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAUsedInlet(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual void SetAOutflow(int32_t aYearNdx, TDateTime aDt, double aValue) = 0;
    virtual TChargingRestrictions GetChargingRestrictions() const = 0;
    virtual void SetChargingRestrictions(TChargingRestrictions Value) = 0;
    virtual uint32_t GetRestrictionTimeSeries() const = 0;
    virtual void SetRestrictionTimeSeries(uint32_t Value) = 0;
    virtual QString GetDataName() const = 0;
    virtual void SetDataName(const QString& Value) = 0;
    virtual uint32_t GetUniqueID() const = 0;
    virtual void SetUniqueID(uint32_t Value) = 0;
    virtual uint32_t GetElectricityMarketID() = 0;
    virtual void SetElectricityMarketID(uint32_t Value) = 0;
    // The storage item itself.
    virtual TKVBaseData* GetStoreData() = 0;
    virtual uint32_t GetStoreFuelID() const = 0;
    virtual const std::vector<double>& GetPriorityInlet() const = 0;
    virtual const std::vector<double>& GetPriorityOutlet() const = 0;
    virtual const std::vector<double>& GetPriorityMaxAllowed() const = 0;
    virtual void SetPriorityInlet(const std::vector<double>& Value) = 0;
    virtual void SetPriorityOutlet(const std::vector<double>& Value) = 0;
    virtual void SetPriorityMaxAllowed(const std::vector<double>& Value) = 0;
    virtual double GetACycles(int32_t Y) = 0;
    virtual double GetACyclesAccumulated(int32_t Y) = 0;
    virtual TDoubleAr& GetMCycles() = 0;
    virtual void SetMCycles(const TDoubleAr& Value) = 0;
    virtual double GetAOutput(int32_t Y) = 0;
    virtual TDoubleAr& GetMOutput() = 0;
    virtual void SetMOutput(const TDoubleAr& Value) = 0;
    virtual TDoubleAr& GetMInternalOutput() = 0;
    virtual void SetMInternalOutput(const TDoubleAr& Value) = 0;
    virtual TTimeValue* GetAOutputTimeSeries(int32_t Year) = 0;
    virtual void SetAOutputTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual TTimeValue* GetAInternalOutputTimeSeries(int32_t Year) = 0;
    virtual void SetAInternalOutputTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual double GetAOutflow(int32_t Y) = 0;
    virtual double GetOutFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) = 0;
    virtual uint32_t GetOutflowTimeSeries() const = 0;
    virtual void SetOutflowTimeSeries(uint32_t Value) = 0;
    virtual TDoubleAr& GetMOutflow() = 0;
    virtual void SetMOutflow(const TDoubleAr& Value) = 0;
    virtual TTimeValue* GetAOutflowTimeSeries(int32_t Year) = 0;
    virtual void SetAOutflowTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual double GetAInput(int32_t Y) = 0;
    virtual TDoubleAr& GetMInput() = 0;
    virtual void SetMInput(const TDoubleAr& Value) = 0;
    virtual TDoubleAr& GetMInternalInput() = 0;
    virtual void SetMInternalInput(const TDoubleAr& Value) = 0;
    virtual TTimeValue* GetAInputTimeSeries(int32_t Year) = 0;
    virtual void SetAInputTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual TTimeValue* GetAInternalInputTimeSeries(int32_t Year) = 0;
    virtual void SetAInternalInputTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual double GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) = 0;
    virtual uint32_t GetInflowTimeSeries() const = 0;
    virtual void SetInflowTimeSeries(uint32_t Value) = 0;
    virtual double GetMaxInletCalculated() const = 0;
    virtual QString GetInletName() const = 0;
    virtual double GetInletCapacityInProjectUnits() const = 0;
    virtual double GetInletEfficiency() const = 0;
    virtual void SetInletEfficiency(double Value) = 0;
    virtual QString GetInletCapacityEx() const = 0;
    virtual void SetInletCapacityEx(const QString& Value) = 0;
    virtual double GetAUsedInlet(int32_t Y) = 0;
    virtual double GetAOfferedInlet(int32_t Y) = 0;
    virtual TTimeValue* GetAOfferedInletTimeSeries(int32_t Year) = 0;
    virtual void SetAOfferedInletTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual TTimeValue* GetAUsedInletTimeSeries(int32_t Year) = 0;
    virtual void SetAUsedInletTimeSeries(int32_t Year, TTimeValue* Value) = 0;
    virtual TDoubleAr& GetMOfferedInlet() = 0;
    virtual void SetMOfferedInlet(const TDoubleAr& Value) = 0;
    virtual TDoubleAr& GetMUsedInlet() = 0;
    virtual void SetMUsedInlet(const TDoubleAr& Value) = 0;
    virtual QString GetOutletName() const = 0;
    virtual double GetOutletCapacityInProjectUnits() const = 0;
    virtual double GetOutletEfficiency() const = 0;
    virtual void SetOutletEfficiency(double Value) = 0;
    virtual QString GetOutletCapacityEx() const = 0;
    virtual void SetOutletCapacityEx(const QString& Value) = 0;
};

}  // namespace kx
