#include "economy/EconomyUnits.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoSitesSources.h"
#include "economy/EcoDemandSource.h"
#include "economy/EcoUnitSources.h"
#include "units/EnergyPlantCalc.h"
#include "economy/EcoMarketSource.h"
#include "economy/EcoStorageSources.h"
#include "economy/EcoTaxBaseData.h"
#include "economy/EconomyFinancingData.h"
#include "economy/EconomyServices.h"
#include "economy/EnvironmentMethods.h"
#include "economy/KVBaseReportEcoForm.h"
#include "document/RepFormDataRegister.h"
#include "economy/PaymentCheck.h"
#include "foundation/DynamicArrays.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondServices.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {
struct TSavedHooks {
    bool Saved = false;
    std::function<TPaymentKind(const TKVBaseData*)> PaymentKind;
    std::function<void()> SetupStatusEvaluators;
    std::function<void()> FreeStatusEvaluators;
    std::function<void(TDataNameChangeHook, const QString&, const QString&)> DataNameChange;
    std::function<bool()> PaymentsUseNonLinear;
    std::function<TDateTime()> EconomyFirstIndexDate;
    std::function<TDateTime()> EconomyLastIndexDate;
    std::function<bool(const TKXArtExpression&, QString&)> EconomyPriceFormula;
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
          &TTaxationData::StaticClassInfo(), &TEcoTaxationBaseData::StaticClassInfo(), &TFeeItem::StaticClassInfo(),
          &TFeecoll::StaticClassInfo(), &TPaymentItem::StaticClassInfo(), &TPaymentcoll::StaticClassInfo(),
          &TFinDepreciationItem::StaticClassInfo(), &TFinDepreciationcoll::StaticClassInfo(),
          &TFinancingData::StaticClassInfo()})
        RegisterClass(*c);
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TEconomyDataCalc); });

    TKVMainHooks& h = KVMainHooks();
    TSavedHooks& s = Saved();
    if (!s.Saved) {
        s.PaymentKind = h.PaymentKind;
        s.SetupStatusEvaluators = h.SetupStatusEvaluators;
        s.FreeStatusEvaluators = h.FreeStatusEvaluators;
        s.DataNameChange = DataTreeObservers().DataNameChange;
        s.PaymentsUseNonLinear = MilpWarningProbes().PaymentsUseNonLinear;
        s.EconomyFirstIndexDate = ExtCondServices().EconomyFirstIndexDate;
        s.EconomyLastIndexDate = ExtCondServices().EconomyLastIndexDate;
        s.EconomyPriceFormula = ExtCondServices().EconomyPriceFormula;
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

    // Renamed items are renamed in every payment and key-figure formula; the other
    // hooks stay with whoever set them.
    DataTreeObservers().DataNameChange = [previous = s.DataNameChange](TDataNameChangeHook Hook, const QString& OldName,
                                                                       const QString& NewName) {
        using H = TDataNameChangeHook;
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        switch (Hook) {
        case H::EconomyECU: if (eco) eco->HandleDataNameChangeECU(OldName, NewName); return;
        case H::EconomyFuel: if (eco) eco->HandleDataNameChangeFuel(OldName, NewName); return;
        case H::EconomyWeather: if (eco) eco->HandleDataNameChangeWeather(OldName, NewName); return;
        case H::EconomyElecMarket: if (eco) eco->HandleDataNameChangeElecMarket(OldName, NewName); return;
        case H::EconomyDemand: if (eco) eco->HandleDataNameChangeDemand(OldName, NewName); return;
        case H::EconomyIndex: if (eco) eco->HandleDataNameChangeIndex(OldName, NewName); return;
        case H::EconomyStorage: if (eco) eco->HandleDataNameChangeStorage(OldName, NewName); return;
        default: break;
        }
        if (previous) previous(Hook, OldName, NewName);
    };
    // The mixed-integer method cannot take the non-linear functions in payments.
    MilpWarningProbes().PaymentsUseNonLinear = [] {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        return eco && eco->AnyPaymentsWithNonLinearFunctions({QStringLiteral("Max"), QStringLiteral("Min"), QStringLiteral("If")});
    };
    TExtCondServices& ext = ExtCondServices();
    ext.EconomyFirstIndexDate = [] {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        return eco ? eco->FirstIndexDate() : EcoCalcStartTime();
    };
    ext.EconomyLastIndexDate = [] {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        return eco ? eco->LastIndexDate() : EcoCalcStartTime();
    };
    ext.EconomyPriceFormula = [](const TKXArtExpression& Expr, QString& PriceFormula) {
        const TPersistent* item = Expr.DataObj();
        if (!item || item->ClassName() != QLatin1String("TEconomyData")) return false;
        PriceFormula = static_cast<const TEconomyData*>(item)->PriceAsTSString();
        return true;
    };
    // The carriers' names come from the fuels object of the current alternative.
    EconomyServices().FuelDataName = [](uint32_t FuelUID) {
        const TFuelDataCalc* calc = GetFuelDataCalc();
        return calc && calc->GetDataUID(FuelUID) ? calc->UidToDataName(FuelUID) : QString();
    };
    // The payment formulas read the carriers of the fuels object and know their names.
    EconomyServices().FuelSource = EcoFuelSourceOf;
    EconomyServices().FuelFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TFuelDataCalc* calc = GetFuelDataCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    // The payment formulas read the demands and know their names and symbols.
    InstallEconomyDemandHooks();
    // ... and the sites and transmissions (lines with their results) of sites/, whose
    // names are constants of their ids.
    InstallEconomySiteHooks();
    // ... and the storages of the storages object, whose names are constants of their ids.
    EconomyServices().StorageSource = EcoStorageSourceOf;
    EconomyServices().StorageFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TStorageDataCalc* calc = GetStorageDataCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    // ... and the production units of the units object, whose names are constants of their ids.
    EconomyServices().UnitSource = EcoUnitSourceOf;
    EconomyServices().UnitFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    // ... and the markets of the markets container, whose names and tariff elements
    // are constants; the container evaluates the net-production-cost items.
    InstallEconomyMarketHooks();
}

void FinalizeEconomyUnits()
{
    TSavedHooks& s = Saved();
    if (!s.Saved) return;
    TKVMainHooks& h = KVMainHooks();
    h.PaymentKind = s.PaymentKind;
    h.SetupStatusEvaluators = s.SetupStatusEvaluators;
    h.FreeStatusEvaluators = s.FreeStatusEvaluators;
    DataTreeObservers().DataNameChange = s.DataNameChange;
    MilpWarningProbes().PaymentsUseNonLinear = s.PaymentsUseNonLinear;
    ExtCondServices().EconomyFirstIndexDate = s.EconomyFirstIndexDate;
    ExtCondServices().EconomyLastIndexDate = s.EconomyLastIndexDate;
    ExtCondServices().EconomyPriceFormula = s.EconomyPriceFormula;
    s = TSavedHooks{};
    FreePaymentCheckExpression();
    EconomyServices().FuelDataName = {};
    EconomyServices().FuelSource = {};
    EconomyServices().FuelFunctionsToEconomy = {};
    ClearEconomyDemandHooks();
    ClearEconomySiteHooks();
    EconomyServices().StorageSource = {};
    EconomyServices().StorageFunctionsToEconomy = {};
    EconomyServices().UnitSource = {};
    EconomyServices().UnitFunctionsToEconomy = {};
    ClearEconomyMarketHooks();
}

}  // namespace kx
