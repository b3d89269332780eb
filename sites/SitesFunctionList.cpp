#include "sites/SitesFunctionList.h"

#include "formula/FunctionList.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/TransmissionData.h"

namespace kx {

void RegisterSitesFunctionList()
{
    // The units' formulas name the carriers and the demands' symbols.
    AddFormulaSymbolSetup(FLEUnit, 20, [](TKXArtExpression& Expr, TPersistent*) {
        if (const TFuelDataCalc* fuels = GetFuelDataCalc()) fuels->SetUpFunctionsToEconomy(Expr);
    });
    auto demands = [](TKXArtExpression& Expr, TPersistent*) {
        if (TDemandCalc* d = GetDemandCalc()) d->SetupFormulars2(Expr);
    };
    AddFormulaSymbolSetup(FLEUnit, 30, demands);
    AddFormulaSymbolSetup(FlStrategyPrio, 20, demands);
    // A loss formula may read the line's capacity, as the calculation lets it.
    AddFormulaSymbolSetup(FLTransLoss, 20, [](TKXArtExpression& Expr, TPersistent* Item) {
        SetupFormularsTransmissions(Expr, dynamic_cast<TTransmissionData*>(Item));
    });
}

}  // namespace kx
