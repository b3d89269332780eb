#include "economy/EconomyUnits.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyServices.h"
#include "economy/EnvironmentMethods.h"
#include "economy/PaymentCheck.h"
#include "foundation/DynamicArrays.h"
#include "sites/FuelDataCalc.h"

namespace kx {

namespace {
struct TSavedHooks {
    bool Saved = false;
    std::function<TPaymentKind(const TKVBaseData*)> PaymentKind;
    std::function<void()> SetupStatusEvaluators;
    std::function<void()> FreeStatusEvaluators;
};
TSavedHooks& Saved()
{
    static TSavedHooks s;
    return s;
}

TPaymentKind KindOf(TPaymentType t)
{
    switch (t) {
    case ptPayment: return TPaymentKind::ptPayment;
    case ptPaymentGroup: return TPaymentKind::ptPaymentGroup;
    case ptEnvironment: return TPaymentKind::ptEnvironment;
    case ptEnvironmentGroup: return TPaymentKind::ptEnvironmentGroup;
    case ptEconomyBase: break;
    }
    return TPaymentKind::ptEconomyBase;
}
}  // namespace

void RegisterEconomyUnits()
{
    RegisterDynamicArrays();
    for (const TClassInfo* c :
         {&TRatioType::StaticClassInfo(), &TRatioTypeColl::StaticClassInfo(), &TEconomyData::StaticClassInfo(),
          &TecoExtCondBaseData::StaticClassInfo(), &TECUEnvironUnit::StaticClassInfo(),
          &TECUEnvironUnitColl::StaticClassInfo(), &TEnvironFactor::StaticClassInfo(),
          &TEnvironFactorCollection::StaticClassInfo(), &TEnvirMethodsData::StaticClassInfo(),
          &TEnvironmentdata::StaticClassInfo(), &TEnvirMethodsBaseData::StaticClassInfo(),
          &TDepreciationItem::StaticClassInfo(), &TDepreciationcoll::StaticClassInfo(),
          &TInvestmentData::StaticClassInfo(), &TEcoFinanceBaseData::StaticClassInfo(),
          &TTaxationData::StaticClassInfo()})
        RegisterClass(*c);
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TEconomyDataCalc); });

    TKVMainHooks& h = KVMainHooks();
    TSavedHooks& s = Saved();
    if (!s.Saved) {
        s.PaymentKind = h.PaymentKind;
        s.SetupStatusEvaluators = h.SetupStatusEvaluators;
        s.FreeStatusEvaluators = h.FreeStatusEvaluators;
        s.Saved = true;
    }
    // Items that are no payment item are neither payments nor groups of the walks.
    h.PaymentKind = [](const TKVBaseData* Item) {
        const auto* p = dynamic_cast<const TEconomyData*>(Item);
        return p ? KindOf(p->PaymentType()) : TPaymentKind::ptEconomyBase;
    };
    h.SetupStatusEvaluators = [previous = s.SetupStatusEvaluators] {
        if (previous) previous();
        CreatePaymentCheckExpression();
    };
    h.FreeStatusEvaluators = [previous = s.FreeStatusEvaluators] {
        FreePaymentCheckExpression();
        if (previous) previous();
    };
    // The carriers' names come from the fuels object of the current alternative.
    EconomyServices().FuelDataName = [](uint32_t FuelUID) {
        const TFuelDataCalc* calc = GetFuelDataCalc();
        return calc && calc->GetDataUID(FuelUID) ? calc->UidToDataName(FuelUID) : QString();
    };
}

void FinalizeEconomyUnits()
{
    TSavedHooks& s = Saved();
    if (!s.Saved) return;
    TKVMainHooks& h = KVMainHooks();
    h.PaymentKind = s.PaymentKind;
    h.SetupStatusEvaluators = s.SetupStatusEvaluators;
    h.FreeStatusEvaluators = s.FreeStatusEvaluators;
    s = TSavedHooks{};
    FreePaymentCheckExpression();
    EconomyServices().FuelDataName = {};
}

}  // namespace kx
