// The LP file against the tools that read it: GLPK checks it, CBC, the program's HiGHS
// and scipy's HiGHS (through an independent reader of the format) solve it to the same
// optimum; models
// the file cannot hold are refused before a file is written.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kx::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A model and what it should give: the optimum by hand, or the independent plant
// model's (Python, scipy) when it comes from a plant.
struct TLpModel {
    std::unique_ptr<TeEngCalculation> Eng;
    std::unique_ptr<TKxSolverCalc> Calc;
    double Expected = NaN;
};

TLpModel PlantModel(const TMilpPlant& plant, bool readable)
{
    TLpModel m;
    m.Eng = BuildMilpEngine(plant);
    m.Calc = std::make_unique<TKxSolverCalc>(m.Eng.get(), solvEngCbc);
    m.Calc->SetDebugVarNames(readable);
    m.Calc->CreateModel();
    EXPECT_FALSE(m.Calc->InfeasibleInCreateModel());
    QString error;
    m.Expected = ReferenceObjective(plant, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return m;
}

// Twelve boilers and a unit that takes 100,000 and gives 200,000 of heat: the node
// balance is a long row, and the unit's terms merge to 100,000 (once written "1e+05"
// and cut at its "+", which CBC read as another model).
TMilpPlant BigMergedCoefficientPlant()
{
    TMilpPlant p = BoilerPlant(3);
    p.Units.clear();
    p.Balances[0].Demand.assign(4, 100090.0);
    for (int i = 1; i <= 12; ++i)
        p.Units.push_back(MilpBoiler(0, QStringLiteral("Boiler %1").arg(i), 15.0, 0.0, 0.9, 30.0 + i));
    TMilpUnit big;
    big.Name = QStringLiteral("Heat booster");
    big.Lines = {TMilpLine{0, false, 200000.0, 0.0, 0.0}, TMilpLine{0, true, 100000.0, 0.0, 0.0},
                 TMilpLine{2, true, 1.0, 0.0, 0.0}};
    p.Units.push_back(big);
    TMilpBalance el = MilpDemand(0, 2, {});
    el.Supply = true;
    el.SupplyCost.assign(4, 1500.0);
    p.Balances.push_back(el);
    return p;
}

// Units whose readable names were one name: their variables merged (32 became 16).
TMilpPlant ClashingNamesPlant()
{
    TMilpPlant p = BoilerPlant(5);
    p.Units.clear();
    const char* names[] = {"Boiler 1", "Boiler-1", "boiler", "Boiler", "Kessel S\u00fcd", "Kessel S\u00f6d"};
    for (int i = 0; i < 6; ++i)
        p.Units.push_back(MilpBoiler(0, QString::fromUtf8(names[i]), 2.0 + i, 0.5 * i, 0.9, 20.0 + 7.0 * i));
    p.Balances[0].Demand = {0.0, 9.0, 14.5, 3.0, 11.0, 7.0};
    return p;
}

// Every kind of bound and an integer: x in [-5, 10], y free, z fixed, n integer from
// 0, k integer in [-3, 7], on a binary fixed at 1, w with a negative upper bound.
// Minimum by hand: x = -5, y = -8.5, k = -2, n = 3, on = 1, z = 2.5, w = -1: -5.
TLpModel BoundsModel()
{
    TLpModel m;
    m.Eng = std::make_unique<TeEngCalculation>();
    m.Calc = std::make_unique<TKxSolverCalc>(m.Eng.get(), solvEngCbc);
    TKxSolverCalc& c = *m.Calc;
    c.Variables().Add("x", TKxSolverVarKind::Continuous, -5.0, 10.0);
    c.Variables().Add("y", TKxSolverVarKind::Continuous, -KxSolverInfinite, KxSolverInfinite);
    c.Variables().Add("z", TKxSolverVarKind::Continuous, 2.5, 2.5);
    c.Variables().Add("n", TKxSolverVarKind::Integer, 0.0, KxSolverInfinite);
    c.Variables().Add("k", TKxSolverVarKind::Integer, -3.0, 7.0);
    c.Variables().Add("on", TKxSolverVarKind::Binary, 1.0, 1.0);
    c.Variables().Add("w", TKxSolverVarKind::Continuous, -2.0, -1.0);
    for (const char* v : {"x", "y", "k", "on", "z"}) c.AddObjective(v, 1.0);
    c.AddObjective("n", 2.0);
    c.AddObjective("w", -1.0);
    c.AddConstraint("c1", "y - x >= -3.5");
    c.AddConstraint("c2", "n >= 2.5");
    c.AddConstraint("c3", "k + x >= -7.25");
    m.Expected = -5.0;
    return m;
}

// Bounds by true infinities, free variables: f free, u from 0 up, l up to 4, v free by
// the markers' and the infinities' mix, w from -5 up. Minimum by hand: f = -3, u = 0,
// l = 4, v = -1, w = -5: -13.
TLpModel InfiniteBoundsModel()
{
    TLpModel m;
    m.Eng = std::make_unique<TeEngCalculation>();
    m.Calc = std::make_unique<TKxSolverCalc>(m.Eng.get(), solvEngCbc);
    TKxSolverCalc& c = *m.Calc;
    c.Variables().Add("f", TKxSolverVarKind::Continuous, -Inf, Inf);
    c.Variables().Add("u", TKxSolverVarKind::Continuous, 0.0, Inf);
    c.Variables().Add("l", TKxSolverVarKind::Continuous, -Inf, 4.0);
    c.Variables().Add("v", TKxSolverVarKind::Continuous, -KxSolverInfinite, Inf);
    c.Variables().Add("w", TKxSolverVarKind::Continuous, -5.0, Inf);
    for (const char* v : {"f", "u", "v", "w"}) c.AddObjective(v, 1.0);
    c.AddObjective("l", -1.0);
    c.AddConstraint("c1", "f >= -3");
    c.AddConstraint("c2", "u + l >= 1");
    c.AddConstraint("c3", "v - f >= 2");
    m.Expected = -13.0;
    return m;
}

// Names of one letter and leading parts of keywords, as rows, bounds, a binary and an
// integer (GLPK took "b" at a line's start as "bounds"). Minimum by hand: b = 1, g = 5,
// ma = 2, and -i + m + s = -1 (i = 4, m = 3, s = 0): -3 - 5 - 2 - 1 = -11.
TLpModel OneLetterNamesModel()
{
    TLpModel m;
    m.Eng = std::make_unique<TeEngCalculation>();
    m.Calc = std::make_unique<TKxSolverCalc>(m.Eng.get(), solvEngCbc);
    TKxSolverCalc& c = *m.Calc;
    c.Variables().Add("b", TKxSolverVarKind::Binary, 0.0, 1.0);
    c.Variables().Add("g", TKxSolverVarKind::Integer, 0.0, 7.0);
    c.Variables().Add("i", TKxSolverVarKind::Continuous, 0.0, 4.0);
    c.Variables().Add("m", TKxSolverVarKind::Continuous, 1.0, KxSolverInfinite);
    c.Variables().Add("s", TKxSolverVarKind::Continuous, -Inf, Inf);
    c.Variables().Add("ma", TKxSolverVarKind::Continuous, 0.0, 2.0);
    c.AddObjective("b", -3.0);
    for (const char* v : {"g", "i", "ma"}) c.AddObjective(v, -1.0);
    for (const char* v : {"m", "s"}) c.AddObjective(v, 1.0);
    c.AddConstraint("b", "b + g <= 6.5");
    c.AddConstraint("g", "i - m <= 2");
    c.AddConstraint("i", "s + m >= 3");
    c.AddConstraint("m", "s >= -1");
    c.AddConstraint("bo", "ma + i <= 10");
    c.AddConstraint("en", "m <= 3");
    m.Expected = -11.0;
    return m;
}

// No rows (GLPK and CBC read no file without one): x in [-3, 4] at cost 2, and a
// model without cost either.
TLpModel NoRowsModel(bool withCost)
{
    TLpModel m;
    m.Eng = std::make_unique<TeEngCalculation>();
    m.Calc = std::make_unique<TKxSolverCalc>(m.Eng.get(), solvEngCbc);
    m.Calc->Variables().Add("x", TKxSolverVarKind::Continuous, -3.0, 4.0);
    if (withCost) m.Calc->AddObjective("x", 2.0);
    m.Expected = withCost ? -6.0 : 0.0;
    return m;
}

// The program's HiGHS (the npm build under node, through the wrapper the driver starts)
// on the file: its optimum, NaN when it reports no optimal solution.
double ProgramHighsObjective(const QString& lpFile, QString& output)
{
    const QString wrapper =
        QDir::cleanPath(QDir(DataDir()).filePath(QStringLiteral("../../solvers/highs/highs-cli.js")));
    QProcess p;
    p.start(QStringLiteral("node"), {wrapper, lpFile, QStringLiteral("--solution_file"), lpFile + QStringLiteral(".sol")});
    if (!p.waitForFinished(WaitLimitMs)) return std::nan("");
    output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (p.exitCode() != 0 || !output.contains(QLatin1String("Model status        : Optimal"))) return std::nan("");
    const qsizetype at = output.indexOf(QLatin1String("Objective value     :"));
    if (at < 0) return std::nan("");
    bool ok = false;
    const double v = output.mid(at + 21).section(QLatin1Char('\n'), 0, 0).trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

class SolverLpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram(QStringLiteral("cbc")) || !HaveProgram(QStringLiteral("glpsol")) ||
            !HaveProgram(QStringLiteral("node")))
            GTEST_SKIP() << "cbc, glpsol or node missing (scripts/install-deps.sh)";
    }
};

