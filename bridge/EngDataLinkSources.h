// What the bridge reads of an alternative for the storages with inlet and outlet, the
// transmissions between sites, the commit handler and the priority steps: records the
// sources (TEngBridgeSources) hand out, answered by the alternative's calculation-side
// objects in the program and by small fixtures in tests.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"
#include "sites/StStorageInletOutletInterface.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKXArtExpression;
class TPersistent;
class TTimeValue;

// An electricity market as the store and chiller steps see it.
class TBridgeElecMarket {
public:
    virtual ~TBridgeElecMarket() = default;
    uint32_t UID = 0;
    TMarketType MarketType = mtNone;
    QString EnergyTypeName;  // the market's fuel, else the built-in electricity carrier
    int32_t PeriodCount = 0;  // tariff periods (PeriodNames)
    bool PrivateWire = false;
    // The tariff-period index series (FPriorityGroupNdxTV); nullptr when none.
    virtual const TTimeValue* PeriodSeries() const = 0;
    // The spot price series of the market's external series in a year; nullptr when none.
    virtual const TTimeValue* SpotSeries(int32_t YearNdx) const = 0;
};

// A storage with inlet and outlet (IStStorageInletOutletData with its storage item).
class TBridgeInletOutletStore {
public:
    virtual ~TBridgeInletOutletStore() = default;
    uint32_t UID = 0;
    int32_t StorageNdx = -1;  // index in storage order (loss formula objects)
    TPersistent* Item = nullptr;  // the storage item: owner of the store's engine units
    uint32_t ElectricityMarketID = 0;
    uint32_t FuelId = 0;
    QString EnergyTypeStr, MyElecEnergyType, InletName, OutletName;
    QString InletCapacityEx, OutletCapacityEx;  // formula texts
    double InletEfficiency = 100, OutletEfficiency = 100;  // percent
    uint32_t OutflowSeries = 0, InflowSeries = 0, RestrictionSeries = 0;  // series ids, 0 = none
    TChargingRestrictions Restriction = crNone;
    bool IsFuelStorage = false;
    bool IncludeLoss = false;
    bool OptiUsed = false;
    double OptiAnnuitizedInvestCost = 0;
    double OptiUpperValue = 0;
    double CapacityUnitScale = 1;  // energy-unit scale factor of the capacity unit
    double MinStorageCapPct = 0;

    // Evaluates the capacity formulas at the calculation start.
    virtual void CalcMaxInletAndOutLet() = 0;
    virtual double MaxInletCalculated() const = 0;
    virtual double InletCapacity() const = 0;   // in project units
    virtual double OutletCapacity() const = 0;  // in project units
    virtual double StorageCapacity(TDateTime T) const = 0;
    virtual double PrimoContent(TDateTime T) const = 0;
    virtual double UltimoContent(TDateTime T) const = 0;
    virtual double LastContent(int32_t MonthNdx) const = 0;
    virtual bool InOperation(TDateTime T) const = 0;  // non-availability included
    virtual double LossFull(TDateTime T, TKXArtExpression* Expr) const = 0;
    virtual double LossEmpty(TDateTime T, TKXArtExpression* Expr) const = 0;
    virtual double OutFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const = 0;
    virtual double InFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const = 0;
    virtual void SetTariffPriorities(const std::vector<double>& Inlet, const std::vector<double>& Outlet,
                                     const std::vector<double>& MaxAllowed) = 0;
};

// A transmission data item (index: its position in the transmission object).
class TBridgeTransmission {
public:
    virtual ~TBridgeTransmission() = default;
    uint32_t UID = 0;
    TPersistent* Item = nullptr;  // the data item: owner of its engine transmissions
    QString EnergyTypeName;  // its carrier's name
    int32_t SiteANdx = -1, SiteBNdx = -1;
    uint32_t SiteAUID = 0, SiteBUID = 0;
    bool AToB = true, BToA = true;
    // Hydraulic and the project calculates transmission constraints.
    bool HydraulicWithConstraints = false;
    bool OptiUsed = false;
    double OptiAnnuitizedSpecInvestCost = 0;
    double OptiUpperValue = 0;  // in the capacity unit; a diameter for hydraulic pipes
    double CapacityUnitFactor = 1;  // capacity unit to the settings' unit

