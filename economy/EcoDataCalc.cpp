#include "economy/EcoDataCalc.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EnvironmentMethods.h"

namespace kx {

TEconomyDataCalc* GetEconomyDataCalc() { return GetRootDataAs<TEconomyDataCalc>(ridEconomyDataCalc); }

TEconomyDataCalc::TEconomyDataCalc() : TRootBaseData(ridEconomyDataCalc) {}

TEconomyDataCalc::~TEconomyDataCalc() = default;

void TEconomyDataCalc::Clear()
{
    for (auto& s : FFinanceValues) s.clear();
    for (auto& s : FInvestValues) s.clear();
    FFinancingData.clear();
    FInvestmentData.clear();
    FTaxData.clear();
}

void TEconomyDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    if (CalcBegin != 0 && CalcBegin == CalcEnd) return;
    TKVMain* main = CurrentKVMain();
    FEnvironmentroot = main ? main->GetDataLevel0(750) : nullptr;
    FEnvironmentMethodRoot = nullptr;
    if (main && FEnvironmentroot) {
        const int32_t n = main->GetDataCount(FEnvironmentroot);
        for (int32_t i = 0; i < n; ++i) {
            TKVBaseData* c = main->GetData(FEnvironmentroot, i);
            if (dynamic_cast<TEnvirMethodsBaseData*>(c)) {
                FEnvironmentMethodRoot = c;
                continue;
            }
            // The environment groups hand their emission units down to their items.
            auto* group = dynamic_cast<TEconomyData*>(c);
            if (!group) continue;
            const int32_t m = main->GetDataCount(c);
            for (int32_t j = 0; j < m; ++j)
                if (auto* item = dynamic_cast<TEconomyData*>(main->GetData(c, j))) {
                    item->SetUserdefinedEmissionUnit(group->UserdefinedEmissionUnit());
                    item->SetDefEmisUnitInput(group->DefEmisUnitInput());
                    item->SetDefEmisUnitOutput(group->DefEmisUnitOutput());
                }
        }
    }
    FEconomyRoot = main ? main->GetDataLevel0(800) : nullptr;
    if (!main || !FEconomyRoot) return;
    if (dynamic_cast<TecoExtCondBaseData*>(main->GetData(FEconomyRoot, 0))) return;
    FRevenuesRoot = main->GetData(FEconomyRoot, 0);
    FOperationRoot = main->GetData(FEconomyRoot, 1);
    FInvestmentRoot = main->GetData(FEconomyRoot, 2);
    FFinanceRoot = main->GetData(FEconomyRoot, 3);
    FTaxRoot = main->GetData(FEconomyRoot, 4);
    Clear();

    auto children = [main](TKVBaseData* group) {
        std::vector<TKVBaseData*> r;
        if (!group) return r;
        const int32_t n = main->GetDataCount(group);
        for (int32_t i = 0; i < n; ++i)
            if (TKVBaseData* c = main->GetData(group, i)) r.push_back(c);
        return r;
    };
    for (TKVBaseData* f : children(FFinanceRoot)) {
        TEcoFinancingEntry e;
        e.Item = f;
        e.UID = f->UniqueID();
        TFinancingFacts facts;
        const auto& read = EconomyServices().FinancingFacts;
        if (read && read(f, facts)) {
            e.LoanType = facts.LoanType >= 0 && facts.LoanType <= int32_t(ltExtraordinaryIncome) ? TLoanType(facts.LoanType)
                                                                                                  : ltNominalLoan;
            e.IndexingBooked = facts.IndexingBooked;
        }
        FFinancingData.push_back(e);
        for (auto& s : FFinanceValues) s.push_back(std::make_unique<TTimeValue>());
    }
    for (TKVBaseData* i : children(FInvestmentRoot))
        if (auto* inv = dynamic_cast<TInvestmentData*>(i)) {
            FInvestmentData.push_back(inv);
            for (auto& s : FInvestValues) s.push_back(std::make_unique<TTimeValue>());
        }
    for (TKVBaseData* t : children(FTaxRoot))
        if (auto* tax = dynamic_cast<TTaxationData*>(t)) FTaxData.push_back(tax);
}

