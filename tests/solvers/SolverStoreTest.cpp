// The model's storage of many records: records that stay in place across blocks, texts
// longer than a block, and the quick test of rows before merging.
#include "solvers/SolverCalc.h"

#include <gtest/gtest.h>

#include <string>

namespace kx::test {
namespace {

TEST(SolverStore, VariablesStayInPlaceAndAreFoundAcrossBlocks)
{
    // More records than the first block and two of the large ones hold.
    constexpr int32_t count = 100000;
    TKxSolverVariables vars;
    const TKxSolverVariable* first = &vars.Add("OnECU_0_0_0_0", true, 0.0, 1.0);
    for (int32_t i = 1; i < count; ++i) vars.Add("DECU_3_0_1_" + std::to_string(i), false, 0.0, double(i));
    ASSERT_EQ(vars.Count(), count);
    EXPECT_EQ(&vars.Items(0), first);
    EXPECT_EQ(first->FName, "OnECU_0_0_0_0");
    for (int32_t i = 1; i < count; i += 997) {
        const std::string name = "DECU_3_0_1_" + std::to_string(i);
        const TKxSolverVariable* v = vars.Find(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v, &vars.Items(i));
        EXPECT_EQ(v->FName, name);
        EXPECT_EQ(v->FHiBound, double(i));
    }
    EXPECT_EQ(vars.Find("DECU_3_0_1_0"), nullptr);
    EXPECT_THROW(vars.Items(count), std::out_of_range);
    int32_t seen = 0;
    for (const TKxSolverVariable& v : vars) {
        if (seen > 0) {
            ASSERT_EQ(v.FHiBound, double(seen));
        }
        ++seen;
    }
    EXPECT_EQ(seen, count);
}

TEST(SolverStore, RowsKeepTheirTextsAndOrderAlsoBeyondABlock)
{
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    // A row longer than the largest text block, between many short ones.
    std::string longRow;
    for (int i = 0; i < 200000; ++i) longRow += " + x" + std::to_string(i);
    longRow += " >= 1";
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500) calc.AddConstraint({}, longRow);
        calc.AddConstraint({}, "x" + std::to_string(i) + " >= 0");
    }
    const auto& rows = calc.Constraints();
    ASSERT_EQ(rows.size(), 3001u);
    EXPECT_EQ(rows[1500].FConstraint, longRow);
    EXPECT_EQ(rows[1500].FName, "_C1501");
    EXPECT_EQ(rows[3000].FName, "_C3001");
    EXPECT_EQ(rows[3000].FConstraint, "x2999 >= 0");
    EXPECT_EQ(rows[0].FConstraint, "x0 >= 0");
}

TEST(SolverStore, RowsWithManyNamesAreMergedOnlyWhenANameRepeats)
{
    std::string distinct;
    for (int i = 0; i < 40; ++i) distinct += " + 2 n" + std::to_string(i);
    std::string row = distinct + " <= 1";
    EXPECT_FALSE(MergeLpRowTerms(row));
    EXPECT_EQ(row, distinct + " <= 1");
    // The repeat comes after the first 32 names; numbers such as 1E-6 are no names.
    row = distinct + " - 1E-6 n0 + n39 <= 1";
    ASSERT_TRUE(MergeLpRowTerms(row));
    EXPECT_EQ(row.substr(0, 20), " + 1.999999 n0 + 2 n");
    EXPECT_NE(row.find(" + 3 n39 <= 1"), std::string::npos);
    // A name that only the right-hand side repeats is no repeat.
    row = " + a - b >= a";
    EXPECT_FALSE(MergeLpRowTerms(row));
}

}  // namespace
}  // namespace kx::test
