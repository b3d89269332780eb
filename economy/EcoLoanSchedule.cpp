// The loan schedule of a financing item: its disbursements less fees, the payment list
// of an annuity, serial or user-defined loan (grace period, fees, indexing to a price
// index), the monthly payment, debt, interest and indexing series, and for indexed and
// foreign loans the yearly balance and release of the capitalised indexing.
#include "economy/EconomyFinancingData.h"

#include "economy/EconomyServices.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
struct TLoanDisbursement {
    TDateTime Time = 0;
    double Amount = 0;  // gross, before fees
    double Net = 0;     // less the fees at disbursement
};

// The calendar month of a date as one number, so payments are booked in the month
// that contains them whatever their day.
int32_t LoanMonthKey(TDateTime T) { return YearOf(T) * 12 + MonthOf(T) - 1; }

// The working state of one schedule calculation.
class TLoanScheduleRun {
public:
    TLoanScheduleRun(const TFinancingData& Item, TPaymentList& P, const TIndexValueFn& Index)
        : FItem(Item), FP(P), FIndex(Index)
    {
    }

    std::vector<TLoanDisbursement> D;
    TDateTime GraceEnd = 0;
    int32_t N = 0;  // instalments still due

    // Fees at each disbursement: fixed amounts and shares of the gross amount.
    double FeesAtDisbursement(double Gross) const
    {
        double sum = 0;
        const TFeecoll& fees = FItem.Fee();
        for (int32_t k = 0; k < fees.Count(); ++k) {
            const TFeeItem& f = fees[k];
            if (f.TimeOfPayment() != 0) continue;
            if (f.PercentageOf() == 0)
                sum += f.Amount();
            else if (f.PercentageOf() == 3)
                sum += f.Amount() + f.Percentage() / 100 * Gross;
        }
        return sum;
    }

    // Fees at each repayment of row i: a share of the debt before payment, else of the
    // total payment as it stands.
    double RepaymentFees(int32_t i) const
    {
        double sum = 0;
        const TFeecoll& fees = FItem.Fee();
        const TPayments& p = FP[size_t(i)];
        for (int32_t k = 0; k < fees.Count(); ++k) {
            const TFeeItem& f = fees[k];
            if (f.TimeOfPayment() == 0) continue;
            sum += f.Amount() + f.Percentage() / 100 * (f.PercentageOf() == 1 ? p.RemDebtBeforePayment : p.TotalPayment);
        }
        return sum;
    }

    bool Indexed() const { return FItem.IndexID() != 0 && FItem.LoanType() != ltNominalLoan; }

    double Growth(TDateTime A, TDateTime B)
    {
        return EcoIndexGrowth(FIndex, FItem.IndexID(), A, B, [this](TDateTime At) { ZeroIndexAt(At); });
    }

    // The growth of the debt from row i-1 to row i.
    double IndexFactor(int32_t i)
    {
        if (!Indexed()) return 1;
        return Growth(IncMonth(FP[size_t(i)].Date, 1), IncMonth(FP[size_t(i) - 1].Date, 1));
    }

    // The growth of a disbursement made at T until row i.
    double DisbursementFactor(int32_t i, TDateTime T)
    {
        if (!Indexed()) return 1;
        return Growth(IncMonth(FP[size_t(i)].Date, 1), T);
    }

    // The gross disbursements after row i-1 up to row i (the first period takes all up
    // to row 1), indexed to row i when asked; From bounds them below as well.
    double DisbursementsInPeriod(int32_t i, bool AIndexed, TDateTime From = -1e300)
    {
        FP[0].Date = 0;
        const TDateTime lo = FP[size_t(i) - 1].Date;
        const TDateTime hi = FP[size_t(i)].Date;
        double sum = 0;
        for (const TLoanDisbursement& d : D)
            if (lo < d.Time && d.Time <= hi && d.Time >= From)
                sum += AIndexed ? d.Amount * DisbursementFactor(i, d.Time) : d.Amount;
        return sum;
    }

    // The disbursements made during the grace period, indexed to row i, taken once:
    // at the first row after the grace period.
    double GraceDisbursements(int32_t i)
    {
        if (FGraceTaken) return 0;
        FGraceTaken = true;
        if (!(GraceEnd > FP[1].Date)) return 0;
        FGraceCounted = true;
        double sum = 0;
        for (const TLoanDisbursement& d : D)
            if (d.Time < GraceEnd) sum += d.Amount * DisbursementFactor(i, d.Time);
        return sum;
    }

