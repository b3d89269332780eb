// Load lines: interpolation, the inverse, the cache and providers, prices, start-up
// and shut-down ramps.
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

namespace kx {
namespace {

// One node with one unit, the least that a load line needs. The list trs is declared before node
// because members are initialised in order of declaration and node's constructor takes its
// address. The unit comes from the node and is not deleted here.
struct TUnitFixture {
    // The period length is in hours: 0.25 stands for steps of 15 minutes. With n periods the valid
    // steps run from 0 to n.
    explicit TUnitFixture(int32_t n = 10, double periodLength = 1.0)
        : trs(false), node(0, QStringLiteral("Site"), &trs, n, 0, periodLength),
          heat(0, QStringLiteral("Heat")), gas(1, QStringLiteral("Gas"))
    {
        unit = node.AddEnergyConversionUnit(0, QStringLiteral("Boiler"));
    }
    TeEngTransmissionList trs;
    TeEngNode node;
    TeEngEnergyType heat;
    TeEngEnergyType gas;
    TeEngEnergyConversionUnit* unit;
};

// A line asked for with one point is stored with two, the least that can be interpolated, and an
// empty initial row fills them with zeros.
TEST(EngLoads, OnePointLineHasTwoZeroPoints)
{
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 1, {});
    EXPECT_EQ(out->NumberOfLoads(), 2);
    const auto row = out->GetValue(3);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], 0.0);
    EXPECT_EQ(row[1], 0.0);
}

// The three points 10, 6 and 2 lie at operating points 1, 0.5 and 0. So 0.75 is halfway between 10
// and 6 and gives 8. Above 1 the load stays at 10, while below 0 the unit is off and the load is
// 0, not the minimum of 2.
TEST(EngLoads, LoadAndOperatingPointTable)
{
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 3, {10, 6, 2});
    const std::array<std::pair<double, double>, 7> loads{
        {{1, 10}, {0.75, 8}, {0.5, 6}, {0.25, 4}, {0, 2}, {-0.5, 0}, {1.3, 10}}};
    for (const auto& [delta, load] : loads) EXPECT_DOUBLE_EQ(out->GetLoad(4, delta), load) << delta;
    // The inverse: 8 lies halfway between 6 and 10 and gives 0.75, loads above 10 give 1, and a
    // load of 1 is below the minimum of 2, which only a stopped unit can match, hence -1.
    const std::array<std::pair<double, double>, 5> deltas{{{8, 0.75}, {10, 1}, {12, 1}, {2, 0}, {1, -1}}};
    for (const auto& [load, delta] : deltas) EXPECT_DOUBLE_EQ(out->GetDelta(4, load), delta) << load;
    // Ten periods allow the steps 0 to 10, so 11 is the first one out of range.
    EXPECT_TRUE(test::Raises<ERangeError>([&] { out->GetLoad(11, 1.0); }));
    EXPECT_EQ(test::MessageOf([&] { out->SetValue(-1, std::vector<double>{1, 2}); }), QStringLiteral("Ndx: -1 below 0"));
}

TEST(EngLoads, CacheAndProviders)
{
    TUnitFixture f;
    int calls = 0;
    double answer = 10.0;
    // One provider slot per point, in the order of the row: the first answers for full load, and
    // the empty second one leaves its point to the stored value.
    TEngExternalLoadProviders providers{
        [&](int32_t, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t, bool) {
            ++calls;
            return answer;
        },
        IEngExternalLoadProvider()};
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {0, 2}, providers);
    // The provider's 10 takes the place of the stored 0 and is remembered for step 3.
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);  // from the cache
    EXPECT_EQ(calls, 1);
    // While this is switched on the cache is passed over, which adds one call although the answer
    // is the same.
    out->SetRecalcLoadProviders(true);
    EXPECT_EQ(out->GetLoad(3, 1.0), 10.0);
    EXPECT_EQ(calls, 2);
    out->SetRecalcLoadProviders(false);
    // A computed load of 0 is asked again.
    answer = 0.0;
    EXPECT_EQ(out->GetLoad(4, 1.0), 0.0);
    EXPECT_EQ(out->GetLoad(4, 1.0), 0.0);
    // Two calls more than before: a 0 in the cache cannot be told from a load not yet asked for,
    // so both reads reach the provider.
    EXPECT_EQ(calls, 4);
    // The slot without a provider keeps its stored value.
    EXPECT_EQ(out->GetLoad(5, 0.0), 2.0);
    // The cached 10 of step 3 would hide the provider's new answer of 7. Clearing that step makes
    // the next read ask again.
    out->ClearDeltaCache(3);
    answer = 7.0;
    EXPECT_EQ(out->GetLoad(3, 1.0), 7.0);
}

