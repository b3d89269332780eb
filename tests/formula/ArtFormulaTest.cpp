// The formula language as stored formulas use it: one table of texts and the
// results (or errors, with their positions) they must give.
#include "formula/ArtFormula.h"
#include "formula/FormulaMask.h"

#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace kx;

namespace {

// Expected outcomes: "=<number>" (also "=NaN", "=+Inf", "=-Inf", "=-0"),
// "'<text>'" for a string result, "!<message>" or "!<message>@<ErrPos>" for a
// FormulaException (compile or run time), "#DivByZero", "#Convert", "#Range".
struct Case {
    const char* text;
    const char* expect;
};

const Case kCases[] = {
    // Normalisation: "," is a decimal mark, ";" separates, literals are upper-cased.
    {"1,5+1", "=2.5"},
    {"MAX(1;2)", "=2"},
    {"'a,b'", "'A.B'"},
    {"'abc'=S", "=0"},
    {"'abc'=T", "=1"},
    // Identifiers run on over blanks.
    {"A + B", "!Unknown identifier 'A '@2"},
    {"A+B", "=3"},
    {"SIN (1)", "!Unknown identifier 'SIN '@4"},
    {"X AND Y", "!Unknown identifier 'X AND Y'@7"},
    {"A&B", "=1"},
    {"(A)AND(0)", "=0"},
    // SHR shifts left, SHL right (the constants expand to << and >>).
    {"(1)SHR(2)", "=4"},
    {"(8)SHL(1)", "=4"},
    {"1<<2", "=4"},
    {"8>>1", "=4"},
    {"(-1)>>60", "=15"},
    {"1<<65", "=2"},
    // Hexadecimal literals and $-variables.
    {"$1F", "=31"},
    {"$0FFFFFFFF", "=-1"},
    {"$1FFFFFFFF", "!Syntax error"},
    {"$A", "=1"},
    {"$A:=5", "=5"},
    {"$('A')+1", "=2"},
    {"$A[1;2]", "!Variable A1_2 does not exists"},
    {"$X:=5", "!Variable X does not exists"},
    {"$SIN", "!Syntax error"},
    // Comments.
    {"1+2//note", "=3"},
    {"1+{note}2", "=3"},
    {"{A}{B}1", "!Illegal character '{'@4"},
    {"{A}//x\n{B}1", "=1"},
    {"", "!Syntax error"},
    {"//only", "!Syntax error"},
    // String literals.
    {"'It''s'", "'IT'S'"},
    {"''''", "''"},
    {"'A'#66\"C\"", "'ABC'"},
    {"#65#66", "'AB'"},
    {"'abc", "!Syntax error"},
    {"#", "!Syntax error"},
    // Number literals.
    {"1E3", "=1000"},
    {"1,5e-1", "=0.15"},
    {"1E", "!Syntax error"},
    {".5", "!Syntax error"},
    {"PI", "=3.141592653589793"},
    // Lexical errors with positions (constants keep positions in the user's text).
    {"1+?", "!Illegal character '?'@3"},
    {"TRUE+?", "!Illegal character '?'@6"},
    {"1:2", "!Syntax error"},
    {"A!=B", "!Syntax error"},
    // Constants are text macros; logic and comparisons give 1 and 0.
    {"TRUE+TRUE", "=2"},
    {"NOT(0)", "=1"},
    {"(1)XOR(0)", "=1"},
    {"(6)BAND(3)", "=2"},
    {"(6)BOR(3)", "=7"},
    {"(6)BXOR(3)", "=5"},
    {"BNOT(0)", "=-1"},
    {"(7)MOD(4)", "=3"},
    // Precedence (comparisons bind weaker than AND and OR).
    {"2^3^2", "=64"},
    {"-2^2", "=-4"},
    {"1+2*3=7", "=1"},
    {"1<2&3<4", "=1"},
    {"3<2&1<4", "=1"},
    {"1|0&0", "=1"},
    {"2@3+1", "=24"},
    {"5--3", "!Syntax error"},
    {"5 - -3", "!Syntax error"},
    {"5-(-3)", "=8"},
    {"3*-2", "=-6"},
    {"-0", "=-0"},
    {"(1", "!\")\" expected"},
    {"1)", "!Syntax error"},
    // Operators on texts.
    {"'12'+'3'", "=15"},
    {"'A'+1", "'A1'"},
    {"'A'@1", "'A1'"},
    {"2@3", "'23'"},
    {"'10'>'9'", "=1"},
    {"''+1", "'1'"},
    {"''-1", "#Convert"},
    {"'ABC'=='A*'", "=1"},
    {"'ABC'LIKE'A?C'", "=1"},
    {"'abc'=='[A'", "!'[A' is an invalid mask at (3)"},
    // Integer division and NaN rules.
    {"7\\2", "=3"},
    {"-7\\2", "=-3"},
    {"-7%2", "=-1"},
    {"7%0", "#DivByZero"},
    {"(7)DIV(0)", "#DivByZero"},
    {"(0/0)\\1", "=-9223372036854775808"},
    {"(0/0)%3", "=-2"},
    {"1/0", "=+Inf"},
    {"-1/0", "=-Inf"},
    {"0/0", "=NaN"},
    {"(0/0)=(0/0)", "=0"},
    {"(0/0)<>(0/0)", "=1"},
    {"(0/0)<1", "=0"},
    {"!(0/0)", "=0"},
    {"(0/0)&1", "=1"},
    {"(-8)^(1/3)", "=NaN"},
    {"0^0", "=1"},
    {"(0/0)^0", "=1"},
    {"0^2", "=0"},
    {"2^-2", "=0.25"},
    {"MAX(1;0/0;3)", "=NaN"},
    // Calls: defaults, counts, brackets.
    {"ADD3(1)", "=111"},
    {"ADD3(1;;1)", "=12"},
    {"ADD3(;1)", "!Not enough parameters"},
    {"ADD3(1;2;3;4)", "!\")\" expected"},
    {"ADD3 (1)", "!Unknown identifier 'ADD3 '"},
    {"IFF(1)", "!Not enough parameters"},
    {"IFF(0;'YES')", "=0"},
    {"IFF(0/0;'YES';'NO')", "'YES'"},
    {"SIN(1;2)", "!\")\" expected"},
    {"SIN", "!\"(\" expected"},
    {"RND<1", "=1"},
    {"RND()>=0", "=1"},
    {"SUM()", "#Range"},
    {"SUM", "!\"(\" expected"},
    {"SUM(1;2;)", "=3"},
    {"SUM(1;;2)", "!Not enough parameters"},
    {"NOARGS+1", "=43"},
    {"NOARGS()*2", "=84"},
    {"NOARGS(1)", "!\")\" expected"},
    {"ITEMS(1;2;3)", "'3:3,2,1'"},
    {"NEXTVARS(1;2;3)", "'3,2,1'"},
    {"ITEMS()", "'0:'"},
    {"LN(1)", "=0"},
    {"TRUNCATE(2.7)", "!Unknown identifier 'TRUNCATE'"},
    // Constructs.
    {"IF(1;2;3)", "=2"},
    {"IF(0;2;3)", "=3"},
    {"IF(0/0;2;3)", "=2"},
    {"CONDITION(0;1;'X')", "'X'"},
    {"IF(1;2)", "!Not enough parameters"},
    {"IF(1;2;3", "!\")\" expected"},
    {"IF", "!\"(\" expected"},
    {"IF(0\nTHEN\n2\nENDIF", "=0"},
    {"IF(1\nTHEN\n2\nELSE\n3\nENDD", "=2"},
    {"BLOCK(DEFINES('I');LOOP($I<3;$I++))", "=3"},
    {"BLOCK(DEFINES('I');LOOP($I<3;$I++);$I)", "=3"},
    {"LOOP(0;1)", "=0"},
    {"BLOCK(DEFINES('I');TILL($I++;$I>=3))", "=3"},
    {"TILL(0;1)", "=1"},
    {"BLOCK(DEFINES('I';'K');SERIES($I:=1;$I<=4;$I++;$K:=$K+$I))", "=4"},
    {"BLOCK(DEFINES('I';'K');SERIES($I:=1;$I<=4;$I++;$K:=$K+$I);$K)", "=10"},
    {"BEGIN\nVAR\n'I';'K'\nEND;\nFOR$I:=1;$I<=4;$I++DO\n$K:=$K+$I\nNEXT;\n$K\nEND", "=10"},
    {"BEGIN\nVAR\n'I'\nEND;\nWHILE$I<5DO\n$I:=$I+2\nWEND;\n$I\nEND", "=6"},
    {"BEGIN\nVAR\n'I'\nEND;\nREPEAT\n$I--\nUNTIL$I<-2);\n$I\nEND", "=-3"},
    {"BLOCK(DEFINES('I');$I[1]:=4;$I1*2)", "!Variable I1 does not exists"},
    {"BLOCK(DEFINE('I1';4);$I[1]*2)", "=8"},
    {"BLOCK(DEFINE('V1_2';4);$V[1;2]+1)", "=5"},
    {"LOOP(1;2", "!\")\" expected"},
    {"LOOP(1)", "!Not enough parameters"},
    {"LOOP", "!\"(\" expected"},
    {"BLOCK(1;RETURN(5);7)", "=5"},
    {"RETURN 5", "!Unknown identifier 'RETURN 5'"},
    {"RETURN-5", "!\"(\" expected"},
    {"BLOCK()", "=0"},
    {"DEFINES()", "=0"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.expect; }

class FormulaTable : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        f.AddUserFunction(QStringLiteral("ADD3"), 3,
                          [](TFormulaCalc& c) { return NumberItem(c.ItemN(2) + c.ItemN(1) + c.ItemN(0)); },
                          MakeDefArray({NoDefault(), NumberItem(10), NumberItem(100)}));
        f.AddUserFunction(QStringLiteral("NOARGS"), 0, [](TFormulaCalc&) { return NumberItem(42); });
        // The raw items a variadic body sees: count, then item 1.. (last argument first).
        f.AddUserFunction(QStringLiteral("ITEMS"), -1, [](TFormulaCalc& c) {
            const int n = static_cast<int>(c.ItemN(0));
            QStringList l;
            for (int i = 1; i <= n; ++i)
                l.append(c.ItemS(i));
            return StringItem(QString::number(n) + QLatin1Char(':') + l.join(QLatin1Char(',')));
        });
        f.AddUserFunction(QStringLiteral("NEXTVARS"), -1, [](TFormulaCalc& c) {
            TArtFormula* a = c.Parent();
            a->StartGetVars(static_cast<int>(c.ItemN(0)));
            QStringList l;
            TCalcItem x;
            bool more;
            do {
                more = a->GetNextVar(x, true);
                l.append(CalcItemToString(x, a));
            } while (more);
            return StringItem(l.join(QLatin1Char(',')));
        });
    }
    TArtFormula f;
};

