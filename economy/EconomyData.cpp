#include "economy/EconomyData.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEconomyData, TKVBaseData)

void TEconomyData::DeclareProperties(TPropertyDecl<TEconomyData>& p)
{
    using C = TEconomyData;
    p.Prop("PaymentType", &C::FPaymentType, &C::SetPaymentType);
    p.Prop("IncludeInOperStrategy", &C::FIncludeInOperStrategy);
    p.Prop("PoolFlag", &C::FPoolFlag);
    p.Prop("Amount", &C::FAmount, &C::SetAmount);
    p.Prop("Units", &C::FUnits);
    p.Prop("UserdefinedUnit", &C::FUserdefinedUnit);
    p.Prop("PricePerUnitFlag", &C::FPricePerUnitFlag);
    p.Prop("PaymentSelectFormular", &C::FPaymentSelectFormular, &C::SetPaymentSelectFormular);
    p.Prop("PaymentSelectFormularError", &C::FPaymentSelectFormularError);
    p.Prop("PriceAsTS", &C::FPriceAsTS, &C::SetPriceAsTS);
    p.Prop("PriceAsTSString", &C::FPriceAsTSString, &C::SetPriceAsTSString);
    p.Prop("DefEmisUnitInput", &C::FDefEmisUnitInput, &C::SetDefEmisUnitInput);
    p.Prop("DefEmisUnitOutput", &C::FDefEmisUnitOutput, &C::SetDefEmisUnitOutput);
    p.Prop("UserdefinedEmissionUnit", &C::FUserdefinedEmissionUnit, &C::SetUserdefinedEmissionUnit);
    p.Prop("PaymentConcernType", &C::FPaymentConcernType);
    p.Prop("ConversionDetailType", &C::FConversionDetailType);
    p.Prop("PaymentConcern", &C::FPaymentConcern).Stored(false);
    p.Prop("ProductionDetails", &C::FProductionDetails).Stored(false);
    p.Prop("ElecMarketDetails", &C::FElecMarketDetails);
    p.Prop("AmountTypeDetails", &C::FAmountTypeDetails);
    p.Prop("IndexDevelopment", &C::FIndexDevelopment, &C::SetIndexDevelopment);
    p.Prop("IndexID", &C::FIndexID, &C::SetIndexID);
    p.Prop("IndexUpdateFrequency", &C::FIndexUpdateFrequency, &C::SetIndexUpdateFrequency);
    p.Prop("Restrictions", &C::FRestrictions, &C::SetRestrictions);
    p.Prop("MissingPayment", &C::FMissingPayment, &C::SetMissingPayment);
    p.Prop("PaymentDelayed", &C::FPaymentDelayed);
    p.Prop("StartDate", &C::FStartDate, &C::SetStartDate);
    p.Prop("EndDate", &C::FEndDate, &C::SetEndDate);
    p.Prop("MCash", &C::FMCash);
    p.Prop("MCashVol", &C::FMCashVol);
    p.Prop("MIncome", &C::FMIncome);
    p.Prop("MIncomeVol", &C::FMIncomeVol);
    p.Prop("MAccount", &C::FMAccount);
    p.Prop("MEnviron", &C::FMEnviron);
    p.Prop("MEnvironVol", &C::FMEnvironVol);
    p.Prop("ElectricityDemand", &C::FElectricityDemand).Stored(false);
    p.Prop("Fuels", &C::FFuels).Stored(false);
    p.Prop("HeatDemand", &C::FHeatDemand).Stored(false);
    p.Prop("ProductionUnit", &C::FProductionUnit).Stored(false);
    p.Prop("ProductionPeriod", &C::FProductionPeriod).Stored(false);
    p.Prop("PaymentSign", &C::FPaymentSign).Stored(false);
    p.Prop("HeatDemandID", &C::FHeatDemandID).Stored(false);
    p.Prop("ProductionUnitID", &C::FProductionUnitID).Stored(false);
    p.Prop("Header", &C::FHeader).Stored(false);
    p.Prop("Persentage", &C::FPersentage).Stored(false);
    p.Prop("Ratiochecked", &C::FRatiochecked).Stored(false);
    p.Prop("ShowInvestchecked", &C::FShowInvestchecked).Stored(false);
    p.Prop("ShowIRRChecked", &C::FShowIRRChecked).Stored(false);
    p.Prop("IRRMonthlyBased", &C::FIRRMonthlyBased).Stored(false);
    p.Prop("PaymentSelectFormularFlag", &C::FPaymentSelectFormularFlag).Stored(false);
    p.Prop("Ratios", &C::FRatios).Stored(false);
    p.Prop("Formular", &C::FFormular).Stored(false);
    p.Prop("UsedInProductionGraphicGraphList", &C::FUsedInProductionGraphicGraphList);
    p.Prop("VisibleInProductionGraphic", &C::FVisibleInProductionGraphic);
}

