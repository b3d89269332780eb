// The model's containers, names and number format, and the LP file as written.
#include "solvers/SolverCalc.h"
#include "platform/rtl/NumFormat.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <random>

namespace kx::test {
namespace {

// A number, the rounding it is written with and the exact text expected for the LP file.
struct TLpNumberCase {
    // The power of ten of the last digit kept: -2 rounds to hundredths, 2 to hundreds (1234
    // becomes 1200). 0 turns rounding off and does not round to whole numbers: -0.25 stays -0.25.
    int32_t RoundTo;
    double Value;
    const char* Text;
};

TEST(SolverCalcNumbers, FormatsAsTheLpFileWritesThem)
{
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    EXPECT_EQ(calc.LpRoundTo(), -6);
    // Ties show in the scaled value: 0.125 at -2 is 12.5 hundredths and goes to the even 12, 0.375
    // is 37.5 and goes to 38. Without rounding the form changes with size: 0.0001 is plain but
    // 0.00005 takes an exponent, a whole number of 15 digits is plain but 1E15 is not. Negative
    // zero loses its sign, and 0.0000004 at -6 rounds away to 0.
    const TLpNumberCase cases[] = {
        {-2, 0.125, "0.12"},      {-2, 0.375, "0.38"},  // ties to even
        {0, 1.0 / 3.0, "0.3333333333333333"},  // 15 digits would read back as another double
        {0, 0.1 + 0.2, "0.30000000000000004"}, {-6, 0.1 + 0.2, "0.3"}, {-2, -0.125, "-0.12"},
        {0, 100000.0, "100000"}, {-6, 1.5e308, "1.5E308"}, {-6, 1e20, "1E20"},  // no overflow in rounding
        {0, 0.000001, "1E-6"},    {0, 0.00005, "5E-5"}, {0, 0.0001, "0.0001"},
        {0, 1e15, "1E15"},        {0, 123456789012345.0, "123456789012345"},
        {0, 1.5e20, "1.5E20"},    {0, -3.0, "-3"},      {0, -0.25, "-0.25"},
        {0, 0.0, "0"},            {0, -0.0, "0"},       {0, EngInfinite, "9.999999933815813E36"},
        {-6, 2.0 / 3.0, "0.666667"}, {-6, 0.0000004, "0"}, {-6, 1e-6, "1E-6"},
        {2, 1234.0, "1200"},
    };
    // One calculation serves all cases, so each sets its own rounding before it formats.
    for (const TLpNumberCase& c : cases) {
        calc.SetLpRoundTo(c.RoundTo);
        EXPECT_EQ(calc.FormatLpNumber(c.Value), c.Text) << c.Value << " at " << c.RoundTo;
    }
    // The setter accepts a rounding out of range without complaint; the error comes when a number
    // is formatted. A throw from the setter would fail the test, as it stands outside the
    // expectation.
    for (int32_t bad : {-21, 21}) {
        calc.SetLpRoundTo(bad);
        EXPECT_THROW(calc.FormatLpNumber(1.0), ERangeError);
    }
}

TEST(SolverCalcNumbers, NumbersReadBackExactlyInTheRunTimesGeneralForm)
{
    // Every text reads back as the double written (the rounded one with LpRoundTo);
    // where FloatToStr's 15 digits read back exactly, the text is FloatToStr's.
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    // A copy with fixed separators, so that the comparison with FloatToStr does not depend on the
    // locale of the machine.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    // With the mantissa this spans tiny fractions up to about 1E23, so both the plain and the
    // exponent form are met.
    std::uniform_int_distribution<int> exp10(-12, 22);
    int longer = 0;
    for (int i = 0; i < 20000; ++i) {
        double v = mant(rng) * std::pow(10.0, exp10(rng));
        // Plain random doubles nearly all need 16 or 17 digits. These two lines mix in values with
        // short texts, where the 15-digit form has to be kept.
        if (i % 3 == 0) v = std::round(v * 1000.0) / 1000.0;  // short decimals
        if (i % 7 == 0) v = std::trunc(v);                     // whole numbers
        calc.SetLpRoundTo(0);
        const std::string text = calc.FormatLpNumber(v);
        // Compared with == on purpose: a text that is off by the last bit already gives another
        // coefficient.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        const QString general = FloatToStr(v, fs);
        // FloatToStr sets the expected text only where it loses nothing. For 0.1 + 0.2 it gives
        // 0.3, which is another double, so such values are counted instead.
        if (general.toDouble() == v)
            EXPECT_EQ(QString::fromStdString(text), general) << v;
        else
            ++longer;
        calc.SetLpRoundTo(-6);
        const double q = v * 1e6;
        const double rounded = std::fabs(q) < 9007199254740992.0 ? std::nearbyint(q) / 1e6 : v;
        const std::string r = calc.FormatLpNumber(v);
        EXPECT_EQ(std::strtod(r.c_str(), nullptr), rounded) << r;
        EXPECT_LE(r.size(), text.size() + 1) << r;
    }
    // Guards the test itself: without such values the loop would pass with a formatter that stops
    // at 15 digits.
    EXPECT_GT(longer, 1000);  // the 16- and 17-digit texts were met
}

// Repeated requests and terms must not create second records, since an LP file names each variable
// by its text alone.
TEST(SolverCalcModel, ContainersKeepFirstRecordsSumTermsAndNumberRows)
{
    TeEngCalculation eng;
    eng.SetNumberOfPeriods(3);
    const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
    TKxSolverCalc calc(&eng, solvEngCbc);
    TeEngEnergyType* et = eng.EnergyTypes().Items(heat);
    const TKxSolverVariable& a = calc.GetStorageVariable(et, 0, 0, 1, 5.0);
    // The same key with another upper bound: the bound of the first call stays, and the 9.0 is
    // dropped without an error. A caller that needs a wider bound cannot get it by asking again.
    const TKxSolverVariable& b = calc.GetStorageVariable(et, 0, 0, 1, 9.0);
    // Compares addresses: both calls refer to one record, not to equal copies.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.FHiBound, 5.0);
    // "St", then the prefix of the energy type ("ETYPE_0_"), then the three indexes 0, 0 and 1.
    EXPECT_EQ(b.FName, "StETYPE_0_0_0_1");
    EXPECT_THROW(calc.Variables().Item("nothing"), EListError);

    calc.AddObjective("x", 2.5);
    calc.AddObjective("y", 1.0);
    // 2.5 - 1.0 gives 1.5, and x keeps its place before y because a later term adds to the element
    // already there.
    calc.AddObjective("x", -1.0);
    EXPECT_EQ(calc.ObjectiveElems().ValueOf("x"), 1.5);
    EXPECT_EQ(calc.ObjectiveElems().Items(0).Name, "x");

    // An unnamed row is numbered by its position among all rows, counted from 1. The named row
    // takes the tenth position, so the next unnamed one is _C11 and _C10 does not occur.
    for (int i = 0; i < 9; ++i) calc.AddConstraint({}, "x >= 0");
    calc.AddConstraint("Named", "y >= 0");
    calc.AddConstraint({}, "x + y >= 0");
    EXPECT_EQ(calc.Constraints()[8].FName, "_C9");
    EXPECT_EQ(calc.Constraints()[9].FName, "Named");
    EXPECT_EQ(calc.Constraints()[10].FName, "_C11");
}

TEST(SolverCalcModel, PrefixesPlainAndReadable)
{
    TeEngCalculation eng;
    eng.SetNumberOfPeriods(2);
    eng.AddEnergyType(QStringLiteral("Heat"));
    const int32_t el = eng.AddEnergyType(QStringLiteral("El-Grid (Øst)"));
    for (int n = 0; n < 4; ++n) eng.AddNode(QStringLiteral("N%1").arg(n));
    TeEngEnergyConversionUnit* u = nullptr;
    for (int i = 0; i <= 12; ++i) u = eng.AddEnergyConversionUnit(3, QStringLiteral("U%1").arg(i), i);
    TeEngEnergyConversionUnit* gas = eng.AddEnergyConversionUnit(2, QStringLiteral("Gas boiler (new)"), 13);
    TeEngEnergyConversionUnit* umlaut = eng.AddEnergyConversionUnit(2, QStringLiteral("Kessel Süd*2"), 14);
    TKxSolverCalc calc(&eng, solvEngCbc);
    // The plain prefix holds the unit's id and then its node: the last unit added is number 12 on
    // node 3. The prefix of an energy type has an id only.
    EXPECT_EQ(calc.EcuPrefix(u), "ECU_12_3_");
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(el)), "ETYPE_1_");
    // Prefixes follow the flag as it stands at the call: the same calculation gave plain ones just
    // above. Switching between two requests for one variable would therefore give two names.
    calc.SetDebugVarNames(true);
    // The readable name is in capitals, each blank or bracket becomes "_", and the node follows:
    // the double "_" before the 2 is the closing bracket and the separator.
    EXPECT_EQ(calc.EcuPrefix(gas), "GAS_BOILER__NEW__2_");
    EXPECT_EQ(calc.EcuPrefix(umlaut), "KESSEL_S?D_2_2_");
    // The blank, the bracket and the Ø give one "_" each here, whereas the ü above gives "?".
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(el)), "EL_GRID___ST__");
}