    // Capacity and loss in the settings' power unit at T (the hydraulic calculation's for
    // hydraulic items with constraints).
    virtual double Capacity(TDateTime T) = 0;
    virtual double Loss(TDateTime T) = 0;
    // The hydraulic capacity at the planning period's start with the diameter
    // OptiUpperValue; the item's diameter and its calculation-changed flag are as before
    // afterwards.
    virtual double OptimisedHydraulicCapacity() = 0;
};

class TeEngCalculation;
class TExtCondCalc;
class TPriorityPeriods;
class TStStorageBaseData;
class TTransmissionCalc;
class TTransmissionData;

// An electricity market of the alternative (its spot prices from the external
// conditions' series named by its ExternID).
class TBridgeElecMarketItem : public TBridgeElecMarket {
public:
    TBridgeElecMarketItem(TPriorityPeriods& Market, bool IsPrivateWire, const TExtCondCalc* ExtCond);
    const TTimeValue* PeriodSeries() const override;
    const TTimeValue* SpotSeries(int32_t YearNdx) const override;

private:
    TPriorityPeriods& FMarket;
    const TExtCondCalc* FExtCond;
};

// A storage with inlet and outlet of the alternative.
class TBridgeInletOutletStoreItem : public TBridgeInletOutletStore {
public:
    // StorageNdx: the storage's index in the storage object.
    TBridgeInletOutletStoreItem(IStStorageInletOutletData& Store, int32_t StorageNdx);
    void CalcMaxInletAndOutLet() override;
    double MaxInletCalculated() const override;
    double InletCapacity() const override;
    double OutletCapacity() const override;
    double StorageCapacity(TDateTime T) const override;
    double PrimoContent(TDateTime T) const override;
    double UltimoContent(TDateTime T) const override;
    double LastContent(int32_t MonthNdx) const override;
    bool InOperation(TDateTime T) const override;
    double LossFull(TDateTime T, TKXArtExpression* Expr) const override;
    double LossEmpty(TDateTime T, TKXArtExpression* Expr) const override;
    double OutFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const override;
    double InFlowMean(TDateTime From, TDateTime To, int32_t YearNdx) const override;
    void SetTariffPriorities(const std::vector<double>& Inlet, const std::vector<double>& Outlet,
                             const std::vector<double>& MaxAllowed) override;

private:
    IStStorageInletOutletData& FStore;
    TStStorageBaseData* FData;
};

// A transmission item of the alternative, answered by its transmission object.
class TBridgeTransmissionItem : public TBridgeTransmission {
public:
    // CapExpr and LossExpr: the item's capacity and loss formula objects (the loss one
    // with the transmission symbols and the item as data object); owned.
    TBridgeTransmissionItem(TTransmissionCalc& Calc, TTransmissionData& Data, TDateTime PlanningStart,
                            std::unique_ptr<TKXArtExpression> CapExpr, std::unique_ptr<TKXArtExpression> LossExpr);
    ~TBridgeTransmissionItem() override;
    double Capacity(TDateTime T) override;
    double Loss(TDateTime T) override;
    double OptimisedHydraulicCapacity() override;
    // The hydraulic capacity at a time with the item's diameter as it stands (tests may
    // replace it).
    std::function<double(TDateTime)> HydraulicCapacityAt;

private:
    TTransmissionCalc& FCalc;
    TTransmissionData& FData;
    TDateTime FPlanningStart;
    std::unique_ptr<TKXArtExpression> FCapExpr, FLossExpr;
};


}  // namespace kx
