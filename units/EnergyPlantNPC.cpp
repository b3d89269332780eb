// The net-production-cost priority of a unit: the project's net-production-cost
// payments evaluated for the unit at a load point, or the unit's fixed high or low
// priority, and the cost line over the electricity price.
#include <QtCore/QCoreApplication>
#include <cmath>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "sites/SitesServices.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantNPC.h"
#include "units/UnitsServices.h"

namespace kx {

int32_t HighLowPrioValue(TAutoPrioType APrioType, TProductionUnitType AKind, int32_t AUnitNdx)
{
    const int32_t ndx = std::max(AUnitNdx, 0);
    const bool cooling = AKind == puAbsorpCool || AKind == puElectricalCool;
    switch (APrioType) {
        case aptHigh: return cooling ? ndx + 999000000 : ndx - 2000000000;
        case aptCalc:
        case aptLow: return cooling ? 2000000000 - ndx : 998000000 - ndx;
    }
    return 2147483647;
}

double TEnergyPlant::CalcNPCPriority(std::vector<TKXArtExpression*>& APayPriceArtEx,
                                     std::vector<TKXArtExpression*>& APayAmountArtEX, int32_t AMonthNdx, TDateTime ADt,
                                     double AElProgVal, TPowerCurve* APowerCurve, std::vector<double>& Aar,
                                     bool AReturnAarValues, double AResDemand, bool CoverOwnDemand)
{
    const bool noResidual = std::llround(AResDemand) == std::llround(NPCNoResidualDemand);
    const bool ownDemand = CoverOwnDemand && noResidual;
    if (!APowerCurve && State0() && State0()->PowerCurve().Count() > 0) APowerCurve = &State0()->PowerCurve().Items(0);
    if (APayAmountArtEX.empty()) return 0;
    if (APayPriceArtEx.size() < APayAmountArtEX.size()) throw ERangeError();
    for (size_t i = 0; i < APayAmountArtEX.size(); ++i) {
        APayAmountArtEX[i]->SetecoPrivateWire(ownDemand);
        // The price formula keeps its payment as data object: whether its series is a
        // spot market's (and so takes the electricity price given) is read from the
        // payment, and a price formula reads no load point.
        APayAmountArtEX[i]->SetDataObj(APowerCurve);
    }
    if (TKXArtExpression* de = APayAmountArtEX[0]->DataExpr()) de->SetProdUnitID(UniqueID());

    auto pricePass = [&]() -> double {
        const auto& svc = UnitsServices();
        if (svc.NPCCount && svc.NPCCount() != int32_t(APayPriceArtEx.size()))
            // The economy's items and the given formulas differ: the calculation goes on
            // with the formulas given, and the log tells why its prices may be off.
            SitesCalcLogWarning(QCoreApplication::translate(
                                    "EnergyPlant",
                                    "%1: the net production cost payments (%2) do not match the formulas given (%3)")
                                    .arg(GetDataName())
                                    .arg(svc.NPCCount())
                                    .arg(APayPriceArtEx.size()));
        // Asked for every unit at every step: each thread keeps its buffer of payment
        // values (a nested evaluation, from a payment's formula, takes one of its own).
        thread_local std::vector<double> kept;
        thread_local bool keptInUse = false;
        std::vector<double> own;
        std::vector<double>& work = keptInUse ? own : kept;
        const bool usesKept = &work == &kept;
        if (usesKept) keptInUse = true;
        TFinally release([usesKept] {
            if (usesKept) keptInUse = false;
        });
        work.assign(APayPriceArtEx.size(), 0.0);
        Aar.assign(APayPriceArtEx.size(), 0.0);
        double value = 0;
        const int32_t unitNdx = ProductionUnitIndex(UniqueID());
        if (FAutoPrioType == aptHigh || FAutoPrioType == aptLow) {
            value = HighLowPrioValue(FAutoPrioType, PUType(), unitNdx);
        } else {
            if (APayPriceArtEx.empty()) return 0;
            for (TKXArtExpression* a : APayAmountArtEX) {
                a->SetNPCProdUnitNdx(unitNdx);
                a->SetProdUnitID(UniqueID());
                a->SetDataObj(APowerCurve);
            }
            for (size_t i = 0; i < APayAmountArtEX.size(); ++i) {
                APayAmountArtEX[i]->SetNPOSpotPrice(AElProgVal);
                APayPriceArtEx[i]->SetNPOSpotPrice(AElProgVal);
            }
            const TEcoCalcType type = NPCPerCooling() ? ectNPOCool : ectNPO;
            if (svc.CalcNPCPayments) svc.CalcNPCPayments(APayPriceArtEx, APayAmountArtEX, AMonthNdx, 0, type, work, ADt);
            for (double w : work) value += w;
            value += GetPrioBand();
        }
        if (std::fabs(value) <= 1e-5) value = 0;
        if (AReturnAarValues) Aar = work;
        return value;
    };

    const double t = pricePass();
    if (!CoverOwnDemand || noResidual) return t;
    if (!Elproduction()) return t;
    for (TKXArtExpression* a : APayAmountArtEX) a->SetecoPrivateWire(true);
    return pricePass();
}

TNPCPass::TNPCPass(TEnergyPlant& Plant, std::vector<TKXArtExpression*>& Prices,
                   std::vector<TKXArtExpression*>& Amounts, TPowerCurve* Point, TNPCPriceMemo* PriceMemo,
                   bool WithPrioBand)
    : FPlant(Plant), FPrices(Prices), FAmounts(Amounts), FPoint(Point), FPriceMemo(PriceMemo),
      FWithPrioBand(WithPrioBand)
{
    const auto& svc = UnitsServices();
    if (!Point || Amounts.empty() || Prices.size() < Amounts.size() || !svc.BindNPCPayments || !svc.CalcNPCPayments)
        return;
    if (Plant.AutoPrioType() == aptHigh || Plant.AutoPrioType() == aptLow) return;
    // A mismatch is logged at every step by the general path.
    if (svc.NPCCount && svc.NPCCount() != int32_t(Prices.size())) return;
    for (TKXArtExpression* a : Amounts)
        if (!a) return;
    // CalcNPCPriority's set-up of a step, the same at every step of the pass.
    for (TKXArtExpression* a : Amounts) {
        a->SetecoPrivateWire(false);
        a->SetDataObj(Point);
    }
    if (TKXArtExpression* de = Amounts[0]->DataExpr()) de->SetProdUnitID(Plant.UniqueID());
    const int32_t unitNdx = ProductionUnitIndex(Plant.UniqueID());
    for (TKXArtExpression* a : Amounts) {
        a->SetNPCProdUnitNdx(unitNdx);
        a->SetProdUnitID(Plant.UniqueID());
        a->SetDataObj(Point);
    }
    const TEcoCalcType type = Plant.NPCPerCooling() ? ectNPOCool : ectNPO;
    FPayments = svc.BindNPCPayments(Prices, Amounts, type);
    // A step's buffer: each payment's entry is written at every step, the others stay 0.
    FWork.assign(Prices.size(), 0.0);
    FPrioBand = WithPrioBand ? Plant.GetPrioBand() : 0;
}

TNPCPass::~TNPCPass() = default;

double TNPCPass::At(int32_t MonthNdx, TDateTime Dt, double ElPrice, std::vector<double>& Scratch, int32_t Step,
                    uint64_t PointGeneration)
{
    if (!FPayments) {
        const double v = FPlant.CalcNPCPriority(FPrices, FAmounts, MonthNdx, Dt, ElPrice, FPoint, Scratch, false,
                                                NPCNoResidualDemand, false);
        // A fixed high or low priority has no band in it.
        const TAutoPrioType type = FPlant.AutoPrioType();
        return FWithPrioBand || type == aptHigh || type == aptLow || FAmounts.empty() ? v
                                                                                     : v - FPlant.GetPrioBand();
    }
    for (size_t i = 0; i < FAmounts.size(); ++i) {
        FAmounts[i]->SetNPOSpotPrice(ElPrice);
        FPrices[i]->SetNPOSpotPrice(ElPrice);
    }
    FPayments->Evaluate(MonthNdx, Dt, FWork, FPriceMemo, Step, PointGeneration);
    // The general path's sum, in its order.
    double value = 0;
    for (double w : FWork) value += w;
    value += FPrioBand;
    if (std::fabs(value) <= 1e-5) value = 0;
    return value;
}

void TEnergyPlant::SetLineCoefficients(double C0, double C100, bool ACooling)
{
    const double slope = -(C0 - C100) / 100.0;
    if (!ACooling) {
        EcoCoeffAx = slope;
        EcoCoeffB = C0;
    } else if (PUType() == puAbsorpCool || PUType() == puElectricalCool) {
        EcoCoolCoeffAx = slope;
        EcoCoolCoeffB = C0;
    }
}

}  // namespace kx