TEST(SolverCalcModel, ReadablePrefixesThatClashGetTheirIds)
{
    // Texts that map to one readable text would share every variable: each of them gets
    // its id; the others stay as they are. Other characters than letters and digits
    // become "_", long names are cut.
    TeEngCalculation eng;
    eng.SetNumberOfPeriods(2);
    const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
    const int32_t heat2 = eng.AddEnergyType(QStringLiteral("heat"));
    const int32_t bc = eng.AddEnergyType(QStringLiteral("B 1 C"));
    const int32_t c = eng.AddEnergyType(QStringLiteral("C"));
    for (int n = 0; n < 2; ++n) eng.AddNode(QStringLiteral("N%1").arg(n));
    // A unit and its expected prefix; the number after "#" is the unit's id.
    struct TUnitCase {
        int32_t Node;
        const char* Name;
        const char* Prefix;
    };
    // Ids count within a node: "A" is the eighth unit of node 0 and gets #7, "A 0 B" is the second
    // of node 1 and gets #1. A case put in between shifts the ids of the later ones on its node.
    // The last pair clashes only when joined with an energy type: both ways give A_0_B_1_C_.
    const TUnitCase cases[] = {
        {0, "Boiler 1", "BOILER_1#0_0_"},   {0, "Boiler-1", "BOILER_1#1_0_"},
        {0, "boiler", "BOILER#2_0_"},       {0, "Boiler", "BOILER#3_0_"},
        {0, "Kessel S\u00fcd", "KESSEL_S?D#4_0_"}, {0, "Kessel S\u00f6d", "KESSEL_S?D#5_0_"},
        {1, "Boiler", "BOILER_1_"},         // another node: no clash
        {0, "Wood/Chips [2]: a<b", "WOOD_CHIPS__2___A_B_0_"},
        // A_0_ + B_1_C_ and A_0_B_1_ + C_ are one text (a market variable holds both).
        {0, "A", "A#7_0_"},                 {1, "A 0 B", "A_0_B#1_1_"},
    };
    std::vector<TeEngEnergyConversionUnit*> units;
    for (const TUnitCase& u : cases)
        units.push_back(eng.AddEnergyConversionUnit(u.Node, QString::fromUtf8(u.Name), 0));
    // A name of 300 characters is cut to 64; the node is added after the cut and so is never lost.
    TeEngEnergyConversionUnit* longName = eng.AddEnergyConversionUnit(1, QString(300, QLatin1Char('x')), 0);
    TKxSolverCalc calc(&eng, solvEngCbc);
    calc.SetDebugVarNames(true);
    for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(calc.EcuPrefix(units[i]), cases[i].Prefix) << cases[i].Name;
    EXPECT_EQ(calc.EcuPrefix(longName), std::string(64, 'X') + "_1_");
    // Both sides of a clash get an id, the first one too, so neither keeps the bare name.
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(heat)), "HEAT#0_");
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(heat2)), "HEAT#1_");
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(bc)), "B_1_C_");
    EXPECT_EQ(calc.EnergyTypePrefix(eng.EnergyTypes().Items(c)), "C_");
}