TEST_P(FormulaTable, GivesItsResult)
{
    SetFormatSettings(TFormatSettings::EnUS());
    const Case& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString expect = QString::fromUtf8(c.expect);
    const QStringList vars{"A", "B", "S", "T"};
    TCalcArray vals{NumberItem(1), NumberItem(2), StringItem("abc"), StringItem("ABC")};
    SCOPED_TRACE(text.toStdString());
    try {
        const QString s = f.ComputeStr(text, 4, &vars, &vals);
        const TCalcItem& top = *f.Calc().Item(0);
        if (expect.startsWith('=')) {
            ASSERT_EQ(top.typ, fdtnumber) << s.toStdString();
            const QString e = expect.mid(1);
            if (e == "NaN")
                EXPECT_TRUE(std::isnan(top.data));
            else if (e == "+Inf")
                EXPECT_EQ(top.data, std::numeric_limits<double>::infinity());
            else if (e == "-Inf")
                EXPECT_EQ(top.data, -std::numeric_limits<double>::infinity());
            else if (e == "-0")
                EXPECT_TRUE(top.data == 0 && std::signbit(top.data));
            else
                EXPECT_EQ(top.data, e.toDouble());
        } else if (expect.startsWith('\'')) {
            EXPECT_EQ(top.typ, fdtstring);
            EXPECT_EQ(s, expect.mid(1, expect.size() - 2));
        } else {
            ADD_FAILURE() << "no error, result " << s.toStdString();
        }
    } catch (const FormulaException& e) {
        ASSERT_TRUE(expect.startsWith(QLatin1Char(0x21))) << e.what() << " at " << f.ErrPos();
        QString msg = expect.mid(1);
        const qsizetype at = msg.lastIndexOf('@');
        if (at > 0) {
            EXPECT_EQ(f.ErrPos(), msg.mid(at + 1).toInt());
            msg = msg.left(at);
        }
        EXPECT_EQ(e.Message(), msg);
    } catch (const EMaskException& e) {
        EXPECT_EQ(QString("!") + e.Message(), expect);
    } catch (const EDivByZero&) {
        EXPECT_EQ(expect, "#DivByZero");
    } catch (const EConvertError&) {
        EXPECT_EQ(expect, "#Convert");
    } catch (const ERangeError&) {
        EXPECT_EQ(expect, "#Range");
    }
}

