// The component's surface: registration of symbols, variables, callbacks of
// external variables, modules, messages and compiled code kept by a caller.
#include "formula/ArtFormula.h"
#include "formula/FormulaFunctions.h"

#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <typeinfo>

#include <QtCore/QFile>

using namespace kx;

namespace {

QString Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

TEST(FormulaSymbols, RegistrationRefusesTakenNames)
{
    TArtFormula f;
    auto body = [](TFormulaCalc&) { return NumberItem(1); };
    EXPECT_EQ(Message([&] { f.AddUserFunction("True", 0, body); }), "Constant \"True\" already defined");
    EXPECT_EQ(Message([&] { f.AddUserFunction("sin", 1, body); }), "Function \"sin\" already defined");
    f.AddUserFunction("Wärme", 0, body);
    EXPECT_EQ(f.MyUserFunc().back()->name, QString("WäRME"));
    EXPECT_EQ(Message([&] { f.AddUserFunction("wärme", 0, body); }), "User Function \"wärme\" already defined");
    // The formula text is upper-cased fully, the name only from a to z.
    EXPECT_EQ(Message([&] { f.Compile("Wärme"); }), "Unknown identifier 'WÄRME'");
    EXPECT_EQ(Message([&] { f.AddUserConstant("pi2", "6"); f.AddUserConstant("PI2", "7"); }),
              "Constant \"PI2\" already defined");
    EXPECT_EQ(f.ComputeStrN("PI2+1"), 7);
    EXPECT_THROW(f.AddUserConstant("PI2", "1", true), FormulaException);
    f.AddUserConstant("NEWC", "1", true);  // a test only: nothing is added
    QStringList names;
    f.MyConst(names);
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), "FALSE");
    EXPECT_EQ(names.last(), "PI2");
}

// An item named as its own symbol: the constant of its name stands where no bracket
// follows, the function of its symbol where one does (blanks between them too); any other
// constant still keeps a function of its name out.
TEST(FormulaSymbols, AConstantBesideAFunctionOfItsNameGivesWayWhereItIsCalled)
{
    TArtFormula f;
    f.AddUserConstantBesideFunction("Outdoor", "4711");
    f.AddUserFunction("OUTDOOR", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) + 1); });
    EXPECT_EQ(f.ComputeStrN("OUTDOOR(2)"), 3);
    EXPECT_EQ(f.ComputeStrN("OUTDOOR"), 4711);
    EXPECT_EQ(f.ComputeStrN("OUTDOOR+OUTDOOR(OUTDOOR)*2"), 4711 + 2 * 4712);
    EXPECT_EQ(f.ComputeStrN("MAX(OUTDOOR;1)"), 4711);
    EXPECT_EQ(Message([&] { f.AddUserConstant("outdoor", "1"); }), "Constant \"outdoor\" already defined");
    f.AddUserConstant("Plain", "1");
    EXPECT_EQ(Message([&] { f.AddUserFunction("PLAIN", 1, [](TFormulaCalc&) { return NumberItem(0); }); }),
              "Constant \"PLAIN\" already defined");
}

TEST(FormulaSymbols, ReplacingABuiltinChangesTheSharedTable)
{
    auto& entry = BuiltinFunctions()[7];  // SIN
    const pformulafunction savedFun = entry.fun;
    {
        TArtFormula f;
        f.AddUserFunction("sin", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 10); }, nullptr, false, true);
        TArtFormula g;
        EXPECT_EQ(g.ComputeStrN("SIN(2)"), 20);
        EXPECT_EQ(g.FunctionName(), "SIN");
        EXPECT_EQ(g.ParamCount(), 1);
    }
    entry.fun = savedFun;
}

TEST(FormulaSymbols, Variables)
{
    TArtFormula f;
    EXPECT_EQ(Message([&] { f.SetVar("X", NumberItem(1)); }), "Variable X does not exists");
    f.AddVar("X", StringItem("4"));
    EXPECT_EQ(Message([&] { f.AddVar("x", NumberItem(1)); }), "Variable x already exists");
    const PCalcItem p = f.IncVar("X");
    EXPECT_EQ(p->typ, fdtnumber);
    EXPECT_EQ(p->data, 5);
    EXPECT_EQ(f.DecVar("x")->data, 4);
    f.AutoCreateVars = true;
    f.SetVar("Y", NumberItem(2));
    EXPECT_EQ(f.GetVar("Y")->data, 2);
    EXPECT_EQ(f.FindVar("Z"), -1);
}

