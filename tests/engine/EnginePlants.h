// Small plants built straight into an engine, as the bridge would build them: the
// tests' fixtures and the benchmark's reference plants.
//
// Fuels come from unlimited supplies and are left out of the distribution (their cost
// is counted from the units' input lines); electricity meets an unlimited market (an
// unlimited supply and an unlimited demand at the site). A unit's priority per step is
// its marginal cost of heat.
#pragma once

#include "engine/EngCalculation.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace kx::test {

struct TPlantUnit {
    TeEngEnergyConversionUnit* Unit = nullptr;
    double FuelPrice = 0.0;         // per unit of fuel input
    double ElPrice = 0.0;           // per unit of electricity input (bought) or output (sold)
    bool UsesElectricity = false;   // electricity in (heat pump, electric boiler)
    bool MakesElectricity = false;  // electricity out (CHP)
};

struct TPlant {
    std::unique_ptr<TeEngCalculation> Eng = std::make_unique<TeEngCalculation>();
    int32_t Heat = -1;
    int32_t Gas = -1;
    int32_t El = -1;
    std::vector<TPlantUnit> Units;
    std::vector<double> ElPriceOf;  // per step

    TeEngEnergyType* Type(int32_t i) const { return Eng->EnergyTypes().Items(i); }
    TeEngNodeEnergyTypeSpecific* Bal(int32_t node, int32_t type) const
    {
        return Eng->Nodes().Items(node)->EnergyTypes().GetItemByEnergyType(Type(type));
    }
};

// Heat demand of a step: a year's season and a day's shape around a base.
inline double HeatDemandAt(int32_t k, double base)
{
    const double hour = double((k - 1) % 24);
    const double day = double((k - 1) / 24);
    const double season = 1.0 + 0.6 * std::cos(2.0 * M_PI * day / 365.0);
    const double daily = 1.0 + 0.25 * std::sin(2.0 * M_PI * (hour - 7.0) / 24.0);
    return base * season * daily;
}

inline double ElPriceAt(int32_t k)
{
    const double hour = double((k - 1) % 24);
    const double day = double((k - 1) / 24);
    return 50.0 + 20.0 * std::sin(2.0 * M_PI * (hour - 9.0) / 24.0) + 8.0 * std::sin(day * 0.7) +
           5.0 * std::sin(double(k) * 1.3);
}

inline TPlant NewPlant(int32_t N, int32_t nodes = 1)
{
    TPlant p;
    p.Eng->SetNumberOfPeriods(N);
    p.Eng->SetPeriodLength(1.0);
    p.Heat = p.Eng->AddEnergyType(QStringLiteral("Heat"));
    p.Gas = p.Eng->AddEnergyType(QStringLiteral("Gas"));
    p.El = p.Eng->AddEnergyType(QStringLiteral("El"));
    p.Type(p.Gas)->SetIgnoreWhenDistributingEnergy(true);
    for (int32_t n = 0; n < nodes; ++n) {
        p.Eng->AddNode(QStringLiteral("Site %1").arg(n + 1));
        p.Eng->AddSupply(n, p.Gas, true, true, 0.0);
    }
    p.ElPriceOf.resize(size_t(N) + 1);
    for (int32_t k = 0; k <= N; ++k) p.ElPriceOf[size_t(k)] = ElPriceAt(k);
    return p;
}

// An unlimited electricity market at the node.
inline void AddElMarket(TPlant& p, int32_t node)
{
    p.Eng->AddSupply(node, p.El, true, true, 0.0);
    p.Eng->AddDemand(node, p.El, true, true, 0.0);
}

inline TeEngDemand* AddHeatDemand(TPlant& p, int32_t node, double base, bool profile = true)
{
    TeEngDemand* d = p.Eng->AddDemand(node, p.Heat, true, false, base);
    if (profile)
        for (int32_t k = 0; k <= p.Eng->NumberOfPeriods(); ++k) d->SetDE(k, HeatDemandAt(k, base));
    return d;
}

// A fuel-fired boiler: heat q from 0 (or minLoad) to qMax at efficiency eta.
inline TPlantUnit AddBoiler(TPlant& p, int32_t node, const QString& name, double qMax, double eta,
                             double fuelPrice, double minLoad = 0.0, int32_t order = -1)
{
    TeEngEnergyConversionUnit* u =
        p.Eng->AddEnergyConversionUnit(node, name, order < 0 ? int32_t(p.Units.size()) : order);
    u->AddOutput(p.Type(p.Heat), 2, {qMax, minLoad});
    u->AddInput(p.Type(p.Gas), 2, {qMax / eta, minLoad / eta});
    const double prio = fuelPrice / eta;
    for (int32_t k = 0; k <= p.Eng->NumberOfPeriods(); ++k) u->SetPriority(0, k, prio);
    p.Units.push_back(TPlantUnit{u, fuelPrice, 0.0, false, false});
    return p.Units.back();
}

