/*
 * Holds an alternative's operation strategy and answers the calculation's questions about it. The
 * strategy item keeps the streamed settings and checks the units' bidding formulas; the
 * calculation object keeps no copy of them, but finds its alternative and reads the item there on
 * each call. Both reach project settings and markets through the alternative's registers and treat
 * a failed lookup as a normal case. Before a calculation window, the calculation object may switch
 * the item's island mode off, which later island queries then see.
 */
#include "sites/StrategyData.h"

#include <QtCore/QCoreApplication>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "formula/KXArtExpression.h"
#include "sites/ConnectedMarket.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/MarketServices.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStrategyData, TKVBaseData)

std::function<void(TStrategyData&)> OnStrategyPreSetData;
std::function<void(TStrategyData&)> OnStrategyPostSetData;

namespace {
QString StrategyText(const char* S)
{
    return QCoreApplication::translate("StrategyData", S);
}

TProjectID* StrategyProjectID(TKVMain* Alt)
{
    return Alt ? dynamic_cast<TProjectID*>(Alt->GetDataLevel0(ridProjectIDCalc)) : nullptr;
}

IMarketsCalc* StrategyMarkets(TKVMain* Alt)
{
    return Alt ? dynamic_cast<IMarketsCalc*>(Alt->RootDataRegister().GetFromId(ridPriorityPeriodsCalc)) : nullptr;
}

// The items bound to the carrier below the node, depth-first.
int32_t StrategyCountBound(const TKVSubData& Node, uint32_t FuelId)
{
    // Counts at every depth: a child is tested itself and then searched, whether or not it was
    // bound. A bound item with two bound children gives 3.
    int32_t n = 0;
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        const TKVSubData& child = Node.SubData().Items(i);
        if (const auto* bound = dynamic_cast<const TEnergyTypeUnitData*>(child.BaseData()))
            n += bound->FuelId() == FuelId ? 1 : 0;
        n += StrategyCountBound(child, FuelId);
    }
    return n;
}
}  // namespace

void TStrategyData::DeclareProperties(TPropertyDecl<TStrategyData>& p)
{
    using T = TStrategyData;
    p.Prop("OptiDaysAhead", &T::FOptiDaysAhead, &T::SetOptiDaysAhead);
    p.Prop("GraphModified", &T::GraphModified);
    p.Prop("IslandOperMode", &T::FIslandOperMode, &T::SetIslandOperMode);
    p.Prop("OtherBiddingPriceMethod", &T::FOtherBiddingPriceMethod, &T::SetOtherBiddingPriceMethod);
    p.Prop("SpotBiddingPriceMethod", &T::FSpotBiddingPriceMethod, &T::SetSpotBiddingPriceMethod);
    p.Prop("SavedGraphSettingData", &T::FSavedGraphSettingData);
    p.Prop("StrategyMode", &T::FStrategyMode, &T::SetStrategyMode);
    // The predicate decides at writing time whether this property goes into the stream.
    p.Prop("EEGType", &T::FEEGType, &T::SetEEGType).Stored(&T::IsEEGTypeStored);
}


void TStrategyData::SetOptiDaysAhead(int32_t Value)
{
    // The setters go through StoreCalc, while AssignTo and UpdateInternalData write the fields
    // directly.
    StoreCalc(FOptiDaysAhead, Value);
}
void TStrategyData::SetIslandOperMode(TIslandOperMode Value)
{
    StoreCalc(FIslandOperMode, Value);
}
void TStrategyData::SetOtherBiddingPriceMethod(TBiddingType Value)
{
    StoreCalc(FOtherBiddingPriceMethod, Value);
}
void TStrategyData::SetSpotBiddingPriceMethod(TBiddingType Value)
{
    StoreCalc(FSpotBiddingPriceMethod, Value);
}
void TStrategyData::SetStrategyMode(TStrategyMode Value)
{
    StoreCalc(FStrategyMode, Value);
}
void TStrategyData::SetEEGType(TEEGType Value)
{
    StoreCalc(FEEGType, Value);
}