TEST(FormulaSymbols, DeclaredVariablesAndValuesCopiedBack)
{
    TArtFormula f;
    const QStringList vars{"a", "Wärme"};
    TCalcArray vals{NumberItem(3), NumberItem(1)};
    EXPECT_EQ(f.ComputeStrN("BLOCK($A:=A*2;A+1)", 2, &vars, &vals), 7);
    EXPECT_EQ(vals[0].data, 6);
    // A name with a lower-case letter beyond a to z can never be referenced.
    EXPECT_EQ(Message([&] { f.Compile("WÄRME", 2, &vars); }), "Unknown identifier 'WÄRME'");
    f.TestUsedVars = true;
    const QStringList one{"A"};
    EXPECT_EQ(Message([&] { f.Compile("1", 1, &one); }), "Variable not used");
    EXPECT_NO_THROW(f.Compile("A", 1, &one));
    f.CaseSensitive = true;
    EXPECT_EQ(Message([&] { f.Compile("A", 1, &vars); }), "Unknown identifier 'A'");
}

TEST(FormulaSymbols, RunTimeVariablesAreDroppedByTheNextRun)
{
    TArtFormula f;
    // Without the drop the second run's DEFINES would find T already there.
    f.Compile("BLOCK(DEFINES('T');$T:=$T+1)");
    EXPECT_EQ(f.ComputeN(), 1);
    EXPECT_EQ(f.ComputeN(), 1);
}

TEST(FormulaSymbols, UnknownNamesAsStringsOrExternalVariables)
{
    TArtFormula f;
    f.UnQuotedString = true;
    EXPECT_EQ(f.ComputeStr("ABC@1"), "ABC1");
    f.UnQuotedString = false;
    f.ExternGetVar = true;
    EXPECT_EQ(Message([&] { f.ComputeStr("EXT+1"); }), "GetVarValue not set!");
    f.GetVarValue = [](const QString& name, int n, QString& val, bool) { val = name + QString::number(n); };
    EXPECT_EQ(f.ComputeStr("EXT@'!'"), "EXT0!");
    EXPECT_EQ(Message([&] { f.ComputeStr("SUM(EXT)"); }), "GetVarsCount or GetVarValue not set!");
    f.GetVarValue = [](const QString&, int n, QString& val, bool) { val = QString::number(n + 1); };
    bool asNumber = false;
    f.GetVarsCount = [&](const QString& name, int& count, bool wantnumber) {
        asNumber = wantnumber;
        count = name == "NONE" ? 0 : 3;
    };
    EXPECT_EQ(f.ComputeStrN("SUM(EXT;10)"), 16);
    EXPECT_TRUE(asNumber);
    EXPECT_EQ(Message([&] { f.ComputeStr("SUM(NONE)"); }), "\"NONEreturns zero vars!");
    // An expanded argument arrives from its last value to its first.
    f.AddUserFunction("ORDER", -1, [](TFormulaCalc& c) {
        TArtFormula* a = c.Parent();
        a->StartGetVars(static_cast<int>(c.ItemN(0)));
        QString s;
        TCalcItem x;
        bool more;
        do {
            more = a->GetNextVar(x, false);
            s += CalcItemToString(x, a);
        } while (more);
        return StringItem(s);
    });
    EXPECT_EQ(f.ComputeStr("ORDER('A';EXT;'B')"), "B321A");
    EXPECT_FALSE(asNumber);
}

