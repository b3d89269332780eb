/*
 * Moves the operation strategy between the data objects of the current alternative and an editable
 * copy: rows, wholesale markets and two tables of cell texts. Load fills the copy and has to
 * succeed before the rows are used; their pointers refer to the alternative's own objects.
 * SwitchStrategy changes the copy, converting the markets through FollowMode and rebuilding the
 * texts through FillTables; Check tests it and Store writes it back. For i below PlantCount,
 * Rows[i], Prio[i] and MaxAllowed[i] belong to the same unit, so the unit rows must stay first in
 * Rows.
 */
#include "strategy/StrategyModel.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SitesServices.h"
#include "strategy/StrategyValues.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageInletOutletData.h"
#include "units/UnitsServices.h"

#include <algorithm>
#include <exception>

namespace kx {
namespace {

const TProjectID* ProjectID()
{
    TProjectIDCalc* c = GetProjectIDCalc();
    return c ? c->GetData() : nullptr;
}

// Collects the demands below node 500 in tree order. The fuel id derived from the demand type
// decides, not the type itself. The order matters: Load and Store take the first demand's market
// where one has to stand for the whole group.
std::vector<TDemandData*> ElectricityDemands(TKVMain& Alt)
{
    std::vector<TDemandData*> out;
    if (TKVSubData* root = Alt.SubDataById(500))
        ForEachNodePreOrder(*root, [&](TKVSubData& N) {
            // The cast doubles as the filter: nodes that carry other data give null and are passed
            // over.
            if (auto* d = dynamic_cast<TDemandData*>(N.BaseData()))
                if (DemandTypeToFuelId(int32_t(d->DemandType())) == kElectricityFuelID) out.push_back(d);
        });
    return out;
}

std::vector<TStStorageInletOutletData*> InletOutletStores(TKVMain& Alt)
{
    std::vector<TStStorageInletOutletData*> out;
    if (TKVSubData* root = Alt.SubDataById(650))
        ForEachNodePreOrder(*root, [&](TKVSubData& N) {
            if (auto* s = dynamic_cast<TStStorageInletOutletData*>(N.BaseData())) out.push_back(s);
        });
    return out;
}

// These units share a single row in the model, so Load reads the first one's market and Store
// writes the row's market to the whole group.
std::vector<TEnergyPlant*> RejectionUnits()
{
    std::vector<TEnergyPlant*> out;
    for (TEnergyPlant* u : UnitsOfCurrentAlternative())
        if (u->EnergyPlantType() == eptRejection) out.push_back(u);
    return out;
}

// Producing or consuming electricity is enough; such a unit gets a wholesale market and connected
// markets in StoreUnit.
bool Connected(const TEnergyPlant& U) { return U.Elproduction() || U.ElConsumption(); }

// A bidding-price formula as stored (tab for the decimal mark) and as shown.
QString BidForStore(const QString& Shown)
{
    // Works on a copy, since replace changes the string in place. With a comma as decimal mark,
    // "1,5" is stored as 1, tab, 5, which reads back correctly under another decimal mark.
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}
QString BidForDisplay(const QString& Stored)
{
    QString s = Stored.isEmpty() ? QStringLiteral("0") : Stored;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// Writes an item and tells whether that changed the array. An index at or beyond the count is a
// change whatever the value, because the array holds no such item yet.
bool SetArrayItem(TDoubleAr& A, int32_t K, double V)
{
    if (K < A.Count() && A.GetItem(K) == V) return false;
    A.SetItem(K, V);
    return true;
}

// The compile error of a formula; empty when it compiles.
QString CompileError(TKXArtExpression& E, const QString& Text)
{
    try {
        // Set before the test, so that it already applies while the text is compiled.
        E.SetSilent(true);
        if (E.Test(Text)) return QString();
        const QString e = E.ErrorTxt();
        // An empty result means success to the callers, so a failure without a text of its own
        // needs this one.
        return e.isEmpty() ? QStringLiteral("Formula error") : e;
    } catch (const std::exception& ex) {
        // A throwing parser counts as a formula error too; the exception does not reach the
        // editor.
        return QString::fromLocal8Bit(ex.what());
    }
}

}  // namespace

QString BlowOffText(TBlowOffStrategy Value, TStrategyMode Mode)
{
    const QStringList l = BlowOffTexts(Mode);
    // The enum's number is the index into the list, so the order in BlowOffTexts has to follow
    // TBlowOffStrategy. A number outside the list gives an empty text.
    return l.value(int(Value));
}

QStringList BlowOffTexts(TStrategyMode Mode)
{
    return {QStringLiteral("Never"), QStringLiteral("Always"),
            Mode == smUserDefined ? QStringLiteral("Only when priority is negative")
                                  : QStringLiteral("Only if NPC is negative")};
}

QStringList AutoPrioTexts() { return {QStringLiteral("Calculated"), kHighText, kLowText}; }

// Rebuilds the copy from the current alternative. The lists are emptied first, so a return of
// false leaves no rows or markets of an earlier load. SelectedMarket and the saved period names
// are not reset, which lets the choice and a pending way back survive a reload.
bool TStrategyModel::Load()
{
    Rows.clear();
    SelfSupplyDemands.clear();
    Markets.clear();
    Prio.clear();
    MaxAllowed.clear();
    PlantCount = ElecDemandCount = 0;
    FirstUpRegMarket = FirstDownRegMarket = 0;
    UpRegMarketName.clear();
    DownRegMarketName.clear();
    TKVMain* alt = CurrentKVMain();
    TStrategyDataCalc* sc = GetStrategyDataCalc();
    Item = sc ? sc->GetData() : nullptr;
    if (!alt || !Item) return false;

    const TProjectID* pid = ProjectID();
    // Without a project identification the three options are off, which selects the analytic
    // behaviour.
    UseMilpSolver = pid && pid->UseMilpSolver();
    MarketModule = pid && pid->MarketModuleSelected();
    AllowSelfSupply = pid && pid->AllowPrioritizingOfElecDemand();
    Mode = Item->StrategyMode();
    IslandOperMode = Item->IslandOperMode();
    OptiDaysAhead = Item->OptiDaysAhead();
    SpotBidding = Item->SpotBiddingPriceMethod();
    OtherBidding = Item->OtherBiddingPriceMethod();
    EEGType = Item->EEGType();

    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    const int32_t wholesale = markets ? markets->GetMarketCount(mmtWholesale) : 0;
    for (int32_t m = 0; m < wholesale; ++m) {
        TPriorityPeriods* p = markets->GetData(mmtWholesale, m);
        if (!p) continue;
        // Type and names are copied: FollowMode changes these copies, and the market itself keeps
        // its values until Store.
        Markets.push_back({p, p->MarketType(), p->PeriodNames()});
    }
    // The markets' types follow the strategy (written on store).
    FollowMode();
    // The choice may come from a longer list: 3 with two markets becomes 1. The inner max keeps
    // the upper bound at 0 for an empty list, since clamp requires bounds in order.
    SelectedMarket = std::clamp(SelectedMarket, 0, std::max(0, int32_t(Markets.size()) - 1));
    // Unless a market was chosen, a fuel market gives way to the first market of another type. If
    // there are only fuel markets, the selection stays.
    if (!MarketChosen && !Markets.empty() && Markets[size_t(SelectedMarket)].Type == mtFuelMarket)
        for (size_t m = 0; m < Markets.size(); ++m)
            if (Markets[m].Type != mtFuelMarket) {
                SelectedMarket = int32_t(m);
                break;
            }
    // An id of 0 means that the alternative has no such regulation market; RegColumnsShown and
    // StoreUnit test for it.
    if (markets && markets->GetMarketCount(mmtRegPowerUp) > 0)
        if (const TPriorityPeriods* up = markets->GetData(mmtRegPowerUp, 0)) {
            FirstUpRegMarket = up->UniqueID();
            UpRegMarketName = up->GetDataName();
        }
    if (markets && markets->GetMarketCount(mmtRegPowerDown) > 0)
        if (const TPriorityPeriods* down = markets->GetData(mmtRegPowerDown, 0)) {
            FirstDownRegMarket = down->UniqueID();
            DownRegMarketName = down->GetDataName();
        }

    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    PlantCount = units ? units->ProductionUnitCount() : 0;
    for (int32_t i = 0; i < PlantCount; ++i) {
        TEnergyPlant* u = units->GetProdUnit(i);
        TMiscListLoc r;
        r.Unit = u;
        r.Name = u->GetDataName();
        r.UnitconnectedToElMarket = Connected(*u);
        const TOperState* s = u->State0();
        // A unit without an operation state gets no flags here and empty functions further down.
        const int32_t flags = s ? s->ControlFlags() : 0;
        r.PartialLoad = (flags & kCtrlPartialLoad) != 0;
        r.HeatBlowOff = u->HeatBlowOffStrategy();
        r.ProcHeatBlowOff = u->ProcHeatBlowOffStrategy();
        r.CoolingBlowoff = u->CoolingBlowOffStrategy();
        r.UseInBoilerSubstKMarkt = u->UseInBoilerSubstitutionKaloriMarkt();
        r.OperFromStart = units->OperFromStart(i);
        r.lAutoPriotype = u->AutoPrioType();
        // A unit without electricity gets -1. UnitMarketType takes a negative index as "look at
        // the unit's own market, else the first one".
        r.SelectedMarket = r.UnitconnectedToElMarket && markets ? markets->UidToIndex(u->ElectricityMarketID()) : -1;
        if (r.UnitconnectedToElMarket) {
            // What the unit's connected markets say; a missing one is added on store.
            r.MinIntervals = 1;
            r.BiddingPriceAsFormula = QStringLiteral("0");
            r.RegUpBiddingPriceAsFormula = r.RegDownBiddingPriceAsFormula = QStringLiteral("0");
            for (int32_t k = 0; k < u->ConnectedMarkets().Count(); ++k) {
                const TConnectedMarket& c = u->ConnectedMarkets().Items(k);
                if (c.MarketType() == mmtWholesale) {
                    r.MinIntervals = c.MinNumOfIntervalsInBid();
                    r.BiddingPriceAsFormula = BidForDisplay(c.BiddingPriceAsFormula());
                } else if (c.MarketType() == mmtRegPowerUp && FirstUpRegMarket != 0) {
                    // A stored id that no longer names an upward regulation market becomes 0, that
                    // is, none chosen. The test of FirstUpRegMarket also ensures that markets is
                    // not null here.
                    r.SelUpRegMarket =
                        markets->UidToIndex(uint32_t(c.MarketID()), mmtRegPowerUp) >= 0 ? uint32_t(c.MarketID()) : 0;
                    r.RegUpBiddingPriceAsFormula = BidForDisplay(c.BiddingPriceAsFormula());
                } else if (c.MarketType() == mmtRegPowerDown && FirstDownRegMarket != 0) {
                    r.SelDownRegMarket =
                        markets->UidToIndex(uint32_t(c.MarketID()), mmtRegPowerDown) >= 0 ? uint32_t(c.MarketID()) : 0;
                    r.RegDownBiddingPriceAsFormula = BidForDisplay(c.BiddingPriceAsFormula());
                }
            }
        }
        r.Priofunc = s ? FormulaForDisplay(s->PriorityFunc()) : QString();
        r.MaxAllFunc = s ? FormulaForDisplay(s->MaxAllowedFunc()) : QString();
        r.EEGEligible = u->EEGUmlage() == eegumFull;
        // 2147483647 is what StoreUnit writes for a unit that consumes electricity; the row shows
        // it as 0.
        r.EEGOrder = u->EEGUmlagePriority() == 2147483647 ? 0 : u->EEGUmlagePriority();
        Rows.push_back(r);
    }

    const std::vector<TEnergyPlant*> rejection = RejectionUnits();
    // One row stands for the whole group, and it appears only if at least one of the units
    // consumes electricity. That also guarantees that front() below has an element.
    if (std::any_of(rejection.begin(), rejection.end(), [](TEnergyPlant* u) { return u->ElConsumption(); })) {
        TMiscListLoc r;
        r.Name = QStringLiteral("Heat rejection");
        r.MiscType = msHeatBlowOff;
        // An unknown market gives a negative index, which max turns into the first market.
        r.SelectedMarket = std::max(0, markets ? markets->UidToIndex(rejection.front()->ElectricityMarketID()) : 0);
        Rows.push_back(r);
    }
    const std::vector<TDemandData*> demands = ElectricityDemands(*alt);
    ElecDemandCount = int32_t(demands.size());
    // Kept apart from Rows, so that eligibility can be edited even when Rows holds no demand rows.
    for (TDemandData* d : demands) {
        TMiscListLoc r;
        r.Name = d->GetDataName();
        r.MiscType = msDemand;
        r.Demand = d;
        r.EEGEligible = d->EEGUmlage() == eegumFull;
        SelfSupplyDemands.push_back(r);
    }
    // Demands enter Rows in two forms: one row each for the MILP solve, and one common row for the
    // analytic calculation. The block reads markets and the first demand without a test, so the
    // condition must hold only when both exist.
    if (ElecDemandRowsShown()) {
        for (TDemandData* d : demands) {
            TMiscListLoc r;
            r.Name = d->GetDataName();
            r.MiscType = msDemand;
            r.ShowWhenCalcType = mvtMilpOnly;
            r.Demand = d;
            r.SelectedMarket = std::max(0, markets->UidToIndex(d->MarketID()));
            r.EEGEligible = d->EEGUmlage() == eegumFull;
            Rows.push_back(r);
        }
        // Demand stays null in the common row; Store recognises the row by that.
        TMiscListLoc r;
        r.Name = QStringLiteral("Electricity demand");
        r.MiscType = msDemand;
        r.ShowWhenCalcType = mvtAnalyticOnly;
        r.SelectedMarket = std::max(0, markets->UidToIndex(demands.front()->MarketID()));
        Rows.push_back(r);
    }
    // Markets can only be filled from a valid markets pointer, so this test covers the pointer as
    // well.
    if (!Markets.empty())
        for (TStStorageInletOutletData* st : InletOutletStores(*alt)) {
            TMiscListLoc r;
            r.Name = st->GetDataName();
            r.MiscType = msElecStore;
            r.UnitconnectedToElMarket = true;
            r.Store = st;
            r.SelectedMarket = std::max(0, markets->UidToIndex(st->GetElectricityMarketID()));
            Rows.push_back(r);
        }
    // Comes last, because the texts depend on Mode, on the markets' converted types and on the
    // finished unit rows.
    FillTables();
    return true;
}

// Goes by the id stored on the unit, not by the choice in its row; the two can differ until
// StoreUnit has written the id.
int32_t TStrategyModel::MarketIndexOfUnit(const TEnergyPlant& U) const
{
    for (size_t m = 0; m < Markets.size(); ++m)
        if (Markets[m].Item->UniqueID() == U.ElectricityMarketID()) return int32_t(m);
    return -1;
}

TMarketType TStrategyModel::SelectedMarketType() const
{
    return Markets.empty() ? mtNone : Markets[size_t(SelectedMarket)].Type;
}

// The row's choice comes first, then the market stored on the unit, then the first market. A unit
// without electricity therefore still gets a market type, and its table cells follow that market.
TMarketType TStrategyModel::UnitMarketType(int32_t Row) const
{
    if (Markets.empty()) return mtNone;
    const TMiscListLoc& r = Rows[size_t(Row)];
    const int32_t m = r.SelectedMarket >= 0 ? r.SelectedMarket : (r.Unit ? MarketIndexOfUnit(*r.Unit) : -1);
    return Markets[size_t(std::max(0, m))].Type;
}

int32_t TStrategyModel::PeriodCount() const
{
    return Markets.empty() ? 1 : Markets[size_t(SelectedMarket)].PrioCount();
}

// Starts at 1, so that the tables have a column even without markets.
int32_t TStrategyModel::MaxPeriodCount() const
{
    int32_t n = 1;
    for (const TStrategyMarket& m : Markets) n = std::max(n, m.PrioCount());
    return n;
}

QStringList TStrategyModel::PeriodNames() const
{
    return Markets.empty() ? QStringList{} : Markets[size_t(SelectedMarket)].Names;
}

// Without a wholesale market a function still applies: the user-defined strategy then ranks by it
// alone. Tariff markets take a number per period instead.
bool TStrategyModel::UsesPriorityFunctions() const
{
    if (Mode != smUserDefined) return false;
    const TMarketType t = SelectedMarketType();
    return Markets.empty() || t == mtNone || t == mtSpotMarketUserDef;
}

bool TStrategyModel::BiddingColumnsShown() const
{
    return MarketModule && !UseMilpSolver && SpotBidding == btFixed && !Markets.empty();
}

// A Kind other than mmtRegPowerUp is treated as downward regulation.
bool TStrategyModel::RegColumnsShown(TMainMarketType Kind) const
{
    const uint32_t first = Kind == mmtRegPowerUp ? FirstUpRegMarket : FirstDownRegMarket;
    return MarketModule && first != 0 && OtherBidding == btFixed;
}

// Rebuilds both tables from the rows and the calculated priorities, one list per unit. Each list
// has as many cells as the market with the most periods needs, so a unit on a market with fewer
// periods has surplus cells that StoreUnit does not read. Cell texts typed since the last fill are
// lost, which is why SwitchStrategy saves what it needs first.
void TStrategyModel::FillTables()
{
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const int32_t cols = MaxPeriodCount();
    Prio.assign(size_t(PlantCount), QStringList());
    MaxAllowed.assign(size_t(PlantCount), QStringList());
    for (int32_t i = 0; i < PlantCount; ++i) {
        const TMiscListLoc& r = Rows[size_t(i)];
        const TMarketType t = UnitMarketType(i);
        TOperState* s = r.Unit->State0();
        for (int32_t j = 0; j < cols; ++j) {
            const double prio = units ? units->Priority(i, j) : (s ? s->PrioritiesNew().GetItem(j) : kNoPriority);
            const double maxa = units ? units->MaxAllowedPrio(i, j) : kNoPriority;
            QString p, a;
            // When minimizing, a forced unit shows its word in each period and the others show the
            // calculated number.
            if (Mode == smMinimizeNPC) {
                p = r.lAutoPriotype == aptHigh ? kHighText
                    : r.lAutoPriotype == aptLow ? kLowText
                                                : PriorityCellText(prio);
            } else if (t == mtNone || t == mtSpotMarketUserDef) {
                // One function covers the whole range of periods, so the same text goes into each
                // column and readers need only the first.
                p = r.Priofunc;
            } else if (t == mtFixedTariffsUserDef) {
                // The two forced values are compared exactly and shown as words. With another
                // market type, such as a fuel market, the user-defined priority cell stays empty.
                p = prio == kForcedFirst ? kHighText : prio == kForcedLast ? kLowText : PriorityCellText(prio);
            }
            if (t == mtNone || t == mtSpotMarketUserDef)
                a = r.MaxAllFunc;
            else
                a = PriorityCellText(maxa, Mode == smMinimizeNPC);
            Prio[size_t(i)] << p;
            MaxAllowed[size_t(i)] << a;
        }
    }
}

// Replaces cell texts in place after a calculation, without changing the size of the tables, so
// FillTables must have run. Mode is not consulted: called under a user-defined strategy, it would
// replace typed cells with calculated text.
void TStrategyModel::RefreshCalculatedPriorityCells()
{
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    if (!units) return;
    for (int32_t i = 0; i < PlantCount; ++i) {
        const TMiscListLoc& r = Rows[size_t(i)];
        // On an automatic spot market the cells are left as FillTables wrote them.
        if (UnitMarketType(i) == mtSpotMarketAuto) continue;
        for (int32_t k = 0; k < Prio[size_t(i)].size(); ++k) {
            const double p = units->Priority(i, k);
            Prio[size_t(i)][k] = r.lAutoPriotype == aptHigh ? kHighText
                                 : r.lAutoPriotype == aptLow ? kLowText
                                                             : PriorityCellText(p);
            MaxAllowed[size_t(i)][k] = PriorityCellText(units->MaxAllowedPrio(i, k), true);
        }
    }
}

// Brings the markets' types in line with Mode and returns, by index into Markets, which ones went
// from an automatic to a user-defined spot market. A second call with the same Mode changes
// nothing and returns only false, so SwitchStrategy must use the result of the first.
std::vector<bool> TStrategyModel::FollowMode()
{
    std::vector<bool> spotConverted(Markets.size(), false);
    for (size_t k = 0; k < Markets.size(); ++k) {
        TStrategyMarket& m = Markets[k];
        const uint32_t id = m.Item->UniqueID();
        if (Mode == smMinimizeNPC) {
            if (m.Type == mtFixedTariffsUserDef) m.Type = mtFixedTariffsAuto;
            if (m.Type == mtSpotMarketUserDef) {
                // The type alone is not enough: without saved names the market keeps the single
                // dummy period. take also removes the entry, so the next switch saves afresh.
                m.Type = mtSpotMarketAuto;
                // Back to the tariff periods the market had before the switch.
                if (FSavedPeriodNames.contains(id)) m.Names = FSavedPeriodNames.take(id);
            }
        } else {
            if (m.Type == mtFixedTariffsAuto) m.Type = mtFixedTariffsUserDef;
            if (m.Type == mtSpotMarketAuto) {
                m.Type = mtSpotMarketUserDef;
                spotConverted[k] = true;
                // Names such as Day and Night are saved under the market's id before the dummy
                // replaces them. The test keeps the dummy itself from being saved over real names.
                if (m.Names != QStringList{kDummyPeriodName}) FSavedPeriodNames.insert(id, m.Names);
                m.Names = QStringList{kDummyPeriodName};
            }
        }
    }
    return spotConverted;
}

// Returns the mode that now holds, which may differ from the one asked for, so the caller has to
// show the result. Only the copy changes; the data objects wait for Store.
TStrategyMode TStrategyModel::SwitchStrategy(TStrategyMode M, const TStrategyMessage& ShowMessage)
{
    // The analytic minimizing needs units that allow an automatic calculation; otherwise the
    // request falls back to the user-defined strategy. With the MILP solver this condition does
    // not apply.
    if (M == smMinimizeNPC && !UseMilpSolver)
        if (const TEnergyPlantCalc* units = GetEnergyPlantCalc(); units && !units->IsAutoCalcPossible())
            M = smUserDefined;
    if (M == Mode) return Mode;
    // The tables of the old mode go into the rows first, so that a number the user typed
    // survives as the first priority function.
    for (int32_t i = 0; i < PlantCount; ++i) {
        if (Prio.size() > size_t(i) && !Prio[size_t(i)].isEmpty() && M == smUserDefined &&
            UnitMarketType(i) == mtNone) {
            // The first period stands for the whole row: a cell read as 12.5 becomes the function
            // "12.5", and one read as kNoPriority becomes an empty function.
            const double v = PriorityFromCell(Prio[size_t(i)][0], true);
            Rows[size_t(i)].Priofunc = v == kNoPriority ? QString() : FloatToStr(v);
        }
    }
    // Set before FollowMode, which reads it, but after the loop above, which needs the old tables
    // and the old market types.
    Mode = M;
    const std::vector<bool> converted = FollowMode();
    if (M == smUserDefined)
        for (int32_t i = 0; i < PlantCount; ++i) {
            TMiscListLoc& r = Rows[size_t(i)];
            // Same order of choice as in UnitMarketType: row, unit, first market. With no market
            // the index is -1 and the next line skips the unit.
            const int32_t m = Markets.empty() ? -1 : std::max(0, r.SelectedMarket >= 0 ? r.SelectedMarket : MarketIndexOfUnit(*r.Unit));
            // Only units on a market converted just now get new formulas; the others keep the
            // functions they had.
            if (m < 0 || !converted[size_t(m)]) continue;
            r.Priofunc = NpcLineFormula(*r.Unit, r.lAutoPriotype, ShowMessage);
            // Only the absorption chiller gets a limit derived from costs. A heat exchanger gets
            // the number that a forced low row has as its priority, and the remaining types get 0.
            if (r.Unit->PUType() == puAbsorpCool)
                r.MaxAllFunc = NpcMaxAllowedFormula(*r.Unit, r.lAutoPriotype);
            else if (r.Unit->PUType() == puHeatExchanger)
                r.MaxAllFunc = QStringLiteral("999999999");
            else
                r.MaxAllFunc = QStringLiteral("0");
        }
    // The new functions are only in the rows so far; this carries them into the cells that Check
    // and StoreUnit read.
    FillTables();
    return Mode;
}

// An empty result means that the price is accepted. The words for high and low pass without
// compiling, as they are no formulas.
QString TStrategyModel::TestBiddingPrice(const QString& UnitName, const QString& Text)
{
    const QString head = UnitName + QStringLiteral(": ");
    if (Text.trimmed().isEmpty()) return head + QStringLiteral("Formula field must not be blank");
    if (IsHighOrLowText(Text)) return QString();
    TKXArtExpression e;
    // The names of the external series must be known to the parser before the test, or a formula
    // that uses them would not compile.
    if (const auto& vars = SitesServices().CreateVariableListExternCond) vars(e);
    // Compiles the stored form, with a tab for the decimal mark, so that the test sees the same
    // text that StoreUnit writes.
    const QString err = CompileError(e, BidForStore(Text));
    return err.isEmpty() ? QString() : head + err;
}

// Checks in a fixed order: the words for high and low pass at once, then the range is tested, then
// the text is compiled. An empty result means accepted.
QString TStrategyModel::TestPriorityFunction(const QString& Text, bool MaxAllowed)
{
    QString t = Text.trimmed();
    if (IsHighOrLowText(t)) return QString();
    // A blank cell is tested as "1" and so passes; unlike a bidding price, a priority function may
    // be left blank.
    if (t.isEmpty()) t = QStringLiteral("1");
    if (!PriorityTextInRange(t))
        return MaxAllowed ? QStringLiteral("Max allowed priority out of range") : QStringLiteral("Priority out of range");
    TKXArtExpression e;
    if (MaxAllowed) {
        if (const auto& vars = SitesServices().CreateVariableListExternCond) vars(e);
        // Only a limit may refer to ReqPriority; in a priority function the name stays undeclared.
        // The 1 merely lets the name compile, as the result is not used here.
        e.AddUserConstant(QStringLiteral("ReqPriority"), QStringLiteral("1"));
    } else if (TExtCondCalc* ext = GetExtCondCalc()) {
        ext->SetupFormularsWeather2(e);
    }
    return CompileError(e, BidForStore(t));
}

QString TStrategyModel::StoresMarketMessage() const
{
    if (UseMilpSolver) return QString();
    // -2 means that no store has been seen yet; it differs from -1, the index for no market.
    // Stores on markets 0, 0 and 1 give the message at the third one.
    int32_t first = -2;
    for (const TMiscListLoc& r : Rows) {
        if (r.MiscType != msElecStore) continue;
        if (first != -2 && r.SelectedMarket != first)
            return QStringLiteral("All electric storages must be on the same wholesale market");
        first = r.SelectedMarket;
    }
    return QString();
}

// Collects the errors of the whole copy instead of stopping at the first, and changes nothing. An
// empty list means that there is nothing to report.
QStringList TStrategyModel::Check() const
{
    QStringList errors;
    const QString blank = QStringLiteral("bidding price formula field must not be blank. Please correct");
    for (int32_t i = 0; i < PlantCount; ++i) {
        const TMiscListLoc& r = Rows[size_t(i)];
        if (!MarketModule || !r.UnitconnectedToElMarket) continue;
        const QString unit = r.Name + QStringLiteral(": ");
        if (BiddingColumnsShown() && r.BiddingPriceAsFormula.trimmed().isEmpty())
            errors << unit + QStringLiteral("Elec. spot ") + blank;
        // The price is required only if the row has chosen a regulation market; without one the
        // blank field has no effect.
        if (RegColumnsShown(mmtRegPowerDown) && r.SelDownRegMarket != 0 &&
            r.RegDownBiddingPriceAsFormula.trimmed().isEmpty())
            errors << unit + QStringLiteral("Downward Regulation ") + blank;
        if (RegColumnsShown(mmtRegPowerUp) && r.SelUpRegMarket != 0 && r.RegUpBiddingPriceAsFormula.trimmed().isEmpty())
            errors << unit + QStringLiteral("Upward Regulation ") + blank;
    }
    // The priority functions the user-defined strategy evaluates must compile.
    if (Mode == smUserDefined)
        for (bool maxa : {false, true})
            for (int32_t i = 0; i < PlantCount; ++i) {
                const TMarketType t = UnitMarketType(i);
                // For other market types the cells hold numbers or words per period, which are not
                // compiled.
                if (t != mtSpotMarketUserDef && t != mtNone) continue;
                // The first column is enough, because StoreUnit takes the function from there.
                // value gives an empty text for an empty list.
                const QString text = (maxa ? MaxAllowed : Prio)[size_t(i)].value(0);
                const QString err = TestPriorityFunction(text, maxa);
                if (!err.isEmpty())
                    errors << Rows[size_t(i)].Name + QStringLiteral(": ") +
                                  (maxa ? QStringLiteral("maximum allowed priority function: ")
                                        : QStringLiteral("priority function: ")) +
                                  err;
            }
    return errors;
}

// Writes one row and its table cells to the unit. Old values are compared before they are
// overwritten, since afterwards the difference could not be seen. Changed is only ever raised,
// never cleared, so Store can pass the same flag through the units.
void TStrategyModel::StoreUnit(int32_t i, bool& Changed)
{
    TMiscListLoc& r = Rows[size_t(i)];
    TEnergyPlant& u = *r.Unit;
    TOperState* s = u.State0();
    bool unitChanged = false;
    auto mark = [&](bool c) { unitChanged = unitChanged || c; };

    const uint32_t marketId =
        r.UnitconnectedToElMarket && r.SelectedMarket >= 0 && r.SelectedMarket < int32_t(Markets.size())
            ? Markets[size_t(r.SelectedMarket)].Item->UniqueID()
            : 0;
    mark(u.ElectricityMarketID() != marketId);
    // Must come before the priorities are written: MarketIndexOfUnit below reads the id from the
    // unit and would otherwise find the old market.
    u.SetElectricityMarketID(marketId);
    mark(u.AutoPrioType() != r.lAutoPriotype);
    u.SetAutoPrioType(r.lAutoPriotype);

    // Connected markets: a unit without electricity has none; an electrical unit has one
    // on the wholesale market (and, with the market module, on the regulation markets
    // chosen in its row).
    if (!r.UnitconnectedToElMarket) {
        if (u.ConnectedMarkets().Count() > 0) {
            u.ConnectedMarkets().Clear();
            mark(true);
        }
    } else if (!Markets.empty()) {
        TConnectedMarket* w = u.ConnectedMarketByMainMarket(mmtWholesale);
        if (!w) {
            w = &u.ConnectedMarkets().Add();
            w->SetMarketType(mmtWholesale);
            // A unit without a chosen market is connected to the first one; ElectricityMarketID
            // itself stays 0.
            w->SetMarketID(int32_t(marketId != 0 ? marketId : Markets.front().Item->UniqueID()));
            w->SetBiddingPriceAsFormula(QStringLiteral("0"));
            w->SetMinNumOfIntervalsInBid(1);
            mark(true);
        }
        // Cleared before the setters and read at the end of the block, so that the flag reflects
        // only the changes made here.
        w->SetLchanged(false);
        if (w->BiddingPriceAsFormula().isEmpty()) w->SetBiddingPriceAsFormula(QStringLiteral("0"));
        if (MarketModule) {
            // A blank field leaves the stored price in place, whereas the regulation prices below
            // turn a blank into "0".
            if (!r.BiddingPriceAsFormula.trimmed().isEmpty())
                w->SetBiddingPriceAsFormula(BidForStore(r.BiddingPriceAsFormula));
            w->SetMinNumOfIntervalsInBid(r.MinIntervals);
            if (marketId != 0) w->SetMarketID(int32_t(marketId));
            auto regulation = [&](TMainMarketType kind, uint32_t selected, uint32_t first, const QString& bid) {
                // Without a regulation market of this kind the unit's connections are left
                // untouched.
                if (first == 0) return;
                if (selected == 0) {
                    // No market chosen in the row means that an existing connection of this kind
                    // is removed; removing one counts as a change, finding none does not.
                    if (u.ConnectedMarketByMainMarket(kind)) {
                        u.ConnectedMarketByMainMarketDelete(kind);
                        mark(true);
                    }
                    return;
                }
                TConnectedMarket* c = u.ConnectedMarketByMainMarket(kind);
                if (!c) {
                    c = &u.ConnectedMarkets().Add();
                    c->SetMarketType(kind);
                    mark(true);
                }
                c->SetLchanged(false);
                c->SetMarketID(int32_t(first));
                c->SetBiddingPriceAsFormula(bid.trimmed().isEmpty() ? QStringLiteral("0") : BidForStore(bid));
                c->SetMinNumOfIntervalsInBid(0);
                mark(c->Lchanged());
            };
            regulation(mmtRegPowerUp, r.SelUpRegMarket, FirstUpRegMarket, r.RegUpBiddingPriceAsFormula);
            regulation(mmtRegPowerDown, r.SelDownRegMarket, FirstDownRegMarket, r.RegDownBiddingPriceAsFormula);
        }
        mark(w->Lchanged());
    }

    if (s) {
        // A unit without a market id follows the first market, in agreement with UnitMarketType.
        // max also catches an id that is not among the markets.
        const int32_t m = marketId != 0 ? MarketIndexOfUnit(u) : 0;
        const TMarketType t = Markets.empty() ? mtNone : Markets[size_t(std::max(0, m))].Type;
        // Only the periods of the unit's own market are written, even if the table has more
        // columns because of another market.
        const int32_t groups = Markets.empty() ? 1 : Markets[size_t(std::max(0, m))].PrioCount();
        TDoubleAr& prios = s->PrioritiesNew();
        TDoubleAr& maxa = s->MaxAllowedPrioNew();
        bool prioChanged = false;
        const QStringList& pc = Prio[size_t(i)];
        const QStringList& mc = MaxAllowed[size_t(i)];
        // Both functions become "0" unless the branch for functions below fills them, so going to
        // tariffs or to minimizing replaces earlier functions.
        QString func = QStringLiteral("0"), maxFunc = QStringLiteral("0");
        if (Mode == smUserDefined) {
            if (t == mtNone || t == mtSpotMarketUserDef) {
                func = FormulaForStore(pc.value(0));
                maxFunc = FormulaForStore(mc.value(0));
                // The dispatch reads the priority table: a function that is a plain number
                // ranks the unit by it (a formula ranks it 0).
                const double v = PriorityFromCell(pc.value(0), true);
                const double a = PriorityFromCell(mc.value(0), false);
                for (int32_t k = 0; k < groups; ++k) {
                    // kNoPriority is kept only for a blank cell. A cell with 5 stores 5 in each
                    // period, while "2*S(_)" is no number and stores 0.
                    prioChanged |= SetArrayItem(prios, k, v == kNoPriority && !pc.value(0).trimmed().isEmpty() ? 0 : v);
                    prioChanged |= SetArrayItem(maxa, k, a == kNoPriority && !mc.value(0).trimmed().isEmpty() ? 0 : a);
                }
            } else if (t == mtFixedTariffsUserDef) {
                for (int32_t k = 0; k < groups; ++k) {
                    prioChanged |= SetArrayItem(prios, k, PriorityFromCell(pc.value(k), true));
                    const QString a = mc.value(k);
                    // The word for high in a limit cell means no limit and is stored as
                    // kNoPriority. The comparison ignores case, as the user may type the word.
                    prioChanged |= SetArrayItem(maxa, k, a.compare(kHighText, Qt::CaseInsensitive) == 0
                                                             ? kNoPriority
                                                             : PriorityFromCell(a, false));
                }
            }
        } else {
            for (int32_t k = 0; k < groups; ++k) {
                if (r.lAutoPriotype == aptHigh || r.lAutoPriotype == aptLow) {
                    // The forced value also depends on the unit type and on the position i, so it
                    // is worked out here and not read from the cell. Such a unit has no limit.
                    prioChanged |= SetArrayItem(prios, k, HighLowPrioValue(r.lAutoPriotype, s->ProductionUnitType(), i));
                    // On an automatic spot market the branch below writes nothing, so both arrays
                    // keep their values unless the row is forced.
                    prioChanged |= SetArrayItem(maxa, k, kNoPriority);
                } else if (t != mtSpotMarketAuto) {
                    const double a = PriorityFromCell(mc.value(k), false);
                    // An absorption chiller is ranked by its limit with the sign reversed: a limit
                    // of 20 gives the priority -20. kNoPriority is passed on unchanged, as its
                    // negative would look like a real priority.
                    const double p = s->ProductionUnitType() == puAbsorpCool ? (a == kNoPriority ? a : -a)
                                                                             : PriorityFromCell(pc.value(k), false);
                    prioChanged |= SetArrayItem(prios, k, p);
                    prioChanged |= SetArrayItem(maxa, k, a);
                }
            }
        }
        if (prioChanged) Changed = true;
        if (s->PriorityFunc() != func || s->MaxAllowedFunc() != maxFunc) prioChanged = true;
        s->SetPriorityFunc(func);
        s->SetMaxAllowedFunc(maxFunc);
        // The row takes the text as stored, so that it matches what a new Load would read.
        r.Priofunc = FormulaForDisplay(func);
        r.MaxAllFunc = FormulaForDisplay(maxFunc);
        if (prioChanged) Item->SetCalcChanged(true);

        int32_t flags = s->ControlFlags();
        // Sets or clears a single bit; the other control flags pass through unchanged.
        flags = r.PartialLoad ? flags | kCtrlPartialLoad : flags & ~kCtrlPartialLoad;
        flags = r.OperFromStart ? flags | kCtrlOperFromStart : flags & ~kCtrlOperFromStart;
        if (flags != s->ControlFlags()) {
            s->SetControlFlags(flags);
            s->SetOperChanged(true);
            mark(true);
        } else {
            s->SetOperChanged(false);
        }
    }
    mark(u.HeatBlowOffStrategy() != r.HeatBlowOff || u.ProcHeatBlowOffStrategy() != r.ProcHeatBlowOff ||
         u.CoolingBlowOffStrategy() != r.CoolingBlowoff);
    u.SetHeatBlowOffStrategy(r.HeatBlowOff);
    u.SetProcHeatBlowOffStrategy(r.ProcHeatBlowOff);
    u.SetCoolingBlowOffStrategy(r.CoolingBlowoff);
    // For a unit with electricity the stored value is kept, whatever the row says.
    if (!r.UnitconnectedToElMarket) {
        mark(u.UseInBoilerSubstitutionKaloriMarkt() != r.UseInBoilerSubstKMarkt);
        u.SetUseInBoilerSubstitutionKaloriMarkt(r.UseInBoilerSubstKMarkt);
    }
    if (AllowSelfSupply) {
        // A unit that does not consume electricity gets eegumNone. A consuming one gets the full
        // kind, except under eegTo100kW, where a row that is not eligible gets the net kind.
        const TEEGUmlageType e = !u.ElConsumption() ? eegumNone
                                 : (EEGType != eegTo100kW || r.EEGEligible) ? eegumFull
                                                                            : eegumNet;
        // The order in the row counts only for units that do not consume; a consuming unit gets
        // the largest int32, which Load shows as 0.
        const int32_t order = u.ElConsumption() ? 2147483647 : r.EEGOrder;
        mark(u.EEGUmlage() != e || u.EEGUmlagePriority() != order);
        u.SetEEGUmlage(e);
        u.SetEEGUmlagePriority(order);
    }
    if (unitChanged) {
        u.SetCalcChanged(true);
        Changed = true;
    }
}

// Writes the copy to the strategy, the markets, the units, the demands and the stores. Needs a
// strategy found by Load, otherwise it returns false without writing.
bool TStrategyModel::Store()
{
    if (!Item) return false;
    bool changed = false;
    // With the MILP solver the minimizing strategy is stored, whatever Mode the copy holds.
    const TStrategyMode storedMode = UseMilpSolver ? smMinimizeNPC : Mode;
    changed |= Item->StrategyMode() != storedMode || Item->IslandOperMode() != IslandOperMode ||
               Item->OptiDaysAhead() != OptiDaysAhead || Item->EEGType() != EEGType;
    Item->SetStrategyMode(storedMode);
    Item->SetIslandOperMode(IslandOperMode);
    // At least one day is stored: 0 or a negative entry becomes 1.
    Item->SetOptiDaysAhead(std::max(1, OptiDaysAhead));
    Item->SetSpotBiddingPriceMethod(UseMilpSolver ? btCalculated : SpotBidding);
    Item->SetOtherBiddingPriceMethod(OtherBidding);
    if (AllowSelfSupply) Item->SetEEGType(EEGType);

    // The markets take the type and tariff periods the strategy gave them.
    for (TStrategyMarket& m : Markets) {
        if (m.Item->MarketType() != m.Type) {
            m.Item->SetMarketType(m.Type);
            m.Item->SetCalcChanged(true);
            changed = true;
        }
        if (m.Item->PeriodNames() != m.Names) {
            m.Item->SetPeriodNames(m.Names);
            m.Item->SetCalcChanged(true);
            changed = true;
        }
    }
    for (int32_t i = 0; i < PlantCount; ++i) StoreUnit(i, changed);

    TKVMain* alt = CurrentKVMain();
    // An index outside the list, such as the -1 of a row without market, becomes id 0 and so
    // clears the reference instead of reading past the end.
    auto marketUid = [this](int32_t Ndx) -> uint32_t {
        return Ndx >= 0 && Ndx < int32_t(Markets.size()) ? Markets[size_t(Ndx)].Item->UniqueID() : 0;
    };
    const TMiscListLoc* rejectionRow = nullptr;
    const TMiscListLoc* analyticDemandRow = nullptr;
    for (const TMiscListLoc& r : Rows) {
        if (r.MiscType == msHeatBlowOff) rejectionRow = &r;
        // The common demand row is the msDemand row without a Demand; rows of single demands carry
        // theirs.
        if (r.MiscType == msDemand && !r.Demand) analyticDemandRow = &r;
    }
    for (TEnergyPlant* u : RejectionUnits()) {
        // Without a rejection row, which Load leaves out when none of these units consumes
        // electricity, their market is cleared.
        const uint32_t id = rejectionRow ? marketUid(rejectionRow->SelectedMarket) : 0;
        if (u->ElectricityMarketID() != id) {
            u->SetElectricityMarketID(id);
            u->SetCalcChanged(true);
            changed = true;
        }
    }
    const std::vector<TDemandData*> demands = alt ? ElectricityDemands(*alt) : std::vector<TDemandData*>{};
    auto setDemandMarket = [&](TDemandData* d, uint32_t id) {
        if (d->MarketID() == id) return;
        d->SetMarketID(id);
        changed = true;
    };
    for (const TMiscListLoc& r : Rows) {
        // The rows of single demands count only for the MILP solve; the analytic calculation is
        // handled after the loop.
        if (r.Demand && UseMilpSolver) setDemandMarket(r.Demand, marketUid(r.SelectedMarket));
        if (r.Store) {
            const uint32_t id = marketUid(r.SelectedMarket);
            if (r.Store->GetElectricityMarketID() != id) {
                r.Store->SetElectricityMarketID(id);
                changed = true;
            }
        }
    }
    // The analytic calculation needs the demands on one market. The common row decides; without it
    // the first demand does, so demands on the markets 7 and 9 both end up on 7.
    if (!UseMilpSolver) {
        if (analyticDemandRow) {
            for (TDemandData* d : demands) setDemandMarket(d, marketUid(analyticDemandRow->SelectedMarket));
        } else if (!demands.empty()) {
            for (TDemandData* d : demands) setDemandMarket(d, demands.front()->MarketID());
        }
    }
    if (AllowSelfSupply)
        for (const TMiscListLoc& r : SelfSupplyDemands) {
            // Same rule as for consuming units in StoreUnit. It reads SelfSupplyDemands, which
            // exists even if Rows shows no demands.
            const TEEGUmlageType e = (EEGType != eegTo100kW || r.EEGEligible) ? eegumFull : eegumNet;
            if (r.Demand->EEGUmlage() != e) {
                r.Demand->SetEEGUmlage(e);
                changed = true;
            }
        }

    // Graph settings the user did not modify are replaced by default ones, so that old settings do
    // not outlive a changed strategy.
    if (!Item->GraphModified) {
        TGraphSettingData none;
        Item->SetSavedGraphSettingData(none);
    }
    if (changed) Item->SetCalcChanged(true);
    return changed;
}

}  // namespace kx