bool TStrategyData::IsEEGTypeStored() const
{
    // Asks the project settings of the current alternative; without them the property is not
    // stored.
    const TProjectID* pid = StrategyProjectID(CurrentKVMain());
    return pid && pid->AllowPrioritizingOfElecDemand();
}

QString TStrategyData::GetDataName() const
{
    return StrategyText("Operation strategy");
}

bool TStrategyData::IsVisible() const
{
    // With no settings object the item stays visible.
    const TSettings* s = Settings();
    return !(s && s->NewUICMD);
}

void TStrategyData::PreSetData()
{
    // The hook may be empty, and calling an empty std::function throws.
    if (OnStrategyPreSetData) OnStrategyPreSetData(*this);
}

void TStrategyData::PostSetData()
{
    if (OnStrategyPostSetData) OnStrategyPostSetData(*this);
}

void TStrategyData::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol)
{
    // Formulas refer to a series by its symbol, so the two ids are not needed here.
    if (MarketServices().RenameSymbolInUnitPriorityFunctions)
        MarketServices().RenameSymbolInUnitPriorityFunctions(oldSymbol, newSymbol);
}

// Works from cheap exits to the costly check: a base status other than stOk is returned unchanged,
// then come the cases that need no formulas, and only then is each unit's formula compiled.
TStatus TStrategyData::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    TKVMain* alt = CurrentKVMain();
    const IMarketsCalc* markets = StrategyMarkets(alt);
    const TPriorityPeriods* first = markets ? markets->GetData(mmtWholesale, 0) : nullptr;
    // A user-defined strategy whose first wholesale market has user-defined fixed tariffs is
    // accepted without compiling any bidding formula.
    if (FStrategyMode == smUserDefined && first && first->MarketType() == mtFixedTariffsUserDef) return stOk;
    const TProjectID* pid = StrategyProjectID(alt);
    const TMarketServices& ms = MarketServices();
    if (!pid || !pid->MarketModuleSelected() || !ms.ForEachProductionUnitMarkets) return stOk;

    struct TBiddingPass {
        TMainMarketType Kind;
        bool Checked;
        const char* Text;
    };
    // Both regulation passes depend on the same setting. With spot set to btFixed and other to
    // btCalculated, only the wholesale pass runs; the reverse runs the two regulation passes.
    const TBiddingPass passes[] = {
        {mmtWholesale, FSpotBiddingPriceMethod != btCalculated, "Error in main market bidding price function"},
        {mmtRegPowerUp, FOtherBiddingPriceMethod != btCalculated, "Error in Upward regulation bidding price function"},
        {mmtRegPowerDown, FOtherBiddingPriceMethod != btCalculated,
         "Error in Downward regulation bidding price function"},
    };
    for (const TBiddingPass& pass : passes) {
        if (!pass.Checked) continue;
        QString faultyUnit;
        bool found = false;
        ms.ForEachProductionUnitMarkets([&](const QString& UnitName, const TConnectedMarketsColl& Markets) {
            // The callback has no way to stop the iteration, so later units are skipped here and
            // the first faulty one keeps its place in the message.
            if (found) return;
            const TConnectedMarket* m = ConnectedMarketByMainMarket(Markets, pass.Kind);
            if (!m) return;
            TKXArtExpression expr;
            // The variables must be in the expression before Compile, otherwise formulas that use
            // them would not resolve.
            if (SitesServices().CreateVariableListExternCond) SitesServices().CreateVariableListExternCond(expr);
            try {
                // Compiling is the whole test: the formula is never evaluated, and an exception
                // marks the unit as faulty.
                expr.Compile(m->BiddingPriceAsFormula());
            } catch (const std::exception&) {
                faultyUnit = UnitName;
                found = true;
            }
        });
        if (found) {
            ErrorlistAdd(GetDataName(), StrategyText(pass.Text) + QStringLiteral(": ") + faultyUnit);
            // The first failing pass ends the check, so at most one bidding error is added per
            // call.
            return stError;
        }
    }
    return stOk;
}