TEST(FormulaSymbols, TextConversionsAndStringComparison)
{
    SetFormatSettings(TFormatSettings::DaDK());
    TArtFormula f;
    const QStringList vars{"X", "Y"};
    TCalcArray vals{StringItem("1,5"), StringItem("abc")};
    // Texts convert with the process-wide decimal mark; literals use ".".
    EXPECT_EQ(f.ComputeStrN("X*2", 2, &vars, &vals), 3);
    EXPECT_EQ(f.ComputeStr("1,25@''", 2, &vars, &vals), "1,25");
    EXPECT_EQ(f.ComputeStrN("Y='ABC'", 2, &vars, &vals), 0);
    f.CaseSensitiveString = false;
    EXPECT_EQ(f.ComputeStrN("Y='ABC'", 2, &vars, &vals), 1);
    f.ZeroEmptyString = true;
    EXPECT_EQ(f.ComputeStrN("''-1"), -1);
    SetFormatSettings(TFormatSettings::EnUS());
    EXPECT_EQ(f.ComputeStr("1E20@''"), "1E20");
    EXPECT_EQ(f.ComputeStr("0,00001@''"), "1E-5");
    EXPECT_EQ(f.ComputeStr("(1/3)@''"), "0.333333333333333");
    f.NoLeadingZero = true;
    EXPECT_EQ(f.ComputeStrN(".5+1"), 1.5);
}

TEST(FormulaSymbols, Modules)
{
    TArtFormula f;
    double stored = 0;
    PTableItem m = f.AddUserFunction("UNIT", 0, nullptr, nullptr, true);
    f.AddModuleFunction(m, "Power", 0, [&](TFormulaCalc& c) {
        EXPECT_EQ(c.Parent()->ModuleName(), "UNIT");
        return NumberItem(stored);
    });
    f.AddModuleFunction(m, "SetPower", 1, [&](TFormulaCalc& c) {
        stored = c.ItemN(0);
        return NumberItem(stored);
    });
    PTableItem sub = f.AddModuleFunction(m, "Part", 0, nullptr, true);
    f.AddModuleFunction(sub, "Scale", 2, [](TFormulaCalc& c) {
        EXPECT_EQ(c.Parent()->ModuleName(), "UNIT.PART");
        return NumberItem(c.ItemN(1) * c.ItemN(0));
    });
    EXPECT_EQ(f.ComputeStrN("UNIT.POWER:=4*2"), 8);
    EXPECT_EQ(f.ComputeStrN("UNIT.POWER+1"), 9);
    EXPECT_EQ(f.ComputeStrN("1+UNIT.PART.SCALE(2;3)*2"), 13);
    EXPECT_EQ(Message([&] { f.Compile("UNIT.NOPE"); }), "Unknown identifier 'NOPE'");
    EXPECT_EQ(Message([&] { f.AddModuleFunction(m, "power", 0, nullptr); }), "Function \"power\" already defined");

    // A module with an argument: its result is the member's extra item.
    PTableItem dev = f.AddUserFunction("DEV", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 100); },
                                       nullptr, true);
    f.AddModuleFunction(dev, "PLUS", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(1) + c.ItemN(0)); });
    EXPECT_EQ(f.ComputeStrN("2*DEV(3).PLUS(4)"), 608);
    EXPECT_EQ(f.ComputeStrN("DEV(3)"), 300);
}

TEST(FormulaSymbols, LanguageStrings)
{
    TArtFormula f;
    f.SetLocalString("cexpected", "erwartet");
    EXPECT_EQ(Message([&] { f.Compile("(1"); }), "\")\" erwartet");
    EXPECT_EQ(Message([&] { f.Compile("SIN"); }), "\"(\" erwartet");
    f.SetLocalString("cExpected", "expected");

    const QString file = kx::test::NewTempFolder() + "/lang.ini";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[Other]\ncVariable=Nein\n[ArtFormula]\ncVariable=Variable\ncDoesNotExists=fehlt\n"
              "cSyntaxError=Fehler\ncAlreadyExists=\n");
    out.close();
    bool loaded = false;
    f.OnLoadLang = [&](TArtFormula*) { loaded = true; };
    f.LoadLang(file);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(f.GetLocalString("CALREADYEXISTS", "dflt"), "dflt");
    EXPECT_EQ(Message([&] { f.SetVar("Q", NumberItem(0)); }), "Variable Q fehlt");
    EXPECT_EQ(Message([&] { f.Compile("1)"); }), "Syntax error");
    f.SetLocalString("cDoesNotExists", "does not exists");
    EXPECT_EQ(f.LocalStrings().size(), 4);
}

