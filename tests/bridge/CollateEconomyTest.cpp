// The economy collation of the months of a calculation: step series, month sums,
// payment delays with the opening debt, group sums and the project's total payment.
#include "bridge/EngDataCollateEconomy.h"

#include "tests/economy/EconomyFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace kx::test {
namespace {

class CollateEconomy : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        SetPlanningPeriod(Start, End);
        Cal.CalcStart = Start;
        Cal.CalcEnd = End;
        Cal.StepMinutes = 60;
    }
    TEconomyData& Pay(TKVSubData& Group, const QString& Name, const QString& Formula, float Amount)
    {
        TEconomyData& p = AddPayment(Group, Name, {});
        p.SetPaymentSelectFormular(Formula);
        p.SetAmount(Amount);
        return p;
    }
    // The formula objects as the bridge's context holds them, one pair per payment.
    void BuildPairs(TEconomyDataCalc& E)
    {
        E.ClearAndUpdateCalcCache();
        for (int32_t i = 0; i < E.NPCCount(); ++i) {
            TEconomyData* p = E.GetPayment(uint32_t(i), true);
            auto price = std::make_unique<TKXArtExpression>();
            auto amount = std::make_unique<TKXArtExpression>();
            E.CreateVariableListPayment(*amount);
            price->SetDataObj(p);
            amount->SetDataObj(p);
            if (p->PriceAsTS()) {
                // As the driver leaves it: compiled, of the economy kind.
                price->ComputeStrN(Start, p->PriceAsTSString());
                price->SetecoCalcType(ectEconomy);
            }
            amount->Compile(p->PaymentSelectFormular());
            amount->SetecoCalcType(ectEconomy);
            Prices.push_back(price.get());
            Amounts.push_back(amount.get());
            Owned.push_back(std::move(price));
            Owned.push_back(std::move(amount));
        }
    }
    // The monthly economy step of the collation driver for months 0 .. Months - 1 (one
    // collation object for all of them; the driver makes one per month).
    // Known, where given, is called at each month for the price series values taken
    // before the month's turn.
    using TKnown = std::function<void(int32_t m, TDateTime From, TDateTime To, std::vector<TEcoKnownPrices>&)>;
    void CollateMonths(TEconomyDataCalc& E, int32_t Months, bool DeferTotal = false, const TKnown& Known = {})
    {
        TeEngEconomyCollation c(E, Cal);
        c.SetDeferTotalPayment(DeferTotal);
        std::vector<TEcoKnownPrices> known;
        for (int32_t m = 0; m < Months; ++m) {
            known.clear();
            if (Known) Known(m, IncMonth(Start, m), IncMonth(Start, m + 1), known);
            c.UseKnownPrices(Known ? &known : nullptr);
            if (m == 0) {
                E.InitPaymentTree(metRevenues);
                E.InitPaymentTree(metOperExp);
                E.InitPaymentTree(metEnvironment);
                E.InitPaymentTree(metEnvironmentMethod);
                c.ResetPaymentRootSeries();
            }
            const TDateTime from = IncMonth(Start, m);
            const TDateTime to = IncMonth(Start, m + 1);
            c.CollateEconomyStatic(Prices, Amounts, E.RevenuesRoot(), m, 60, from, to, false);
            c.CollateEconomyStatic(Prices, Amounts, E.OperationRoot(), m, 60, from, to, false);
        }
        c.FlushTotalPayment();
    }
    // Every monthly figure and every point of every year series, of the items, groups,
    // roots and the total payment.
    std::vector<double> Figures(TEconomyDataCalc& E)
    {
        std::vector<double> f;
        auto add = [&f](TEconomyData& d) {
            for (TDoubleAr* a : {&d.MIncome(), &d.MIncomeVol(), &d.MCash(), &d.MCashVol(), &d.MAccount()})
                for (int32_t i = 0; i < a->Count(); ++i) f.push_back(a->GetItem(i));
            for (int32_t y = 0; y < d.AIncomeTSCount(); ++y)
                if (const TTimeValue* ts = d.GetAIncomeTS(y)) {
                    f.insert(f.end(), ts->Times().begin(), ts->Times().end());
                    f.insert(f.end(), ts->ValuesArray().begin(), ts->ValuesArray().end());
                }
        };
        std::function<void(TKVBaseData*)> walk = [&](TKVBaseData* G) {
            if (auto* d = dynamic_cast<TEconomyData*>(G)) add(*d);
            for (int32_t i = 0; i < E.GetOperReveCount(G); ++i)
                if (TEconomyData* c = E.GetOperReve(G, i)) walk(c);
        };
        walk(E.RevenuesRoot());
        walk(E.OperationRoot());
        add(EcoBase->TotalPaymentData());
        return f;
    }
    static double Hours(int32_t m) { return (IncMonth(Start, m + 1) - IncMonth(Start, m)) * 24; }

    static constexpr TDateTime Start = 45292;  // 2024-01-01
    static constexpr TDateTime End = 45658;    // 2025-01-01
    TEcoCollateCalendar Cal;
    std::vector<TKXArtExpression*> Prices, Amounts;
    std::vector<std::unique_ptr<TKXArtExpression>> Owned;
};