// The count is checked against the number of points, and the message gives the providers first:
// three for a line of two.
TEST(EngLoads, ProviderLengthMustMatch)
{
    TUnitFixture f;
    TEngExternalLoadProviders providers(3);
    EXPECT_EQ(test::MessageOf([&] { f.unit->AddOutput(&f.heat, 2, {}, providers); }),
              QStringLiteral("Length of Load Providers not equal NumberOfLoads [3;2]"));
    // After the refusal the unit has an entry for the energy type but no output in it, so no
    // half-built line is left behind.
    EXPECT_EQ(f.unit->EnergyTypes().GetItemByEnergyTypeNoAdd(&f.heat)->Output(), nullptr);
}

// A provider may read the very line it computes. The inner GetValue then returns the stored
// numbers instead of asking the providers again, so 5 and 1 become 6 and 2 and the depth stays at
// 1.
TEST(EngLoads, ProviderReadingItsOwnLineDoesNotRecurse)
{
    TUnitFixture f;
    // Captured by reference because the reader exists before the line does. It is null until
    // AddOutput returns, so the reader can only be called after that.
    TeEngOutput* out = nullptr;
    int depth = 0;
    int maxDepth = 0;
    auto reader = [&](int32_t i, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t Ndx, bool) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        const double stored = out->GetValue(Ndx)[size_t(i)];
        --depth;
        return stored + 1.0;
    };
    TEngExternalLoadProviders providers{reader, reader};
    out = f.unit->AddOutput(&f.heat, 2, {5, 1}, providers);
    const auto row = out->GetValue(2);
    EXPECT_EQ(row[0], 6.0);
    EXPECT_EQ(row[1], 2.0);
    EXPECT_EQ(maxDepth, 1);
}

TEST(EngLoads, PricesAndLimits)
{
    TUnitFixture f;
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {10, 4});
    // The static cost holds for any step only as long as no step has a cost of its own. Once step
    // 2 gets 25, step 3 reads 0 and not 30.
    in->SetStaticCost(30);
    EXPECT_EQ(in->GetCost(2), 30);
    in->SetCost(2, 25);
    EXPECT_EQ(in->GetCost(2), 25);
    EXPECT_EQ(in->GetCost(3), 0);
    // Without market costs the price is infinite. Writing a 0 creates no list and leaves the
    // energy type as it was.
    EXPECT_EQ(in->GetMarketCost(2), EngInfinite);
    in->SetMarketCost(2, 0.0);
    EXPECT_TRUE(in->GetMarketCosts().empty());
    EXPECT_FALSE(f.gas.IsSelfUseType());
    // The first cost other than 0 creates the list and also marks the energy type as one for
    // self-use. From then on steps without a value read 0 instead of infinite.
    in->SetMarketCost(2, 40.0);
    EXPECT_TRUE(f.gas.IsSelfUseType());
    EXPECT_EQ(in->GetMarketCost(2), 40.0);
    EXPECT_EQ(in->GetMarketCost(3), 0.0);
    EXPECT_EQ(in->GetSelfUseCost(1), EngInfinite);
    EXPECT_EQ(in->GetMaxLoadChangeUp(1), 0.0);
    // Ramp times are kept per step and point. The line has two points, so index 2 is out of range,
    // while a point not written reads 0.
    in->SetRampTimeMinutesUp(4, 1, 15.0);
    EXPECT_EQ(in->GetRampTimeMinutesUp(4, 1), 15.0);
    EXPECT_EQ(in->GetRampTimeMinutesUp(4, 0), 0.0);
    EXPECT_TRUE(test::Raises<ERangeError>([&] { (void)in->GetRampTimeMinutesUp(4, 2); }));
}

