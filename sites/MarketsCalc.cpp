/*
 * Holds the single set of market callbacks that owners fill in, and finds the markets container of
 * whichever alternative is current at the time of the call.
 */
#include "sites/MarketsCalc.h"

#include <cmath>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "platform/rtl/DateUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketServices.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

TMarketServices& MarketServices()
{
    static TMarketServices services;
    return services;
}

IMarketsCalc* GetMarketsCalc()
{
    // Without a current alternative the answer is nullptr too.
    TKVMain* m = CurrentKVMain();
    return m ? dynamic_cast<IMarketsCalc*>(m->RootDataRegister().GetFromId(ridPriorityPeriodsCalc)) : nullptr;
}

}  // namespace kx