TEST_F(SolverLpFile, GlpkReadsAndCbcAndHighsSolveToTheSameOptimum)
{
    struct TLpFileCase {
        const char* Name;
        std::function<TLpModel()> Model;
        int32_t RoundTo = -6;
    };
    const TLpFileCase cases[] = {
        {"long-row-big-merged-coefficients", [] { return PlantModel(BigMergedCoefficientPlant(), false); }},
        {"bounds-and-integers", BoundsModel},
        {"readable-names-that-clash", [] { return PlantModel(ClashingNamesPlant(), true); }, 0},
        {"readable-plant", [] { return PlantModel(ChpBoilerStorePlant(9), true); }, 0},
        {"infinite-bounds", InfiniteBoundsModel},
        {"one-letter-names", OneLetterNamesModel},
        {"no-rows", [] { return NoRowsModel(true); }},
        {"no-rows-no-cost", [] { return NoRowsModel(false); }},
    };
    for (const TLpFileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLpModel m = c.Model();
        m.Calc->SetLpRoundTo(c.RoundTo);
        const QString file = QDir(NewTempFolder(QStringLiteral("lpfile"))).filePath(QString::fromLatin1(c.Name) + ".lp");
        ASSERT_EQ(m.Calc->WriteLp(file), file);
        QString log;
        EXPECT_TRUE(GlpsolAccepts(file, log)) << log.toStdString();
        const TSolverRun cbc = RunCbc(file);
        ASSERT_TRUE(cbc.Ok) << cbc.Status.toStdString() << "\n" << cbc.Output.toStdString();
        QString error;
        const double highs = ScipyLpObjective(file, error);
        ASSERT_FALSE(std::isnan(highs)) << error.toStdString();
        const double tol = 1e-6 * std::max(1.0, std::fabs(m.Expected));
        EXPECT_NEAR(cbc.Objective, m.Expected, tol);
        EXPECT_NEAR(highs, m.Expected, tol);
        QString output;
        EXPECT_NEAR(ProgramHighsObjective(file, output), m.Expected, tol) << output.toStdString();
        // CBC read every name as written (it renames the columns of names it rejects).
        EXPECT_FALSE(cbc.Values.empty());
        for (const auto& [name, value] : cbc.Values)
            EXPECT_TRUE(m.Calc->Variables().ContainsKey(name.toStdString())) << name.toStdString();
    }
}