// A row may name a variable only once to be read reliably, so repeated terms are summed into the
// place of the first.
TEST(SolverCalcModel, RowsNamingAVariableTwiceAreMerged)
{
    struct TMergeCase {
        const char* In;
        const char* Out;  // null: unchanged
    };
    // A term without a number counts as 1: - A and - A give - 2 A. A sum of 0 keeps its term, so D
    // is still named in the row. Rows without a repeat must come back character for character,
    // even with unusual spacing such as "+1 U1".
    const TMergeCase cases[] = {
        {" + 8 D1 - 5 D1 + 2 On - 1.5 On = 4", " + 3 D1 + 0.5 On = 4"},
        {" - 1.0 D + 1.0 D + X >= 0", " + 0 D + X >= 0"},
        {"- A + B - A <= 1", " - 2 A + B <= 1"},
        {" +1 U1 +1 U2 <= 1", nullptr},
        {"3 Start - On1 - On2 <= 0", nullptr},
        {" + 2 A - 3 B = -5", nullptr},
        // A sum is written by the LP number form: "1e+05" broke lines inside the number.
        {" + 200000 D - 100000 D + X >= 0", " + 100000 D + X >= 0"},
        {" + 1E15 D + 1E15 D >= 0", " + 2E15 D >= 0"},
    };
    for (const TMergeCase& c : cases) {
        std::string row = c.In;
        // The result tells whether anything was merged, which is why a null Out expects false.
        EXPECT_EQ(MergeLpRowTerms(row), c.Out != nullptr) << c.In;
        EXPECT_EQ(row, c.Out ? c.Out : c.In);
    }
    // The sums are rounded as every number is.
    std::string row = " + 0.1 a + 0.2 a >= 0";
    // Without rounding the sum would be written as 0.30000000000000004.
    ASSERT_TRUE(MergeLpRowTerms(row, -6));
    EXPECT_EQ(row, " + 0.3 a >= 0");
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    // AddConstraint merges by itself, so callers can append terms without looking for repeats.
    calc.AddConstraint({}, " + 4 x - 1 x >= 1");
    EXPECT_EQ(calc.Constraints().back().FConstraint, " + 3 x >= 1");
}

