// What the tree edits and the single-item loads ask of the item classes and
// calculation-side objects of later subsystems (time series, fuels, demands, units,
// markets, diagram, version conversion). Those subsystems install the members when
// they register; every member may stay empty, and the document then behaves as for a
// project without such items (nothing to collate, no fuel to fix, no market to rename).
//
// Refreshes that every calculation-side object offers (UpdateInternalData) do not go
// through here: they are made on the object registered under its fixed id.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;

struct TNeighbourServices {
    // --- external conditions ------------------------------------------------------------
    // The planning period of the current alternative's external conditions (0, 0 when
    // it has none).
    std::function<TDateTime()> CalcStartTime;
    std::function<TDateTime()> CalcEndTime;
    // Recalculates and collates the calculated series of one time series.
    std::function<void(TKVBaseData* Series, bool UpdateAnnual, TDateTime Start, TDateTime End, bool Flag1,
                       bool Flag2)>
        CollateTS;
    // Updates the series that depend on a time series after its data changed.
    std::function<void(TKVBaseData* Series)> UpdateCalcTimeSeriesPrecedentOnWeatherData;
    // The id of the series whose prognosis a time series is.
    std::function<void(TKVBaseData* Series, uint32_t Id)> SetPrognosisID;

    // --- demands ---------------------------------------------------------------------------
    // Collates the demand with that unique id after its data changed.
    std::function<void(uint32_t DemandUID)> CollateDemand;

    // --- fuels -------------------------------------------------------------------------------
    // For an item bound to one energy carrier: true, with its carrier's id; false for
    // every other item.
    std::function<bool(const TKVBaseData* Item, uint32_t& FuelId)> FuelIdOf;
    std::function<void(TKVBaseData* Item, uint32_t FuelId)> SetFuelId;
    // The fuels calculation object of the current alternative knows a fuel of that id.
    std::function<bool(uint32_t FuelId)> FuelKnown;
    // The fuels' names: all of them, or those allowed on electricity markets.
    std::function<QStringList()> FuelNames;
    std::function<QStringList()> FuelNamesMarketLegal;
    // The unique id of the fuel of that name (0 when none).
    std::function<uint32_t(const QString& Name)> DataNameToUid;

    // --- units and storages ------------------------------------------------------------------
    std::function<void(uint32_t FuelId)> OnAfterStorageAdd;
    std::function<void()> OnAfterStorageDelete;
    std::function<void()> OnAfterUnitDelete;

    // --- electricity markets -------------------------------------------------------------------
    // The period names of every fixed-tariff market (user-defined or automatic) of the
    // current alternative, in market order; false when there is no such market.
    std::function<bool(QStringList& Names)> FixedTariffPeriodNames;
    // The tariff period names of a market item.
    std::function<QStringList(const TKVBaseData* Market)> MarketPeriodNames;
    std::function<void(TKVBaseData* Market, int32_t Index, const QString& Name)> SetMarketPeriodName;
    // Makes a market item a fuel market.
    std::function<void(TKVBaseData* Market)> SetMarketTypeFuelMarket;

    // --- economy ---------------------------------------------------------------------------
    // The economy ribbon rebuilds its list of inflation indexes.
    std::function<void()> UpdateInflationIndexItems;

    // --- sites and diagram -----------------------------------------------------------------------
    // The site active in the diagram.
    std::function<uint32_t()> ActiveSiteUID;
    // The graphical controller of an alternative gives the next added component this site.
    std::function<void(TKVMain& Alt, uint32_t SiteId)> SetSiteIdToUseOnNextAdd;
    // The graphical controller readies the alternative's diagram data for streaming and
    // restores it afterwards.
    std::function<void(TKVMain& Alt)> GraphicalBeforeSave;
    std::function<void(TKVMain& Alt)> GraphicalAfterSave;
    // The diagram redraws its components (Forced: also those without changes).
    std::function<void(bool Forced)> RedrawGraphicalComponents;
    // The diagram window of site 0 clears every object focus and redraws.
    std::function<void()> ClearMainDiagramFocuses;

    // --- version conversion --------------------------------------------------------------------
    // Brings a loaded node (or, with none, the current alternative) up to the running
    // version. FinalPass: the closing pass, once every alternative of a load is converted
    // (no node), or for an item read from a single-item file.
    std::function<void(TKVSubData* Node, bool FinalPass)> ConvertProjectVersion;
};
TNeighbourServices& NeighbourServices();

// The energy carrier of an item bound to one; 0 for the others.
inline uint32_t FuelIdOfItem(const TKVBaseData* Item)
{
    uint32_t id = 0;
    const auto& f = NeighbourServices().FuelIdOf;
    return f && Item && f(Item, id) ? id : 0;
}

}  // namespace kx

#include <QtCore/QHash>

namespace kx {

// How report, graph and data windows reach the main window. The main window registers
// itself at its creation and clears the reference when it is destroyed; without a main
// window (headless runs, tests) there is none and callers skip the call.
class IKVDataUIHandler {
public:
    virtual ~IKVDataUIHandler() = default;
    virtual void ShowGraphical(bool aForceOverview) = 0;
    virtual void Refreshdata() = 0;
    virtual void UpdateDataTree() = 0;
    virtual void SetMainCaption() = 0;
};

inline IKVDataUIHandler*& MainWindowIntfSlot()
{
    static IKVDataUIHandler* intf = nullptr;
    return intf;
}
inline void SetMainWindowIntf(IKVDataUIHandler* Intf) { MainWindowIntfSlot() = Intf; }
// Clears the reference only when it is still Intf's (a later window keeps its own).
inline void ClearMainWindowIntf(IKVDataUIHandler* Intf)
{
    if (MainWindowIntfSlot() == Intf) MainWindowIntfSlot() = nullptr;
}
inline IKVDataUIHandler* GetMainWindowIntf() { return MainWindowIntfSlot(); }

// The shown conditions of report-register entries whose condition belongs to the
// report's own unit, by report window class name. The unit that builds the window sets
// its condition when it registers; until then the entry answers true (the register's
// default).
inline QHash<QString, std::function<bool()>>& ReportVisibilityConditions()
{
    static QHash<QString, std::function<bool()>> conditions;
    return conditions;
}

}  // namespace kx

namespace kx {

// The child-report procedures of report-register entries that list children (project
// reports, comparisons), by report window class name; set by the report's own unit.
inline QHash<QString, std::function<void(QStringList& List)>>& ReportChildListProviders()
{
    static QHash<QString, std::function<void(QStringList& List)>> providers;
    return providers;
}

}  // namespace kx
