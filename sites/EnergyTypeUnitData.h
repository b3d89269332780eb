// The base of every data item that belongs to exactly one energy carrier (electricity
// markets, transmissions, demands, storages): the carrier's unique id and the ways to
// reach the carrier's item, name, unit scale factors and diagram colour. The carrier is
// looked up in the current alternative's fuels object, whatever alternative that is.
#pragma once

#include <cstdint>
#include <vector>

#include "document/KVBaseData.h"

namespace kx {

class TFuels;

class TEnergyTypeUnitData : public TKVBaseData {
    KX_STREAMED_CLASS(TEnergyTypeUnitData)
public:
    uint32_t FuelId() const { return FFuelId; }
    // A new id is stored; when that carrier exists the item takes its colour. Marks
    // the item calculation-changed.
    void SetFuelId(uint32_t Value);

    // The carrier's item; nullptr for id 0 or an id no fuel has.
    TFuels* GetFuelData() const;
    // Empty for id 0; the carrier's data name, "0" when no fuel has the id.
    QString GetEnergyTypeName() const;
    // The amount of the carrier's energy unit in one UnitStr; 1 without a carrier.
    double GetEnergyUnitScaleFactor(const QString& UnitStr) const;
    // The same for power units; 1 without a carrier.
    double GetPowerUnitScaleFactor(const QString& UnitStr) const;

    // The carrier with its colour and name, nothing without one.
    std::vector<TFuelColorPair> GetInputFuels() override;
    std::vector<TFuelColorPair> GetOutputFuels() override;

protected:
    TEnergyTypeUnitData() = default;
    // The carrier id (a field copy), then the base copy.
    void AssignTo(TPersistent& Dest) const override;

private:
    uint32_t FFuelId = 0;

    std::vector<TFuelColorPair> CarrierList() const;
};

// One carrier as a diagram list entry.
TFuelColorPair FuelColorPairOf(const TFuels& Fuel);

}  // namespace kx
