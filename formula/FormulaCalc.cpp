/*
 * Evaluates operators and function calls on a stack of values that are numbers, texts or external
 * variables still to be fetched. Operators take the right operand from item 0 and the left from
 * item 1, and the binary ones leave their result in the left operand's place, so the stack shrinks
 * by one. Conversions go to the owning formula object for its variable callback and its settings
 * on empty texts and letter case. DoFunction hands the stack to a function body and then replaces
 * the arguments with the returned value.
 */
#include "formula/FormulaCalc.h"

#include "platform/rtl/RtlMath.h"

#include "formula/ArtFormula.h"
#include "formula/FormulaMask.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>
#include <limits>

namespace kx {

int64_t FormulaTruncInt64(double x)
{
    // 2^63 is exactly representable; everything in [-2^63, 2^63) truncates.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated range test so that NaN, for which both comparisons are false, takes
    // this branch too; casting such a value would be undefined behaviour.
    if (!(x >= -kLimit && x < kLimit))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

TCalcItem NoDefault()
{
    TCalcItem i;
    i.typ = fdtgetvar;
    return i;
}

PDefArray MakeDefArray(std::initializer_list<TCalcItem> items)
{
    auto d = std::make_shared<TDefArray>();
    d->fill(NoDefault());
    size_t k = 0;
    for (const TCalcItem& it : items)
        (*d)[k++] = it;
    return d;
}

void SetCalcItemNumber(TCalcItem& item, double value)
{
    item.data = value;
    item.typ = fdtnumber;
    // Dropping the text lets CopyItem take its path for plain numbers, which needs null strings on
    // both sides.
    if (!item.str.isNull())
        item.str = QString();
}

void SetCalcItemString(TCalcItem& item, const QString& text)
{
    item.str = text;
    item.typ = fdtstring;
}

namespace {

QString ExternalText(const TCalcItem& item, const TArtFormula* component)
{
    if (!component || !component->GetVarValue)
        throw FormulaException(FormulaMessageText(kmGetVarValueNotSet));
    QString text;
    component->GetVarValue(item.str, 0, text, false);
    return text;
}

bool TextToNumber(const QString& s, const TArtFormula* component, double& value)
{
    if (s.isEmpty() && component && component->ZeroEmptyString) {
        value = 0;
        return true;
    }
    return TryStrToFloat(s, value, FormatSettings());
}

[[noreturn]] void NotANumber(const QString& s)
{
    StrToFloat(s, FormatSettings());  // raises the platform's conversion error
    throw EConvertError(s);
}

}  // namespace

bool TryCalcItemToNumber(const TCalcItem& item, const TArtFormula* component, double& value)
{
    switch (item.typ) {
    case fdtnumber:
        value = item.data;
        return true;
    case fdtstring:
        return TextToNumber(item.str, component, value);
    case fdtgetvar:
        return TextToNumber(ExternalText(item, component), component, value);
    }
    return false;
}

double CalcItemToNumber(const TCalcItem& item, const TArtFormula* component)
{
    if (item.typ == fdtnumber)
        return item.data;
    const QString s = item.typ == fdtstring ? item.str : ExternalText(item, component);
    double v = 0;
    if (!TextToNumber(s, component, v))
        NotANumber(s);
    return v;
}

QString CalcItemToString(const TCalcItem& item, const TArtFormula* component)
{
    switch (item.typ) {
    case fdtnumber:
        return FloatToStr(item.data, FormatSettings());
    case fdtstring:
        return item.str;
    case fdtgetvar:
        return ExternalText(item, component);
    }
    return QString();
}

TFormulaCalc::TFormulaCalc(int capacity, TArtFormula* parent)
    : max(capacity), data(static_cast<size_t>(capacity)), fParent(parent)
{
}

void TFormulaCalc::PushS(const QString& s)
{
    TCalcItem& it = Grow();
    it.str = s;
    it.typ = fdtstring;
}

double TFormulaCalc::PopN()
{
    const double v = ItemN(0);
    --pos;
    return v;
}

QString TFormulaCalc::PopS()
{
    QString v = ItemS(0);
    --pos;
    return v;
}

QString TFormulaCalc::ItemS(int i) const { return CalcItemToString(*Item(i), fParent); }

void TFormulaCalc::Plus()
{
    const TCalcItem& a = *Item(1);
    const TCalcItem& b = *Item(0);
    if (a.typ == fdtnumber && b.typ == fdtnumber) {
        SetResult(a.data + b.data);
        return;
    }
    // Numeric addition wins whenever both sides read as numbers: the text "2" plus 3 gives 5,
    // while "a" plus 3 falls through to PlusS and gives "a3".
    double x = 0, y = 0;
    if (TryCalcItemToNumber(a, fParent, x) && TryCalcItemToNumber(b, fParent, y)) {
        SetResult(x + y);
        return;
    }
    PlusS();
}

void TFormulaCalc::PlusS()
{
    // Joined before the pop, because item indexes count down from the top and shift when pos
    // changes.
    QString s = ItemS(1) + ItemS(0);
    --pos;
    SetCalcItemString(*Item(0), s);
}

void TFormulaCalc::Minus() { SetResult(ItemN(1) - ItemN(0)); }
void TFormulaCalc::Mult() { SetResult(ItemN(1) * ItemN(0)); }
void TFormulaCalc::Division() { SetResult(ItemN(1) / ItemN(0)); }

void TFormulaCalc::cDiv()
{
    const int64_t a = FormulaTruncInt64(ItemN(1));
    const int64_t b = FormulaTruncInt64(ItemN(0));
    if (b == 0)
        throw EDivByZero();
    // The one quotient outside the range wraps instead of trapping.
    SetResult(static_cast<double>(b == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b));
}

void TFormulaCalc::cMod()
{
    const int64_t a = FormulaTruncInt64(ItemN(1));
    const int64_t b = FormulaTruncInt64(ItemN(0));
    if (b == 0)
        throw EDivByZero();
    // The remainder takes the sign of the left operand, so -7 and 3 give -1. Divisor -1 is
    // answered directly, since the smallest 64-bit integer modulo -1 overflows in C++.
    SetResult(static_cast<double>(b == -1 ? 0 : a % b));
}


void TFormulaCalc::Pow()
{
    const double x = ItemN(1);
    const double y = ItemN(0);
    double r;
    // The order of the cases matters: exponent 0 gives 1 for every base, even 0 or NaN. Whole
    // exponents go to IntPower, where a negative base is fine, while -8 to the power 0.5 gives NaN
    // because the logarithm form cannot take it.
    if (y == 0)
        r = 1;
    else if (x == 0 && y > 0)
        r = 0;
    else if (std::trunc(y) == y && std::fabs(y) <= 2147483647.0)
        r = IntPower(x, static_cast<int>(y));  // |y| fits: checked above
    else if (x < 0)
        r = std::numeric_limits<double>::quiet_NaN();
    else
        r = std::exp(y * std::log(x));
    SetResult(r);
}

void TFormulaCalc::Uminus()
{
    TCalcItem& it = *Item(0);
    const double v = it.typ == fdtnumber ? it.data : CalcItemToNumber(it, fParent);
    SetCalcItemNumber(it, -v);
}

int TFormulaCalc::Compare()
{
    const TCalcItem& a = *Item(1);
    const TCalcItem& b = *Item(0);
    double x = 0, y = 0;
    // Numbers are compared when both sides read as such, so the texts "10" and "9" order as 10
    // above 9; otherwise both are compared as text. The first test skips conversion for plain
    // numbers, leaving x and y to be loaded below.
    if ((a.typ == fdtnumber && b.typ == fdtnumber) ||
        (TryCalcItemToNumber(a, fParent, x) && TryCalcItemToNumber(b, fParent, y))) {
        if (a.typ == fdtnumber && b.typ == fdtnumber) {
            x = a.data;
            y = b.data;
        }
        if (x < y)
            return -1;
        if (x > y)
            return 1;
        if (x == y)
            return 0;
        // Reached when a side is NaN. EQ, LT, LE, GT and GE do not accept 2 and give 0, while NE
        // gives 1.
        return 2;
    }
    QString s = CalcItemToString(a, fParent);
    QString t = CalcItemToString(b, fParent);
    // Folds a to z only, so accented letters still differ by case; without a formula object the
    // comparison ignores case as well.
    if (!fParent || !fParent->CaseSensitiveString) {
        auto asciiUpper = [](QString& v) {
            for (QChar& ch : v)
                if (ch.unicode() >= 'a' && ch.unicode() <= 'z')
                    ch = QChar(ch.unicode() - 32);
        };
        asciiUpper(s);
        asciiUpper(t);
    }
    const int c = QString::compare(s, t, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TFormulaCalc::EQ() { SetResult(Compare() == 0 ? 1 : 0); }
void TFormulaCalc::NE() { SetResult(Compare() != 0 ? 1 : 0); }
void TFormulaCalc::LT() { SetResult(Compare() == -1 ? 1 : 0); }
void TFormulaCalc::LE() { const int c = Compare(); SetResult(c == -1 || c == 0 ? 1 : 0); }
void TFormulaCalc::GT() { SetResult(Compare() == 1 ? 1 : 0); }
void TFormulaCalc::GE() { const int c = Compare(); SetResult(c == 1 || c == 0 ? 1 : 0); }

void TFormulaCalc::cAND()
{
    // The right operand is only converted when the left one leaves the result open.
    const bool r = ItemN(1) != 0 && ItemN(0) != 0;
    SetResult(r ? 1 : 0);
}

void TFormulaCalc::cOR()
{
    const bool r = ItemN(1) != 0 || ItemN(0) != 0;
    SetResult(r ? 1 : 0);
}

void TFormulaCalc::cXOR()
{
    const bool a = ItemN(1) == 0;
    const bool b = ItemN(0) == 0;
    SetResult(a != b ? 1 : 0);
}

void TFormulaCalc::cNOT()
{
    TCalcItem& it = *Item(0);
    SetCalcItemNumber(it, ItemN(0) == 0 ? 1 : 0);
}

void TFormulaCalc::bAND() { SetResult(static_cast<double>(FormulaTruncInt64(ItemN(1)) & FormulaTruncInt64(ItemN(0)))); }
void TFormulaCalc::bOR() { SetResult(static_cast<double>(FormulaTruncInt64(ItemN(1)) | FormulaTruncInt64(ItemN(0)))); }
void TFormulaCalc::bXOR() { SetResult(static_cast<double>(FormulaTruncInt64(ItemN(1)) ^ FormulaTruncInt64(ItemN(0)))); }

void TFormulaCalc::bNOT()
{
    TCalcItem& it = *Item(0);
    SetCalcItemNumber(it, static_cast<double>(~FormulaTruncInt64(ItemN(0))));
}

void TFormulaCalc::bSHL()
{
    const uint64_t a = static_cast<uint64_t>(FormulaTruncInt64(ItemN(1)));
    // The count is taken modulo 64, since a shift by 64 or more is undefined in C++: a count of 65
    // shifts by 1, and -1 shifts by 63.
    const unsigned n = static_cast<unsigned>(static_cast<uint64_t>(FormulaTruncInt64(ItemN(0))) & 63u);
    SetResult(static_cast<double>(static_cast<int64_t>(a << n)));
}

void TFormulaCalc::bSHR()
{
    const uint64_t a = static_cast<uint64_t>(FormulaTruncInt64(ItemN(1)));
    const unsigned n = static_cast<unsigned>(static_cast<uint64_t>(FormulaTruncInt64(ItemN(0))) & 63u);
    // The shift works on unsigned bits and brings in zeros, so -1 shifted by 60 gives 15.
    SetResult(static_cast<double>(static_cast<int64_t>(a >> n)));
}

void TFormulaCalc::Like()
{
    const bool m = MatchWildcard(ItemS(1), ItemS(0));
    SetResult(m ? 1 : 0);
}

void TFormulaCalc::DoFunction(const FTableItem& fun, int cnt, bool /*module*/, int addcnt)
{
    // 65535 marks a call with a variable number of arguments, whose count lies on top of them; the
    // count item is removed too, hence the 1.
    if (cnt == 65535)
        cnt = static_cast<int>(FormulaTruncInt64(ItemN(0))) + 1;
    if (cnt == 0) {
        // A call without arguments has no slot for its result, so one is pushed.
        PushN(0);
        cnt = 1;
    }
    fParent->FLastFunction = &fun;
    fParent->FParamCount = fun.paramcount;
    TCalcItem r = fun.fun(*this);
    // The result goes to the deepest item of the call. For MAX over 3, 7 and 5 the stack holds
    // these and the count 3, so cnt is 4, at is 3, and dropping 3 items leaves the result on top.
    // addcnt extends this to items below the arguments.
    const int at = cnt + addcnt - 1;
    TCalcItem& dst = *Item(at);
    dst.data = r.data;
    dst.typ = r.typ;
    dst.str = std::move(r.str);
    pos -= at;
}

}  // namespace kx