INSTANTIATE_TEST_SUITE_P(Language, FormulaTable, ::testing::ValuesIn(kCases));

// --- Programs and subroutines ----------------------------------------------

struct ProgramCase {
    const char* program;
    const char* sub;    // subroutine to run, or a formula after "=" run on the global formula
    const char* args;   // ";"-separated numbers
    const char* expect; // result text, or "!" + message
};

const ProgramCase kPrograms[] = {
    {"SUB\nF\nBEGIN\n42\nEND", "F", "", "42"},
    {"PROCEDURE\nF\n1+1", "F", "", "2"},
    {"SUB\nF(A;B)\nA+B", "F", "1", "!Not enough parameters"},
    {"SUB\nF(A;B)\nA+B", "f", "1;2", "3"},
    {"SUB\nF\n1", "G", "", "!Unknown identifier 'G'"},
    {"FORWARD\nG\nSUB\nF\n1", "F", "", "!Unsatisfied forward declaration 'G'"},
    {"FORWARD\nG(X),SUB\nF\nG(2)*10;SUB\nG\nX+1", "F", "", "30"},
    {"FORWARD\nG(X)\nSUB\nG(Y)\n1", "F", "", "!Syntax error"},
    {"GLOBAL\nG=5\nSUB\nF\nG*2", "F", "", "10"},
    {"GLOBAL\nG=5\nSUB\nF\nBEGIN\n$G:=7;\nG\nEND", "F", "", "7"},
    {"GLOBAL\nG='x',H\nSUB\nF\nG@H", "F", "", "x0"},
    {"GLOBAL\nG=5\nSUB\nF(G)\n1", "F", "", "!Identifier already defined 'G'"},
    {"SUB\nF(SIN)\n1", "F", "", "!Identifier already defined 'SIN'"},
    {"SUB\nF(X;X)\n1", "F", "", "!Identifier already defined 'X'"},
    {"GLOBAL\nX=-1", "F", "", "!Syntax error"},
    {"SUB\nF\n1\nSUB\nF\n2", "F", "", "!Identifier already defined 'F'"},
    {"SUB\nF\nBEGIN\n1\nEND;\nSUB\nG\n2", "G", "", "2"},
    {"SUB\nADD(A;B=10)\nA+B\nSUB\nF\nADD(1)", "F", "", "11"},
    {"SUB\nADD(A;B='Q')\nA@B\nSUB\nF\nADD(1)", "F", "", "1Q"},
    {"SUB\nADD(A=1;B)\nA+B\nSUB\nF\nADD(;2)", "F", "", "3"},
    {"SUB\nADD(A;B)\nA+B\nSUB\nF\nADD(1)", "F", "", "!Not enough parameters"},
    {"SUB\nFAC(N)\nIF(N<=1;1;N*FAC(N-1))", "FAC", "5", "120"},
    // A recursive call overwrites the caller's parameters: N read after the call is 0.
    {"SUB\nD(N)\nIF(N<=0;0;D(N-1)+N)", "D", "3", "0"},
    {"CONST\nK=3\nL=4\nSUB\nF\nK*L", "F", "", "12"},
    {"CONST\nK=3\nPROCEDURE\nF\nK", "F", "", "3"},
    {"CONST\nK=\nSUB\nF\n1", "F", "", "!Syntax error"},
    {"CONST\nSIN=1", "F", "", "!Identifier already defined 'SIN'"},
    {"SUB\nF\n1+?", "F", "", "!Illegal character '?'"},
    {"BOGUS", "F", "", "!Syntax error"},
    {"SUB F\n1", "F", "", "!Syntax error"},
    // RETURN inside a block leaves one result for the caller.
    {"SUB\nF\nBLOCK(1;RETURN(5);7)", "=100+F", "", "105"},
    {"SUB\nF(X)\nX*2", "=F(4)+1", "", "9"},
};

