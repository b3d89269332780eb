/*
 * Finds the energy left unbalanced for one carrier, year and site, and sums it by month. The
 * public functions pass a flag to three local helpers: one picks the year's series, one repeats
 * that lookup over the calculation's year slots, and one integrates the found series over a
 * calendar month.
 */
#include "results/FuelImbalance.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

// The flag crosses names between levels: true reads the total missing demand for all sites but the
// single site's missing production, which is the same side of the balance. Changing one branch
// alone would mix up the two figures.
TTimeValue* ImbalanceSeries(bool AMissingDemand, uint32_t AFuelId, int32_t AYearNdx, int32_t ASiteNdx)
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites || AYearNdx < 0) return nullptr;
    if (ASiteNdx < 0)
        return AMissingDemand ? sites->GetTotalAMissingDemand(AFuelId, AYearNdx)
                              : sites->GetTotalAMissingProduction(AFuelId, AYearNdx);
    TSitedata* site = ASiteNdx < sites->SiteListCount() ? sites->GetSiteData(ASiteNdx) : nullptr;
    if (!site) return nullptr;
    TImbalanceCollection& c =
        AMissingDemand ? site->AInternalMissingProduction() : site->AInternalMissingConsumption();
    return c.GetValue(AFuelId, AYearNdx);
}

// Only the existence of the all-sites series is tested, not the amount of energy in it.
bool AnyImbalanceYear(bool AMissingDemand, uint32_t AFuelId)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return false;
    const int32_t years = ext->YearSlotsInCalculation();
    for (int32_t y = 0; y < years; ++y)
        if (ImbalanceSeries(AMissingDemand, AFuelId, y, -1)) return true;
    return false;
}

double ImbalanceMonth(bool AMissingDemand, uint32_t AFuelId, int32_t AMonthNdx, int32_t ASiteNdx)
{
    // Integer division truncates towards zero, so month -1 would give year 0 and pass the lookup's
    // own check.
    if (AMonthNdx < 0) return 0;
    // With a calculation starting in April, month 14 reads year 14 / 12 = 1 and sums June of the
    // following year.
    const TTimeValue* ts = ImbalanceSeries(AMissingDemand, AFuelId, AMonthNdx / 12, ASiteNdx);
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ts || !ext) return 0;
    // The month is counted from the calculation's first month, not from the series'
    // first point: an imbalance that begins late in a year must not shift its months.
    const TDateTime m0 = IncMonth(StartOfTheMonth(ext->CalcStartTime()), AMonthNdx);
    return ts->SumValue(m0, IncMonth(m0, 1));
}

}  // namespace

TTimeValue* GetMissingDemand(uint32_t AFuelId, int32_t AYearNdx, int32_t ASiteNdx)
{
    return ImbalanceSeries(true, AFuelId, AYearNdx, ASiteNdx);
}

TTimeValue* GetMissingProduction(uint32_t AFuelId, int32_t AYearNdx, int32_t ASiteNdx)
{
    return ImbalanceSeries(false, AFuelId, AYearNdx, ASiteNdx);
}

bool HasMissingDemand(uint32_t AFuelId) { return AnyImbalanceYear(true, AFuelId); }
bool HasMissingProduction(uint32_t AFuelId) { return AnyImbalanceYear(false, AFuelId); }

double GetMonthMissingDemand(uint32_t AFuelId, int32_t AMonthNdx, int32_t ASiteNdx)
{
    return ImbalanceMonth(true, AFuelId, AMonthNdx, ASiteNdx);
}

double GetMonthMissingProduction(uint32_t AFuelId, int32_t AMonthNdx, int32_t ASiteNdx)
{
    return ImbalanceMonth(false, AFuelId, AMonthNdx, ASiteNdx);
}

}  // namespace kx