// The LP file's lines without their CR LF ends (which the test checks as well).
QStringList LpLines(const std::string& text)
{
    // EXPECT and not ASSERT, because an ASSERT of gtest returns without a value and the function
    // has to return the lines.
    EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
    QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    // The split leaves an empty piece after the last line end; it is checked and removed so that
    // the lists in the tests end with "End".
    EXPECT_EQ(lines.back(), QString());
    lines.removeLast();
    // A lone CR or LF survives the split and is caught here.
    for (const QString& l : lines) EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r')));
    return lines;
}

TEST(SolverCalcWriter, EmptyObjectiveGetsTheDummyVariable)
{
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    const QStringList lines = LpLines(calc.LpText());
    // Without rows GLPK and CBC read no file: a row that always holds stands in.
    EXPECT_EQ(lines, (QStringList{"Minimize", "OBJ: 0 __dummy", "Subject To", "_C0: 0 __dummy >= 0", "Bounds",
                                  "__dummy <= 0", "Binaries", "End"}));
    // The dummy is also registered as a variable, not just written into the text. Its upper bound
    // 0 and the format's default lower bound 0 fix it at 0.
    ASSERT_NE(calc.Variables().Find("__dummy"), nullptr);
}

// The first term stands on the OBJ line with its own sign, each later one on a line of its own.
TEST(SolverCalcWriter, ObjectiveSignsBoundsAndBinaries)
{
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    calc.AddObjective("x", -3.0);
    calc.AddObjective("y", -3.0);
    calc.AddObjective("z", 2.0);
    calc.Variables().Add("x", false, 0.0, 7.5);
    // From 0 to infinity is the default range of the LP format, so this variable gets no line
    // under Bounds.
    calc.Variables().Add("unbounded", false, 0.0, KxSolverInfinite);
    calc.Variables().Add("on", true, 0.0, 1.0);
    calc.AddConstraint({}, "x + on >= 1");
    const QStringList lines = LpLines(calc.LpText());
    EXPECT_EQ(lines, (QStringList{"Minimize", "OBJ: -3 x", " - 3 y", " + 2 z", "Subject To", "_C1: x + on >= 1",
                                  "Bounds", "x <= 7.5", "Binaries", "on", "End"}));
}