TEST(FormulaProgram, Constructs)
{
    SetFormatSettings(TFormatSettings::EnUS());
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.program);
        TArtFormula f;
        const QString expect = QString::fromUtf8(c.expect);
        try {
            f.CompileProgram(QString::fromUtf8(c.program));
            QString result;
            const QString sub = QString::fromUtf8(c.sub);
            if (sub.startsWith('=')) {
                result = f.ComputeStr(sub.mid(1));
            } else {
                TCalcArray vals;
                for (const QString& a : QString::fromUtf8(c.args).split(';', Qt::SkipEmptyParts))
                    vals.push_back(NumberItem(a.toDouble()));
                result = f.RunSub(sub, &vals);
            }
            EXPECT_EQ(result, expect);
        } catch (const FormulaException& e) {
            EXPECT_EQ(QString("!") + e.Message(), expect);
        }
        EXPECT_EQ(f.Subroutine(), &f.Global());
    }
}

TEST(FormulaProgram, ErrorPositionsReferToTheWholeProgram)
{
    TArtFormula f;
    try {
        f.CompileProgram(QStringLiteral("GLOBAL\nG=1\nSUB\nF\nBEGIN\n1+\n  2+?\nEND"));
        FAIL();
    } catch (const FormulaException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal character '?'"));
        EXPECT_EQ(f.ErrLine(), 7);
        EXPECT_EQ(f.ErrPos(), 6);
        EXPECT_EQ(f.ErrStrPos(), QStringLiteral("GLOBAL\nG=1\nSUB\nF\nBEGIN\n1+\n  2+?").size());
    }
}

