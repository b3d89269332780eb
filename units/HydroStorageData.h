// The pumped-hydro part of an energy conversion unit: height difference, pump and
// turbine capacities and efficiencies, reservoir size and usable share, and the energy
// the full reservoir holds. A nested object of the unit (key "HydroStore").
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream/TypInfo.h"

namespace kx {

class THydroStorageData : public TPersistent {
    KX_STREAMED_CLASS(THydroStorageData)
public:
    double HeightDiff() const { return FHeightDiff; }
    void SetHeightDiff(double Value);
    double PumpPowerCapacity() const { return FPumpPowerCapacity; }
    void SetPumpPowerCapacity(double Value);
    double PumpPowerEfficiency() const { return FPumpPowerEfficiency; }
    void SetPumpPowerEfficiency(double Value);
    double PumpProdCapacity() const { return FPumpProdCapacity; }
    void SetPumpProdCapacity(double Value);
    double PumpProdEfficiency() const { return FPumpProdEfficiency; }
    void SetPumpProdEfficiency(double Value);
    // Percent of the reservoir.
    double StorageUtilization() const { return FStorageUtilization; }
    void SetStorageUtilization(double Value);
    // Cubic metres.
    int32_t WaterReservoirMax() const { return FWaterReservoirMax; }
    void SetWaterReservoirMax(int32_t Value);
    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }

    // The energy of the full usable reservoir in MWh: height x volume x share x the
    // specific weight of water (9780.4 N/m3), joules to MWh.
    double HydroStoreCapacity() const;

    // Coefficients and priority working arrays of the unit's calculation; this class
    // neither sets nor reads them.
    double FAc = 0, FAt = 0, FBc = 0, FBt = 0;
    std::vector<double> PriorityPump, PriorityTurbine, PriorityMaxAllowed;

protected:
    // Height, reservoir and the pump and turbine values; not the usable share, the
    // flag, the coefficients or the arrays. Another class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    double FHeightDiff = 0;
    bool FLchanged = false;
    double FPumpPowerCapacity = 0;
    double FPumpPowerEfficiency = 0;
    int32_t FWaterReservoirMax = 0;
    double FPumpProdEfficiency = 0;
    double FPumpProdCapacity = 0;
    double FStorageUtilization = 0;
};

}  // namespace kx
