/*
 * Works out unit priorities for one month from net production costs. CalcPriorities has the
 * periods calculation object set up its line coefficients and then price the units with the
 * formulas of a local TNPCFormulaSet. It then adds up the cost parts found in each market's
 * NPCArray and writes the sums as priorities into the units' first state. These steps share the
 * state of that one object, so their order matters. The last two functions serve the message about
 * import and export prices: one recognises such a payment by its formula text, the other words the
 * note.
 */
#include "units/StrategyPriorities.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsServices.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kx {

void TNPCFormulaSet::Build(TEcoCalcType AEcoCalcType, bool APrivateWire)
{
    // Starting from empty lists lets a set be built again. Prices and Amounts point into the
    // objects owned here, so pointers copied from them end with the next Build or with the set.
    OwnPrices.clear();
    OwnAmounts.clear();
    Prices.clear();
    Amounts.clear();
    TProjectIDCalc* pidCalc = GetProjectIDCalc();
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    // The same evaluation time as the price lines, so costs and lines agree.
    const TDateTime evalTime = pid && pid->MarketModuleSelected() ? 0.0 : 1.0;
    EvalTime = evalTime;
    // Without the service, or with a negative count, the set stays empty.
    const auto& count = UnitsServices().NPCCount;
    const int32_t n = count ? std::max(count(), 0) : 0;
    for (int32_t i = 0; i < n; ++i) {
        OwnPrices.push_back(std::make_unique<TKXArtExpression>());
        OwnAmounts.push_back(std::make_unique<TKXArtExpression>());
        TKXArtExpression& p = *OwnPrices.back();
        TKXArtExpression& a = *OwnAmounts.back();
        for (TKXArtExpression* e : {&p, &a}) {
            e->SetecoPrivateWire(APrivateWire);
            e->SetecoCalcType(AEcoCalcType);
            e->SetEvalTime(evalTime);
        }
        a.SetYndx(0);
        a.SetNeedDoubleCalculation(true);
        p.SetUseNPOSpotPrice(true);
        // The hook runs after the settings above and may be absent. The pair is listed either way,
        // so that index i means the same payment in both lists.
        if (const auto& prepare = MarketsCalcServices().PrepareNPCPayment) prepare(i, p, a);
        Prices.push_back(&p);
        Amounts.push_back(&a);
    }
}

void CalcPriorities(int32_t AMndx, bool, TEcoCalcType AEcoCalcType, bool ARemoveDublicated, bool APrivateWire)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return;
    markets->CalcLineCoefficients(AMndx, AEcoCalcType, APrivateWire);
    TNPCFormulaSet f;
    f.Build(AEcoCalcType, APrivateWire);
    markets->CalcNPC(f.Prices, f.Amounts, AMndx, AEcoCalcType, APrivateWire);

    // The position of a unit in this list is also its row in NPCArray, so the list must have the
    // order that CalcNPC worked with.
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    const int32_t wholesale = markets->GetMarketCount(mmtWholesale);
    // Without a wholesale market there is still one pass, over the dummy market, whose period
    // names then give the number of elements.
    for (int32_t m = 0; m < std::max(1, wholesale); ++m) {
        const TPriorityPeriods* market = wholesale > 0 ? markets->GetData(mmtWholesale, m) : &markets->DummyMarketData();
        if (!market) continue;
        const int32_t p = wholesale > 0 ? market->ResultGroupCount() : market->PeriodNamesCount();
        for (int32_t j = 0; j < p; ++j) {
            std::vector<double> taken[2];  // heat, cooling
            for (size_t i = 0; i < units.size(); ++i) {
                TEnergyPlant& u = *units[i];
                // A unit with market ID 0 takes part in each market; without wholesale markets the
                // ID does not count at all.
                const bool onMarket = u.ElectricityMarketID() == 0 || wholesale == 0 ||
                                      u.ElectricityMarketID() == market->UniqueID();
                const bool cooling = u.PUType() == puAbsorpCool || u.PUType() == puElectricalCool;
                // Absorption chillers keep what CalcNPC ranked them with.
                if (!onMarket || u.AutoPrioType() != aptCalc || u.PUType() == puAbsorpCool || !u.State0()) continue;
                // CalcNPC reset every unit to its default and priced both kinds: each call
                // gives heat and cooling units their costs (a cooling pass followed by a
                // heat pass must not leave the chillers at their defaults).
                const size_t k = i * size_t(p) + size_t(j);
                // The array lies unit by unit with p elements each: with p = 3, element 1 of unit
                // 2 is at 2 * 3 + 1 = 7. When the array is too short, the unit keeps the priority
                // it has.
                if (k >= market->NPCArray.size()) continue;
                double v = 0;
                for (double c : market->NPCArray[k]) v += c;
                std::vector<double>& same = taken[cooling ? 1 : 0];
                // Raises v in steps of 1e-6 until no earlier unit of the same kind lies within
                // 1e-9 of it. Three units at 20 get 20, 20.000001 and 20.000002. Heat and cooling
                // are compared apart, and the comparison starts anew with each element.
                if (ARemoveDublicated)
                    while (std::find_if(same.begin(), same.end(), [v](double t) { return std::fabs(t - v) < 1e-9; }) !=
                           same.end())
                        v += 1e-6;
                same.push_back(v);
                u.State0()->PrioritiesNew().SetItem(j, v);
            }
        }
    }
}

bool IsImportPaymentFormula(const QString& APaymentSelectFormula)
{
    // The name must start the text or follow a character that is no letter, digit or underscore,
    // and blanks may stand before the bracket. "2*import (A)" matches; "MyImport(A)" and a bare
    // "Import" do not.
    static const QRegularExpression import(QStringLiteral("(^|[^A-Za-z0-9_])(Import|Export)\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    return import.match(APaymentSelectFormula).hasMatch();
}

QStringList ImportPricesLeftOutNote(const QStringList& AUnits, const QStringList& AImportPayments)
{
    // The unit lines keep the order of AUnits, and five fixed lines follow, the second with the
    // payments joined by commas. Those five come even when AUnits is empty, so the caller decides
    // whether there is anything to report.
    QStringList lines;
    for (const QString& u : AUnits) lines << u + QStringLiteral(": its energy prices are left out of its priority");
    // Short lines: the calculation log's page holds them.
    lines << QStringLiteral("The net production costs price a market's import and export only for the units that "
                            "take from or give to it")
          << QStringLiteral("(%1): none reached the units above, which are ranked as if their energy were free.")
                 .arg(AImportPayments.join(QStringLiteral(", ")))
          << QStringLiteral("Enter each unit's energy price as a payment")
          << QStringLiteral("on its input (\"Payment concerns\": \"Energy conversion unit\", \"Input\"), set the "
                            "priorities yourself")
          << QStringLiteral("(\"User Defined Operation Strategy\") or calculate with the MILP solver.");
    return lines;
}

}  // namespace kx