TEST_F(CollateEconomy, MonthSumsGroupSumsAndTheTotalPayment)
{
    ASSERT_EQ(EncodeDate(2024, 1, 1), Start);
    TKVSubData& g = *AddPaymentGroup(*Revenues, "Heat sales");
    TEconomyData& heat = Pay(g, "Heat", "2", 3);     // 6 per hour
    TEconomyData& power = Pay(*Revenues, "Power", "1", 1);  // 1 per hour
    TEconomyData& fuel = Pay(*Operation, "Fuel", "4", 1);   // 4 per hour
    TEconomyDataCalc& eco = Eco();
    eco.InitializeResultArrays(12);
    BuildPairs(eco);
    CollateMonths(eco, 12);

    auto& group = *static_cast<TEconomyData*>(g.BaseData());
    auto& rev = *static_cast<TEconomyData*>(Revenues->BaseData());
    auto& oper = *static_cast<TEconomyData*>(Operation->BaseData());
    TEconomyData& total = EcoBase->TotalPaymentData();
    for (int32_t m : {0, 1, 11}) {
        const double h = Hours(m);
        EXPECT_DOUBLE_EQ(heat.MIncome()[m], 6 * h) << m;
        EXPECT_DOUBLE_EQ(heat.MIncomeVol()[m], 2 * h) << m;
        EXPECT_DOUBLE_EQ(heat.MCash()[m], 6 * h) << m;  // no delay
        EXPECT_EQ(heat.MAccount()[m], 0) << m;
        EXPECT_DOUBLE_EQ(group.MIncome()[m], 6 * h) << m;
        EXPECT_DOUBLE_EQ(rev.MIncome()[m], 7 * h) << m;
        EXPECT_DOUBLE_EQ(oper.MIncome()[m], 4 * h) << m;
        EXPECT_DOUBLE_EQ(total.MIncome()[m], 3 * h) << m;
    }
    EXPECT_DOUBLE_EQ(power.MIncome()[5], Hours(5));
    EXPECT_DOUBLE_EQ(fuel.MCash()[5], 4 * Hours(5));

    // Step series: the item's money per step, the groups' sums, the total.
    const TDateTime t = EncodeDateTime(2024, 7, 3, 5, 0, 0, 0);
    ASSERT_NE(heat.GetAIncomeTS(0), nullptr);
    EXPECT_DOUBLE_EQ(heat.GetAIncomeTS(0)->Value(t), 6);
    EXPECT_DOUBLE_EQ(group.GetAIncomeTS(0)->Value(t), 6);
    EXPECT_DOUBLE_EQ(rev.GetAIncomeTS(0)->Value(t), 7);
    EXPECT_DOUBLE_EQ(oper.GetAIncomeTS(0)->Value(t), 4);
    EXPECT_DOUBLE_EQ(total.GetAIncomeTS(0)->Value(t), 3);
    EXPECT_EQ(rev.GetAIncomeTS(0)->Count(), 366 * 24);  // one point per step of the year
}