TEST(FormulaEvaluation, CompiledCodeIsKeptAndRunAgain)
{
    TArtFormula f;
    const QStringList vars{"X"};
    const QString code = f.Compile("X*2+1", 1, &vars);
    // 253 0, 254 <double>, *, 254 <double>, +, 224
    ASSERT_EQ(code.size(), 2 + 5 + 1 + 5 + 1 + 1);
    EXPECT_EQ(code[0].unicode(), 253);
    EXPECT_EQ(code[2].unicode(), 254);
    EXPECT_EQ(code.back().unicode(), 224);
    TArtFormula g;
    g.Compile("0", 1, &vars);
    g.SetCompiled(code);
    TCalcArray vals{NumberItem(4)};
    EXPECT_EQ(g.ComputeN(1, &vals), 9);
    g.SetCompiled(QString(QChar(char16_t(1))));
    EXPECT_EQ(Message([&] { g.ComputeN(); }), "Wrong bytecode!");
}

TEST(FormulaEvaluation, JumpsTargetTheUnitBeforeTheInstruction)
{
    TArtFormula f;
    const QString code = f.Compile("IF(0;1;2)");
    // 254 c | 244 T | 254 1 | 242 T2 | 254 2 | 224
    ASSERT_EQ(code[5].unicode(), 244);
    const int target = code[6].unicode() | (code[7].unicode() << 16);
    EXPECT_EQ(code[target].unicode(), 254);  // runs on at position target + 1 (1-based)
}

TEST(FormulaEvaluation, LineMarksReportTheLineOfARunTimeError)
{
    TArtFormula f;
    f.StoreLines = true;
    f.Compile("1+\n2+\n(7%0)");
    EXPECT_THROW(f.ComputeN(), EDivByZero);
    EXPECT_EQ(f.ErrLine(), 3);
}

TEST(FormulaEvaluation, StepModeAndStop)
{
    TArtFormula f;
    f.Step = true;
    int steps = 0;
    f.OnStep = [&](TArtFormula* a) {
        if (++steps == 2)
            a->SetStop(true);
    };
    f.Compile("1+2+3");
    EXPECT_EQ(f.Compute(), QString());
    EXPECT_EQ(steps, 2);
    f.OnStep = nullptr;
    EXPECT_EQ(f.ComputeN(), 6);  // the next run clears the stop flag
}

TEST(FormulaEvaluation, NoParameterBodyReplacesTheDummy)
{
    TArtFormula f;
    f.AddUserFunction("SEVEN", 0, [](TFormulaCalc& c) {
        EXPECT_EQ(c.Num(), 1);
        return NumberItem(7);
    });
    f.Compile("SEVEN");
    EXPECT_EQ(f.ComputeN(), 7);
    EXPECT_EQ(f.Calc().Num(), 1);
}

// Code on numbers alone runs on a stack of plain numbers; whatever is not a number on the
// way (a variable holding a text, a body's text result, a body that switches step mode on)
// must give what running the stored code step by step gives, error or result.
TEST(FormulaEvaluation, NumberRunsGiveWhatTheStoredCodeGives)
{
    struct TCase {
        const char* Formula;
        const char* A;  // the declared variable A: a number, or a text when quoted
    };
    const TCase cases[] = {
        {"A*2+1", "3"},
        {"A*2+1", "'x'"},
        {"A+1", "'4'"},
        {"IF(A<15;(15-A)*2,5;0)+MAX(0;A*0,9-3)", "10"},
        {"IF(A<15;(15-A)*2,5;0)+MAX(0;A*0,9-3)", "'ab'"},
        {"MAX(A;TXT(1);2)", "1"},
        {"TXT(A)+1", "2"},
        {"NUM(A)*2+NUM(A+1)", "5"},
        {"STEPON(A)*3+1", "2"},
        {"MIN(STEPON(A);A-1;7)", "2"},
        {"(A>1)&(A<10)|(NUM(1)=4)", "'z'"},
    };
    for (const TCase& c : cases) {
        QString results[2];
        for (const bool step : {false, true}) {
            TArtFormula f;
            f.AddUserFunction("TXT", 1, [](TFormulaCalc& k) { return StringItem(QString::number(k.ItemN(0))); });
            f.AddUserFunction("NUM", 1, [](TFormulaCalc& k) { return NumberItem(k.ItemN(0)); });
            f.AddUserFunction("STEPON", 1, [&f](TFormulaCalc& k) {
                f.Step = true;
                return NumberItem(k.ItemN(0));
            });
            const QStringList vars{"A"};
            f.Compile(QString::fromLatin1(c.Formula), 1, &vars);
            const QString a = QString::fromLatin1(c.A);
            TCalcArray vals{a.startsWith('\'') ? StringItem(a.mid(1, a.size() - 2)) : NumberItem(a.toDouble())};
            f.Step = step;
            try {
                results[step] = f.Compute(1, &vals);
            } catch (const std::exception& e) {
                results[step] = QStringLiteral("error: ") + QString::fromUtf8(typeid(e).name());
            }
        }
        EXPECT_EQ(results[0], results[1]) << c.Formula << " with A = " << c.A;
    }
}