// A CHP: heat qMax and electricity eMax at full load, fuel fMax; the lowest load is a
// fraction of full. Its priority is the fuel cost less the electricity sold per heat.
inline TPlantUnit AddChp(TPlant& p, int32_t node, const QString& name, double qMax, double eMax, double fMax,
                          double fuelPrice, double lowest, int32_t order = -1)
{
    TeEngEnergyConversionUnit* u =
        p.Eng->AddEnergyConversionUnit(node, name, order < 0 ? int32_t(p.Units.size()) : order);
    u->AddOutput(p.Type(p.Heat), 2, {qMax, qMax * lowest});
    u->AddOutput(p.Type(p.El), 2, {eMax, eMax * lowest});
    u->AddInput(p.Type(p.Gas), 2, {fMax, fMax * lowest});
    for (int32_t k = 0; k <= p.Eng->NumberOfPeriods(); ++k)
        u->SetPriority(0, k, (fMax * fuelPrice - eMax * p.ElPriceOf[size_t(k)]) / qMax);
    p.Units.push_back(TPlantUnit{u, fuelPrice, 0.0, false, true});
    return p.Units.back();
}

// A heat pump or electric boiler: heat qMax from electricity qMax / cop.
inline TPlantUnit AddElectricHeater(TPlant& p, int32_t node, const QString& name, double qMax, double cop,
                                     double minLoad = 0.0, int32_t order = -1)
{
    TeEngEnergyConversionUnit* u =
        p.Eng->AddEnergyConversionUnit(node, name, order < 0 ? int32_t(p.Units.size()) : order);
    u->AddOutput(p.Type(p.Heat), 2, {qMax, minLoad});
    u->AddInput(p.Type(p.El), 2, {qMax / cop, minLoad / cop});
    for (int32_t k = 0; k <= p.Eng->NumberOfPeriods(); ++k) u->SetPriority(0, k, p.ElPriceOf[size_t(k)] / cop);
    p.Units.push_back(TPlantUnit{u, 0.0, 0.0, true, false});
    return p.Units.back();
}

// The operating cost of the dispatch over steps from .. to: fuel bought, electricity
// bought less electricity sold, at the plant's prices.
inline double DispatchCost(const TPlant& p, int32_t from, int32_t to)
{
    const double L = p.Eng->PeriodLength();
    double cost = 0.0;
    for (const TPlantUnit& pu : p.Units) {
        TeEngEnergyConversionUnit* u = pu.Unit;
        for (int32_t k = from; k <= to; ++k) {
            const double delta = u->GetDelta(k);
            if (delta < 0.0) continue;
            if (TeEngECUEnergyTypeSpecific* g = u->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Gas)); g && g->Input())
                cost += g->Input()->GetLoad(k, delta) * pu.FuelPrice * L;
            if (TeEngECUEnergyTypeSpecific* e = u->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.El)); e) {
                if (e->Input()) cost += e->Input()->GetLoad(k, delta) * p.ElPriceOf[size_t(k)] * L;
                if (e->Output()) cost -= e->Output()->GetLoad(k, delta) * p.ElPriceOf[size_t(k)] * L;
            }
        }
    }
    return cost;
}

// A fingerprint of every step result of the model (operating points, priorities,
// used, dumped, stored and transmitted amounts), bit for bit: two dispatches with the
// same fingerprint gave the same results.
inline uint64_t ResultFingerprint(TeEngCalculation& eng)
{
    uint64_t h = 1469598103934665603ull;
    eng.ForEachDynamicArray([&h](TeStepArray& a) {
        for (double v : a.Values()) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        h = (h ^ 0xffu) * 1099511628211ull;
    });
    return h;
}

