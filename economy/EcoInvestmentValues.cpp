// The book values of an investment or a grant: one row per fiscal year with the
// depreciation (or the release of a grant as deferred income), the value left for
// depreciation and the indexing of the remaining value by an inflation index.
#include "economy/EcoDataCalc.h"

#include "document/ProjectIDDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

namespace {
// One payment of the item's series.
struct TInvestment {
    TDateTime InvDate = 0;
    double Amount = 0;
    int32_t MonthInFiscalYear = 0;
    int32_t FiscalYearNo = 0;
};

// One fiscal year of the schedule.
struct TDepreciation {
    double Amount = 0;          // depreciation of the year
    double AmountLeft = 0;      // left at the end of the year
    double AmountTemp = 0;      // the current investment's share
    double AmountLeftTemp = 0;  // ... and its remainder
    double IndexAmount = 0;     // indexing gain of the year
    TDateTime DepDate = 0;      // start of the fiscal year
};

// What the schedule reads of an investment or of a grant.
struct TBookValueInputs {
    const TTimeValue* Payments = nullptr;
    uint32_t IndexID = 0;
    TDepreciationType Type = dtLinear;
    int32_t Years = 0;
    double Saldo = 0;
    double OldRemainDep = 0;
    std::vector<double> UserAmounts;
    bool Gate = false;
};

int32_t BookMonthDifference(TDateTime A, TDateTime B)
{
    return (MonthOf(A) - MonthOf(B)) + 12 * (YearOf(A) - YearOf(B));
}

int32_t BookYearDifference(TDateTime A, TDateTime B)
{
    const int32_t m = BookMonthDifference(A, B);
    return m >= 0 ? m / 12 : -((-m + 11) / 12);
}

// Whole calendar years from A to B (the same day and time of day n years on), so a
// century without its leap day still has all its fiscal years.
int32_t BookYearsBetween(TDateTime A, TDateTime B)
{
    if (B < A) std::swap(A, B);
    int32_t n = std::max(BookYearDifference(B, A), 0);
    while (n > 0 && IncMonth(A, 12 * n) > B) --n;
    return n;
}

bool BookModuleSelected(bool AIsInvestment)
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (!pid || !pid->GetData()) return false;
    return AIsInvestment ? pid->BudgetModuleSelected() : pid->BudgetModuleSelected() || pid->InvestModuleSelected();
}
}  // namespace

TIndexValueFn TEconomyDataCalc::IndexValues() const
{
    if (TExtCondCalc* x = ExtCond()) return [x](uint32_t Id, TDateTime DT) { return x->IndexValue(Id, DT); };
    return EcoCurrentIndexValues();
}