TEST(FormulaProgram, RecursionOverwritesParametersAndDeepRecursionFails)
{
    TArtFormula f;
    f.CompileProgram(QStringLiteral("SUB\nDOWN(N)\nIF(N<=0;0;N+DOWN(N-1))"));
    TCalcArray vals{NumberItem(100)};
    EXPECT_EQ(f.RunSub(QStringLiteral("DOWN"), &vals), QStringLiteral("5050"));
    // The parameter keeps the value the innermost activation left.
    EXPECT_EQ(vals[0].data, 0);
    vals[0] = NumberItem(1500);  // deep, but within the cap
    EXPECT_EQ(f.RunSub(QStringLiteral("DOWN"), &vals), QStringLiteral("1125750"));
    vals[0] = NumberItem(1e6);
    EXPECT_THROW(f.RunSub(0, &vals), FormulaException);
    EXPECT_EQ(f.Subroutine(), &f.Global());
}

TEST(FormulaProgram, ValueStackGrowsWhileAnExpressionRuns)
{
    // Nested sums and texts (within the nesting cap) and long argument lists, each on a
    // fresh object whose value stack starts small: what was pushed before the stack
    // grows keeps its value.
    for (const int N : {15, 16, 17, 120, 450}) {
        const int Depth = std::min(N, 120);
        QString nested = QStringLiteral("0"), texts = QStringLiteral("''");
        for (int i = Depth; i >= 1; --i) {
            nested = QStringLiteral("%1+(%2)").arg(i).arg(nested);
            texts = QStringLiteral("'A'+(%1)").arg(texts);
        }
        QString args = QStringLiteral("0"), words = QStringLiteral("''");
        for (int i = 1; i <= N; ++i) {
            args += QStringLiteral(";%1").arg(i);
            words += QStringLiteral(";'B'");
        }
        TArtFormula sum, max, concat, joined;
        EXPECT_EQ(sum.ComputeStrN(nested), double(Depth) * (Depth + 1) / 2) << N;
        EXPECT_EQ(concat.ComputeStr(texts), QString(Depth, QLatin1Char('A'))) << N;
        EXPECT_EQ(max.ComputeStrN(QStringLiteral("MAX(%1)").arg(args)), double(N)) << N;
        EXPECT_EQ(joined.ComputeStr(QStringLiteral("CONCAT(%1)").arg(words)), QString(N, QLatin1Char('B'))) << N;
    }
}

