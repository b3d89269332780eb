// The production units of an alternative as the bridge reads them: the energy-plant
// calculation object's production units (id 600) in its order, with the items' own
// switches and their first operation state.
#include "bridge/EngDataCalcAltSources.h"

#include "document/KVMain.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

namespace kx {

namespace {

class TPlantBridgeUnit : public TBridgeProductionUnit {
public:
    TPlantBridgeUnit(TEnergyPlantCalc& Calc, int32_t Ndx, TEnergyPlant& Plant) : FCalc(Calc), FNdx(Ndx), FPlant(Plant)
    {
        UID = Plant.UniqueID();
        DataName = Plant.GetDataName();
        SiteUID = Plant.GetSiteID();
        Item = &Plant;
        OperFromStart = Calc.OperFromStart(Ndx);
        if (const TOperState* S = Plant.State0()) {
            PrioritizeEmptyStorage = S->PrioritizeEmptyStorage();
            PartialLoad = (S->ControlFlags() & kCtrlPartialLoad) != 0;
            PowerCurvePoints = S->PowerCurve().Count();
        }
        OptiUsed = Plant.OptiUsed();
        OptiAnnuitizedInvestCost = Plant.OptiUsed() ? Plant.optiAnnuitizedInvestCost() : 0.0;
        ElConsumption = Plant.ElConsumption();
        MinimumOperatingTime = Plant.MinimumOperatingTime();
        MinimumNonOperatingTime = Plant.MinimumNonOperatingTime();
        OperationInFixedPeriods = Plant.OperationInFixedPeriods();
        LoadChangeFrequency = Plant.LoadChangeFrequency();
        MustRunUnit = Plant.MustRunUnit();
        MustRunUnitTSUID = Plant.MustRunUnitTSUID();
    }
    bool ProducesFuel(int32_t FuelNdx) const override { return FPlant.FuelProductionByNdx(FuelNdx); }
    bool ConsumesFuel(int32_t FuelNdx) const override { return FPlant.FuelConsumptionByNdx(FuelNdx); }
    double LastDelta(int32_t Month) const override { return Month >= 0 ? FPlant.LastDeltas[Month] : 0.0; }
    bool CanUseInput(const QString& FuelName) const override { return FCalc.CanUseThisInputEnergyType(FNdx, FuelName); }
    bool CanUseOutput(const QString& FuelName) const override
    {
        return FCalc.CanUseThisOutputEnergyType(FNdx, FuelName);
    }
    void SetCalcConnect(int32_t NodeNdx, int32_t PuNdx, double PuID, void* EngineUnit) override
    {
        // Every period of a run puts the unit at the same place in its model, and the
        // collation of an earlier period and builds side by side read the place
        // meanwhile: it is written only when it changes (the run's first build, alone).
        TeCalcConnect& c = FPlant.eCalcConnect;
        if (c.nodeNdx != NodeNdx || c.puNdx != PuNdx || c.puID != PuID) c = {NodeNdx, PuNdx, PuID};
        if (FPlant.MySimulationEngine != EngineUnit) FPlant.MySimulationEngine = EngineUnit;
    }

private:
    TEnergyPlantCalc& FCalc;
    int32_t FNdx;
    TEnergyPlant& FPlant;
};

}  // namespace

std::vector<std::unique_ptr<TBridgeProductionUnit>> PlantProductionUnits(TKVMain& Alternative)
{
    std::vector<std::unique_ptr<TBridgeProductionUnit>> R;
    auto* Calc = dynamic_cast<TEnergyPlantCalc*>(Alternative.RootDataRegister().GetFromId(ridEnergyPlantCalc));
    if (!Calc) return R;
    for (int32_t i = 0; i < Calc->ProductionUnitCount(); ++i)
        if (TEnergyPlant* P = Calc->GetProdUnit(i)) R.push_back(std::make_unique<TPlantBridgeUnit>(*Calc, i, *P));
    return R;
}

}  // namespace kx
