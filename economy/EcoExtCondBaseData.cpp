/*
 * Keeps an alternative's economy settings and judges whether they are usable. Most setters ignore
 * an equal value and otherwise mark the object changed, so that rewriting the same settings has no
 * effect. GetStatus runs from the base check through the inflation index to the ratio formulas and
 * stops at the first error. The formula test works on the current economy base, which may be a
 * different object from the one asked.
 */
#include "economy/EcoExtCondBaseData.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/PaymentCheck.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx {

std::function<void(TecoExtCondBaseData&)> TecoExtCondBaseData::OnPreSetData;
std::function<void(TecoExtCondBaseData&)> TecoExtCondBaseData::OnPostSetData;

KX_DEFINE_PERSISTENT_CLASS(TecoExtCondBaseData, TKVBaseData)

void TecoExtCondBaseData::DeclareProperties(TPropertyDecl<TecoExtCondBaseData>& p)
{
    using C = TecoExtCondBaseData;
    p.Prop("Currency", &C::FCurrency, &C::SetCurrency);
    p.Prop("IndexID", &C::FIndexID, &C::SetIndexID);
    p.Prop("CalcRate", &C::FCalcRate, &C::SetCalcRate);
    p.Prop("Ratios", &C::FRatios);
    p.Prop("ShowInvestchecked", &C::FShowInvestchecked, &C::SetShowInvestchecked).Stored(false);
    p.Prop("ShowIRRChecked", &C::FShowIRRChecked, &C::SetShowIRRChecked).Stored(false);
    p.Prop("IRRMonthlyBased", &C::FIRRMonthlyBased, &C::SetIRRMonthlyBased).Stored(false);
    p.Prop("Ratiochecked", &C::FRatiochecked, &C::SetRatiochecked);
    p.Prop("ShowOperationIncomeProductionGraphic", &C::FShowOperationIncomeProductionGraphic,
           &C::SetShowOperationIncomeProductionGraphic);
    p.Prop("TotalPaymentData", &C::FTotalPaymentData);
}

TecoExtCondBaseData::TecoExtCondBaseData() = default;
TecoExtCondBaseData::~TecoExtCondBaseData() = default;

void TecoExtCondBaseData::SetCurrency(const QString& Value)
{
    if (Value == FCurrency) return;
    FCurrency = Value;
    SetChanged(true);
}

void TecoExtCondBaseData::SetIndexID(uint32_t Value)
{
    if (Value == FIndexID) return;
    FIndexID = Value;
    // Unlike the other setters here, this one reports through SetCalcChanged instead of
    // SetChanged.
    SetCalcChanged(true);
}

void TecoExtCondBaseData::SetCalcRate(double Value)
{
    // NaN never equals itself, so without the second test storing NaN over NaN would count as a
    // change each time.
    if (Value == FCalcRate || (std::isnan(Value) && std::isnan(FCalcRate))) return;
    FCalcRate = Value;
    SetChanged(true);
}

void TecoExtCondBaseData::SetShowInvestchecked(bool Value)
{
    if (Value == FShowInvestchecked) return;
    FShowInvestchecked = Value;
    SetChanged(true);
}

void TecoExtCondBaseData::SetShowIRRChecked(bool Value)
{
    if (Value == FShowIRRChecked) return;
    FShowIRRChecked = Value;
    SetChanged(true);
}

void TecoExtCondBaseData::SetIRRMonthlyBased(bool Value)
{
    if (Value == FIRRMonthlyBased) return;
    FIRRMonthlyBased = Value;
    // The flag alone: the modification time stays.
    const TDateTime stamp = ModifiedTime();
    // The qualified call skips any override of SetChanged in a derived class.
    TKVBaseData::SetChanged(true);
    // Has to follow SetChanged, otherwise a time set by that call would remain.
    SetModifiedTime(stamp);
}

void TecoExtCondBaseData::SetRatiochecked(bool Value)
{
    if (Value == FRatiochecked) return;
    FRatiochecked = Value;
    SetChanged(true);
}

void TecoExtCondBaseData::AssignTo(TPersistent& Dest) const
{
    // Fields are written directly, bypassing the setters and their change marks. A new field must
    // be added here too, or copies will lack it.
    if (auto* d = dynamic_cast<TecoExtCondBaseData*>(&Dest)) {
        d->FRatios.Assign(FRatios);
        d->FTotalPaymentData.Assign(FTotalPaymentData);
        d->FCurrency = FCurrency;
        d->FIndexID = FIndexID;
        d->FCalcRate = FCalcRate;
        d->FShowInvestchecked = FShowInvestchecked;
        d->FShowIRRChecked = FShowIRRChecked;
        d->FIRRMonthlyBased = FIRRMonthlyBased;
        d->FRatiochecked = FRatiochecked;
        d->FShowOperationIncomeProductionGraphic = FShowOperationIncomeProductionGraphic;
    }
    // Runs for a Dest of another class as well, which then receives just what the base copies.
    TKVBaseData::AssignTo(Dest);
}