TEST(FormulaProgram, PushingAStackItemOntoAFullStackCopiesItFirst)
{
    // The stack's own top item pushed again just when the stack must grow.
    TArtFormula f;
    TFormulaCalc& c = f.Calc();
    c.PushS(QStringLiteral("first"));
    while (c.Num() < 16)
        c.PushS(QString(40, QLatin1Char('x')) + QString::number(c.Num()));
    const QString top = c.ItemS(0);
    for (int i = 0; i < 500; ++i)
        c.Push(*c.Item(0));
    EXPECT_EQ(c.Num(), 516);
    EXPECT_EQ(c.ItemS(0), top);
    EXPECT_EQ(c.ItemS(515), QStringLiteral("first"));
    c.Clear();
}

// A failing subroutine must not leave itself current, nor the stacks raised:
// the next compile would otherwise write into the subroutine.
TEST(FormulaProgram, FailingSubroutineRestoresTheComponent)
{
    TArtFormula f;
    f.CompileProgram(QStringLiteral("SUB\nBAD\nBLOCK(1;2;7%0)\nSUB\nGOOD(X)\nX+1"));
    const int height = f.Calc().Num();
    EXPECT_THROW(f.RunSub(QStringLiteral("BAD")), EDivByZero);
    EXPECT_EQ(f.Subroutine(), &f.Global());
    EXPECT_EQ(f.Calc().Num(), height);
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("1+1")), 2);
    EXPECT_THROW(f.RunSub(QStringLiteral("BAD")), EDivByZero);  // its code is untouched
    // Through a call inside a formula as well.
    f.Compile(QStringLiteral("BAD+1"));
    EXPECT_THROW(f.ComputeN(), EDivByZero);
    EXPECT_EQ(f.Subroutine(), &f.Global());
    TCalcArray v{NumberItem(1)};
    EXPECT_EQ(f.RunSub(QStringLiteral("GOOD"), &v), QStringLiteral("2"));
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("2*3")), 6);
}

