// What the operation-strategy editor edits, without its windows: the unit set-up rows
// (production units, heat rejection, electricity demands, electrical stores), the
// priority and maximum-allowed tables as cell texts, the general settings, the
// self-supply choices, and the wholesale markets with the type and tariff periods the
// strategy gives them.
//
// Load reads the current alternative and changes no item. Everything the editor decides
// (a market's type after a strategy switch, a unit's missing connected market, a
// connected market of a unit without electricity) reaches the items only in Store,
// which marks what it changed. The tables follow a strategy switch at once.
#pragma once

#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "strategy/StrategyFormulas.h"
#include "units/EnergyPlant.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace kx {

class TDemandData;
class TStStorageInletOutletData;

enum TMiscType { msEUnit, msDemand, msElecStore, msHeatBlowOff };
// The calculation method under which the unit set-up grid shows a row.
enum TMiscVisType { mvtMilpOnly, mvtAnalyticOnly, mvtBoth };

inline const QString kNotConnectedText = QStringLiteral("(Not Connected)");
inline const QString kDummyPeriodName = QStringLiteral("DummyPeriodName");

// One row of the unit set-up grid.
struct TMiscListLoc {
    QString Name;
    TMiscType MiscType = msEUnit;
    TMiscVisType ShowWhenCalcType = mvtBoth;
    bool UnitconnectedToElMarket = false;
    bool ProdToHeatStorage = false;  // no item holds it
    int32_t SelectedMarket = -1;     // wholesale index; -1 none
    bool PartialLoad = false;
    TBlowOffStrategy HeatBlowOff = bosNone, ProcHeatBlowOff = bosNone, CoolingBlowoff = bosNone;
    bool UseInBoilerSubstKMarkt = false;
    bool OperFromStart = false;
    bool TransToOthers = false;  // no item holds it
    TAutoPrioType lAutoPriotype = aptCalc;
    int32_t MinIntervals = 0;
    // Bidding prices as the cells show them (local decimal mark).
    QString BiddingPriceAsFormula, RegUpBiddingPriceAsFormula, RegDownBiddingPriceAsFormula;
    // Unique id of the connected regulation market; 0 not connected.
    uint32_t SelUpRegMarket = 0, SelDownRegMarket = 0;
    // Priority and maximum-allowed functions in display form.
    QString Priofunc, MaxAllFunc;
    // Self-supply: eligibility of a consuming row, covering order of a producing one.
    bool EEGEligible = true;
    int32_t EEGOrder = 0;

    TEnergyPlant* Unit = nullptr;
    TDemandData* Demand = nullptr;
    TStStorageInletOutletData* Store = nullptr;
};

// A wholesale market as the strategy sees it until it stores.
struct TStrategyMarket {
    TPriorityPeriods* Item = nullptr;
    TMarketType Type = mtNone;
    QStringList Names;  // the tariff periods the tables show
    int32_t PrioCount() const { return std::max<int32_t>(1, int32_t(Names.size())); }
};

// The texts the rejection lists show.
QString BlowOffText(TBlowOffStrategy Value, TStrategyMode Mode);
QStringList BlowOffTexts(TStrategyMode Mode);
QStringList AutoPrioTexts();  // "Calculated", "High", "Low"

class TStrategyModel {
public:
    // Reads the current alternative's strategy item, units, demands, stores and markets.
    // False when the alternative has no strategy item.
    bool Load();

    // Chooses the strategy and lets the tables follow (market types, tariff periods,
    // generated functions). The net-production-cost strategy is refused while units
    // produce a fuel that others take and the analytic method is chosen: the mode stays
    // user defined (the units' calculation object tells the user). Returns the mode
    // taken.
    TStrategyMode SwitchStrategy(TStrategyMode M, const TStrategyMessage& ShowMessage = {});

    // The cells of both tables from the units and the rows (UpdatePrioMaxaTable).
    void FillTables();
    // Writes the calculated priorities into the tables (NPC strategy).
    void RefreshCalculatedPriorityCells();

    // Whether the priority table holds functions (user defined, no market or a spot or
    // no-tariff market selected).
    bool UsesPriorityFunctions() const;
    // The type of the selected market; mtNone without wholesale markets.
    TMarketType SelectedMarketType() const;
    // The type a unit's market will have, by the unit's row.
    TMarketType UnitMarketType(int32_t Row) const;
    int32_t PeriodCount() const;      // periods of the selected market (at least 1)
    int32_t MaxPeriodCount() const;   // the most periods of any market (at least 1)
    QStringList PeriodNames() const;  // of the selected market
    bool ElecDemandRowsShown() const { return !Markets.empty() && ElecDemandCount > 0; }
    bool BiddingColumnsShown() const;
    bool RegColumnsShown(TMainMarketType Kind) const;

    // What refuses the close, each naming its unit; empty when the editor may close.
    // Reads the rows and cells, not the items.
    QStringList Check() const;
    // Tests one bidding-price formula; empty when it compiles, else the message naming
    // the unit and the error. An empty text is refused, "High" and "Low" pass.
    static QString TestBiddingPrice(const QString& UnitName, const QString& Text);
    // Tests a priority (or maximum-allowed, with ReqPriority as 1) function; empty when
    // it compiles. "High" and "Low" pass; an empty text is tested as "1".
    static QString TestPriorityFunction(const QString& Text, bool MaxAllowed);

    // Under the analytic method every electrical store must trade on one wholesale
    // market: the message when the store rows differ, else empty.
    QString StoresMarketMessage() const;

    // Writes everything back; returns whether any item changed.
    bool Store();

    TStrategyData* Item = nullptr;
    TStrategyMode Mode = smMinimizeNPC;
    TIslandOperMode IslandOperMode = iomNone;
    int32_t OptiDaysAhead = 7;
    TBiddingType SpotBidding = btCalculated, OtherBidding = btCalculated;
    TEEGType EEGType = eegTo100kW;
    bool UseMilpSolver = false;
    bool MarketModule = false;
    bool AllowSelfSupply = false;

    std::vector<TMiscListLoc> Rows;
    // The electricity demands of the self-supply page (also without wholesale market).
    std::vector<TMiscListLoc> SelfSupplyDemands;
    int32_t PlantCount = 0;
    int32_t ElecDemandCount = 0;
    std::vector<TStrategyMarket> Markets;
    int32_t SelectedMarket = 0;
    // The user chose SelectedMarket in the window's market selector; until then a load
    // starts on the first electricity market (a resource's market is listed first when
    // it was made first).
    bool MarketChosen = false;
    uint32_t FirstUpRegMarket = 0, FirstDownRegMarket = 0;
    QString UpRegMarketName, DownRegMarketName;

    // [unit row][period]
    std::vector<QStringList> Prio, MaxAllowed;

private:
    int32_t MarketIndexOfUnit(const TEnergyPlant& U) const;
    // Turns the markets' types into those of the mode; true for each spot market that
    // turned user defined.
    std::vector<bool> FollowMode();
    void StoreUnit(int32_t i, bool& Changed);
    // Tariff periods of markets the strategy switch replaced by the single dummy period,
    // by market unique id: a switch back restores them.
    QHash<uint32_t, QStringList> FSavedPeriodNames;
};

}  // namespace kx