void TStrategyData::AssignTo(TPersistent& Dest) const
{
    // A destination of another type is left to the base class; the strategy fields are copied only
    // between two strategy items.
    auto* d = dynamic_cast<TStrategyData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    d->GraphModified = GraphModified;
    d->FStrategyMode = FStrategyMode;
    d->FIslandOperMode = FIslandOperMode;
    d->FSpotBiddingPriceMethod = FSpotBiddingPriceMethod;
    d->FOtherBiddingPriceMethod = FOtherBiddingPriceMethod;
    d->FOptiDaysAhead = FOptiDaysAhead;
    d->FSavedGraphSettingData.Assign(FSavedGraphSettingData);
    d->FEEGType = FEEGType;
    AssignBaseFieldsTo(*d);
}

// --- calculation-side object -------------------------------------------------------------------

TKVMain* TStrategyDataCalc::Owner()
{
    // Finds the alternative whose register holds this very object and caches it. The acquire load
    // pairs with the release store below, so calculation threads can call this concurrently; two
    // threads searching at once would store the same pointer.
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridStrategyDataCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    // The fallback is not cached, so an object not yet registered searches again on the next call
    // and can still find its real owner.
    return CurrentKVMain();
}

TStrategyData* TStrategyDataCalc::GetData()
{
    TKVMain* alt = Owner();
    return alt ? dynamic_cast<TStrategyData*>(alt->GetDataLevel0(ridStrategyDataCalc)) : nullptr;
}

bool TStrategyDataCalc::CalcMonthly()
{
    const TProjectID* pid = StrategyProjectID(Owner());
    // All conditions must hold, and missing project settings give false.
    return pid && !pid->MarketModuleSelected() && !pid->DoCalcOneYear &&
           pid->OptimizationPeriodLength() == oplMonth;
}

bool TStrategyDataCalc::IsIslandOperation()
{
    const TStrategyData* s = GetData();
    // iomNone does not rule out island operation: with that mode and zero wholesale markets, or no
    // markets object, the result is still true.
    if (s && (s->IslandOperMode() == iomPure || s->IslandOperMode() == iomNeededExchange)) return true;
    const IMarketsCalc* markets = StrategyMarkets(Owner());
    return !markets || markets->GetMarketCount(mmtWholesale) == 0;
}

void TStrategyDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    TRootBaseData::UpdateInternalData(CalcBegin, CalcEnd);
    TStrategyData* s = GetData();
    // Outside a calculation window, or when the mode is already iomNone, there is nothing to
    // withdraw and the demands are not counted.
    if (CalcBegin <= 0 || !s || s->FIslandOperMode == iomNone) return;
    const uint32_t elec = DemandTypeFuelID(dtElectricity);
    int32_t demands = 0;
    // The installed service takes precedence; without it, the items bound to the electricity
    // carrier are counted below the demand node. A missing node counts as zero demands and so also
    // ends island mode.
    if (MarketServices().DemandCountOfCarrier) {
        demands = MarketServices().DemandCountOfCarrier(elec);
    } else {
        TKVMain* alt = Owner();
        const TKVSubData* node = alt ? alt->SubDataById(ridDemandCalc) : nullptr;
        demands = node ? StrategyCountBound(*node, elec) : 0;
    }
    // Island operation needs an electricity demand to balance; set during a calculation
    // window, so the input is not marked as changed.
    if (demands == 0) s->FIslandOperMode = iomNone;
}

TStrategyDataCalc* GetStrategyDataCalc()
{
    // Looks in the current alternative, which need not be the one a running calculation object
    // belongs to; inside the class, Owner serves that purpose.
    TKVMain* m = CurrentKVMain();
    return m ? dynamic_cast<TStrategyDataCalc*>(m->RootDataRegister().GetFromId(ridStrategyDataCalc)) : nullptr;
}

}  // namespace kx