TEST(EngLoads, StartupOfTwoAndAHalfSteps)
{
    TUnitFixture f(10, 0.25);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    // 37.5 minutes at 15-minute steps: 2.5 steps.
    out->AddStartup(37.5 / 60.0);
    EXPECT_DOUBLE_EQ(f.unit->StartupPeriod(), 2.5);
    // The period is kept as 2.5 steps, but a start-up occupies whole steps and is rounded up to 3.
    EXPECT_EQ(f.unit->StartupPeriodInIntervals(), 3);
    TeEngStartupShutdownLoads* up = out->StartupLoads();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Name(), QStringLiteral("HeatStartup"));
    // Fractions at the code points: 0, 0.2, 0.6 and 1.
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10001), 2.0);
    // Codes from 10000 count the steps of a start-up. The half step comes first, so at code 10002
    // the ramp has run 0.5 + 1 of its 2.5 steps, which is 0.6 of the full load of 10.
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10002), 6.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.0, 10003), 10.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(4.7, 10000), 0.0);
    // Average loads: the first step weighted by a half.
    EXPECT_DOUBLE_EQ(out->GetLoad(4, 10000), 0.5);
    // The mean of the ramp at both ends of the step: (2 + 6) / 2 = 4, and for the next step (6 +
    // 10) / 2 = 8.
    EXPECT_DOUBLE_EQ(out->GetLoad(5, 10001), 4.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(6, 10002), 8.0);
    // A running step reads the normal line.
    EXPECT_DOUBLE_EQ(out->GetLoad(7, 1.0), 10.0);
    // The ramp follows rows written after it was added.
    out->SetValue(5, std::vector<double>{20, 0});
    // The fractions 0.2 and 0.6 now apply to 20: (4 + 12) / 2 = 8. The ramp must therefore read
    // the line's current row and not a copy of it.
    EXPECT_DOUBLE_EQ(out->GetLoad(5, 10001), 8.0);

    // The shut-down, with codes from 20000, is the start-up mirrored: it falls 8, 4, 0.5, so the
    // half step comes last.
    out->AddShutdown(37.5 / 60.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(8, 20000), 8.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(9, 20001), 4.0);
    EXPECT_DOUBLE_EQ(out->GetLoad(10, 20002), 0.5);
}

// A start-up of whole steps has no shortened first step: each of the five codes adds a fifth of
// the load, from 0 at 10000 to 10 at 10005.
TEST(EngLoads, RampFractionsOfARow)
{
    TUnitFixture f(10, 1.0);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    out->AddStartup(5.0);
    TeEngStartupShutdownLoads* up = out->StartupLoads();
    // Fraction 0.2 (code 10001 of five steps) gives 2, fraction 0 gives 0, 1 gives 10.
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10001), 2.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10000), 0.0);
    EXPECT_DOUBLE_EQ(up->GetExactLoad(3.0, 10005), 10.0);
    EXPECT_DOUBLE_EQ(up->GetSinglePeriodLength(), 2.5);
}

TEST(EngLoads, EveryLineOfAUnitHasTheSameStartupLength)
{
    TUnitFixture f(10, 1.0);
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 2, {10, 0});
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {12, 0});
    out->AddStartup(2.0);
    // The first line to get a start-up fixes its length for the unit. The refused call must leave
    // neither a ramp on the input nor a changed period on the unit.
    EXPECT_EQ(test::MessageOf([&] { in->AddStartup(3.0); }),
              QStringLiteral("Startup period has to be the same for all resources"));
    EXPECT_EQ(in->StartupLoads(), nullptr);
    EXPECT_DOUBLE_EQ(f.unit->StartupPeriod(), 2.0);
    // The output's shut-down is accepted and sets the length to 1; it is the input's 2 that
    // raises.
    EXPECT_EQ(test::MessageOf([&] {
                  out->AddShutdown(1.0);
                  in->AddShutdown(2.0);
              }),
              QStringLiteral("Shutdown period has to be the same for all resources"));
    // Through the unit: every output and input gets the ramp.
    f.unit->AddStartup(2.0);
    // The output already had a start-up of 2, so giving a line the same length again is accepted.
    EXPECT_NE(in->StartupLoads(), nullptr);
}