TEST(SolverLpNames, ReadableNamesNeverMergeTwoUnits)
{
    // Plain and readable names give the same number of variables.
    const TMilpPlant plant = ClashingNamesPlant();
    int32_t counts[2] = {};
    for (bool readable : {false, true}) {
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
        TKxSolverCalc calc(eng.get(), solvEngCbc);
        calc.SetDebugVarNames(readable);
        calc.CreateModel();
        counts[readable] = calc.Variables().Count();
        EXPECT_NO_THROW(calc.LpText());
    }
    EXPECT_EQ(counts[1], counts[0]);
}

TEST(SolverLpNames, TheFormatsNameRules)
{
    struct TNameCase {
        std::string Name;
        bool Valid;
    };
    const TNameCase cases[] = {
        {"x", true},          {"On_ECU_1_0_0_1", true}, {"a.b", true},      {"B?X#1", true},
        {"ECUPeak1", true},   {"east", true},           {"eels", false},    {"!\"#$%&'(),;?@_`{}~", true},
        // No keyword of the format (the writer puts a blank before them where a line
        // starts, for GLPK).
        {"b", true},          {"M", true},              {"g", true},        {"i", true},   {"bo", true},
        {std::string(255, 'a'), true},                  {std::string(256, 'a'), false},
        {"", false},          {"1x", false},            {".x", false},      {"a b", false},
        {"a[1]", false},      {"a:b", false},           {"a<b", false},     {"a\nb", false},
        {"a/b", false},       {"a|b", false},           {"a+b", false},     {"a-b", false},
        {"e5", false},        {"E", false},             {"ee1", false},     {"End", false},
        {"free", false},      {"INF", false},           {"st", false},      {"K\xc3\xa4se", false},
    };
    for (const TNameCase& c : cases) EXPECT_EQ(*LpNameFault(c.Name) == 0, c.Valid) << c.Name;
}