TEST_F(CollateEconomy, TwoMonthDelayWithOpeningDebt)
{
    TEconomyData& p = Pay(*Revenues, "Delayed", "1", 1);
    p.SetPaymentDelayed(2);
    p.SetMissingPayment(100);
    TEconomyData& never = Pay(*Revenues, "Never", "1", 1);
    never.SetPaymentDelayed(999);
    never.SetMissingPayment(120);
    TEconomyDataCalc& eco = Eco();
    eco.InitializeResultArrays(12);
    BuildPairs(eco);
    CollateMonths(eco, 12);

    EXPECT_DOUBLE_EQ(p.MCash()[0], 50);
    EXPECT_DOUBLE_EQ(p.MCash()[1], 50);
    for (int32_t n = 0; n + 2 < 12; ++n) EXPECT_DOUBLE_EQ(p.MCash()[n + 2], Hours(n)) << n;
    // The income of month 9 is paid in the last month; that of months 10 and 11 falls
    // beyond the calculation.
    EXPECT_DOUBLE_EQ(p.MCash()[11], Hours(9));
    EXPECT_EQ(p.MCash().Count(), 12);
    // Months 10 and 11 carry the income of months 8 and 9 across the year end.
    EXPECT_DOUBLE_EQ(p.MAccount()[10], Hours(8));
    EXPECT_DOUBLE_EQ(p.MAccount()[11], Hours(9));
    EXPECT_EQ(p.MAccount()[9], 0);
    auto& rev = *static_cast<TEconomyData*>(Revenues->BaseData());
    EXPECT_DOUBLE_EQ(rev.MCash()[0], 50);
    EXPECT_DOUBLE_EQ(rev.MCash()[4], Hours(2));

    // "Not paid": never cash; every month carries its share of the opening debt.
    for (int32_t n = 0; n < 12; ++n) {
        EXPECT_EQ(never.MCash()[n], 0) << n;
        EXPECT_DOUBLE_EQ(never.MAccount()[n], 10) << n;
    }
}

// The total payment written once after a month's last item, and the write each item
// made: the same figures to the last bit, with groups, delays, an item left to the post
// pass and months that follow one another on one collation object.
TEST_F(CollateEconomy, TheTotalPaymentWrittenOnceAMonthIsEachItemsWrite)
{
    TKVSubData& g = *AddPaymentGroup(*Revenues, "Heat sales");
    Pay(g, "Heat", "2.1", 3.3f);
    Pay(g, "Steam", "0.7", 1.9f).SetPaymentDelayed(2);
    Pay(*Revenues, "Power", "1.3", 0.1f);
    Pay(*Revenues, "Peak", "QI(4)", 1);  // left to the post pass
    Pay(*Operation, "Fuel", "4.7", 1.1f).SetMissingPayment(100);
    TEconomyDataCalc& eco = Eco();
    BuildPairs(eco);
    std::vector<double> each, once;
    for (const bool defer : {false, true}) {
        eco.InitializeResultArrays(12);
        CollateMonths(eco, 12, defer);
        (defer ? once : each) = Figures(eco);
    }
    ASSERT_EQ(each.size(), once.size());
    ASSERT_GT(each.size(), 12u * 366 * 24);
    size_t differ = 0;
    for (size_t i = 0; i < each.size(); ++i) differ += std::bit_cast<uint64_t>(each[i]) != std::bit_cast<uint64_t>(once[i]);
    EXPECT_EQ(differ, 0u);
    // The total is the revenues less the expenditure at a step of the last month.
    TEconomyData& total = EcoBase->TotalPaymentData();
    const TDateTime t = EncodeDateTime(2024, 12, 31, 22, 0, 0, 0);
    EXPECT_NEAR(total.GetAIncomeTS(0)->Value(t), 2.1 * 3.3 + 0.7 * 1.9 + 1.3 * 0.1 - 4.7 * 1.1, 1e-5);
    // Every step of the total: the roots' values that a look-up at its time gives.
    const TTimeValue& tts = *total.GetAIncomeTS(0);
    const TTimeValue* rts = static_cast<TEconomyData*>(Revenues->BaseData())->GetAIncomeTS(0);
    const TTimeValue* ots = static_cast<TEconomyData*>(Operation->BaseData())->GetAIncomeTS(0);
    ASSERT_TRUE(rts && ots);
    size_t wrong = 0;
    for (int32_t i = 0; i < tts.Count(); ++i) {
        const double t = tts.Times()[size_t(i)];
        wrong += std::bit_cast<uint64_t>(tts.ValuesArray()[size_t(i)]) != std::bit_cast<uint64_t>(rts->Value(t) - ots->Value(t));
    }
    EXPECT_EQ(wrong, 0u);
}

