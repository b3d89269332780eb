// The draft comparison's small sheet: its formula evaluator on a table of cases, its
// present value and rate of return against LibreOffice Calc on the same inputs, and the
// model's input recognition, recalculation and protection.
#include "compare/ui/DraftSheet.h"
#include "tests/economy/CalcReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

// A1 = 2, B1 = 3, C1 = "abc", D1 = 0, A2 empty, B2 = the error of a division by zero.
TSheetValue DraftCells(int Row, int Column)
{
    if (Row == 0 && Column == 0) return TSheetValue::OfNumber(2);
    if (Row == 0 && Column == 1) return TSheetValue::OfNumber(3);
    if (Row == 0 && Column == 2) return TSheetValue::OfText(QStringLiteral("abc"));
    if (Row == 0 && Column == 3) return TSheetValue::OfNumber(0);
    if (Row == 1 && Column == 1) return TSheetValue::OfError(kSheetDivError);
    if (Row > 10 || Column > 10) return TSheetValue::OfError(kSheetRefError);
    return {};
}

struct TDraftFormulaCase {
    const char* Formula;
    double Number;        // when Text is empty
    const char* Text;     // an error or a text result
};

TEST(DraftSheetFormula, EvaluatesTheCasesAsASpreadsheetDoes)
{
    const TDraftFormulaCase cases[] = {
        // numbers, references and precedence
        {"1+2*3", 7, ""},
        {"(1+2)*3", 9, ""},
        {"2-3-4", -5, ""},
        {"12/3/2", 2, ""},
        {" A1 * b1 ", 6, ""},
        {"-A1*B1", -6, ""},
        {"-(A1+B1)", -5, ""},
        {"--A1", 2, ""},
        {"((A1))/(B1-1)", 1, ""},
        {"1.5*A1", 3, ""},
        {"A2+1", 1, ""},
        {"A2", 0, ""},
        // errors
        {"A1/D1", 0, "#DIV/0!"},
        {"C1+1", 0, "#VALUE!"},
        {"B2*0", 0, "#DIV/0!"},
        {"1/0+C1", 0, "#DIV/0!"},
        {"Z99", 0, "#REF!"},
        {"FOO(1)", 0, "#NAME?"},
        {"1+", 0, "#NAME?"},
        {"(1+2", 0, "#NAME?"},
        {"1 2", 0, "#NAME?"},
        // PV: payments at the end of each period by default
        {"PV(0;3;-100)", 300, ""},
        {"PV(10/100;2;-100)", 100 / 1.1 + 100 / 1.21, ""},
        {"PV(10/100;2;-100)-50", 100 / 1.1 + 100 / 1.21 - 50, ""},
        {"PV(10/100;1;0;-110)", 100, ""},
        {"PV(A1/D1;3;1)", 0, "#DIV/0!"},
        {"PV(C1;3;1)", 0, "#VALUE!"},
        {"PV(1;2)", 0, "#VALUE!"},
        // IRR(investment; yearly income; years)
        {"IRR(100;-10;5)", 0, "< -100 %"},
        {"IRR(100;500;5)", 0, "> 100 %"},
        {"IRR(100;10)", 0, "#VALUE!"},
        {"IRR(100;10;5;1)", 0, "#VALUE!"},
        {"IRR(100;C1;5)", 0, "#VALUE!"},
        {"IRR(100;10;1/0)", 0, "#DIV/0!"},
        {"IRR(100;10;1E9)", 0, "#NUM!"},
        // TriangleArea(a; b; angle in degrees)
        {"TriangleArea(3;4;90)", 6, ""},
        {"TRIANGLEAREA(3;4;30)", 3, ""},
        {"TriangleArea(3;4)", 0, "#VALUE!"},
        {"TriangleArea(3;C1;30)", 0, "#VALUE!"},
    };
    for (const TDraftFormulaCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        const TSheetValue v = EvaluateSheetFormula(QString::fromLatin1(c.Formula), DraftCells);
        if (*c.Text) {
            EXPECT_EQ(v.Str.toStdString(), c.Text);
            EXPECT_NE(v.Kind, TSheetValue::Number);
        } else {
            ASSERT_EQ(v.Kind, TSheetValue::Number) << v.Str.toStdString();
            EXPECT_NEAR(v.Num, c.Number, 1e-9);
        }
    }
}

