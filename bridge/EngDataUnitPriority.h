// Priorities the bridge writes into a period's model: one unit's priorities in one
// step (from its automatic priority type or its net production cost at a load), the
// absorption chillers' priorities in the chiller band, and a store's charging and
// discharging priorities per tariff period of a fixed-tariff market.
//
// The engine-side rules live here; what needs the economy's formulas (net production
// cost, the unit's power curve at a load, tariff values) comes in as callbacks that the
// bridge fills from its context, so the rules can be tested on a hand-built model.
#pragma once

#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"
#include "sites/ECUsDatatypes.h"
#include "sites/RejectionData.h"
#include "sites/StrategyData.h"
#include "units/EnergyPlant.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kx {

// The load fraction at which a row of load powers (falling order, value j at fraction
// 1 - j / (n - 1)) gives power P: 1 at or above the first value, -1 below the last, 0 at
// it, linear between (comparisons within 1e-13).
double EngLoadFractionOfPower(std::span<const double> Loads, double P);

// The no-load marker of UpdatePriorityInPeriod.
inline constexpr double EngNoLoad = -2147483647.0;

// One net-production-cost evaluation asked of the bridge.
struct TEngNPCRequest {
    TeEngEnergyConversionUnit* ECU = nullptr;
    TEnergyPlant* Plant = nullptr;
    TDateTime Time = 0;
    int32_t Step = 0;
    // True: evaluate with the working power curve (prepared by CalcPowerCurve just
    // before); false: with the first power curve of operation state 0.
    bool WorkingCurve = false;
    double ResDemand = 0;
    bool CoverOwnDemand = true;
};

// What the priority rule reads of a unit's production unit.
struct TEngPriorityUnit {
    TEnergyPlant* Plant = nullptr;  // handed on to the callbacks
    TAutoPrioType AutoPrio = aptCalc;
    int32_t PrioBand = 0;
    bool ElProduction = false, ElConsumption = false;
    bool HeatProduction = false, ProcHeatProduction = false, CoolProduction = false;
    TBlowOffStrategy HeatBlowOff = bosNone, ProcHeatBlowOff = bosNone, CoolBlowOff = bosNone;
};
TEngPriorityUnit EngPriorityUnitOf(TEnergyPlant& Plant);

struct TEngUnitPrioritySources {
    bool AnyPaymentFormula = false;  // the selected amount formulas are not empty
    QString ElecName, HeatName, ProcHeatName, CoolName;
    uint32_t HeatId = 100, ProcHeatId = 101, CoolId = 102;
    // The production unit of an engine unit; false for a unit without one.
    std::function<bool(TeEngEnergyConversionUnit*, TEngPriorityUnit&)> UnitOf;
    // HighLowPrioValue of the unit (its type and index).
    std::function<int32_t(const TEngPriorityUnit&)> HighLowPrio;
    // The unit's net production cost (TEnergyPlant::CalcNPCPriority with the context's
    // formulas, the month's tariff period and prognosis value).
    std::function<double(const TEngNPCRequest&)> NPCPriority;
    // Fills the working power curve for the load in the step (CalcPowerCurve).
    std::function<void(TeEngEnergyConversionUnit*, double ALoad, int32_t Step, bool ACalcResidual)> CalcPowerCurve;
    // Heat-rejection units of a carrier (TEnergyPlantCalc::GetBlowOffCountByType).
    std::function<int32_t(uint32_t CarrierId)> BlowOffCount;
};

// UpdatePriorityInPeriod: the priority rows and load limits of one unit in the step
// that begins at ATime. A unit without production unit is left alone.
void EngUpdatePriorityInPeriod(TeEngCalculation& Model, const TEngUnitPrioritySources& S, TDateTime ATime,
                               TeEngEnergyConversionUnit* AUnit, double ALoad, bool ACoverOwnDemand);

// A production unit of the model in node and unit order, as the chiller rules see it.
struct TEngChillerUnit {
    TeEngEnergyConversionUnit* ECU = nullptr;
    TEnergyPlant* Plant = nullptr;
    TProductionUnitType Type = puCHP;
    TAutoPrioType AutoPrio = aptCalc;
};

struct TEngChillerSources {
    TStrategyMode Mode = smMinimizeNPC;
    bool ElectricalChillerFound = false;  // IsProductionUnitTypeFoundAuto(puElectricalCool)
    std::vector<TEngChillerUnit> Units;
    // Net-production-cost variant: cooling / (heat + process heat) of the first
    // power-curve point of the chiller in step k; 0 when the sum is 0.
    std::function<double(const TEngChillerUnit&, int32_t k)> CoolingRatio;
    // User-defined variant: the highest allowed priority d of absorption chiller A by the
    // market of the reference electrical chiller B at the time.
    std::function<double(const TEngChillerUnit& A, const TEngChillerUnit& B, TDateTime)> UserMaxAllowed;
};

