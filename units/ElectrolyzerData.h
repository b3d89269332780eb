// The electrolyser part of an energy conversion unit: what the user enters for an
// electrolyser (type, capacity, efficiency, minimal load, the carriers of electricity,
// hydrogen and the optional heat, water and oxygen), its validation, and the unit's
// standard power curve generated from it (full, part and minimal load), plus the data
// of the efficiency-versus-load chart of its form.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "platform/stream/TypInfo.h"
#include "units/GraphResultDefine.h"
#include "units/UnitPartOwner.h"

namespace kx {

class TKVBaseData;

KX_ENUM(TElectrolyzerType, eltAlkaline, eltPolymer)

class TElectrolyzerData : public TPersistent {
    KX_STREAMED_CLASS(TElectrolyzerData)
public:
    explicit TElectrolyzerData(TKVBaseData* DataOwner = nullptr) : FDataOwner(DataOwner) {}

    // Electricity-to-hydrogen efficiency in percent (a change does not mark the part).
    double ElecToHydrogenEff() const { return FElecToHydrogenEff; }
    void SetElecToHydrogenEff(double Value);
    // A number text in its stored form (TAB as decimal mark).
    const QString& ElectricCapacity() const { return FElectricCapacity; }
    void SetElectricCapacity(const QString& Value);
    TElectrolyzerType ElectrolyzerType() const { return FElectrolyzerType; }
    void SetElectrolyzerType(TElectrolyzerType Value);
    // The heat output at full load, a formula text in its stored form.
    const QString& HeatOutPutStr() const { return FHeatOutPutStr; }
    void SetHeatOutPutStr(const QString& Value);
    bool HeatOutputChecked() const { return FHeatOutputChecked; }
    // Stores every value and does not mark the part.
    void SetHeatOutputChecked(bool Value) { FHeatOutputChecked = Value; }
    uint32_t HydrogenOutputUID() const { return FHydrogenOutputUID; }
    void SetHydrogenOutputUID(uint32_t Value);
    double MinimalElecLoad() const { return FMinimalElecLoad; }
    void SetMinimalElecLoad(double Value);
    bool MinimalElecLoadChecked() const { return FMinimalElecLoadChecked; }
    void SetMinimalElecLoadChecked(bool Value);
    bool OxygenOutputChecked() const { return FOxygenOutputChecked; }
    void SetOxygenOutputChecked(bool Value);
    uint32_t OxygenOutputID() const { return FOxygenOutputID; }
    void SetOxygenOutputID(uint32_t Value);
    bool WaterInputChecked() const { return FWaterInputChecked; }
    void SetWaterInputChecked(bool Value);
    uint32_t WaterInputID() const { return FWaterInputID; }
    void SetWaterInputID(uint32_t Value);
    uint32_t ElectricityInputID() const { return FElectricityInputID; }
    void SetElectricityInputID(uint32_t Value);
    const QString& ElecCapUnitStr() const { return FElecCapUnitStr; }
    void SetElecCapUnitStr(const QString& Value) { FElecCapUnitStr = Value; }
    uint32_t HeatOutputID() const { return FHeatOutputID; }
    void SetHeatOutputID(uint32_t Value);
    const QString& HeatCapUnitStr() const { return FHeatCapUnitStr; }
    void SetHeatCapUnitStr(const QString& Value) { FHeatCapUnitStr = Value; }

    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }
    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }

    // Mass of oxygen produced and of water consumed per mass of hydrogen.
    static double CalcO2Out() { return 7.937271789172884; }
    static double CalcWaterIn() { return 8.937271789172884; }

    // Every check runs; each failure goes to the owner's error list. 1 on a failure,
    // else 0. The carriers are looked up in the current alternative's fuels object.
    int32_t GetStatus();
    // The three rows (full, part, minimal load) of the owner's first operation state,
    // as formula cells in their stored form; nothing when the validation fails or the
    // owner is no unit.
    void GenerateStdPowerCurve();
    // The rows the generation puts in place (without validation or owner).
    TGeneratedPowerCurve StdPowerCurve() const;
    // The load (x) and efficiency (y) in percent of each row of the owner's power
    // curve, for the chart of the electrolyser form.
    void PopulatePowercurvesGraphData(TGraphResultDefine& APowercurvesGraphData);

protected:
    // The inputs and the owner; not the heat-output formula or the two unit texts.
    // Another class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    enum class THydrogenKind { Hydrogen, Oxygen, Water };
    QString HydrogenText(int32_t Row, THydrogenKind Kind) const;

    TKVBaseData* FDataOwner = nullptr;
    double FElecToHydrogenEff = 0;
    QString FElectricCapacity;
    TElectrolyzerType FElectrolyzerType = eltAlkaline;
    QString FHeatOutPutStr;
    bool FHeatOutputChecked = false;
    uint32_t FHydrogenOutputUID = 0;
    bool FLchanged = false;
    double FMinimalElecLoad = 0;
    bool FMinimalElecLoadChecked = false, FOxygenOutputChecked = false;
    uint32_t FOxygenOutputID = 0;
    bool FWaterInputChecked = false;
    uint32_t FWaterInputID = 0, FElectricityInputID = 0;
    QString FElecCapUnitStr;
    uint32_t FHeatOutputID = 0;
    QString FHeatCapUnitStr;
};

}  // namespace kx
