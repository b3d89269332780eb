/*
 * Follows the stored ids from the first wholesale market to its price series and on to that
 * series' prognosis, and returns an empty result at the first missing link.
 */
#include "trading/BiddingPrice.h"

#include "sites/PriorityPeriods.h"
#include "formula/KVCTimeValue.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

TBiddingPrice BiddingPricePrognosis()
{
    TBiddingPrice out;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!markets || !ext || markets->GetMarketCount(mmtWholesale) <= 0) return out;
    const TPriorityPeriods* market = markets->GetData(mmtWholesale, 0);
    const TExtCondWeather* price = market && market->ExternID() ? ext->GetWeatherUID(market->ExternID()) : nullptr;
    out.Prognosis = price && price->PrognosisID() ? ext->GetWeatherUID(price->PrognosisID()) : nullptr;
    if (!out.Prognosis) return out;
    // The values are fetched by index, so the prognosis series' id is converted first.
    out.Values = ext->GetACalcWeatherData(0, ext->UIDToNdxWeather(out.Prognosis->UniqueID()));
    return out;
}

}  // namespace kx
