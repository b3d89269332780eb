/*
 * Builds, for one alternative, the list of items that refer to each external time series. A shared
 * check puts one question to each series and notes the item's name at that series' index; what is
 * asked depends on the kind of item. Formula fields are searched for the series' symbol, while
 * wind, solar and spot-market items are compared by series id. Items are found by the type of
 * their data during a walk of the tree, payments through the groups below the economy item.
 */
#include "trading/PrognosesUsage.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "sites/DemandData.h"
#include "sites/PriorityPeriods.h"
#include "sites/TransmissionData.h"
#include "sites/WindFarmData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageTempTopBottomData.h"

namespace kx {

namespace {

// A formula refers to a series by its symbol followed by "(_".
bool Mentions(const QString& Formula, const QString& Symbol, bool Lower = true)
{
    // With Lower set, the symbol Spot is found in "2*SPOT(_)"; without it the case must agree as
    // well.
    const QString key = Symbol + QStringLiteral("(_");
    return Lower ? Formula.toLower().contains(key.toLower()) : Formula.contains(key);
}

// Visits the nodes below the root in pre-order. The cast does the selection: a node without data,
// or with data of another type, is passed over, but its children are still visited.
template <class T, class F>
void EachItem(TKVMain& Alt, F&& Fn)
{
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&](TKVSubData& n) {
            if (auto* item = dynamic_cast<T*>(n.BaseData())) Fn(*item);
        });
}

// Wind and solar units name their series by id, so these cases return at once. The other types
// refer to a series through the formulas of their power curves, which are searched below. A unit
// without a first state uses nothing.
bool UnitUses(const TEnergyPlant& U, const TExtCondWeather& W)
{
    const TOperState* st = U.State0();
    if (!st) return false;
    const uint32_t id = W.UniqueID();
    switch (st->ProductionUnitType()) {
        case puWindfarm: return U.WindFarm().WindTSID() == id;
        case puSolarCollector:
        case puSolarPV:
        case puTubeSolarCollector: {
            const TSolarUnitData& s = U.SolarUnit();
            return uint32_t(s.AmbientWeatherTSID()) == id || uint32_t(s.DiffuseRadTSID()) == id ||
                   uint32_t(s.DirectOrAggregatedRadTSID()) == id;
        }
        default: break;
    }
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
        const TPowerCurve& pc = st->PowerCurve().Items(i);
        // A column's text is searched only while the curve uses a function for that column, and
        // the first hit ends the search.
        for (TPowerValue pv : {pvFuel, pvFuelProd, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvHeatCon,
                               pvProcHeatCon, pvCoolProd})
            if (pc.UseFunctionInPowerCurve(pv) && Mentions(pc.ColumnEx(pv), W.Symbol(), pv != pvProcHeatProd))
                return true;
    }
    return false;
}

// Goes down through payment groups to any depth. A node whose data is neither a payment nor a
// group is skipped together with what lies below it.
template <class F>
void EachPayment(TKVSubData& Node, F&& Fn)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        TKVSubData& n = Node.SubData().Items(i);
        auto* p = dynamic_cast<TEconomyData*>(n.BaseData());
        if (!p) continue;
        if (p->PaymentType() == ptPayment)
            Fn(*p);
        else if (p->PaymentType() == ptPaymentGroup)
            EachPayment(n, Fn);
    }
}

}  // namespace

TUsedTSList BuildUsedTSList(TKVMain& Alt)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const int32_t n = ext ? ext->GetWeatherCount() : 0;
    // The size follows the series count, so a series without users still has its entry, with Used
    // false. No external conditions, or a negative count, give an empty list.
    TUsedTSList list(size_t(std::max(n, 0)));
    // One finding per item and series, whichever of its formulas mentions the series.
    auto check = [&](const TKVBaseData& Item, auto&& Uses) {
        for (int32_t i = 0; i < n; ++i) {
            const TExtCondWeather* w = ext->GetWeather(i);
            if (w && Uses(*w)) {
                list[size_t(i)].Used = true;
                list[size_t(i)].Items << Item.GetDataName();
            }
        }
    };
    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool market = pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
    if (market) {
        EachItem<TStStorageTempTopBottomData>(Alt, [&](TStStorageTempTopBottomData& S) {
            check(S, [&](const TExtCondWeather& W) {
                const QString& sym = W.Symbol();
                return (S.UseTempTopEx() && Mentions(S.GetTempTopEx(), sym)) ||
                       (S.UseTempBottomEx() && Mentions(S.GetTempBottomEx(), sym)) ||
                       (S.UserDefinedLossFormulars() &&
                        (Mentions(S.GetFormularFullStorage(), sym) || Mentions(S.FormularEmptyStorage(), sym)));
            });
        });
        EachItem<TTransmissionData>(Alt, [&](TTransmissionData& T) {
            check(T, [&](const TExtCondWeather& W) {
                return (T.UseCapacityEx() && Mentions(T.CapacityExStored(), W.Symbol())) ||
                       (T.UseLossEx() && Mentions(T.GetLossEx(), W.Symbol()));
            });
        });
        EachItem<TDemandData>(Alt, [&](TDemandData& D) {
            check(D, [&](const TExtCondWeather& W) {
                // The outdoor-temperature symbol decides alone when there is one.
                if (!D.OutDoorTempSymbol().isEmpty()) return ext->WeatherSymbolToUid(D.OutDoorTempSymbol()) == W.UniqueID();
                // Here the bare symbol is enough; it need not be followed by "(_" as in Mentions.
                return !D.DaylyRatioFormular().isEmpty() &&
                       D.DaylyRatioFormular().toLower().contains(W.Symbol().toLower());
            });
        });
        EachItem<TEnergyPlant>(Alt, [&](TEnergyPlant& U) {
            check(U, [&](const TExtCondWeather& W) { return UnitUses(U, W); });
        });
    }
    // Payments lie below the first two data children of this item; a missing child is left out.
    if (TKVBaseData* economy = Alt.GetDataLevel0(800))
        for (int32_t g = 0; g < 2; ++g)
            if (TKVSubData* node = Alt.GetSubData(Alt.GetData(economy, g)))
                EachPayment(*node, [&](TEconomyData& P) {
                    check(P, [&](const TExtCondWeather& W) {
                        return Mentions(P.PriceAsTSString(), W.Symbol()) ||
                               Mentions(P.PaymentSelectFormular(), W.Symbol());
                    });
                });
    EachItem<TPriorityPeriods>(Alt, [&](TPriorityPeriods& M) {
        if (M.MarketType() != mtSpotMarketUserDef && M.MarketType() != mtSpotMarketAuto) return;
        check(M, [&](const TExtCondWeather& W) { return M.ExternID() == W.UniqueID(); });
    });
    return list;
}

}  // namespace kx