// The ramp of an input takes its full load from the providers, and these must be told that they
// are asked for an input. At code 10001 of two steps the ramp goes from 6 to 12, an average of 9.
TEST(EngLoads, InputRampAsksTheProvidersAsInput)
{
    TUnitFixture f(6, 1.0);
    std::vector<bool> asked;
    auto provider = [&](int32_t i, TeEngEnergyConversionUnit*, TeEngEnergyType*, int32_t, bool isInput) {
        asked.push_back(isInput);
        return i == 0 ? 12.0 : 1.0;
    };
    TeEngInput* in = f.unit->AddInput(&f.gas, 2, {}, {provider, provider});
    in->AddStartup(2.0);
    EXPECT_DOUBLE_EQ(in->GetLoad(2, 10001), (6.0 + 12.0) / 2.0);
    // Without this check the loop below would also pass if the provider had not been called at
    // all.
    ASSERT_FALSE(asked.empty());
    for (bool b : asked) EXPECT_TRUE(b);
}


// Every row of a line as stored (the start-up line's rows are its line's).
std::vector<std::vector<double>> StoredRows(const TeEngBaseDataLoads& l)
{
    // Copies the rows into vectors, so that two lines compare by value, the length of each row
    // included.
    std::vector<std::vector<double>> r;
    for (int32_t k = 0; k < l.RowCount(); ++k) {
        const auto row = l.StoredRow(k);
        r.emplace_back(row.begin(), row.end());
    }
    return r;
}

TEST(EngLoads, NewLineHoldsItsInitialRowInEveryStep)
{
    // The step counts include the smallest cases: with 0 periods a line still has one row, that of
    // step 0.
    for (const int32_t n : {0, 1, 10, 745}) {
        TUnitFixture f(n);
        TeEngOutput* out = f.unit->AddOutput(&f.heat, 3, {10, 6, 2});
        // A one-point line has two points, both read from the initial values.
        TeEngInput* in = f.unit->AddInput(&f.gas, 1, {7, 3});
        ASSERT_EQ(out->RowCount(), n + 1);
        for (int32_t k = 0; k <= n; ++k) {
            EXPECT_EQ(StoredRows(*out)[size_t(k)], (std::vector<double>{10, 6, 2})) << n << " " << k;
            EXPECT_EQ(StoredRows(*in)[size_t(k)], (std::vector<double>{7, 3})) << n << " " << k;
        }
        // A one-point line takes two initial values, so a single one is refused rather than filled
        // up.
        EXPECT_TRUE(test::Raises<ERangeError>([&] { f.unit->AddOutput(&f.gas, 1, {7}); }));
    }
}