// Code on numbers whose calls all have numeric bodies runs on plain numbers from the
// second ComputeN on (the first one translates). Against step-by-step runs of the
// stored code, to the last bit (NaN as NaN), with the function the run ends on;
// texts in variables or arguments go the general way.
TEST(FormulaEvaluation, NumericBodiesGiveWhatTheStoredCodeGives)
{
    struct TCase {
        const char* Formula;
        const char* A;  // the declared variable A: a number, or a text when quoted
    };
    const TCase cases[] = {
        {"IF(A<15;(15-A)*2,5;0)+MAX(0;A*0,9-3)", "10"},
        {"IF(A<15;(15-A)*2,5;0)+MAX(0;A*0,9-3)", "20"},
        {"IF(A<15;(15-A)*2,5;0)+MAX(0;A*0,9-3)", "'ab'"},
        {"TRIPLE(A)/3-ONE+DIFF(A;2)*A", "0,1"},
        {"DIFF(TRIPLE(A);DIFF(A;ONE))", "'4'"},
        {"MAX(A;TRIPLE(A);2)+MIN(A;-A;A*A;0)", "-1,5"},
        {"MAX(A;0/0)+MIN(1;0/0;A)", "2"},
        {"MAX(0/0;A)", "2"},
        {"(A>1)&(A<10)|(TRIPLE(1)=3)", "12"},
        {"(A>1)&(A<10)|!(TRIPLE(1)=3)", "12"},
        {"-A+(A=1)+(A<>2)+(A>=2)+(A<=1)", "2"},
        {"IF(TRIPLE(A)>=ONE;A/0;-A)", "1"},
        {"IF(A;1;2)+IF(A-1;3;4)", "1"},
        {"DIFF(\"3\";A)", "1"},
    };
    for (const TCase& c : cases) {
        double results[2];
        QString functions[2];
        for (const bool step : {false, true}) {
            TArtFormula f;
            f.AddNumericFunction("TRIPLE", 1, [](void*, const double* a) { return a[0] * 3; }, nullptr);
            f.AddNumericFunction("DIFF", 2, [](void*, const double* a) { return a[0] - a[1]; }, nullptr);
            int ones = 0;
            f.AddNumericFunction("ONE", 0, [](void* n, const double*) { return double(++*static_cast<int*>(n)); },
                                 &ones);
            const QStringList vars{"A"};
            f.Compile(QString::fromLatin1(c.Formula), 1, &vars);
            const QString a = QString::fromLatin1(c.A);
            TCalcArray vals{a.startsWith('\'') ? StringItem(a.mid(1, a.size() - 2))
                                               : NumberItem(QString(a).replace(',', '.').toDouble())};
            f.Step = step;
            try {
                f.ComputeN(1, &vals);
                ones = 0;
                results[step] = f.ComputeN(1, &vals);
                functions[step] = f.FunctionName() + QString::number(f.ParamCount());
            } catch (const std::exception& e) {
                results[step] = -12345;
                functions[step] = QStringLiteral("error: ") + QString::fromUtf8(typeid(e).name());
            }
        }
        EXPECT_TRUE(std::memcmp(&results[0], &results[1], sizeof(double)) == 0 ||
                    (std::isnan(results[0]) && std::isnan(results[1])))
            << c.Formula << " with A = " << c.A << ": " << results[0] << " against " << results[1];
        EXPECT_EQ(functions[0], functions[1]) << c.Formula;
    }
}