    // What the first row after the grace period adds to the running instalment: the
    // grace period's disbursements and those of its own period not counted among them.
    double NewDebtOfRow(int32_t i)
    {
        const bool first = !FGraceTaken;
        const double grace = GraceDisbursements(i);
        return grace + DisbursementsInPeriod(i, true, first && FGraceCounted ? GraceEnd : -1e300);
    }

    double AnnuityFactor(int32_t i) const
    {
        const int32_t last = int32_t(FP.size()) - 1;
        // Only a grace period past the last payment leaves nothing to pay off.
        if (GraceEnd > FP[size_t(last)].Date) return 0;
        if (N <= 0) return 0;
        const double q = FP[size_t(i)].Interestrate / 100;
        if (q == 0) return 1.0 / N;
        // q / (1 - (1 + q)^-N) for every rate above -100 % a period (the status check
        // refuses the others); log1p and expm1 keep tiny rates exact.
        return q / -std::expm1(-N * std::log1p(q));
    }

private:
    void ZeroIndexAt(TDateTime At)
    {
        if (FZeroReported) return;
        FZeroReported = true;
        EcoCalculationMessage(QCoreApplication::translate("EcoLoanSchedule",
                                                          "%1: the index value on %2 is 0; the indexing factor 1 is used")
                                  .arg(FItem.GetDataName(), DateToStr(At)));
    }

    const TFinancingData& FItem;
    TPaymentList& FP;
    const TIndexValueFn& FIndex;
    bool FGraceTaken = false;
    bool FGraceCounted = false;
    bool FZeroReported = false;
};
}  // namespace

