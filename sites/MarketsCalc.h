// The questions the items of this folder ask of an alternative's markets container
// (the calculation-side object under id 690, units/PriorityPeriodsCalc, which lies
// above this library and implements them).
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "sites/MarketTypes.h"

namespace kx {

class TKVMain;
class TPriorityPeriods;

class IMarketsCalc {
public:
    virtual ~IMarketsCalc() = default;
    // Markets of that main kind; an index counts the markets of the kind alone.
    virtual int32_t GetMarketCount(TMainMarketType mt) const = 0;
    // nullptr beyond the count (also for a negative index).
    virtual TPriorityPeriods* GetData(TMainMarketType mt, int32_t Ndx) const = 0;
    virtual int32_t GetDataCountD() const = 0;
    // Index among the wholesale markets; -1 when none has the id.
    virtual int32_t UidToIndex(uint32_t AId) const = 0;
    // Unique id of wholesale market ANdx; 0 out of range.
    virtual uint32_t IndexToUId(int32_t ANdx) const = 0;
    virtual TPriorityPeriods* UidToData(uint32_t AId) const = 0;
    // The market's carrier name; without the market that of the built-in electricity
    // carrier.
    virtual QString UidToEnergyType(uint32_t AId) const = 0;
    // Result groups (tariff elements) of wholesale market AMarketIdx: 1 for a market
    // without elements, without wholesale markets or for a negative index.
    virtual int32_t PriorityGroupCount(int32_t AMarketIdx) const = 0;
    // The tariff element of wholesale market AMarketNdx in force at ATime (0 for a
    // negative index).
    virtual int32_t PriorityGroupNdx(int32_t AMarketNdx, TDateTime ATime) const = 0;
    // Appends the times of the tariff index series of wholesale market AMarketNdx.
    virtual void ChangeTimesMarket(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT,
                                   int32_t AMarketNdx) const = 0;
    // Every wholesale market of the carrier gets the first site (restricted) or 0.
    virtual void UpdateSiteForMarketsWithFuel(uint32_t aFuelId, bool IsFuelRestricted) = 0;
};

// The container registered under id 690 in the current alternative; nullptr when none
// is registered or it does not answer these questions.
IMarketsCalc* GetMarketsCalc();

}  // namespace kx