// A numeric body replaced after the code ran: the next run calls the new body.
TEST(FormulaEvaluation, ReplacedNumericBodiesAreCalledAfresh)
{
    TArtFormula f;
    f.AddNumericFunction("F", 1, [](void*, const double* a) { return a[0] + 1; }, nullptr);
    const QStringList vars{"A"};
    f.Compile("F(A)*2+A", 1, &vars);
    TCalcArray vals{NumberItem(3)};
    EXPECT_EQ(f.ComputeN(1, &vals), 11);
    EXPECT_EQ(f.ComputeN(1, &vals), 11);
    f.AddUserFunction("F", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 10); }, nullptr, false, true);
    EXPECT_EQ(f.ComputeN(1, &vals), 63);
    f.AddNumericFunction("F", 1, [](void*, const double* a) { return -a[0]; }, nullptr, true);
    EXPECT_EQ(f.ComputeN(1, &vals), -3);
    EXPECT_EQ(f.ComputeN(1, &vals), -3);
    vals[0] = StringItem("4");
    EXPECT_EQ(f.ComputeN(1, &vals), -4);
    EXPECT_EQ(f.Calc().Num(), 1);
    EXPECT_EQ(f.Calc().TopN(), -4);
    EXPECT_THROW(f.AddNumericFunction("G", kMaxNumericParams + 1, [](void*, const double*) { return 0.0; }, nullptr),
                 FormulaException);
}


// A function of the formula's context on numbers alone (beside its general body, which
// reads the arguments from the value stack): code on plain numbers calls it directly from
// the second ComputeN on, with the running formula; everything else (texts, more than
// kMaxNumericParams arguments, step mode) takes the general body. Both give the same
// figures to the last bit and leave the same function and value stack behind.
TEST(FormulaEvaluation, BodiesOnNumbersWithTheRunningFormulaGiveTheGeneralFigures)
{
    // W: the arguments weighted by their position (their order counts), plus 1000 when
    // the body sees the formula it was registered with; K(x): x plus that mark.
    struct TRegistered {
        TArtFormula* Formula = nullptr;
        int Calls = 0;
    };
    auto weighted = [](const double* a, int n) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += a[k] * (k + 1);
        return s;
    };
    auto add = [&](TArtFormula& f, TRegistered& r, bool onNumbers) {
        r.Formula = &f;
        PTableItem w = f.AddUserFunction("W", -1, [&f, weighted](TFormulaCalc& c) {
            const int n = int(c.ItemN(0));
            double a[16] = {};
            for (int k = 0; k < n && k < 16; ++k) a[k] = c.ItemN(n - k);
            return NumberItem(weighted(a, n) + (c.Parent() == &f ? 1000 : 0));
        });
        PTableItem k1 = f.AddUserFunction("K", 1, [&f](TFormulaCalc& c) {
            return NumberItem(c.ItemN(0) + (c.Parent() == &f ? 1000 : 0));
        });
        if (!onNumbers) return;
        TArtFormula::SetNumericCallBody(
            w,
            [](void* ctx, TArtFormula& running, const double* a, int n) {
                auto& reg = *static_cast<TRegistered*>(ctx);
                ++reg.Calls;
                double s = 0;
                for (int k = 0; k < n; ++k) s += a[k] * (k + 1);
                return s + (&running == reg.Formula ? 1000 : 0);
            },
            &r);
        TArtFormula::SetNumericCallBody(
            k1,
            [](void* ctx, TArtFormula& running, const double* a, int) {
                auto& reg = *static_cast<TRegistered*>(ctx);
                ++reg.Calls;
                return a[0] + (&running == reg.Formula ? 1000 : 0);
            },
            &r);
    };
    struct TCase {
        const char* Formula;
        const char* A;
        bool Direct;  // the body on numbers is called
    };
    const TCase cases[] = {
        {"W(A;2)", "3", true},
        {"W()+W(A)", "3", true},
        {"W(A;A*2;0/0)", "1", true},  // NaN on the way
        {"W(W(A;1);K(A)-W(2;A))*2+K(W())", "-0,5", true},
        {"IF(A>1;W(A;2;3);K(A))", "2", true},
        {"IF(A>1;W(A;2;3);K(A))", "0", true},
        {"W(A;IF(A>1;1;2))", "2", true},  // the count's push is a jump's target
        {"W(A;IF(A>1;1;2))", "0", true},
        {"MAX(W(A);K(1))+W(A*A)", "1e200", true},  // INF
        {"W(1;2;3;4;5;6;7;A)", "8", true},
        {"W(1;2;3;4;5;6;7;8;A)", "9", false},  // more arguments than a body on numbers takes
        {"W(\"3\";A)", "1", false},             // a text argument
        {"W(A;2)", "'5'", false},               // a text in the variable
    };
    for (const TCase& c : cases) {
        double results[3];
        QString functions[3];
        int stack[3];
        int calls = 0;
        for (int run = 0; run < 3; ++run) {  // general body, body on numbers, step by step
            TArtFormula f;
            TRegistered r;
            add(f, r, run != 0);
            const QStringList vars{"A"};
            f.Compile(QString::fromLatin1(c.Formula), 1, &vars);
            const QString a = QString::fromLatin1(c.A);
            TCalcArray vals{a.startsWith('\'') ? StringItem(a.mid(1, a.size() - 2))
                                               : NumberItem(QString(a).replace(',', '.').toDouble())};
            f.Step = run == 2;
            f.ComputeN(1, &vals);
            r.Calls = 0;
            results[run] = f.ComputeN(1, &vals);
            functions[run] = f.FunctionName() + QString::number(f.ParamCount());
            stack[run] = f.Calc().Num();
            if (run == 1) calls = r.Calls;
        }
        for (int run : {1, 2}) {
            EXPECT_TRUE(std::memcmp(&results[0], &results[run], sizeof(double)) == 0 ||
                        (std::isnan(results[0]) && std::isnan(results[run])))
                << c.Formula << " with A = " << c.A << " run " << run << ": " << results[0] << " against "
                << results[run];
            EXPECT_EQ(functions[0], functions[run]) << c.Formula;
            EXPECT_EQ(stack[0], stack[run]) << c.Formula;
        }
        EXPECT_EQ(calls > 0, c.Direct) << c.Formula;
    }
}