TEconomyData::TEconomyData() { FUsedInProductionGraphicGraphList.SetItem(0, kGraphListNotSet); }

TEconomyData::~TEconomyData() = default;

void TEconomyData::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    switch (DType) {
    case 0: SetPaymentType(ptPayment); break;
    case 1: SetPaymentType(ptPaymentGroup); break;
    case 2: SetPaymentType(ptEnvironment); break;
    case 3: SetPaymentType(ptEnvironmentGroup); break;
    default: break;
    }
}

bool TEconomyData::GetChanged() const { return TKVBaseData::GetChanged() || FRatios.AnyChanged(); }

void TEconomyData::SetChanged(bool Value)
{
    TKVBaseData::SetChanged(Value);
    FRatios.SetAllChanged(Value);
}

void TEconomyData::MarkCalcAndChanged()
{
    SetCalcChanged(true);
    SetChanged(true);
}

void TEconomyData::SetPaymentType(TPaymentType Value)
{
    if (Value == FPaymentType) return;
    FPaymentType = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetAmount(float Value)
{
    if (Value == FAmount) return;
    FAmount = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetPaymentSelectFormular(const QString& Value)
{
    if (Value == FPaymentSelectFormular) return;
    const bool differs = Value.compare(FPaymentSelectFormular, Qt::CaseInsensitive) != 0;
    FPaymentSelectFormular = Value;
    if (!differs) return;
    SetChanged(true);
    const TKVMain* main = CurrentKVMain();
    if (!main || !main->DataNameChangeInProgress) SetCalcChanged(true);
}

void TEconomyData::SetPriceAsTS(bool Value)
{
    if (Value == FPriceAsTS) return;
    FPriceAsTS = Value;
    SetCalcChanged(true);
}

void TEconomyData::SetPriceAsTSString(const QString& Value)
{
    if (Value == FPriceAsTSString) return;
    FPriceAsTSString = Value;
    SetCalcChanged(true);
}

void TEconomyData::SetDefEmisUnitInput(TEmissionUnit Value)
{
    if (Value == FDefEmisUnitInput) return;
    FDefEmisUnitInput = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetDefEmisUnitOutput(TEmissionUnit Value)
{
    if (Value == FDefEmisUnitOutput) return;
    FDefEmisUnitOutput = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetUserdefinedEmissionUnit(const QString& Value)
{
    if (Value == FUserdefinedEmissionUnit) return;
    FUserdefinedEmissionUnit = Value;
    SetChanged(true);
}

void TEconomyData::SetIndexDevelopment(TIndexDevelopment Value)
{
    if (Value == FIndexDevelopment) return;
    FIndexDevelopment = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetIndexID(uint32_t Value)
{
    if (Value == FIndexID) return;
    FIndexID = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetIndexUpdateFrequency(TIndexUpdateFrequency Value)
{
    if (Value == FIndexUpdateFrequency) return;
    FIndexUpdateFrequency = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetRestrictions(int32_t Value)
{
    if (Value == FRestrictions) return;
    FRestrictions = Value;
    SetChanged(true);
}

void TEconomyData::SetMissingPayment(double Value)
{
    if (Value == FMissingPayment || (std::isnan(Value) && std::isnan(FMissingPayment))) return;
    FMissingPayment = Value;
    MarkCalcAndChanged();
}

void TEconomyData::SetStartDate(TDateTime Value)
{
    if (Value == FStartDate) return;
    FStartDate = Value;
    SetChanged(true);
}

void TEconomyData::SetEndDate(TDateTime Value)
{
    if (Value == FEndDate) return;
    FEndDate = Value;
    MarkCalcAndChanged();
}

void TEconomyData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TEconomyData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // Every stored value but the two display switches, which stay the destination's.
    const bool visible = d->FVisibleInProductionGraphic;
    const bool irrMonthly = d->FIRRMonthlyBased;
    TKVBaseData::AssignTo(Dest);
    d->FVisibleInProductionGraphic = visible;
    d->FIRRMonthlyBased = irrMonthly;
    d->PeriodName = PeriodName;
}

// --- tree and results -------------------------------------------------------------------------

void TEconomyData::PaymentsChildrenAddInit()
{
    MyChildren.clear();
    if (FPaymentType != ptPaymentGroup && FPaymentType != ptEnvironmentGroup) return;
    TKVMain* main = CurrentKVMain();
    if (!main) return;
    const int32_t n = main->GetDataCount(this);
    for (int32_t i = 0; i < n; ++i)
        if (auto* c = dynamic_cast<TEconomyData*>(main->GetData(this, i))) MyChildren.push_back(c);
}

void TEconomyData::MonthlyPaymentInit(int32_t NMonth)
{
    const int32_t n = NMonth < 1 ? 1 : NMonth;  // the arrays hold at least one element
    auto size = [this, n] {
        for (TDoubleAr* a : {&FMCash, &FMCashVol, &FMIncome, &FMIncomeVol, &FMAccount, &FMEnviron, &FMEnvironVol}) {
            a->SetCount(n);
            a->Clear();
        }
    };
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        PaymentsChildrenAddInit();
        for (TEconomyData* c : MyChildren) c->MonthlyPaymentInit(NMonth);
        if (!MyChildren.empty()) size();
        return;
    }
    size();
}

void TEconomyData::MonthlyPaymentNew(int32_t MNdx, TCalcPaymentType ACalcCostType, double& Sum) const
{
    switch (FPaymentType) {
    case ptPaymentGroup:
    case ptEnvironmentGroup:
        for (const TEconomyData* c : MyChildren) c->MonthlyPaymentNew(MNdx, ACalcCostType, Sum);
        return;
    case ptPayment:
    case ptEnvironment: {
        if (MNdx < 0 || MNdx > EcoMonthsInCalculation()) return;
        const TDoubleAr& a = ACalcCostType == cptCash ? FMCash : ACalcCostType == cptIncome ? FMIncome : FMAccount;
        Sum += a.GetItem(MNdx);
        return;
    }
    case ptEconomyBase: return;
    }
}

void TEconomyData::MonthlyPaymentNPC(std::vector<TKXArtExpression*>& APayPriceArtEX,
                                     std::vector<TKXArtExpression*>& APayAmountArtEX, int32_t MNdx,
                                     TCalcPaymentType ACalcCostType, int32_t& ArNo, int32_t& PaymentArNo,
                                     std::vector<double>& A, bool RevenueFlag, TDateTime Adt)
{
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup) {
        for (TEconomyData* c : MyChildren)
            c->MonthlyPaymentNPC(APayPriceArtEX, APayAmountArtEX, MNdx, ACalcCostType, ArNo, PaymentArNo, A,
                                 RevenueFlag, Adt);
        return;
    }
    if (FPaymentType != ptPayment && FPaymentType != ptEnvironment) return;
    const size_t i = size_t(PaymentNdx);
    if (PaymentNdx < 0 || i >= APayPriceArtEX.size() || i >= APayAmountArtEX.size() || i >= A.size() ||
        !APayPriceArtEX[i] || !APayAmountArtEX[i])
        throw ERangeError();
    double value = 0;
    if (MNdx != -1) {
        TKXArtExpression& price = *APayPriceArtEX[i];
        TKXArtExpression& amount = *APayAmountArtEX[i];
        price.SetMndx(MNdx);
        price.SetEvalTime(Adt);
        amount.SetEvalTime(Adt);
        double units = 0;
        CalcAmount(price, amount, value, units, true);
    }
    ++PaymentArNo;
    A[i] = RevenueFlag ? -value : value;
}

namespace {
bool ModuleSelected(bool (TProjectIDCalc::*Module)())
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc && calc->GetData() && (calc->*Module)();
}

// (I(id, S + m months) - I(id, S)) / I(id, S) + 1; 1 without an index or a value at S.
double IndexFactor(uint32_t Id, int32_t Months)
{
    const auto& value = ExtCondServices().IndexValue;
    if (Id == 0 || !value) return 1;
    const TDateTime start = EcoCalcStartTime();
    const double base = value(Id, start);
    if (base == 0 || !std::isfinite(base)) return 1;
    return (value(Id, IncMonth(start, Months)) - base) / base + 1;
}
}  // namespace

bool TEconomyData::CalcAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX, double& Total,
                              double& NumofUnits, bool /*AddPayment*/)
{
    Total = 0;
    NumofUnits = 0;
    if (FPaymentType == ptPaymentGroup || FPaymentType == ptEnvironmentGroup || APayAmountArtEX.NoEvaluation())
        return false;
    const TDateTime T = APayAmountArtEX.EvalTime();
    if (FRestrictions == 1 &&
        (ModuleSelected(&TProjectIDCalc::BudgetModuleSelected) || ModuleSelected(&TProjectIDCalc::InvestModuleSelected)) &&
        (FStartDate != 0 || FEndDate != 0)) {
        if (FStartDate > 0 && FStartDate >= T) return false;
        if (FEndDate > 0 && T >= FEndDate) return false;
    }
    const int32_t mndx = APayArtPriceEX.Mndx();
    APayAmountArtEX.SetMndx(mndx);
    APayAmountArtEX.SetYndx(mndx / 12);
    APayArtPriceEX.SetYndx(mndx / 12);

    double f = 1;
    if (!ModuleSelected(&TProjectIDCalc::OperationModuleSelected) && !ModuleSelected(&TProjectIDCalc::DesignModuleSelected)) {
        switch (FIndexDevelopment) {
        case idIncreaseWithInflation: {
            TEconomyDataCalc* eco = GetEconomyDataCalc();
            f = IndexFactor(eco ? eco->GetInflationId() : 0, (mndx / 12) * 12);
            break;
        }
        case idConstant: f = 1; break;
        case idIndex: f = IndexFactor(FIndexID, FIndexUpdateFrequency == iufMonthly ? mndx : (mndx / 12) * 12); break;
        }
    }
    Indexval = f;

    double u = 0;
    const TEcoCalcType type = APayAmountArtEX.ecoCalcType();
    auto computeAs = [&](TEcoCalcType temporary) {
        APayAmountArtEX.SetecoCalcType(temporary);
        double v = 0;
        try {
            v = APayAmountArtEX.ComputeN(T);
        } catch (...) {
            APayAmountArtEX.SetecoCalcType(type);
            throw;
        }
        APayAmountArtEX.SetecoCalcType(type);
        return v;
    };
    if (type == ectEconomy) {
        u = APayAmountArtEX.ComputeN(T);
    } else if (FIncludeInOperStrategy) {
        APayAmountArtEX.SetSilent(false);
        if (type == ectStartCost || type == ectStopCost) {
            const QString f2 = FPaymentSelectFormular.toLower();
            if (f2.contains(QLatin1String("turnons(")) || f2.contains(QLatin1String("turnoffs(")))
                u = APayAmountArtEX.ComputeN(T) - computeAs(ectNoneMonthly);
        } else {
            u = APayAmountArtEX.ComputeN(T);
            u -= APayAmountArtEX.NeedDoubleCalculation() ? computeAs(ectNone) : APayAmountArtEX.ConstantPartValue();
        }
    }
    if (!std::isfinite(u)) u = 0;
    Total = u * double(FAmount) * f;
    if (FPriceAsTS) Total *= APayArtPriceEX.ComputeN(T);
    NumofUnits = u;
    return false;
}

// --- queries -------------------------------------------------------------------------------------

bool TEconomyData::IncreasedWithInflation() const
{
    switch (FPaymentType) {
    case ptPayment: return FIndexDevelopment == idIncreaseWithInflation;
    case ptPaymentGroup:
    case ptEnvironmentGroup:
        for (const TEconomyData* c : MyChildren)
            if (c->IncreasedWithInflation()) return true;
        return false;
    default: return false;
    }
}

double TEconomyData::EmisFactor() const
{
    if (!FUserdefinedEmissionUnit.isEmpty()) return 1;
    // Single precision, as the stored factors were always computed.
    return double(std::pow(10.0f, float(3 * (int32_t(FDefEmisUnitInput) - int32_t(FDefEmisUnitOutput)))));
}

QString TEconomyData::EmisUnitStr() const
{
    if (!FUserdefinedEmissionUnit.isEmpty()) return FUserdefinedEmissionUnit;
    switch (FDefEmisUnitOutput) {
    case mGram: return QStringLiteral("gram");
    case mKg: return QStringLiteral("kg");
    case mTon: return QStringLiteral("tonne");
    case m1000Ton: return QStringLiteral("1000 tonnes");
    case mMioTon: return QStringLiteral("mil. tonnes");
    case mDum: break;
    }
    return QString();
}

}  // namespace kx