TEST(SolverCalcWriter, EveryBoundAndKindIsWritten)
{
    // Lower bounds other than 0 were dropped ([-5, 10] solved as [0, 10]).
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    // Without this the default rounding would write the bound 1/3 as 0.333333.
    calc.SetLpRoundTo(0);
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct TBoundCase {
        const char* Name;
        TKxSolverVarKind Kind;
        double Lo, Hi;
    };
    const TBoundCase cases[] = {
        {"x", TKxSolverVarKind::Continuous, -5.0, 10.0},
        {"y", TKxSolverVarKind::Continuous, -KxSolverInfinite, KxSolverInfinite},
        {"q", TKxSolverVarKind::Continuous, -KxSolverInfinite, 4.0},
        {"p", TKxSolverVarKind::Continuous, 1.0 / 3.0, KxSolverInfinite},
        {"z", TKxSolverVarKind::Continuous, 2.5, 2.5},
        {"w", TKxSolverVarKind::Continuous, 0.0, -1.0},  // not "w <= -1": some readers free w then
        {"u", TKxSolverVarKind::Continuous, 0.0, 7.0},
        {"n", TKxSolverVarKind::Integer, 0.0, KxSolverInfinite},
        {"k", TKxSolverVarKind::Integer, -3.0, 7.0},
        {"on", TKxSolverVarKind::Binary, 0.0, 1.0},
        {"fixedOn", TKxSolverVarKind::Binary, 1.0, 1.0},  // "Binaries" would make it 0 .. 1
        // Infinities of either side are unbounded, as the markers are (they were refused).
        {"f", TKxSolverVarKind::Continuous, -Inf, Inf},
        {"h", TKxSolverVarKind::Continuous, 0.0, Inf},
        {"r", TKxSolverVarKind::Continuous, -Inf, 2.0},
        {"t", TKxSolverVarKind::Continuous, -2.0, Inf},
        // Where a line starts, GLPK reads a leading part of a section keyword as the
        // keyword ("b" as "bounds", "ma" as "maximize"), after a blank as a name.
        {"m", TKxSolverVarKind::Continuous, 0.0, 3.0},
        {"ma", TKxSolverVarKind::Continuous, -1.0, -1.0},
        {"b", TKxSolverVarKind::Binary, 0.0, 1.0},
        {"g", TKxSolverVarKind::Integer, 0.0, 7.0},
    };
    for (const TBoundCase& c : cases) calc.Variables().Add(c.Name, c.Kind, c.Lo, c.Hi);
    // An objective keeps the dummy variable out, which would otherwise add its own line to the
    // bounds compared below.
    calc.AddObjective("x", 1.0);
    const QStringList lines = LpLines(calc.LpText());
    const qsizetype b = lines.indexOf(QStringLiteral("Bounds"));
    ASSERT_GE(b, 0);
    // An upper bound alone is not enough for q and r: the format would take 0 as the lower one, so
    // "-inf" is written. The integer n has the default range and appears under Generals only. The
    // fixed binary moves to Generals, where its bound of 1 holds.
    EXPECT_EQ(lines.mid(b), (QStringList{"Bounds", "-5 <= x <= 10", "y free", "-inf <= q <= 4",
                                         "p >= 0.3333333333333333", "z = 2.5", "0 <= w <= -1", "u <= 7",
                                         "-3 <= k <= 7", "fixedOn = 1", "f free", "-inf <= r <= 2", "t >= -2",
                                         " m <= 3", " ma = -1", " g <= 7", "Binaries", "on", " b", "Generals",
                                         "n", "k", "fixedOn", " g", "End"}));
}