// ModifyingAbsorpCoolerPriorities: rewrites row 0 of the absorption chillers in the
// chiller band; BestChillers (one entry per step, N entries) receives the reference
// electrical chiller of each step under the net-production-cost strategy.
void EngModifyAbsorpCoolerPriorities(TeEngCalculation& Model, const TEngChillerSources& S,
                                     std::vector<TeEngEnergyConversionUnit*>& BestChillers);

// A unit whose input another unit of its node makes (a heat exchanger on a process-heat
// boiler's output) is priced by no payment for that input, so its priority lay below its
// supplier's and the start rule, which lets a unit take only from a supplier whose
// priority is not above its own, never started it. Under the least net production cost
// each such unit gets in each step the cost of its chain: its own priority plus, for
// each such input, the input per unit of its product times the cheapest supplier's
// priority per unit of that carrier (a supplier that is itself such a unit with its
// own chain), and never less than that supplier's priority.
struct TEngChainSources {
    // Per node: its first production units (the units the priorities were written for).
    std::vector<int32_t> ProductionUnits;
    // The carriers a priority is per unit of (heat and process heat); a unit making none
    // of them has its priority per hour at full load.
    std::vector<const TeEngEnergyType*> Products;
    // Inputs left as they are (electricity: its markets price it).
    std::vector<const TeEngEnergyType*> Priced;
    // Whether the unit's priority is its net production cost, to be raised by its chain
    // (not a fixed high or low one, not a chiller's band).
    std::function<bool(const TeEngEnergyConversionUnit&)> Chained;
    // Whether the unit may supply a chain (not a chiller in its band).
    std::function<bool(const TeEngEnergyConversionUnit&)> Supplier;
    // The cooling carrier, and whether a unit's priority is per unit of its cooling
    // (a chiller, a unit making cooling alone) instead of its heat and process heat.
    const TeEngEnergyType* Cooling = nullptr;
    std::function<bool(const TeEngEnergyConversionUnit&)> PerCooling;
    // Whether a consumer ranked by its chain may take from every supplier priced below
    // the chiller band (EngChainMaxAllowedPrio), not only from those at or below its own
    // priority: an absorption chiller ranked among the units that make cooling still
    // takes the dearer heat where the cheaper is spent, as the band let it before. Such
    // a consumer's input is priced at the first supplier, cheapest first, with room left
    // beside the node's demand of the carrier in the step (the heat it would take), and
    // its priority has no floor at that supplier's.
    std::function<bool(const TeEngEnergyConversionUnit&)> TakesFromAny;
    // Whether a unit making cooling beside heat or process heat (its priority per unit
    // of those) is ranked by its cost of cooling, each of those outputs credited at the
    // price the node's carrier has in the step.
    std::function<bool(const TeEngEnergyConversionUnit&)> HeatAndCooling;
    // Whether what the unit makes of the carrier beyond the demand goes to its site's
    // rejection where its priority lies below 0 (its strategy for the carrier is not
    // "Never" and the site has a rejection unit of it).
    std::function<bool(const TeEngEnergyConversionUnit&, const TeEngEnergyType*)> RejectsBelowZero;
};
inline constexpr double EngChainMaxAllowedPrio = 1000000000.0;
// Answers the units it ranked by a chain.
std::vector<const TeEngEnergyConversionUnit*> EngChainInputPriorities(TeEngCalculation& Model,
                                                                      const TEngChainSources& S);

// The three rows of a store's tariff priorities, one entry per tariff period.
struct TEngStoreTariffRows {
    std::vector<double> Inlet, Outlet, MaxAllowed;
};

struct TEngStoreTariffSources {
    int32_t PeriodCount = 0;  // tariff periods of the store's market
    double InletEfficiency = 100, OutletEfficiency = 100;  // percent
    // CalcGetFixedTariffValue(period index Q, profit) with the context's formulas.
    std::function<double(int32_t Q, bool Profit)> FixedTariff;
    // CalcInletOutletCosts(store, period index, profit).
    std::function<double(int32_t PeriodNdx, bool Profit)> StoreCost;
    // Every price and amount formula gets FNPOSpotPrice := the value.
    std::function<void(double)> SetSpotPrice;
};

// CalcStoreTariffPriorities' rule. A market without tariff periods gives empty rows.
TEngStoreTariffRows EngStoreTariffPriorities(const TEngStoreTariffSources& S);

}  // namespace kx