int32_t TEconomyDataCalc::GetOperReveCount(const TKVBaseData* PGroup) const
{
    TKVMain* main = CurrentKVMain();
    return main && PGroup ? main->GetDataCount(PGroup) : 0;
}

TEconomyData* TEconomyDataCalc::GetOperReve(const TKVBaseData* PGroup, int32_t Ndx) const
{
    TKVMain* main = CurrentKVMain();
    return main && PGroup ? dynamic_cast<TEconomyData*>(main->GetData(PGroup, Ndx)) : nullptr;
}

// --- settings ------------------------------------------------------------------------------------

TecoExtCondBaseData* TEconomyDataCalc::GetEconomyBase() const { return dynamic_cast<TecoExtCondBaseData*>(FEconomyRoot); }

QString TEconomyDataCalc::GetCurrency() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->Currency() : QString();
}

double TEconomyDataCalc::CalcRate() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->CalcRate() : 0;
}

uint32_t TEconomyDataCalc::GetInflationId() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->IndexID() : 0;
}

TEcoFinanceBaseData* TEconomyDataCalc::FinanceBase() const
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (!pid || !pid->GetData() || !(pid->InvestModuleSelected() || pid->BudgetModuleSelected())) return nullptr;
    TKVMain* main = CurrentKVMain();
    if (!main || !FEconomyRoot) return nullptr;
    const int32_t n = main->GetDataCount(FEconomyRoot);
    for (int32_t i = 0; i < n; ++i)
        if (auto* f = dynamic_cast<TEcoFinanceBaseData*>(main->GetData(FEconomyRoot, i))) return f;
    return nullptr;
}

double TEconomyDataCalc::CashAccountNegative() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->CashAccountNegative() : 0;
}

double TEconomyDataCalc::CashAccountpositive() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->CashAccountPositive() : 0;
}

double TEconomyDataCalc::OpeningCashAccount() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->OpeningCashAccount() : 0;
}

bool TEconomyDataCalc::AnyPaymentsUsingInflation() const
{
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot}) {
        const int32_t n = GetOperReveCount(root);
        for (int32_t i = 0; i < n; ++i)
            if (const TEconomyData* p = GetOperReve(root, i); p && p->IncreasedWithInflation()) return true;
    }
    return false;
}

void TEconomyDataCalc::getmissingPayment(const TEconomyData* DE, double& MisPayment, bool startFlag) const
{
    if (startFlag) MisPayment = 0;
    if (!DE) return;
    if (DE->PaymentType() == ptPayment) {
        MisPayment += DE->MissingPayment();
    } else if (DE->PaymentType() == ptPaymentGroup) {
        const int32_t n = GetOperReveCount(DE);
        for (int32_t i = 0; i < n; ++i) getmissingPayment(GetOperReve(DE, i), MisPayment, false);
    }
}

void TEconomyDataCalc::PaymentsChildrenAddInit()
{
    for (TKVBaseData* root : {FOperationRoot, FRevenuesRoot}) {
        const int32_t n = GetOperReveCount(root);
        for (int32_t i = 0; i < n; ++i)
            if (TEconomyData* p = GetOperReve(root, i)) p->PaymentsChildrenAddInit();
    }
    TKVMain* main = CurrentKVMain();
    if (!main || !FEnvironmentroot) return;
    const int32_t n = main->GetDataCount(FEnvironmentroot);
    for (int32_t i = 0; i < n; ++i)
        if (auto* p = dynamic_cast<TEconomyData*>(main->GetData(FEnvironmentroot, i))) p->PaymentsChildrenAddInit();
}

void TEconomyDataCalc::InitializeResultArrays(int32_t NMonth)
{
    TKVMain* main = CurrentKVMain();
    if (!main || !FEnvironmentMethodRoot) return;
    const int32_t n = main->GetDataCount(FEnvironmentMethodRoot);
    for (int32_t i = 0; i < n; ++i)
        if (auto* m = dynamic_cast<TEnvirMethodsData*>(main->GetData(FEnvironmentMethodRoot, i)))
            m->MonthlyPaymentInit(NMonth);
}

// --- items ----------------------------------------------------------------------------------------

