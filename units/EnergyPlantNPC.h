// A unit's net-production-cost priorities over many steps at one load point object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/DateUtils.h"

namespace kx {

class INPCPaymentsPass;
class TEnergyPlant;
class TNPCPriceMemo;
class TKXArtExpression;
class TPowerCurve;

// CalcNPCPriority's residual demand meaning "none".
inline constexpr double NPCNoResidualDemand = -2147483647.0;

// TEnergyPlant::CalcNPCPriority without a residual demand, without own demand and without
// the payments' values, for one unit at one load point over many steps: what stays for
// the unit (the expressions' unit fields, the unit's index, the payments' items) is set
// and found once. Where it cannot be bound (no bound payments, a fixed priority, the
// economy's items not matching the formulas, no load point) every step takes
// CalcNPCPriority. Nothing but the pass may set the expressions' unit fields between
// its steps.
class TNPCPass {
public:
    // With PriceMemo, the bound steps take the payments' prices from it and keep them there
    // (At's Step is the step's index in it). Without WithPrioBand the chillers' band is
    // left out: the payments' sum alone.
    TNPCPass(TEnergyPlant& Plant, std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
             TPowerCurve* Point, TNPCPriceMemo* PriceMemo = nullptr, bool WithPrioBand = true);
    ~TNPCPass();
    TNPCPass(const TNPCPass&) = delete;
    TNPCPass& operator=(const TNPCPass&) = delete;

    // CalcNPCPriority(Prices, Amounts, MonthNdx, Dt, ElPrice, Point, Scratch, false, no
    // residual demand, false); Scratch is the general path's.
    // PointGeneration: as INPCPaymentsPass::Evaluate's (0: the point's values not known).
    double At(int32_t MonthNdx, TDateTime Dt, double ElPrice, std::vector<double>& Scratch, int32_t Step = 0,
              uint64_t PointGeneration = 0);
    // Whether the steps run bound (false: through CalcNPCPriority).
    bool Bound() const { return FPayments != nullptr; }

private:
    TEnergyPlant& FPlant;
    std::vector<TKXArtExpression*>& FPrices;
    std::vector<TKXArtExpression*>& FAmounts;
    TPowerCurve* FPoint;
    TNPCPriceMemo* FPriceMemo;
    std::unique_ptr<INPCPaymentsPass> FPayments;
    std::vector<double> FWork;
    bool FWithPrioBand = true;
    int32_t FPrioBand = 0;
};

}  // namespace kx