// The benchmark's plant: ten units at one site with a heat store of 120 (four hours of
// the mean demand) that loses 0.1 per hour (two CHPs, four boilers, an oil and a peak
// boiler, a heat pump, an electric boiler, a wood boiler).
inline TPlant TenUnitPlant(int32_t N, double lossEmpty, double lossFull, bool store = true)
{
    TPlant p = NewPlant(N);
    AddElMarket(p, 0);
    AddHeatDemand(p, 0, 30.0);
    if (store) p.Eng->AddStorage(0, p.Heat, true, false, 120.0)->SetLoss(lossEmpty, lossFull);
    AddChp(p, 0, QStringLiteral("CHP 1"), 12.0, 10.0, 26.0, 30.0, 0.5);
    AddChp(p, 0, QStringLiteral("CHP 2"), 8.0, 6.0, 17.0, 32.0, 0.5);
    AddBoiler(p, 0, QStringLiteral("Wood"), 6.0, 0.85, 22.0, 1.5);
    AddElectricHeater(p, 0, QStringLiteral("Heat pump"), 5.0, 3.2, 1.0);
    AddElectricHeater(p, 0, QStringLiteral("Electric boiler"), 10.0, 0.99);
    AddBoiler(p, 0, QStringLiteral("Boiler 1"), 15.0, 0.92, 35.0);
    AddBoiler(p, 0, QStringLiteral("Boiler 2"), 15.0, 0.90, 35.0);
    AddBoiler(p, 0, QStringLiteral("Boiler 3"), 10.0, 0.88, 38.0);
    AddBoiler(p, 0, QStringLiteral("Oil boiler"), 20.0, 0.85, 60.0);
    AddBoiler(p, 0, QStringLiteral("Peak boiler"), 30.0, 0.80, 80.0);
    return p;
}

inline TPlant ReferencePlant(int32_t N)
{
    return TenUnitPlant(N, 0.1, 0.1);
}

// The same units without the store.
inline TPlant ReferencePlantNoStore(int32_t N)
{
    return TenUnitPlant(N, 0.0, 0.0, false);
}

// The same plant with a store whose loss grows with its content (0.05 empty, 0.2 full).
inline TPlant ReferencePlantContentLosses(int32_t N)
{
    return TenUnitPlant(N, 0.05, 0.2);
}

// Two sites joined by a transmission: cheap heat at the first, a store at the second.
inline TPlant ReferenceTwoSitePlant(int32_t N)
{
    TPlant p = NewPlant(N, 2);
    AddElMarket(p, 0);
    AddElMarket(p, 1);
    AddHeatDemand(p, 0, 10.0);
    AddHeatDemand(p, 1, 20.0);
    TeEngStorage* store = p.Eng->AddStorage(1, p.Heat, true, false, 60.0);
    store->SetLoss(0.02, 0.1);
    AddChp(p, 0, QStringLiteral("CHP"), 14.0, 11.0, 30.0, 30.0, 0.5);
    AddBoiler(p, 0, QStringLiteral("Wood"), 8.0, 0.85, 22.0, 2.0);
    AddBoiler(p, 1, QStringLiteral("Boiler B"), 25.0, 0.92, 36.0);
    AddBoiler(p, 1, QStringLiteral("Peak B"), 25.0, 0.85, 70.0);
    for (auto [from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
        TeEngTransmission* t = p.Eng->AddTransmission(p.Heat, from, to, false, nullptr);
        for (int32_t k = 0; k <= N; ++k) t->SetTRmax(k, from == 0 ? 12.0 : 4.0);
    }
    return p;
}

// Five sites in a ring, each joined to both neighbours by transmissions both ways: a CHP
// and a wood boiler at the first, a heat pump at the third, a boiler at every site and a
// peak boiler at the last. No store: with one, a trial's change of its content travels
// round the ring for months (some 370 million balances a year), which measures how far
// trials reach, not the network.
inline TPlant ReferenceRingPlant(int32_t N)
{
    constexpr int32_t Sites = 5;
    TPlant p = NewPlant(N, Sites);
    for (int32_t n = 0; n < Sites; ++n) {
        AddElMarket(p, n);
        AddHeatDemand(p, n, 6.0 + 2.0 * double(n));
    }
    AddChp(p, 0, QStringLiteral("CHP"), 14.0, 11.0, 30.0, 30.0, 0.5);
    AddBoiler(p, 0, QStringLiteral("Wood"), 8.0, 0.85, 22.0, 2.0);
    AddElectricHeater(p, 2, QStringLiteral("Heat pump"), 6.0, 3.2, 1.0);
    for (int32_t n = 0; n < Sites; ++n)
        AddBoiler(p, n, QStringLiteral("Boiler %1").arg(n + 1), 12.0 + 2.0 * double(n), 0.92 - 0.01 * double(n),
                  36.0 + double(n));
    AddBoiler(p, Sites - 1, QStringLiteral("Peak"), 30.0, 0.85, 70.0);
    for (int32_t n = 0; n < Sites; ++n) {
        const int32_t m = (n + 1) % Sites;
        for (auto [from, to, cap] : {std::tuple{n, m, 10.0}, std::tuple{m, n, 5.0}}) {
            TeEngTransmission* t = p.Eng->AddTransmission(p.Heat, from, to, false, nullptr);
            for (int32_t k = 0; k <= N; ++k) t->SetTRmax(k, cap);
        }
    }
    return p;
}

}  // namespace kx::test
