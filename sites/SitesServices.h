// What the fuels and the other items of this folder ask of the subsystems around them
// that this library may not link (transmissions and markets of later issues, the
// energy conversion units, the economy's formula symbols) or that the external
// conditions do not offer yet (the generation of a time-series function, the full
// update of the series). The owners install the members when they register; an empty
// member answers as a project without such objects (see each member).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/DateUtils.h"

namespace kx {

class TKVBaseData;
class TKVMain;
class TKXArtExpression;
class TTimeValue;

// One power-curve cell of an energy conversion unit, as far as the unit update
// service rewrites its unit text.
class IPowerCurveUnitElement {
public:
    virtual ~IPowerCurveUnitElement() = default;
    virtual QString puAsString() const = 0;
    virtual void SetpuAsString(const QString& Value) = 0;
    virtual void SetUsepuAsString(bool Value) = 0;
};

struct TSitesServices {
    // --- external conditions and economy ------------------------------------------------
    // Registers the external-condition symbols and functions on a formula object (the
    // economy's CreateVariableListExternCond). Empty: the formula check of a fuel uses
    // the external-conditions object's own check, generation knows the built-in
    // functions only.
    std::function<void(TKXArtExpression& Expr)> CreateVariableListExternCond;
    // Fills Target with a formula's values between Begin and End on the calculation
    // grid (GenerateFunctionTSNew of the external conditions). Empty: the grid is
    // evaluated here (see GenerateFormulaSeries).
    std::function<void(const QString& Formula, TTimeValue& Target, TDateTime Begin, TDateTime End, bool DemandUpdate)>
        GenerateFunctionTSNew;
    // Recalculates every time series of the current alternative (its full-update flag
    // is raised first). Empty: nothing happens.
    std::function<void()> TimeSeriesFullUpdate;

    // --- transmissions and markets ------------------------------------------------------
    // The transmissions of the carrier are taken into use (true) or disabled (false).
    std::function<void(uint32_t FuelId, bool Value)> MoveTransmissionsWithEnergyType;
    // Every wholesale market of the carrier gets the first site (true) or no site.
    std::function<void(uint32_t FuelId, bool Restricted)> UpdateSiteForMarketsWithFuel;
    // Whether a market item is of the main kind wholesale. Empty: every market is.
    std::function<bool(const TKVBaseData* Market)> IsWholesaleMarket;
    // The energy-type name of an electricity market (the markets object). Empty: "".
    std::function<QString(uint32_t MarketId)> MarketEnergyType;

    // --- calculation log and diagram --------------------------------------------------------
    // A warning of calculation code for the calculation log (Once: unless the log holds
    // it already). Empty: the line is appended to the warnings of the current
    // alternative's project identification.
    std::function<void(const QString& Warning, bool Once)> CalcLogWarning;
    // The PNG of the diagram window of a site (0: the overview) of an alternative; empty
    // when that alternative's graphical controller has no such window. Empty: none.
    std::function<QByteArray(TKVMain& Alt, uint32_t SiteId)> SiteDiagramPng;

    // --- energy conversion units and storages ---------------------------------------------
    // Some unit has a power time series / an input or output power time series; some
    // storage has an inlet or outlet time series. Empty: none has.
    std::function<bool()> AnyPowerTimeseriesPresent;
    std::function<bool()> AnyInputOutPowerTimeseriesPresent;
    std::function<bool()> AnyInletOutStoreTimeSeriesPresent;
    // Some production unit produces fuel and lists the carrier among the fuel outputs of
    // its first operation state. Empty: false.
    std::function<bool(uint32_t FuelId)> FuelProducedByEnergyUnit;
    // Calls Visit for the power-curve cells of the carrier (input and output cells of
    // every curve of the first operation state of every unit that produces or consumes
    // it). Empty: there are none.
    std::function<void(uint32_t FuelId, const std::function<void(IPowerCurveUnitElement&)>& Visit)>
        ForEachPowerCurveElementOfFuel;

    // --- electricity markets, as the demands read them ---------------------------------------
    // The market index of a market's unique id (-1: none), its number of priority groups,
    // the group in force at a time, and the change times of its periods in a window
    // (appended). Empty: no market is known (one group, no change times).
    std::function<int32_t(uint32_t MarketId)> MarketUidToIndex;
    std::function<int32_t(int32_t MarketNdx)> MarketPriorityGroupCount;
    std::function<int32_t(int32_t MarketNdx, TDateTime Time)> MarketPriorityGroupNdx;
    std::function<void(TDateTime Start, TDateTime End, std::vector<TDateTime>& CT, int32_t MarketNdx)>
        MarketChangeTimes;
    // The unique id of the first wholesale market. Empty: 0.
    std::function<uint32_t()> FirstWholesaleMarketUID;
};

TSitesServices& SitesServices();

// Passes a warning of calculation code to the calculation log (never a window).
void SitesCalcLogWarning(const QString& Warning);
// The same, unless the project's log holds it already (a notice every period would give).
void SitesCalcLogWarningOnce(const QString& Warning);

// The stand-in generation of a time-series function: with the formula object set up
// by CreateVariableListExternCond (when installed), the points Begin + k x step (the
// project's calculation step) not later than End, only Begin and End for a constant
// formula; the first point always, a later one when its value changes, the last grid
// point always. An evaluation error at the first point leaves Target empty (a later one
// raises). Fewer than two grid points: the value at the calculation start at both the
// calculation start and end. Begin 0 or -1 is the calculation start, End 0 the start
// plus 12 months.
void GenerateFormulaSeries(const QString& Formula, TTimeValue& Target, TDateTime Begin, TDateTime End,
                           bool DemandUpdate);

}  // namespace kx