uint32_t TEconomyDataCalc::InvestmentNdxToUid(int32_t Ndx) const
{
    const TInvestmentData* i = GetInvest(Ndx);
    return i ? i->UniqueID() : 0;
}

int32_t TEconomyDataCalc::InvestmentUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FInvestmentData.size(); ++k)
        if (FInvestmentData[k]->UniqueID() == UID) return int32_t(k);
    return -1;
}

TInvestmentData* TEconomyDataCalc::GetInvest(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FInvestmentData.size() ? FInvestmentData[size_t(Ndx)] : nullptr;
}

uint32_t TEconomyDataCalc::FinancingNdxToUid(int32_t Ndx) const
{
    const TEcoFinancingEntry* f = GetFinance(Ndx);
    return f ? f->UID : 0;
}

int32_t TEconomyDataCalc::FinancingUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FFinancingData.size(); ++k)
        if (FFinancingData[k].UID == UID) return int32_t(k);
    return -1;
}

const TEcoFinancingEntry* TEconomyDataCalc::GetFinance(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FFinancingData.size() ? &FFinancingData[size_t(Ndx)] : nullptr;
}

TKVBaseData* TEconomyDataCalc::GetFinancingDataUID(uint32_t UID) const
{
    TKVBaseData* r = nullptr;
    for (const TEcoFinancingEntry& e : FFinancingData)
        if (e.UID == UID) r = e.Item;  // a repeated id answers with the last item
    return r;
}

int32_t TEconomyDataCalc::TaxUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FTaxData.size(); ++k)
        if (FTaxData[k]->UniqueID() == UID) return int32_t(k);
    return -1;
}

TTaxationData* TEconomyDataCalc::GetTaxation(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FTaxData.size() ? FTaxData[size_t(Ndx)] : nullptr;
}

// --- series ----------------------------------------------------------------------------------------

double TEconomyDataCalc::SeriesValue(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx,
                                     TDateTime DT) const
{
    if (Ndx < 0 || size_t(Ndx) >= Series.size() || !Series[size_t(Ndx)]) return 0;
    return Series[size_t(Ndx)]->Value(DT);
}

TTimeValue* TEconomyDataCalc::InvestSeries(TInvestSeries S, int32_t k) const
{
    const auto& v = FInvestValues[S];
    return k >= 0 && size_t(k) < v.size() ? v[size_t(k)].get() : nullptr;
}

TTimeValue* TEconomyDataCalc::FinanceSeries(TFinanceSeries S, int32_t k) const
{
    const auto& v = FFinanceValues[S];
    return k >= 0 && size_t(k) < v.size() ? v[size_t(k)].get() : nullptr;
}

double TEconomyDataCalc::Investment(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isInvestment], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Depreciation(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isDepreciation], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::DepreciationIndexing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isDepreciationIndexing], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::LeftForDepreciation(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isLeftForDepreciation], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Disbursement(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDisbursement], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::DisburseFee(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDisburseFee], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Financing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsFinancing], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::RemainDebt(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsRemainDebt], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Interest(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsInterest], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsFinanceIndexing], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexSaldo(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsIndexSaldo], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexDepr(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsIndexDepr], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::DepreciationGrant(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDepreciationGrant], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::LeftForDepreciationGrant(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsLeftForDepreciationGrant], FinancingUIDToNdx(UID), DT);
}

// --- taxes and formulas -----------------------------------------------------------------------------

void TEconomyDataCalc::InitializeTaxTimeSeries()
{
    FTaxSeries.clear();
    for (size_t k = 0; k < FTaxData.size(); ++k) FTaxSeries.push_back(std::make_unique<TTimeValue>());
}

void TEconomyDataCalc::CreateVariableListPayment(TKXArtExpression& Expr) const
{
    if (const auto& f = EconomyServices().CreateVariableListPayment) f(Expr);
}

void TEconomyDataCalc::SetUPEnvironmentMethodfunctions(TKXArtExpression& Expr, TEnvirMethodsData* Method) const
{
    if (const auto& f = EconomyServices().SetUPEnvironmentMethodfunctions) f(Expr, Method);
}

}  // namespace kx
