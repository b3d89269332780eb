#include "trading/TradingRegister.h"
#include "trading/KmarktMainReport.h"

#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "platform/stream/Persistent.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/kMarktCalc.h"
#include "trading/providers/DataProviderBase.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <functional>
#include <memory>

namespace kx {

namespace {

// The run's preparation as it was before the providers joined it.
std::function<void()>& SavedPrepareCalculation()
{
    static std::function<void()> saved;
    return saved;
}
bool& Wired()
{
    static bool wired = false;
    return wired;
}

// Before a run (outside trading main mode, where the calculation asks for it): the
// providers fetch the calculation period afresh and the series fed by them take their
// values, ahead of the series update of the run's preparation.
void UpdateProvidersForCalculation()
{
    TDataProviderCalc* providers = GetDataProviderCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!providers || !ext) return;
    providers->UpdateInternalData(0, 0);
    if (providers->DataCount() == 0) return;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    providers->UpdateProviderData(start, end, true);
    ext->UpdateWeatherWithProvider(start, end);
}

void WireProviderHooks()
{
    TExtCondServices& ext = ExtCondServices();
    ext.ProviderDelivery = [](uint32_t ProviderID, uint32_t DataID, TProviderDelivery& Delivery) {
        TDataProviderCalc* calc = GetDataProviderCalc();
        TDataProviderBaseData* p = calc ? calc->GetDataFromId(ProviderID) : nullptr;
        const TDataProviderItem* item = p ? p->ProviderItems().GetItem(DataID) : nullptr;
        if (!item) return false;
        Delivery.Series = &item->TS();
        Delivery.PrognosisTime = item->PrognosisTime();
        return true;
    };
    ext.SetLastProviderUpdate = [](TDateTime Time) {
        if (TDataProviderCalc* calc = GetDataProviderCalc()) calc->LastProviderUpdate = Time;
    };

    TKVMainHooks& h = KVMainHooks();
    SavedPrepareCalculation() = h.PrepareCalculation;
    h.PrepareCalculation = [previous = h.PrepareCalculation] {
        UpdateProvidersForCalculation();
        if (previous) previous();
    };
    Wired() = true;
}

void UnwireProviderHooks()
{
    if (!Wired()) return;
    Wired() = false;
    KVMainHooks().PrepareCalculation = SavedPrepareCalculation();
    SavedPrepareCalculation() = {};
    ExtCondServices().ProviderDelivery = {};
    ExtCondServices().SetLastProviderUpdate = {};
    DataProviderServices() = {};
}

}  // namespace

void RegisterTradingUnits()
{
    RegisterClass(TDayAheadBlockBidItem::StaticClassInfo());
    RegisterClass(TDataProviderItem::StaticClassInfo());
    RegisterClass(TDatProvVariableItem::StaticClassInfo());
    RegisterClass(TPriceAmountData::StaticClassInfo());
    RegisterClass(TDayAheadData::StaticClassInfo());
    RegisterClass(THeatBidCurveItem::StaticClassInfo());
    RegisterClass(TDataProviderBaseData::StaticClassInfo());
    RegisterClass(TDataProviderBaseBaseData::StaticClassInfo());
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TDataProviderCalc); });
    // The register itself is made on first use; the provider windows enter their kinds.
    GetDataProviderRegList();
    RegisterTextFileProvider();
    UnwireProviderHooks();
    WireProviderHooks();
    RegisterTradingSetup();
    RegisterKmarktMainReport();
    RegisterKmarktAutoOperationHooks();
    // The engine data bridge reads and writes the walk through the trading state.
    SetBridgeTradeState(&GetKMarktCalc());
}

void FinalizeTradingUnits()
{
    SetBridgeTradeState(nullptr);
    FinalizeKmarktMainReport();
    FinalizeTradingSetup();
    KaloriMarktSetupServices() = {};
    UnwireProviderHooks();
    GetDataProviderRegList().Clear();
}

}  // namespace kx
