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
    TKVMain* m = CurrentKVMain();
    return m ? dynamic_cast<IMarketsCalc*>(m->RootDataRegister().GetFromId(ridPriorityPeriodsCalc)) : nullptr;
}

TKVMain* TMarketsCalcStandIn::Owner()
{
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridPriorityPeriodsCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    return CurrentKVMain();
}

void TMarketsCalcStandIn::Clear()
{
    TRootBaseData::Clear();
    FData.clear();
}

void TMarketsCalcStandIn::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    FData.clear();
    TKVMain* alt = Owner();
    TKVSubData* node = alt ? alt->SubDataById(ridPriorityPeriodsCalc) : nullptr;
    if (node)
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            if (auto* m = dynamic_cast<TPriorityPeriods*>(node->SubData().Items(i).BaseData())) FData.push_back(m);
    TDateTime start = 0, end = 0;
    if (CalcBegin != 0 && CalcEnd != 0) {
        // The tariff index series always cover the whole calculation.
        auto* ext = alt ? dynamic_cast<TExtCondCalc*>(alt->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
        if (ext) {
            start = ext->CalcStartTime();
            end = ext->CalcEndTime();
        }
        for (TPriorityPeriods* m : FData) m->PriorityGroupNdxTV().Clear();
    }
    for (TPriorityPeriods* m : FData) {
        if (m->MainMarketType() != mmtWholesale) continue;
        if (start > 0) m->UpdateInternal(start, end);
        LastModified = Now();
    }
}

bool TMarketsCalcStandIn::GetNeedsFullPeriodCalculation() const
{
    const TPriorityPeriods* first = GetData(mmtWholesale, 0);
    return first && (first->MarketType() == mtFixedTariffsAuto || first->MarketType() == mtSpotMarketAuto);
}

int32_t TMarketsCalcStandIn::GetMarketCount(TMainMarketType mt) const
{
    int32_t n = 0;
    for (const TPriorityPeriods* m : FData) n += m->MainMarketType() == mt ? 1 : 0;
    return n;
}

TPriorityPeriods* TMarketsCalcStandIn::GetData(TMainMarketType mt, int32_t Ndx) const
{
    int32_t k = 0;
    for (TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mt && k++ == Ndx) return m;
    return nullptr;
}

int32_t TMarketsCalcStandIn::UidToIndex(uint32_t AId) const
{
    int32_t k = 0;
    for (const TPriorityPeriods* m : FData) {
        if (m->MainMarketType() != mmtWholesale) continue;
        if (m->UniqueID() == AId) return k;
        ++k;
    }
    return -1;
}

uint32_t TMarketsCalcStandIn::IndexToUId(int32_t ANdx) const
{
    const TPriorityPeriods* m = ANdx >= 0 ? GetData(mmtWholesale, ANdx) : nullptr;
    return m ? m->UniqueID() : 0;
}

TPriorityPeriods* TMarketsCalcStandIn::UidToData(uint32_t AId) const
{
    for (TPriorityPeriods* m : FData)
        if (m->UniqueID() == AId) return m;
    return nullptr;
}

QString TMarketsCalcStandIn::UidToEnergyType(uint32_t AId) const
{
    if (const TPriorityPeriods* m = UidToData(AId)) return m->getEnergyTypeName();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* elec = fuels ? fuels->GetDataUID(DemandTypeFuelID(dtElectricity)) : nullptr;
    return elec ? elec->GetDataName() : QString();
}

int32_t TMarketsCalcStandIn::PriorityGroupCount(int32_t AMarketIdx) const
{
    if (GetMarketCount(mmtWholesale) == 0 || AMarketIdx < 0) return 1;
    const TPriorityPeriods* m = GetData(mmtWholesale, AMarketIdx);
    return m ? m->PeriodNamesCount() : 1;
}

int32_t TMarketsCalcStandIn::PriorityGroupNdx(int32_t AMarketNdx, TDateTime ATime) const
{
    if (AMarketNdx < 0) return 0;
    const TPriorityPeriods* m = GetData(mmtWholesale, AMarketNdx);
    return m ? int32_t(std::lround(m->PriorityGroupNdxTV().Value(ATime))) : 0;
}

void TMarketsCalcStandIn::ChangeTimesMarket(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT,
                                            int32_t AMarketNdx) const
{
    if (const TPriorityPeriods* m = GetData(mmtWholesale, AMarketNdx))
        m->PriorityGroupNdxTV().ChangeTimes(StartTime, EndTime, CT);
}

void TMarketsCalcStandIn::UpdateSiteForMarketsWithFuel(uint32_t aFuelId, bool IsFuelRestricted)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const uint32_t site = IsFuelRestricted && sites && sites->SiteListCount() > 0 ? sites->SiteNdxToUID(0) : 0;
    for (TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->FuelId() == aFuelId) m->SetSiteID(site);
}

}  // namespace kx
