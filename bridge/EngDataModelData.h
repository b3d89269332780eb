// What the builders of the site nodes, the units' load lines and solver costs, the
// dependencies and the market units read of an alternative: its carriers, sites,
// demands, production units, wholesale markets, storages, weather series and the
// economy's cost functions. TEngBridgeAlternativeModelData answers from the
// alternative's calculation-side objects; tests answer from small fixtures.
#pragma once

#include "economy/EcoDataCalc.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kx {

class TFuels;
class TEnergyPlant;
class TPriorityPeriods;
class TTimeValue;
class TKVMain;

class TEngBridgeModelData {
public:
    using TExprArray = TEconomyDataCalc::TExprArray;
    virtual ~TEngBridgeModelData() = default;

    // --- carriers and sites --------------------------------------------------------------
    // Every carrier of the fuel calculation object, in its order.
    virtual std::vector<TFuels*> Carriers() const = 0;
    virtual uint32_t SiteUID(int32_t SiteNdx) const = 0;
    // -1 when no site has the id.
    virtual int32_t SiteIndexOfUID(uint32_t SiteUID) const = 0;
    // Start-up and shut-down are modelled.
    virtual bool StartingUpSelected() const = 0;

    // --- demands -----------------------------------------------------------------------------
    virtual int32_t DemandSiteCount(int32_t SiteNdx, uint32_t FuelID) const = 0;
    virtual int32_t DemandCount(uint32_t FuelID) const = 0;
    // The sum of the carrier's demands at the site (0: all sites), base power unit.
    virtual double DemandInBasePU(uint32_t FuelID, TDateTime T, uint32_t SiteUID) const = 0;
    // DemandInBasePU at each of the times, into Out (as long as T): a period's steps
    // with what every step shares looked up once.
    virtual void DemandsInBasePU(uint32_t FuelID, std::span<const TDateTime> T, uint32_t SiteUID,
                                 std::span<double> Out) const;
    // The prognosis of the carrier's demands at the site (DemandInBasePU where there is
    // none to answer).
    virtual double DemandProgInBasePU(uint32_t FuelID, TDateTime T, uint32_t SiteUID) const
    {
        return DemandInBasePU(FuelID, T, SiteUID);
    }

    // --- production units (the units' calculation object's order) ---------------------
    virtual std::vector<TEnergyPlant*> ProductionUnits() const = 0;
    virtual int32_t ProductionUnitSiteCount(int32_t SiteNdx) const = 0;
    virtual bool PlantOperationalInPeriod(int32_t UnitNdx, TDateTime From, TDateTime To) const = 0;
    // PlantOperationalInPeriod(UnitNdx, Bounds[k], Bounds[k + 1]) into Out[k] for every
    // step k between two neighbouring bounds (Out one shorter than Bounds).
    virtual void PlantOperationalInSteps(int32_t UnitNdx, std::span<const TDateTime> Bounds,
                                         std::span<char> Out) const;
    // A heat-rejection unit of the carrier is at the site.
    virtual bool BlowOffAtSite(uint32_t FuelID, uint32_t SiteUID) const = 0;
    virtual double BlowOffCapacity(uint32_t FuelID, int32_t SiteNdx, TDateTime T) const = 0;

    // --- markets, storages, weather ----------------------------------------------------
    virtual std::vector<TPriorityPeriods*> WholesaleMarkets() const = 0;
    virtual int32_t StoreCountOfCarrier(uint32_t FuelID) const = 0;
    // The transmission items (lines) of the carrier between the sites.
    virtual int32_t LineCountOfCarrier(uint32_t /*FuelID*/) const { return 0; }
    // The electricity market of each inlet/outlet store of every site, in the storage
    // container's order.
    virtual std::vector<uint32_t> InletOutletStoreMarkets() const = 0;
    // The calculated series of year YearNdx of the weather item with that id, or none.
    virtual TTimeValue* WeatherSeries(uint32_t WeatherUID, int32_t YearNdx) const = 0;
    // The id of the item holding the prognosis of that weather item (0: none).
    virtual uint32_t PrognosisID(uint32_t WeatherUID) const = 0;

    // --- economy ------------------------------------------------------------------------
    virtual double CalcSolverECUCosts(TDateTime T, TEcoCalcType Type, uint32_t UnitID, uint32_t FuelID,
                                      const TExprArray& P, const TExprArray& A) const = 0;
    virtual double CalcSolverRejectionCosts(TDateTime T, uint32_t FuelID, const TExprArray& P,
                                            const TExprArray& A) const = 0;
    virtual double CalcSolverTransmissionCosts(TDateTime T, uint32_t TransID, uint32_t StartSiteID,
                                               const TExprArray& P, const TExprArray& A) const = 0;
    virtual double CalcGPEPCUCosts(TDateTime T, const TExprArray& P, const TExprArray& A) const = 0;
};

// The factor of one unit From in unit To. A failed conversion is 0 and goes to the
// calculation log as "Conversion error: " and the two units: the builders run on
// calculation threads and never open a window.
double BridgeUnitFactor(TConvType From, TConvType To);

// The answers of an alternative's calculation-side objects.
std::unique_ptr<TEngBridgeModelData> MakeAlternativeModelData(TKVMain& Alternative);

}  // namespace kx
