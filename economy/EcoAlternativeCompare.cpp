/*
 * Compares alternatives with the first one in the list, the reference.
 * InitializeMyArraysWithReference builds monthly cash flows as own minus reference, and the three
 * Get functions turn these differences into present values, rates of return and present values by
 * month. The calculator is read for whichever alternative is current, so the code switches the
 * current one before reading and holds a guard around the switches.
 */
#include "economy/EcoAlternativeCompare.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"

#include <algorithm>

namespace kx {

namespace {
// Recalculates before copying, so the six arrays belong to the alternative that is current now.
// Without a calculator they are all empty.
TCashFlowArrays AltCompareArrays()
{
    TCashFlowArrays r;
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return r;
    eco->CalcKeyValueArrays();
    r.Revenues = eco->MRevenuesPayments();
    r.OperationExpenditures = eco->MOperExpPayments();
    r.Investments = eco->MInvestments();
    r.Taxes = eco->MTaxations();
    r.DebtService = eco->MFinDeptServices();
    r.Disbursements = eco->MFinDisbursements();
    return r;
}

size_t AltCompareLength(const TCashFlowArrays& A)
{
    return std::max({A.Revenues.size(), A.OperationExpenditures.size(), A.Investments.size(), A.Taxes.size(),
                     A.DebtService.size(), A.Disbursements.size()});
}

// Out = Sign * In added month by month into the first N months (missing months are 0).
void AltCompareAdd(TCashFlowArray& Out, const TCashFlowArray& In, double Sign, size_t N)
{
    // The first call creates N zeros; a second call with the same N keeps the sums, so the two
    // calls add up.
    Out.resize(N, 0.0);
    for (size_t m = 0; m < N && m < In.size(); ++m) Out[m] += Sign * In[m];
}

// Also pads: an array shorter than N is filled with zeros, so all six end with the same length.
void AltCompareTruncate(TCashFlowArrays& A, size_t N)
{
    for (TCashFlowArray* a : {&A.Revenues, &A.OperationExpenditures, &A.Investments, &A.Taxes, &A.DebtService,
                              &A.Disbursements})
        a->resize(N, 0.0);
}
}  // namespace

// A negative Months means the full length; any other value cuts or pads the result to that many
// months.
void InitializeMyArraysWithReference(TCashFlowArrays& A, int32_t Months)
{
    TKVMain* alternative = CurrentKVMain();
    TCashFlowArrays ref;
    {
        TCurrentKVMainGuard guard;
        // With an empty list nothing is switched, so both sides come from the same alternative.
        if (KVMainList().Count() > 0) SetCurrentKVMain(KVMainList().Items(0));
        ref = AltCompareArrays();
    }
    // The own arrays are read from the current alternative, so it must be the caller's again; with
    // the reference still current every difference would be 0.
    SetCurrentKVMain(alternative);
    const TCashFlowArrays own = AltCompareArrays();
    // With 240 reference months and 300 own months n is 300, and the reference counts as 0 from
    // month 241 on.
    const size_t n = Months >= 0 ? size_t(Months) : std::max(AltCompareLength(ref), AltCompareLength(own));
    A = TCashFlowArrays{};
    TCashFlowArray TCashFlowArrays::* const members[] = {
        &TCashFlowArrays::Revenues, &TCashFlowArrays::OperationExpenditures, &TCashFlowArrays::Investments,
        &TCashFlowArrays::Taxes,    &TCashFlowArrays::DebtService,           &TCashFlowArrays::Disbursements,
    };
    for (TCashFlowArray TCashFlowArrays::* m : members) {
        // Reference revenues of 100 and own revenues of 130 in a month leave -100 + 130 = 30.
        AltCompareAdd(A.*m, ref.*m, -1, n);
        AltCompareAdd(A.*m, own.*m, 1, n);
    }
}

std::vector<double> GetPresentValueAr(TPresentValueFlags Flags)
{
    std::vector<double> r;
    TCurrentKVMainGuard guard;
    // Starts at 1 because item 0 is the reference, so result i - 1 belongs to alternative i. With
    // fewer than two alternatives the result is empty.
    for (int32_t i = 1; i < KVMainList().Count(); ++i) {
        SetCurrentKVMain(KVMainList().Items(i));
        TCashFlowArrays a;
        InitializeMyArraysWithReference(a, -1);
        r.push_back(CalcPresentValue(a, Flags) * EcoReportState().ValueFactor);
    }
    return r;
}

std::vector<double> GetIRRValueAr(bool All)
{
    std::vector<double> r;
    TCurrentKVMainGuard guard;
    for (int32_t i = 1; i < KVMainList().Count(); ++i) {
        SetCurrentKVMain(KVMainList().Items(i));
        TCashFlowArrays a;
        InitializeMyArraysWithReference(a, -1);
        // A rate does not depend on the money unit, so ValueFactor is not applied here.
        r.push_back(CalcInternalRateOfReturn(a, All, true));
    }
    return r;
}

std::vector<std::vector<double>> GetPayBackValueAr(bool All)
{
    std::vector<std::vector<double>> r;
    // Without All, taxes, debt service and disbursements are left out of the present value.
    const TPresentValueFlags flags = All ? TPresentValueFlags{pvfAll} : TPresentValueFlags{pvfRev, pvfOperEx, pvfInvest};
    TCurrentKVMainGuard guard;
    for (int32_t j = 1; j < KVMainList().Count(); ++j) {
        SetCurrentKVMain(KVMainList().Items(j));
        TCashFlowArrays full;
        InitializeMyArraysWithReference(full, -1);
        const size_t n = AltCompareLength(full);
        std::vector<double> row(n, 0.0);
        // The months up to m are the first m + 1 entries of the whole difference.
        for (size_t m = 0; m < n; ++m) {
            // Works on a fresh copy, since truncating discards the later months that the next pass
            // needs. Entry 0 covers one month and entry n - 1 the whole difference.
            TCashFlowArrays part = full;
            AltCompareTruncate(part, m + 1);
            row[m] = CalcPresentValue(part, flags) * EcoReportState().ValueFactor;
        }
        r.push_back(std::move(row));
    }
    return r;
}

}  // namespace kx