TEST(SolverCalcWriter, LongRowsAreSplitAtTheirSigns)
{
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    // 200 characters stay on one line, 201 are cut at every "+".
    const std::string tail = " + Bx + Cx >= 0";
    // The 3 is the length of the leading " - ". With a tail of 15 characters the name gets 182
    // letters here and 183 in the next row. The limit applies to the row without its label: "R200:
    // " makes the written line longer than 200.
    const std::string row200 = " - " + std::string(200 - 3 - tail.size(), 'A') + tail;
    const std::string row201 = " - " + std::string(201 - 3 - tail.size(), 'A') + tail;
    // Checks the arithmetic above, since a row off by one would miss the limit that is tested.
    ASSERT_EQ(row200.size(), 200u);
    ASSERT_EQ(row201.size(), 201u);
    calc.AddConstraint("R200", row200);
    calc.AddConstraint("R201", row201);
    // Without "+" the cut is at "-" between terms, never in an exponent.
    std::string minus = " - 1E-6 x1";
    for (int i = 2; i < 30; ++i) minus += " - 1E-6 x" + std::to_string(i);
    minus += " >= -5";
    calc.AddConstraint("Minus", minus);
    // A caller's "e+05" holds a "+" that starts no term; every line break falls
    // between terms: the lines rejoined give the row.
    std::string mixed = " + 2.5e+05 y1";
    for (int i = 2; i < 20; ++i) mixed += (i % 2 ? " - 1e-07 y" : " + 3.25E+12 y") + std::to_string(i);
    mixed += " - y0 <= 7";
    calc.AddConstraint("Mixed", mixed);
    const QStringList lines = LpLines(calc.LpText());
    // A list search with a regular expression matches whole strings, hence the ".*" after the
    // label.
    const qsizetype r200 = lines.indexOf(QRegularExpression(QStringLiteral("R200: .*")));
    ASSERT_GE(r200, 0);
    EXPECT_EQ(lines[r200], QString::fromStdString("R200: " + row200));
    // The blank before a sign stays at the end of the old line, and the new line starts with a
    // blank of its own.
    EXPECT_EQ(lines[r200 + 1], QString::fromStdString("R201:  - " + std::string(201 - 3 - tail.size(), 'A') + " "));
    EXPECT_EQ(lines[r200 + 2], QStringLiteral(" + Bx "));
    EXPECT_EQ(lines[r200 + 3], QStringLiteral(" + Cx >= 0"));
    EXPECT_EQ(lines[r200 + 4], QStringLiteral("Minus:  - 1E-6 x1 "));
    EXPECT_EQ(lines[r200 + 5], QStringLiteral(" - 1E-6 x2 "));
    EXPECT_EQ(lines[r200 + 32], QStringLiteral(" - 1E-6 x29 >= "));
    EXPECT_EQ(lines[r200 + 33], QStringLiteral(" -5"));
    QString joined;
    qsizetype at = r200 + 34;
    ASSERT_TRUE(lines[at].startsWith(QLatin1String("Mixed: ")));
    joined = lines[at].mid(7);
    // Continuation lines run up to the next section. Each has to start with a sign followed by a
    // blank; a cut inside "e+05" would start with " +05" and fail.
    while (!lines[++at].startsWith(QLatin1String("Bounds"))) {
        ASSERT_TRUE(lines[at].startsWith(QLatin1String(" + ")) || lines[at].startsWith(QLatin1String(" - ")))
            << lines[at].toStdString();
        // Drops the blank that the split put in front, so that the joined text can equal the row.
        joined += lines[at].mid(1);
    }
    EXPECT_EQ(joined, QString::fromStdString(mixed));
    // The terms y1 to y19 and y0 make 20 lines.
    EXPECT_EQ(at - r200 - 34, 20);  // one term a line
    // GLPK reads the split rows back.
    if (HaveProgram(QStringLiteral("glpsol"))) {
        calc.Variables().Add("x1", false, 0.0, 1.0);
        const QString file = QDir(NewTempFolder()).filePath(QStringLiteral("split.lp"));
        calc.WriteLp(file);
        QString log;
        EXPECT_TRUE(GlpsolAccepts(file, log)) << log.toStdString();
    }
}