TEST(FormulaProgram, ConstantRedefinedByAProgram)
{
    TArtFormula f;
    f.CompileProgram(QStringLiteral("CONST\nTRUE=5\nSUB\nF\nTRUE"));
    EXPECT_EQ(f.RunSub(QStringLiteral("F")), QStringLiteral("5"));
    // Outside program compilation the constant cannot be registered again.
    EXPECT_THROW(f.AddUserConstant(QStringLiteral("TRUE"), QStringLiteral("2")), FormulaException);
}

// A call of a function with any count of arguments counts them in full: the count the
// compiler takes is the count the run gives the function.
TEST(FormulaCall, ASumOfTensOfThousandsOfArguments)
{
    SetFormatSettings(TFormatSettings::EnUS());
    for (const int n : {65534, 65535, 65536, 70000}) {
        SCOPED_TRACE(n);
        QString text = QStringLiteral("SUM(1");
        for (int i = 1; i < n; ++i) text += QStringLiteral(";1");
        text += QLatin1Char(')');
        for (const bool step : {false, true}) {
            TArtFormula f;
            f.Step = step;  // also as the debugger runs it, instruction by instruction
            try {
                EXPECT_EQ(f.ComputeStrN(text), double(n)) << "step " << step;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what() << " (step " << step << ")";
            }
        }
    }
}

}  // namespace

// A text compiled once stands for the same text against the same symbols only: other
// constants beside the same functions, and a function changed after the compile, compile anew.
TEST(FormulaCompile, TheSameTextAgainstOtherSymbolsCompilesAnew)
{
    SetFormatSettings(TFormatSettings::EnUS());
    const QString text = QStringLiteral("K*3+G(1)");
    TArtFormula functions;
    functions.AddUserFunction(QStringLiteral("G"), 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 100); });
    // Both share the one table of functions, each with a constant of its own.
    auto make = [&](const char* k) {
        auto f = std::make_unique<TArtFormula>();
        f->ShareSymbolsOf(functions);
        f->AddUserConstant(QStringLiteral("K"), QString::fromLatin1(k));
        return f;
    };
    const auto two = make("2"), five = make("5");
    EXPECT_EQ(two->ComputeStrN(text), 106);
    EXPECT_EQ(five->ComputeStrN(text), 115);
    TArtFormula shared;
    shared.ShareSymbolsOf(*five);
    EXPECT_EQ(shared.ComputeStrN(text), 115);
    EXPECT_EQ(two->ComputeStrN(text), 106);
    // A table of one object's own, changed in place: G now takes two arguments, and the
    // call with one no longer compiles.
    TArtFormula own;
    own.AddUserConstant(QStringLiteral("K"), QStringLiteral("2"));
    own.AddUserFunction(QStringLiteral("G"), 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 100); });
    EXPECT_EQ(own.ComputeStrN(text), 106);
    own.AddUserFunction(QStringLiteral("G"), 2, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0)); }, nullptr, false,
                        true);
    EXPECT_THROW(own.ComputeStrN(text), FormulaException);
    EXPECT_EQ(five->ComputeStrN(text), 115);
}

// The code of one compile run by objects of other functions: each runs it against its own
// table (a translation is shared only by objects of one table).
TEST(FormulaCompile, TheSameCodeRunsAgainstEachObjectsOwnFunctions)
{
    SetFormatSettings(TFormatSettings::EnUS());
    TArtFormula hundred, seven;
    hundred.AddUserFunction(QStringLiteral("G"), 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 100); });
    seven.AddUserFunction(QStringLiteral("G"), 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 7); });
    EXPECT_EQ(hundred.ComputeStrN(QStringLiteral("G(2)+1")), 201);
    seven.SetCompiled(hundred.Compiled());
    EXPECT_EQ(seven.ComputeN(), 15);
    EXPECT_EQ(hundred.ComputeN(), 201);
    // An object sharing the table runs the same code as its owner.
    TArtFormula shared;
    shared.ShareSymbolsOf(hundred);
    shared.SetCompiled(hundred.Compiled());
    EXPECT_EQ(shared.ComputeN(), 201);
}
