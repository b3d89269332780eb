// The figures a run of the current alternative leaves, the same however the run was made:
// what tests of a run beside other work (in turn or in parallel, with reports open beside
// it) compare with the run alone.
#pragma once

#include "app/QuantTestData.h"
#include "sites/FuelDataCalc.h"
#include "sites/MarketTypes.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace kx::test {

// Every figure the run leaves that the reports add up: per unit, carrier and month the
// production and consumption, per carrier and month the fuel's consumption, per year the
// result file's figures (demands, consumption, production, revenues, expenditures).
inline std::vector<double> RunFigures()
{
    std::vector<double> f;
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TCurrentAlternativeQuantTestSource src;
    const int32_t years = src.YearsInCalculation();
    for (int32_t m = 0; m < 12 * years; ++m)
        for (int32_t c = 0; c < fuels->FuelCount(); ++c) {
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                f.push_back(units->GetMFuelProduction2(m, u, c, fctAll));
                f.push_back(units->GetMFuelConsumption2(m, u, c, fctAll));
            }
            f.push_back(fuels->GetMFuelConsumption(m, c));
        }
    // The units' full-load hours and their running total through each year: every point.
    for (int32_t y = 0; y < years; ++y)
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            for (const TTimeValue* ts : {units->GetFullLoadHourTimeSeries(y, u), units->GetFullLoadHourAccTimeSeries(y, u)})
                if (ts) f.insert(f.end(), ts->ValuesArray().begin(), ts->ValuesArray().end());
    // The monthly peaks of the carriers and of each unit's carriers, the markets' monthly
    // exchange and peaks per group, and every point of the carriers' and the markets'
    // year series.
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    const int32_t marketCount = markets ? markets->GetMarketCount(mmtWholesale) : 0;
    for (int32_t m = 0; m < 12 * years; ++m) {
        for (int32_t c = 0; c < fuels->FuelCount(); ++c) {
            f.push_back(fuels->GetMFuelProductionPeak(m, c));
            f.push_back(fuels->GetMFuelConsumptionPeak(m, c));
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                f.push_back(units->GetMFuelProductionPeak(m, u, c));
                f.push_back(units->GetMFuelConsumptionPeak2(m, u, c));
            }
        }
        for (int32_t k = 0; k < marketCount; ++k)
            for (int32_t g = 0; g < std::max(markets->PriorityGroupCount(k), 1); ++g) {
                f.push_back(markets->GetMElecSale(m, g, k));
                f.push_back(markets->GetMElecPurchase(m, g, k));
                f.push_back(markets->GetMElecSalePeak(m, g, k));
                f.push_back(markets->GetMElecPurchasePeak(m, g, k));
            }
    }
    const auto points = [&f](const TTimeValue* ts) {
        if (ts) f.insert(f.end(), ts->ValuesArray().begin(), ts->ValuesArray().end());
    };
    for (int32_t y = 0; y < years; ++y) {
        for (int32_t c = 0; c < fuels->FuelCount(); ++c) {
            points(fuels->GetAFuelConsumptionTimeSeries(y, c));
            points(fuels->GetAFuelProductionTimeSeries(y, c));
        }
        for (int32_t k = 0; k < marketCount; ++k)
            for (int32_t g = 0; g < std::max(markets->PriorityGroupCount(k), 1); ++g) {
                points(markets->GetAExportTimeSeries(k, g, y));
                points(markets->GetAImportTimeSeries(k, g, y));
            }
    }
    for (int32_t y = 0; y < years; ++y) {
        for (int32_t c = 0; c < src.FuelCount(); ++c) {
            f.push_back(src.AnnualDemand(c, y));
            f.push_back(src.AnnualFuelConsumption(c, y));
            f.push_back(src.AnnualFuelProduction(c, y));
        }
        f.push_back(src.YearRevenues(y));
        f.push_back(src.YearOperationExpenditures(y));
    }
    return f;
}

// The same, as bits: two runs agree to the last bit (a NaN equal to itself, -0 apart from 0).
inline std::vector<uint64_t> RunFigureBits()
{
    std::vector<uint64_t> bits;
    for (const double f : RunFigures()) bits.push_back(std::bit_cast<uint64_t>(f));
    return bits;
}

}  // namespace kx::test
