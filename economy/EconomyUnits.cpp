#include "economy/EconomyUnits.h"

#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyFunctionList.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoReportState.h"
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
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {
struct TSavedHooks {
    bool Saved = false;
    std::function<TPaymentKind(const TKVBaseData*)> PaymentKind;
    std::function<void()> SetupStatusEvaluators;
    std::function<void()> FreeStatusEvaluators;
    std::function<void()> SetupCheckEvaluators;
    std::function<void()> FreeCheckEvaluators;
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

// The price and amount objects of every net-production-cost payment, prepared as a
// priority evaluation reads them: the price of a payment priced by a series compiled,
// the amount's constant part (its value with no calculation kind) computed once.
void PrepareNPCFormulas(TNPCFormulas& Formulas)
{
    const TEconomyDataCalc* calc = GetEconomyDataCalc();
    const int32_t n = calc ? calc->NPCCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto price = std::make_unique<TKXArtExpression>();
        auto amount = std::make_unique<TKXArtExpression>();
        calc->CreateVariableListExternCond(*price);
        calc->CreateVariableListPayment(*amount);
        if (const TEconomyData* item = calc->GetPayment(uint32_t(i), true)) {
            price->SetecoCalcType(ectNPO);
            amount->SetecoCalcType(ectNPO);
            if (item->PriceAsTS()) price->ComputeStrN(item->PriceAsTSString());
            price->SetecoCalcType(ectNone);
            amount->SetecoCalcType(ectNone);
            amount->SetNeedDoubleCalculation(false);
            amount->SetConstantPartValue(amount->ComputeStrN(item->PaymentSelectFormular()));
            price->SetecoCalcType(ectNPO);
            amount->SetecoCalcType(ectNPO);
        }
        Formulas.Prices.push_back(std::move(price));
        Formulas.Amounts.push_back(std::move(amount));
    }
}

// What the economy answers for the external conditions, the report windows and its
// own planning period.
void WireEconomyAnswers()
{
    TExtCondServices& ext = ExtCondServices();
    ext.PrepareNPCFormulas = PrepareNPCFormulas;
    ext.AnyPaymentsinStrategyWithTimeseriesSymbol = [](const QString& Symbol) {
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        if (!eco) return false;
        eco->fAnyPaymentTimeseriesSymbolFlag = false;
        return eco->AnyPaymentsinStrategyWithTimeseriesSymbol(Symbol);
    };
    // Each report starts its copy table without leading text cells.
    ReportServices().ResetTextColumnCount = [] { EcoReportState().TextColumnCount = 0; };
    TEconomyServices& eco = EconomyServices();
    // The planning period is the external conditions'.
    eco.CalcStartTime = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->CalcStartTime() : 0.0;
    };
    eco.CalcEndTime = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->CalcEndTime() : 0.0;
    };
    eco.PrecedentWeatherData = [](const TExtCondWeather& Weather, TDateTime From, TDateTime To, TTimeValue& Into) {
        if (TExtCondCalc* c = GetExtCondCalc()) c->CollatePrecedingSpan(Weather, From, To, Into);
    };
}

void UnwireEconomyAnswers()
{
    ExtCondServices().PrepareNPCFormulas = {};
    ExtCondServices().AnyPaymentsinStrategyWithTimeseriesSymbol = {};
    ReportServices().ResetTextColumnCount = {};
    TEconomyServices& eco = EconomyServices();
    eco.CalcStartTime = {};
    eco.CalcEndTime = {};
    eco.PrecedentWeatherData = {};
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
    RegisterEconomyFunctionList();

    TKVMainHooks& h = KVMainHooks();
    TSavedHooks& s = Saved();
    if (!s.Saved) {
        s.PaymentKind = h.PaymentKind;
        s.SetupStatusEvaluators = h.SetupStatusEvaluators;
        s.FreeStatusEvaluators = h.FreeStatusEvaluators;
        s.SetupCheckEvaluators = h.SetupCheckEvaluators;
        s.FreeCheckEvaluators = h.FreeCheckEvaluators;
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
    // The readiness check before a calculation tests every payment formula with the same
    // shared objects; set up once for the whole check (an error there fails the check).
    h.SetupCheckEvaluators = [previous = s.SetupCheckEvaluators] {
        if (previous) previous();
        CreatePaymentCheckExpression();
    };
    h.FreeCheckEvaluators = [previous = s.FreeCheckEvaluators] {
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
    InstallEconomyUnitHooks();
    EconomyServices().UnitFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    // ... and the markets of the markets container, whose names and tariff elements
    // are constants; the container evaluates the net-production-cost items.
    InstallEconomyMarketHooks();
    WireEconomyAnswers();
}

void FinalizeEconomyUnits()
{
    TSavedHooks& s = Saved();
    if (!s.Saved) return;
    TKVMainHooks& h = KVMainHooks();
    h.PaymentKind = s.PaymentKind;
    h.SetupStatusEvaluators = s.SetupStatusEvaluators;
    h.FreeStatusEvaluators = s.FreeStatusEvaluators;
    h.SetupCheckEvaluators = s.SetupCheckEvaluators;
    h.FreeCheckEvaluators = s.FreeCheckEvaluators;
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
    ClearEconomyUnitHooks();
    EconomyServices().UnitFunctionsToEconomy = {};
    ClearEconomyMarketHooks();
    UnwireEconomyAnswers();
}

}  // namespace kx