TEST(EngLoads, RowsAtOnceAreEachRowSetInTurn)
{
    // One way of writing rows; each case is carried out on two equal lines, once at one go and
    // once row by row, and both must end up the same.
    struct TCase {
        const char* what;
        int32_t first, count;
        size_t len;
        bool moveRowFourFirst;  // SetValue(4, two points) before: the rows are no longer one block
        bool throughStartup;    // written through the start-up line (its rows are the line's)
    };
    // The lines have the steps 0 to 10, so the case that starts at 8 with six rows reaches step
    // 13. In the case of another length, rows of two points replace rows of three.
    const TCase cases[] = {
        {"the rows in place", 1, 9, 3, false, false},
        {"every row", 0, 11, 3, false, false},
        {"rows of another length", 1, 9, 2, false, false},
        {"a row moved before", 1, 9, 3, true, false},
        {"rows past the end", 8, 6, 3, false, false},
        {"through the start-up line", 1, 9, 3, false, true},
        {"no row", 3, 0, 3, false, false},
    };
    for (const TCase& c : cases) {
        // Line a is written by SetValues, line b by SetValue in a loop, which serves as the
        // reference. Any preparation must be done to both.
        TUnitFixture a, b;
        TeEngOutput* la = a.unit->AddOutput(&a.heat, 3, {10, 6, 2});
        TeEngOutput* lb = b.unit->AddOutput(&b.heat, 3, {10, 6, 2});
        if (c.throughStartup) {
            la->AddStartup(2.0);
            lb->AddStartup(2.0);
        }
        if (c.moveRowFourFirst) {
            la->SetValue(4, std::vector<double>{1, 2});
            lb->SetValue(4, std::vector<double>{1, 2});
        }
        std::vector<double> rows(size_t(c.count) * c.len);
        // Each value differs from the others, so a point that lands in the wrong row or place is
        // noticed.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = 100.0 + double(i) * 0.5;
        // The cast gives both branches one pointer type; the start-up line and the output are
        // different classes that share this base.
        TeEngBaseDataLoads* wa = c.throughStartup ? static_cast<TeEngBaseDataLoads*>(la->StartupLoads()) : la;
        TeEngBaseDataLoads* wb = c.throughStartup ? static_cast<TeEngBaseDataLoads*>(lb->StartupLoads()) : lb;
        wa->SetValues(c.first, c.count, c.len, rows);
        for (int32_t q = 0; q < c.count; ++q)
            wb->SetValue(c.first + q, std::span<const double>(rows).subspan(size_t(q) * c.len, c.len));
        // Compares the lines themselves even when the writing went through the start-up line,
        // which shows that the rows arrive there.
        EXPECT_EQ(StoredRows(*la), StoredRows(*lb)) << c.what;
        EXPECT_EQ(la->RowCount(), lb->RowCount()) << c.what;
        EXPECT_EQ(la->GetLoad(5, 0.5), lb->GetLoad(5, 0.5)) << c.what;
    }
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 3, {10, 6, 2});
    const std::vector<double> six{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(test::MessageOf([&] { out->SetValues(-1, 2, 3, six); }), QStringLiteral("Ndx: -1 below 0"));
    // Fewer points than the rows take: nothing is written.
    EXPECT_TRUE(test::Raises<ERangeError>([&] { out->SetValues(1, 3, 3, six); }));
    // Three rows of three points need nine values and six were given. Step 1 could have been
    // filled from them, but still holds its initial row.
    EXPECT_EQ(StoredRows(*out)[1], (std::vector<double>{10, 6, 2}));
}

TEST(EngLoads, RowsInPlaceOnlyWhileTheyAreOneBlockOfTheirLength)
{
    TUnitFixture f;
    TeEngOutput* out = f.unit->AddOutput(&f.heat, 3, {10, 6, 2});
    // The span covers the steps 2 to 4 one after the other, so a point sits at (step - 2) * 3 +
    // point: index 8 is the last point of step 4.
    const std::span<double> block = out->RowsInPlace(2, 3, 3);
    ASSERT_EQ(block.size(), 9u);
    block[0] = 50;  // step 2, first point
    block[8] = 7;   // step 4, last point
    EXPECT_EQ(StoredRows(*out)[2], (std::vector<double>{50, 6, 2}));
    EXPECT_EQ(StoredRows(*out)[4], (std::vector<double>{10, 6, 7}));
    // Writing to the span changes the line itself; the load follows without any further call.
    EXPECT_DOUBLE_EQ(out->GetLoad(2, 1.0), 50.0);
    // Another length, steps past the end, a negative step, no step: nothing.
    EXPECT_TRUE(out->RowsInPlace(2, 3, 2).empty());
    // Steps 9 to 11 are asked for and the last is 10. The answer is empty and not a shorter block,
    // so a caller has to test for empty and write the rows another way.
    EXPECT_TRUE(out->RowsInPlace(9, 3, 3).empty());
    EXPECT_TRUE(out->RowsInPlace(-1, 3, 3).empty());
    EXPECT_TRUE(out->RowsInPlace(2, 0, 3).empty());
    // A moved row breaks the block where it lies; the rows after it are still one.
    out->SetValue(4, std::vector<double>{1, 2});
    EXPECT_TRUE(out->RowsInPlace(2, 3, 3).empty());
    // Steps 5 to 8, four rows of three points, do not touch the moved row 4 and are still handed
    // out.
    EXPECT_EQ(out->RowsInPlace(5, 4, 3).size(), 12u);
    // A start-up line has no rows of its own.
    out->AddStartup(2.0);
    EXPECT_TRUE(out->StartupLoads()->RowsInPlace(5, 4, 3).empty());
}

}  // namespace
}  // namespace kx
