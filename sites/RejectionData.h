// The rejection part of an energy conversion unit (the equipment that rejects heat,
// cooling or process heat that cannot be used, and the electricity it consumes) and
// the heat blow-off part; both are nested objects of the unit, created with the unit
// as owner. Setters mark the part (Lchanged), never the owner.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "formula/KVCPersistent.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;

KX_ENUM(TElecStateType, estPct, estFixed)
// The units' heat, cooling and process-heat blow-off strategies.
KX_ENUM(TBlowOffStrategy, bosNone, bosAll, bosOnlyNegative)

// The stream names of the older power-unit flag (declared with the formula library).
inline const TEnumInfo& KxEnumInfo(TPowerUnit)
{
    static const TEnumInfo info("TPowerUnit", "pukW, puMW");
    return info;
}

class TRejectionData : public TPersistent {
    KX_STREAMED_CLASS(TRejectionData)
public:
    // The carriers follow the built-in ones: heat rejected, electricity consumed.
    explicit TRejectionData(TKVBaseData* DataOwner = nullptr);

    double ElecConsumption() const { return FElecConsumption; }
    void SetElecConsumption(double Value);
    double ElecConsumptionPct() const { return FElecConsumptionPct; }
    void SetElecConsumptionPct(double Value);
    TElecStateType ElecStateType() const { return FElecStateType; }
    void SetElecStateType(TElecStateType Value);
    float BlowOffCapacity() const { return FBlowOffCapacity; }
    void SetBlowOffCapacity(float Value);
    const QString& RejectionPowerUnitStr() const { return FRejectionPowerUnitStr; }
    void SetRejectionPowerUnitStr(const QString& Value);
    const QString& ElecConsPowerUnitStr() const { return FElecConsPowerUnitStr; }
    void SetElecConsPowerUnitStr(const QString& Value);
    TDemandType DemandType() const { return FDemandType; }
    void SetDemandType(TDemandType Value);
    uint32_t FuelID() const { return FFuelID; }
    void SetFuelID(uint32_t Value);
    uint32_t ElecInputID() const { return FElecInputID; }
    void SetElecInputID(uint32_t Value);
    TPowerUnit BlowOffPowerUnit() const { return FBlowOffPowerUnit; }
    TPowerUnit ElecPowerUnit() const { return FElecPowerUnit; }
    void SetBlowOffPowerUnit(TPowerUnit Value) { FBlowOffPowerUnit = Value; }
    void SetElecPowerUnit(TPowerUnit Value) { FElecPowerUnit = Value; }

    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }
    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }

    // The consumption in force is above 0 (the percentage under estPct, the fixed
    // value under estFixed).
    bool HasElConsumption() const;
    // The conversion units of the two power-unit texts (CIllegalConvType when unknown).
    TConvType RejectionPowerUnit() const;
    TConvType ElecConsPowerUnit() const;

protected:
    // Every stored value and the older unit flags; not the owner, not Lchanged.
    // Another destination class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    double FElecConsumption = 0;
    TPowerUnit FElecPowerUnit = pukW;
    TElecStateType FElecStateType = estPct;
    float FBlowOffCapacity = 0;
    TPowerUnit FBlowOffPowerUnit = pukW;
    TDemandType FDemandType = dtHeat;
    bool FLchanged = false;
    double FElecConsumptionPct = 0;
    QString FRejectionPowerUnitStr;
    QString FElecConsPowerUnitStr;
    TKVBaseData* FDataOwner = nullptr;
    uint32_t FFuelID = 0;
    uint32_t FElecInputID = 0;
};

// The heat blow-off part of a unit: a rejection part of its own.
class THeatBlowOffData : public TRejectionData {
    KX_PERSISTENT_CLASS()
public:
    explicit THeatBlowOffData(TKVBaseData* DataOwner = nullptr) : TRejectionData(DataOwner) {}
};

}  // namespace kx