// The rate of return of an investment paid back by a yearly income (also one that is
// never paid back) within the search's step of 0.01 %; the present value exactly; both
// as Calc computes them.
TEST(DraftSheetFormula, PresentValueAndRateOfReturnAreThoseOfCalc)
{
    struct TCase {
        double Rate, Investment, Income;
        int Years;
    };
    const TCase cases[] = {{6, 100000, 15000, 10}, {0, 5000, 1200, 5}, {8.5, 250000, 20000, 25},
                           {3, 1000, 100, 8},      {12, 40, 30, 2},     {6, 2000, 150, 12}};
    QStringList rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        // A: the present value less the investment; B: Calc's IRR over the flows from C on.
        QStringList cells{QStringLiteral("=PV(%1/100;%2;-%3)-%4").arg(c.Rate).arg(c.Years).arg(c.Income).arg(c.Investment),
                          QStringLiteral("=IRR(C%1:%2)").arg(i + 1).arg(test::SheetColumn(2 + c.Years) + QString::number(i + 1)),
                          QString::number(-c.Investment)};
        for (int y = 0; y < c.Years; ++y) cells << QString::number(c.Income);
        rows << cells.join(QLatin1Char(','));
    }
    QString problem;
    const auto sheet = test::EvaluateWithCalc(rows, problem);
    if (!sheet) GTEST_SKIP() << "LibreOffice (soffice) not installed";
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(sheet->size(), rows.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(rows[qsizetype(i)].toStdString());
        // D4 years, D5 rate, D8 extra investment, D10 improved income, as the window writes them.
        auto lookup = [&](int Row, int Column) {
            if (Column != 3) return TSheetValue();
            switch (Row) {
            case 3: return TSheetValue::OfNumber(c.Years);
            case 4: return TSheetValue::OfNumber(c.Rate);
            case 7: return TSheetValue::OfNumber(c.Investment);
            case 9: return TSheetValue::OfNumber(c.Income);
            default: return TSheetValue();
            }
        };
        const TSheetValue pv = EvaluateSheetFormula(QStringLiteral("PV(D5/100;D4;-D10)-D8"), lookup);
        const TSheetValue irr = EvaluateSheetFormula(QStringLiteral("IRR(D8;D10;D4)"), lookup);
        const QStringList& calc = (*sheet)[qsizetype(i)];
        ASSERT_EQ(pv.Kind, TSheetValue::Number);
        ASSERT_EQ(irr.Kind, TSheetValue::Number) << irr.Str.toStdString();
        EXPECT_NEAR(pv.Num, calc[0].toDouble(), 1e-9 * std::max(1.0, std::abs(pv.Num)));
        bool ok = false;
        const double calcRate = calc[1].toDouble(&ok) * 100;
        ASSERT_TRUE(ok) << calc[1].toStdString();
        EXPECT_NEAR(irr.Num, calcRate, 0.0101);
    }
}

TEST(DraftSheetModel, RecognisesNumbersAndRecalculatesDependentCells)
{
    TDraftSheet s;
    s.Resize(4, 4);
    s.Cell(0, 1).Format = TSheetNumberFormat::TwoDecimals;
    s.Cell(0, 2).Format = TSheetNumberFormat::Integer;
    s.SetInput(0, 0, QStringLiteral("1,234.50"));
    s.SetInput(0, 1, QStringLiteral("=A1*2"));
    s.SetInput(0, 2, QStringLiteral("=B1"));
    s.SetInput(1, 0, QStringLiteral("12,34"));  // not grouped in threes: a text
    s.SetInput(1, 1, QStringLiteral("-7.5e1"));
    EXPECT_EQ(s.Value(0, 0), TSheetValue::OfNumber(1234.5));
    EXPECT_EQ(s.DisplayText(0, 1), QStringLiteral("2469.00"));
    EXPECT_EQ(s.DisplayText(0, 2), QStringLiteral("2469"));
    EXPECT_EQ(s.Value(1, 0), TSheetValue::OfText(QStringLiteral("12,34")));
    EXPECT_EQ(s.Value(1, 1), TSheetValue::OfNumber(-75));
    // A changed input reaches the cells that depend on it through others.
    ASSERT_TRUE(s.setData(s.index(0, 0), QStringLiteral("10"), Qt::EditRole));
    EXPECT_EQ(s.DisplayText(0, 2), QStringLiteral("20"));
    EXPECT_EQ(s.data(s.index(0, 2), Qt::EditRole).toString(), QStringLiteral("=B1"));
    // DraftCells that refer to each other show an error instead of looping.
    s.SetInput(2, 0, QStringLiteral("=A4"));
    s.SetInput(3, 0, QStringLiteral("=A3+1"));
    EXPECT_EQ(s.Value(2, 0).Kind, TSheetValue::Error);
    EXPECT_EQ(s.Value(3, 0).Kind, TSheetValue::Error);
    s.SetInput(3, 0, QStringLiteral("5"));
    EXPECT_EQ(s.Value(2, 0), TSheetValue::OfNumber(5));
}

TEST(DraftSheetModel, AProtectedSheetRefusesInputInLockedCells)
{
    TDraftSheet s;
    s.Resize(2, 2);
    s.Cell(1, 0).Locked = true;
    s.SetInput(1, 0, QStringLiteral("1"));
    EXPECT_TRUE(s.setData(s.index(1, 0), QStringLiteral("2"), Qt::EditRole)) << "unprotected: every cell";
    s.SetProtected(true);
    EXPECT_FALSE(s.flags(s.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(s.setData(s.index(1, 0), QStringLiteral("3"), Qt::EditRole));
    EXPECT_EQ(s.Value(1, 0), TSheetValue::OfNumber(2));
    EXPECT_TRUE(s.flags(s.index(0, 0)) & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace kx
