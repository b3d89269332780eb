/*
 * Hooks the bridge's environment-method calculation into the economy's services and unhooks it
 * again, with a flag that tells its own hook from someone else's. A call through the hook runs the
 * monthly and annual collation on one calendar.
 */
#include "bridge/BridgeRegister.h"

#include "bridge/EngDataCollateEconomy.h"
#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"

namespace kx {

namespace {
bool& BridgeEnvirHookInstalled()
{
    static bool installed = false;
    return installed;
}
}  // namespace

void CalculateBridgeEnvirMethods(TEconomyDataCalc& Eco)
{
    // The calendar and the formulas' sources are read through the current alternative.
    TCurrentKVMainGuard guard;
    // Must come before the calendar is read, or the dates could be another alternative's; without
    // an owner the current one stays.
    if (TKVMain* owner = Eco.Owner(); owner && owner != CurrentKVMain()) SetCurrentKVMain(owner);
    const TEcoCollateCalendar cal = TEcoCollateCalendar::FromProject();
    if (!(cal.CalcEnd > cal.CalcStart)) return;  // no planning period: the last values stay
    TeEngEconomyCollation::CalculateEnvirMethodsMonthly(Eco, cal);
    TeEngEconomyCollation::CalculateEnvirMethodsAnnual(Eco, cal);
}

void RegisterBridgeUnits()
{
    TEconomyServices& eco = EconomyServices();
    // A repeated call ends here too, with the flag unchanged.
    if (eco.CalculateEnvirMethods) return;
    eco.CalculateEnvirMethods = [](TEconomyDataCalc& Eco) { CalculateBridgeEnvirMethods(Eco); };
    BridgeEnvirHookInstalled() = true;
}

void FinalizeBridgeUnits()
{
    if (!BridgeEnvirHookInstalled()) return;
    EconomyServices().CalculateEnvirMethods = nullptr;
    BridgeEnvirHookInstalled() = false;
}

}  // namespace kx