void TecoExtCondBaseData::PreSetData()
{
    if (OnPreSetData) OnPreSetData(*this);
}

void TecoExtCondBaseData::PostSetData()
{
    if (OnPostSetData) OnPostSetData(*this);
}

double TecoExtCondBaseData::CalcRatio(int32_t Year, TKXArtExpression& Expr) const
{
    // Year is a zero-based index, not a calendar year: KeyFigure reads row Yndx + 1, so 0 reads
    // row 1, the one after the opening row. Expr keeps this index after the call.
    Expr.SetYndx(Year);
    return Expr.ComputeN(Expr.EvalTime());
}

// Searches this object's own ratios, whereas FormularsOk turns to the current economy base.
bool TecoExtCondBaseData::NamesInFormula(const QString& DataName) const
{
    for (int32_t i = 0; i < FRatios.Count(); ++i)
        if (NameInFormulaList(FRatios[i].Formula(), DataName)) return true;
    return false;
}

bool TecoExtCondBaseData::FormularsOk(bool Silent)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Without an economy calculation or a base in it, the object tests its own ratios. Error lines
    // go to whichever object is chosen here.
    TecoExtCondBaseData* base = eco && eco->GetEconomyBase() ? eco->GetEconomyBase() : this;
    // Stays true when there are no ratios, and also when an exception ends the loop before a
    // formula has been refused.
    bool ok = true;
    try {
        // Declared inside the try block, so the scope is closed before the function returns, even
        // after an exception.
        TPaymentCheckExpressionScope check;
        const QString separator(FormatSettings().DecimalSeparator);
        for (int32_t i = 0; i < base->FRatios.Count(); ++i) {
            const TRatioType& ratio = base->FRatios[i];
            // A header row has no formula to judge, so "1" stands in and passes. In other rows a
            // tab marks the decimal separator: "0", tab, "5" is tested as "0,5" where the
            // separator is a comma.
            const QString text = ratio.ShownAs() == TShowtype::Header
                                     ? QStringLiteral("1")
                                     : QString(ratio.Formula()).replace(QLatin1Char('\t'), separator);
            TKXArtExpression& expr = check.Expression();
            expr.SetSilent(Silent);
            if (!expr.Test(text)) {
                base->ErrorlistAdd(QStringLiteral("Economy keyfigure - ") + ratio.Name(),
                                   RefusedFormulaText(QStringLiteral("Error in function"), text, expr));
                ok = false;
                break;
            }
        }
    } catch (...) {
        // The check ends quietly with what it found so far.
    }
    return ok;
}

namespace {
// Whether the external conditions hold an index of that id.
bool IndexKnown(uint32_t Id)
{
    // With both hooks set, the services' answer is final, and null entries are passed over. The
    // document is searched only when a hook is absent.
    const TExtCondServices& svc = ExtCondServices();
    if (svc.IndexCount && svc.GetIndexData) {
        const int32_t n = svc.IndexCount();
        for (int32_t i = 0; i < n; ++i)
            if (const TIndexData* d = svc.GetIndexData(i); d && d->UniqueID() == Id) return true;
        return false;
    }
    TKVMain* main = CurrentKVMain();
    if (!main) return false;
    // An object with this id but of another class counts as unknown.
    return dynamic_cast<TIndexData*>(main->GetDataByID(main->GetDataLevel0(200), Id)) != nullptr;
}
}  // namespace

TStatus TecoExtCondBaseData::GetStatus()
{
    if (TKVBaseData::GetStatus() == stError) return stError;
    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool money = pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // An id of 0 is not looked up and raises no error. An id of 7 that no index carries adds the
    // line below, but only with the investment or budget module selected and payments that use
    // inflation.
    if (money && eco && eco->AnyPaymentsUsingInflation() && eco->GetInflationId() != 0 &&
        !IndexKnown(eco->GetInflationId())) {
        ErrorlistAdd(GetDataName(),
                     QStringLiteral("Inflation Index Error. Original selected inflation index might have been deleted"));
        return stError;
    }
    // The switch and the count come from this object, while the formulas tested are those of the
    // current economy base. With the switch off, a faulty formula does not affect the status.
    if (FRatiochecked && FRatios.Count() > 0 && !FormularsOk(true)) return stError;
    return stOk;
}

}  // namespace kx