void TFinancingData::CalcFinancingValues(TTimeValue& DisbursementTimevalues, TTimeValue& DisburseFeeTimevalues,
                                         TTimeValue& FinancingTimevalues, TTimeValue& FinancingRemaindebtTV,
                                         TTimeValue& FinancingInterestTV, TTimeValue& FinancingIndexingTV,
                                         TTimeValue& FinancingIndexSaldoTV, TTimeValue& FinancingIndexDeprTV,
                                         const TIndexValueFn& Index)
{
    const TIndexValueFn index = Index ? Index : EcoCurrentIndexValues();
    TPaymentList& P = FPaymentList;
    TLoanScheduleRun run(*this, P, index);

    // 1. Disbursements, net of their fees, and the fees.
    for (int32_t j = 0; j < FDisbursement.Count(); ++j) {
        const TTimeValueRec r = FDisbursement.At(j);
        run.D.push_back({r.Time, r.Value, 0});
    }
    if (run.D.empty()) run.D.push_back({0, 0, 0});
    const TDateTime t0 = run.D[0].Time;
    DisbursementTimevalues.InsertTimeValue(IncMonth(t0, -1), 0);
    DisburseFeeTimevalues.InsertTimeValue(IncMonth(t0, -1), 0);
    for (TLoanDisbursement& d : run.D) {
        const double fee = run.FeesAtDisbursement(d.Amount);
        d.Net = d.Amount - fee;
        DisbursementTimevalues.InsertTimeValue(d.Time, d.Net);
        DisburseFeeTimevalues.InsertTimeValue(d.Time, fee);
        DisbursementTimevalues.InsertTimeValue(IncMonth(d.Time, 1), 0);
        DisburseFeeTimevalues.InsertTimeValue(IncMonth(d.Time, 1), 0);
    }

    // 2. and 3. The rows of the payment list.
    P.clear();
    if (FAmortization == atUserDefined) {
        P.assign(size_t(std::max(FPayment.Count(), 1)), TPayments{});
        for (int32_t i = 0; i < FPayment.Count(); ++i) {
            P[size_t(i)].Date = FPayment[i].Date();
            P[size_t(i)].TotalPayment = FPayment[i].TotalPayment();
            P[size_t(i)].Interestrate = FPayment[i].Interestrate();
        }
    } else {
        const int32_t months = FLoanPeriodYears * 12 + FLoanPeriodMonths;
        const int32_t count = FPaymentsprYear > 0 ? std::max(int32_t(std::trunc(months * FPaymentsprYear / 12.0)), 0) : 0;
        P.assign(size_t(count) + 1, TPayments{});
        P[0].Date = t0;
        run.GraceEnd = IncMonth(t0, FGracePeriodYears * 12 + FGracePeriodMonths);
        if (count == 0) {
            EcoCalculationMessage(QCoreApplication::translate(
                                      "EcoLoanSchedule", "%1: the loan period is shorter than one payment interval; "
                                                         "the loan has no payments")
                                      .arg(GetDataName()));
        } else {
            P[1].Date = FirstPaymentDate(t0);
            const int32_t step = int32_t(std::nearbyint(12.0 / FPaymentsprYear));
            for (size_t i = 2; i < P.size(); ++i) P[i].Date = IncMonth(P[i - 1].Date, step);
            for (size_t i = 1; i < P.size(); ++i)
                if (P[i].Date >= run.GraceEnd) ++run.N;
        }
    }

    // 4. The schedule.
    const int32_t L = int32_t(P.size()) - 1;
    P[0].Remainingdebt = FOldDebt;
    double s = 0;
    if (FLoanType != ltGrant)
        for (int32_t i = 1; i <= L; ++i) {
            TPayments& p = P[size_t(i)];
            const TPayments& prev = P[size_t(i) - 1];
            if (FAmortization == atUserDefined) {
                const double f = run.IndexFactor(i);
                p.RemDebtBeforePayment = prev.Remainingdebt * f + run.DisbursementsInPeriod(i, true);
                const double w = p.Interestrate / 100 * p.RemDebtBeforePayment;
                p.InterestandFee = run.RepaymentFees(i) + w;
                p.Instalment = p.TotalPayment - p.InterestandFee;
                p.Remainingdebt = p.RemDebtBeforePayment - p.Instalment;
                continue;
            }
            p.Interestrate = FAnnualInterest / FPaymentsprYear;
            const double u = prev.Remainingdebt + run.DisbursementsInPeriod(i, false);
            p.RemDebtBeforePayment = prev.Remainingdebt * run.IndexFactor(i) + run.DisbursementsInPeriod(i, true);
            p.IndexAmount = p.RemDebtBeforePayment - u;
            const double l = p.Interestrate / 100 * p.RemDebtBeforePayment;
            const bool grace = run.GraceEnd > p.Date;
            if (FAmortization == atAnnuity) {
                p.Annuity = run.AnnuityFactor(i);
                if (i == 1) s = P[0].Remainingdebt * P[1].Annuity;
                if (grace) {
                    p.Instalment = 0;
                } else {
                    s = s * run.IndexFactor(i) + run.NewDebtOfRow(i) * p.Annuity;
                    p.Instalment = s - l;
                    --run.N;
                }
            } else {
                if (i == 1) s = run.N < 1 ? 0 : P[0].Remainingdebt / run.N;
                if (grace) {
                    p.Instalment = 0;
                } else {
                    s = s * run.IndexFactor(i) + run.NewDebtOfRow(i) / std::max(run.N, 1);
                    p.Instalment = s;
                    --run.N;
                }
            }
            p.TotalPayment = p.Instalment + l;
            const double fees = run.RepaymentFees(i);
            p.InterestandFee = fees + l;
            p.Remainingdebt = p.RemDebtBeforePayment - p.Instalment;
            p.TotalPayment += fees;
        }

    // 5. The monthly series: each payment in the month that contains its date.
    if (FLoanType != ltGrant && P.size() > 1) {
        TDateTime c = StartOfTheMonth(IncMonth(t0, -1));
        for (TTimeValue* tv : {&FinancingRemaindebtTV, &FinancingTimevalues, &FinancingInterestTV, &FinancingIndexingTV}) {
            tv->Clear();
            tv->InsertTimeValue(c, 0);
        }
        auto netInMonth = [&run](TDateTime Month) {
            const int32_t key = LoanMonthKey(Month);
            double sum = 0;
            for (const TLoanDisbursement& d : run.D)
                if (LoanMonthKey(d.Time) == key) sum += d.Net;
            return sum;
        };
        double v = 0;
        int32_t lastBooked = LoanMonthKey(c) - 1;
        for (int32_t b = 1; b <= L; ++b) {
            const TPayments& p = P[size_t(b)];
            const int32_t key = LoanMonthKey(p.Date);
            if (key < LoanMonthKey(c)) {
                // A second payment in a month already passed (the same month as the one
                // before, or a list out of date order): added to its own month.
                const TDateTime m = StartOfTheMonth(p.Date);
                FinancingTimevalues.InsertOrAddTimeValue(m, p.TotalPayment);
                FinancingInterestTV.InsertOrAddTimeValue(m, p.InterestandFee);
                FinancingIndexingTV.InsertOrAddTimeValue(m, p.IndexAmount);
                if (key == lastBooked) FinancingRemaindebtTV.InsertTimeValue(m, p.Remainingdebt);
                continue;
            }
            while (key >= LoanMonthKey(c)) {
                v += netInMonth(c);
                if (key == LoanMonthKey(c)) {
                    v = 0;
                    FinancingTimevalues.InsertTimeValue(c, p.TotalPayment);
                    FinancingRemaindebtTV.InsertTimeValue(c, p.Remainingdebt);
                    FinancingInterestTV.InsertTimeValue(c, p.InterestandFee);
                    FinancingIndexingTV.InsertTimeValue(c, p.IndexAmount);
                    lastBooked = key;
                } else {
                    FinancingInterestTV.InsertTimeValue(c, 0);
                    FinancingTimevalues.InsertTimeValue(c, 0);
                    FinancingIndexingTV.InsertTimeValue(c, 0);
                    FinancingRemaindebtTV.InsertTimeValue(c, P[size_t(b) - 1].Remainingdebt + v);
                }
                c = IncMonth(c, 1);
            }
        }
        for (TTimeValue* tv : {&FinancingRemaindebtTV, &FinancingTimevalues, &FinancingInterestTV, &FinancingIndexingTV})
            tv->InsertTimeValue(c, 0);
    }

    // 6. The capitalised share of the indexing, released in equal parts over the year
    // slots after its own; the last slot's indexing is released in that slot.
    std::vector<double> balanceSum, releaseSum;
    if (FLoanType == ltForeignLoan || FLoanType == ltIndexedLoan) {
        const int32_t months = std::max(FLoanPeriodYears * 12 + FLoanPeriodMonths, 0);
        const int32_t Y = months / 12 + 1;
        const double g = 1 - FIndexingBooked / 100.0;
        std::vector<double> balance(size_t(Y), 0.0), release(size_t(Y), 0.0);
        balanceSum.assign(size_t(Y), 0.0);
        releaseSum.assign(size_t(Y), 0.0);
        TDateTime t = FDisbursement.Count() > 0 ? FDisbursement.At(0).Time : 0;
        for (int32_t k = 0; k < months; ++k) {
            const double e = FinancingIndexingTV.Value(t);
            const int32_t f = k / 12 + 1;
            if (e != 0) {
                if (f < Y) {
                    std::fill(balance.begin(), balance.end(), 0.0);
                    std::fill(release.begin(), release.end(), 0.0);
                    const double part = e * g / (Y - f);
                    for (int32_t j = f; j < Y; ++j) {
                        const size_t u = size_t(j);
                        balance[u] = (j == f ? balance[u - 1] - release[u - 1] + e * g : balance[u - 1]) - part;
                        release[u] += part;
                        balanceSum[u] += balance[u];
                        releaseSum[u] += release[u];
                    }
                } else {
                    releaseSum[size_t(Y) - 1] += e * g;
                }
            }
            t = IncMonth(t, 1);
        }
    }

    // 7. The yearly balance and release series.
    if (FinancingIndexingTV.Count() > 0 && !balanceSum.empty()) {
        TDateTime T = FinancingIndexingTV.At(0).Time;
        for (size_t i = 0; i < balanceSum.size(); ++i) {
            FinancingIndexSaldoTV.InsertTimeValue(T, balanceSum[i]);
            FinancingIndexDeprTV.InsertTimeValue(T, releaseSum[i]);
            FinancingIndexSaldoTV.InsertTimeValue(IncMonth(T, 1), 0);
            FinancingIndexDeprTV.InsertTimeValue(IncMonth(T, 1), 0);
            T = IncMonth(T, 12);
        }
        FinancingIndexSaldoTV.InsertTimeValue(IncMonth(T, 1), 0);
        FinancingIndexDeprTV.InsertTimeValue(IncMonth(T, 1), 0);
    }
}

}  // namespace kx