void TEconomyDataCalc::CalcInvestmentValue(TKVBaseData& Item, bool AIsInvestment,
                                           const TInvestmentSeriesRefs& Series) const
{
    TBookValueInputs in;
    auto* inv = AIsInvestment ? dynamic_cast<TInvestmentData*>(&Item) : nullptr;
    auto* fin = AIsInvestment ? nullptr : dynamic_cast<TFinancingData*>(&Item);
    if (inv) {
        in = {&inv->Investment(), inv->IndexID(), inv->DepreciationType(), inv->DepreciationPeriodYears(),
              inv->DepreciationSaldoPercentage(), inv->OldRemainDep(), {}, BookModuleSelected(true)};
        for (int32_t i = 0; i < inv->Depreciation().Count(); ++i) in.UserAmounts.push_back(inv->Depreciation()[i].Amount());
    } else if (fin) {
        in = {&fin->Disbursement(), fin->IndexID(), fin->DepreciationType(), fin->DepreciationPeriodYears(),
              fin->DepreciationSaldoPercentage(), fin->OldRemainDep(), {}, BookModuleSelected(false)};
        for (int32_t i = 0; i < fin->Depreciation().Count(); ++i) in.UserAmounts.push_back(fin->Depreciation()[i].Amount());
    } else {
        return;
    }
    const TDateTime start = EcoCalcStartTime();
    const TDateTime end = EcoCalcEndTime();

    // 1. The payments in time order; none is one of 0 at the start.
    std::vector<TInvestment> list;
    for (int32_t j = 0; j < in.Payments->Count(); ++j) {
        const TTimeValueRec r = in.Payments->At(j);
        list.push_back({r.Time, r.Value, 0, EcoYearNdxOld(r.Time)});
    }
    if (list.empty()) list.push_back({start, 0, 0, EcoYearNdxOld(start)});

    // 2. to 7. The schedule, when the depreciation is kept with the project.
    std::vector<TDepreciation> R;
    if (in.Gate) {
        const TIndexValueFn index = IndexValues();
        bool reported = false;
        const QString name = Item.GetDataName();
        auto onZero = [&reported, &name](TDateTime At) {
            if (reported) return;
            reported = true;
            EcoCalculationMessage(QCoreApplication::translate(
                                      "EcoInvestmentValues", "%1: the index value on %2 is 0; the indexing factor 1 is used")
                                      .arg(name, DateToStr(At)));
        };
        // 3. The opening row: the fiscal year before the one of the first payment
        // (fiscal years begin in the month of the calculation start). Every row is dated
        // on the day a fiscal year begins, whatever the payment's day of month: the
        // balance sheet reads a row at its year's start, and rows dated later in the month
        // than the start left the last calculation year without one.
        TDepreciation opening;
        opening.AmountLeft = in.OldRemainDep;
        const int32_t y = BookYearDifference(list[0].InvDate, start) - 1;
        opening.DepDate = IncMonth(start, 12 * y);
        // 4. The rows.
        const int32_t rows = AIsInvestment ? std::max(BookYearsBetween(opening.DepDate, end + 1), 1)
                                           : EcoYearsInCalculation() + 1;
        R.assign(size_t(rows), TDepreciation{});
        R[0] = opening;
        for (int32_t r = 1; r < rows; ++r) {
            R[size_t(r)].DepDate = IncMonth(start, 12 * (y + r));
            if (in.Type == dtUserDefined && size_t(r) < in.UserAmounts.size()) R[size_t(r)].Amount = in.UserAmounts[size_t(r)];
        }
        // 5. The growth of the index from row i to row i + 1 (from D when given).
        auto F = [&](int32_t i, TDateTime D = 0) {
            if (in.IndexID == 0) return 1.0;
            const TDateTime a = IncMonth(R[size_t(i) + 1].DepDate, 1);
            TDateTime b = IncMonth(D > 0 ? D : R[size_t(i)].DepDate, 1);
            if (i == 0) b -= 1;
            return EcoIndexGrowth(index, in.IndexID, a, b, onZero);
        };
        const int32_t Y = std::max(in.Years, 1);
        const double P = in.Saldo;
        const int32_t last = rows - 1;
        // 6. The opening value and its indexing.
        if ((in.Type == dtLinear || in.Type == dtSaldo) && R[0].AmountLeft != 0)
            for (int32_t r = 1; r <= last; ++r) {
                const double L = R[size_t(r) - 1].AmountLeft * F(r - 1);
                R[size_t(r)].Amount = in.Type == dtLinear ? L / (Y - r + 1) : L * P / 100;
                R[size_t(r)].AmountLeft = L - R[size_t(r)].Amount;
                if (in.Type == dtLinear && r >= Y) break;
            }
        if (in.Type != dtNone)
            for (int32_t r = 1; r <= last; ++r) {
                const double f = F(r - 1);
                const double before = R[size_t(r) - 1].AmountLeft;
                R[size_t(r)].AmountLeft = before * f - R[size_t(r)].Amount;
                R[size_t(r)].IndexAmount = before * f - before;
            }
        // 7. Each payment from its own fiscal year on (counted by calendar months, so
        // it never lands in the opening row).
        if (in.Type != dtNone)
            for (const TInvestment& pay : list) {
                for (TDepreciation& d : R) d.AmountTemp = d.AmountLeftTemp = 0;
                const int32_t k = std::max(BookYearDifference(pay.InvDate, R[0].DepDate) - 1, 0);
                for (int32_t t = k; t < last; ++t) {
                    TDepreciation& e = R[size_t(t) + 1];
                    const double base = t == k ? pay.Amount : R[size_t(t)].AmountLeftTemp;
                    const double LT = t == k ? pay.Amount * F(t, pay.InvDate) : base * F(t);
                    if (in.Type == dtUserDefined) {
                        e.AmountLeftTemp = LT;
                        e.AmountLeft += LT;
                    } else {
                        const double D =
                            in.Type == dtLinear ? (t == k ? LT / Y : LT / (Y - (t - k))) : LT * P / 100;
                        e.Amount += D;
                        e.AmountLeft += LT - D;
                        e.AmountTemp = D;
                        e.AmountLeftTemp = LT - D;
                    }
                    e.IndexAmount += LT - base;
                    if (in.Type == dtLinear && t - k + 1 >= Y) break;
                }
            }
    }

    // 8. The series. Each payment sits on the first of its calendar month, as the loans'
    // series do: the months are read at their start's day and its fiscal year is counted
    // by calendar months; payments of one month add up. At their own day a payment after
    // the start's day of month was read a month late, and one of the same month as
    // another was lost.
    if (TTimeValue* s = Series.Investment) {
        s->Clear();
        s->InsertTimeValue(IncMonth(list[0].InvDate, -1), 0);
        for (const TInvestment& i : list) {
            const TDateTime month = StartOfTheMonth(i.InvDate);
            s->InsertOrAddTimeValue(month, i.Amount);
            s->InsertTimeValue(IncMonth(month, 1), 0);
        }
    }
    auto write = [&R](TTimeValue* S, double TDepreciation::*Field) {
        if (!S) return;
        S->Clear();
        for (const TDepreciation& d : R) {
            S->InsertTimeValue(d.DepDate, d.*Field);
            S->InsertTimeValue(IncMonth(d.DepDate, 1), 0);
        }
    };
    write(Series.Depreciation, &TDepreciation::Amount);
    write(Series.LeftForDepreciation, &TDepreciation::AmountLeft);
    write(Series.DepreciationIndexing, &TDepreciation::IndexAmount);

    // 9. The entries, one per row. Without a schedule (neither module kept) the
    // entries stay as the user left them; the fiscal-year labels are kept.
    if (!in.Gate) return;
    if (inv) {
        TDepreciationcoll& c = inv->Depreciation();
        QStringList labels;
        for (int32_t i = 0; i < c.Count(); ++i) labels << c[i].FiscalYear();
        c.Clear();
        for (size_t r = 0; r < R.size(); ++r) {
            TDepreciationItem& e = c.Add();
            if (qsizetype(r) < labels.size()) e.SetFiscalYear(labels[qsizetype(r)]);
            e.SetDepDate(R[r].DepDate);
            e.SetAmount(R[r].Amount);
            e.LeftForDepreciation = R[r].AmountLeft;
        }
    } else {
        TFinDepreciationcoll& c = fin->Depreciation();
        QStringList labels;
        for (int32_t i = 0; i < c.Count(); ++i) labels << c[i].FiscalYear();
        c.Clear();
        for (size_t r = 0; r < R.size(); ++r) {
            TFinDepreciationItem& e = c.Add();
            if (qsizetype(r) < labels.size()) e.SetFiscalYear(labels[qsizetype(r)]);
            e.SetAmount(R[r].Amount);
            e.LeftForDepreciation = R[r].AmountLeft;
        }
    }
}

double TEconomyDataCalc::InvestmentGrant(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsInvestmentGrant], FinancingUIDToNdx(UID), DT);
}

}  // namespace kx