TEST(SolverLpNames, InvalidOrRepeatedNamesOfACallerAreErrors)
{
    TeEngCalculation eng;
    auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const ELpModelError& e) {
            return e.Message().toStdString();
        }
        return "no error";
    };
    {
        TKxSolverCalc calc(&eng, solvEngCbc);
        calc.AddConstraint("R", "x >= 1");
        EXPECT_NE(message([&] { calc.AddConstraint("R", "y >= 1"); }).find("Two rows are named \"R\""), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint("_C7", "y >= 1"); }).find("_C7"), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint("Row 1", "y >= 1"); }).find("Row 1"), std::string::npos);
        // Names print as the user wrote them, long ones to 80 whole characters.
        EXPECT_NE(message([&] { calc.AddConstraint("w\u00e4rme 1", "y >= 1"); }).find("\"w\u00e4rme 1\""), std::string::npos);
        std::string longName = "a ";
        for (int i = 0; i < 100; ++i) longName += "\u00e4";
        const std::string shown = "\"a " + longName.substr(2, 2 * 78) + "...\"";
        EXPECT_NE(message([&] { calc.AddConstraint(longName, "y >= 1"); }).find(shown), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint({}, "x + Boiler 1 >= 1"); }).find("_C2"), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint({}, "x + 2y >= 1"); }).find("coefficient"), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint({}, "x + y"); }).find("operator"), std::string::npos);
        EXPECT_NE(message([&] { calc.AddConstraint({}, "x >= y"); }).find("right-hand side"), std::string::npos);
        // Each refusal names the row's own fault (and rows the readers reject or read
        // as another row are refused).
        const std::pair<const char*, const char*> rows[] = {
            {"x + a b >= 1", "the names \"a\" and \"b\" follow each other without a sign"},
            {"x + 2 3 y >= 1", "a coefficient follows a coefficient"},
            {"x >= 1e999", "the right-hand side 1e999 is not finite"},
            {"1e999 x >= 1", "the coefficient 1e999 is not finite"},
            {"1E15 x >= 1", "the coefficient 1E15 is too large"},
            {"x + >= 1", "a sign stands before the operator"},
            {"x + - y >= 1", "two signs follow each other"},
            {"x + -3 y >= 1", "two signs follow each other"},
            {"x >= - 1", "the sign of the right-hand side stands apart"},
            {"2 >= 1", "a coefficient stands before the operator"},
        };
        for (const auto& [row, fault] : rows)
            EXPECT_NE(message([&] { calc.AddConstraint({}, row); }).find(fault), std::string::npos) << row;
        EXPECT_EQ(calc.Constraints().size(), 1u);  // nothing of the refused rows stays
        // What the format holds: one-letter names, a right-hand side from 1E15 on.
        EXPECT_EQ(message([&] { calc.AddConstraint("b", "b + 999999999999999 g >= 1E15"); }), "no error");
    }
    {
        TKxSolverCalc calc(&eng, solvEngCbc);
        calc.Variables().Add("Boiler 1", false, 0.0, 1.0);
        EXPECT_NE(message([&] { calc.LpText(); }).find("\"Boiler 1\""), std::string::npos);
    }
    {
        TKxSolverCalc calc(&eng, solvEngCbc);
        calc.AddObjective("x[1]", 1.0);
        EXPECT_NE(message([&] { calc.LpText(); }).find("\"x[1]\""), std::string::npos);
    }
}

