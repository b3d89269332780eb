// The energy balance of one carrier in one year or month, as rows: where the energy went
// (demands, losses, unit consumption, rejection, market sales, storage charging,
// transmission to other sites) and where it came from (unit production, market
// purchases, storage discharge, transmission from other sites), read from the
// calculation-side objects after a run. The annual report prints them as tables with
// shares and a total; charts draw them.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TPriorityPeriods;

enum TResolutionPeriod : uint8_t { rpYear, rpMonth };
// Scoped: the report tree's expand types use the name etNone already.
enum class TeType : uint8_t { etFuel, etCo2, etNone };
enum TConcerns : uint8_t { ccDemands_consumptions, ccProductions_import };

// Which balance: period kind and index (year index, or month index from the
// calculation's first month), site (-1: all sites), carrier index and side.
struct TResolutionRec {
    TResolutionPeriod _ResPeriod = rpYear;
    int32_t _ResPeriodIndex = 0;
    int32_t _SiteNdx = -1;
    int32_t _PrioPerNdx = -1;  // carried only
    uint32_t _MarketID = 0;    // carried only
    int32_t _FuelNdx = 0;
    TeType _aType = TeType::etFuel;
    TConcerns _Concerns = ccDemands_consumptions;
};

// The largest 32-bit integer marks a row without a peak; 1234567 a row without a colour
// of its own.
inline constexpr double NoPeakValue = 2147483647.0;
inline constexpr uint32_t NoOwnColor = 1234567;
inline constexpr uint32_t MissingProductionColor = 0xFF00FF;
inline constexpr uint32_t MissingConsumptionColor = 0x00FF00;

struct TEnergyRec {
    const void* Ident = nullptr;
    QString Name;
    double Energy = 0;
    double Energy2 = 0;
    double MaxPower = 0;
    double EnergyPct = 0;
    uint32_t Color = 0;  // 0x00BBGGRR
    // MaxPower is a line's largest net transmission (its flow less the line's losses at
    // that time), while Energy is what the line carried, losses included.
    bool NetPeak = false;
};

using TEnergyRecList = std::vector<TEnergyRec>;

void AddDemandSideRecs(const TResolutionRec& ARes, TEnergyRecList& AList);
void AddSupplySideRecs(const TResolutionRec& ARes, TEnergyRecList& AList);
// "Missing consumption" (the production no consumer took) and "Missing production"
// (the demand left uncovered): one row each at most.
void AddMissingConsumptionRec(const TResolutionRec& ARes, TEnergyRecList& AList);
void AddMissingProductionRec(const TResolutionRec& ARes, TEnergyRecList& AList);
// The CO2 of every production unit that consumes (emission) or produces (avoided
// emission, negative) the carrier; annual, all sites.
void AddCO2UnitRecs(const TResolutionRec& ARes, TEnergyRecList& AList);
// Shares of the positive rows and the "Total" row; nothing for an empty list.
void AddSharesAndTotal(TEnergyRecList& AList);
// One side with its missing-energy row, no shares and no total.
void GetEnergyRecList(const TResolutionRec& ARes, TEnergyRecList& AList);
// The sites of a carrier's tables in the annual report: one per site (First 0 to Last)
// where the carrier has a line or a rejection unit, else one for the whole plant (-1).
void AnnualTableSites(uint32_t AFuelId, int32_t& First, int32_t& Last);
// The colour of tariff period Index of Count: the market's colour drawn towards white
// (dark colours) or black (light colours), the last period 150/255 of the way.
uint32_t GetShadeColor(TPriorityPeriods& AMarket, int32_t Index, int32_t Count);
uint32_t ShadeColorOf(uint32_t AColor, int32_t Index, int32_t Count);

}  // namespace kx