// Code that is one call on constants ("OUT(2;1)") or one call of a call without
// parameters ("SP(TICK)") calls the bodies without the fast run's loop: the figures, the
// last function and the value stack are those of the general run, bit for bit, with NaN,
// INF and -0 from the bodies; code that only looks like it, a formula compiled anew and a
// body replaced since the translation go their own ways.
TEST(FormulaEvaluation, OneCallCodeGivesTheGeneralFigures)
{
    struct TSource {
        double Now = 0;
        int Calls = 0;
    };
    auto add = [](TArtFormula& f, TSource& s) {
        PTableItem now = f.AddUserFunction("TICK", 0, [&s](TFormulaCalc&) { return NumberItem(s.Now); });
        PTableItem sp = f.AddUserFunction("SP", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 3 + 0.1); });
        PTableItem out = f.AddUserFunction("OUT", -1, [](TFormulaCalc& c) {
            const int n = int(c.ItemN(0));
            return NumberItem(n == 2 ? c.ItemN(2) * 7 - c.ItemN(1) : -1.0);
        });
        TArtFormula::SetNumericCallBody(
            now,
            [](void* ctx, TArtFormula&, const double*, int) {
                auto& src = *static_cast<TSource*>(ctx);
                ++src.Calls;
                return src.Now;
            },
            &s);
        TArtFormula::SetNumericCallBody(
            sp, [](void*, TArtFormula&, const double* a, int) { return a[0] * 3 + 0.1; }, nullptr);
        TArtFormula::SetNumericCallBody(
            out, [](void*, TArtFormula&, const double* a, int n) { return n == 2 ? a[0] * 7 - a[1] : -1.0; },
            nullptr);
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nows[] = {1.25, std::numeric_limits<double>::quiet_NaN(), inf, -inf, -0.0, 1e-310};
    const char* formulas[] = {"SP(TICK)", "SP(TICK)*1", "TICK", "OUT(2;1)", "OUT(2;1)+0",
                              "OUT(2)",  "SP(4)",     "SP(SP(TICK))", "OUT(TICK;1)"};
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
    for (const char* formula : formulas) {
        for (const double now : nows) {
            double results[2];
            QString functions[2];
            int stack[2];
            for (int run = 0; run < 2; ++run) {  // fast, step by step
                TArtFormula f;
                TSource s;
                s.Now = now;
                add(f, s);
                f.Compile(QString::fromLatin1(formula));
                f.Step = run == 1;
                f.ComputeN();
                results[run] = f.ComputeN();
                functions[run] = f.FunctionName() + QString::number(f.ParamCount());
                stack[run] = f.Calc().Num();
            }
            EXPECT_TRUE(same(results[0], results[1])) << formula << " at " << now << ": " << results[0] << " against "
                                                     << results[1];
            EXPECT_EQ(functions[0], functions[1]) << formula;
            EXPECT_EQ(stack[0], stack[1]) << formula;
        }
    }
    // Compiled anew, and a body replaced after the translation.
    TArtFormula f;
    TSource s;
    s.Now = 2;
    add(f, s);
    f.Compile("SP(TICK)");
    EXPECT_EQ(f.ComputeN(), 6.1);
    EXPECT_EQ(f.ComputeN(), 6.1);
    f.Compile("OUT(2;1)");
    EXPECT_EQ(f.ComputeN(), 13);
    f.Compile("SP(TICK)");
    EXPECT_EQ(f.ComputeN(), 6.1);
    s.Calls = 0;
    f.AddUserFunction("TICK", 0, [](TFormulaCalc&) { return NumberItem(10); }, nullptr, false, true);
    EXPECT_EQ(f.ComputeN(), 30.1);
    EXPECT_EQ(f.ComputeN(), 30.1);
    EXPECT_EQ(s.Calls, 0);
    f.AddUserFunction("SP", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) - 1); }, nullptr, false, true);
    EXPECT_EQ(f.ComputeN(), 9);
}

