// The trading module's side of the hourly result chart's live series: the planned block
// bids and colours of the traded units, the trading walk's caller and the provider
// updates of the period the user looks at.
#include "trading/ui/KmarktChartSource.h"

#include "results/ui/UpdatableSeries.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/kMarktCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

namespace kx {

namespace {

class TKmarktChartSource : public ITradingChartSource {
public:
    bool TradeCallerIsMarket() const override { return GetKMarktCalc().TradeCaller() == tccKaloriMARKT; }
    std::vector<TTradedBlockBid> PlannedBlockBids(const TKmTradedUnit& Unit) const override
    {
        std::vector<TTradedBlockBid> bids;
        const TDayAheadBlockBids& list = Unit.PlannedDayAheadData.BlockBids();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TDayAheadBlockBidItem& b = list.Items(i);
            bids.push_back({b.StartTime(), b.EndTime(), b.Price(), b.Amount()});
        }
        return bids;
    }
    QColor TradedUnitColor(const TKmTradedUnit& Unit) const override
    {
        // The stored colour is in the blue-green-red order of the project files.
        const uint32_t c = uint32_t(Unit.Color());
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    QString TradedUnitPlantName(const QString& Title) const override
    {
        // A traded unit's series names its first member plant.
        const TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        const TKmTradedUnit* unit = calc ? calc->GetTradedUnitFromName(Title) : nullptr;
        const TEnergyPlantRes* plant = unit ? unit->GetFirstEplant() : nullptr;
        return plant && plant->InData() ? plant->InData()->GetDataName() : Title;
    }
    bool PeriodNotYetFetched(TDateTime& Start, TDateTime& End) override
    {
        const TDataProviderCalc* providers = GetDataProviderCalc();
        return providers && providers->LimitPeriod(Start, End);
    }
    void UpdatePlannedBids(TDateTime Start, TDateTime End) override
    {
        if (TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc()) calc->UpdatePlannedBids(Start, End);
    }
    void UpdateProviders(TDateTime Start, TDateTime End) override
    {
        if (TDataProviderCalc* providers = GetDataProviderCalc()) providers->UpdateProviderData(Start, End, false);
    }
    void UpdateWeatherFromProviders(TDateTime Start) override
    {
        if (TExtCondCalc* ext = GetExtCondCalc()) ext->UpdateWeatherWithProvider(Start, ext->CalcEndTime());
    }
};

}  // namespace

void RegisterKmarktChartSource()
{
    static TKmarktChartSource source;
    TradingChartSource() = &source;
}

}  // namespace kx
