#include "formula/FormulaFunctions.h"

#include "formula/ArtFormula.h"

#include <QtCore/QHash>

#include <cmath>
#include <random>

namespace kx {

namespace {

// Bodies of the variable and block functions, which the compiler's own forms
// ($-operands, BEGIN ... END, VAR) rely on, and of a few common functions.
// The remaining entries keep their names, counts and defaults; their bodies
// report that they are not available.

TCalcItem fSet(TFormulaCalc& c)
{
    c.Parent()->SetVar(c.ItemS(1), *c.Item(0));
    return *c.Item(0);
}
TCalcItem fVal(TFormulaCalc& c) { return *c.Parent()->GetVar(c.ItemS(0)); }
TCalcItem fDefine(TFormulaCalc& c)
{
    c.Parent()->AddVar(c.ItemS(1), *c.Item(0));
    return *c.Item(0);
}
TCalcItem fBlock(TFormulaCalc& c)
{
    const int n = static_cast<int>(FormulaTruncInt64(c.ItemN(0)));
    if (n <= 0)
        return NumberItem(0);
    return *c.Item(1);
}
TCalcItem fDefines(TFormulaCalc& c)
{
    const int n = static_cast<int>(FormulaTruncInt64(c.ItemN(0)));
    for (int i = 1; i <= n; ++i)
        c.Parent()->AddVar(c.ItemS(i), NumberItem(0));
    return NumberItem(n);
}
TCalcItem fInc(TFormulaCalc& c) { return *c.Parent()->IncVar(c.ItemS(0)); }
TCalcItem fDec(TFormulaCalc& c) { return *c.Parent()->DecVar(c.ItemS(0)); }
TCalcItem fExists(TFormulaCalc& c) { return NumberItem(c.Parent()->FindVar(c.ItemS(0)) >= 0 ? 1 : 0); }

TCalcItem fSin(TFormulaCalc& c) { return NumberItem(std::sin(c.ItemN(0))); }
TCalcItem fCos(TFormulaCalc& c) { return NumberItem(std::cos(c.ItemN(0))); }
TCalcItem fLog(TFormulaCalc& c) { return NumberItem(std::log(c.ItemN(0))); }
TCalcItem fSqrt(TFormulaCalc& c) { return NumberItem(std::sqrt(c.ItemN(0))); }
TCalcItem fAbs(TFormulaCalc& c) { return NumberItem(std::fabs(c.ItemN(0))); }

std::mt19937_64& Generator()
{
    static std::mt19937_64 g(5489u);
    return g;
}
TCalcItem fRnd(TFormulaCalc&) { return NumberItem(std::uniform_real_distribution<double>(0.0, 1.0)(Generator())); }

// Shared walk of the numeric variadic functions.
template <typename F>
double Accumulate(TFormulaCalc& c, F f)
{
    TArtFormula* a = c.Parent();
    a->StartGetVars(static_cast<int>(FormulaTruncInt64(c.ItemN(0))));
    TCalcItem x;
    bool first = true;
    double acc = 0;
    bool more;
    do {
        more = a->GetNextVar(x, true);
        const double v = CalcItemToNumber(x, a);
        acc = first ? v : f(acc, v);
        first = false;
    } while (more);
    return acc;
}
TCalcItem fMax(TFormulaCalc& c)
{
    return NumberItem(Accumulate(c, [](double a, double v) { return (std::isnan(a) || std::isnan(v)) ? NAN : (v > a ? v : a); }));
}
TCalcItem fMin(TFormulaCalc& c)
{
    return NumberItem(Accumulate(c, [](double a, double v) { return (std::isnan(a) || std::isnan(v)) ? NAN : (v < a ? v : a); }));
}
TCalcItem fSum(TFormulaCalc& c)
{
    return NumberItem(Accumulate(c, [](double a, double v) { return a + v; }));
}
TCalcItem fIff(TFormulaCalc& c) { return c.ItemN(2) != 0 ? *c.Item(1) : *c.Item(0); }

TCalcItem fNotAvailable(TFormulaCalc& c)
{
    throw FormulaException(QStringLiteral("Function %1 is not available").arg(c.Parent()->FunctionName()));
}

struct Def {
    const char* name;
    int count;
    pformulafunction fun;
};

}  // namespace

std::array<FTableItem, kBuiltinCount>& BuiltinFunctions()
{
    static std::array<FTableItem, kBuiltinCount> table = [] {
        const PDefArray roundDefaults = MakeDefArray({NoDefault(), NumberItem(0)});
        const Def defs[kBuiltinCount] = {
            {"SET", 2, fSet},           {"VAL", 1, fVal},          {"DEFINE", 2, fDefine},
            {"BLOCK", -1, fBlock},      {"DEFINES", -1, fDefines}, {"INC", 1, fInc},
            {"DEC", 1, fDec},           {"SIN", 1, fSin},          {"COS", 1, fCos},
            {"TAN", 1, nullptr},        {"LOG", 1, fLog},          {"LG", 1, nullptr},
            {"EXP", 1, nullptr},        {"SQRT", 1, fSqrt},        {"INT", 1, nullptr},
            {"FRAC", 1, nullptr},       {"ABS", 1, fAbs},          {"ATAN", 1, nullptr},
            {"ASIN", 1, nullptr},       {"ACOS", 1, nullptr},      {"ASINH", 1, nullptr},
            {"ACOSH", 1, nullptr},      {"ATANH", 1, nullptr},     {"COSH", 1, nullptr},
            {"SINH", 1, nullptr},       {"TANH", 1, nullptr},      {"SIGN", 1, nullptr},
            {"RND", 0, fRnd},           {"RANDOMIZE", 0, nullptr}, {"MAX", -1, fMax},
            {"MIN", -1, fMin},          {"AVG", -1, nullptr},      {"STDDEV", -1, nullptr},
            {"STDDEVP", -1, nullptr},   {"SUM", -1, fSum},         {"CONCAT", -1, nullptr},
            {"SUMOFSQUARES", -1, nullptr}, {"COUNT", -1, nullptr}, {"VARIANCE", -1, nullptr},
            {"VARIANCEP", -1, nullptr}, {"IFF", 3, fIff},          {"CHR", 1, nullptr},
            {"LENGTH", 1, nullptr},     {"TRIM", 1, nullptr},      {"TRIMLEFT", 1, nullptr},
            {"TRIMRIGHT", 1, nullptr},  {"UPPERCASE", 1, nullptr}, {"LOWERCASE", 1, nullptr},
            {"MIDSTR", 3, nullptr},     {"LEFTSTR", 2, nullptr},   {"RIGHTSTR", 2, nullptr},
            {"POS", 2, nullptr},        {"DATE", 1, nullptr},      {"NOW", 0, nullptr},
            {"DAYOFWEEK", 1, nullptr},  {"YEAR", 1, nullptr},      {"MONTH", 1, nullptr},
            {"DAY", 1, nullptr},        {"HOUR", 1, nullptr},      {"MINUTE", 1, nullptr},
            {"SECOND", 1, nullptr},     {"MILLISECOND", 1, nullptr}, {"ISLEAPYEAR", 1, nullptr},
            {"ENCODEDATE", 3, nullptr}, {"FORMAT", 2, nullptr},    {"FORMATF", 2, nullptr},
            {"FORMATDATE", 2, nullptr}, {"ISNUMBER", 1, nullptr},  {"CODE", 1, nullptr},
            {"STRINGOFCHAR", 2, nullptr},
            // Reserved: the lower-case letters keep every formula from calling it.
            {"reserved", 0, nullptr},
            {"MSG", 3, nullptr},        {"EXISTS", 1, fExists},    {"TRUNC", 2, nullptr},
            {"ROUND", 2, nullptr},      {"HEX", 1, nullptr},
        };
        std::array<FTableItem, kBuiltinCount> t;
        for (int i = 0; i < kBuiltinCount; ++i) {
            t[i].name = QString::fromLatin1(defs[i].name);
            t[i].paramcount = defs[i].count;
            t[i].fun = defs[i].fun ? defs[i].fun : pformulafunction(fNotAvailable);
        }
        t[73].defvalues = roundDefaults;
        t[74].defvalues = roundDefaults;
        t[40].defvalues = MakeDefArray({NoDefault(), NoDefault(), NumberItem(0)});
        t[66].defvalues = MakeDefArray({StringItem(QStringLiteral("c")), NoDefault()});
        t[69].defvalues = MakeDefArray({StringItem(QStringLiteral(" ")), NoDefault()});
        t[71].defvalues = MakeDefArray({NoDefault(), StringItem(QStringLiteral("Message")), NumberItem(0)});
        return t;
    }();
    return table;
}

int FindBuiltinFunction(const QString& upperName)
{
    // Names never change: a replacement keeps the name it matched.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        auto& t = BuiltinFunctions();
        for (int i = 0; i < kBuiltinCount; ++i)
            h.insert(t[i].name, i);
        return h;
    }();
    return index.value(upperName, -1);
}

}  // namespace kx