// The body on numbers goes with its function: replaced, the new general body answers;
// a changed formula text is translated anew; bad registrations are refused.
TEST(FormulaEvaluation, BodiesOnNumbersGoWithTheirFunction)
{
    TArtFormula f;
    PTableItem g = f.AddUserFunction("G", -1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(1) + 1); });
    TArtFormula::SetNumericCallBody(
        g, [](void*, TArtFormula&, const double* a, int n) { return n > 0 ? a[n - 1] + 1 : 0.0; }, nullptr);
    const QStringList vars{"A"};
    f.Compile("G(A)*2", 1, &vars);
    TCalcArray vals{NumberItem(3)};
    EXPECT_EQ(f.ComputeN(1, &vals), 8);
    EXPECT_EQ(f.ComputeN(1, &vals), 8);
    f.AddUserFunction("G", -1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(1) * 10); }, nullptr, false, true);
    EXPECT_EQ(g->numericCall, nullptr);
    EXPECT_EQ(f.ComputeN(1, &vals), 60);
    EXPECT_EQ(f.ComputeN(1, &vals), 60);
    f.Compile("G(A;1)", 1, &vars);
    TArtFormula::SetNumericCallBody(
        g, [](void*, TArtFormula&, const double* a, int n) { return a[0] * 10 + n; }, nullptr);
    EXPECT_EQ(f.ComputeN(1, &vals), 10);  // the general body: the last argument times 10
    EXPECT_EQ(f.ComputeN(1, &vals), 32);  // the new body on numbers
    PTableItem many = f.AddUserFunction("M", kMaxNumericParams + 1, [](TFormulaCalc&) { return NumberItem(0); });
    auto none = [](void*, TArtFormula&, const double*, int) { return 0.0; };
    EXPECT_THROW(TArtFormula::SetNumericCallBody(many, none, nullptr), FormulaException);
    EXPECT_THROW(TArtFormula::SetNumericCallBody(g, nullptr, nullptr), FormulaException);
    EXPECT_THROW(TArtFormula::SetNumericCallBody(nullptr, none, nullptr), FormulaException);
}

}  // namespace