// Price series taken before the turn (as a parallel run's reads take them): the figures
// of the items, groups, roots and the total are those of the prices evaluated in the
// pass, to the bit; a value kept for another month is not taken, one kept for the step
// is, and the price objects are left as they were.
TEST_F(CollateEconomy, PriceSeriesTakenBeforeTheTurnGiveThePassesFigures)
{
    TEconomyData& heat = Pay(*Revenues, "Heat", "2.1", 1);
    heat.SetPriceAsTS(true);
    heat.SetPriceAsTSString(QStringLiteral("Floor((_-45292)*24)*0.37+1.1"));  // the step's hour
    Pay(*Revenues, "Power", "1.3", 0.1f);
    TEconomyData& fuel = Pay(*Operation, "Fuel", "4.7", 1);
    fuel.SetPriceAsTS(true);
    fuel.SetPriceAsTSString(QStringLiteral("Ceil(_)-_+0.3"));
    TEconomyDataCalc& eco = Eco();
    BuildPairs(eco);
    auto run = [&](const TKnown& Known) {
        eco.InitializeResultArrays(3);
        CollateMonths(eco, 3, true, Known);
        return Figures(eco);
    };
    const std::vector<double> inPass = run({});
    auto same = [&](const std::vector<double>& f) {
        if (f.size() != inPass.size()) return false;
        for (size_t i = 0; i < f.size(); ++i)
            if (std::bit_cast<uint64_t>(f[i]) != std::bit_cast<uint64_t>(inPass[i])) return false;
        return true;
    };
    TKXArtExpression& price = *Prices[size_t(heat.PaymentNdx)];
    price.SetMndx(7);
    price.SetEvalTime(12.5);
    const auto read = [&](int32_t m, TDateTime From, TDateTime To, std::vector<TEcoKnownPrices>& Out) {
        TeEngEconomyCollation::ReadKnownPrices(Prices, m, 60, From, To, Out);
    };
    size_t steps = 0;
    EXPECT_TRUE(same(run([&](int32_t m, TDateTime From, TDateTime To, std::vector<TEcoKnownPrices>& Out) {
        read(m, From, To, Out);
        ASSERT_EQ(Out.size(), 2u);  // the two price series, not the plain price
        steps += Out[0].Steps.size();
    })));
    EXPECT_EQ(steps, size_t((IncMonth(Start, 3) - Start) * 24 + 0.5));
    EXPECT_EQ(price.Mndx(), 2);  // as the pass left it, not the reads
    // Kept for another month: evaluated again.
    EXPECT_TRUE(same(run([&](int32_t m, TDateTime From, TDateTime To, std::vector<TEcoKnownPrices>& Out) {
        read(m + 1, From, To, Out);
    })));
    // Kept for the step: taken (a value no evaluation gives shows it).
    const std::vector<double> planted = run([&](int32_t m, TDateTime From, TDateTime To, std::vector<TEcoKnownPrices>& Out) {
        read(m, From, To, Out);
        if (m == 1)
            for (TNPCPriceSlot& slot : Out[0].Steps) slot.Value = 1000;
    });
    EXPECT_FALSE(same(planted));
    EXPECT_DOUBLE_EQ(heat.MIncome()[1], 2.1 * 1000 * Hours(1));
    // The reads leave the objects as they found them.
    price.SetMndx(7);
    price.SetEvalTime(12.5);
    price.SetecoCalcType(ectNPO);
    std::vector<TEcoKnownPrices> out;
    TeEngEconomyCollation::ReadKnownPrices(Prices, 4, 60, IncMonth(Start, 4), IncMonth(Start, 5), out);
    EXPECT_EQ(price.Mndx(), 7);
    EXPECT_EQ(price.EvalTime(), 12.5);
    EXPECT_EQ(price.ecoCalcType(), ectNPO);
}

TEST(CollateEconomyRules, PostCalculationFormulas)
{
    const std::pair<const char*, bool> cases[] = {
        {"AnnualExportPeak(12;1)*3", true},  {"2*annualIMPORTPEAK(1)", true}, {"QI(4)", true},
        {"ExportPeak(12;1)", false},         {"Annual(3)", false},           {"Input(1;2)", false},
    };
    for (auto [text, post] : cases)
        EXPECT_EQ(TeEngEconomyCollation::IsPostCalcFormula(QString::fromLatin1(text)), post) << text;
}

}  // namespace
}  // namespace kx::test