TEST(SolverLpNumbers, NumbersThatAreNotFiniteAreRefusedBeforeAFileIsWritten)
{
    struct TBadCase {
        const char* Name;
        std::function<void(TKxSolverCalc&)> Build;
        const char* Names;  // the item the message names
    };
    const TBadCase cases[] = {
        {"objective", [](TKxSolverCalc& c) { c.AddObjective("x", NaN); }, "variable x"},
        {"lower bound", [](TKxSolverCalc& c) { c.Variables().Add("x", false, NaN, 1.0); }, "lower bound of the variable x"},
        {"upper bound", [](TKxSolverCalc& c) { c.Variables().Add("x", false, 0.0, -Inf); },
         "upper bound of the variable x is -infinity"},
        {"lower bound +marker",
         [](TKxSolverCalc& c) { c.Variables().Add("x", false, KxSolverInfinite, KxSolverInfinite); },
         "lower bound of the variable x is +infinity"},
        {"lower bound nan", [](TKxSolverCalc& c) { c.Variables().Add("x", false, NaN, 1.0); },
         "lower bound of the variable x is no number"},
        // HiGHS reads no coefficient of 1e15 or more: a merged sum reaching it.
        {"large coefficient", [](TKxSolverCalc& c) { c.AddConstraint("R", "5E14 x + 5E14 x >= 1"); },
         "row R holds a coefficient of 1E15 or more"},
        // A number of the model builders: the second step's node balance.
        {"model row", [](TKxSolverCalc& c) { c.CreateModel(); }, "row _C7"},
    };
    TMilpPlant plant = BoilerPlant(3);
    plant.Balances[0].Demand[2] = NaN;
    const QString folder = NewTempFolder(QStringLiteral("nonfinite"));
    for (const TBadCase& bc : cases) {
        SCOPED_TRACE(bc.Name);
        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
        TKxSolverCalc calc(eng.get(), solvEngCbc);
        bc.Build(calc);
        const QString fresh = QDir(folder).filePath(QStringLiteral("fresh.lp"));
        const QString old = QDir(folder).filePath(QStringLiteral("old.lp"));
        {
            QFile f(old);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        for (const QString& fn : {fresh, old}) {
            try {
                calc.WriteLp(fn);
                ADD_FAILURE() << "no error";
            } catch (const ELpModelError& e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String(bc.Names))) << e.Message().toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(fresh));
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);  // no temporary file left
        EXPECT_THROW(calc.LpText(), ELpModelError);
    }
    // A caller's row is refused at once.
    TeEngCalculation eng;
    TKxSolverCalc calc(&eng, solvEngCbc);
    for (const char* row : {"x >= nan", "x >= NaN", "inf x >= 1", "x >= -inf", "1e999 x >= 1"})
        EXPECT_THROW(calc.AddConstraint({}, row), ELpModelError) << row;
}

TEST(SolverLpNumbers, ARowCoefficientHighsCannotReadIsRefused)
{
    // A boiler of 2E15 puts that coefficient into the balance rows: HiGHS refused the
    // file ("Unable to read LP model"); the writer names the row instead.
    TMilpPlant plant = BoilerPlant(3);
    plant.Units[0].Lines[0].Full = 2e15;
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(plant);
    TKxSolverCalc calc(eng.get(), solvEngHiGHS);
    calc.CreateModel();
    try {
        calc.LpText();
        ADD_FAILURE() << "no error";
    } catch (const ELpModelError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("holds a coefficient of 1E15 or more, which HiGHS does not read")))
            << e.Message().toStdString();
    }
}

}  // namespace
}  // namespace kx::test