TEST(SolverCalcWriter, WritesSevenBitTextToANewOrGivenFile)
{
    TeEngCalculation eng;
    eng.SetNumberOfPeriods(3);
    eng.AddEnergyType(QStringLiteral("Wärme"));
    TKxSolverCalc calc(&eng, solvEngCbc);
    calc.SetDebugVarNames(true);
    const TKxSolverVariable& v = calc.GetStorageVariable(eng.EnergyTypes().Items(0), 0, 0, 1, 3.0);
    EXPECT_EQ(v.FName, "StW?RME_0_0_1");
    calc.AddObjective(v.FName, 1.0);

    // An empty name makes WriteLp choose a file name and return it, so the caller has to remove
    // the file.
    const QString name = calc.WriteLp(QString());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QLatin1String("kxsolver-{")));
    EXPECT_TRUE(name.endsWith(QLatin1String("}.lp")));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Closed before the removal, as Windows does not delete an open file.
    f.close();
    QFile::remove(name);
    EXPECT_EQ(bytes.toStdString(), calc.LpText());
    EXPECT_TRUE(bytes.startsWith("Minimize\r\n"));  // no byte-order mark
    // The cast matters where char is signed: a byte from 128 up would be negative and pass the
    // comparison.
    for (char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 128u);

    const QString given = QDir(NewTempFolder()).filePath(QStringLiteral("given.lp"));
    {
        // An old file longer than the model: if it were overwritten without being cut, the rest of
        // the x characters would show in the size. The block closes it before WriteLp opens it.
        QFile old(given);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    EXPECT_EQ(calc.WriteLp(given), given);
    EXPECT_EQ(QFileInfo(given).size(), qint64(calc.LpText().size()));
    // Missing folders are not created; the write fails with an exception.
    EXPECT_THROW(calc.WriteLp(QDir(NewTempFolder()).filePath(QStringLiteral("no/such/folder/x.lp"))), EInOutError);
}

// The whole file of a boiler that meets a demand over two steps.
TEST(SolverCalcWriter, GoldenBoilerModel)
{
    TMilpPlant plant = BoilerPlant(3);
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngCbc);
    calc.CreateModel();
    // DECU is the share of full load: 15 DECU = 10.182653 gives about 0.679 in the first step, and
    // _C3 and _C2 then force both On variables to 1. Over both steps the cost is 500 * 21.639002 /
    // 15, about 721.30. _C1 sets the state before the period to off.
    const char* const golden =
        "Minimize\r\n"
        "OBJ: 500 DECU_0_0_1_1\r\n"
        " + 500 DECU_0_0_1_2\r\n"
        "Subject To\r\n"
        "_C1: OnECU_0_0_0_0 = 0\r\n"
        "_C2: - OnECU_0_0_1_1 + OnECU_0_0_0_1 >= 0\r\n"
        "_C3: - DECU_0_0_1_1 + OnECU_0_0_1_1 >= 0\r\n"
        "_C4:  + 15 DECU_0_0_1_1 = 10.182653\r\n"
        "_C5: - OnECU_0_0_1_2 + OnECU_0_0_0_2 >= 0\r\n"
        "_C6: - DECU_0_0_1_2 + OnECU_0_0_1_2 >= 0\r\n"
        "_C7:  + 15 DECU_0_0_1_2 = 11.456349\r\n"
        "Bounds\r\n"
        "DECU_0_0_1_1 <= 1\r\n"
        "DECU_0_0_1_2 <= 1\r\n"
        "Binaries\r\n"
        "OnECU_0_0_0_0\r\n"
        "OnECU_0_0_0_1\r\n"
        "OnECU_0_0_1_1\r\n"
        "OnECU_0_0_0_2\r\n"
        "OnECU_0_0_1_2\r\n"
        "End\r\n";
    // Compares every character, so a changed order of rows or variables fails here even when the
    // optimum stays the same.
    EXPECT_EQ(calc.LpText(), golden);
}

}  // namespace
}  // namespace kx::test
